// Direct3D 9's names, types and values that the demo relies on, compiled against our d3d9.h
// and against the SDK's, as agreement.cpp is for the rest.
#include <windows.h>
#include <d3d9.h>

#include <stddef.h>

#include <type_traits>

// Pins constants, struct layouts and signatures from d3d9.h at compile time, so a mismatch stops
// the build and nothing runs. Values go through plain static_assert; functions and methods go
// through SAME_TYPE, whose operand is never evaluated, so no Direct3D object is needed. The type
// comparison is exact: const, result and, on 32-bit x86, calling convention must match, and UINT
// differs from DWORD though both are 32 bits wide.
#define SAME_TYPE(expr, ...) static_assert(std::is_same_v<decltype(expr), __VA_ARGS__>, #expr)

namespace {

// ---- Creation ----------------------------------------------------------------------------

static_assert(D3DADAPTER_DEFAULT == 0);
static_assert(D3DDEVTYPE_HAL == 1);
// These creation flags are separate bits that callers OR into CreateDevice's DWORD: all three give
// 0x46.
static_assert(D3DCREATE_FPU_PRESERVE == 0x02);
static_assert(D3DCREATE_MULTITHREADED == 0x04);
static_assert(D3DCREATE_HARDWARE_VERTEXPROCESSING == 0x40);
// Zero is not a swap effect, unlike the zero values of D3DFMT_UNKNOWN and D3DMULTISAMPLE_NONE, so
// zero-filled present parameters still need SwapEffect set.
static_assert(D3DSWAPEFFECT_DISCARD == 1);
static_assert(D3DFMT_UNKNOWN == 0);
static_assert(D3DFMT_D16 == 80);
static_assert(D3DMULTISAMPLE_NONE == 0);
static_assert(D3DPRESENT_INTERVAL_IMMEDIATE == 0x80000000u);

// 56 bytes on 32-bit Windows; the window handle is 8-aligned with 64-bit pointers.
static_assert(sizeof(D3DPRESENT_PARAMETERS) == (sizeof(void*) == 8 ? 64 : 56));
// Six 4-byte fields come first, 6 * 4 = 24, for both pointer sizes. With 64-bit pointers, 4 bytes
// of padding then move the window handle from 28 to 32.
static_assert(offsetof(D3DPRESENT_PARAMETERS, SwapEffect) == 24);
// The interval is the last field with no padding after it: offset 52 of 56 bytes, or 60 of 64.
static_assert(offsetof(D3DPRESENT_PARAMETERS, PresentationInterval) == sizeof(D3DPRESENT_PARAMETERS) - 4);

SAME_TYPE(&Direct3DCreate9, IDirect3D9*(WINAPI*)(UINT));
SAME_TYPE(&IDirect3D9::CreateDevice,
          HRESULT(STDMETHODCALLTYPE IDirect3D9::*)(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                                                    IDirect3DDevice9**));

// ---- States, scenes and draws ------------------------------------------------------------

static_assert(D3DRS_ZENABLE == 7);
static_assert(D3DRS_CULLMODE == 22);
static_assert(D3DRS_LIGHTING == 137);
// No culling is 1, not 0. SetRenderState takes a bare DWORD, so a wrong number there would still
// compile.
static_assert(D3DCULL_NONE == 1);
static_assert(D3DZB_TRUE == 1);
static_assert(D3DCLEAR_TARGET == 1 && D3DCLEAR_ZBUFFER == 2);
static_assert(D3DPT_TRIANGLELIST == 4 && D3DPT_TRIANGLESTRIP == 5);

SAME_TYPE(&IDirect3DDevice9::SetRenderState, HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)(D3DRENDERSTATETYPE, DWORD));
SAME_TYPE(&IDirect3DDevice9::Clear, HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)(DWORD, const D3DRECT*, DWORD,
                                                                                   D3DCOLOR, float, DWORD));
SAME_TYPE(&IDirect3DDevice9::BeginScene, HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)());
SAME_TYPE(&IDirect3DDevice9::EndScene, HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)());
SAME_TYPE(&IDirect3DDevice9::Present, HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)(const RECT*, const RECT*,
                                                                                     HWND, const RGNDATA*));
SAME_TYPE(&IDirect3DDevice9::SetTexture,
          HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)(DWORD, IDirect3DBaseTexture9*));
SAME_TYPE(&IDirect3DDevice9::SetStreamSource,
          HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)(UINT, IDirect3DVertexBuffer9*, UINT, UINT));
SAME_TYPE(&IDirect3DDevice9::DrawPrimitive,
          HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)(D3DPRIMITIVETYPE, UINT, UINT));
// SetTexture takes the base interface; this inheritance lets an IDirect3DTexture9* be passed
// without a cast.
static_assert(std::is_base_of_v<IDirect3DBaseTexture9, IDirect3DTexture9>);

// ---- Buffers, declarations and shaders ---------------------------------------------------

static_assert(D3DDECLTYPE_FLOAT2 == 1 && D3DDECLTYPE_FLOAT3 == 2 && D3DDECLTYPE_UNUSED == 17);
static_assert(D3DDECLMETHOD_DEFAULT == 0);
static_assert(D3DDECLUSAGE_POSITION == 0 && D3DDECLUSAGE_NORMAL == 3 && D3DDECLUSAGE_TEXCOORD == 5);
// Two WORDs and four BYTEs make 2 * 2 + 4 = 8, which puts Offset at 2 and UsageIndex in the last
// byte, 7.
static_assert(sizeof(D3DVERTEXELEMENT9) == 8);
static_assert(offsetof(D3DVERTEXELEMENT9, Offset) == 2 && offsetof(D3DVERTEXELEMENT9, UsageIndex) == 7);
// Being constexpr, this rejects a D3DDECL_END that is not a constant initializer and lets the next
// line read its fields. CreateVertexDeclaration gets no element count, so this entry is what ends
// an array.
constexpr D3DVERTEXELEMENT9 kEnd = D3DDECL_END();
static_assert(kEnd.Stream == 0xff && kEnd.Type == D3DDECLTYPE_UNUSED);

SAME_TYPE(&IDirect3DDevice9::CreateVertexBuffer,
          HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**,
                                                         HANDLE*));
SAME_TYPE(&IDirect3DVertexBuffer9::Lock, HRESULT(STDMETHODCALLTYPE IDirect3DVertexBuffer9::*)(UINT, UINT, void**, DWORD));
SAME_TYPE(&IDirect3DDevice9::CreateVertexDeclaration,
          HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)(const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9**));
SAME_TYPE(&IDirect3DDevice9::SetVertexDeclaration,
          HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)(IDirect3DVertexDeclaration9*));
SAME_TYPE(&IDirect3DDevice9::CreateVertexShader,
          HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)(const DWORD*, IDirect3DVertexShader9**));
SAME_TYPE(&IDirect3DDevice9::CreatePixelShader,
          HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)(const DWORD*, IDirect3DPixelShader9**));
SAME_TYPE(&IDirect3DDevice9::SetVertexShader, HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)(IDirect3DVertexShader9*));
SAME_TYPE(&IDirect3DDevice9::SetPixelShader, HRESULT(STDMETHODCALLTYPE IDirect3DDevice9::*)(IDirect3DPixelShader9*));
SAME_TYPE(&IUnknown::Release, ULONG(STDMETHODCALLTYPE IUnknown::*)());
static_assert(std::is_base_of_v<IUnknown, IDirect3DDevice9>);

}  // namespace
