// A textured quad drawn by shaders written in assembly, in the style of the shader samples
// of the first programmable cards: a vs.1.1 program transforms by the matrix the
// application keeps in c0-c3 and passes the colour and texture coordinate on, a ps.1.1
// program tints the texel; both assembled at start-up with D3DXAssembleShader.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <string.h>

// Setting the pointer to NULL makes a second release do nothing. The argument is evaluated several
// times, so pass a plain variable.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

// All the interfaces start as NULL, which lets Cleanup run after a start-up that stopped at any
// step.
LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pVB = NULL;
LPDIRECT3DTEXTURE9 g_pTexture = NULL;
LPDIRECT3DVERTEXDECLARATION9 g_pDecl = NULL;
LPDIRECT3DVERTEXSHADER9 g_pVS = NULL;
LPDIRECT3DPIXELSHADER9 g_pPS = NULL;

// 24 bytes with the colour at offset 12 and the texture coordinate at 16. The declaration in
// InitShaders repeats these offsets by hand, so change both together.
struct CUSTOMVERTEX {
    FLOAT x, y, z;
    DWORD color;
    FLOAT tu, tv;
};

// The dcl lines tie v0-v2 to the usages in the vertex declaration, not to the order of the
// members. m4x4 takes the dot product of the position with each of c0 to c3, which is why each
// register must hold a column of the matrix.
const char g_strVertexShader[] =
    "vs.1.1\n"
    "dcl_position v0\n"
    "dcl_color v1\n"
    "dcl_texcoord v2\n"
    "m4x4 oPos, v0, c0      ; c0-c3: world * view * projection, transposed\n"
    "mov oD0, v1\n"
    "mov oT0, v2\n";

// Since the vertices are white, the first mul leaves the texel as it is and the second scales only
// green: a texel of (1, 1, 1) comes out as (1, 0.5, 1).
const char g_strPixelShader[] =
    "ps.1.1\n"
    "def c1, 1.0, 0.5, 1.0, 1.0   // halve the green\n"
    "tex t0\n"
    "mul r0, t0, v0\n"
    "mul r0, r0, c1\n";

// A failure returns at once and leaves what was already created in the globals; WinMain then calls
// Cleanup.
HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // In windowed mode this takes the format of the current display mode.
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    D3DCAPS9 caps;
    g_pd3dDevice->GetDeviceCaps(&caps);
    // The version macros put the major number above the minor one, so a plain comparison orders
    // them: 1.1 is 0xFFFE0101 and 2.0 is 0xFFFE0200 for vertex shaders.
    if (caps.VertexShaderVersion < D3DVS_VERSION(1, 1) || caps.PixelShaderVersion < D3DPS_VERSION(1, 1)) return E_FAIL;
    // Both sides are drawn, so the winding of the strip doesn't matter.
    g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    return S_OK;
}

// Assembles one shader's text, showing the assembler's messages if it fails.
HRESULT Assemble(const char* text, LPD3DXBUFFER* ppCode) {
    LPD3DXBUFFER pErrors = NULL;
    HRESULT hr = D3DXAssembleShader(text, (UINT)strlen(text), NULL, NULL, 0, ppCode, &pErrors);
    // The call can fail without giving any messages, so the buffer is tested before it is read.
    if (FAILED(hr) && pErrors) MessageBox(NULL, (const char*)pErrors->GetBufferPointer(), "AsmShaders.exe", MB_OK);
    SAFE_RELEASE(pErrors);
    return hr;
}

HRESULT InitShaders() {
    D3DVERTEXELEMENT9 decl[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    if (FAILED(g_pd3dDevice->CreateVertexDeclaration(decl, &g_pDecl))) return E_FAIL;
    LPD3DXBUFFER pCode = NULL;
    if (FAILED(Assemble(g_strVertexShader, &pCode))) return E_FAIL;
    if (D3DXGetShaderVersion((DWORD*)pCode->GetBufferPointer()) != D3DVS_VERSION(1, 1)) return E_FAIL;
    HRESULT hr = g_pd3dDevice->CreateVertexShader((DWORD*)pCode->GetBufferPointer(), &g_pVS);
    // The device keeps its own form of the shader, so the code can go now. Releasing before hr is
    // tested covers the failure path too, and the NULL readies pCode for the pixel shader.
    SAFE_RELEASE(pCode);
    if (FAILED(hr)) return hr;
    if (FAILED(Assemble(g_strPixelShader, &pCode))) return E_FAIL;
    if (D3DXGetShaderVersion((DWORD*)pCode->GetBufferPointer()) != D3DPS_VERSION(1, 1)) return E_FAIL;
    hr = g_pd3dDevice->CreatePixelShader((DWORD*)pCode->GetBufferPointer(), &g_pPS);
    SAFE_RELEASE(pCode);
    return hr;
}

HRESULT InitGeometry() {
    if (FAILED(D3DXCreateTextureFromFile(g_pd3dDevice, "checker.bmp", &g_pTexture))) {
        MessageBox(NULL, "Could not find checker.bmp", "AsmShaders.exe", MB_OK);
        return E_FAIL;
    }
    // The FVF is 0 because the layout comes from the vertex declaration.
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(4 * sizeof(CUSTOMVERTEX), 0, 0, D3DPOOL_DEFAULT, &g_pVB, NULL)))
        return E_FAIL;
    // Strip order: top left, top right, bottom left, bottom right. The two triangles share the
    // diagonal between vertices 1 and 2, and tv grows downwards as the rows of a texture do.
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

// Runs on WM_DESTROY or after a failed start-up. The resources go before the device that made
// them, and the device before the Direct3D object.
VOID Cleanup() {
    SAFE_RELEASE(g_pPS);
    SAFE_RELEASE(g_pVS);
    SAFE_RELEASE(g_pDecl);
    SAFE_RELEASE(g_pTexture);
    SAFE_RELEASE(g_pVB);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

VOID SetupMatrices() {
    D3DXMATRIX matWorld, matView, matProj, matAll;
    D3DXMatrixIdentity(&matWorld);
    D3DXVECTOR3 vEyePt(0.0f, 0.0f, -2.0f);
    D3DXVECTOR3 vLookatPt(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 vUpVec(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&matView, &vEyePt, &vLookatPt, &vUpVec);
    // A 90 degree view shows 2 units each side of the centre at distance 2, so the quad from -1 to
    // 1 covers the middle half of the window in each direction.
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
    matAll = matWorld * matView * matProj;
    // D3DX multiplies row vectors, with the translation in the last row. Transposing turns the
    // columns into rows, so that each lands in one constant register.
    D3DXMatrixTranspose(&matAll, &matAll);
    g_pd3dDevice->SetVertexShaderConstantF(0, (float*)&matAll, 4);
}

VOID Render() {
    // Only the colour target is cleared, since no depth buffer was requested.
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 64), 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        SetupMatrices();
        g_pd3dDevice->SetTexture(0, g_pTexture);
        // Point sampling shows each texel unblended with its neighbours.
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        g_pd3dDevice->SetVertexDeclaration(g_pDecl);
        g_pd3dDevice->SetVertexShader(g_pVS);
        g_pd3dDevice->SetPixelShader(g_pPS);
        g_pd3dDevice->SetStreamSource(0, g_pVB, 0, sizeof(CUSTOMVERTEX));
        g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        g_pd3dDevice->SetVertexShader(NULL);
        g_pd3dDevice->SetPixelShader(NULL);
        g_pd3dDevice->EndScene();
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        // The device is gone from here on. The quit message posted next makes PeekMessage succeed,
        // so the loop ends without another call to Render.
        Cleanup();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, GetModuleHandle(NULL), NULL, NULL, NULL, NULL,
                     "D3D Shaders", NULL};
    RegisterClassEx(&wc);
    // This is the client area. AdjustWindowRect grows it by the frame and can make left and top
    // negative, hence the subtractions for the window's size.
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("D3D Shaders", "Assembly Shaders", WS_OVERLAPPEDWINDOW, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, NULL, NULL, wc.hInstance, NULL);
    int result = 1;
    // The order matters: shaders and geometry need the device, and && stops at the first failure.
    if (SUCCEEDED(InitD3D(hWnd)) && SUCCEEDED(InitShaders()) && SUCCEEDED(InitGeometry())) {
        result = 0;
        ShowWindow(hWnd, SW_SHOWDEFAULT);
        UpdateWindow(hWnd);
        MSG msg;
        // The loop tests msg before anything has been read into it, so it must start out as
        // something other than WM_QUIT.
        ZeroMemory(&msg, sizeof(msg));
        while (msg.message != WM_QUIT) {
            if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            } else
                Render();
        }
    } else {
        Cleanup();
    }
    UnregisterClass("D3D Shaders", wc.hInstance);
    return result;
}
