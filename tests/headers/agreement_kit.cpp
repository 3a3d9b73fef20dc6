// D3DX9's shader, texture and font names, types and values that the demo relies on, compiled
// against our headers and against the SDK's, as agreement.cpp is for the rest.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <stddef.h>

#include <type_traits>

// Holds the D3DX9 headers to fixed flag values and exact signatures while compiling, without
// creating a device or loading a file. SAME_TYPE compares the type of an unevaluated expression
// with the one written beside it and uses the expression's text as the error message. The checks
// follow the objects a program handles: compiled shaders and their constants, textures, sprites
// and render targets, then fonts. Functions that take strings are named with their A suffix, so
// the result does not depend on UNICODE.
#define SAME_TYPE(expr, ...) static_assert(std::is_same_v<decltype(expr), __VA_ARGS__>, #expr)

namespace {

// ---- Shaders and constant tables ---------------------------------------------------------

static_assert(D3DXSHADER_DEBUG == 1);
static_assert(D3DXRS_BOOL == 0 && D3DXRS_INT4 == 1 && D3DXRS_FLOAT4 == 2 && D3DXRS_SAMPLER == 3);
// A handle is the same type as a C string, so a constant's name can be passed where a D3DXHANDLE
// is expected.
SAME_TYPE(D3DXHANDLE(), LPCSTR);
// decltype of an unparenthesized member access gives the member's declared type, so LPCSTR is
// expected with no reference, although the object is a temporary.
SAME_TYPE(D3DXCONSTANT_DESC().Name, LPCSTR);
SAME_TYPE(D3DXCONSTANT_DESC().RegisterSet, D3DXREGISTER_SET);
SAME_TYPE(D3DXCONSTANT_DESC().RegisterIndex, UINT);
SAME_TYPE(D3DXCONSTANT_DESC().RegisterCount, UINT);

SAME_TYPE(&D3DXCompileShaderFromFileA,
          HRESULT(WINAPI*)(LPCSTR, const D3DXMACRO*, LPD3DXINCLUDE, LPCSTR, LPCSTR, DWORD, LPD3DXBUFFER*,
                           LPD3DXBUFFER*, LPD3DXCONSTANTTABLE*));
// The result is untyped, so C++ callers must cast it to const DWORD* before passing it to
// CreateVertexShader or CreatePixelShader.
SAME_TYPE(&ID3DXBuffer::GetBufferPointer, LPVOID(STDMETHODCALLTYPE ID3DXBuffer::*)());
SAME_TYPE(&ID3DXBuffer::GetBufferSize, DWORD(STDMETHODCALLTYPE ID3DXBuffer::*)());
// Both parameters are LPCSTR underneath, so swapped arguments compile; the parent handle comes
// first, then the name.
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

// D3DCOLOR is a DWORD, so the two filters and the colour key are three arguments of one type, told
// apart only by order.
SAME_TYPE(&D3DXCreateTextureFromFileExA,
          HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPCSTR, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, DWORD, DWORD,
                           D3DCOLOR, D3DXIMAGE_INFO*, PALETTEENTRY*, LPDIRECT3DTEXTURE9*));
SAME_TYPE(&D3DXCreateTextureFromFileInMemory, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPCVOID, UINT, LPDIRECT3DTEXTURE9*));
// The data size joins width, height and mip levels as four UINTs in a row: 1000 bytes loaded at 64
// by 32 with one level are passed as 1000, 64, 32, 1.
SAME_TYPE(&D3DXCreateTextureFromFileInMemoryEx,
          HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPCVOID, UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, DWORD, DWORD,
                           D3DCOLOR, D3DXIMAGE_INFO*, PALETTEENTRY*, LPDIRECT3DTEXTURE9*));
SAME_TYPE(&D3DXGetImageInfoFromFileInMemory, HRESULT(WINAPI*)(LPCVOID, UINT, D3DXIMAGE_INFO*));
SAME_TYPE(&D3DXCreateTexture,
          HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, LPDIRECT3DTEXTURE9*));
// Sizes, level count and format are pointers because the call adjusts them in place; usage and
// pool go by value.
SAME_TYPE(&D3DXCheckTextureRequirements,
          HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, UINT*, UINT*, UINT*, DWORD, D3DFORMAT*, D3DPOOL));
SAME_TYPE(&D3DXCreateCubeTextureFromFileA, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPCSTR, LPDIRECT3DCUBETEXTURE9*));
SAME_TYPE(&D3DXCreateCubeTextureFromFileInMemory,
          HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPCVOID, UINT, LPDIRECT3DCUBETEXTURE9*));
SAME_TYPE(&D3DXGetVertexShaderProfile, LPCSTR(WINAPI*)(LPDIRECT3DDEVICE9));
SAME_TYPE(&D3DXGetPixelShaderProfile, LPCSTR(WINAPI*)(LPDIRECT3DDEVICE9));

// ---- Sprites and rendering to surfaces ------------------------------------------------------

static_assert(D3DXSPRITE_DONOTSAVESTATE == 1 && D3DXSPRITE_ALPHABLEND == 16 && D3DXSPRITE_SORT_TEXTURE == 32);
// Each sprite flag is its own bit, so they combine in Begin's DWORD: alpha blending with texture
// sorting is 16 + 32 = 48.
static_assert(D3DXSPRITE_OBJECTSPACE == 4 && D3DXSPRITE_DO_NOT_ADDREF_TEXTURE == 256);
SAME_TYPE(&D3DXCreateSprite, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPD3DXSPRITE*));
SAME_TYPE(&ID3DXSprite::Begin, HRESULT(STDMETHODCALLTYPE ID3DXSprite::*)(DWORD));
// Centre and position share a type, with the centre first.
SAME_TYPE(&ID3DXSprite::Draw, HRESULT(STDMETHODCALLTYPE ID3DXSprite::*)(LPDIRECT3DTEXTURE9, const RECT*,
                                                                        const D3DXVECTOR3*, const D3DXVECTOR3*,
                                                                        D3DCOLOR));
SAME_TYPE(&ID3DXSprite::SetTransform, HRESULT(STDMETHODCALLTYPE ID3DXSprite::*)(const D3DXMATRIX*));
SAME_TYPE(&ID3DXSprite::End, HRESULT(STDMETHODCALLTYPE ID3DXSprite::*)());
SAME_TYPE(&D3DXCreateRenderToSurface,
          HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, UINT, UINT, D3DFORMAT, BOOL, D3DFORMAT, LPD3DXRENDERTOSURFACE*));
SAME_TYPE(&ID3DXRenderToSurface::BeginScene,
          HRESULT(STDMETHODCALLTYPE ID3DXRenderToSurface::*)(LPDIRECT3DSURFACE9, const D3DVIEWPORT9*));
// Unlike the device's EndScene, this one takes an argument, a mip filter.
SAME_TYPE(&ID3DXRenderToSurface::EndScene, HRESULT(STDMETHODCALLTYPE ID3DXRenderToSurface::*)(DWORD));
SAME_TYPE(D3DXRTS_DESC().DepthStencilFormat, D3DFORMAT);

// ---- Fonts -------------------------------------------------------------------------------

static_assert(OUT_DEFAULT_PRECIS == 0 && DEFAULT_QUALITY == 0);
// These come from windows.h. Pitch and family share one argument of D3DXCreateFontA, and OR-ing
// the two defaults gives 0.
static_assert(DEFAULT_PITCH == 0 && FF_DONTCARE == 0);
SAME_TYPE(&D3DXCreateFontA, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, INT, UINT, UINT, UINT, BOOL, DWORD, DWORD, DWORD,
                                             DWORD, LPCSTR, LPD3DXFONT*));
// The result is a text height, not an HRESULT: failure is 0, which SUCCEEDED would accept.
SAME_TYPE(&ID3DXFont::DrawTextA,
          INT(STDMETHODCALLTYPE ID3DXFont::*)(LPD3DXSPRITE, LPCSTR, INT, LPRECT, DWORD, D3DCOLOR));

}  // namespace
