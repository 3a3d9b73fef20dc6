// The texel formats the kit converts its 32-bit pixels (image.h) to and from: one table of
// each format's size and channel masks, read by the texture loaders, the surface loaders and
// the image writers alike.
#pragma once

#include <d3d9.h>

#include <cstdint>

namespace d3dx9 {

struct PixelFormat {
    D3DFORMAT format;
    unsigned bytes;
    uint32_t r_mask, g_mask, b_mask, a_mask;  // for luminance formats, r_mask is the grey's
    bool luminance;
};

// The table's row for `format`, or nullptr for a format the kit does not convert.
const PixelFormat* pixel_format(D3DFORMAT format);

// Bytes per texel of a format the kit converts; 0 for the others.
inline unsigned texel_bytes(D3DFORMAT format) {
    const PixelFormat* f = pixel_format(format);
    return f ? f->bytes : 0;
}

// One row of `width` 32-bit pixels (0xAARRGGBB) to texels of `format`, and back. Reading a
// format without alpha gives opaque pixels; one without colour (A8), black ones.
void write_row(const uint32_t* src, uint32_t width, D3DFORMAT format, uint8_t* dst);
void read_row(const uint8_t* src, uint32_t width, D3DFORMAT format, uint32_t* dst);

}  // namespace d3dx9
