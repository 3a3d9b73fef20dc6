// Precompiled shaders embedded as token arrays, as programs ship the output of an offline
// assembler: CreateVertexShader and CreatePixelShader take the DWORDs directly, and the
// constants go to the register numbers the code reads (the matrix transposed into c0-c3, the
// vertex colour in c4, the pixel tint in c0), with no constant table.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

// Setting the pointer to NULL lets Cleanup serve both a complete and a partial set of objects, and
// makes a second run do nothing.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

//     vs_2_0
//     dcl_position v0
//     dcl_texcoord v1
//     m4x4 oPos, v0, c0
//     mov oT0.xy, v1
//     mov oD0, c4
const DWORD g_vs20_quad[] = {
    0xfffe0200, 0x0200001f, 0x80000000, 0x900f0000, 0x0200001f, 0x80000005, 0x900f0001, 0x03000014, 0xc00f0000,
    0x90e40000, 0xa0e40000, 0x02000001, 0xe0030000, 0x90e40001, 0x02000001, 0xd00f0000, 0xa0e40004, 0x0000ffff,
};

//     ps_2_0
//     dcl t0.xy
//     dcl v0
//     dcl_2d s0
//     texld r0, t0, s0
//     mul r0, r0, v0
//     mul r0, r0, c0
//     mov oC0, r0
const DWORD g_ps20_tint[] = {
    0xffff0200, 0x0200001f, 0x80000000, 0xb0030000, 0x0200001f, 0x80000000, 0x900f0000, 0x0200001f, 0x90000000,
    0xa00f0800, 0x03000042, 0x800f0000, 0xb0e40000, 0xa0e40800, 0x03000005, 0x800f0000, 0x80e40000, 0x90e40000,
    0x03000005, 0x800f0000, 0x80e40000, 0xa0e40000, 0x02000001, 0x800f0800, 0x80e40000, 0x0000ffff,
};

// The layout is repeated in the vertex declaration (position at byte 0, texture coordinates at
// byte 12) and in the 20-byte stride given to SetStreamSource; change all of them together.
struct VERTEX {
    FLOAT x, y, z;
    FLOAT u, v;
};

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DVERTEXSHADER9 g_pVertexShader = NULL;
LPDIRECT3DPIXELSHADER9 g_pPixelShader = NULL;
LPDIRECT3DVERTEXDECLARATION9 g_pDecl = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pVB = NULL;
LPDIRECT3DTEXTURE9 g_pTexture = NULL;

// Checks the hardware before creating the device, since the embedded shaders need version 2.0 of
// both kinds. A failure leaves g_pD3D set for Cleanup to release.
HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DCAPS9 caps;
    g_pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    // Version values carry the major number above the minor one, so a plain comparison orders
    // them: 2.0 is 0xfffe0200 for vertex shaders, the same value that opens g_vs20_quad, and 3.0
    // is 0xfffe0300.
    if (caps.VertexShaderVersion < D3DVS_VERSION(2, 0) || caps.PixelShaderVersion < D3DPS_VERSION(2, 0)) {
        MessageBox(hWnd, TEXT("This sample needs shader model 2.0."), TEXT("Tokens"), MB_OK);
        return E_FAIL;
    }
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    return g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &d3dpp,
                                &g_pd3dDevice);
}

// Needs the device from InitD3D. Each failure returns at once, and the objects made so far stay in
// the globals for Cleanup.
HRESULT InitResources() {
    if (FAILED(g_pd3dDevice->CreateVertexShader(g_vs20_quad, &g_pVertexShader))) return E_FAIL;
    if (FAILED(g_pd3dDevice->CreatePixelShader(g_ps20_tint, &g_pPixelShader))) return E_FAIL;
    // The usages tie the buffer to the shader's inputs: POSITION feeds v0 through dcl_position,
    // TEXCOORD feeds v1 through dcl_texcoord.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    if (FAILED(g_pd3dDevice->CreateVertexDeclaration(elements, &g_pDecl))) return E_FAIL;

    // A unit quad about the origin.
    const VERTEX quad[4] = {
        {-0.5f, 0.5f, 0.5f, 0.0f, 0.0f},
        {0.5f, 0.5f, 0.5f, 1.0f, 0.0f},
        {-0.5f, -0.5f, 0.5f, 0.0f, 1.0f},
        {0.5f, -0.5f, 0.5f, 1.0f, 1.0f},
    };
    // The FVF argument is 0 because the vertex declaration describes the layout instead.
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(sizeof(quad), 0, 0, D3DPOOL_MANAGED, &g_pVB, NULL))) return E_FAIL;
    VOID* p;
    // An offset and size of 0 lock the whole buffer.
    if (FAILED(g_pVB->Lock(0, 0, &p, 0))) return E_FAIL;
    memcpy(p, quad, sizeof(quad));
    g_pVB->Unlock();

    // White and grey texels in a checker.
    if (FAILED(g_pd3dDevice->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &g_pTexture, NULL)))
        return E_FAIL;
    D3DLOCKED_RECT lr;
    if (FAILED(g_pTexture->LockRect(0, &lr, NULL, 0))) return E_FAIL;
    for (int y = 0; y < 2; ++y) {
        // Pitch is in bytes and may be larger than the 8 bytes two texels take, so the row address
        // is worked out on a BYTE pointer before the cast.
        DWORD* row = (DWORD*)((BYTE*)lr.pBits + y * lr.Pitch);
        // The diagonal texels (0,0) and (1,1) are white, the other two grey at 128 of 255, about
        // half.
        for (int x = 0; x < 2; ++x) row[x] = x == y ? 0xffffffff : 0xff808080;
    }
    g_pTexture->UnlockRect(0);
    return S_OK;
}

VOID Cleanup() {
    SAFE_RELEASE(g_pTexture);
    SAFE_RELEASE(g_pVB);
    SAFE_RELEASE(g_pDecl);
    SAFE_RELEASE(g_pPixelShader);
    SAFE_RELEASE(g_pVertexShader);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

// One quad: its matrix, vertex colour and pixel tint straight into their registers.
VOID DrawQuad(FLOAT x, FLOAT size, const D3DXCOLOR& color, const D3DXCOLOR& tint) {
    // Row vectors apply the left matrix first: scale, then move, then project. For x = -1 and size
    // 1.5 the quad spans -1.75 to -0.25, and the 4-unit-wide projection halves that to -0.875 to
    // -0.125, which is pixels 8 to 56 of a 128-pixel target. The quad at x = 1 lands on 72 to 120.
    D3DXMATRIX matWorld, matScale, matProj, matWVP;
    D3DXMatrixScaling(&matScale, size, size, 1.0f);
    D3DXMatrixTranslation(&matWorld, x, 0.0f, 0.0f);
    D3DXMatrixOrthoLH(&matProj, 4.0f, 4.0f, 0.0f, 1.0f);
    matWVP = matScale * matWorld * matProj;
    // m4x4 takes the dot product of the position with each of c0 to c3, so each register must hold
    // a column of the D3DX matrix. Without the transpose the translation would end up in w instead
    // of x.
    D3DXMatrixTranspose(&matWVP, &matWVP);
    g_pd3dDevice->SetVertexShaderConstantF(0, (const float*)&matWVP, 4);
    g_pd3dDevice->SetVertexShaderConstantF(4, (const float*)&color, 1);
    // Pixel shader constants have their own registers, so this c0 does not disturb the matrix in
    // the vertex shader's c0.
    g_pd3dDevice->SetPixelShaderConstantF(0, (const float*)&tint, 1);
    g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

VOID Render() {
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 64), 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        // DrawQuad sets only constants, so the declaration, shaders, stream and texture must all
        // be bound before the first call.
        g_pd3dDevice->SetVertexDeclaration(g_pDecl);
        g_pd3dDevice->SetVertexShader(g_pVertexShader);
        g_pd3dDevice->SetPixelShader(g_pPixelShader);
        g_pd3dDevice->SetStreamSource(0, g_pVB, 0, sizeof(VERTEX));
        g_pd3dDevice->SetTexture(0, g_pTexture);
        // Point sampling keeps the four texels as hard-edged squares, each 24 pixels wide on a
        // 48-pixel quad.
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        // The pixel shader multiplies texel, vertex colour and tint. Here white texels give red
        // 255 and grey ones 128; in the next quad the half-grey vertex colour lowers cyan to about
        // 128 and 64.
        DrawQuad(-1.0f, 1.5f, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
        DrawQuad(1.0f, 1.5f, D3DXCOLOR(0.5f, 0.5f, 0.5f, 1.0f), D3DXCOLOR(0.0f, 1.0f, 1.0f, 1.0f));
        g_pd3dDevice->SetVertexShader(NULL);
        g_pd3dDevice->SetPixelShader(NULL);
        g_pd3dDevice->EndScene();
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        // Render uses the device without a NULL check, so the quit message is posted in the same
        // handler: PeekMessage then returns WM_QUIT once the queue is empty, and the loop ends
        // without another frame.
        Cleanup();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, hInst, NULL, NULL, NULL, NULL,
                     TEXT("D3D Tokens"), NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow(TEXT("D3D Tokens"), TEXT("D3D Tokens"), WS_OVERLAPPEDWINDOW, 100, 100,
                             rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, wc.hInstance, NULL);
    // The order matters: InitResources uses the device at once and runs only if InitD3D succeeded.
    if (SUCCEEDED(InitD3D(hWnd)) && SUCCEEDED(InitResources())) {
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
        UnregisterClass(TEXT("D3D Tokens"), wc.hInstance);
        return 0;
    }
    // Reached only when setup failed; after a normal run WM_DESTROY has already done the cleanup.
    Cleanup();
    UnregisterClass(TEXT("D3D Tokens"), wc.hInstance);
    return 1;
}
