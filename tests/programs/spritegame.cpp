// A small 2D shooter in the style of the sprite-game tutorials: one sheet of animation frames
// (not a power of two wide, its magenta background keyed out) cut by source rectangles; an
// enemy scaled and turned by D3DXMatrixTransformation2D and tinted, its frame chosen by the
// time; the player's ship following the mouse (WM_MOUSEMOVE); each left click scores, and
// the score is a bar drawn by ID3DXLine across the top.
#include <windows.h>
#include <windowsx.h>
#include <d3d9.h>
#include <d3dx9.h>

#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

const int FRAME_SIZE = 24;
const int FRAME_COUNT = 4;

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pDevice = NULL;
LPD3DXSPRITE g_pSprite = NULL;
LPD3DXLINE g_pLine = NULL;
LPDIRECT3DTEXTURE9 g_pSheet = NULL;
D3DXVECTOR2 g_vShip(64.0f, 100.0f);
int g_iScore = 0;

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    d3dpp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pDevice)))
        return E_FAIL;
    if (FAILED(D3DXCreateSprite(g_pDevice, &g_pSprite))) return E_FAIL;
    if (FAILED(D3DXCreateLine(g_pDevice, &g_pLine))) return E_FAIL;
    D3DXIMAGE_INFO info;
    if (FAILED(D3DXCreateTextureFromFileEx(g_pDevice, "ships.bmp", D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0,
                                           D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                           D3DCOLOR_XRGB(255, 0, 255), &info, NULL, &g_pSheet)))
        return E_FAIL;
    // The frames are cut by texel rectangles: the sheet must not have been stretched.
    D3DSURFACE_DESC desc;
    g_pSheet->GetLevelDesc(0, &desc);
    if (desc.Width != info.Width || desc.Height != info.Height || info.Width != FRAME_SIZE * FRAME_COUNT) return E_FAIL;
    return S_OK;
}

VOID Cleanup() {
    SAFE_RELEASE(g_pSheet);
    SAFE_RELEASE(g_pLine);
    SAFE_RELEASE(g_pSprite);
    SAFE_RELEASE(g_pDevice);
    SAFE_RELEASE(g_pD3D);
}

RECT FrameRect(int frame) {
    RECT rc = {frame * FRAME_SIZE, 0, (frame + 1) * FRAME_SIZE, FRAME_SIZE};
    return rc;
}

VOID Render() {
    g_pDevice->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(16, 16, 32), 1.0f, 0);
    if (FAILED(g_pDevice->BeginScene())) return;
    g_pSprite->Begin(D3DXSPRITE_ALPHABLEND);

    // The enemy: four frames a second, twice its size and a quarter turn about its middle,
    // which lands at (64, 40).
    const int frame = (int)((timeGetTime() / 250) % FRAME_COUNT);
    const RECT rcEnemy = FrameRect(frame);
    D3DXMATRIX mat;
    const D3DXVECTOR2 vCentre(FRAME_SIZE / 2.0f, FRAME_SIZE / 2.0f), vScale(2.0f, 2.0f);
    const D3DXVECTOR2 vPosition(64.0f - FRAME_SIZE / 2.0f, 40.0f - FRAME_SIZE / 2.0f);
    D3DXMatrixTransformation2D(&mat, &vCentre, 0.0f, &vScale, &vCentre, D3DX_PI / 2, &vPosition);
    g_pSprite->SetTransform(&mat);
    g_pSprite->Draw(g_pSheet, &rcEnemy, NULL, NULL, D3DCOLOR_ARGB(255, 128, 255, 255));

    // The ship: the last frame, centred on the mouse.
    D3DXMatrixIdentity(&mat);
    g_pSprite->SetTransform(&mat);
    const RECT rcShip = FrameRect(FRAME_COUNT - 1);
    const D3DXVECTOR3 vShipCentre(FRAME_SIZE / 2.0f, FRAME_SIZE / 2.0f, 0.0f);
    const D3DXVECTOR3 vShip(g_vShip.x, g_vShip.y, 0.0f);
    g_pSprite->Draw(g_pSheet, &rcShip, &vShipCentre, &vShip, D3DCOLOR_XRGB(255, 255, 255));
    g_pSprite->End();

    // The score bar: sixteen pixels a point.
    if (g_iScore > 0) {
        const D3DXVECTOR2 bar[2] = {D3DXVECTOR2(4.0f, 4.0f), D3DXVECTOR2(4.0f + 16.0f * g_iScore, 4.0f)};
        g_pLine->SetWidth(4.0f);
        g_pLine->Begin();
        g_pLine->Draw(bar, 2, D3DCOLOR_XRGB(0, 255, 0));
        g_pLine->End();
    }
    g_pDevice->EndScene();
    g_pDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_MOUSEMOVE:
        g_vShip.x = (FLOAT)GET_X_LPARAM(lParam);
        g_vShip.y = (FLOAT)GET_Y_LPARAM(lParam);
        return 0;
    case WM_LBUTTONDOWN:
        ++g_iScore;
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) DestroyWindow(hWnd);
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
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MsgProc;
    wc.hInstance = hInst;
    wc.hCursor = LoadCursor(NULL, IDC_CROSS);
    wc.lpszClassName = "SpriteGame";
    if (!RegisterClassEx(&wc)) return 1;
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE);
    HWND hWnd = CreateWindow("SpriteGame", "Sprite game", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                             CW_USEDEFAULT, CW_USEDEFAULT, rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, hInst,
                             NULL);
    if (!hWnd || FAILED(InitD3D(hWnd))) {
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
    return (INT)msg.wParam;
}
