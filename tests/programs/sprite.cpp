// A sprite in the style of the 2D tutorials: a bitmap with a magenta background loaded with
// D3DXCreateTextureFromFileEx and that colour as its key, drawn twice by an ID3DXSprite
// with alpha blending: whole and scaled by the sprite's transform, and one quarter of it
// through a source rectangle, tinted. It slides along x with timeGetTime for a while.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

// Opens a window, creates a Direct3D 9 device with its resources in global pointers, and redraws
// whenever the message queue is empty. Init has to succeed before Render runs, because Render uses
// those globals without testing them. Shutdown follows both a failed Init and the end of the loop,
// so it has to cope with pointers that are only partly filled in. Closing the window leads through
// WM_CLOSE, DestroyWindow and WM_DESTROY to the WM_QUIT that ends the loop.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

IDirect3D9* d3d = NULL;
IDirect3DDevice9* device = NULL;
ID3DXSprite* sprite = NULL;
IDirect3DTexture9* texture = NULL;

// Stops at the first failure and leaves whatever was already created in the globals, for the
// caller to release through Shutdown.
bool Init(HWND hwnd) {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return false;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // In windowed mode D3DFMT_UNKNOWN takes the display's current format, and the zeroed back
    // buffer size takes the window's client area.
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    d3dpp.hDeviceWindow = hwnd;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                 &d3dpp, &device)))
        return false;
    if (FAILED(D3DXCreateSprite(device, &sprite))) return false;
    D3DXIMAGE_INFO info;
    HRESULT hr = D3DXCreateTextureFromFileEx(device, "sprite.bmp", D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                             D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                             D3DCOLOR_XRGB(255, 0, 255), &info, NULL, &texture);
    // info describes the file, not the texture, and is read only once hr is known to be good.
    // Render cuts its quarter with fixed texel coordinates, so the bitmap has to be 16 by 16.
    if (FAILED(hr) || info.Width != 16 || info.Height != 16) {
        MessageBox(hwnd, "Could not load sprite.bmp", "Error", MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void Shutdown() {
    // Releases in reverse order of creation. The macro skips null pointers and nulls the rest, so
    // a second call does nothing.
    SAFE_RELEASE(texture);
    SAFE_RELEASE(sprite);
    SAFE_RELEASE(device);
    SAFE_RELEASE(d3d);
}

void Render() {
    device->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(32, 32, 32), 1.0f, 0);
    if (SUCCEEDED(device->BeginScene())) {
        sprite->Begin(D3DXSPRITE_ALPHABLEND);
        // Twice the size, its top-left corner at (16, 16) on the screen, sliding right for
        // the first three seconds.
        D3DXMATRIX scale;
        D3DXMatrixScaling(&scale, 2.0f, 2.0f, 1.0f);
        sprite->SetTransform(&scale);
        FLOAT slide = timeGetTime() / 200.0f;
        // The transform scales the position too: x = 8 lands at pixel 16, and the limit of 8 + 16
        // = 24 at pixel 48. The limit is reached when timeGetTime reads 3200 ms.
        D3DXVECTOR3 position(8.0f + (slide < 16.0f ? slide : 16.0f), 8.0f, 0.0f);
        sprite->Draw(texture, NULL, NULL, &position, D3DCOLOR_ARGB(255, 255, 255, 255));
        // The bottom-right quarter at its own size, its centre at (96, 96), tinted red.
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // The sprite keeps its transform between draws, so without this the quarter would also be
        // doubled in size and position.
        sprite->SetTransform(&identity);
        RECT quarter = {8, 8, 16, 16};
        // The centre is measured from the source rectangle's corner, not the texture's, so the
        // quad covers pixels 92 to 100 on both axes.
        D3DXVECTOR3 center(4.0f, 4.0f, 0.0f);
        D3DXVECTOR3 at(96.0f, 96.0f, 0.0f);
        sprite->Draw(texture, &quarter, &center, &at, D3DCOLOR_ARGB(255, 255, 0, 0));
        sprite->End();
        device->EndScene();
    }
    device->Present(NULL, NULL, NULL, NULL);
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    return 0;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
    (void)hPrevInstance;
    (void)lpCmdLine;
    const char g_szClassName[] = "spriteWindowClass";
    // The structure is not zeroed, so each of its fields has to be assigned before registration.
    WNDCLASSEX wc;
    wc.cbSize = sizeof(WNDCLASSEX);
    wc.style = 0;
    wc.lpfnWndProc = WndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIcon(NULL, IDI_APPLICATION);
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = g_szClassName;
    wc.hIconSm = LoadIcon(NULL, IDI_APPLICATION);
    if (!RegisterClassEx(&wc)) {
        MessageBox(NULL, "Window Registration Failed!", "Error!", MB_ICONEXCLAMATION | MB_OK);
        return 0;
    }
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRectEx(&rc, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CLIENTEDGE);
    HWND hwnd = CreateWindowEx(WS_EX_CLIENTEDGE, g_szClassName, "Colour-keyed sprite", WS_OVERLAPPEDWINDOW,
                               CW_USEDEFAULT, CW_USEDEFAULT, rc.right - rc.left, rc.bottom - rc.top, NULL, NULL,
                               hInstance, NULL);
    if (hwnd == NULL) {
        MessageBox(NULL, "Window Creation Failed!", "Error!", MB_ICONEXCLAMATION | MB_OK);
        return 0;
    }
    ShowWindow(hwnd, nCmdShow);
    UpdateWindow(hwnd);
    if (!Init(hwnd)) {
        Shutdown();
        return 1;
    }
    MSG Msg;
    // The loop tests message before anything has been fetched, so it must not start out holding a
    // stray WM_QUIT.
    ZeroMemory(&Msg, sizeof(Msg));
    while (Msg.message != WM_QUIT) {
        if (PeekMessage(&Msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&Msg);
            DispatchMessage(&Msg);
        } else {
            Render();
        }
    }
    Shutdown();
    return (int)Msg.wParam;
}
