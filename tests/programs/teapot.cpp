// A teapot and a line of text, written as a UNICODE program: wWinMain, the generic names
// with TEXT and _T, a D3DX teapot lit by a directional light, and a D3DX font drawing its
// caption with DrawText. Built with UNICODE and _UNICODE defined.
#include <windows.h>
#include <tchar.h>
#include <strsafe.h>
#include <d3d9.h>
#include <d3dx9.h>

// Shows a slowly turning teapot with a caption over it, redrawn whenever no message is waiting.
// The caption is settled before the window exists, since it serves as window title, message box
// title and drawn text alike. InitD3D fills the global pointers that Render and SetupScene then
// use untested. On a normal exit they are released while WM_DESTROY is handled, not after the
// loop, so nothing may be drawn once that message has been processed.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPD3DXMESH g_pTeapot = NULL;
LPD3DXFONT g_pFont = NULL;
const TCHAR g_szClass[] = TEXT("TeapotWindow");
// Holds 63 characters and a terminator. The StringCch calls cut a longer command line to fit and
// still terminate it.
TCHAR g_szCaption[64];

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    // Direct3D creates this depth buffer and attaches it to the device, which the D3DCLEAR_ZBUFFER
    // in Render relies on.
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    if (FAILED(D3DXCreateTeapot(g_pd3dDevice, &g_pTeapot, NULL))) return E_FAIL;
    if (FAILED(D3DXCreateFont(g_pd3dDevice, 16, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, TEXT("Arial"), &g_pFont)))
        return E_FAIL;
    return S_OK;
}

// Handles a partly completed InitD3D as well, since null pointers are skipped.
VOID Cleanup() {
    SAFE_RELEASE(g_pFont);
    SAFE_RELEASE(g_pTeapot);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

// Sets every transform, the material, the light and the render states afresh on each frame, so it
// depends on nothing left over from the frame before. It has to run before the teapot is drawn.
VOID SetupScene() {
    D3DXMATRIX matWorld;
    // The angle is in radians, one per second, so a full turn takes about 6.3 seconds.
    D3DXMatrixRotationY(&matWorld, timeGetTime() / 1000.0f);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
    D3DXVECTOR3 vEyePt(0.0f, 1.0f, -5.0f);
    D3DXVECTOR3 vLookatPt(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 vUpVec(0.0f, 1.0f, 0.0f);
    D3DXMATRIX matView;
    D3DXMatrixLookAtLH(&matView, &vEyePt, &vLookatPt, &vUpVec);
    g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);
    D3DXMATRIX matProj;
    // The aspect ratio of 1 matches the 128 by 128 client area that WinMain asks for.
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 4, 1.0f, 1.0f, 100.0f);
    g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);

    D3DMATERIAL9 mtrl;
    ZeroMemory(&mtrl, sizeof(mtrl));
    mtrl.Diffuse = D3DXCOLOR(1.0f, 0.75f, 0.0f, 1.0f);
    mtrl.Ambient = D3DXCOLOR(1.0f, 0.75f, 0.0f, 1.0f);
    g_pd3dDevice->SetMaterial(&mtrl);
    D3DLIGHT9 light;
    ZeroMemory(&light, sizeof(light));
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    D3DXVECTOR3 vecDir(0.0f, -0.5f, 1.0f);
    // D3DXVECTOR3 adds no data to D3DVECTOR, which makes the cast valid. (0, -0.5, 1) becomes
    // about (0, -0.447, 0.894): down and away from the viewer.
    D3DXVec3Normalize((D3DXVECTOR3*)&light.Direction, &vecDir);
    g_pd3dDevice->SetLight(0, &light);
    g_pd3dDevice->LightEnable(0, TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    // The light's own ambient part is zero, so faces turned away from it get only this: 32/255 of
    // the material's ambient colour.
    g_pd3dDevice->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(32, 32, 32));
    g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
}

VOID Render() {
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        SetupScene();
        // A D3DX teapot is a single subset, numbered 0.
        g_pTeapot->DrawSubset(0);
        RECT rc;
        SetRect(&rc, 4, 4, 124, 24);
        // A length of -1 means the text is null-terminated. With DT_NOCLIP a caption wider than
        // the rectangle runs on past it.
        g_pFont->DrawText(NULL, g_szCaption, -1, &rc, DT_LEFT | DT_TOP | DT_NOCLIP, D3DCOLOR_XRGB(255, 255, 255));
        g_pd3dDevice->EndScene();
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT CALLBACK MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        // Nulls the pointers Render needs. The quit message posted next ends the loop before it
        // finds the queue empty again, so Render is not called with them.
        Cleanup();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

int WINAPI _tWinMain(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow) {
    // The caption names the command line's first word when there is one.
    if (lpCmdLine && lpCmdLine[0])
        StringCchPrintf(g_szCaption, 64, TEXT("%s"), lpCmdLine);
    else
        StringCchCopy(g_szCaption, 64, _T("Teapot"));

    WNDCLASSEX wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.cbSize = sizeof(wc);
    wc.style = CS_CLASSDC;
    wc.lpfnWndProc = MsgProc;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIcon(NULL, IDI_APPLICATION);
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.lpszClassName = g_szClass;
    if (!RegisterClassEx(&wc)) {
        MessageBox(NULL, TEXT("RegisterClassEx failed"), g_szCaption, MB_OK | MB_ICONERROR);
        return 1;
    }
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow(g_szClass, g_szCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, hInstance, NULL);
    // A null window short-circuits the test, so InitD3D runs only with a real one.
    if (!hWnd || FAILED(InitD3D(hWnd))) {
        MessageBox(hWnd, TEXT("Could not initialise Direct3D"), g_szCaption, MB_OK | MB_ICONERROR);
        Cleanup();
        return 1;
    }
    TCHAR title[128];
    // The buffer is larger than the caption's 64 characters, so the title comes back whole and the
    // comparison covers all of it.
    GetWindowText(hWnd, title, 128);
    if (_tcscmp(title, g_szCaption) != 0) {
        MessageBox(hWnd, TEXT("The window's title is not its caption"), g_szCaption, MB_OK);
        return 1;
    }
    ShowWindow(hWnd, nCmdShow);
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
    // The class can be unregistered only because its window has been destroyed by now.
    UnregisterClass(g_szClass, hInstance);
    return (int)msg.wParam;
}
