// Keyboard input both ways the input tutorials read it: the arrow keys are polled each frame
// with GetAsyncKeyState and move a square while held, and WM_KEYDOWN gives one-off commands
// (C changes the square's colour, Escape closes the window).
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }
// The top bit of GetAsyncKeyState's result says that the key is down at this moment; the mask
// drops the other bits.
#define KEYDOWN(vk) ((GetAsyncKeyState(vk) & 0x8000) ? 1 : 0)

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
// The centre of the square in pixels, starting in the middle of the 128x128 client area.
FLOAT g_fX = 64.0f, g_fY = 64.0f;
// An index into g_colors, kept within 0 to 2 by the remainder taken in WndProc.
int g_iColor = 0;
const D3DCOLOR g_colors[3] = {D3DCOLOR_XRGB(255, 0, 0), D3DCOLOR_XRGB(0, 255, 0), D3DCOLOR_XRGB(255, 255, 0)};

struct SQUAREVERTEX {
    FLOAT x, y, z, rhw;
    D3DCOLOR color;
};
#define D3DFVF_SQUAREVERTEX (D3DFVF_XYZRHW | D3DFVF_DIFFUSE)

// No depth buffer is requested, which is why Render clears only the colour target.
HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    return g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp,
                                &g_pd3dDevice);
}

// Called after the message loop and also when InitD3D fails, where the device may still be NULL.
void Cleanup() {
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

// Thirty-two pixels a frame while an arrow key is held.
void ReadInput() {
    // The four tests are independent, so two keys move the square diagonally and opposite keys
    // cancel out: -32 + 32 leaves the position as it was. The step is per frame and not scaled by
    // time.
    if (KEYDOWN(VK_LEFT)) g_fX -= 32.0f;
    if (KEYDOWN(VK_RIGHT)) g_fX += 32.0f;
    if (KEYDOWN(VK_UP)) g_fY -= 32.0f;
    if (KEYDOWN(VK_DOWN)) g_fY += 32.0f;
}

void Render() {
    if (!g_pd3dDevice) return;
    // Polled before the vertices are built, so a key held now already shows in this frame.
    ReadInput();
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        const D3DCOLOR c = g_colors[g_iColor];
        // The offsets make the square 16 pixels wide with its edges between pixel centres, which
        // lie on whole numbers in Direct3D 9. With g_fX at 64 the edges are 55.5 and 71.5,
        // covering pixels 56 to 71.
        const SQUAREVERTEX v[4] = {
            {g_fX - 8.5f, g_fY - 8.5f, 0.0f, 1.0f, c},
            {g_fX + 7.5f, g_fY - 8.5f, 0.0f, 1.0f, c},
            {g_fX - 8.5f, g_fY + 7.5f, 0.0f, 1.0f, c},
            {g_fX + 7.5f, g_fY + 7.5f, 0.0f, 1.0f, c},
        };
        g_pd3dDevice->SetFVF(D3DFVF_SQUAREVERTEX);
        g_pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(SQUAREVERTEX));
        g_pd3dDevice->EndScene();
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
        switch (wParam) {
        // The virtual-key code of a letter is its capital character, so this matches with or
        // without Shift. Bit 30 of lParam is set if the key was already down, and the colour index
        // runs 0, 1, 2 and back to 0.
        case 'C':
            // Only the first press, not the keyboard's repeats.
            if (!(lParam & (1 << 30))) g_iColor = (g_iColor + 1) % 3;
            break;
        case VK_ESCAPE:
            // Sends WM_DESTROY before it returns, and that posts the WM_QUIT which ends the loop
            // in WinMain.
            DestroyWindow(hWnd);
            break;
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
    WNDCLASSEX wcex;
    ZeroMemory(&wcex, sizeof(wcex));
    wcex.cbSize = sizeof(WNDCLASSEX);
    wcex.style = CS_HREDRAW | CS_VREDRAW;
    wcex.lpfnWndProc = WndProc;
    wcex.hInstance = hInstance;
    wcex.hCursor = LoadCursor(NULL, IDC_ARROW);
    wcex.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wcex.lpszClassName = TEXT("KeyboardInput");
    if (!RegisterClassEx(&wcex)) return 1;
    RECT rc = {0, 0, 128, 128};
    // Grows the rectangle by the borders and caption, so that the client area, not the whole
    // window, is 128x128.
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow(TEXT("KeyboardInput"), TEXT("Keyboard input"), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                             CW_USEDEFAULT, rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, hInstance, NULL);
    if (!hWnd) return 1;
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);
    if (FAILED(InitD3D(hWnd))) {
        Cleanup();
        return 1;
    }
    MSG msg;
    ZeroMemory(&msg, sizeof(msg));
    while (WM_QUIT != msg.message) {
        if (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            // Drawn only when no message is waiting, so a key command is handled before the next
            // frame.
            Render();
        }
    }
    // The device outlives its window and is released here, once no more frames can be drawn.
    Cleanup();
    return (int)msg.wParam;
}
