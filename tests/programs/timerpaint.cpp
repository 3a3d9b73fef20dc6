// A program that draws only when Windows asks it to, as the simplest samples do: a
// GetMessage loop in place of a PeekMessage one, a window timer that invalidates the client
// area each tick, and the frame drawn and presented in WM_PAINT between BeginPaint and
// EndPaint, with WM_ERASEBKGND swallowed so that nothing flickers. Each tick grows a bar.
#include <windows.h>
#include <d3d9.h>

#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }
#define ID_TICK 1

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pDevice = NULL;
int g_nTicks = 0;

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    return g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp,
                                &g_pDevice);
}

VOID Render() {
    // Ticks alternate the background between blue and red; the bar along the top is
    // sixteen pixels a tick.
    g_pDevice->Clear(0, NULL, D3DCLEAR_TARGET, g_nTicks % 2 ? D3DCOLOR_XRGB(96, 0, 0) : D3DCOLOR_XRGB(0, 0, 96),
                     1.0f, 0);
    if (g_nTicks > 0) {
        D3DRECT bar = {0, 0, 16 * g_nTicks, 16};
        g_pDevice->Clear(1, &bar, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 255, 255), 1.0f, 0);
    }
    g_pDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        SetTimer(hWnd, ID_TICK, 100, NULL);
        return 0;
    case WM_TIMER:
        if (wParam == ID_TICK) {
            ++g_nTicks;
            InvalidateRect(hWnd, NULL, FALSE);
        }
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hWnd, &ps);
        if (g_pDevice) Render();
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        KillTimer(hWnd, ID_TICK);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
    WNDCLASS wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = TEXT("TimerPaint");
    if (!RegisterClass(&wc)) return 1;
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow(TEXT("TimerPaint"), TEXT("Timer and WM_PAINT"), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, hInstance, NULL);
    if (!hWnd || FAILED(InitD3D(hWnd))) return 1;
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);
    MSG msg;
    BOOL bRet;
    while ((bRet = GetMessage(&msg, NULL, 0, 0)) != 0) {
        if (bRet == -1) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    SAFE_RELEASE(g_pDevice);
    SAFE_RELEASE(g_pD3D);
    return (int)msg.wParam;
}
