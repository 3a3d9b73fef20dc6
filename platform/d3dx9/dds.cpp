// DDS files: the 128-byte header, then each face's mip levels one after another.
//
// Uncompressed pixels are read through the channel masks of the header's pixel format,
// whatever they are, and each channel is widened to 8 bits; DXT1 to DXT5 blocks are
// decompressed here, so that every picture comes out in the decoders' common form. Formats
// of wide channels (named by their D3DFORMAT number, or by 16-bit and signed masks) are read
// into floating-point pictures as well, which keep what 8 bits cannot. Every
// size is checked against the file before a byte is read, and the claimed dimensions and
// level counts against the loaders' caps before anything is allocated.
#include <d3d9.h>

#include <algorithm>
#include <cstring>

#include "image.h"
#include "pixel_format.h"

namespace d3dx9 {
namespace {

constexpr size_t kHeaderBytes = 128;  // "DDS " and the 124-byte header

// Pixel-format flags.
constexpr uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kRgb = 0x40, kLuminance = 0x20000,
                   kBumpDuDv = 0x80000;
// Caps2 flags.
constexpr uint32_t kCubemap = 0x200, kAllFaces = 0xfc00, kVolume = 0x200000;

constexpr uint32_t fourcc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// D3DFORMAT values of the formats a file can name.
enum : uint32_t {
    kR8G8B8 = 20, kA8R8G8B8 = 21, kX8R8G8B8 = 22, kR5G6B5 = 23, kX1R5G5B5 = 24, kA1R5G5B5 = 25, kA4R4G4B4 = 26,
    kA8 = 28, kX4R4G4B4 = 30, kA8B8G8R8 = 32, kX8B8G8R8 = 33, kL8 = 50, kA8L8 = 51,
};

uint32_t read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct FilePixelFormat {
    uint32_t flags, fourcc, bits, r, g, b, a;
};

// A channel of a pixel through its mask, widened to 8 bits; `missing` when there is none.
uint32_t channel(uint32_t pixel, uint32_t mask, uint32_t missing) {
    if (!mask) return missing;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint32_t max = mask >> shift;
    const uint64_t v = (pixel & mask) >> shift;
    return static_cast<uint32_t>((v * 255 + max / 2) / max);
}

// The D3DFORMAT that an uncompressed pixel format's masks spell, or 0 for another layout.
uint32_t format_of_masks(const FilePixelFormat& f) {
    const bool alpha = f.flags & (kAlphaPixels | kAlphaOnly);
    struct Known {
        uint32_t bits, r, g, b, a, format;
    };
    static const Known kKnown[] = {
        {32, 0xff0000, 0xff00, 0xff, 0xff000000, kA8R8G8B8}, {32, 0xff0000, 0xff00, 0xff, 0, kX8R8G8B8},
        {32, 0xff, 0xff00, 0xff0000, 0xff000000, kA8B8G8R8}, {32, 0xff, 0xff00, 0xff0000, 0, kX8B8G8R8},
        {24, 0xff0000, 0xff00, 0xff, 0, kR8G8B8},           {16, 0xf800, 0x7e0, 0x1f, 0, kR5G6B5},
        {16, 0x7c00, 0x3e0, 0x1f, 0x8000, kA1R5G5B5},        {16, 0x7c00, 0x3e0, 0x1f, 0, kX1R5G5B5},
        {16, 0xf00, 0xf0, 0xf, 0xf000, kA4R4G4B4},           {16, 0xf00, 0xf0, 0xf, 0, kX4R4G4B4},
    };
    if (f.flags & kLuminance) {
        if (f.bits == 8 && f.r == 0xff && !alpha) return kL8;
        if (f.bits == 16 && f.r == 0xff && alpha && f.a == 0xff00) return kA8L8;
        return 0;
    }
    if ((f.flags & kAlphaOnly) && !(f.flags & kRgb)) return f.bits == 8 && f.a == 0xff ? uint32_t(kA8) : 0;
    for (const Known& k : kKnown)
        if (k.bits == f.bits && k.r == f.r && k.g == f.g && k.b == f.b && (alpha ? f.a : 0) == k.a) return k.format;
    return 0;
}

// The wide D3DFORMAT that the masks of a 16-bit-channel or signed pixel format spell, or 0.
uint32_t format_of_wide_masks(const FilePixelFormat& f) {
    if (f.flags & kBumpDuDv) {
        if (f.bits == 16 && f.r == 0xff && f.g == 0xff00) return D3DFMT_V8U8;
        if (f.bits == 32 && f.r == 0xffff && f.g == 0xffff0000) return D3DFMT_V16U16;
        if (f.bits == 32 && f.r == 0xff && f.g == 0xff00 && f.b == 0xff0000 && f.a == 0xff000000) return D3DFMT_Q8W8V8U8;
        return 0;
    }
    if ((f.flags & kLuminance) && f.bits == 16 && f.r == 0xffff && !(f.flags & kAlphaPixels)) return D3DFMT_L16;
    if ((f.flags & kRgb) && f.bits == 32 && f.r == 0xffff && f.g == 0xffff0000 && f.b == 0 &&
        !(f.flags & kAlphaPixels))
        return D3DFMT_G16R16;
    return 0;
}

void decode_pixels(const uint8_t* src, uint32_t width, uint32_t height, const FilePixelFormat& f, uint32_t* dst) {
    const uint32_t bytes = f.bits / 8;
    const bool luminance = f.flags & kLuminance;
    const bool rgb = f.flags & kRgb;
    const uint32_t a_mask = (f.flags & (kAlphaPixels | kAlphaOnly)) ? f.a : 0;
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i) {
        uint32_t p = 0;
        for (uint32_t k = 0; k < bytes; ++k) p |= uint32_t(src[i * bytes + k]) << (8 * k);
        const uint32_t a = channel(p, a_mask, 255);
        uint32_t r = 0, g = 0, b = 0;
        if (luminance) {
            r = g = b = channel(p, f.r, 0);
        } else if (rgb) {
            r = channel(p, f.r, 0);
            g = channel(p, f.g, 0);
            b = channel(p, f.b, 0);
        }
        dst[i] = a << 24 | r << 16 | g << 8 | b;
    }
}

// ---- DXT blocks --------------------------------------------------------------------------

uint32_t expand565(uint16_t c) {
    const uint32_t r = c >> 11 & 0x1f, g = c >> 5 & 0x3f, b = c & 0x1f;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

uint32_t mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t v = ((a >> shift & 0xff) * wa + (b >> shift & 0xff) * wb + (wa + wb) / 2) / (wa + wb);
        out |= v << shift;
    }
    return out;
}

// The 16 colours of a colour block, alpha 255 (or 0 for DXT1's transparent index).
void color_block(const uint8_t* block, bool dxt1, uint32_t* out) {
    const uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    uint32_t palette[4];
    palette[0] = 0xff000000u | expand565(c0);
    palette[1] = 0xff000000u | expand565(c1);
    // DXT1 has a three-colour mode with transparent black when c0 <= c1; the colour blocks
    // of DXT2 to DXT5 always have four colours.
    if (c0 > c1 || !dxt1) {
        palette[2] = 0xff000000u | mix(palette[0], palette[1], 2, 1);
        palette[3] = 0xff000000u | mix(palette[0], palette[1], 1, 2);
    } else {
        palette[2] = 0xff000000u | mix(palette[0], palette[1], 1, 1);
        palette[3] = 0;
    }
    const uint32_t indices = read32(block + 4);
    for (int i = 0; i < 16; ++i) out[i] = palette[indices >> (2 * i) & 3];
}

void explicit_alpha_block(const uint8_t* block, uint32_t* out) {
    for (int i = 0; i < 16; ++i) {
        const uint32_t a = block[i / 2] >> (4 * (i & 1)) & 0xf;
        out[i] = (out[i] & 0xffffff) | (a * 17) << 24;
    }
}

void interpolated_alpha_block(const uint8_t* block, uint32_t* out) {
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t palette[8] = {a0, a1};
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    uint64_t bits = 0;
    for (int k = 0; k < 6; ++k) bits |= uint64_t(block[2 + k]) << (8 * k);
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0xffffff) | palette[bits >> (3 * i) & 7] << 24;
}

void decode_blocks(const uint8_t* src, uint32_t width, uint32_t height, uint32_t format, uint32_t* dst,
                   ptrdiff_t pitch = 0) {
    const uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    const size_t block_bytes = format == fourcc('D', 'X', 'T', '1') ? 8 : 16;
    if (pitch == 0) pitch = static_cast<ptrdiff_t>(bw * block_bytes);
    for (uint32_t by = 0; by < bh; ++by) {
        for (uint32_t bx = 0; bx < bw; ++bx) {
            const uint8_t* block = src + by * pitch + bx * block_bytes;
            uint32_t texels[16];
            if (block_bytes == 8) {
                color_block(block, true, texels);
            } else {
                color_block(block + 8, false, texels);
                if (format == fourcc('D', 'X', 'T', '2') || format == fourcc('D', 'X', 'T', '3'))
                    explicit_alpha_block(block, texels);
                else
                    interpolated_alpha_block(block, texels);
            }
            for (uint32_t y = 0; y < 4 && by * 4 + y < height; ++y)
                for (uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
                    dst[size_t(by * 4 + y) * width + bx * 4 + x] = texels[y * 4 + x];
        }
    }
}

}  // namespace

void decode_block_rows(const uint8_t* src, ptrdiff_t pitch, uint32_t width, uint32_t height, D3DFORMAT format,
                       uint32_t* dst) {
    decode_blocks(src, width, height, format, dst, pitch);
}

// The bytes a pixel of a format named by its number in a DDS file's code takes, or 0 for a
// code that names none of those formats.
uint32_t numeric_code_bytes(uint32_t code) {
    switch (code) {
    case D3DFMT_R16F: return 2;
    case D3DFMT_G16R16F:
    case D3DFMT_R32F: return 4;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_Q16W16V16U16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F: return 8;
    case D3DFMT_L16:
    case D3DFMT_V8U8: return 2;
    case D3DFMT_G16R16:
    case D3DFMT_V16U16:
    case D3DFMT_Q8W8V8U8: return 4;
    case D3DFMT_A32B32G32R32F: return 16;
    default: return 0;
    }
}

bool is_dds(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, "DDS ", 4) == 0; }

DecodeError decode_dds(const uint8_t* data, size_t size, Image* out, bool header_only) {
    if (size < kHeaderBytes) return DecodeError::truncated;
    const uint8_t* h = data + 4;
    if (read32(h) != 124 || read32(h + 72) != 32) return DecodeError::malformed;
    const uint32_t height = read32(h + 8), width = read32(h + 12), claimed_depth = read32(h + 20);
    const uint32_t claimed_levels = read32(h + 24);
    const FilePixelFormat f = {read32(h + 76), read32(h + 80), read32(h + 84), read32(h + 88),
                           read32(h + 92), read32(h + 96), read32(h + 100)};
    const uint32_t caps2 = read32(h + 108);
    if (width == 0 || height == 0) return DecodeError::malformed;
    if (width > kMaxImageSide || height > kMaxImageSide || uint64_t(width) * height > kMaxImagePixels)
        return DecodeError::too_large;
    const bool volume = caps2 & kVolume;
    const uint32_t depth = volume ? std::max(claimed_depth, 1u) : 1u;
    if (depth > kMaxImageSide || uint64_t(width) * height * depth > kMaxImagePixels) return DecodeError::too_large;
    uint32_t faces = 1;
    if (!volume && (caps2 & kCubemap)) {
        // Only whole cubes, of square faces.
        if ((caps2 & kAllFaces) != kAllFaces || width != height) return DecodeError::unsupported;
        faces = 6;
    }

    uint32_t format = 0;
    bool compressed = false;
    bool has_alpha = false;
    uint32_t pixel_bytes = f.bits / 8;
    if ((f.flags & kFourCC) && numeric_code_bytes(f.fourcc) != 0) {
        // A code that is a D3DFORMAT's number (floating-point, 16-bit and signed channels).
        format = f.fourcc;
        pixel_bytes = numeric_code_bytes(f.fourcc);
        has_alpha = f.fourcc == D3DFMT_A16B16G16R16 || f.fourcc == D3DFMT_A16B16G16R16F ||
                    f.fourcc == D3DFMT_A32B32G32R32F;
    } else if (f.flags & kFourCC) {
        switch (f.fourcc) {
            case fourcc('D', 'X', 'T', '1'):
            case fourcc('D', 'X', 'T', '2'):
            case fourcc('D', 'X', 'T', '3'):
            case fourcc('D', 'X', 'T', '4'):
            case fourcc('D', 'X', 'T', '5'):
                format = f.fourcc;
                compressed = true;
                has_alpha = true;
                break;
            default:
                return DecodeError::unsupported;
        }
    } else if (const uint32_t wide_format = format_of_wide_masks(f)) {
        format = wide_format;
        has_alpha = format == D3DFMT_Q8W8V8U8;
    } else {
        if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) return DecodeError::unsupported;
        if (!(f.flags & (kRgb | kLuminance | kAlphaOnly))) return DecodeError::unsupported;
        // A mask wider than the pixel would read bits it does not have.
        const uint64_t limit = f.bits == 32 ? 0xffffffffull : (1ull << f.bits) - 1;
        if (f.r > limit || f.g > limit || f.b > limit || f.a > limit) return DecodeError::malformed;
        format = format_of_masks(f);
        has_alpha = (f.flags & (kAlphaPixels | kAlphaOnly)) && f.a;
    }

    // The levels the file claims, up to a full chain; each must be in the file.
    const uint32_t full = full_mip_count(std::max(width, depth), std::max(height, depth));
    const uint32_t levels = std::min(std::max(claimed_levels, 1u), full);
    uint64_t bytes = 0, pixels = 0;
    for (uint32_t level = 0; level < levels; ++level) {
        const uint64_t w = mip_size(width, level), hh = mip_size(height, level), d = mip_size(depth, level);
        bytes += d * (compressed ? ((w + 3) / 4) * ((hh + 3) / 4) * (format == fourcc('D', 'X', 'T', '1') ? 8 : 16)
                                 : w * hh * pixel_bytes);
        pixels += w * hh * d;
    }
    if (pixels * faces > 2 * kMaxImagePixels) return DecodeError::too_large;
    if (bytes * faces > size - kHeaderBytes) return DecodeError::truncated;

    out->width = width;
    out->height = height;
    out->file_format = FileFormat::dds;
    out->has_alpha = has_alpha;
    out->layout = has_alpha ? SourceLayout::a8r8g8b8 : SourceLayout::x8r8g8b8;
    out->mip_levels = levels;
    out->faces = faces;
    out->depth = depth;
    out->volume = volume;
    out->d3d_format = format;
    out->pixels.clear();
    out->more.clear();
    if (header_only) return DecodeError::none;

    const uint8_t* at = data + kHeaderBytes;
    const bool wide = !compressed && is_wide(static_cast<D3DFORMAT>(format));
    out->wide.clear();
    out->more.reserve(size_t(faces) * levels - 1);
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            const uint32_t w = mip_size(width, level), hh = mip_size(height, level);
            for (uint32_t slice = 0; slice < mip_size(depth, level); ++slice) {
                std::vector<uint32_t> picture(size_t(w) * hh);
                if (compressed) {
                    decode_blocks(at, w, hh, format, picture.data());
                    at += size_t((w + 3) / 4) * ((hh + 3) / 4) * (format == fourcc('D', 'X', 'T', '1') ? 8 : 16);
                } else if (wide) {
                    std::vector<float> floats(size_t(w) * hh * 4);
                    read_row_wide(at, w * hh, static_cast<D3DFORMAT>(format), floats.data());
                    read_row(at, w * hh, static_cast<D3DFORMAT>(format), picture.data());
                    out->wide.push_back(std::move(floats));
                    at += size_t(w) * hh * pixel_bytes;
                } else {
                    decode_pixels(at, w, hh, f, picture.data());
                    at += size_t(w) * hh * (f.bits / 8);
                }
                if (face == 0 && level == 0 && slice == 0)
                    out->pixels = std::move(picture);
                else
                    out->more.push_back(std::move(picture));
            }
        }
    }
    return DecodeError::none;
}

}  // namespace d3dx9
