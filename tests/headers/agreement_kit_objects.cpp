// D3DX9's matrix stacks, lines and image files: the names, types and values a small program
// calls, compiled against our headers and against the SDK's, as agreement_kit.cpp is for
// the kit's other parts.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <type_traits>

#define SAME_TYPE(expr, ...) static_assert(std::is_same_v<decltype(expr), __VA_ARGS__>, #expr)

namespace {

// ---- Matrix stacks -----------------------------------------------------------------------

SAME_TYPE(&D3DXCreateMatrixStack, HRESULT(WINAPI*)(DWORD, LPD3DXMATRIXSTACK*));
SAME_TYPE(&ID3DXMatrixStack::Pop, HRESULT(STDMETHODCALLTYPE ID3DXMatrixStack::*)());
SAME_TYPE(&ID3DXMatrixStack::Push, HRESULT(STDMETHODCALLTYPE ID3DXMatrixStack::*)());
SAME_TYPE(&ID3DXMatrixStack::LoadIdentity, HRESULT(STDMETHODCALLTYPE ID3DXMatrixStack::*)());
SAME_TYPE(&ID3DXMatrixStack::LoadMatrix, HRESULT(STDMETHODCALLTYPE ID3DXMatrixStack::*)(const D3DXMATRIX*));
SAME_TYPE(&ID3DXMatrixStack::MultMatrix, HRESULT(STDMETHODCALLTYPE ID3DXMatrixStack::*)(const D3DXMATRIX*));
SAME_TYPE(&ID3DXMatrixStack::MultMatrixLocal, HRESULT(STDMETHODCALLTYPE ID3DXMatrixStack::*)(const D3DXMATRIX*));
SAME_TYPE(&ID3DXMatrixStack::RotateAxis,
          HRESULT(STDMETHODCALLTYPE ID3DXMatrixStack::*)(const D3DXVECTOR3*, FLOAT));
SAME_TYPE(&ID3DXMatrixStack::RotateAxisLocal,
          HRESULT(STDMETHODCALLTYPE ID3DXMatrixStack::*)(const D3DXVECTOR3*, FLOAT));
SAME_TYPE(&ID3DXMatrixStack::RotateYawPitchRoll, HRESULT(STDMETHODCALLTYPE ID3DXMatrixStack::*)(FLOAT, FLOAT, FLOAT));
SAME_TYPE(&ID3DXMatrixStack::RotateYawPitchRollLocal,
          HRESULT(STDMETHODCALLTYPE ID3DXMatrixStack::*)(FLOAT, FLOAT, FLOAT));
SAME_TYPE(&ID3DXMatrixStack::Scale, HRESULT(STDMETHODCALLTYPE ID3DXMatrixStack::*)(FLOAT, FLOAT, FLOAT));
SAME_TYPE(&ID3DXMatrixStack::ScaleLocal, HRESULT(STDMETHODCALLTYPE ID3DXMatrixStack::*)(FLOAT, FLOAT, FLOAT));
SAME_TYPE(&ID3DXMatrixStack::Translate, HRESULT(STDMETHODCALLTYPE ID3DXMatrixStack::*)(FLOAT, FLOAT, FLOAT));
SAME_TYPE(&ID3DXMatrixStack::TranslateLocal, HRESULT(STDMETHODCALLTYPE ID3DXMatrixStack::*)(FLOAT, FLOAT, FLOAT));
SAME_TYPE(&ID3DXMatrixStack::GetTop, D3DXMATRIX*(STDMETHODCALLTYPE ID3DXMatrixStack::*)());

// ---- Lines -------------------------------------------------------------------------------

SAME_TYPE(&D3DXCreateLine, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPD3DXLINE*));
SAME_TYPE(&ID3DXLine::GetDevice, HRESULT(STDMETHODCALLTYPE ID3DXLine::*)(LPDIRECT3DDEVICE9*));
SAME_TYPE(&ID3DXLine::Begin, HRESULT(STDMETHODCALLTYPE ID3DXLine::*)());
SAME_TYPE(&ID3DXLine::Draw, HRESULT(STDMETHODCALLTYPE ID3DXLine::*)(const D3DXVECTOR2*, DWORD, D3DCOLOR));
SAME_TYPE(&ID3DXLine::DrawTransform,
          HRESULT(STDMETHODCALLTYPE ID3DXLine::*)(const D3DXVECTOR3*, DWORD, const D3DXMATRIX*, D3DCOLOR));
SAME_TYPE(&ID3DXLine::SetPattern, HRESULT(STDMETHODCALLTYPE ID3DXLine::*)(DWORD));
SAME_TYPE(&ID3DXLine::GetPattern, DWORD(STDMETHODCALLTYPE ID3DXLine::*)());
SAME_TYPE(&ID3DXLine::SetPatternScale, HRESULT(STDMETHODCALLTYPE ID3DXLine::*)(FLOAT));
SAME_TYPE(&ID3DXLine::GetPatternScale, FLOAT(STDMETHODCALLTYPE ID3DXLine::*)());
SAME_TYPE(&ID3DXLine::SetWidth, HRESULT(STDMETHODCALLTYPE ID3DXLine::*)(FLOAT));
SAME_TYPE(&ID3DXLine::GetWidth, FLOAT(STDMETHODCALLTYPE ID3DXLine::*)());
SAME_TYPE(&ID3DXLine::SetAntialias, HRESULT(STDMETHODCALLTYPE ID3DXLine::*)(BOOL));
SAME_TYPE(&ID3DXLine::GetAntialias, BOOL(STDMETHODCALLTYPE ID3DXLine::*)());
SAME_TYPE(&ID3DXLine::SetGLLines, HRESULT(STDMETHODCALLTYPE ID3DXLine::*)(BOOL));
SAME_TYPE(&ID3DXLine::GetGLLines, BOOL(STDMETHODCALLTYPE ID3DXLine::*)());
SAME_TYPE(&ID3DXLine::End, HRESULT(STDMETHODCALLTYPE ID3DXLine::*)());
SAME_TYPE(&ID3DXLine::OnLostDevice, HRESULT(STDMETHODCALLTYPE ID3DXLine::*)());
SAME_TYPE(&ID3DXLine::OnResetDevice, HRESULT(STDMETHODCALLTYPE ID3DXLine::*)());

}  // namespace
