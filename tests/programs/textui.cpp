// A text-heavy screen in the style of the font tutorials' heads-up displays: a
// half-transparent panel and a box sized with DT_CALCRECT, drawn as pre-transformed
// D3DFVF_XYZRHW quads with alpha blending, then lines of ID3DXFont text in one
// ID3DXSprite batch, each placed by a different DrawText format.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

// Clears the pointer after releasing it, so Cleanup can run again, or after a partly finished
// InitD3D, without releasing anything twice.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPD3DXFONT g_pFont = NULL;
LPD3DXSPRITE g_pTextSprite = NULL;

// Field order and size must match D3DFVF_SCREENVERTEX: four floats of position with rhw, then the
// packed colour, 20 bytes in all.
struct SCREENVERTEX {
    FLOAT x, y, z, rhw;
    D3DCOLOR color;
};
#define D3DFVF_SCREENVERTEX (D3DFVF_XYZRHW | D3DFVF_DIFFUSE)

// Stops at the first failure and leaves whatever was already made in the globals; WinMain then
// calls Cleanup to release it.
HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // For a windowed device this takes the desktop's current format, and the zeroed width and
    // height take the window's client size.
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    if (FAILED(D3DXCreateFont(g_pd3dDevice, 16, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial", &g_pFont)))
        return E_FAIL;
    if (FAILED(D3DXCreateSprite(g_pd3dDevice, &g_pTextSprite))) return E_FAIL;
    // Glyphs made ahead of the first frame.
    g_pFont->PreloadCharacters(0x20, 0x7e);
    return S_OK;
}

// Objects made from the device go before the device, and the device before the Direct3D object
// that made it.
void Cleanup() {
    SAFE_RELEASE(g_pTextSprite);
    SAFE_RELEASE(g_pFont);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

// Direct3D 9 puts pixel centres at whole coordinates, so edges are moved back by half a pixel to
// cover exactly left to right - 1 and top to bottom - 1. The panel {0, 96, 128, 128} runs from
// -0.5 to 127.5 across and from 95.5 to 127.5 down: columns 0 to 127, rows 96 to 127.
void DrawScreenRect(const RECT& rc, D3DCOLOR color) {
    const SCREENVERTEX v[4] = {
        {(FLOAT)rc.left - 0.5f, (FLOAT)rc.top - 0.5f, 0.0f, 1.0f, color},
        {(FLOAT)rc.right - 0.5f, (FLOAT)rc.top - 0.5f, 0.0f, 1.0f, color},
        {(FLOAT)rc.left - 0.5f, (FLOAT)rc.bottom - 0.5f, 0.0f, 1.0f, color},
        {(FLOAT)rc.right - 0.5f, (FLOAT)rc.bottom - 0.5f, 0.0f, 1.0f, color},
    };
    g_pd3dDevice->SetFVF(D3DFVF_SCREENVERTEX);
    g_pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(SCREENVERTEX));
}

void Render() {
    // Cleanup leaves the device NULL, so a call after teardown ends here.
    if (!g_pd3dDevice) return;
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
    if (FAILED(g_pd3dDevice->BeginScene())) return;

    // The panel: black at half opacity over the bottom quarter.
    g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Result = source × alpha + target × (1 - alpha). The panel's alpha of 128 is about 0.502, so
    // black over the red 255 background leaves a red of about 127.
    g_pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The quads have no texture coordinates, so stage 0 passes on the vertex colour and alpha
    // alone; that alpha is what the blend factors use.
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    RECT rcPanel = {0, 96, 128, 128};
    DrawScreenRect(rcPanel, D3DCOLOR_ARGB(128, 0, 0, 0));

    // A box exactly the size of its caption.
    RECT rcBox = {4, 60, 0, 0};
    // DT_CALCRECT draws nothing; it measures the text and writes the right and bottom edges, which
    // start at 0. The rectangle must be filled here, before the quad and the later caption use it.
    g_pFont->DrawText(NULL, "Box", -1, &rcBox, DT_CALCRECT | DT_LEFT | DT_TOP, 0);
    DrawScreenRect(rcBox, D3DCOLOR_ARGB(255, 0, 0, 255));
    g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

    // The four DrawText calls below add their glyphs to this batch, which is flushed by End at the
    // latest. It starts after both quads, so the text lies over them.
    g_pTextSprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE);
    RECT rcAll = {4, 4, 124, 124};
    g_pFont->DrawText(g_pTextSprite, "Score", -1, &rcAll, DT_LEFT | DT_TOP | DT_NOCLIP, D3DXCOLOR(0.0f, 1.0f, 0.0f, 1.0f));
    RECT rcUpper = {0, 0, 128, 96};
    // DT_VCENTER works only together with DT_SINGLELINE. The rectangle stops at row 96, so the
    // text centres on (64, 48), above the panel.
    g_pFont->DrawText(g_pTextSprite, "MID", -1, &rcUpper, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                      D3DCOLOR_XRGB(255, 255, 0));
    RECT rcStatus = {0, 96, 124, 124};
    g_pFont->DrawText(g_pTextSprite, "End", -1, &rcStatus, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE,
                      D3DCOLOR_XRGB(255, 255, 255));
    // Same string, font and alignment as the measuring call, so the caption fills the box drawn
    // from rcBox.
    g_pFont->DrawText(g_pTextSprite, "Box", -1, &rcBox, DT_LEFT | DT_TOP, D3DCOLOR_XRGB(255, 0, 255));
    g_pTextSprite->End();

    g_pd3dDevice->EndScene();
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
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, hInst, NULL, NULL, NULL, NULL, "TextUI", NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    // Grows the rectangle by the frame and caption so that the client area is 128 by 128, which
    // the fixed coordinates in Render assume. Left and top turn negative, hence the subtractions
    // below.
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("TextUI", "Text and panels", WS_OVERLAPPEDWINDOW, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, NULL, NULL, hInst, NULL);
    if (FAILED(InitD3D(hWnd))) {
        Cleanup();
        return 1;
    }
    ShowWindow(hWnd, SW_SHOWDEFAULT);
    UpdateWindow(hWnd);
    MSG msg;
    // The loop tests msg.message before any message has been read, so it must not start with a
    // stray value.
    ZeroMemory(&msg, sizeof(msg));
    while (msg.message != WM_QUIT) {
        if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            Render();
        }
    }
    UnregisterClass("TextUI", hInst);
    return 0;
}
