// D3DX9's matrix stacks, lines and image files: the names, types and values a small program
// calls, compiled against our headers and against the SDK's, as agreement_kit.cpp is for
// the kit's other parts.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include <type_traits>

// Fixes the signatures of D3DX9's matrix stack, line drawing, surface and texture file calls, and
// shader assembling and preprocessing, along with the image format numbers. The work is done by
// the compiler: each SAME_TYPE names a function or method without calling it, so taking part needs
// only its declaration. A pointer to member has the type of the class that declares the method, so
// these methods must be declared in the named interface itself rather than merely inherited from a
// base.
#define SAME_TYPE(expr, ...) static_assert(std::is_same_v<decltype(expr), __VA_ARGS__>, #expr)

namespace {

// ---- Matrix stacks -----------------------------------------------------------------------

SAME_TYPE(&D3DXCreateMatrixStack, HRESULT(WINAPI*)(DWORD, LPD3DXMATRIXSTACK*));
SAME_TYPE(&ID3DXMatrixStack::Pop, HRESULT (STDMETHODCALLTYPE ID3DXMatrixStack::*)());
SAME_TYPE(&ID3DXMatrixStack::Push, HRESULT (STDMETHODCALLTYPE ID3DXMatrixStack::*)());
SAME_TYPE(&ID3DXMatrixStack::LoadIdentity, HRESULT (STDMETHODCALLTYPE ID3DXMatrixStack::*)());
SAME_TYPE(&ID3DXMatrixStack::LoadMatrix, HRESULT (STDMETHODCALLTYPE ID3DXMatrixStack::*)(const D3DXMATRIX*));
// This multiplies on the right of the top matrix and the Local form on the left, a difference the
// identical types do not show. With a scale of 2 on top, adding a translation of 1 along x sends x
// = 1 to 3 through Translate, but to 4 through TranslateLocal.
SAME_TYPE(&ID3DXMatrixStack::MultMatrix, HRESULT (STDMETHODCALLTYPE ID3DXMatrixStack::*)(const D3DXMATRIX*));
SAME_TYPE(&ID3DXMatrixStack::MultMatrixLocal, HRESULT (STDMETHODCALLTYPE ID3DXMatrixStack::*)(const D3DXMATRIX*));
// The axis is passed by pointer and the angle by value, in radians.
SAME_TYPE(&ID3DXMatrixStack::RotateAxis, HRESULT (STDMETHODCALLTYPE ID3DXMatrixStack::*)(const D3DXVECTOR3*, FLOAT));
SAME_TYPE(&ID3DXMatrixStack::RotateAxisLocal,
          HRESULT (STDMETHODCALLTYPE ID3DXMatrixStack::*)(const D3DXVECTOR3*, FLOAT));
// The angles are in the order yaw, pitch, roll, that is, about y, x and z. As three plain FLOATs,
// they would also compile in x, y, z order.
SAME_TYPE(&ID3DXMatrixStack::RotateYawPitchRoll, HRESULT (STDMETHODCALLTYPE ID3DXMatrixStack::*)(FLOAT, FLOAT, FLOAT));
SAME_TYPE(&ID3DXMatrixStack::RotateYawPitchRollLocal,
          HRESULT (STDMETHODCALLTYPE ID3DXMatrixStack::*)(FLOAT, FLOAT, FLOAT));
SAME_TYPE(&ID3DXMatrixStack::Scale, HRESULT (STDMETHODCALLTYPE ID3DXMatrixStack::*)(FLOAT, FLOAT, FLOAT));
SAME_TYPE(&ID3DXMatrixStack::ScaleLocal, HRESULT (STDMETHODCALLTYPE ID3DXMatrixStack::*)(FLOAT, FLOAT, FLOAT));
SAME_TYPE(&ID3DXMatrixStack::Translate, HRESULT (STDMETHODCALLTYPE ID3DXMatrixStack::*)(FLOAT, FLOAT, FLOAT));
SAME_TYPE(&ID3DXMatrixStack::TranslateLocal, HRESULT (STDMETHODCALLTYPE ID3DXMatrixStack::*)(FLOAT, FLOAT, FLOAT));
// Returns the matrix pointer directly instead of an HRESULT. It points at the stack's own top, so
// its contents change with later stack calls; copy the matrix to keep it.
SAME_TYPE(&ID3DXMatrixStack::GetTop, D3DXMATRIX* (STDMETHODCALLTYPE ID3DXMatrixStack::*)());

// ---- Lines -------------------------------------------------------------------------------

SAME_TYPE(&D3DXCreateLine, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, LPD3DXLINE*));
// By COM convention the device handed back carries a reference that the caller must release.
SAME_TYPE(&ID3DXLine::GetDevice, HRESULT (STDMETHODCALLTYPE ID3DXLine::*)(LPDIRECT3DDEVICE9*));
SAME_TYPE(&ID3DXLine::Begin, HRESULT (STDMETHODCALLTYPE ID3DXLine::*)());
// The vertex count and the colour are both DWORD underneath, so only their order tells them apart.
SAME_TYPE(&ID3DXLine::Draw, HRESULT (STDMETHODCALLTYPE ID3DXLine::*)(const D3DXVECTOR2*, DWORD, D3DCOLOR));
SAME_TYPE(&ID3DXLine::DrawTransform,
          HRESULT (STDMETHODCALLTYPE ID3DXLine::*)(const D3DXVECTOR3*, DWORD, const D3DXMATRIX*, D3DCOLOR));
SAME_TYPE(&ID3DXLine::SetPattern, HRESULT (STDMETHODCALLTYPE ID3DXLine::*)(DWORD));
// The line's getters return the value itself, while the setters return an HRESULT.
SAME_TYPE(&ID3DXLine::GetPattern, DWORD (STDMETHODCALLTYPE ID3DXLine::*)());
SAME_TYPE(&ID3DXLine::SetPatternScale, HRESULT (STDMETHODCALLTYPE ID3DXLine::*)(FLOAT));
SAME_TYPE(&ID3DXLine::GetPatternScale, FLOAT (STDMETHODCALLTYPE ID3DXLine::*)());
SAME_TYPE(&ID3DXLine::SetWidth, HRESULT (STDMETHODCALLTYPE ID3DXLine::*)(FLOAT));
SAME_TYPE(&ID3DXLine::GetWidth, FLOAT (STDMETHODCALLTYPE ID3DXLine::*)());
// BOOL is an int, so a declaration with C++ bool would fail here.
SAME_TYPE(&ID3DXLine::SetAntialias, HRESULT (STDMETHODCALLTYPE ID3DXLine::*)(BOOL));
SAME_TYPE(&ID3DXLine::GetAntialias, BOOL (STDMETHODCALLTYPE ID3DXLine::*)());
SAME_TYPE(&ID3DXLine::SetGLLines, HRESULT (STDMETHODCALLTYPE ID3DXLine::*)(BOOL));
SAME_TYPE(&ID3DXLine::GetGLLines, BOOL (STDMETHODCALLTYPE ID3DXLine::*)());
SAME_TYPE(&ID3DXLine::End, HRESULT (STDMETHODCALLTYPE ID3DXLine::*)());
// These two go around a device reset: OnLostDevice before it, OnResetDevice after it succeeds.
SAME_TYPE(&ID3DXLine::OnLostDevice, HRESULT (STDMETHODCALLTYPE ID3DXLine::*)());
SAME_TYPE(&ID3DXLine::OnResetDevice, HRESULT (STDMETHODCALLTYPE ID3DXLine::*)());

// ---- Surfaces, image files out, and textures made empty ----------------------------------

static_assert(D3DXIFF_BMP == 0 && D3DXIFF_PNG == 3 && D3DXIFF_DDS == 4 && D3DXIFF_DIB == 6 && D3DXIFF_PFM == 8);
// The destination's surface, palette and rectangle come before the source's, as in the other
// surface loads below.
SAME_TYPE(&D3DXLoadSurfaceFromFileA, HRESULT(WINAPI*)(LPDIRECT3DSURFACE9, const PALETTEENTRY*, const RECT*, LPCSTR,
                                                      const RECT*, DWORD, D3DCOLOR, D3DXIMAGE_INFO*));
SAME_TYPE(&D3DXLoadSurfaceFromFileInMemory,
          HRESULT(WINAPI*)(LPDIRECT3DSURFACE9, const PALETTEENTRY*, const RECT*, LPCVOID, UINT, const RECT*, DWORD,
                           D3DCOLOR, D3DXIMAGE_INFO*));
// Raw pixels carry no header, so the caller gives the format and the row pitch in bytes: 64 pixels
// of 4 bytes make 256.
SAME_TYPE(&D3DXLoadSurfaceFromMemory,
          HRESULT(WINAPI*)(LPDIRECT3DSURFACE9, const PALETTEENTRY*, const RECT*, LPCVOID, D3DFORMAT, UINT,
                           const PALETTEENTRY*, const RECT*, DWORD, D3DCOLOR));
SAME_TYPE(&D3DXLoadSurfaceFromSurface,
          HRESULT(WINAPI*)(LPDIRECT3DSURFACE9, const PALETTEENTRY*, const RECT*, LPDIRECT3DSURFACE9,
                           const PALETTEENTRY*, const RECT*, DWORD, D3DCOLOR));
SAME_TYPE(&D3DXSaveSurfaceToFileA,
          HRESULT(WINAPI*)(LPCSTR, D3DXIMAGE_FILEFORMAT, LPDIRECT3DSURFACE9, const PALETTEENTRY*, const RECT*));
// The output buffer comes first, in the place the file name has in the file version, not last as
// in the create calls.
SAME_TYPE(&D3DXSaveSurfaceToFileInMemory,
          HRESULT(WINAPI*)(LPD3DXBUFFER*, D3DXIMAGE_FILEFORMAT, LPDIRECT3DSURFACE9, const PALETTEENTRY*, const RECT*));
SAME_TYPE(&D3DXSaveTextureToFileA,
          HRESULT(WINAPI*)(LPCSTR, D3DXIMAGE_FILEFORMAT, LPDIRECT3DBASETEXTURE9, const PALETTEENTRY*));
SAME_TYPE(&D3DXSaveTextureToFileInMemory,
          HRESULT(WINAPI*)(LPD3DXBUFFER*, D3DXIMAGE_FILEFORMAT, LPDIRECT3DBASETEXTURE9, const PALETTEENTRY*));
SAME_TYPE(&D3DXFilterTexture, HRESULT(WINAPI*)(LPDIRECT3DBASETEXTURE9, const PALETTEENTRY*, UINT, DWORD));
// A cube has one edge length, so two UINTs cover size and mip levels; a volume needs four, for
// width, height, depth and levels.
SAME_TYPE(&D3DXCreateCubeTexture,
          HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, LPDIRECT3DCUBETEXTURE9*));
SAME_TYPE(&D3DXCreateVolumeTexture, HRESULT(WINAPI*)(LPDIRECT3DDEVICE9, UINT, UINT, UINT, UINT, DWORD, D3DFORMAT,
                                                     D3DPOOL, LPDIRECT3DVOLUMETEXTURE9*));

// ---- Assembling and preprocessing files --------------------------------------------------

SAME_TYPE(&D3DXAssembleShaderFromFileA,
          HRESULT(WINAPI*)(LPCSTR, const D3DXMACRO*, LPD3DXINCLUDE, DWORD, LPD3DXBUFFER*, LPD3DXBUFFER*));
// The W form widens only the file name; macro definitions and both output buffers keep their
// types.
SAME_TYPE(&D3DXAssembleShaderFromFileW,
          HRESULT(WINAPI*)(LPCWSTR, const D3DXMACRO*, LPD3DXINCLUDE, DWORD, LPD3DXBUFFER*, LPD3DXBUFFER*));
// The source comes with an explicit length, and unlike the assembler calls there is no flags
// DWORD. The two buffers receive the expanded text and the error messages.
SAME_TYPE(&D3DXPreprocessShader,
          HRESULT(WINAPI*)(LPCSTR, UINT, const D3DXMACRO*, LPD3DXINCLUDE, LPD3DXBUFFER*, LPD3DXBUFFER*));
SAME_TYPE(&D3DXPreprocessShaderFromFileA,
          HRESULT(WINAPI*)(LPCSTR, const D3DXMACRO*, LPD3DXINCLUDE, LPD3DXBUFFER*, LPD3DXBUFFER*));
SAME_TYPE(&D3DXPreprocessShaderFromFileW,
          HRESULT(WINAPI*)(LPCWSTR, const D3DXMACRO*, LPD3DXINCLUDE, LPD3DXBUFFER*, LPD3DXBUFFER*));
SAME_TYPE(&D3DXLoadSurfaceFromFileW, HRESULT(WINAPI*)(LPDIRECT3DSURFACE9, const PALETTEENTRY*, const RECT*, LPCWSTR,
                                                      const RECT*, DWORD, D3DCOLOR, D3DXIMAGE_INFO*));

}  // namespace
