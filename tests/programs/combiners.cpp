// The fixed-function texture stages of the multitexturing tutorials, one quad each: a base
// texture with a light map added signed (D3DTOP_ADDSIGNED), a dot-product bump map lit by the
// texture factor (D3DTOP_DOTPRODUCT3 with D3DTA_TFACTOR) and modulated by the base, the base
// with the light map tiled twice by the second coordinate set (D3DTOP_MODULATE2X), and a
// cube map looked up by the camera-space reflection vector (D3DTSS_TCI_...). The textures
// are filled by locking them.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

struct VERTEX {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    FLOAT tu0, tv0;
    FLOAT tu1, tv1;
};
#define D3DFVF_VERTEX \
    (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE2(0) | D3DFVF_TEXCOORDSIZE2(1))

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DTEXTURE9 g_pBase = NULL, g_pLightMap = NULL, g_pNormalMap = NULL, g_pOrange = NULL;
LPDIRECT3DCUBETEXTURE9 g_pEnvironment = NULL;

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    D3DCAPS9 caps;
    g_pd3dDevice->GetDeviceCaps(&caps);
    if (!(caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3) || !(caps.TextureOpCaps & D3DTEXOPCAPS_ADDSIGNED) ||
        caps.MaxSimultaneousTextures < 2 || !(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP))
        return E_FAIL;
    return S_OK;
}

// A texture of width by height texels from a row-major list of colours.
HRESULT MakeTexture(UINT width, UINT height, const DWORD* texels, LPDIRECT3DTEXTURE9* ppTexture) {
    if (FAILED(g_pd3dDevice->CreateTexture(width, height, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, ppTexture, NULL)))
        return E_FAIL;
    D3DLOCKED_RECT lr;
    if (FAILED((*ppTexture)->LockRect(0, &lr, NULL, 0))) return E_FAIL;
    for (UINT y = 0; y < height; ++y)
        memcpy((BYTE*)lr.pBits + y * lr.Pitch, texels + y * width, width * sizeof(DWORD));
    (*ppTexture)->UnlockRect(0);
    return S_OK;
}

HRESULT InitTextures() {
    const DWORD base[1] = {0xff806040};
    const DWORD light[2] = {0xffc0c0c0, 0xff404040};
    // Normals packed as colours: along +x on the left, along +z (towards the light) on the right.
    const DWORD normals[2] = {0xffff8080, 0xff8080ff};
    const DWORD orange[1] = {0xffff8000};
    if (FAILED(MakeTexture(1, 1, base, &g_pBase)) || FAILED(MakeTexture(2, 1, light, &g_pLightMap)) ||
        FAILED(MakeTexture(2, 1, normals, &g_pNormalMap)) || FAILED(MakeTexture(1, 1, orange, &g_pOrange)))
        return E_FAIL;
    if (FAILED(g_pd3dDevice->CreateCubeTexture(4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &g_pEnvironment, NULL)))
        return E_FAIL;
    const DWORD faces[6] = {0xffff0000, 0xff00ffff, 0xff00ff00, 0xffff00ff, 0xff0000ff, 0xffffff00};
    for (int face = 0; face < 6; ++face) {
        D3DLOCKED_RECT lr;
        if (FAILED(g_pEnvironment->LockRect((D3DCUBEMAP_FACES)face, 0, &lr, NULL, 0))) return E_FAIL;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) ((DWORD*)((BYTE*)lr.pBits + y * lr.Pitch))[x] = faces[face];
        g_pEnvironment->UnlockRect((D3DCUBEMAP_FACES)face, 0);
    }
    return S_OK;
}

VOID Cleanup() {
    SAFE_RELEASE(g_pEnvironment);
    SAFE_RELEASE(g_pOrange);
    SAFE_RELEASE(g_pNormalMap);
    SAFE_RELEASE(g_pLightMap);
    SAFE_RELEASE(g_pBase);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

// A quad of 1.5 units facing the camera about (x, y), its second coordinates tiling twice.
VOID DrawQuad(FLOAT x, FLOAT y) {
    const D3DXVECTOR3 n(0.0f, 0.0f, -1.0f);
    const VERTEX v[4] = {
        {D3DXVECTOR3(x - 0.75f, y + 0.75f, 5.0f), n, 0.0f, 0.0f, 0.0f, 0.0f},
        {D3DXVECTOR3(x + 0.75f, y + 0.75f, 5.0f), n, 1.0f, 0.0f, 2.0f, 0.0f},
        {D3DXVECTOR3(x - 0.75f, y - 0.75f, 5.0f), n, 0.0f, 1.0f, 0.0f, 2.0f},
        {D3DXVECTOR3(x + 0.75f, y - 0.75f, 5.0f), n, 1.0f, 1.0f, 2.0f, 2.0f},
    };
    g_pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VERTEX));
}

VOID SetStage(DWORD stage, LPDIRECT3DBASETEXTURE9 pTexture, D3DTEXTUREOP op, DWORD arg1, DWORD arg2, DWORD index) {
    g_pd3dDevice->SetTexture(stage, pTexture);
    g_pd3dDevice->SetTextureStageState(stage, D3DTSS_COLOROP, op);
    g_pd3dDevice->SetTextureStageState(stage, D3DTSS_COLORARG1, arg1);
    g_pd3dDevice->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
    g_pd3dDevice->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, index);
    g_pd3dDevice->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    g_pd3dDevice->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
}

VOID Render() {
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        D3DXMATRIX matIdentity, matProj;
        D3DXMatrixIdentity(&matIdentity);
        D3DXMatrixOrthoLH(&matProj, 4.0f, 4.0f, 0.0f, 10.0f);
        g_pd3dDevice->SetTransform(D3DTS_WORLD, &matIdentity);
        g_pd3dDevice->SetTransform(D3DTS_VIEW, &matIdentity);
        g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);
        g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        g_pd3dDevice->SetFVF(D3DFVF_VERTEX);

        // Top left: base + light map - 0.5.
        SetStage(0, g_pBase, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0);
        SetStage(1, g_pLightMap, D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_CURRENT, 0);
        DrawQuad(-1.0f, 1.0f);

        // Top right: each texel's normal against the light's direction in the texture
        // factor, then the base colour.
        g_pd3dDevice->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_XRGB(128, 128, 255));
        SetStage(0, g_pNormalMap, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_TFACTOR, 0);
        SetStage(1, g_pOrange, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, 1);
        DrawQuad(1.0f, 1.0f);

        // Bottom left: the light map from the second coordinate set, which tiles it twice.
        SetStage(0, g_pBase, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0);
        SetStage(1, g_pLightMap, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_CURRENT, 1);
        DrawQuad(-1.0f, -1.0f);

        // Bottom right: the environment seen in a mirror facing the camera.
        SetStage(0, g_pEnvironment, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                 D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
        g_pd3dDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        g_pd3dDevice->SetTexture(1, NULL);
        DrawQuad(1.0f, -1.0f);
        g_pd3dDevice->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        g_pd3dDevice->SetTexture(0, NULL);
        g_pd3dDevice->EndScene();
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY) {
        Cleanup();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, hInst, NULL, NULL, NULL, NULL,
                     "D3D Combiners", NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("D3D Combiners", "Texture stages", WS_OVERLAPPEDWINDOW, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, NULL, NULL, wc.hInstance, NULL);
    INT result = 1;
    if (SUCCEEDED(InitD3D(hWnd)) && SUCCEEDED(InitTextures())) {
        ShowWindow(hWnd, SW_SHOWDEFAULT);
        UpdateWindow(hWnd);
        MSG msg;
        ZeroMemory(&msg, sizeof(msg));
        while (msg.message != WM_QUIT) {
            if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            } else
                Render();
        }
        result = 0;
    } else {
        Cleanup();
    }
    UnregisterClass("D3D Combiners", wc.hInstance);
    return result;
}
