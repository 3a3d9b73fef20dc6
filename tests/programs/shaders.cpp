// HLSL shaders driven through their constant tables, as the shader tutorials drive them:
// a vertex and a pixel shader compiled from source text with D3DXCompileShader, a vertex
// declaration of the program's own, and the constants found by name with
// GetConstantByName and set with SetMatrix, SetVector and SetFloat before each of two
// draws of the same quad.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <string.h>

// Draws one quad twice with different shader constants. WinMain runs InitD3D, CompileShaders and
// InitGeometry in that order, since the later two need the device. CompileShaders fills the global
// constant tables and the handles looked up in them; Render then binds the shaders and the quad
// once and calls DrawQuad for each copy, which changes nothing but the constants. Render runs both
// from the idle loop and from WM_PAINT, and WM_DESTROY releases the lot, after which Render
// returns at its null test.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pVB = NULL;
LPDIRECT3DVERTEXDECLARATION9 g_pVertexDeclaration = NULL;
LPDIRECT3DVERTEXSHADER9 g_pVertexShader = NULL;
LPDIRECT3DPIXELSHADER9 g_pPixelShader = NULL;
LPD3DXCONSTANTTABLE g_pVSConstantTable = NULL;
LPD3DXCONSTANTTABLE g_pPSConstantTable = NULL;
// Handles belong to the constant tables they were found in and are of use only while those tables
// live; they are not released themselves.
D3DXHANDLE g_hWorldViewProj = NULL;
D3DXHANDLE g_hTint = NULL;
D3DXHANDLE g_hBrightness = NULL;

// The fields lie at offsets 0, 12 and 16, 24 bytes in all. The elements in InitGeometry repeat
// these offsets by hand, so a change here must be made there too.
struct VERTEX {
    FLOAT x, y, z;
    D3DCOLOR color;
    FLOAT u, v;
};

// Position is a row vector on the left of mul, which fits the D3DX order of world times view times
// projection. The initial value of Tint reaches the device only through SetDefaults.
const char g_strVertexShader[] =
    "float4x4 WorldViewProj;\n"
    "float4 Tint = float4(1.0, 1.0, 1.0, 1.0);\n"
    "\n"
    "struct VS_INPUT {\n"
    "    float3 Position : POSITION;\n"
    "    float4 Color : COLOR0;\n"
    "    float2 TexCoord : TEXCOORD0;\n"
    "};\n"
    "\n"
    "struct VS_OUTPUT {\n"
    "    float4 Position : POSITION;\n"
    "    float4 Color : COLOR0;\n"
    "    float2 TexCoord : TEXCOORD0;\n"
    "};\n"
    "\n"
    "VS_OUTPUT main(VS_INPUT input)\n"
    "{\n"
    "    VS_OUTPUT output;\n"
    "    output.Position = mul(float4(input.Position, 1.0), WorldViewProj);\n"
    "    output.Color = input.Color * Tint;\n"
    "    output.TexCoord = input.TexCoord;\n"
    "    return output;\n"
    "}\n";

// The right half of each quad (u above one half) is drawn at the brightness given.
const char g_strPixelShader[] =
    "float Brightness;\n"
    "\n"
    "float4 main(float4 color : COLOR0, float2 uv : TEXCOORD0) : COLOR\n"
    "{\n"
    "    float scale = uv.x > 0.5 ? Brightness : 1.0;\n"
    "    return float4(color.rgb * scale, 1.0);\n"
    "}\n";

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    // No depth buffer is asked for, so Render clears the target alone; the two quads do not
    // overlap and need no depth test.
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    D3DCAPS9 caps;
    g_pd3dDevice->GetDeviceCaps(&caps);
    // The version macros pack the major number above the minor, so a plain comparison orders them.
    if (caps.VertexShaderVersion < D3DVS_VERSION(2, 0) || caps.PixelShaderVersion < D3DPS_VERSION(2, 0))
        return E_FAIL;
    return S_OK;
}

// Compiles each source, makes the shader from the code and frees the code, then finds the
// constants. What was made before a failure stays in the globals for Cleanup to release.
HRESULT CompileShaders() {
    LPD3DXBUFFER pCode = NULL, pErrors = NULL;
    HRESULT hr = D3DXCompileShader(g_strVertexShader, (UINT)strlen(g_strVertexShader), NULL, NULL, "main",
                                   D3DXGetVertexShaderProfile(g_pd3dDevice), 0, &pCode, &pErrors,
                                   &g_pVSConstantTable);
    if (FAILED(hr)) {
        // A failure need not come with a message, so the buffer is tested before its text is read.
        if (pErrors) OutputDebugString((LPCSTR)pErrors->GetBufferPointer());
        SAFE_RELEASE(pErrors);
        return hr;
    }
    hr = g_pd3dDevice->CreateVertexShader((DWORD*)pCode->GetBufferPointer(), &g_pVertexShader);
    // The device keeps its own copy of the byte code, so the buffer can go whether or not the
    // shader was made; this also leaves pCode NULL for the second compile.
    SAFE_RELEASE(pCode);
    if (FAILED(hr)) return hr;

    hr = D3DXCompileShader(g_strPixelShader, (UINT)strlen(g_strPixelShader), NULL, NULL, "main", "ps_2_0", 0,
                           &pCode, &pErrors, &g_pPSConstantTable);
    if (FAILED(hr)) {
        if (pErrors) OutputDebugString((LPCSTR)pErrors->GetBufferPointer());
        SAFE_RELEASE(pErrors);
        return hr;
    }
    hr = g_pd3dDevice->CreatePixelShader((DWORD*)pCode->GetBufferPointer(), &g_pPixelShader);
    SAFE_RELEASE(pCode);
    if (FAILED(hr)) return hr;

    g_hWorldViewProj = g_pVSConstantTable->GetConstantByName(NULL, "WorldViewProj");
    g_hTint = g_pVSConstantTable->GetConstantByName(NULL, "Tint");
    g_hBrightness = g_pPSConstantTable->GetConstantByName(NULL, "Brightness");
    // A constant the compiler found unused is left out of the table and comes back as NULL, so
    // renaming or dropping one in the shader text stops the program here.
    if (!g_hWorldViewProj || !g_hTint || !g_hBrightness) return E_FAIL;
    D3DXCONSTANT_DESC desc;
    // Goes in as the room in desc, one entry, and comes back as the number of entries written.
    UINT count = 1;
    if (FAILED(g_pVSConstantTable->GetConstantDesc(g_hWorldViewProj, &desc, &count)) || desc.Rows != 4) return E_FAIL;
    return S_OK;
}

HRESULT InitGeometry() {
    // The usages pair these elements with the POSITION, COLOR0 and TEXCOORD0 inputs of the vertex
    // shader. D3DDECLTYPE_D3DCOLOR arrives there as four floats from 0 to 1.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    if (FAILED(g_pd3dDevice->CreateVertexDeclaration(elements, &g_pVertexDeclaration))) return E_FAIL;
    // Top left, top right, bottom left, bottom right: as a strip this gives two triangles, the
    // first clockwise to the viewer, so the default culling keeps them. White vertices let Tint
    // alone decide the colour.
    const VERTEX quad[4] = {
        {-0.5f, 0.5f, 0.0f, 0xffffffff, 0.0f, 0.0f},
        {0.5f, 0.5f, 0.0f, 0xffffffff, 1.0f, 0.0f},
        {-0.5f, -0.5f, 0.0f, 0xffffffff, 0.0f, 1.0f},
        {0.5f, -0.5f, 0.0f, 0xffffffff, 1.0f, 1.0f},
    };
    // The FVF is 0 because the vertex declaration describes the layout.
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(sizeof(quad), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &g_pVB, NULL)))
        return E_FAIL;
    void* pData;
    if (FAILED(g_pVB->Lock(0, sizeof(quad), &pData, 0))) return E_FAIL;
    memcpy(pData, quad, sizeof(quad));
    g_pVB->Unlock();
    return S_OK;
}

void Cleanup() {
    SAFE_RELEASE(g_pPSConstantTable);
    SAFE_RELEASE(g_pVSConstantTable);
    SAFE_RELEASE(g_pPixelShader);
    SAFE_RELEASE(g_pVertexShader);
    SAFE_RELEASE(g_pVertexDeclaration);
    SAFE_RELEASE(g_pVB);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

// Expects Render to have set the shaders, declaration and stream. Constants stay on the device
// until they are overwritten, so all three are set for each draw.
void DrawQuad(const D3DXMATRIX& matWorld, const D3DXMATRIX& matViewProj, const D3DXVECTOR4& tint, FLOAT brightness) {
    D3DXMATRIX matWorldViewProj = matWorld * matViewProj;
    // SetMatrix transposes as needed for the way the shader stores its matrix, so no transpose is
    // made by hand.
    g_pVSConstantTable->SetMatrix(g_pd3dDevice, g_hWorldViewProj, &matWorldViewProj);
    g_pVSConstantTable->SetVector(g_pd3dDevice, g_hTint, &tint);
    g_pPSConstantTable->SetFloat(g_pd3dDevice, g_hBrightness, brightness);
    g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void Render() {
    if (!g_pd3dDevice) return;
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 64), 1.0f, 0);
    if (FAILED(g_pd3dDevice->BeginScene())) return;

    // Four units across the window, looking down +z.
    D3DXMATRIX matView, matProj, matViewProj;
    D3DXVECTOR3 vEye(0.0f, 0.0f, -5.0f), vAt(0.0f, 0.0f, 0.0f), vUp(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&matView, &vEye, &vAt, &vUp);
    // The view is orthographic: on a 128 pixel back buffer one unit covers 32 pixels. The quads at
    // z = 0 are 5 units from the eye, between the planes at 1 and 10.
    D3DXMatrixOrthoLH(&matProj, 4.0f, 4.0f, 1.0f, 10.0f);
    matViewProj = matView * matProj;

    g_pd3dDevice->SetVertexDeclaration(g_pVertexDeclaration);
    g_pd3dDevice->SetVertexShader(g_pVertexShader);
    g_pd3dDevice->SetPixelShader(g_pPixelShader);
    g_pd3dDevice->SetStreamSource(0, g_pVB, 0, sizeof(VERTEX));
    // Has to come before DrawQuad, since it would put Tint back to white.
    g_pVSConstantTable->SetDefaults(g_pd3dDevice);

    // A red quad on the left turning with the clock, and a cyan one on the right twice as
    // wide, its right half at half brightness.
    D3DXMATRIX matSpin, matMove, matScale, matWorld;
    D3DXMatrixRotationZ(&matSpin, timeGetTime() / 1000.0f);
    D3DXMatrixTranslation(&matMove, -1.0f, 0.5f, 0.0f);
    // The left matrix applies first: the quad turns about its own centre and is then moved. The
    // other way round it would circle the origin.
    matWorld = matSpin * matMove;
    DrawQuad(matWorld, matViewProj, D3DXVECTOR4(1.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    D3DXMatrixScaling(&matScale, 2.0f, 1.0f, 1.0f);
    D3DXMatrixTranslation(&matMove, 0.75f, -1.0f, 0.0f);
    // The corners at x = -0.5 and 0.5 go to -1 and 1, then to -0.25 and 1.75, which is pixels 56
    // to 120 of 128.
    matWorld = matScale * matMove;
    DrawQuad(matWorld, matViewProj, D3DXVECTOR4(0.0f, 1.0f, 1.0f, 1.0f), 0.5f);

    g_pd3dDevice->SetVertexShader(NULL);
    g_pd3dDevice->SetPixelShader(NULL);
    g_pd3dDevice->EndScene();
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        Cleanup();
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        if (g_pd3dDevice) Render();
        // Without this the window would stay invalid and WM_PAINT would keep coming.
        ValidateRect(hWnd, NULL);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, hInst, NULL, NULL, NULL, NULL, "HLSLShaders",
                     NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("HLSLShaders", "HLSL constant tables", WS_OVERLAPPEDWINDOW, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, NULL, NULL, hInst, NULL);
    if (FAILED(InitD3D(hWnd)) || FAILED(CompileShaders()) || FAILED(InitGeometry())) {
        // Releases the device while its window still exists. DestroyWindow then sends WM_DESTROY
        // and runs Cleanup again, which finds the pointers NULL and does nothing.
        Cleanup();
        DestroyWindow(hWnd);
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
    UnregisterClass("HLSLShaders", hInst);
    return 0;
}
