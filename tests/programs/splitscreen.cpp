// Two players' views side by side in the style of split-screen samples: one device, two
// viewports, each cleared in its own colour and drawn through its own camera, a bar between
// them cleared by rectangle, and P saves the next frame's back buffer as screenshot.bmp
// (GetBackBuffer and D3DXSaveSurfaceToFile).
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

// Shows one cube from two cameras in the two halves of a window. Render sets the shared buffers
// and world matrix, then calls RenderView once for each half with an entry of g_cameras and a
// viewport, and finishes with the bar. A key press does not save the picture itself: MsgProc
// raises g_bScreenshot, and Render acts on it between EndScene and Present. Cleanup waits until
// the message loop has ended, so Render can use the device without a null test.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

// Without a normal the cube cannot be lit, so InitD3D turns lighting off; the order of the fields
// must match D3DFVF_CUBEVERTEX.
struct CUBEVERTEX {
    FLOAT x, y, z;
    DWORD color;
};
#define D3DFVF_CUBEVERTEX (D3DFVF_XYZ | D3DFVF_DIFFUSE)

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pVB = NULL;
LPDIRECT3DINDEXBUFFER9 g_pIB = NULL;
// Set by MsgProc and cleared by Render, both on the one thread; several presses before a frame
// still give one picture.
BOOL g_bScreenshot = FALSE;
// The back buffer's size as the device was made. It does not follow the window: Present stretches
// the picture if the window is resized.
UINT g_uWidth = 0, g_uHeight = 0;

struct Camera {
    // The up vector must not run along the line from eye to at. Player two looks straight down y,
    // so that camera takes +z as up.
    D3DXVECTOR3 eye, at, up;
    D3DCOLOR background;
};
// Player one looks at the cube's front, player two down on its top.
const Camera g_cameras[2] = {
    {D3DXVECTOR3(0.0f, 0.0f, -4.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f),
     D3DCOLOR_XRGB(0, 0, 96)},
    {D3DXVECTOR3(0.0f, 4.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 1.0f),
     D3DCOLOR_XRGB(0, 96, 0)},
};

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DDISPLAYMODE d3ddm;
    if (FAILED(g_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &d3ddm))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = d3ddm.Format;
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    // The size was passed as zero, and CreateDevice has replaced it with the window's client size.
    g_uWidth = d3dpp.BackBufferWidth;
    g_uHeight = d3dpp.BackBufferHeight;
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    return S_OK;
}

HRESULT InitGeometry() {
    // Red front (-z), green top (+y), blue right (+x), and grey for the rest.
    const CUBEVERTEX vertices[] = {
        {-0.5f, -0.5f, -0.5f, 0xffff0000}, {-0.5f, 0.5f, -0.5f, 0xffff0000},
        {0.5f, 0.5f, -0.5f, 0xffff0000},   {0.5f, -0.5f, -0.5f, 0xffff0000},
        {-0.5f, 0.5f, -0.5f, 0xff00ff00},  {-0.5f, 0.5f, 0.5f, 0xff00ff00},
        {0.5f, 0.5f, 0.5f, 0xff00ff00},    {0.5f, 0.5f, -0.5f, 0xff00ff00},
        {0.5f, -0.5f, -0.5f, 0xff0000ff},  {0.5f, 0.5f, -0.5f, 0xff0000ff},
        {0.5f, 0.5f, 0.5f, 0xff0000ff},    {0.5f, -0.5f, 0.5f, 0xff0000ff},
        {-0.5f, -0.5f, 0.5f, 0xff808080},  {-0.5f, 0.5f, 0.5f, 0xff808080},
        {-0.5f, 0.5f, -0.5f, 0xff808080},  {-0.5f, -0.5f, -0.5f, 0xff808080},
        {0.5f, -0.5f, 0.5f, 0xff808080},   {0.5f, 0.5f, 0.5f, 0xff808080},
        {-0.5f, 0.5f, 0.5f, 0xff808080},   {-0.5f, -0.5f, 0.5f, 0xff808080},
        {-0.5f, -0.5f, 0.5f, 0xff808080},  {-0.5f, -0.5f, -0.5f, 0xff808080},
        {0.5f, -0.5f, -0.5f, 0xff808080},  {0.5f, -0.5f, 0.5f, 0xff808080},
    };
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(sizeof(vertices), D3DUSAGE_WRITEONLY, D3DFVF_CUBEVERTEX,
                                                D3DPOOL_MANAGED, &g_pVB, NULL)))
        return E_FAIL;
    VOID* pVertices;
    if (FAILED(g_pVB->Lock(0, sizeof(vertices), &pVertices, 0))) return E_FAIL;
    memcpy(pVertices, vertices, sizeof(vertices));
    g_pVB->Unlock();
    WORD indices[36];
    // A face has four vertices of its own, since a corner shared between faces could hold only one
    // colour. Face 2 gets 8, 9, 10 and 8, 10, 11, clockwise from outside as the culling expects.
    for (WORD face = 0; face < 6; ++face) {
        const WORD quad[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) indices[face * 6 + k] = (WORD)(face * 4 + quad[k]);
    }
    if (FAILED(g_pd3dDevice->CreateIndexBuffer(sizeof(indices), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                               &g_pIB, NULL)))
        return E_FAIL;
    VOID* pIndices;
    if (FAILED(g_pIB->Lock(0, 0, &pIndices, 0))) return E_FAIL;
    memcpy(pIndices, indices, sizeof(indices));
    g_pIB->Unlock();
    return S_OK;
}

VOID Cleanup() {
    SAFE_RELEASE(g_pIB);
    SAFE_RELEASE(g_pVB);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

// Has to run before Present: with D3DSWAPEFFECT_DISCARD the back buffer's contents are not kept
// after it. If the surface cannot be had, nothing is saved and the program goes on.
VOID SaveScreenshot() {
    LPDIRECT3DSURFACE9 pBackBuffer = NULL;
    if (SUCCEEDED(g_pd3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer))) {
        D3DXSaveSurfaceToFile(TEXT("screenshot.bmp"), D3DXIFF_BMP, pBackBuffer, NULL, NULL);
        // GetBackBuffer adds a reference, which has to be given back here.
        pBackBuffer->Release();
    }
}

// Relies on Render for the open scene, the buffers, the vertex format and the world matrix. The
// viewport must be set before the clear, or the second view's clear would wipe out the first.
VOID RenderView(const Camera& camera, const D3DVIEWPORT9& vp) {
    g_pd3dDevice->SetViewport(&vp);
    // A clear with no rectangles clears the viewport only.
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, camera.background, 1.0f, 0);
    D3DXMATRIX matView, matProj;
    D3DXMatrixLookAtLH(&matView, &camera.eye, &camera.at, &camera.up);
    // The aspect is the viewport's, not the window's: half of 128 by 128 is 64 by 128, an aspect
    // of 0.5. The angle of view is the vertical one, so the narrow shape takes away width and does
    // not squash the cube.
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 4, (FLOAT)vp.Width / (FLOAT)vp.Height, 1.0f, 100.0f);
    g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);
    g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);
    // 24 vertices and 12 triangles, the whole cube; culling and the depth test leave the sides
    // that this camera sees.
    g_pd3dDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 24, 0, 12);
}

VOID Render() {
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        D3DXMATRIX matWorld;
        D3DXMatrixIdentity(&matWorld);
        g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
        g_pd3dDevice->SetStreamSource(0, g_pVB, 0, sizeof(CUBEVERTEX));
        g_pd3dDevice->SetIndices(g_pIB);
        g_pd3dDevice->SetFVF(D3DFVF_CUBEVERTEX);
        D3DVIEWPORT9 left = {0, 0, g_uWidth / 2, g_uHeight, 0.0f, 1.0f};
        // Takes what the left half leaves, so an odd width loses no column: 129 splits into 64 and
        // 65.
        D3DVIEWPORT9 right = {g_uWidth / 2, 0, g_uWidth - g_uWidth / 2, g_uHeight, 0.0f, 1.0f};
        RenderView(g_cameras[0], left);
        RenderView(g_cameras[1], right);
        // The bar between the views, two pixels wide; rectangles are clipped to the viewport,
        // so the whole target's comes back first.
        D3DVIEWPORT9 whole = {0, 0, g_uWidth, g_uHeight, 0.0f, 1.0f};
        g_pd3dDevice->SetViewport(&whole);
        // The right and bottom edges are exclusive. At a width of 128 this is 63 to 65, so columns
        // 63 and 64, one on either side of the seam.
        D3DRECT bar = {(LONG)g_uWidth / 2 - 1, 0, (LONG)g_uWidth / 2 + 1, (LONG)g_uHeight};
        // Clears colour alone, after both views, so that neither view's own clear can paint over
        // the bar.
        g_pd3dDevice->Clear(1, &bar, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 255, 255), 1.0f, 0);
        g_pd3dDevice->EndScene();
    }
    // The scene is closed by now and the finished frame, bar included, is still in the back
    // buffer.
    if (g_bScreenshot) {
        SaveScreenshot();
        g_bScreenshot = FALSE;
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == 'P') g_bScreenshot = TRUE;
        // DestroyWindow sends WM_DESTROY before it returns, which posts the quit message that ends
        // the loop.
        if (wParam == VK_ESCAPE) DestroyWindow(hWnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, GetModuleHandle(NULL), NULL, NULL, NULL, NULL,
                     TEXT("SplitScreen"), NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow(TEXT("SplitScreen"), TEXT("Split screen"), WS_OVERLAPPEDWINDOW, 100, 100,
                             rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, wc.hInstance, NULL);
    // Stays 1 if a set-up step fails; otherwise the quit message's code replaces it.
    INT result = 1;
    if (SUCCEEDED(InitD3D(hWnd)) && SUCCEEDED(InitGeometry())) {
        ShowWindow(hWnd, SW_SHOWDEFAULT);
        UpdateWindow(hWnd);
        MSG msg;
        // Gives the loop test a defined message to look at before the first PeekMessage.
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
    // Both outcomes come through here, and the null tests in SAFE_RELEASE allow for a set-up that
    // stopped part way.
    Cleanup();
    UnregisterClass(TEXT("SplitScreen"), wc.hInstance);
    return result;
}
