// A skybox and an environment-mapped sphere, in the style of the cube-map tutorials: a cube
// texture read from sky.dds with D3DXCreateCubeTextureFromFile, drawn on a box round the
// camera with its positions as the cube coordinates, and reflected by a sphere in front of
// the camera through D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, the reflections taken back to
// world space by a texture transform of the inverse view. The camera turns with the clock
// and the sphere stays in front of it.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <string.h>

// Draws a surrounding sky and a mirror ball from one cube texture. InitScene loads the texture and
// builds an indexed box and a sphere mesh. Render works out the camera from the clock, draws the
// box without depth writes and then the sphere over it. The texture stays on stage 0 for both
// draws; what changes is where its coordinates come from, the vertices for the box and the
// reflection vector for the sphere, and Render switches this back at the end of the frame.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DCUBETEXTURE9 g_pSkyTexture = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pSkyVB = NULL;
LPDIRECT3DINDEXBUFFER9 g_pSkyIB = NULL;
LPD3DXMESH g_pSphere = NULL;

// A cube map is read with a direction of three components. D3DFVF_TEXCOORDSIZE3 says so, since a
// texture coordinate set has two by default.
struct SKYVERTEX {
    FLOAT x, y, z;
    FLOAT u, v, w;
};
#define D3DFVF_SKYVERTEX (D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0))

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    D3DCAPS9 caps;
    g_pd3dDevice->GetDeviceCaps(&caps);
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) return E_FAIL;
    return S_OK;
}

HRESULT InitScene() {
    // The name has no folder, so the file is looked for from the current directory; if it cannot
    // be read, start-up ends with exit code 1.
    if (FAILED(D3DXCreateCubeTextureFromFile(g_pd3dDevice, "sky.dds", &g_pSkyTexture))) return E_FAIL;
    // The mesh comes with normals, which the generated reflection vectors need.
    if (FAILED(D3DXCreateSphere(g_pd3dDevice, 1.5f, 32, 16, &g_pSphere, NULL))) return E_FAIL;

    if (FAILED(g_pd3dDevice->CreateVertexBuffer(8 * sizeof(SKYVERTEX), D3DUSAGE_WRITEONLY, D3DFVF_SKYVERTEX,
                                                D3DPOOL_MANAGED, &g_pSkyVB, NULL)))
        return E_FAIL;
    SKYVERTEX* v;
    if (FAILED(g_pSkyVB->Lock(0, 0, (void**)&v, 0))) return E_FAIL;
    // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. So i = 5 gives (10,
    // -10, 10). Length does not matter to a cube lookup, only direction, so the position serves as
    // the coordinate unscaled.
    for (int i = 0; i < 8; i++) {
        v[i].x = v[i].u = (i & 1) ? 10.0f : -10.0f;
        v[i].y = v[i].v = (i & 2) ? 10.0f : -10.0f;
        v[i].z = v[i].w = (i & 4) ? 10.0f : -10.0f;
    }
    g_pSkyVB->Unlock();
    // Uses the corner numbers built above: 0, 2, 3 are the corners with bit 2 clear, the -z side.
    // The triangles are clockwise from outside, so from within they are back faces.
    static const WORD indices[36] = {
        0, 2, 3, 0, 3, 1,  // -z
        4, 5, 7, 4, 7, 6,  // +z
        0, 4, 6, 0, 6, 2,  // -x
        1, 3, 7, 1, 7, 5,  // +x
        2, 6, 7, 2, 7, 3,  // +y
        0, 1, 5, 0, 5, 4,  // -y
    };
    if (FAILED(g_pd3dDevice->CreateIndexBuffer(sizeof(indices), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                               &g_pSkyIB, NULL)))
        return E_FAIL;
    void* p;
    if (FAILED(g_pSkyIB->Lock(0, 0, &p, 0))) return E_FAIL;
    memcpy(p, indices, sizeof(indices));
    g_pSkyIB->Unlock();
    return S_OK;
}

void Cleanup() {
    SAFE_RELEASE(g_pSphere);
    SAFE_RELEASE(g_pSkyIB);
    SAFE_RELEASE(g_pSkyVB);
    SAFE_RELEASE(g_pSkyTexture);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

void Render() {
    if (!g_pd3dDevice) return;
    // Half a radian a second about y.
    const FLOAT fYaw = timeGetTime() * 0.0005f;
    // Sine and cosine make vAt a unit vector from the eye: a yaw of 0 looks down +z, a quarter
    // turn down +x.
    D3DXVECTOR3 vEye(0.0f, 0.0f, 0.0f), vAt(sinf(fYaw), 0.0f, cosf(fYaw)), vUp(0.0f, 1.0f, 0.0f);
    D3DXMATRIX matView, matProj, matWorld, matInvView;
    D3DXMatrixLookAtLH(&matView, &vEye, &vAt, &vUp);
    // A quarter circle of view on a square target. The box's corners are about 17.3 units away,
    // well inside the far plane at 100.
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 2, 1.0f, 0.1f, 100.0f);
    g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);
    g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);

    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    if (FAILED(g_pd3dDevice->BeginScene())) return;
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    g_pd3dDevice->SetTexture(0, g_pSkyTexture);
    // Takes the texture's colour alone, as neither the box nor the sphere has a vertex colour to
    // mix in.
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_pd3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    g_pd3dDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    g_pd3dDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    g_pd3dDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

    // The sky: centred on the eye, seen from inside, behind everything.
    D3DXMatrixTranslation(&matWorld, vEye.x, vEye.y, vEye.z);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
    // The sky leaves the depth buffer at 1, so later objects pass in front of it whatever the size
    // of the box. Seen from inside, its faces do not hide one another and need no depth among
    // themselves.
    g_pd3dDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // The camera sees the box's back faces, which the default culling would drop.
    g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    g_pd3dDevice->SetStreamSource(0, g_pSkyVB, 0, sizeof(SKYVERTEX));
    g_pd3dDevice->SetIndices(g_pSkyIB);
    g_pd3dDevice->SetFVF(D3DFVF_SKYVERTEX);
    g_pd3dDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12);
    g_pd3dDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);

    // The sphere five units ahead, mirroring the sky.
    D3DXMatrixTranslation(&matWorld, 5.0f * vAt.x, 0.0f, 5.0f * vAt.z);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
    // Reflection vectors are generated in camera space while the texture is laid out in world
    // space. Without the inverse view the reflection would turn along with the camera.
    D3DXMatrixInverse(&matInvView, NULL, &matView);
    // Only the rotation may act on a direction, so the translation row is cleared. With the eye at
    // the origin it is already zero, but a camera that moves would need this.
    matInvView._41 = matInvView._42 = matInvView._43 = 0.0f;
    g_pd3dDevice->SetTransform(D3DTS_TEXTURE0, &matInvView);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    // D3DTTFF_COUNT3 passes all three transformed components on to the cube lookup.
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    // A sphere from D3DXCreateSphere is a single subset, number 0. The call sets the mesh's own
    // buffers and format, which is why the sky's are set anew each frame.
    g_pSphere->DrawSubset(0);
    // Back to the vertex's own coordinates; otherwise the next frame's sky would be drawn with
    // reflection vectors. The matrix on D3DTS_TEXTURE0 can stay, as it is ignored once the
    // transform is disabled.
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);

    g_pd3dDevice->EndScene();
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        // Clears g_pd3dDevice, so a later Render returns at its first line.
        Cleanup();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, hInst, NULL, NULL, NULL, NULL, "Skybox", NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("Skybox", "Skybox and environment map", WS_OVERLAPPEDWINDOW, 100, 100,
                             rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, hInst, NULL);
    // InitScene runs only when InitD3D has made a device; Cleanup copes with either one stopping
    // half way.
    if (FAILED(InitD3D(hWnd)) || FAILED(InitScene())) {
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
    UnregisterClass("Skybox", hInst);
    return 0;
}
