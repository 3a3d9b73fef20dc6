// A lit sphere in the style of the lighting tutorials: a D3DX sphere, a white material, a
// red point light that circles the sphere with timeGetTime and a green spot light that
// shines on it from the camera's side.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

// The NULL test lets Cleanup run on whatever was created, and clearing the pointer keeps a second
// call harmless.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPD3DXMESH g_pSphere = NULL;

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    d3dpp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    // Depth testing uses the D16 surface that the device creates and attaches automatically.
    g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    // Normals are brought back to unit length after the world transform, so a scale in the world
    // matrix would not change the brightness.
    g_pd3dDevice->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    return S_OK;
}

// D3DX supplies the normals that lighting needs. Fixed-function lighting is worked out per vertex,
// so the 48 slices and 24 stacks decide how smooth the edge of the small spot light looks.
HRESULT InitGeometry() { return D3DXCreateSphere(g_pd3dDevice, 1.0f, 48, 24, &g_pSphere, NULL); }

VOID Cleanup() {
    // The mesh was made on the device, so it is let go first.
    SAFE_RELEASE(g_pSphere);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

VOID SetupMatrices() {
    D3DXMATRIX matWorld;
    D3DXMatrixIdentity(&matWorld);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
    // From 4 units away, with a 45 degree field of view, the unit sphere fills about 62 percent of
    // the view's height, a radius of some 40 pixels in a 128-pixel client area. Its nearest point
    // is 3 units off, well past the near plane at 1.
    D3DXVECTOR3 vEyePt(0.0f, 0.0f, -4.0f);
    D3DXVECTOR3 vLookatPt(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 vUpVec(0.0f, 1.0f, 0.0f);
    D3DXMATRIX matView;
    D3DXMatrixLookAtLH(&matView, &vEyePt, &vLookatPt, &vUpVec);
    g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);
    D3DXMATRIX matProj;
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 4, 1.0f, 1.0f, 100.0f);
    g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);
}

VOID SetupLights() {
    D3DMATERIAL9 mtrl;
    ZeroMemory(&mtrl, sizeof(D3DMATERIAL9));
    // White diffuse passes each light's colour through unchanged, so the red and green seen on the
    // sphere come from the lights alone.
    mtrl.Diffuse.r = mtrl.Ambient.r = 1.0f;
    mtrl.Diffuse.g = mtrl.Ambient.g = 1.0f;
    mtrl.Diffuse.b = mtrl.Ambient.b = 1.0f;
    mtrl.Diffuse.a = mtrl.Ambient.a = 1.0f;
    g_pd3dDevice->SetMaterial(&mtrl);

    // The point light circles the sphere in the xz plane, starting on its left.
    FLOAT angle = timeGetTime() / 2000.0f;
    // Zeroing the structure leaves green, blue, ambient and specular at 0; only the fields set
    // below add light.
    D3DLIGHT9 point;
    ZeroMemory(&point, sizeof(D3DLIGHT9));
    point.Type = D3DLIGHT_POINT;
    point.Diffuse.r = 1.0f;
    // The circle has a radius of 5 and turns half a radian a second, about 12.6 seconds a round.
    // Angle 0 gives (-5, 0, 0), and a quarter turn gives (0, 0, -5), on the camera's side.
    point.Position = D3DXVECTOR3(-5.0f * cosf(angle), 0.0f, -5.0f * sinf(angle));
    point.Range = 100.0f;
    // Brightness is divided by Attenuation0 + Attenuation1 * d + Attenuation2 * d * d. With only
    // the first term at 1 the light does not fade with distance; leaving all three at zero would
    // make the divisor zero.
    point.Attenuation0 = 1.0f;
    g_pd3dDevice->SetLight(0, &point);
    g_pd3dDevice->LightEnable(0, TRUE);

    D3DLIGHT9 spot;
    ZeroMemory(&spot, sizeof(D3DLIGHT9));
    spot.Type = D3DLIGHT_SPOT;
    spot.Diffuse.g = 1.0f;
    // One unit behind the camera, on the same axis, so the beam meets the middle of the sphere as
    // seen on screen.
    spot.Position = D3DXVECTOR3(0.0f, 0.0f, -5.0f);
    D3DXVECTOR3 vecDir(0.0f, 0.0f, 1.0f);
    D3DXVec3Normalize((D3DXVECTOR3*)&spot.Direction, &vecDir);
    spot.Range = 100.0f;
    spot.Attenuation0 = 1.0f;
    spot.Falloff = 1.0f;
    // Theta and Phi are full cone angles in radians. The sphere's front is 4 units from the light,
    // so the outer cone has a radius there of 4 * tan(0.1), about 0.4, and the fully lit inner
    // cone about 0.2.
    spot.Theta = 0.1f;
    spot.Phi = 0.2f;
    g_pd3dDevice->SetLight(1, &spot);
    g_pd3dDevice->LightEnable(1, TRUE);

    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    // With no ambient light, parts of the sphere that neither light reaches stay black.
    g_pd3dDevice->SetRenderState(D3DRS_AMBIENT, 0x00000000);
}

VOID Render() {
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        // Runs every frame because the point light moves. Lights are given in world space, so
        // setting them before the view matrix makes no difference.
        SetupLights();
        SetupMatrices();
        // D3DXCreateSphere puts the whole sphere in subset 0, so one call draws all of it.
        g_pSphere->DrawSubset(0);
        g_pd3dDevice->EndScene();
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        Cleanup();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.cbSize = sizeof(WNDCLASSEX);
    wc.style = CS_CLASSDC;
    wc.lpfnWndProc = MsgProc;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.lpszClassName = "Lights";
    if (!RegisterClassEx(&wc)) return 1;
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("Lights", "Point and spot", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, hInst, NULL);
    // The sphere is created on the device, so InitGeometry is tried only after InitD3D has
    // succeeded.
    if (FAILED(InitD3D(hWnd)) || FAILED(InitGeometry())) {
        MessageBox(hWnd, "Could not create the device or the sphere", "Lights", MB_OK | MB_ICONERROR);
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
        } else
            Render();
    }
    UnregisterClass("Lights", wc.hInstance);
    return (INT)msg.wParam;
}
