// D3DX9's shader, texture and font names, types and values that the demo relies on, compiled
// against our headers and against the SDK's, as agreement.cpp is for the rest.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <stddef.h>

#include <type_traits>

#define SAME_TYPE(expr, ...) static_assert(std::is_same_v<decltype(expr), __VA_ARGS__>, #expr)

namespace {

// ---- Shaders and constant tables ---------------------------------------------------------

static_assert(D3DXSHADER_DEBUG == 1);
static_assert(D3DXRS_BOOL == 0 && D3DXRS_INT4 == 1 && D3DXRS_FLOAT4 == 2 && D3DXRS_SAMPLER == 3);
SAME_TYPE(D3DXHANDLE(), LPCSTR);
SAME_TYPE(D3DXCONSTANT_DESC().Name, LPCSTR);
SAME_TYPE(D3DXCONSTANT_DESC().RegisterSet, D3DXREGISTER_SET);
SAME_TYPE(D3DXCONSTANT_DESC().RegisterIndex, UINT);
SAME_TYPE(D3DXCONSTANT_DESC().RegisterCount, UINT);

SAME_TYPE(&D3DXCompileShaderFromFileA,
          HRESULT(WINAPI*)(LPCSTR, const D3DXMACRO*, LPD3DXINCLUDE, LPCSTR, LPCSTR, DWORD, LPD3DXBUFFER*,
                           LPD3DXBUFFER*, LPD3DXCONSTANTTABLE*));
SAME_TYPE(&ID3DXBuffer::GetBufferPointer, LPVOID(STDMETHODCALLTYPE ID3DXBuffer::*)());
SAME_TYPE(&ID3DXBuffer::GetBufferSize, DWORD(STDMETHODCALLTYPE ID3DXBuffer::*)());
SAME_TYPE(&ID3DXConstantTable::GetConstantByName,
          D3DXHANDLE(STDMETHODCALLTYPE ID3DXConstantTable::*)(D3DXHANDLE, LPCSTR));
SAME_TYPE(&ID3DXConstantTable::GetConstantDesc,
          HRESULT(STDMETHODCALLTYPE ID3DXConstantTable::*)(D3DXHANDLE, D3DXCONSTANT_DESC*, UINT*));
SAME_TYPE(&ID3DXConstantTable::SetMatrix,
          HRESULT(STDMETHODCALLTYPE ID3DXConstantTable::*)(LPDIRECT3DDEVICE9, D3DXHANDLE, const D3DXMATRIX*));
SAME_TYPE(&ID3DXConstantTable::SetVector,
          HRESULT(STDMETHODCALLTYPE ID3DXConstantTable::*)(LPDIRECT3DDEVICE9, D3DXHANDLE, const D3DXVECTOR4*));
SAME_TYPE(&ID3DXConstantTable::SetFloat,
          HRESULT(STDMETHODCALLTYPE ID3DXConstantTable::*)(LPDIRECT3DDEVICE9, D3DXHANDLE, FLOAT));

// ---- Textures ----------------------------------------------------------------------------

SAME_TYPE(&D3DXCreateTextureFromFileA, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPCSTR, LPDIRECT3DTEXTURE9*));

// ---- Fonts -------------------------------------------------------------------------------

static_assert(OUT_DEFAULT_PRECIS == 0 && DEFAULT_QUALITY == 0);
static_assert(DEFAULT_PITCH == 0 && FF_DONTCARE == 0);
SAME_TYPE(&D3DXCreateFontA, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, INT, UINT, UINT, UINT, BOOL, DWORD, DWORD, DWORD,
                                             DWORD, LPCSTR, LPD3DXFONT*));
SAME_TYPE(&ID3DXFont::DrawTextA,
          INT(STDMETHODCALLTYPE ID3DXFont::*)(LPD3DXSPRITE, LPCSTR, INT, LPRECT, DWORD, D3DCOLOR));

}  // namespace
