// A windowed program that follows its window's size, in the style of the framework
// tutorials' OnResize: on WM_SIZE it lets go of what lives in D3DPOOL_DEFAULT (a dynamic
// vertex buffer sized to the window, the font's and sprite's own), resets the device to
// the new client size, and makes them again, setting its render states anew since a reset
// puts them back to their defaults. It draws a pre-transformed band over the left half of
// the window and a caption through a sprite.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <string.h>

// Keeps a small Direct3D 9 scene going through window resizes and lost devices. InitD3D makes the
// device, font and sprite once and then calls OnResetDevice, the same function ResetDevice calls
// after a reset, so first start and recovery share one path. A WM_SIZE in MsgProc and a lost
// device noticed in Render both lead to ResetDevice, which has to run OnLostDevice before Reset.
// The globals g_d3dpp and g_bDeviceLost carry the current size and the device's state between
// these functions.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pBandVB = NULL;
LPD3DXFONT g_pFont = NULL;
LPD3DXSPRITE g_pSprite = NULL;
HWND g_hWnd = NULL;
// Kept after creation because Reset needs it again; its back buffer size also feeds the band, the
// caption and the comparison in WM_SIZE.
D3DPRESENT_PARAMETERS g_d3dpp;
BOOL g_bDeviceLost = FALSE;
UINT g_uResets = 0;

struct BANDVERTEX {
    // Positions are already in pixels and skip the transforms; the order of the fields must match
    // D3DFVF_BANDVERTEX.
    FLOAT x, y, z, rhw;
    D3DCOLOR color;
};
#define D3DFVF_BANDVERTEX (D3DFVF_XYZRHW | D3DFVF_DIFFUSE)

// What a reset loses: made at the back buffer's size.
HRESULT OnResetDevice() {
    const FLOAT w = (FLOAT)g_d3dpp.BackBufferWidth, h = (FLOAT)g_d3dpp.BackBufferHeight;
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(4 * sizeof(BANDVERTEX), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                D3DFVF_BANDVERTEX, D3DPOOL_DEFAULT, &g_pBandVB, NULL)))
        return E_FAIL;
    BANDVERTEX* v;
    // D3DLOCK_DISCARD is allowed here because the buffer was made with D3DUSAGE_DYNAMIC.
    if (FAILED(g_pBandVB->Lock(0, 0, (void**)&v, D3DLOCK_DISCARD))) return E_FAIL;
    // Direct3D 9 puts pixel centres at whole coordinates, so the edges move back by half a pixel.
    // With w = 128 the band runs from -0.5 to 63.5 and fills columns 0 to 63.
    const BANDVERTEX band[4] = {
        {-0.5f, -0.5f, 0.5f, 1.0f, 0xff00c000},
        {w / 2 - 0.5f, -0.5f, 0.5f, 1.0f, 0xff00c000},
        {-0.5f, h - 0.5f, 0.5f, 1.0f, 0xff00c000},
        {w / 2 - 0.5f, h - 0.5f, 0.5f, 1.0f, 0xff00c000},
    };
    memcpy(v, band, sizeof(band));
    g_pBandVB->Unlock();
    g_pFont->OnResetDevice();
    g_pSprite->OnResetDevice();
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    return S_OK;
}

// Reset fails while a resource in D3DPOOL_DEFAULT is still held. The null tests let Cleanup call
// this after an InitD3D that stopped half way.
void OnLostDevice() {
    SAFE_RELEASE(g_pBandVB);
    if (g_pFont) g_pFont->OnLostDevice();
    if (g_pSprite) g_pSprite->OnLostDevice();
}

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    // A width and height of zero make CreateDevice take the window's client size and write it back
    // here, so OnResetDevice reads real numbers.
    ZeroMemory(&g_d3dpp, sizeof(g_d3dpp));
    g_d3dpp.Windowed = TRUE;
    g_d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    g_d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    g_d3dpp.EnableAutoDepthStencil = TRUE;
    g_d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    g_d3dpp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &g_d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    if (FAILED(D3DXCreateFont(g_pd3dDevice, 14, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma", &g_pFont)))
        return E_FAIL;
    if (FAILED(D3DXCreateSprite(g_pd3dDevice, &g_pSprite))) return E_FAIL;
    return OnResetDevice();
}

void Cleanup() {
    OnLostDevice();
    SAFE_RELEASE(g_pSprite);
    SAFE_RELEASE(g_pFont);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

// Resets to the window's client size; a failed reset leaves the device lost until a later
// one succeeds.
void ResetDevice(UINT width, UINT height) {
    OnLostDevice();
    g_d3dpp.BackBufferWidth = width;
    g_d3dpp.BackBufferHeight = height;
    if (FAILED(g_pd3dDevice->Reset(&g_d3dpp))) {
        g_bDeviceLost = TRUE;
        return;
    }
    g_bDeviceLost = FAILED(OnResetDevice());
    g_uResets++;
}

void Render() {
    if (!g_pd3dDevice) return;
    if (g_bDeviceLost) {
        // This answer means the device can be reset now; while it is still D3DERR_DEVICELOST the
        // frame is skipped and the next call asks again.
        if (g_pd3dDevice->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) {
            RECT rc;
            GetClientRect(g_hWnd, &rc);
            ResetDevice(rc.right, rc.bottom);
        }
        // ResetDevice clears the flag when it succeeds, and the frame then goes on at once.
        if (g_bDeviceLost) return;
    }
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 128), 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        g_pd3dDevice->SetStreamSource(0, g_pBandVB, 0, sizeof(BANDVERTEX));
        g_pd3dDevice->SetFVF(D3DFVF_BANDVERTEX);
        g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);

        char text[64];
        // Three ten-digit numbers and the fixed text come to 40 characters and a terminator, so 64
        // are enough.
        wsprintf(text, "%ux%u, %u resets", g_d3dpp.BackBufferWidth, g_d3dpp.BackBufferHeight, g_uResets);
        RECT rc = {0, 0, (LONG)g_d3dpp.BackBufferWidth - 4, (LONG)g_d3dpp.BackBufferHeight - 4};
        // The font hands its glyphs to the sprite, which may hold them until End, so DrawText has
        // to stand between the two.
        g_pSprite->Begin(D3DXSPRITE_ALPHABLEND);
        g_pFont->DrawText(g_pSprite, text, -1, &rc, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 0xffffffff);
        g_pSprite->End();
        g_pd3dDevice->EndScene();
    }
    if (g_pd3dDevice->Present(NULL, NULL, NULL, NULL) == D3DERR_DEVICELOST) g_bDeviceLost = TRUE;
}

LRESULT CALLBACK MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SIZE:
        // The first test covers sizes sent before InitD3D has made a device; a minimised window
        // has no area to draw, so the old buffers stay.
        if (g_pd3dDevice && wParam != SIZE_MINIMIZED) {
            const UINT width = LOWORD(lParam), height = HIWORD(lParam);
            // A WM_SIZE that repeats the size the device already has, as showing the window can
            // send, costs no reset.
            if (width && height && (width != g_d3dpp.BackBufferWidth || height != g_d3dpp.BackBufferHeight))
                ResetDevice(width, height);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT nCmdShow) {
    WNDCLASSEX wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.cbSize = sizeof(WNDCLASSEX);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MsgProc;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.lpszClassName = "Resizable";
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("Resizable", "Resizable window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, hInst, NULL);
    g_hWnd = hWnd;
    if (FAILED(InitD3D(hWnd))) {
        Cleanup();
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
        } else {
            Render();
        }
    }
    Cleanup();
    UnregisterClass("Resizable", hInst);
    return g_bDeviceLost ? 1 : 0;
}
