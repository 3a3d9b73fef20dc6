// D3DX9's shader services: HLSL compilation into Shader Model 2.0 code, assembly and
// disassembly, and the constant table through which a program sets a shader's uniforms.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9core.h>
#include <d3dx9math.h>

// Compile flags. This compiler accepts them all; none changes the code it makes.
#define D3DXSHADER_DEBUG (1 << 0)
#define D3DXSHADER_SKIPVALIDATION (1 << 1)
#define D3DXSHADER_SKIPOPTIMIZATION (1 << 2)
#define D3DXSHADER_PACKMATRIX_ROWMAJOR (1 << 3)
#define D3DXSHADER_PACKMATRIX_COLUMNMAJOR (1 << 4)
#define D3DXSHADER_PARTIALPRECISION (1 << 5)
#define D3DXSHADER_FORCE_VS_SOFTWARE_NOOPT (1 << 6)
#define D3DXSHADER_FORCE_PS_SOFTWARE_NOOPT (1 << 7)
#define D3DXSHADER_NO_PRESHADER (1 << 8)
#define D3DXSHADER_AVOID_FLOW_CONTROL (1 << 9)
#define D3DXSHADER_PREFER_FLOW_CONTROL (1 << 10)
#define D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY (1 << 12)
#define D3DXSHADER_IEEE_STRICTNESS (1 << 13)
#define D3DXSHADER_OPTIMIZATION_LEVEL0 (1 << 14)
#define D3DXSHADER_OPTIMIZATION_LEVEL1 0
#define D3DXSHADER_OPTIMIZATION_LEVEL2 ((1 << 14) | (1 << 15))
#define D3DXSHADER_OPTIMIZATION_LEVEL3 (1 << 15)
#define D3DXSHADER_USE_LEGACY_D3DX9_31_DLL (1 << 16)

// A constant is named by a handle from the table or, wherever a handle is taken, by its name.
typedef LPCSTR D3DXHANDLE;
typedef D3DXHANDLE* LPD3DXHANDLE;

typedef struct _D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
} D3DXMACRO, *LPD3DXMACRO;

typedef enum _D3DXINCLUDE_TYPE {
    D3DXINC_LOCAL = 0,
    D3DXINC_SYSTEM = 1,
    D3DXINC_FORCE_DWORD = 0x7fffffff,
} D3DXINCLUDE_TYPE;

// Opens the files that #include names. pParentData is the data of the including file, or
// NULL for the file being compiled.
struct ID3DXInclude {
    virtual HRESULT Open(D3DXINCLUDE_TYPE IncludeType, LPCSTR pFileName, LPCVOID pParentData,
                         LPCVOID* ppData, UINT* pBytes) = 0;
    virtual HRESULT Close(LPCVOID pData) = 0;

protected:
    ~ID3DXInclude() = default;
};
typedef ID3DXInclude* LPD3DXINCLUDE;

typedef enum _D3DXREGISTER_SET {
    D3DXRS_BOOL = 0,
    D3DXRS_INT4 = 1,
    D3DXRS_FLOAT4 = 2,
    D3DXRS_SAMPLER = 3,
    D3DXRS_FORCE_DWORD = 0x7fffffff,
} D3DXREGISTER_SET;

typedef enum _D3DXPARAMETER_CLASS {
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
    D3DXPC_FORCE_DWORD = 0x7fffffff,
} D3DXPARAMETER_CLASS;

typedef enum _D3DXPARAMETER_TYPE {
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_STRING = 4,
    D3DXPT_TEXTURE = 5,
    D3DXPT_TEXTURE1D = 6,
    D3DXPT_TEXTURE2D = 7,
    D3DXPT_TEXTURE3D = 8,
    D3DXPT_TEXTURECUBE = 9,
    D3DXPT_SAMPLER = 10,
    D3DXPT_SAMPLER1D = 11,
    D3DXPT_SAMPLER2D = 12,
    D3DXPT_SAMPLER3D = 13,
    D3DXPT_SAMPLERCUBE = 14,
    D3DXPT_PIXELSHADER = 15,
    D3DXPT_VERTEXSHADER = 16,
    D3DXPT_PIXELFRAGMENT = 17,
    D3DXPT_VERTEXFRAGMENT = 18,
    D3DXPT_UNSUPPORTED = 19,
    D3DXPT_FORCE_DWORD = 0x7fffffff,
} D3DXPARAMETER_TYPE;

typedef struct _D3DXCONSTANTTABLE_DESC {
    LPCSTR Creator;
    DWORD Version;
    UINT Constants;
} D3DXCONSTANTTABLE_DESC, *LPD3DXCONSTANTTABLE_DESC;

typedef struct _D3DXCONSTANT_DESC {
    LPCSTR Name;
    D3DXREGISTER_SET RegisterSet;
    UINT RegisterIndex;
    UINT RegisterCount;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;
    UINT StructMembers;
    UINT Bytes;
    LPCVOID DefaultValue;
} D3DXCONSTANT_DESC, *LPD3DXCONSTANT_DESC;

// One input or output of a shader: a D3DDECLUSAGE and its index.
typedef struct _D3DXSEMANTIC {
    UINT Usage;
    UINT UsageIndex;
} D3DXSEMANTIC, *LPD3DXSEMANTIC;

// For D3DXGetShaderConstantTableEx: the table's handles are never taken as names.
#define D3DXCONSTTABLE_LARGEADDRESSAWARE (1 << 17)

DEFINE_GUID(IID_ID3DXConstantTable, 0xab3c758f, 0x093e, 0x4356, 0xb7, 0x62, 0x4d, 0xb1, 0x8f, 0x1b, 0x3a, 0x01);

// The constants of one shader by name, and the device writes that set them. Every Set call
// writes the registers through the device's Set{Vertex,Pixel}ShaderConstant{F,I,B}.
struct ID3DXConstantTable : public IUnknown {
    // The table itself, as the shader's 'CTAB' block holds it.
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;

    virtual HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* pDesc) = 0;
    virtual HRESULT GetConstantDesc(D3DXHANDLE hConstant, D3DXCONSTANT_DESC* pConstantDesc, UINT* pCount) = 0;
    // The sampler register of a sampler constant; (UINT)-1 for anything else.
    virtual UINT GetSamplerIndex(D3DXHANDLE hConstant) = 0;

    // A NULL parent means the top level. NULL when there is no such constant.
    virtual D3DXHANDLE GetConstant(D3DXHANDLE hConstant, UINT Index) = 0;
    virtual D3DXHANDLE GetConstantByName(D3DXHANDLE hConstant, LPCSTR pName) = 0;
    virtual D3DXHANDLE GetConstantElement(D3DXHANDLE hConstant, UINT Index) = 0;

    virtual HRESULT SetDefaults(IDirect3DDevice9* pDevice) = 0;
    virtual HRESULT SetValue(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, LPCVOID pData, UINT Bytes) = 0;
    virtual HRESULT SetBool(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, BOOL b) = 0;
    virtual HRESULT SetBoolArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, CONST BOOL* pb, UINT Count) = 0;
    virtual HRESULT SetInt(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, INT n) = 0;
    virtual HRESULT SetIntArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, CONST INT* pn, UINT Count) = 0;
    virtual HRESULT SetFloat(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, FLOAT f) = 0;
    virtual HRESULT SetFloatArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, CONST FLOAT* pf, UINT Count) = 0;
    virtual HRESULT SetVector(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, CONST D3DXVECTOR4* pVector) = 0;
    virtual HRESULT SetVectorArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, CONST D3DXVECTOR4* pVector,
                                   UINT Count) = 0;
    // The shader sees the matrix passed, whichever way its registers hold it.
    virtual HRESULT SetMatrix(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, CONST D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT SetMatrixArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant, CONST D3DXMATRIX* pMatrix,
                                   UINT Count) = 0;
    virtual HRESULT SetMatrixPointerArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant,
                                          CONST D3DXMATRIX** ppMatrix, UINT Count) = 0;
    virtual HRESULT SetMatrixTranspose(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant,
                                       CONST D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT SetMatrixTransposeArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant,
                                            CONST D3DXMATRIX* pMatrix, UINT Count) = 0;
    virtual HRESULT SetMatrixTransposePointerArray(IDirect3DDevice9* pDevice, D3DXHANDLE hConstant,
                                                   CONST D3DXMATRIX** ppMatrix, UINT Count) = 0;

protected:
    ~ID3DXConstantTable() = default;
};
typedef ID3DXConstantTable* LPD3DXCONSTANTTABLE;

extern "C" {

// Compiles HLSL for "vs_2_0" or "ps_2_0". On failure the result is negative, the code and
// table are NULL, and the error buffer (when asked for) holds the messages as NUL-ended
// text. Warnings alone still succeed, with their text in the error buffer.
HRESULT WINAPI D3DXCompileShader(LPCSTR pSrcData, UINT SrcDataLen, CONST D3DXMACRO* pDefines,
                                 LPD3DXINCLUDE pInclude, LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags,
                                 LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs,
                                 LPD3DXCONSTANTTABLE* ppConstantTable);
// The highest vertex and pixel shader profiles the device runs, for D3DXCompileShader.
LPCSTR WINAPI D3DXGetVertexShaderProfile(LPDIRECT3DDEVICE9 pDevice);
LPCSTR WINAPI D3DXGetPixelShaderProfile(LPDIRECT3DDEVICE9 pDevice);
// As D3DXCompileShader over a file's text. With no include handler, an #include is an error
// that names the file.
HRESULT WINAPI D3DXCompileShaderFromFileA(LPCSTR pSrcFile, CONST D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                          LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags,
                                          LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs,
                                          LPD3DXCONSTANTTABLE* ppConstantTable);

HRESULT WINAPI D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, CONST D3DXMACRO* pDefines,
                                  LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXBUFFER* ppShader,
                                  LPD3DXBUFFER* ppErrorMsgs);
HRESULT WINAPI D3DXDisassembleShader(CONST DWORD* pShader, BOOL EnableColorCode, LPCSTR pComments,
                                     LPD3DXBUFFER* ppDisassembly);

HRESULT WINAPI D3DXGetShaderConstantTable(CONST DWORD* pFunction, LPD3DXCONSTANTTABLE* ppConstantTable);
HRESULT WINAPI D3DXGetShaderConstantTableEx(CONST DWORD* pFunction, DWORD Flags,
                                            LPD3DXCONSTANTTABLE* ppConstantTable);
// The data of the first comment block whose first word is FourCC, after that word:
// S_FALSE (and NULL, 0) when the shader has none.
HRESULT WINAPI D3DXFindShaderComment(CONST DWORD* pFunction, DWORD FourCC, LPCVOID* ppData, UINT* pSizeInBytes);
// The names of the sampler constants in the shader's table, pointing into the shader's code;
// with pSamplers NULL, only their number.
HRESULT WINAPI D3DXGetShaderSamplers(CONST DWORD* pFunction, LPCSTR* pSamplers, UINT* pCount);
// The semantics the shader reads (in the order it declares them) or writes (in the order it
// first writes them). pSemantics, when not NULL, has room for MAXD3DDECLLENGTH of them.
HRESULT WINAPI D3DXGetShaderInputSemantics(CONST DWORD* pFunction, D3DXSEMANTIC* pSemantics, UINT* pCount);
HRESULT WINAPI D3DXGetShaderOutputSemantics(CONST DWORD* pFunction, D3DXSEMANTIC* pSemantics, UINT* pCount);
// The version token of a shader, and its size in bytes up to and including the end token.
DWORD WINAPI D3DXGetShaderVersion(CONST DWORD* pFunction);
UINT WINAPI D3DXGetShaderSize(CONST DWORD* pFunction);

}  // extern "C"

extern "C" HRESULT WINAPI D3DXCompileShaderFromFileW(LPCWSTR pSrcFile, CONST D3DXMACRO* pDefines,
                                                     LPD3DXINCLUDE pInclude, LPCSTR pFunctionName, LPCSTR pProfile,
                                                     DWORD Flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs,
                                                     LPD3DXCONSTANTTABLE* ppConstantTable);

#ifdef UNICODE
#define D3DXCompileShaderFromFile D3DXCompileShaderFromFileW
#else
#define D3DXCompileShaderFromFile D3DXCompileShaderFromFileA
#endif

// ---- Assembling and preprocessing files ----------------------------------------------
// As D3DXAssembleShader over a file's text; with no include handler, #include finds files
// beside the one that includes them. The preprocessors give the text with every macro,
// condition and #include resolved, as one NUL-ended string; a directive that fails gives
// D3DXERR_INVALIDDATA and its message.
extern "C" {

HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, CONST D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                           DWORD Flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs);
HRESULT WINAPI D3DXAssembleShaderFromFileW(LPCWSTR pSrcFile, CONST D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                           DWORD Flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs);
HRESULT WINAPI D3DXPreprocessShader(LPCSTR pSrcData, UINT SrcDataSize, CONST D3DXMACRO* pDefines,
                                    LPD3DXINCLUDE pInclude, LPD3DXBUFFER* ppShaderText, LPD3DXBUFFER* ppErrorMsgs);
HRESULT WINAPI D3DXPreprocessShaderFromFileA(LPCSTR pSrcFile, CONST D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                             LPD3DXBUFFER* ppShaderText, LPD3DXBUFFER* ppErrorMsgs);
HRESULT WINAPI D3DXPreprocessShaderFromFileW(LPCWSTR pSrcFile, CONST D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                             LPD3DXBUFFER* ppShaderText, LPD3DXBUFFER* ppErrorMsgs);

}  // extern "C"

#ifdef UNICODE
#define D3DXAssembleShaderFromFile D3DXAssembleShaderFromFileW
#define D3DXPreprocessShaderFromFile D3DXPreprocessShaderFromFileW
#else
#define D3DXAssembleShaderFromFile D3DXAssembleShaderFromFileA
#define D3DXPreprocessShaderFromFile D3DXPreprocessShaderFromFileA
#endif

// ---- End of assembling and preprocessing files ---------------------------------------
