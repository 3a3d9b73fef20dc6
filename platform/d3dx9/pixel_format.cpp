// Conversion between 32-bit pixels and the texel formats of pixel_format.h. Each channel is
// quantised to its width with rounding and widened back by bit replication, so that a
// channel's extremes survive both ways. The wide formats (floating-point, 16-bit and signed
// channels) are a second table, of channels stored one after another in memory, R first.
#include "pixel_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace d3dx9 {
namespace {

// Turns rows of 0xAARRGGBB or four-float pixels into stored texels and back, driven by two
// constant tables: channel masks here, channel kind and count in kWideFormats. The 8-bit row
// functions handle the mask formats themselves and expand wide ones to floats for write_row_wide
// and read_row_wide; those handle the wide formats and pass mask formats back through 8 bits. Each
// pair thus calls the other only with a format the other finishes, which ends the recursion. A
// format in neither table ends in write_row or read_row, which leave their output untouched.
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

// Position of the mask's lowest set bit: 0x07e0 gives 5. The test for zero ends the loop for an
// absent channel, whose mask would otherwise be shifted for ever; it gives 0.
unsigned shift_of(uint32_t mask) {
    unsigned s = 0;
    while (mask && !(mask & 1u)) mask >>= 1, ++s;
    return s;
}

// Length of the run of ones from the lowest set bit: 0x07e0 shifts down to 0x3f and gives 6. A
// mask must be one unbroken run, since a gap ends the count. Zero gives 0, which the packing
// functions take as "no such channel".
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
    // The largest value the channel holds. The shift needs fewer than 32 bits; the table's widest
    // channel has 8.
    const uint32_t top = (1u << bits) - 1;
    // Adding 127 before dividing by 255 rounds to the nearest. For c = 128 in 5 bits: (128 * 31 +
    // 127) / 255 = 16, and c = 255 gives 31, so full stays full.
    return ((c * top + 127) / 255) << shift_of(mask);
}

// A mask's bits widened to 8 bits; `absent` when the format has no such channel.
uint32_t unpack(uint32_t v, uint32_t mask, uint32_t absent) {
    const unsigned bits = bits_of(mask);
    if (bits == 0) return absent;
    const uint32_t top = (1u << bits) - 1;
    // Rounded the same way, with top / 2 as the half: 16 in 5 bits gives (16 * 255 + 15) / 31 =
    // 132, and 31 gives 255.
    return (((v & mask) >> shift_of(mask)) * 255 + top / 2) / top;
}

// An 8-bit channel into a mask's bits, dithered between the two values around it as they
// widen back (by unpack): the upper one when the channel lies further towards it than the
// threshold (2t + 1) / 32, t from 0 to 15. A value that widens back exactly is kept.
uint32_t pack_dithered(uint32_t c, uint32_t mask, uint32_t t) {
    const unsigned bits = bits_of(mask);
    if (bits == 0) return 0;
    const uint32_t top = (1u << bits) - 1;
    // Must stay the same formula as unpack's, or the dither would weigh values other than those
    // read back.
    auto widen = [top](uint32_t q) { return (q * 255 + top / 2) / top; };
    // A first guess, which the two loops correct until widen(q) <= c < widen(q + 1), or q is top.
    uint32_t q = c * top / 255;
    while (q < top && widen(q + 1) <= c) ++q;
    while (q > 0 && widen(q) > c) --q;
    if (q < top) {
        const uint32_t lo = widen(q), hi = widen(q + 1);
        // For c = 130 in 5 bits, q is 15, lo 123 and hi 132: 7 * 32 = 224 exceeds (2t + 1) * 9 for
        // t up to 11, so 12 of 16 thresholds take the upper value and the average is 129.75. When
        // c equals lo the left side is 0 and q stays.
        if ((c - lo) * 32 > (2 * t + 1) * (hi - lo)) ++q;
    }
    return q << shift_of(mask);
}

// Rec. 709 luminance, with the weights in 256ths.
uint32_t luminance(uint32_t r, uint32_t g, uint32_t b) { return (r * 54 + g * 183 + b * 19 + 128) >> 8; }

// How one stored channel is encoded. A new kind needs a case in channel_bytes, store and load
// alike.
enum class Channel { half, single, unorm16, snorm8, snorm16 };

// A wide format: `channels` stored values of one kind, the first red, then green, blue and
// alpha (U, V, W, Q for the signed ones); a luminance format's one value is the grey.
struct WideFormat {
    D3DFORMAT format;
    Channel kind;
    // From 1 to 4; it also serves as the bound when indexing a float pixel, so stored order must
    // match R, G, B, A.
    unsigned channels;
    bool luminance;
};

// Format names list channels from the highest bits down, while storage starts at the lowest:
// A16B16G16R16F has red at byte 0 and alpha at byte 6. A format belongs in one table only, as
// texel_bytes and write_row_dithered look in kFormats first and the row functions look here first.
const WideFormat kWideFormats[] = {
    {D3DFMT_R16F, Channel::half, 1, false},
    {D3DFMT_G16R16F, Channel::half, 2, false},
    {D3DFMT_A16B16G16R16F, Channel::half, 4, false},
    {D3DFMT_R32F, Channel::single, 1, false},
    {D3DFMT_G32R32F, Channel::single, 2, false},
    {D3DFMT_A32B32G32R32F, Channel::single, 4, false},
    {D3DFMT_L16, Channel::unorm16, 1, true},
    {D3DFMT_G16R16, Channel::unorm16, 2, false},
    {D3DFMT_A16B16G16R16, Channel::unorm16, 4, false},
    {D3DFMT_V8U8, Channel::snorm8, 2, false},
    {D3DFMT_Q8W8V8U8, Channel::snorm8, 4, false},
    {D3DFMT_V16U16, Channel::snorm16, 2, false},
    {D3DFMT_Q16W16V16U16, Channel::snorm16, 4, false},
};

const WideFormat* wide_format(D3DFORMAT format) {
    for (const WideFormat& f : kWideFormats)
        if (f.format == format) return &f;
    return nullptr;
}

unsigned channel_bytes(Channel kind) {
    switch (kind) {
        case Channel::snorm8: return 1;
        case Channel::half:
        case Channel::unorm16:
        case Channel::snorm16: return 2;
        case Channel::single: return 4;
    }
    // Reached only by a value outside the enumeration.
    return 0;
}

// Comparing with lo first is what catches a NaN, as that comparison is false. The callers pass the
// result to lround, which has no defined result for a NaN or a value out of range.
float clamp(float v, float lo, float hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }  // NaN gives lo

// Writes one channel in the machine's byte order, through memcpy because a texel in a row need not
// be aligned for its type. Half and single values are not clamped, so they keep what lies outside
// [0, 1].
void store(float v, Channel kind, uint8_t* dst) {
    switch (kind) {
        case Channel::half: {
            const uint16_t h = half_from_float(v);
            std::memcpy(dst, &h, 2);
            return;
        }
        case Channel::single: std::memcpy(dst, &v, 4); return;
        case Channel::unorm16: {
            // Halves round away from zero: 0.5 becomes 32767.5 and is stored as 32768.
            const uint16_t u = static_cast<uint16_t>(std::lround(clamp(v, 0.0f, 1.0f) * 65535.0f));
            std::memcpy(dst, &u, 2);
            return;
        }
        // Scaling by 127 makes the range symmetric, so -128 is never written. The cast through
        // int8_t keeps the two's complement bits: -1.0 is -127, stored as 0x81.
        case Channel::snorm8: *dst = static_cast<uint8_t>(static_cast<int8_t>(std::lround(clamp(v, -1.0f, 1.0f) * 127.0f))); return;
        case Channel::snorm16: {
            const int16_t s = static_cast<int16_t>(std::lround(clamp(v, -1.0f, 1.0f) * 32767.0f));
            std::memcpy(dst, &s, 2);
            return;
        }
    }
}

// The inverse of store for one channel, again through memcpy for unaligned rows.
float load(const uint8_t* src, Channel kind) {
    switch (kind) {
        case Channel::half: {
            uint16_t h;
            std::memcpy(&h, src, 2);
            return float_from_half(h);
        }
        case Channel::single: {
            float f;
            std::memcpy(&f, src, 4);
            return f;
        }
        case Channel::unorm16: {
            uint16_t u;
            std::memcpy(&u, src, 2);
            return u / 65535.0f;
        }
        // The most negative value reads as -1, as the one above it does.
        case Channel::snorm8: return std::max(static_cast<int8_t>(*src) / 127.0f, -1.0f);
        case Channel::snorm16: {
            int16_t s;
            std::memcpy(&s, src, 2);
            return std::max(s / 32767.0f, -1.0f);
        }
    }
    return 0;
}

// Rounds to the nearest: 0.5 gives 128, and k / 255 gives k again. Through clamp a NaN becomes 0.
uint32_t to_byte(float v) { return static_cast<uint32_t>(std::lround(clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

const PixelFormat* pixel_format(D3DFORMAT format) {
    for (const PixelFormat& f : kFormats)
        if (f.format == format) return &f;
    return nullptr;
}

// For a wide format the size is the product of count and channel size: G32R32F is 2 * 4 = 8.
// Block-compressed formats are in neither table and give 0, so callers must test block_bytes for
// them.
unsigned texel_bytes(D3DFORMAT format) {
    if (const PixelFormat* f = pixel_format(format)) return f->bytes;
    if (const WideFormat* w = wide_format(format)) return w->channels * channel_bytes(w->kind);
    return 0;
}

bool is_wide(D3DFORMAT format) { return wide_format(format) != nullptr; }

// Works in place on four floats a pixel; the inner loop stops at 3 to pass over alpha.
void srgb_to_linear(float* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) {
            float& v = pixels[4 * i + c];
            // Values up to the threshold, negatives included, take the straight segment, so pow is
            // not given a negative base. 0.5 comes out as about 0.214.
            v = v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
        }
}

void linear_to_srgb(float* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) {
            float& v = pixels[4 * i + c];
            // The threshold is the other curve's divided by 12.92 (0.04045 / 12.92 is about
            // 0.0031308), so a value takes the matching segment on its way back.
            v = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
        }
}

uint16_t half_from_float(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint32_t sign = bits >> 16 & 0x8000;
    const uint32_t exponent = bits >> 23 & 0xff;
    uint32_t mantissa = bits & 0x7fffff;
    // An infinity keeps an empty mantissa. A NaN gets bit 0x200 set, since its payload could lie
    // wholly in the 13 dropped bits and leave an infinity.
    if (exponent == 0xff) return static_cast<uint16_t>(sign | 0x7c00 | (mantissa ? 0x200 | mantissa >> 13 : 0));
    // Changes the exponent's bias from 127 to 15: 1.0 has 127, gives e = 15 and ends as 0x3c00.
    const int e = static_cast<int>(exponent) - 127 + 15;
    if (e >= 31) return static_cast<uint16_t>(sign | 0x7c00);  // too large: infinity
    if (e <= 0) {
        // A denormal half (or zero): the mantissa with its hidden bit, shifted into place and
        // rounded to the nearest even.
        if (e < -10) return static_cast<uint16_t>(sign);
        mantissa |= 0x800000;
        // From 14 to 24 as e goes from 0 to -10. For 2^-24, the smallest denormal, e is -9 and the
        // shift 23, which leaves 1. At e = -10 the shift leaves 0, but rounding can still raise it
        // to 1, so only smaller exponents go straight to zero.
        const unsigned shift = static_cast<unsigned>(14 - e);
        const uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1), midpoint = 1u << (shift - 1);
        // Rounding up from 0x3ff gives 0x400, which is the smallest normal half, so the carry
        // needs no handling.
        const uint32_t rounded = half + (rest > midpoint || (rest == midpoint && (half & 1)));
        return static_cast<uint16_t>(sign | rounded);
    }
    const uint32_t half = static_cast<uint32_t>(e) << 10 | mantissa >> 13;
    // The 13 bits that do not fit; 0x1000 is exactly half a step. 65520 has 0x7bff above and
    // 0x1000 here, a tie with an odd value, so it rounds to 0x7c00, infinity.
    const uint32_t rest = mantissa & 0x1fff;
    // A carry out of the mantissa steps the exponent, up to infinity, as it should.
    const uint32_t rounded = half + (rest > 0x1000 || (rest == 0x1000 && (half & 1)));
    return static_cast<uint16_t>(sign | rounded);
}

// Exact for finite values, as a float holds every finite half.
float float_from_half(uint16_t h) {
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
    const uint32_t exponent = h >> 10 & 0x1f, mantissa = h & 0x3ff;
    uint32_t bits;
    if (exponent == 0x1f) {
        bits = sign | 0x7f800000 | mantissa << 13;
    } else if (exponent != 0) {
        bits = sign | (exponent + 127 - 15) << 23 | mantissa << 13;
    } else {
        // A denormal half is mantissa * 2^-24, which is a normal float, so ldexp finds the
        // exponent the bits lack.
        const float v = std::ldexp(static_cast<float>(mantissa), -24);
        // Negating the float keeps the sign of zero: 0x8000 gives -0.0.
        return sign ? -v : v;
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void write_row_wide(const float* src, uint32_t width, D3DFORMAT format, uint8_t* dst) {
    if (const WideFormat* f = wide_format(format)) {
        const unsigned size = channel_bytes(f->kind);
        for (uint32_t x = 0; x < width; ++x) {
            const float* p = src + 4 * x;
            uint8_t* out = dst + static_cast<size_t>(x) * f->channels * size;
            if (f->luminance) {
                // The same weights as luminance(), but in floats, so that no precision is lost
                // before storing. Alpha is dropped.
                store(0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2], f->kind, out);
                continue;
            }
            for (unsigned c = 0; c < f->channels; ++c) store(p[c], f->kind, out + c * size);
        }
        return;
    }
    // A mask format holds at most 8 bits a channel, so the floats are clamped and rounded to bytes
    // and write_row does the packing.
    std::vector<uint32_t> row(width);
    for (uint32_t x = 0; x < width; ++x) {
        const float* p = src + 4 * x;
        row[x] = to_byte(p[3]) << 24 | to_byte(p[0]) << 16 | to_byte(p[1]) << 8 | to_byte(p[2]);
    }
    write_row(row.data(), width, format, dst);
}

void read_row_wide(const uint8_t* src, uint32_t width, D3DFORMAT format, float* dst) {
    if (const WideFormat* f = wide_format(format)) {
        const unsigned size = channel_bytes(f->kind);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* in = src + static_cast<size_t>(x) * f->channels * size;
            float* p = dst + 4 * x;
            // Set before loading so that channels the format lacks keep 1.0: an R16F texel of 0.25
            // reads as (0.25, 1, 1, 1).
            p[0] = p[1] = p[2] = p[3] = 1.0f;
            if (f->luminance) {
                p[0] = p[1] = p[2] = load(in, f->kind);
                continue;
            }
            for (unsigned c = 0; c < f->channels; ++c) p[c] = load(in + c * size, f->kind);
        }
        return;
    }
    // Starts as zeros, which is what the floats become for a format in neither table, as read_row
    // then writes nothing.
    std::vector<uint32_t> row(width);
    read_row(src, width, format, row.data());
    for (uint32_t x = 0; x < width; ++x) {
        float* p = dst + 4 * x;
        p[0] = (row[x] >> 16 & 0xff) / 255.0f;
        p[1] = (row[x] >> 8 & 0xff) / 255.0f;
        p[2] = (row[x] & 0xff) / 255.0f;
        p[3] = (row[x] >> 24) / 255.0f;
    }
}

void write_row(const uint32_t* src, uint32_t width, D3DFORMAT format, uint8_t* dst) {
    if (is_wide(format)) {
        std::vector<float> row(4 * static_cast<size_t>(width));
        for (uint32_t x = 0; x < width; ++x) {
            row[4 * x] = (src[x] >> 16 & 0xff) / 255.0f;
            row[4 * x + 1] = (src[x] >> 8 & 0xff) / 255.0f;
            row[4 * x + 2] = (src[x] & 0xff) / 255.0f;
            row[4 * x + 3] = (src[x] >> 24) / 255.0f;
        }
        write_row_wide(row.data(), width, format, dst);
        return;
    }
    const PixelFormat* f = pixel_format(format);
    if (!f) return;
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t p = src[x];
        const uint32_t a = p >> 24, r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
        uint32_t v;
        // The weights sum to 256, so the grey stays within 8 bits and white remains 255. The grey
        // goes through r_mask alone.
        if (f->luminance) v = pack(luminance(r, g, b), f->r_mask);
        else v = pack(r, f->r_mask) | pack(g, f->g_mask) | pack(b, f->b_mask);
        // A format's unused bits (the X of X8R8G8B8) are written as ones, as D3DX does.
        const uint32_t used = f->r_mask | f->g_mask | f->b_mask | f->a_mask;
        // Four bytes are a case apart because shifting a 32-bit value by 32 is undefined.
        const uint32_t all = f->bytes == 4 ? 0xffffffffu : (1u << (8 * f->bytes)) - 1;
        // In X1R5G5B5 the used bits are 0x7fff, so black is written as 0x8000.
        v |= pack(a, f->a_mask) | (all & ~used);
        // Lowest byte first, whatever the alignment of dst: 0xf800 is stored as 00 f8.
        for (unsigned i = 0; i < f->bytes; ++i) dst[f->bytes * x + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void write_row_dithered(const uint32_t* src, uint32_t width, uint32_t y, D3DFORMAT format, uint8_t* dst) {
    // Holds each of 0 to 15 once, so any 4 x 4 area meets every threshold, with neighbouring ones
    // far apart.
    static const uint32_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const PixelFormat* f = pixel_format(format);
    // An absent channel has a zero mask and does not count as narrow.
    auto narrow = [](uint32_t mask) { return mask && bits_of(mask) < 8; };
    // Wide and unknown formats have no row in kFormats and leave here too, so f can be used below.
    if (!f || f->luminance || !(narrow(f->r_mask) || narrow(f->g_mask) || narrow(f->b_mask) || narrow(f->a_mask))) {
        write_row(src, width, format, dst);
        return;
    }
    const uint32_t used = f->r_mask | f->g_mask | f->b_mask | f->a_mask;
    const uint32_t all = f->bytes == 4 ? 0xffffffffu : (1u << (8 * f->bytes)) - 1;
    for (uint32_t x = 0; x < width; ++x) {
        // Only the low two bits of x and y matter. Rows written one at a time need their true y,
        // or each would repeat the same thresholds.
        const uint32_t p = src[x], t = kBayer[y & 3][x & 3];
        // One threshold serves all four channels. In a 1-bit alpha, 128 passes for t up to 7, so
        // half the texels come out opaque.
        const uint32_t v = pack_dithered(p >> 16 & 0xff, f->r_mask, t) | pack_dithered(p >> 8 & 0xff, f->g_mask, t) |
                           pack_dithered(p & 0xff, f->b_mask, t) | pack_dithered(p >> 24, f->a_mask, t) | (all & ~used);
        for (unsigned i = 0; i < f->bytes; ++i) dst[f->bytes * x + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void read_row(const uint8_t* src, uint32_t width, D3DFORMAT format, uint32_t* dst) {
    if (is_wide(format)) {
        // Narrowed to 8 bits a channel, clamped to [0, 1]: signed channels lose their negatives.
        std::vector<float> row(4 * static_cast<size_t>(width));
        read_row_wide(src, width, format, row.data());
        for (uint32_t x = 0; x < width; ++x) {
            const float* p = &row[4 * x];
            dst[x] = to_byte(p[3]) << 24 | to_byte(p[0]) << 16 | to_byte(p[1]) << 8 | to_byte(p[2]);
        }
        return;
    }
    const PixelFormat* f = pixel_format(format);
    if (!f) return;
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t v = 0;
        // Assembled lowest byte first, mirroring write_row, so src needs no alignment.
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
