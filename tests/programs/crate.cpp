// An alpha-blended crate in the style of the blending tutorials: an indexed cube with a
// texture from crate.bmp, lit by a directional light through a half-transparent material,
// blended over the background with SRCALPHA / INVSRCALPHA. It turns with timeGetTime.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

// The pointer is reset after its release, so Cleanup can meet an interface that was never created
// or is already gone.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pDevice = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pVertexBuffer = NULL;
LPDIRECT3DINDEXBUFFER9 g_pIndexBuffer = NULL;
LPDIRECT3DTEXTURE9 g_pCrateTexture = NULL;
HWND g_hWnd = NULL;
DWORD g_dwFrames = 0;

// An FVF fixes the order of the members: position, normal, then texture coordinates. A new member
// needs a matching flag in D3DFVF_CUSTOMVERTEX, or the device reads the 32-byte vertices wrongly.
struct CUSTOMVERTEX {
    FLOAT x, y, z;
    FLOAT nx, ny, nz;
    FLOAT tu, tv;
};
#define D3DFVF_CUSTOMVERTEX (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1)

HRESULT InitD3D(HWND hWnd) {
    g_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (g_pD3D == NULL) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    // The device makes and binds a depth buffer itself. Render must then clear it every frame
    // along with the colour.
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Vertex processing in hardware is required; there is no software fallback, and the error goes
    // back to the caller.
    HRESULT hr = g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                      &d3dpp, &g_pDevice);
    if (FAILED(hr)) return hr;
    return S_OK;
}

// Needs the device from InitD3D. The material, light, blending and camera are set once here and
// stay in force on the device; Render sets only what it draws with and the world matrix.
HRESULT InitScene() {
    if (FAILED(D3DXCreateTextureFromFile(g_pDevice, "crate.bmp", &g_pCrateTexture))) return E_FAIL;

    // Four corners a face, each face seen clockwise from outside.
    static const FLOAT faces[6][4][3] = {
        {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}},  // front (-z)
        {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}},      // back
        {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}},  // left
        {{1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}},      // right
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},      // top
        {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},  // bottom
    };
    // Listed in the same face order as the corners above. The normals differ from face to face, so
    // a corner of the cube can't be shared, and 6 * 4 = 24 vertices are needed instead of 8.
    static const FLOAT normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    // Follows the corner order within a face: top left, top right, bottom right, bottom left.
    static const FLOAT uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    if (FAILED(g_pDevice->CreateVertexBuffer(24 * sizeof(CUSTOMVERTEX), D3DUSAGE_WRITEONLY, D3DFVF_CUSTOMVERTEX,
                                             D3DPOOL_MANAGED, &g_pVertexBuffer, NULL)))
        return E_FAIL;
    CUSTOMVERTEX* pVertices = NULL;
    g_pVertexBuffer->Lock(0, 0, (void**)&pVertices, 0);
    for (int f = 0; f < 6; f++)
        for (int c = 0; c < 4; c++) {
            CUSTOMVERTEX& v = pVertices[f * 4 + c];
            // The table holds corners at -1 and 1; halving them gives a cube with sides of 1
            // centred on the origin, about which it turns.
            v.x = faces[f][c][0] * 0.5f;
            v.y = faces[f][c][1] * 0.5f;
            v.z = faces[f][c][2] * 0.5f;
            v.nx = normals[f][0];
            v.ny = normals[f][1];
            v.nz = normals[f][2];
            v.tu = uv[c][0];
            v.tv = uv[c][1];
        }
    g_pVertexBuffer->Unlock();

    if (FAILED(g_pDevice->CreateIndexBuffer(36 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                            &g_pIndexBuffer, NULL)))
        return E_FAIL;
    WORD* pIndices = NULL;
    g_pIndexBuffer->Lock(0, 0, (void**)&pIndices, 0);
    for (WORD f = 0; f < 6; f++) {
        // Splits a face along the diagonal from corner 0 to corner 2 and keeps both triangles
        // clockwise. Face 2 starts at vertex 8 and gets 8, 9, 10 and 8, 10, 11. The default
        // culling drops counter-clockwise triangles, so the far faces don't show through the near
        // ones.
        const WORD quad[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; i++) pIndices[f * 6 + i] = (WORD)(f * 4 + quad[i]);
    }
    g_pIndexBuffer->Unlock();

    D3DMATERIAL9 material;
    ZeroMemory(&material, sizeof(material));
    // With lighting on, the alpha of a vertex comes from the material's diffuse colour. This 0.5
    // is what makes the crate half transparent.
    material.Diffuse = D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.5f);
    material.Ambient = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    g_pDevice->SetMaterial(&material);

    D3DLIGHT9 light;
    ZeroMemory(&light, sizeof(light));
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    // Shines along +z, away from the viewer. An unrotated front face has the normal (0, 0, -1) and
    // is lit fully.
    light.Direction = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    g_pDevice->SetLight(0, &light);
    g_pDevice->LightEnable(0, TRUE);
    g_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    // With no ambient light, a face turned away from the light is black, yet it still covers the
    // background by its alpha.
    g_pDevice->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(0, 0, 0));

    g_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The pixel becomes source * alpha + background * (1 - alpha). At alpha 0.5 a fully lit white
    // texel over the blue background gives about (128, 128, 255).
    g_pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Alpha is taken from the lit vertex colour. By default this stage would use the texture's
    // alpha, and the material's 0.5 would have no effect.
    g_pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    g_pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    g_pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    g_pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);

    D3DXMATRIX view, projection;
    // The unrotated front face lies at z = -0.5, one unit from the eye, and fills half the view
    // each way at 90 degrees. A corner is at most 0.87 from the centre, so while turning it stays
    // beyond the near plane at 0.1.
    D3DXVECTOR3 eye(0.0f, 0.0f, -1.5f), target(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    g_pDevice->SetTransform(D3DTS_VIEW, &view);
    D3DXMatrixPerspectiveFovLH(&projection, D3DXToRadian(90.0f), 1.0f, 0.1f, 100.0f);
    g_pDevice->SetTransform(D3DTS_PROJECTION, &projection);
    return S_OK;
}

// Also called after a partial start-up, where the interfaces not yet created are still NULL and
// are skipped.
void Cleanup() {
    SAFE_RELEASE(g_pCrateTexture);
    SAFE_RELEASE(g_pIndexBuffer);
    SAFE_RELEASE(g_pVertexBuffer);
    SAFE_RELEASE(g_pDevice);
    SAFE_RELEASE(g_pD3D);
}

void Render() {
    if (!g_pDevice) return;
    D3DXMATRIX world;
    // The angles come from the clock in milliseconds, so the speed doesn't depend on the frame
    // rate: yaw gains 1 radian a second, a full turn in about 6.3 s, and pitch gains 0.7.
    D3DXMatrixRotationYawPitchRoll(&world, timeGetTime() * 0.001f, timeGetTime() * 0.0007f, 0.0f);
    g_pDevice->SetTransform(D3DTS_WORLD, &world);
    g_pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
    g_pDevice->BeginScene();
    g_pDevice->SetTexture(0, g_pCrateTexture);
    g_pDevice->SetStreamSource(0, g_pVertexBuffer, 0, sizeof(CUSTOMVERTEX));
    g_pDevice->SetIndices(g_pIndexBuffer);
    g_pDevice->SetFVF(D3DFVF_CUSTOMVERTEX);
    // The 12 triangles use all 36 indices, which refer to the 24 vertices.
    g_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 24, 0, 12);
    g_pDevice->EndScene();
    g_pDevice->Present(NULL, NULL, NULL, NULL);

    char title[64];
    // Incremented before it is printed, so the first frame shown is number 1.
    wsprintf(title, "Blended crate - frame %lu", (unsigned long)++g_dwFrames);
    SetWindowText(g_hWnd, title);
}

LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        // Only asks the loop to end. The Direct3D objects stay alive until WinMain calls Cleanup
        // after the loop.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
    WNDCLASSEX wc;
    ZeroMemory(&wc, sizeof(WNDCLASSEX));
    wc.cbSize = sizeof(WNDCLASSEX);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)COLOR_WINDOW;
    wc.lpszClassName = "WindowClass";
    RegisterClassEx(&wc);

    RECT wr = {0, 0, 128, 128};
    AdjustWindowRect(&wr, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindowEx(0, "WindowClass", "Blended crate", WS_OVERLAPPEDWINDOW, 300, 300, wr.right - wr.left,
                               wr.bottom - wr.top, NULL, NULL, hInstance, NULL);
    ShowWindow(hWnd, nCmdShow);
    // Render writes the frame count into this window's title, so the handle must be stored before
    // the loop starts.
    g_hWnd = hWnd;

    // InitScene uses the device without testing it, so it may run only after InitD3D has
    // succeeded; || makes sure of that.
    if (FAILED(InitD3D(hWnd)) || FAILED(InitScene())) {
        MessageBox(hWnd, "Could not set up Direct3D or load crate.bmp", "Error", MB_OK);
        Cleanup();
        return 0;
    }
    MSG msg;
    // If no message is waiting on the first pass, msg is still tested for WM_QUIT below, so it
    // can't be left uninitialised.
    ZeroMemory(&msg, sizeof(msg));
    while (TRUE) {
        // Empties the queue before each frame, so input isn't held back to one message per frame
        // drawn.
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (msg.message == WM_QUIT) break;
        Render();
    }
    Cleanup();
    return (int)msg.wParam;
}
