// A program driven by an effect file, as the effect tutorials drive one: glow.fx, beside
// the program, is made into an ID3DXEffect; its matrix is found by semantic and set with
// SetMatrix, its texture and glow colour by name; each pass of its technique draws the
// quad between BeginPass and EndPass, the second adding the glow. After End a panel in the
// corner is drawn by the fixed-function pipeline with the states the effect put back.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <string.h>

// Clearing the pointer lets Cleanup run at any stage of start-up and lets Render see that the
// device has gone.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPD3DXEFFECT g_pEffect = NULL;
LPDIRECT3DTEXTURE9 g_pTexture = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pVB = NULL;
// Handles belong to g_pEffect and have no release of their own. They are looked up once, so that
// Render need not search by semantic each frame.
D3DXHANDLE g_hTechnique = NULL;
D3DXHANDLE g_hWorldViewProj = NULL;

struct VERTEX {
    FLOAT x, y, z;
    FLOAT u, v;
};
#define D3DFVF_VERTEX (D3DFVF_XYZ | D3DFVF_TEX1)

// Already in screen space, so the panel ignores the matrices and lighting that apply to VERTEX.
struct PANELVERTEX {
    FLOAT x, y, z, rhw;
    D3DCOLOR color;
};
#define D3DFVF_PANELVERTEX (D3DFVF_XYZRHW | D3DFVF_DIFFUSE)

// May leave g_pD3D set when device creation fails; WinMain's call to Cleanup releases it.
HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D24S8;
    return g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &d3dpp,
                                &g_pd3dDevice);
}

// Needs the device from InitD3D. A failure part of the way through leaves the earlier objects in
// the globals for Cleanup to release.
HRESULT InitEffect() {
    LPD3DXBUFFER pErrors = NULL;
    DWORD dwShaderFlags = D3DXFX_NOT_CLONEABLE;
    HRESULT hr = D3DXCreateEffectFromFile(g_pd3dDevice, "glow.fx", NULL, NULL, dwShaderFlags, NULL, &g_pEffect,
                                          &pErrors);
    if (FAILED(hr)) {
        // The buffer holds the compiler's messages as text. It can be NULL on failure, for example
        // when the file is not found, so it is tested before use.
        if (pErrors) MessageBox(NULL, (LPCSTR)pErrors->GetBufferPointer(), "glow.fx", MB_OK);
        SAFE_RELEASE(pErrors);
        return hr;
    }
    SAFE_RELEASE(pErrors);
    if (FAILED(D3DXCreateTextureFromFile(g_pd3dDevice, "tiles.bmp", &g_pTexture))) return E_FAIL;

    g_hTechnique = g_pEffect->GetTechniqueByName("RenderScene");
    g_hWorldViewProj = g_pEffect->GetParameterBySemantic(NULL, "WORLDVIEWPROJECTION");
    // A missing technique or semantic gives a NULL handle, and this turns a mismatch with glow.fx
    // into a start-up failure. ValidateTechnique then checks that the device can run the
    // technique.
    if (!g_hTechnique || !g_hWorldViewProj) return E_FAIL;
    if (FAILED(g_pEffect->ValidateTechnique(g_hTechnique))) return E_FAIL;
    g_pEffect->SetTechnique(g_hTechnique);
    g_pEffect->SetTexture("DiffuseMap", g_pTexture);
    D3DXVECTOR4 glow(0.0f, 0.0f, 0.5f, 0.0f);
    g_pEffect->SetVector("GlowColor", &glow);

    // In strip order the first triangle is top left, top right, bottom left, which is clockwise
    // from the camera on the negative z side. Texture v runs downwards, so the top corners have v
    // = 0.
    const VERTEX quad[4] = {
        {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
        {1.0f, 1.0f, 0.0f, 1.0f, 0.0f},
        {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f},
        {1.0f, -1.0f, 0.0f, 1.0f, 1.0f},
    };
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(sizeof(quad), D3DUSAGE_WRITEONLY, D3DFVF_VERTEX, D3DPOOL_MANAGED, &g_pVB,
                                                NULL)))
        return E_FAIL;
    VOID* pVertices;
    if (FAILED(g_pVB->Lock(0, sizeof(quad), &pVertices, 0))) return E_FAIL;
    memcpy(pVertices, quad, sizeof(quad));
    g_pVB->Unlock();
    return S_OK;
}

void Cleanup() {
    SAFE_RELEASE(g_pVB);
    SAFE_RELEASE(g_pTexture);
    SAFE_RELEASE(g_pEffect);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

void Render() {
    if (!g_pd3dDevice) return;
    D3DXMATRIX matWorld, matView, matProj, matWorldViewProj;
    // Milliseconds over 1000 give one radian a second, a full turn in about 6.3 seconds.
    D3DXMatrixRotationY(&matWorld, timeGetTime() / 1000.0f);
    D3DXVECTOR3 vEye(0.0f, 0.0f, -2.0f), vAt(0.0f, 0.0f, 0.0f), vUp(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&matView, &vEye, &vAt, &vUp);
    // The field of view is 90 degrees, so at the camera's distance of 2 the view reaches 2 units
    // up and down. A quad reaching 1 unit each way covers half of that, 64 of 128 pixels when it
    // faces the camera.
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 2, 1.0f, 0.1f, 100.0f);
    // D3DX uses row vectors, so the product reads left to right: world first, then view, then
    // projection.
    matWorldViewProj = matWorld * matView * matProj;

    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(16, 32, 48), 1.0f, 0);
    if (FAILED(g_pd3dDevice->BeginScene())) return;
    // Set before BeginPass, which is what sends parameters to the device. A change made inside a
    // pass would need CommitChanges before the draw.
    g_pEffect->SetMatrix(g_hWorldViewProj, &matWorldViewProj);
    // Stream and format are set again each frame, because the panel's DrawPrimitiveUP clears
    // stream 0 and its SetFVF replaces the format.
    g_pd3dDevice->SetStreamSource(0, g_pVB, 0, sizeof(VERTEX));
    g_pd3dDevice->SetFVF(D3DFVF_VERTEX);
    UINT cPasses = 0;
    // Flags of 0 make Begin save the device states the effect changes and End restore them; the
    // panel drawn afterwards depends on that. Begin also reports how many passes to draw.
    g_pEffect->Begin(&cPasses, 0);
    for (UINT iPass = 0; iPass < cPasses; iPass++) {
        g_pEffect->BeginPass(iPass);
        g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        g_pEffect->EndPass();
    }
    g_pEffect->End();

    // Drawn with no effect: blending is off again and there are no shaders.
    const PANELVERTEX panel[4] = {
        {0.0f, 0.0f, 0.0f, 1.0f, 0xff404040},
        {16.0f, 0.0f, 0.0f, 1.0f, 0xff404040},
        {0.0f, 16.0f, 0.0f, 1.0f, 0xff404040},
        {16.0f, 16.0f, 0.0f, 1.0f, 0xff404040},
    };
    // Without a texture the panel shows its plain vertex colour. Its depth of 0 is the nearest
    // possible, so it passes the depth test over the quad.
    g_pd3dDevice->SetTexture(0, NULL);
    g_pd3dDevice->SetFVF(D3DFVF_PANELVERTEX);
    g_pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, panel, sizeof(PANELVERTEX));

    g_pd3dDevice->EndScene();
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        // Releases everything while the window is being destroyed. A Render that still follows
        // before WM_QUIT is read returns at its device test.
        Cleanup();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, hInst, NULL, NULL, NULL, NULL, "Effect", NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    // Gives a 128x128 client area, which matches the aspect ratio of 1 in the projection.
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("Effect", "Effect file", WS_OVERLAPPEDWINDOW, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, NULL, NULL, hInst, NULL);
    // InitEffect runs only if InitD3D succeeded, so it can count on a device.
    if (FAILED(InitD3D(hWnd)) || FAILED(InitEffect())) {
        Cleanup();
        return 1;
    }
    ShowWindow(hWnd, SW_SHOWDEFAULT);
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
    UnregisterClass("Effect", hInst);
    return 0;
}
