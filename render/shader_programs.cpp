// Shader set-up: both vertex declarations, and each of the four HLSL files compiled at
// run time into a shader and its constant table. The first failure shows one message
// box and ends the set-up; what was made before it stays for ReleaseObjects.
#include "render/shader_programs.h"

#include <dxerr9.h>

#include "render/device.h"

IDirect3DVertexDeclaration9* roomDeclaration = NULL;
IDirect3DVertexShader9* roomVertexShader = NULL;
ID3DXConstantTable* roomVertexConstants = NULL;
IDirect3DPixelShader9* roomPixelShader = NULL;
ID3DXConstantTable* roomPixelConstants = NULL;
IDirect3DVertexDeclaration9* torusDeclaration = NULL;
IDirect3DVertexShader9* torusVertexShader = NULL;
ID3DXConstantTable* torusVertexConstants = NULL;
IDirect3DPixelShader9* torusPixelShader = NULL;
ID3DXConstantTable* torusPixelConstants = NULL;

// The tangent travels as texture coordinate 0, the two coordinate sets as 1 and 2.
static const D3DVERTEXELEMENT9 roomVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    {0, 44, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
    D3DDECL_END()};

// The grid's (s, t) arrives as the position, widened to (s, t, 0, 1).
static const D3DVERTEXELEMENT9 torusVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    D3DDECL_END()};

// Compiles one file for "main"; on failure shows the compiler's text, or the result's
// name when there is none, and returns E_FAIL. Warnings are dropped unread.
static HRESULT CompileShaderFile(LPCSTR fileName, LPCSTR profile, ID3DXConstantTable** constants,
                                 ID3DXBuffer** code) {
    ID3DXBuffer* errors = NULL;
    *code = NULL;
    HRESULT result = D3DXCompileShaderFromFileA(fileName, NULL, NULL, "main", profile,
                                                D3DXSHADER_DEBUG, code, &errors, constants);
    if (FAILED(result)) {
        LPCSTR text = errors != NULL ? (LPCSTR)errors->GetBufferPointer()
                                     : DXGetErrorString9A(result);
        MessageBoxA(NULL, text, "HLSL compilation error", MB_OK);
        if (errors != NULL) errors->Release();
        return E_FAIL;
    }
    if (errors != NULL) errors->Release();
    return S_OK;
}

static HRESULT CreateVertexShaderFromFile(LPCSTR fileName, ID3DXConstantTable** constants,
                                          IDirect3DVertexShader9** shader, LPCSTR failure) {
    ID3DXBuffer* code;
    if (FAILED(CompileShaderFile(fileName, "vs_2_0", constants, &code))) return E_FAIL;
    HRESULT result = device->CreateVertexShader((const DWORD*)code->GetBufferPointer(), shader);
    code->Release();
    if (FAILED(result)) {
        MessageBoxA(NULL, failure, "CRendererDX9::Create", MB_ICONWARNING);
        return E_FAIL;
    }
    return S_OK;
}

static HRESULT CreatePixelShaderFromFile(LPCSTR fileName, ID3DXConstantTable** constants,
                                         IDirect3DPixelShader9** shader, LPCSTR failure) {
    ID3DXBuffer* code;
    if (FAILED(CompileShaderFile(fileName, "ps_2_0", constants, &code))) return E_FAIL;
    HRESULT result = device->CreatePixelShader((const DWORD*)code->GetBufferPointer(), shader);
    code->Release();
    if (FAILED(result)) {
        MessageBoxA(NULL, failure, "CRendererDX9::Create", MB_ICONWARNING);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CreateShaderPrograms() {
    if (FAILED(device->CreateVertexDeclaration(roomVertexElements, &roomDeclaration))) {
        MessageBoxA(NULL, "CreateVertexDeclaration failed", "CRendererDX9::Create", MB_ICONWARNING);
        return E_FAIL;
    }
    if (FAILED(CreateVertexShaderFromFile("vs_pass.cg", &roomVertexConstants, &roomVertexShader,
                                          "CreateVertexShader failed")))
        return E_FAIL;
    if (FAILED(CreatePixelShaderFromFile("ps_pass.cg", &roomPixelConstants, &roomPixelShader,
                                         "CreatePixelShader failed")))
        return E_FAIL;
    return SUCCEEDED(CreateTorusShaders()) ? S_OK : E_FAIL;
}

HRESULT CreateTorusShaders() {
    if (FAILED(device->CreateVertexDeclaration(torusVertexElements, &torusDeclaration))) {
        MessageBoxA(NULL, "CreateVertexDeclaration for the torus failed", "CRendererDX9::Create",
                    MB_ICONWARNING);
        return E_FAIL;
    }
    if (FAILED(CreateVertexShaderFromFile("vs_torus.cg", &torusVertexConstants, &torusVertexShader,
                                          "CreateVertexShader torus failed")))
        return E_FAIL;
    // Nothing binds the torus pixel shader, but start-up needs it to build all the same.
    if (FAILED(CreatePixelShaderFromFile("ps_torus.cg", &torusPixelConstants, &torusPixelShader,
                                         "CreatePixelShader torus failed")))
        return E_FAIL;
    return S_OK;
}
