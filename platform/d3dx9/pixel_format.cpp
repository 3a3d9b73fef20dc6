// Conversion between 32-bit pixels and the texel formats of pixel_format.h. Each channel is
// quantised to its width with rounding and widened back by bit replication, so that a
// channel's extremes survive both ways.
#include "pixel_format.h"

namespace d3dx9 {
namespace {

const PixelFormat kFormats[] = {
    {D3DFMT_A8R8G8B8, 4, 0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000, false},
    {D3DFMT_X8R8G8B8, 4, 0x00ff0000, 0x0000ff00, 0x000000ff, 0, false},
    {D3DFMT_A8B8G8R8, 4, 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000, false},
    {D3DFMT_X8B8G8R8, 4, 0x000000ff, 0x0000ff00, 0x00ff0000, 0, false},
    {D3DFMT_R5G6B5, 2, 0xf800, 0x07e0, 0x001f, 0, false},
    {D3DFMT_X1R5G5B5, 2, 0x7c00, 0x03e0, 0x001f, 0, false},
    {D3DFMT_A1R5G5B5, 2, 0x7c00, 0x03e0, 0x001f, 0x8000, false},
    {D3DFMT_A4R4G4B4, 2, 0x0f00, 0x00f0, 0x000f, 0xf000, false},
    {D3DFMT_X4R4G4B4, 2, 0x0f00, 0x00f0, 0x000f, 0, false},
    {D3DFMT_A8L8, 2, 0x00ff, 0, 0, 0xff00, true},
    {D3DFMT_A8, 1, 0, 0, 0, 0xff, false},
    {D3DFMT_L8, 1, 0xff, 0, 0, 0, true},
};

unsigned shift_of(uint32_t mask) {
    unsigned s = 0;
    while (mask && !(mask & 1u)) mask >>= 1, ++s;
    return s;
}

unsigned bits_of(uint32_t mask) {
    mask >>= shift_of(mask);
    unsigned n = 0;
    while (mask & 1u) mask >>= 1, ++n;
    return n;
}

// An 8-bit channel into a mask's bits, rounded.
uint32_t pack(uint32_t c, uint32_t mask) {
    const unsigned bits = bits_of(mask);
    if (bits == 0) return 0;
    const uint32_t top = (1u << bits) - 1;
    return ((c * top + 127) / 255) << shift_of(mask);
}

// A mask's bits widened to 8 bits; `absent` when the format has no such channel.
uint32_t unpack(uint32_t v, uint32_t mask, uint32_t absent) {
    const unsigned bits = bits_of(mask);
    if (bits == 0) return absent;
    const uint32_t top = (1u << bits) - 1;
    return (((v & mask) >> shift_of(mask)) * 255 + top / 2) / top;
}

// Rec. 709 luminance, with the weights in 256ths.
uint32_t luminance(uint32_t r, uint32_t g, uint32_t b) { return (r * 54 + g * 183 + b * 19 + 128) >> 8; }

}  // namespace

const PixelFormat* pixel_format(D3DFORMAT format) {
    for (const PixelFormat& f : kFormats)
        if (f.format == format) return &f;
    return nullptr;
}

void write_row(const uint32_t* src, uint32_t width, D3DFORMAT format, uint8_t* dst) {
    const PixelFormat* f = pixel_format(format);
    if (!f) return;
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t p = src[x];
        const uint32_t a = p >> 24, r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
        uint32_t v;
        if (f->luminance) v = pack(luminance(r, g, b), f->r_mask);
        else v = pack(r, f->r_mask) | pack(g, f->g_mask) | pack(b, f->b_mask);
        // A format's unused bits (the X of X8R8G8B8) are written as ones, as D3DX does.
        const uint32_t used = f->r_mask | f->g_mask | f->b_mask | f->a_mask;
        const uint32_t all = f->bytes == 4 ? 0xffffffffu : (1u << (8 * f->bytes)) - 1;
        v |= pack(a, f->a_mask) | (all & ~used);
        for (unsigned i = 0; i < f->bytes; ++i) dst[f->bytes * x + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void read_row(const uint8_t* src, uint32_t width, D3DFORMAT format, uint32_t* dst) {
    const PixelFormat* f = pixel_format(format);
    if (!f) return;
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t v = 0;
        for (unsigned i = 0; i < f->bytes; ++i) v |= static_cast<uint32_t>(src[f->bytes * x + i]) << (8 * i);
        const uint32_t a = unpack(v, f->a_mask, 0xff);
        uint32_t r, g, b;
        if (f->luminance) {
            r = g = b = unpack(v, f->r_mask, 0);
        } else {
            // A format with no colour at all (A8) reads as black.
            r = unpack(v, f->r_mask, 0);
            g = unpack(v, f->g_mask, 0);
            b = unpack(v, f->b_mask, 0);
        }
        dst[x] = a << 24 | r << 16 | g << 8 | b;
    }
}

}  // namespace d3dx9
