// The texel formats the kit converts its 32-bit pixels (image.h) to and from: one table of
// each format's size and channel masks, read by the texture loaders, the surface loaders and
// the image writers alike.
#pragma once

#include <d3d9.h>

#include <cstddef>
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
unsigned texel_bytes(D3DFORMAT format);

// Whether a format holds more than 8-bit channels carry: floating-point, 16-bit and signed
// channels, which the loaders convert through floating-point pixels (four floats, R, G, B, A,
// a texel) so that no value is narrowed on the way.
bool is_wide(D3DFORMAT format);

// One row of `width` 32-bit pixels (0xAARRGGBB) to texels of `format`, and back. Reading a
// format without alpha gives opaque pixels; one without colour (A8), black ones.
void write_row(const uint32_t* src, uint32_t width, D3DFORMAT format, uint8_t* dst);
void read_row(const uint8_t* src, uint32_t width, D3DFORMAT format, uint32_t* dst);

// write_row with an ordered dither (a 4 x 4 Bayer matrix, by the texel's place in the picture,
// row `y`) for channels narrower than 8 bits: a value the channel holds exactly is kept, the
// others fall to the two nearest so that an area averages to the value. Formats of 8-bit
// channels and wider are written as write_row writes them.
void write_row_dithered(const uint32_t* src, uint32_t width, uint32_t y, D3DFORMAT format, uint8_t* dst);

// The same in floating-point pixels, for every format the kit converts: 8-bit channels as
// c / 255, half floats rounded to the nearest even, unsigned channels clamped to [0, 1] and
// signed ones to [-1, 1]. A channel the format lacks reads as 1.0 (0 for the colour of A8),
// as the device samples it.
void write_row_wide(const float* src, uint32_t width, D3DFORMAT format, uint8_t* dst);
void read_row_wide(const uint8_t* src, uint32_t width, D3DFORMAT format, float* dst);

// The colour channels of `count` floating-point pixels from sRGB to linear light, and back;
// alpha is left as it is.
void srgb_to_linear(float* pixels, size_t count);
void linear_to_srgb(float* pixels, size_t count);

// Half floats, rounded to the nearest even, with their infinities, NaNs and denormals.
uint16_t half_from_float(float f);
float float_from_half(uint16_t h);

// The block-compressed formats, DXT1 to DXT5: the bytes of a 4 x 4 block, 0 for the others.
unsigned block_bytes(D3DFORMAT format);

// Whether the kit reads and writes a format at all, as texels or as blocks.
bool converts(D3DFORMAT format);

// Encodes width x height pixels into blocks, rows of blocks `pitch` bytes apart (DXT2 and
// DXT4 are written as DXT3 and DXT5 are, their colour taken as it is); decodes them back.
void encode_blocks(const uint32_t* pixels, uint32_t width, uint32_t height, D3DFORMAT format, uint8_t* dst,
                   ptrdiff_t pitch);
void decode_block_rows(const uint8_t* src, ptrdiff_t pitch, uint32_t width, uint32_t height, D3DFORMAT format,
                       uint32_t* dst);

// A whole locked level of any format the kit converts as 32-bit pixels, and back: rows of
// texels, or rows of blocks, `pitch` bytes apart; `dither` writes the rows as
// write_row_dithered does.
void read_level(const uint8_t* bits, ptrdiff_t pitch, uint32_t width, uint32_t height, D3DFORMAT format,
                uint32_t* out);
void write_level(const uint32_t* pixels, uint32_t width, uint32_t height, D3DFORMAT format, uint8_t* bits,
                 ptrdiff_t pitch, bool dither = false);

}  // namespace d3dx9
