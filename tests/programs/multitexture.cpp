// Two-stage multitexturing as the light-map tutorials do it: a base texture in stage 0,
// filled by locking it, and a light map with its own texture coordinates in stage 1, made
// by D3DXFillTexture from a function, combined with MODULATE2X.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pVB = NULL;
LPDIRECT3DTEXTURE9 g_pBaseTexture = NULL;
LPDIRECT3DTEXTURE9 g_pLightMap = NULL;

// Two separate pairs of texture coordinates follow the position, as D3DFVF_TEX2 declares them, so
// each texture stage can read a pair of its own.
struct CUSTOMVERTEX {
    D3DXVECTOR3 position;
    FLOAT tu0, tv0;
    FLOAT tu1, tv1;
};
#define D3DFVF_CUSTOMVERTEX (D3DFVF_XYZ | D3DFVF_TEX2)

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DDISPLAYMODE d3ddm;
    // The back buffer takes the desktop's present format, which a windowed device can show.
    if (FAILED(g_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &d3ddm))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = d3ddm.Format;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    D3DCAPS9 caps;
    g_pd3dDevice->GetDeviceCaps(&caps);
    // Render binds textures in stages 0 and 1 at once, so a device with one stage cannot draw this
    // scene in a single pass.
    if (caps.MaxSimultaneousTextures < 2) return E_FAIL;
    // Set once here, as Render changes neither culling nor lighting. With lighting off the quad
    // needs no normals.
    g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    return S_OK;
}

// Fills a texture's top level from a table of X8R8G8B8 texels, one row after another.
HRESULT FillTexture(LPDIRECT3DTEXTURE9 pTexture, const DWORD* texels, UINT width, UINT height) {
    D3DLOCKED_RECT lr;
    // A NULL rectangle locks the whole of level 0. The caller must have created the texture with a
    // 32-bit format and at least width by height texels, as the copy checks neither.
    if (FAILED(pTexture->LockRect(0, &lr, NULL, 0))) return E_FAIL;
    for (UINT y = 0; y < height; y++) {
        // The table is packed but the texture's rows may be padded, so the two are stepped
        // separately: the texture by Pitch in bytes, the table by width in texels.
        DWORD* row = (DWORD*)((BYTE*)lr.pBits + y * lr.Pitch);
        // For the two by two table, x = 0 and y = 1 reads texels[2], the first entry of the second
        // row.
        for (UINT x = 0; x < width; x++) row[x] = texels[y * width + x];
    }
    pTexture->UnlockRect(0);
    return S_OK;
}

// Full light on the left half, a quarter on the right; MODULATE2X doubles it.
VOID WINAPI LightMapFill(D3DXVECTOR4* pOut, const D3DXVECTOR2* pTexCoord, const D3DXVECTOR2* pTexelSize, LPVOID pData) {
    // D3DX fixes the signature of the callback, so the arguments it has no use for still have to
    // be there.
    UNREFERENCED_PARAMETER(pTexelSize);
    UNREFERENCED_PARAMETER(pData);
    // Of four texels across, the first two lie below 0.5 and get 0.5, the other two get 0.25.
    // After the doubling these become factors of 1 and 0.5. Working from the coordinate and not
    // from a texel's index, the function splits a map of any even width in half.
    FLOAT light = pTexCoord->x < 0.5f ? 0.5f : 0.25f;
    *pOut = D3DXVECTOR4(light, light, light, 1.0f);
}

HRESULT InitTextures() {
    // A two by two checker of warm and cool tiles.
    const DWORD base[] = {0xffc08040, 0xff4080c0, 0xff4080c0, 0xffc08040};
    // One level only, so there are no smaller levels to fill after the lock.
    if (FAILED(g_pd3dDevice->CreateTexture(2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &g_pBaseTexture, NULL)))
        return E_FAIL;
    if (FAILED(FillTexture(g_pBaseTexture, base, 2, 2))) return E_FAIL;
    // A height of 1 is enough because the light changes only along x.
    if (FAILED(D3DXCreateTexture(g_pd3dDevice, 4, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &g_pLightMap)))
        return E_FAIL;
    // Calls LightMapFill for each texel and converts the result to the texture's format; its
    // result is handed on as that of InitTextures.
    return D3DXFillTexture(g_pLightMap, LightMapFill, NULL);
}

HRESULT InitGeometry() {
    // D3DUSAGE_WRITEONLY promises that the buffer is not read back; the loop below only stores
    // into it.
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(4 * sizeof(CUSTOMVERTEX), D3DUSAGE_WRITEONLY, D3DFVF_CUSTOMVERTEX,
                                                 D3DPOOL_MANAGED, &g_pVB, NULL)))
        return E_FAIL;
    CUSTOMVERTEX* v;
    if (FAILED(g_pVB->Lock(0, 0, (void**)&v, 0))) return E_FAIL;
    // Top left, top right, bottom left, bottom right: the order in which a strip makes the quad
    // from four vertices.
    const FLOAT corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; i++) {
        v[i].position = D3DXVECTOR3(corners[i][0], corners[i][1], 0.0f);
        // Maps x from -1..1 to 0..1. Both pairs get the same values here, though each stage reads
        // its own.
        v[i].tu0 = v[i].tu1 = (corners[i][0] + 1.0f) / 2.0f;
        // Texture v runs downwards while y runs up, so y = 1 gives 0 and y = -1 gives 1.
        v[i].tv0 = v[i].tv1 = (1.0f - corners[i][1]) / 2.0f;
    }
    g_pVB->Unlock();
    return S_OK;
}

// Also called after a failed start, when some of these are still NULL. The textures and the buffer
// go before the device.
VOID Cleanup() {
    SAFE_RELEASE(g_pLightMap);
    SAFE_RELEASE(g_pBaseTexture);
    SAFE_RELEASE(g_pVB);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

VOID SetupMatrices() {
    D3DXMATRIX mat;
    D3DXMatrixIdentity(&mat);
    // SetTransform copies the matrix, so mat can be used again for the next one.
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &mat);
    D3DXVECTOR3 eye(0.0f, 0.0f, -2.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&mat, &eye, &at, &up);
    g_pd3dDevice->SetTransform(D3DTS_VIEW, &mat);
    // At a distance of 2 a right angle of view shows 2 units to each side of the centre, so the
    // quad from -1 to 1 fills the middle half of the window each way.
    D3DXMatrixPerspectiveFovLH(&mat, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
    g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &mat);
}

VOID Render() {
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        SetupMatrices();
        g_pd3dDevice->SetTexture(0, g_pBaseTexture);
        g_pd3dDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        // Passes the base texel on unchanged as the current colour, which stage 1 takes as its
        // second argument.
        g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        // Point sampling keeps the four texels as tiles with hard edges; a linear filter would
        // smear two by two texels over the whole quad.
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);

        g_pd3dDevice->SetTexture(1, g_pLightMap);
        g_pd3dDevice->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        // Multiplies both arguments, doubles the product and clamps it at 1. A base value of 192
        // gives 192 * 0.5 * 2 = 192 on the left and 192 * 0.25 * 2 = 96 on the right.
        g_pd3dDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
        g_pd3dDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        g_pd3dDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        // The linear filter makes a ramp between the centres of the second and third texels, from
        // u = 0.375 to 0.625, so the light does not drop at one edge.
        g_pd3dDevice->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        g_pd3dDevice->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        // With the default wrapping, the linear filter would mix the dark right edge into the
        // bright left one at u = 0, and the other way round at u = 1.
        g_pd3dDevice->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        g_pd3dDevice->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        // Ends the chain of stages, so the result of stage 1 is what reaches the target.
        g_pd3dDevice->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);

        g_pd3dDevice->SetStreamSource(0, g_pVB, 0, sizeof(CUSTOMVERTEX));
        g_pd3dDevice->SetFVF(D3DFVF_CUSTOMVERTEX);
        g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        g_pd3dDevice->EndScene();
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_KEYDOWN:
        // Escape takes the same way out as the close button: WM_CLOSE destroys the window, and
        // WM_DESTROY then posts the quit message.
        if (wParam == VK_ESCAPE) PostMessage(hWnd, WM_CLOSE, 0, 0);
        break;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_DESTROY:
        // Nothing is released here; WinMain does that once its loop has ended.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow) {
    UNREFERENCED_PARAMETER(hPrevInstance);
    UNREFERENCED_PARAMETER(lpCmdLine);
    WNDCLASSEX winClass;
    // Clears the members that are not set below, such as the menu name and the extra byte counts.
    ZeroMemory(&winClass, sizeof(winClass));
    winClass.lpszClassName = "MY_WINDOWS_CLASS";
    winClass.cbSize = sizeof(WNDCLASSEX);
    winClass.style = CS_HREDRAW | CS_VREDRAW;
    winClass.lpfnWndProc = WndProc;
    winClass.hInstance = hInstance;
    winClass.hIcon = LoadIcon(hInstance, IDI_APPLICATION);
    winClass.hIconSm = LoadIcon(hInstance, IDI_APPLICATION);
    winClass.hCursor = LoadCursor(NULL, IDC_ARROW);
    winClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    if (!RegisterClassEx(&winClass)) return E_FAIL;

    RECT rc = {0, 0, 128, 128};
    AdjustWindowRectEx(&rc, WS_OVERLAPPEDWINDOW | WS_VISIBLE, FALSE, 0);
    HWND hWnd = CreateWindowEx(0, "MY_WINDOWS_CLASS", "Direct3D (DX9) - Multi-Texture Blending",
                               WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, rc.right - rc.left, rc.bottom - rc.top, NULL,
                               NULL, hInstance, NULL);
    if (hWnd == NULL) return E_FAIL;
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);

    // The order counts: textures and vertex buffer are made by the device, and || stops at the
    // first failure, so neither is tried without one.
    if (FAILED(InitD3D(hWnd)) || FAILED(InitTextures()) || FAILED(InitGeometry())) {
        MessageBox(NULL, "Initialisation failed", "Multi-Texture Blending", MB_OK | MB_ICONEXCLAMATION);
        Cleanup();
        return 1;
    }
    MSG uMsg;
    // The loop tests uMsg.message before any message has been read, so it must not start out
    // holding WM_QUIT by chance.
    memset(&uMsg, 0, sizeof(uMsg));
    while (uMsg.message != WM_QUIT) {
        if (PeekMessage(&uMsg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&uMsg);
            DispatchMessage(&uMsg);
        } else
            Render();
    }
    Cleanup();
    UnregisterClass("MY_WINDOWS_CLASS", winClass.hInstance);
    // For WM_QUIT, wParam is the value given to PostQuitMessage, here 0.
    return (int)uMsg.wParam;
}
