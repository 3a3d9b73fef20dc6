// A DDS file with its own mip levels, as the texture-filtering tutorials show them: three
// pre-transformed quads of 64, 32 and 16 pixels draw the 64-texel texture, so with a point
// mip filter each shows the level whose size it has. A fourth draws a checker of single
// texels whose lower levels D3DXFilterTexture made, grey at a quarter of its size.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

// Setting the pointer to NULL after the release lets Cleanup run a second time, or after a start
// that failed half way, without releasing an object twice.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DTEXTURE9 g_pTexture = NULL;
LPDIRECT3DTEXTURE9 g_pChecker = NULL;

// The fields must stay in the order D3DFVF_CUSTOMVERTEX implies: x, y, z and rhw, then one pair of
// texture coordinates. With D3DFVF_XYZRHW the positions are already in pixels, so no matrices are
// set.
struct CUSTOMVERTEX {
    FLOAT x, y, z, rhw;
    FLOAT tu, tv;
};
#define D3DFVF_CUSTOMVERTEX (D3DFVF_XYZRHW | D3DFVF_TEX1)

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    // The zeros matter: a back buffer width and height of 0 in windowed mode take the size of the
    // window's client area.
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    return g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp,
                                &g_pd3dDevice);
}

HRESULT InitTexture() {
    D3DXIMAGE_INFO info;
    if (FAILED(D3DXGetImageInfoFromFile("levels.dds", &info))) return E_FAIL;
    // Four levels of a 64-texel texture are 64, 32, 16 and 8. A file with another count is
    // refused, since the quads rely on its levels.
    if (info.ImageFileFormat != D3DXIFF_DDS || info.MipLevels != 4) return E_FAIL;
    // D3DX_FROM_FILE as the level count takes the levels as the file holds them, where
    // D3DX_DEFAULT would ask for a full chain.
    if (FAILED(D3DXCreateTextureFromFileEx(g_pd3dDevice, "levels.dds", D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, NULL, NULL,
                                           &g_pTexture)))
        return E_FAIL;

    // A level count of 0 asks for the whole chain, 64 down to 1, which is seven levels. Only the
    // top one is written by hand below.
    if (FAILED(g_pd3dDevice->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &g_pChecker, NULL)))
        return E_FAIL;
    D3DLOCKED_RECT lr;
    if (FAILED(g_pChecker->LockRect(0, &lr, NULL, 0))) return E_FAIL;
    for (int y = 0; y < 64; y++) {
        // Pitch is in bytes and may be more than 64 * 4, so the row is found through a byte
        // pointer.
        DWORD* row = (DWORD*)((BYTE*)lr.pBits + y * lr.Pitch);
        // Texel (0,0) gives 0 and is black, (1,0) gives 1 and is white, (1,1) gives 0 again. Every
        // two by two block therefore holds two of each, and averages to grey.
        for (int x = 0; x < 64; x++) row[x] = ((x ^ y) & 1) ? 0xffffffff : 0xff000000;
    }
    g_pChecker->UnlockRect(0);
    // Level 0 is the source and the box filter averages two by two texels for each level below.
    // Its result is also the result of InitTexture.
    return D3DXFilterTexture(g_pChecker, NULL, 0, D3DX_FILTER_BOX);
}

VOID Cleanup() {
    SAFE_RELEASE(g_pChecker);
    SAFE_RELEASE(g_pTexture);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

// Direct3D 9 puts pixel centres on whole coordinates and texel centres on halves, hence the shift
// by 0.5. With left 0 and size 32, pixel 0 samples u = 0.5 / 32, the centre of the first texel of
// the 32-texel level.
VOID DrawQuad(FLOAT left, FLOAT top, FLOAT size) {
    CUSTOMVERTEX v[4] = {
        {left - 0.5f, top - 0.5f, 0.0f, 1.0f, 0.0f, 0.0f},
        {left + size - 0.5f, top - 0.5f, 0.0f, 1.0f, 1.0f, 0.0f},
        {left - 0.5f, top + size - 0.5f, 0.0f, 1.0f, 0.0f, 1.0f},
        {left + size - 0.5f, top + size - 0.5f, 0.0f, 1.0f, 1.0f, 1.0f},
    };
    // The vertices are read during the call, so an array on the stack will do.
    g_pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(CUSTOMVERTEX));
}

VOID Render() {
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        g_pd3dDevice->SetTexture(0, g_pTexture);
        g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        // The level follows from texels per pixel: 64 / 32 = 2 picks level 1 and 64 / 16 = 4 picks
        // level 2. The point filter takes one level and does not blend two.
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
        g_pd3dDevice->SetFVF(D3DFVF_CUSTOMVERTEX);
        DrawQuad(0.0f, 0.0f, 64.0f);
        DrawQuad(64.0f, 0.0f, 32.0f);
        DrawQuad(64.0f, 32.0f, 16.0f);
        g_pd3dDevice->SetTexture(0, g_pChecker);
        DrawQuad(96.0f, 0.0f, 16.0f);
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
    case WM_PAINT:
        // The device is NULL before InitD3D succeeds and again after Cleanup, and a paint message
        // may come at either time.
        if (g_pd3dDevice) Render();
        // Without this the window stays invalid and WM_PAINT keeps coming.
        ValidateRect(hWnd, NULL);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, hInst, NULL, NULL, NULL, NULL, "Mipmaps", NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    // Grows the rectangle by the frame and caption, so that 128 by 128 is left for the client area
    // and the quads' pixel coordinates fit in it.
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("Mipmaps", "DDS mip levels", WS_OVERLAPPEDWINDOW, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, GetDesktopWindow(), NULL, wc.hInstance, NULL);
    if (FAILED(InitD3D(hWnd)) || FAILED(InitTexture())) {
        MessageBox(hWnd, "Could not load levels.dds", "Mipmaps", MB_OK);
        Cleanup();
        return 1;
    }
    ShowWindow(hWnd, SW_SHOWDEFAULT);
    UpdateWindow(hWnd);
    MSG msg;
    ZeroMemory(&msg, sizeof(msg));
    while (msg.message != WM_QUIT) {
        // Once WM_DESTROY has released the device, PeekMessage still returns the remaining
        // messages and then WM_QUIT, so the idle branch does not render without a device.
        if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else
            Render();
    }
    UnregisterClass("Mipmaps", wc.hInstance);
    return 0;
}
