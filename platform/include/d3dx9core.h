// D3DX9's core objects: buffers, sprites and fonts.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9math.h>

// ---- Buffers -------------------------------------------------------------------------
// A buffer is a block of bytes that D3DX hands back: compiled shader code, message text,
// a disassembly. It owns its bytes and frees them with its last reference.

DEFINE_GUID(IID_ID3DXBuffer, 0x8ba5fb08, 0x5195, 0x40e2, 0xac, 0x58, 0x0d, 0x98, 0x9c, 0x3a, 0x01, 0x02);

struct ID3DXBuffer : public IUnknown {
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;

protected:
    ~ID3DXBuffer() = default;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

extern "C" HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer);

// ---- End of buffers ------------------------------------------------------------------

// ---- Fonts ---------------------------------------------------------------------------
// A font draws 8-bit text on a device from glyphs it rasterises once into textures of its
// own. Its description uses GDI's meanings: a negative height asks for a character height
// (the em size), a positive one for a cell height (ascent plus descent), in pixels. Glyph
// textures have one level whatever MipLevels says, since text is drawn texel for pixel.

struct IDirect3DDevice9;
struct IDirect3DTexture9;

#ifndef LF_FACESIZE
#define LF_FACESIZE 32
#endif

typedef struct _D3DXFONT_DESCA {
    INT Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    CHAR FaceName[LF_FACESIZE];
} D3DXFONT_DESCA, *LPD3DXFONT_DESCA;

typedef struct _D3DXFONT_DESCW {
    INT Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    WCHAR FaceName[LF_FACESIZE];
} D3DXFONT_DESCW, *LPD3DXFONT_DESCW;

#ifdef UNICODE
typedef D3DXFONT_DESCW D3DXFONT_DESC;
typedef LPD3DXFONT_DESCW LPD3DXFONT_DESC;
#else
typedef D3DXFONT_DESCA D3DXFONT_DESC;
typedef LPD3DXFONT_DESCA LPD3DXFONT_DESC;
#endif

// ---- Sprites -------------------------------------------------------------------------
// A sprite batches textured rectangles between Begin and End and draws them through the
// device with shaders of its own: each is a rectangle of a texture, placed so that its
// centre point lands on its position, through the sprite's transform, tinted by a colour.
// In screen space (the default) positions are render-target pixels; with
// D3DXSPRITE_OBJECTSPACE they go through the sprite's transform and the device's (or the
// sprite's own) view and projection. A font draws with a sprite of its own, so one passed
// to DrawTextA is not called.

#define D3DXSPRITE_DONOTSAVESTATE (1 << 0)
#define D3DXSPRITE_DONOTMODIFY_RENDERSTATE (1 << 1)
#define D3DXSPRITE_OBJECTSPACE (1 << 2)
#define D3DXSPRITE_BILLBOARD (1 << 3)
#define D3DXSPRITE_ALPHABLEND (1 << 4)
#define D3DXSPRITE_SORT_TEXTURE (1 << 5)
#define D3DXSPRITE_SORT_DEPTH_FRONTTOBACK (1 << 6)
#define D3DXSPRITE_SORT_DEPTH_BACKTOFRONT (1 << 7)
#define D3DXSPRITE_DO_NOT_ADDREF_TEXTURE (1 << 8)

DEFINE_GUID(IID_ID3DXSprite, 0xba0b762d, 0x7d28, 0x43ec, 0xb9, 0xdc, 0x2f, 0x84, 0x44, 0x3b, 0x06, 0x14);

struct ID3DXSprite : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT GetTransform(D3DXMATRIX* pTransform) = 0;
    virtual HRESULT SetTransform(const D3DXMATRIX* pTransform) = 0;
    virtual HRESULT SetWorldViewRH(const D3DXMATRIX* pWorld, const D3DXMATRIX* pView) = 0;
    virtual HRESULT SetWorldViewLH(const D3DXMATRIX* pWorld, const D3DXMATRIX* pView) = 0;
    virtual HRESULT Begin(DWORD Flags) = 0;
    virtual HRESULT Draw(IDirect3DTexture9* pTexture, const RECT* pSrcRect, const D3DXVECTOR3* pCenter,
                         const D3DXVECTOR3* pPosition, D3DCOLOR Color) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;

protected:
    ~ID3DXSprite() = default;
};
typedef ID3DXSprite* LPD3DXSPRITE;

extern "C" HRESULT WINAPI D3DXCreateSprite(IDirect3DDevice9* pDevice, LPD3DXSPRITE* ppSprite);

// ---- End of sprites ------------------------------------------------------------------

DEFINE_GUID(IID_ID3DXFont, 0xd79dbb70, 0x5f21, 0x4d36, 0xbb, 0xc2, 0xff, 0x52, 0x5c, 0x21, 0x3c, 0xdc);

struct ID3DXFont : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT GetDescA(D3DXFONT_DESCA* pDesc) = 0;
    virtual HRESULT GetDescW(D3DXFONT_DESCW* pDesc) = 0;
    virtual BOOL GetTextMetricsA(TEXTMETRICA* pTextMetrics) = 0;
    virtual BOOL GetTextMetricsW(TEXTMETRICW* pTextMetrics) = 0;
    // There is no GDI here: always NULL.
    virtual HDC GetDC() = 0;
    // The texture holding a glyph (with a reference), the glyph's rectangle in it, and the
    // pen's advance from this character cell to the next.
    virtual HRESULT GetGlyphData(UINT Glyph, IDirect3DTexture9** ppTexture, RECT* pBlackBox,
                                 POINT* pCellInc) = 0;
    virtual HRESULT PreloadCharacters(UINT First, UINT Last) = 0;
    virtual HRESULT PreloadGlyphs(UINT First, UINT Last) = 0;
    virtual HRESULT PreloadTextA(LPCSTR pString, INT Count) = 0;
    virtual HRESULT PreloadTextW(LPCWSTR pString, INT Count) = 0;
    // Returns the text's height in pixels, or with DT_VCENTER / DT_BOTTOM the distance from
    // the rectangle's top to the text's bottom; 0 on failure.
    virtual INT DrawTextA(LPD3DXSPRITE pSprite, LPCSTR pString, INT Count, LPRECT pRect,
                          DWORD Format, D3DCOLOR Color) = 0;
    // The wide text's characters of code page 1252 are drawn as DrawTextA draws them; any
    // other character as '?'.
    virtual INT DrawTextW(LPD3DXSPRITE pSprite, LPCWSTR pString, INT Count, LPRECT pRect,
                          DWORD Format, D3DCOLOR Color) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;

    // The generic names, which the SDK gives as plain members rather than macros (DrawText
    // and GetTextMetrics come as macros from <windows.h>).
#ifdef UNICODE
    HRESULT GetDesc(D3DXFONT_DESCW* pDesc) { return GetDescW(pDesc); }
    HRESULT PreloadText(LPCWSTR pString, INT Count) { return PreloadTextW(pString, Count); }
#else
    HRESULT GetDesc(D3DXFONT_DESCA* pDesc) { return GetDescA(pDesc); }
    HRESULT PreloadText(LPCSTR pString, INT Count) { return PreloadTextA(pString, Count); }
#endif

protected:
    ~ID3DXFont() = default;
};
typedef ID3DXFont* LPD3DXFONT;

extern "C" {

HRESULT WINAPI D3DXCreateFontA(IDirect3DDevice9* pDevice, INT Height, UINT Width, UINT Weight,
                               UINT MipLevels, BOOL Italic, DWORD CharSet, DWORD OutputPrecision,
                               DWORD Quality, DWORD PitchAndFamily, LPCSTR pFaceName,
                               LPD3DXFONT* ppFont);
HRESULT WINAPI D3DXCreateFontIndirectA(IDirect3DDevice9* pDevice, const D3DXFONT_DESCA* pDesc,
                                       LPD3DXFONT* ppFont);
HRESULT WINAPI D3DXCreateFontW(IDirect3DDevice9* pDevice, INT Height, UINT Width, UINT Weight,
                               UINT MipLevels, BOOL Italic, DWORD CharSet, DWORD OutputPrecision,
                               DWORD Quality, DWORD PitchAndFamily, LPCWSTR pFaceName,
                               LPD3DXFONT* ppFont);
HRESULT WINAPI D3DXCreateFontIndirectW(IDirect3DDevice9* pDevice, const D3DXFONT_DESCW* pDesc,
                                       LPD3DXFONT* ppFont);

}  // extern "C"

#ifdef UNICODE
#define D3DXCreateFont D3DXCreateFontW
#define D3DXCreateFontIndirect D3DXCreateFontIndirectW
#else
#define D3DXCreateFont D3DXCreateFontA
#define D3DXCreateFontIndirect D3DXCreateFontIndirectA
#endif

// ---- End of fonts --------------------------------------------------------------------

// ---- Rendering to a surface ------------------------------------------------------------
// Draws a scene into a surface of the description given at creation: BeginScene sets the
// surface (or, for one the device cannot draw into, a render target of its own that
// EndScene copies back) and a depth buffer of its own as the device's targets, with the
// viewport given; EndScene ends the scene and puts back the targets and viewport it found.

typedef struct _D3DXRTS_DESC {
    UINT Width;
    UINT Height;
    D3DFORMAT Format;
    BOOL DepthStencil;
    D3DFORMAT DepthStencilFormat;
} D3DXRTS_DESC, *LPD3DXRTS_DESC;

DEFINE_GUID(IID_ID3DXRenderToSurface, 0x6985f346, 0x2c3d, 0x43b3, 0xbe, 0x8b, 0xda, 0xae, 0x8a, 0x03, 0xd8, 0x94);

struct ID3DXRenderToSurface : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT GetDesc(D3DXRTS_DESC* pDesc) = 0;
    virtual HRESULT BeginScene(IDirect3DSurface9* pSurface, const D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT EndScene(DWORD MipFilter) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;

protected:
    ~ID3DXRenderToSurface() = default;
};
typedef ID3DXRenderToSurface* LPD3DXRENDERTOSURFACE;

extern "C" HRESULT WINAPI D3DXCreateRenderToSurface(IDirect3DDevice9* pDevice, UINT Width, UINT Height,
                                                    D3DFORMAT Format, BOOL DepthStencil,
                                                    D3DFORMAT DepthStencilFormat,
                                                    LPD3DXRENDERTOSURFACE* ppRenderToSurface);

// ---- End of rendering to a surface -----------------------------------------------------

// ---- Lines ---------------------------------------------------------------------------
// A line draws strips of points as bands of triangles of its width, in render-target pixels
// (Draw) or through a matrix to clip space first (DrawTransform), in one colour, alpha
// blended. Its pattern is a 32-bit stipple, one bit per PatternScale pixels along the strip
// from its start, low bit first. Begin saves the state the drawing changes and End puts it
// back; a draw outside Begin and End does both itself.

DEFINE_GUID(IID_ID3DXLine, 0xd379ba7f, 0x9042, 0x4ac4, 0x9f, 0x5e, 0x58, 0x19, 0x2a, 0x4c, 0x6b, 0xd8);

struct ID3DXLine : public IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT Begin() = 0;
    virtual HRESULT Draw(CONST D3DXVECTOR2* pVertexList, DWORD dwVertexListCount, D3DCOLOR Color) = 0;
    virtual HRESULT DrawTransform(CONST D3DXVECTOR3* pVertexList, DWORD dwVertexListCount,
                                  CONST D3DXMATRIX* pTransform, D3DCOLOR Color) = 0;
    virtual HRESULT SetPattern(DWORD dwPattern) = 0;
    virtual DWORD GetPattern() = 0;
    virtual HRESULT SetPatternScale(FLOAT fPatternScale) = 0;
    virtual FLOAT GetPatternScale() = 0;
    virtual HRESULT SetWidth(FLOAT fWidth) = 0;
    virtual FLOAT GetWidth() = 0;
    virtual HRESULT SetAntialias(BOOL bAntialias) = 0;
    virtual BOOL GetAntialias() = 0;
    virtual HRESULT SetGLLines(BOOL bGLLines) = 0;
    virtual BOOL GetGLLines() = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;

protected:
    ~ID3DXLine() = default;
};
typedef ID3DXLine* LPD3DXLINE;

extern "C" HRESULT WINAPI D3DXCreateLine(IDirect3DDevice9* pDevice, LPD3DXLINE* ppLine);

// ---- End of lines --------------------------------------------------------------------
