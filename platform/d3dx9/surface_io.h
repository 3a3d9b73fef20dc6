// Reading and writing a rectangle of a surface as 32-bit pixels (image.h), through the public
// device API only, for the surface loaders, the image writers and D3DXFilterTexture.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace d3dx9 {

// The rectangle `rect` (the whole surface when NULL) as width x height pixels, top row first.
// A surface that cannot be locked is read through GetRenderTargetData when it is a render
// target. D3DERR_INVALIDCALL for a rectangle outside the surface, E_NOTIMPL for a format
// the kit does not convert.
HRESULT read_surface(IDirect3DSurface9* surface, const RECT* rect, std::vector<uint32_t>* pixels, uint32_t* width,
                     uint32_t* height);

// Writes width x height pixels into `rect` (the whole surface when NULL), which must be of
// that size. A default-pool surface that cannot be locked is written through a copy: a
// lockable render target and StretchRect for a render target, a system-memory surface and
// UpdateSurface for the others. `dither` narrows to 16-bit formats with an ordered dither.
HRESULT write_surface(IDirect3DSurface9* surface, const RECT* rect, const std::vector<uint32_t>& pixels, uint32_t width,
                      uint32_t height, bool dither = false);

// The same in floating-point pixels, four floats (R, G, B, A) a texel, for the wide formats
// of pixel_format.h.
HRESULT read_surface_wide(IDirect3DSurface9* surface, const RECT* rect, std::vector<float>* pixels, uint32_t* width,
                          uint32_t* height);
HRESULT write_surface_wide(IDirect3DSurface9* surface, const RECT* rect, const std::vector<float>& pixels,
                           uint32_t width, uint32_t height);

}  // namespace d3dx9
