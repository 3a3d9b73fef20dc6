// A planar shadow, as the shadow tutorials cast one: a cube above a grey floor is flattened
// onto the floor by D3DXMatrixShadow for a light overhead and drawn in half-transparent
// black. The floor marks the stencil buffer, and the shadow pass increments what it passes,
// so that where the flattened faces overlap each pixel is darkened once, and nowhere off
// the floor.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <string.h>

// Renders a spinning cube and its shadow in three ordered passes that talk through the stencil
// buffer. InitD3D accepts only a device with a stencil format, and InitGeometry fills one buffer
// for the cube and one for the floor. Each frame Render draws the floor, then the cube's vertices
// flattened, then the same vertices as a solid cube. The passes share device states, so the shadow
// pass puts back what it changed before the cube and the next frame's floor are drawn.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pCubeVB = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pFloorVB = NULL;

// Has no normal, so lighting is turned off in Render and the colour is used as it stands.
struct COLORVERTEX {
    FLOAT x, y, z;
    D3DCOLOR color;
};
#define D3DFVF_COLORVERTEX (D3DFVF_XYZ | D3DFVF_DIFFUSE)

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DDISPLAYMODE d3ddm;
    if (FAILED(g_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &d3ddm))) return E_FAIL;
    // The shadow depends on stencil bits, so a device without D24S8 is refused here instead of
    // falling back to a depth-only format.
    if (FAILED(g_pD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, d3ddm.Format, D3DUSAGE_DEPTHSTENCIL,
                                         D3DRTYPE_SURFACE, D3DFMT_D24S8)))
        return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = d3ddm.Format;
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D24S8;
    return g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &d3dpp,
                                &g_pd3dDevice);
}

HRESULT InitGeometry() {
    // The four corners of each face run clockwise seen from outside, which the default culling
    // takes as the front.
    static const FLOAT corners[6][4][3] = {
        {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
        {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},
        {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}},
        {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
        {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(36 * sizeof(COLORVERTEX), D3DUSAGE_WRITEONLY, D3DFVF_COLORVERTEX,
                                                D3DPOOL_MANAGED, &g_pCubeVB, NULL)))
        return E_FAIL;
    COLORVERTEX* v;
    if (FAILED(g_pCubeVB->Lock(0, 0, (void**)&v, 0))) return E_FAIL;
    // Splits a face into triangles 0-1-2 and 0-2-3, both wound the same way; six faces of six
    // vertices fill the 36 places.
    static const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int f = 0; f < 6; f++)
        for (int i = 0; i < 6; i++) {
            const FLOAT* c = corners[f][order[i]];
            // Halving the corners gives a cube of side 1 about the origin, so it spins about its
            // own centre.
            COLORVERTEX vertex = {c[0] * 0.5f, c[1] * 0.5f, c[2] * 0.5f, D3DCOLOR_XRGB(255, 128, 0)};
            *v++ = vertex;
        }
    g_pCubeVB->Unlock();

    if (FAILED(g_pd3dDevice->CreateVertexBuffer(4 * sizeof(COLORVERTEX), D3DUSAGE_WRITEONLY, D3DFVF_COLORVERTEX,
                                                D3DPOOL_MANAGED, &g_pFloorVB, NULL)))
        return E_FAIL;
    if (FAILED(g_pFloorVB->Lock(0, 0, (void**)&v, 0))) return E_FAIL;
    // As a strip these are clockwise seen from above, the side the camera is on.
    const COLORVERTEX floor[4] = {
        {-2.0f, 0.0f, -2.0f, 0xff808080},
        {-2.0f, 0.0f, 2.0f, 0xff808080},
        {2.0f, 0.0f, -2.0f, 0xff808080},
        {2.0f, 0.0f, 2.0f, 0xff808080},
    };
    memcpy(v, floor, sizeof(floor));
    g_pFloorVB->Unlock();
    return S_OK;
}

void Cleanup() {
    SAFE_RELEASE(g_pFloorVB);
    SAFE_RELEASE(g_pCubeVB);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

void Render() {
    if (!g_pd3dDevice) return;
    // The stencil goes back to 0 each frame; a count left from the last one would hold the shadow
    // off pixels it had already darkened.
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, D3DCOLOR_XRGB(0, 0, 96), 1.0f,
                        0);
    if (FAILED(g_pd3dDevice->BeginScene())) return;
    D3DXVECTOR3 vEye(0.0f, 2.0f, -5.0f), vAt(0.0f, 0.0f, 0.0f), vUp(0.0f, 1.0f, 0.0f);
    D3DXMATRIX matView, matProj, matWorld, matShadow, matCube;
    D3DXMatrixLookAtLH(&matView, &vEye, &vAt, &vUp);
    // The aspect of 1 fits the square client area WinMain asks for.
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 4, 1.0f, 1.0f, 100.0f);
    g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);
    g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    g_pd3dDevice->SetFVF(D3DFVF_COLORVERTEX);

    // The floor, marking its pixels 1 in the stencil buffer.
    D3DXMatrixIdentity(&matWorld);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
    g_pd3dDevice->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    // With D3DCMP_ALWAYS the reference value is written wherever the floor also passes the depth
    // test. The background keeps its 0.
    g_pd3dDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    g_pd3dDevice->SetRenderState(D3DRS_STENCILREF, 1);
    g_pd3dDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    g_pd3dDevice->SetStreamSource(0, g_pFloorVB, 0, sizeof(COLORVERTEX));
    g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);

    // The shadow: on the floor's pixels that no shadow has darkened yet, each then counted up.
    D3DXMATRIX matSpin, matLift;
    D3DXMatrixRotationY(&matSpin, timeGetTime() / 1000.0f);
    D3DXMatrixTranslation(&matLift, 0.0f, 1.0f, 0.0f);
    // Spin first, then lift: the cube turns in place with its bottom at y = 0.5 and its top at
    // 1.5.
    matCube = matSpin * matLift;
    // A w of 0 makes this a direction towards the light, straight up, and not a point.
    D3DXVECTOR4 vLight(0.0f, 1.0f, 0.0f, 0.0f);
    D3DXPLANE plane(0.0f, 1.0f, 0.0f, 0.0f);
    D3DXMatrixShadow(&matShadow, &vLight, &plane);
    // The shadow matrix comes last, since it works on world positions. With this light and plane
    // it takes (0.5, 1.5, 0.5) to (0.5, 0, 0.5).
    matWorld = matCube * matShadow;
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
    // The reference is still 1 from the floor pass. The first face over a pixel finds 1, draws and
    // raises it to 2; the next finds 2 and is turned away. The cube's top and bottom land on the
    // same square, so without this it would be darkened twice.
    g_pd3dDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    g_pd3dDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    // The shadow lies in the floor's own plane, where depth values would tie and flicker. This
    // stops depth writes as well.
    g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The cube's vertices are orange, so colour and alpha come from this constant instead. At 128
    // of 255 the floor's grey of 128 falls to about 64.
    g_pd3dDevice->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_ARGB(128, 0, 0, 0));
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    g_pd3dDevice->SetStreamSource(0, g_pCubeVB, 0, sizeof(COLORVERTEX));
    g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 12);
    // Back to the vertex colour; otherwise the cube, and the floor in the next frame, would come
    // out black.
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_STENCILENABLE, FALSE);

    // The cube itself.
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &matCube);
    // The stream is still the cube's buffer from the shadow pass. Drawn last and with the depth
    // test on, the cube covers any shadow behind it.
    g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 12);

    g_pd3dDevice->EndScene();
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        // The loop may not have ended yet when the device goes; Render's null test covers a call
        // after this.
        Cleanup();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, hInst, NULL, NULL, NULL, NULL, "PlanarShadow",
                     NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("PlanarShadow", "Planar shadow", WS_OVERLAPPEDWINDOW, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, NULL, NULL, hInst, NULL);
    // InitGeometry needs the device, so it runs only when InitD3D succeeds. Cleanup passes over
    // whatever was not made.
    if (FAILED(InitD3D(hWnd)) || FAILED(InitGeometry())) {
        Cleanup();
        return 1;
    }
    ShowWindow(hWnd, SW_SHOWDEFAULT);
    UpdateWindow(hWnd);
    MSG msg;
    ZeroMemory(&msg, sizeof(msg));
    while (msg.message != WM_QUIT) {
        if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            Render();
        }
    }
    UnregisterClass("PlanarShadow", hInst);
    return 0;
}
