// One device drawing into two windows, as level editors and tools do: the main window through
// the device's own swap chain, a second view window through CreateAdditionalSwapChain, whose
// back buffer is set as the render target for its draws and which presents on its own. P
// saves what the second window shows, taken from the screen with GetFrontBufferData and cut
// to the window's client area, as view.bmp.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

struct VERTEX {
    FLOAT x, y, z;
    DWORD color;
};
#define D3DFVF_VERTEX (D3DFVF_XYZ | D3DFVF_DIFFUSE)

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pDevice = NULL;
LPDIRECT3DSWAPCHAIN9 g_pViewChain = NULL;
HWND g_hMainWnd = NULL, g_hViewWnd = NULL;
BOOL g_bSaveView = FALSE;

HRESULT InitD3D() {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    d3dpp.hDeviceWindow = g_hMainWnd;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, g_hMainWnd,
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp, &g_pDevice)))
        return E_FAIL;
    // The view's chain takes its size from the view window's client area.
    D3DPRESENT_PARAMETERS viewpp = d3dpp;
    viewpp.hDeviceWindow = g_hViewWnd;
    viewpp.BackBufferWidth = 0;
    viewpp.BackBufferHeight = 0;
    if (FAILED(g_pDevice->CreateAdditionalSwapChain(&viewpp, &g_pViewChain))) return E_FAIL;
    g_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    g_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    return S_OK;
}

VOID Cleanup() {
    SAFE_RELEASE(g_pViewChain);
    SAFE_RELEASE(g_pDevice);
    SAFE_RELEASE(g_pD3D);
}

// A triangle whose colour says which window it is in, seen through a camera with the aspect
// of the target it is drawn into.
VOID DrawScene(LPDIRECT3DSURFACE9 pTarget, D3DCOLOR background, D3DCOLOR color) {
    D3DSURFACE_DESC desc;
    pTarget->GetDesc(&desc);
    g_pDevice->SetRenderTarget(0, pTarget);
    g_pDevice->Clear(0, NULL, D3DCLEAR_TARGET, background, 1.0f, 0);
    if (FAILED(g_pDevice->BeginScene())) return;
    D3DXMATRIX matView, matProj;
    D3DXMatrixIdentity(&matView);
    D3DXMatrixOrthoLH(&matProj, 2.0f * desc.Width / desc.Height, 2.0f, 0.0f, 1.0f);
    g_pDevice->SetTransform(D3DTS_WORLD, &matView);
    g_pDevice->SetTransform(D3DTS_VIEW, &matView);
    g_pDevice->SetTransform(D3DTS_PROJECTION, &matProj);
    const VERTEX triangle[3] = {
        {-0.5f, -0.5f, 0.5f, color},
        {0.0f, 0.5f, 0.5f, color},
        {0.5f, -0.5f, 0.5f, color},
    };
    g_pDevice->SetFVF(D3DFVF_VERTEX);
    g_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(VERTEX));
    g_pDevice->EndScene();
}

VOID SaveView() {
    D3DDISPLAYMODE mode;
    if (FAILED(g_pDevice->GetDisplayMode(0, &mode))) return;
    LPDIRECT3DSURFACE9 pScreen = NULL;
    if (FAILED(g_pDevice->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                      &pScreen, NULL)))
        return;
    if (SUCCEEDED(g_pViewChain->GetFrontBufferData(pScreen))) {
        RECT rc;
        GetClientRect(g_hViewWnd, &rc);
        ClientToScreen(g_hViewWnd, (POINT*)&rc.left);
        ClientToScreen(g_hViewWnd, (POINT*)&rc.right);
        D3DXSaveSurfaceToFile(TEXT("view.bmp"), D3DXIFF_BMP, pScreen, NULL, &rc);
    }
    pScreen->Release();
}

VOID Render() {
    LPDIRECT3DSURFACE9 pBackBuffer = NULL;
    // The view first, into its own chain's back buffer.
    if (SUCCEEDED(g_pViewChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer))) {
        DrawScene(pBackBuffer, D3DCOLOR_XRGB(64, 0, 0), D3DCOLOR_XRGB(0, 255, 255));
        pBackBuffer->Release();
        g_pViewChain->Present(NULL, NULL, NULL, NULL, 0);
        if (g_bSaveView) {
            SaveView();
            g_bSaveView = FALSE;
        }
    }
    // Then the main window through the device's own chain.
    if (SUCCEEDED(g_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer))) {
        DrawScene(pBackBuffer, D3DCOLOR_XRGB(0, 0, 64), D3DCOLOR_XRGB(255, 255, 0));
        pBackBuffer->Release();
        g_pDevice->Present(NULL, NULL, NULL, NULL);
    }
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == 'P') g_bSaveView = TRUE;
        return 0;
    case WM_CLOSE:
        // Closing either window ends the program.
        DestroyWindow(g_hMainWnd);
        return 0;
    case WM_DESTROY:
        if (hWnd == g_hMainWnd) {
            if (g_hViewWnd) DestroyWindow(g_hViewWnd);
            PostQuitMessage(0);
        }
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

HWND MakeWindow(HINSTANCE hInst, LPCTSTR title, int x, int width, int height) {
    RECT rc = {0, 0, width, height};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindow(TEXT("TwoWindows"), title, WS_OVERLAPPEDWINDOW, x, 100, rc.right - rc.left, rc.bottom - rc.top,
                        NULL, NULL, hInst, NULL);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, hInst, NULL, LoadCursor(NULL, IDC_ARROW), NULL,
                     NULL, TEXT("TwoWindows"), NULL};
    RegisterClassEx(&wc);
    g_hMainWnd = MakeWindow(hInst, TEXT("Main"), 100, 128, 128);
    g_hViewWnd = MakeWindow(hInst, TEXT("View"), 300, 96, 64);
    INT result = 1;
    if (g_hMainWnd && g_hViewWnd && SUCCEEDED(InitD3D())) {
        ShowWindow(g_hViewWnd, SW_SHOWDEFAULT);
        ShowWindow(g_hMainWnd, SW_SHOWDEFAULT);
        MSG msg;
        ZeroMemory(&msg, sizeof(msg));
        while (msg.message != WM_QUIT) {
            if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            } else
                Render();
        }
        result = (INT)msg.wParam;
    }
    Cleanup();
    UnregisterClass(TEXT("TwoWindows"), hInst);
    return result;
}
