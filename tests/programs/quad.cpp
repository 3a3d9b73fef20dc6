// A textured quad in the style of the texture tutorials: a CUSTOMVERTEX with a colour and
// texture coordinates drawn through an FVF, the world turning with timeGetTime, the view
// and projection from D3DX, and the texture read from a bitmap beside the program.
#include <windows.h>
#include <mmsystem.h>
#include <d3d9.h>
#include <d3dx9.h>

// Resetting the pointer to NULL makes a repeated release do nothing.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

// These globals own one reference each. InitD3D and InitGeometry fill them, and Cleanup gives them
// back.
LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pVB = NULL;
LPDIRECT3DTEXTURE9 g_pTexture = NULL;

// Field order must follow the FVF layout of position, diffuse colour, then one texture coordinate
// pair. The 24-byte size is also the stream stride in Render.
struct CUSTOMVERTEX {
    FLOAT x, y, z;
    DWORD color;
    FLOAT tu, tv;
};
#define D3DFVF_CUSTOMVERTEX (D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1)

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    // Zeroed width and height make a windowed back buffer take its size from the client area of
    // hWnd.
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    // Direct3D creates and binds the depth surface itself, which the depth test and the Z clear in
    // Render depend on.
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    // The quad shows its back for half of each turn; with culling on, it would vanish then.
    g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The vertices carry no normals, so their own colours are used in place of lighting.
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    return S_OK;
}

// Needs the device from InitD3D. A failure here makes WinMain skip the message loop.
HRESULT InitGeometry() {
    if (FAILED(D3DXCreateTextureFromFile(g_pd3dDevice, "checker.bmp", &g_pTexture))) {
        MessageBox(NULL, "Could not find checker.bmp", "Textures.exe", MB_OK);
        return E_FAIL;
    }
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(4 * sizeof(CUSTOMVERTEX), 0, D3DFVF_CUSTOMVERTEX, D3DPOOL_DEFAULT,
                                                 &g_pVB, NULL)))
        return E_FAIL;
    // Strip order: vertices 0, 1, 2 form the upper-left triangle and 1, 2, 3 the lower-right. The
    // v coordinate grows downwards, so the top edge has v = 0.
    CUSTOMVERTEX vertices[] = {
        {-1.0f, 1.0f, 0.0f, 0xffffffff, 0.0f, 0.0f},
        {1.0f, 1.0f, 0.0f, 0xffffffff, 1.0f, 0.0f},
        {-1.0f, -1.0f, 0.0f, 0xffffffff, 0.0f, 1.0f},
        {1.0f, -1.0f, 0.0f, 0xffffffff, 1.0f, 1.0f},
    };
    VOID* pVertices;
    if (FAILED(g_pVB->Lock(0, sizeof(vertices), (void**)&pVertices, 0))) return E_FAIL;
    memcpy(pVertices, vertices, sizeof(vertices));
    g_pVB->Unlock();
    return S_OK;
}

// Resources go before the device that made them, and the device before the Direct3D object.
VOID Cleanup() {
    SAFE_RELEASE(g_pTexture);
    SAFE_RELEASE(g_pVB);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

VOID SetupMatrices() {
    // One turn every six seconds or so.
    D3DXMATRIX matWorld;
    // Milliseconds become radians: 1571 ms gives 1.571, about a quarter turn, with the quad
    // edge-on.
    D3DXMatrixRotationY(&matWorld, timeGetTime() / 1000.0f);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
    D3DXVECTOR3 vEyePt(0.0f, 0.0f, -2.0f);
    D3DXVECTOR3 vLookatPt(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 vUpVec(0.0f, 1.0f, 0.0f);
    D3DXMATRIX matView;
    D3DXMatrixLookAtLH(&matView, &vEyePt, &vLookatPt, &vUpVec);
    g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);
    D3DXMATRIX matProj;
    // With a 90-degree view from 2 units away, the visible half-height at the origin is 2, so the
    // facing quad fills half of the height. Turning brings its edges between depths 1 and 3, just
    // inside the near plane at 1.
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
    g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);
}

VOID Render() {
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 64), 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        SetupMatrices();
        g_pd3dDevice->SetTexture(0, g_pTexture);
        // Texture times vertex colour; the vertices are white, so the texels appear unchanged.
        g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        g_pd3dDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Point sampling picks single texels, keeping hard edges instead of blending neighbours.
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        g_pd3dDevice->SetStreamSource(0, g_pVB, 0, sizeof(CUSTOMVERTEX));
        g_pd3dDevice->SetFVF(D3DFVF_CUSTOMVERTEX);
        g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        g_pd3dDevice->EndScene();
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        // PostQuitMessage follows the release, and the loop in WinMain reads WM_QUIT before it
        // finds the queue empty, so Render doesn't run on the cleared pointers.
        Cleanup();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, GetModuleHandle(NULL), NULL, NULL, NULL, NULL,
                     "D3D Tutorial", NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    // Grows the rectangle by the borders and caption so that the client area is 128 by 128,
    // matching the projection's aspect ratio of 1.
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("D3D Tutorial", "D3D Tutorial 05: Textures", WS_OVERLAPPEDWINDOW, 100, 100,
                             rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, wc.hInstance, NULL);
    if (SUCCEEDED(InitD3D(hWnd))) {
        if (SUCCEEDED(InitGeometry())) {
            ShowWindow(hWnd, SW_SHOWDEFAULT);
            UpdateWindow(hWnd);
            MSG msg;
            // The loop tests msg.message before the first PeekMessage, so it must start as
            // something other than WM_QUIT.
            ZeroMemory(&msg, sizeof(msg));
            while (msg.message != WM_QUIT) {
                // PeekMessage returns at once, so a frame is drawn whenever no message is waiting.
                if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
                    TranslateMessage(&msg);
                    DispatchMessage(&msg);
                } else
                    Render();
            }
        }
    }
    UnregisterClass("D3D Tutorial", wc.hInstance);
    return 0;
}
