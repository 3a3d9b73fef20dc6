// A planar mirror with the stencil buffer, in the style of the stencil tutorials: a cube
// with a colour on each face stands above a floor that reflects it. The floor is first
// drawn into the stencil buffer alone, then the cube is drawn again through
// D3DXMatrixReflect where the stencil was marked (its winding flipped, so culled the other
// way), then the floor is blended over the reflection and the cube drawn as it is.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <string.h>

#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pCubeVB = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pFloorVB = NULL;

// Sixteen bytes, in the order D3DFVF_COLORVERTEX needs: the position, then the diffuse colour. The
// same layout serves the cube and the floor.
struct COLORVERTEX {
    FLOAT x, y, z;
    D3DCOLOR color;
};
#define D3DFVF_COLORVERTEX (D3DFVF_XYZ | D3DFVF_DIFFUSE)

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    d3dpp.EnableAutoDepthStencil = TRUE;
    // The S8 part gives the eight stencil bits that Render marks the floor in; a depth-only format
    // would leave nothing to test the reflection against.
    d3dpp.AutoDepthStencilFormat = D3DFMT_D24S8;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    D3DCAPS9 caps;
    g_pd3dDevice->GetDeviceCaps(&caps);
    // The first pass in Render writes its mark with D3DSTENCILOP_REPLACE, so a device without it
    // is turned down here.
    if (!(caps.StencilCaps & D3DSTENCILCAPS_REPLACE)) return E_FAIL;
    return S_OK;
}

HRESULT InitGeometry() {
    // Front (-z) red, back green, left magenta, right cyan, top blue, bottom yellow; each
    // face two clockwise triangles seen from outside.
    static const FLOAT corners[6][4][3] = {
        {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},
        {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},
        {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}},
        {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
        {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    // Indexed by face like corners, so the two tables must keep the same order.
    static const D3DCOLOR colors[6] = {0xffff0000, 0xff00ff00, 0xffff00ff, 0xff00ffff, 0xff0000ff, 0xffffff00};
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(36 * sizeof(COLORVERTEX), 0, D3DFVF_COLORVERTEX, D3DPOOL_MANAGED,
                                                &g_pCubeVB, NULL)))
        return E_FAIL;
    COLORVERTEX* v;
    if (FAILED(g_pCubeVB->Lock(0, 0, (void**)&v, 0))) return E_FAIL;
    // Splits a face's four corners along the diagonal from 0 to 2. Both triangles keep the
    // clockwise order of the corners, which the culling in Render depends on.
    static const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int f = 0; f < 6; f++)
        for (int i = 0; i < 6; i++) {
            const FLOAT* c = corners[f][order[i]];
            // The halving turns corners at -1 and 1 into a cube of side 1 about the origin, so
            // that it spins about its own middle. Each vertex carries its face's colour, which is
            // why corners are not shared between faces: 6 faces of 6 vertices fill the 36 of the
            // buffer.
            COLORVERTEX vertex = {c[0] * 0.5f, c[1] * 0.5f, c[2] * 0.5f, colors[f]};
            *v++ = vertex;
        }
    g_pCubeVB->Unlock();

    // The floor: y = 0, x from -3 to 3 and z from -1.2 to 3, a quarter-opaque white, as a
    // strip.
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(4 * sizeof(COLORVERTEX), 0, D3DFVF_COLORVERTEX, D3DPOOL_MANAGED,
                                                &g_pFloorVB, NULL)))
        return E_FAIL;
    if (FAILED(g_pFloorVB->Lock(0, 0, (void**)&v, 0))) return E_FAIL;
    // The order near left, far left, near right, far right makes the strip clockwise seen from
    // above, where the eye is, so D3DCULL_CCW keeps it. The alpha 0x40 is 64 of 255, about a
    // quarter.
    const COLORVERTEX floor[4] = {
        {-3.0f, 0.0f, -1.2f, 0x40ffffff},
        {-3.0f, 0.0f, 3.0f, 0x40ffffff},
        {3.0f, 0.0f, -1.2f, 0x40ffffff},
        {3.0f, 0.0f, 3.0f, 0x40ffffff},
    };
    memcpy(v, floor, sizeof(floor));
    g_pFloorVB->Unlock();
    return S_OK;
}

// The buffers go before the device that made them, and the device before the Direct3D object. Any
// of them may still be NULL after a failed start.
void Cleanup() {
    SAFE_RELEASE(g_pFloorVB);
    SAFE_RELEASE(g_pCubeVB);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

void SetupMatrices() {
    // The eye must stay above y = 0: from below, the floor would be culled, nothing would be
    // marked and no reflection would show.
    D3DXVECTOR3 vEye(0.0f, 2.0f, -5.0f), vAt(0.0f, 0.0f, 0.0f), vUp(0.0f, 1.0f, 0.0f);
    D3DXMATRIX matView, matProj;
    D3DXMatrixLookAtLH(&matView, &vEye, &vAt, &vUp);
    g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);
    // The aspect ratio of 1 fits the square client area made in WinMain.
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 4, 1.0f, 1.0f, 100.0f);
    g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);
}

// The culling is left to the caller, since a mirrored world matrix needs the opposite mode. The 12
// triangles are the 36 vertices that InitGeometry wrote.
void DrawCube(const D3DXMATRIX& world) {
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &world);
    g_pd3dDevice->SetStreamSource(0, g_pCubeVB, 0, sizeof(COLORVERTEX));
    g_pd3dDevice->SetFVF(D3DFVF_COLORVERTEX);
    g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 12);
}

void DrawFloor() {
    D3DXMATRIX identity;
    // The floor's vertices are already in world space, and DrawCube leaves its own matrix set, so
    // the identity has to be put back each time.
    D3DXMatrixIdentity(&identity);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &identity);
    g_pd3dDevice->SetStreamSource(0, g_pFloorVB, 0, sizeof(COLORVERTEX));
    g_pd3dDevice->SetFVF(D3DFVF_COLORVERTEX);
    g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void Render() {
    // The stencil is cleared to 0, so that after the first pass only the floor's pixels hold 1.
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, D3DCOLOR_XRGB(0, 0, 0), 1.0f,
                        0);
    if (FAILED(g_pd3dDevice->BeginScene())) return;
    SetupMatrices();
    // The vertices have no normals; with lighting off their diffuse colours are used as they are.
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);

    // The cube turns about y and floats a unit above the floor.
    D3DXMATRIX matSpin, matLift, matCube;
    // Milliseconds become seconds, and a second is one radian, so a full turn takes about 6.28
    // seconds.
    D3DXMatrixRotationY(&matSpin, timeGetTime() / 1000.0f);
    D3DXMatrixTranslation(&matLift, 0.0f, 1.0f, 0.0f);
    // D3DX matrices act on row vectors, so the left one is applied first: spin, then lift. The
    // lift lies along the axis of the spin, so here the order makes no difference; with an x or z
    // part the cube would circle instead.
    matCube = matSpin * matLift;

    // 1. Mark the floor's pixels in the stencil buffer, writing neither colour nor depth.
    g_pd3dDevice->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    // Every floor pixel that passes the depth test is replaced by the reference value. Depth has
    // just been cleared to the far end, so nothing hides the floor yet.
    g_pd3dDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    // The same reference serves both passes: it is written here and compared with D3DCMP_EQUAL for
    // the reflection.
    g_pd3dDevice->SetRenderState(D3DRS_STENCILREF, 0x1);
    g_pd3dDevice->SetRenderState(D3DRS_STENCILMASK, 0xffffffff);
    g_pd3dDevice->SetRenderState(D3DRS_STENCILWRITEMASK, 0xffffffff);
    g_pd3dDevice->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    g_pd3dDevice->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    g_pd3dDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    // The reflected cube lies below the floor and so behind it. If the floor wrote its depth here,
    // the reflection would fail the depth test.
    g_pd3dDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Source times zero plus destination times one leaves the target's colour as it was.
    g_pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    g_pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    DrawFloor();
    g_pd3dDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

    // 2. The reflection, only where the floor was marked.
    g_pd3dDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // The reflection only reads the marks; REPLACE is no longer wanted once the floor is in the
    // stencil.
    g_pd3dDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // The plane y = 0 with its normal up, the same plane as the floor's vertices. If one is moved,
    // the other must follow.
    D3DXPLANE plane(0.0f, 1.0f, 0.0f, 0.0f);
    D3DXMATRIX matReflect;
    D3DXMatrixReflect(&matReflect, &plane);
    g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // The cube is placed in the world first and mirrored there. It reaches from y = 0.5 to 1.5, so
    // its image reaches from -1.5 to -0.5.
    DrawCube(matCube * matReflect);
    // Needed before DrawFloor, whose strip is clockwise from above and would vanish under
    // D3DCULL_CW.
    g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    g_pd3dDevice->SetRenderState(D3DRS_STENCILENABLE, FALSE);

    // 3. The floor's glass over it, then the cube itself.
    g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // A quarter of white over three quarters of what is there: a red reflection of (255, 0, 0)
    // comes out at about (255, 64, 64), paler than the real cube.
    g_pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    g_pd3dDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // The depth test is still on. Seen from above, the floor is nearer than the image beneath it,
    // so it passes and covers it.
    DrawFloor();
    g_pd3dDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Drawn last and opaque. The depths stored so far are those of the image below the floor,
    // which is farther off than the cube wherever both cover a pixel.
    DrawCube(matCube);

    g_pd3dDevice->EndScene();
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        // The device is released while the window is being destroyed. The loop then finds WM_QUIT
        // before its queue is empty, so Render does not run again.
        Cleanup();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, GetModuleHandle(NULL), NULL, NULL, NULL, NULL,
                     "StencilMirror", NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("StencilMirror", "Stencil mirror", WS_OVERLAPPEDWINDOW, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, NULL, NULL, wc.hInstance, NULL);
    // Stays 1 unless the message loop is reached and ends.
    INT result = 1;
    // The && keeps InitGeometry from running without a device.
    if (SUCCEEDED(InitD3D(hWnd)) && SUCCEEDED(InitGeometry())) {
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
        result = 0;
    } else {
        // On this path no WM_DESTROY has come to release what a partial start created.
        Cleanup();
    }
    UnregisterClass("StencilMirror", wc.hInstance);
    return result;
}
