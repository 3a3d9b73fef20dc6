// Image files other than bitmaps, through stb_image, and the resampling behind texture sizes
// and mip chains.
//
// The file's kind is told from its first bytes (a TGA has no signature, so it is what is left
// over); stb_image is built here for those kinds only, from memory, with the same size caps
// as the bitmap decoder. Resampling averages each destination pixel's footprint by area, so
// halving gives the exact 2 x 2 box mean the mip chain needs and other ratios stay smooth.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include <d3dx9.h>

#include "image.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_HDR
#define STBI_ONLY_PNM
#define STBI_MAX_DIMENSIONS 16384
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace d3dx9 {
namespace {

bool starts_with(const uint8_t* data, size_t size, const char* magic) {
    size_t n = std::strlen(magic);
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// Whether the width, height and maximum of a PNM header each have at most nine digits:
// stb_image reads them into an int without a check.
bool pnm_numbers_fit(const uint8_t* data, size_t size) {
    size_t at = 2;
    for (int number = 0; number < 3; ++number) {
        for (;;) {
            while (at < size && std::isspace(data[at])) ++at;
            if (at >= size || data[at] != '#') break;
            while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
        }
        size_t digits = 0;
        while (at < size && std::isdigit(data[at])) ++at, ++digits;
        if (digits > 9) return false;
        if (digits == 0) return true;  // not a number: stb_image refuses the file itself
    }
    return true;
}

// Whether a TGA file is long enough for the picture its header claims: stb_image reads zeros
// past the end of the data, so that a 20-byte file could make a picture of 2^26 pixels.
// A run-length packet gives at most 128 pixels for its 2 bytes or more.
bool tga_data_suffices(const uint8_t* data, size_t size) {
    if (size < 18) return false;  // not even the header
    const uint64_t width = data[12] | data[13] << 8, height = data[14] | data[15] << 8;
    const uint64_t pixel_bytes = (data[16] + 7u) / 8u;
    const uint64_t map_bytes = (data[5] | data[6] << 8) * ((data[7] + 7u) / 8u);
    const uint64_t header = 18 + data[0] + (data[1] ? map_bytes : 0);
    if (size < header) return false;
    const uint64_t rest = size - header;
    const uint64_t pixels = width * height;
    return data[2] >= 9 ? pixels <= 64 * rest : pixels * pixel_bytes <= rest;
}

// Whether every Huffman table of a JPEG file holds at most 256 codes: stb_image writes the
// code lengths of a table into 257 bytes without counting them first. The segments are walked
// as a decoder walks them; entropy-coded data ends at the first marker that is no restart.
// stb_image takes any file that starts with 0xFF, more 0xFF, then 0xD8 for a JPEG, whatever
// kind the loader took it for, so every file handed to it is walked.
bool jpeg_tables_fit(const uint8_t* data, size_t size) {
    size_t at = 1;
    if (size == 0 || data[0] != 0xFF) return true;
    while (at < size && data[at] == 0xFF) ++at;
    if (at >= size || data[at] != 0xD8) return true;
    ++at;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) {  // entropy-coded data: on to the next real marker
            ++at;
            continue;
        }
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF || marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += marker == 0xFF ? 1 : 2;  // fill, stuffing and markers without a length
            continue;
        }
        if (marker == 0xD9) return true;
        const size_t length = static_cast<size_t>(data[at + 2]) << 8 | data[at + 3];
        if (marker == 0xC4) {
            // As stb_image reads it: tables until the segment's length is used up, each read
            // whole even where it runs past the segment, and zeros past the end of the file.
            auto byte = [&](size_t i) -> size_t { return i < size ? data[i] : 0; };
            size_t t = at + 4;
            for (long left = static_cast<long>(length) - 2; left > 0;) {
                size_t codes = 0;
                for (int i = 1; i <= 16; ++i) codes += byte(t + i);
                if (codes > 256) return false;
                t += 17 + codes;
                left -= static_cast<long>(17 + codes);
            }
        }
        if (length < 2) return true;  // stb_image refuses it itself
        at += 2 + length;
    }
    return true;
}

// Whether a PNG file is whole chunks that fit in it, with no empty image data: stb_image grows
// its buffer to a chunk's claimed length, up to gigabytes, before it finds that the data is
// not there, and copies an empty first IDAT chunk into a buffer it has not made.
bool png_chunks_fit(const uint8_t* data, size_t size) {
    if (!starts_with(data, size, "\x89PNG\r\n\x1a\n")) return true;
    size_t at = 8;
    while (at < size) {
        if (size - at < 12) return false;
        const size_t length = static_cast<size_t>(data[at]) << 24 | static_cast<size_t>(data[at + 1]) << 16 |
                              static_cast<size_t>(data[at + 2]) << 8 | data[at + 3];
        if (length > size - at - 12) return false;
        if (length == 0 && std::memcmp(data + at + 4, "IDAT", 4) == 0) return false;
        at += 12 + length;
    }
    return true;
}

// How a PNG, TGA or Radiance file stores its pixels, from its header, where stb_image's
// channel count does not say it: a palette, 16 bits a channel (PNG), 15 and 16 bits a pixel
// (TGA), floating-point colour (Radiance).
// Both keep their whole values in the image's floating-point pictures as well.
void describe_storage(const uint8_t* data, size_t size, Image* out) {
    // A Radiance file holds floating-point colour, which stb_image's 8-bit pixels only
    // approximate.
    if (out->file_format == FileFormat::hdr) out->d3d_format = D3DFMT_A32B32G32R32F;
    if (out->file_format == FileFormat::png && size >= 26) {
        const uint8_t depth = data[24], colour = data[25];
        if (colour == 3) out->layout = SourceLayout::palette;
        else if (depth == 16 && colour == 0) out->d3d_format = D3DFMT_L16;
        else if (depth == 16) out->d3d_format = D3DFMT_A16B16G16R16;
    } else if (out->file_format == FileFormat::tga && size >= 18) {
        const uint8_t type = data[2] & ~8u, bits = data[16], alpha_bits = data[17] & 0x0f;
        if (type == 1) out->layout = SourceLayout::palette;
        else if (type == 2 && bits == 15) out->layout = SourceLayout::x1r5g5b5;
        else if (type == 2 && bits == 16) out->layout = alpha_bits ? SourceLayout::a1r5g5b5 : SourceLayout::x1r5g5b5;
    }
}

DecodeError decode_with_stb(const uint8_t* data, size_t size, FileFormat format, Image* out, bool header_only) {
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return DecodeError::too_large;
    const int length = static_cast<int>(size);
    if (!jpeg_tables_fit(data, size) || !png_chunks_fit(data, size)) return DecodeError::malformed;
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) return DecodeError::malformed;
    if (w <= 0 || h <= 0) return DecodeError::malformed;
    if (static_cast<uint32_t>(w) > kMaxImageSide || static_cast<uint32_t>(h) > kMaxImageSide ||
        static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kMaxImagePixels) {
        return DecodeError::too_large;
    }
    out->width = static_cast<uint32_t>(w);
    out->height = static_cast<uint32_t>(h);
    out->file_format = format;
    out->has_alpha = channels == 2 || channels == 4;
    out->layout = channels == 1   ? SourceLayout::l8
                  : channels == 2 ? SourceLayout::a8l8
                  : channels == 3 ? SourceLayout::r8g8b8
                                  : SourceLayout::a8r8g8b8;
    describe_storage(data, size, out);
    out->pixels.clear();
    out->wide.clear();
    if (header_only) return DecodeError::none;

    // The file's own channels, widened here: stb_image's conversion to four channels overruns
    // its buffer on 16-bit PNM files.
    int lw = 0, lh = 0, lc = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, length, &lw, &lh, &lc, 0);
    if (!pixels) return DecodeError::malformed;
    if (lw != w || lh != h || lc < 1 || lc > 4) {
        stbi_image_free(pixels);
        return DecodeError::malformed;
    }
    out->pixels.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < out->pixels.size(); ++i) {
        const stbi_uc* p = pixels + static_cast<size_t>(lc) * i;
        const uint32_t r = p[0], g = lc >= 3 ? p[1] : p[0], b = lc >= 3 ? p[2] : p[0];
        const uint32_t a = lc == 2 ? p[1] : lc == 4 ? p[3] : 255;
        out->pixels[i] = a << 24 | r << 16 | g << 8 | b;
    }
    stbi_image_free(pixels);
    // A Radiance file's colours and a 16-bit PNG's channels, kept whole beside the 8-bit ones.
    if (format == FileFormat::hdr || (format == FileFormat::png && stbi_is_16_bit_from_memory(data, length))) {
        std::vector<float> wide(out->pixels.size() * 4);
        int fw = 0, fh = 0, fc = 0;
        void* loaded = nullptr;
        if (format == FileFormat::hdr) loaded = stbi_loadf_from_memory(data, length, &fw, &fh, &fc, 0);
        else loaded = stbi_load_16_from_memory(data, length, &fw, &fh, &fc, 0);
        if (!loaded) return DecodeError::malformed;
        const bool ok = fw == w && fh == h && fc >= 1 && fc <= 4;
        for (size_t i = 0; ok && i < out->pixels.size(); ++i) {
            float v[4];
            for (int c = 0; c < fc; ++c) {
                const size_t at = static_cast<size_t>(fc) * i + c;
                v[c] = format == FileFormat::hdr ? static_cast<const float*>(loaded)[at]
                                                 : static_cast<const uint16_t*>(loaded)[at] / 65535.0f;
            }
            float* p = &wide[4 * i];
            p[0] = v[0];
            p[1] = fc >= 3 ? v[1] : v[0];
            p[2] = fc >= 3 ? v[2] : v[0];
            p[3] = fc == 2 ? v[1] : fc == 4 ? v[3] : 1.0f;
        }
        stbi_image_free(loaded);
        if (!ok) return DecodeError::malformed;
        out->wide.clear();
        out->wide.push_back(std::move(wide));
    }
    return DecodeError::none;
}

uint8_t channel(uint32_t pixel, int c) { return static_cast<uint8_t>(pixel >> (8 * c)); }

// The part of source pixel i, [i * d, (i + 1) * d), that destination pixel x, [x * s, (x + 1) * s),
// covers, in units of 1 / d source pixels.
uint64_t overlap(uint64_t i, uint64_t x, uint64_t s, uint64_t d) {
    uint64_t lo = std::max(i * d, x * s);
    uint64_t hi = std::min((i + 1) * d, (x + 1) * s);
    return hi > lo ? hi - lo : 0;
}

std::vector<uint32_t> resample_area(const uint32_t* src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh) {
    std::vector<uint32_t> dst(static_cast<size_t>(dw) * dh);
    std::vector<double> rows(static_cast<size_t>(sw) * 4);
    const double total = static_cast<double>(sw) * sh;
    for (uint32_t y = 0; y < dh; ++y) {
        std::fill(rows.begin(), rows.end(), 0.0);
        uint64_t first = static_cast<uint64_t>(y) * sh / dh;
        uint64_t last = (static_cast<uint64_t>(y + 1) * sh - 1) / dh;
        for (uint64_t i = first; i <= last && i < sh; ++i) {
            double wy = static_cast<double>(overlap(i, y, sh, dh));
            const uint32_t* row = src + i * sw;
            for (uint32_t x = 0; x < sw; ++x) {
                for (int c = 0; c < 4; ++c) rows[4 * x + c] += wy * channel(row[x], c);
            }
        }
        for (uint32_t x = 0; x < dw; ++x) {
            double sum[4] = {0, 0, 0, 0};
            uint64_t fx = static_cast<uint64_t>(x) * sw / dw;
            uint64_t lx = (static_cast<uint64_t>(x + 1) * sw - 1) / dw;
            for (uint64_t j = fx; j <= lx && j < sw; ++j) {
                double wx = static_cast<double>(overlap(j, x, sw, dw));
                for (int c = 0; c < 4; ++c) sum[c] += wx * rows[4 * j + c];
            }
            uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c) {
                double v = std::floor(sum[c] / total + 0.5);
                pixel |= static_cast<uint32_t>(v > 255 ? 255 : v) << (8 * c);
            }
            dst[static_cast<size_t>(y) * dw + x] = pixel;
        }
    }
    return dst;
}

}  // namespace

DecodeError decode_image(const uint8_t* data, size_t size, Image* out, bool header_only) {
    if (size == 0) return DecodeError::truncated;
    if (is_bmp(data, size)) return decode_bmp(data, size, out, header_only);
    if (starts_with(data, size, "\x89PNG")) return decode_with_stb(data, size, FileFormat::png, out, header_only);
    if (starts_with(data, size, "\xff\xd8\xff")) return decode_with_stb(data, size, FileFormat::jpg, out, header_only);
    if (starts_with(data, size, "#?RADIANCE") || starts_with(data, size, "#?RGBE")) {
        return decode_with_stb(data, size, FileFormat::hdr, out, header_only);
    }
    if (starts_with(data, size, "P5") || starts_with(data, size, "P6")) {
        if (!pnm_numbers_fit(data, size)) return DecodeError::malformed;
        return decode_with_stb(data, size, FileFormat::ppm, out, header_only);
    }
    if (is_dds(data, size)) return decode_dds(data, size, out, header_only);
    if (!tga_data_suffices(data, size)) return DecodeError::malformed;
    return decode_with_stb(data, size, FileFormat::tga, out, header_only);
}

std::vector<uint32_t> resample(const uint32_t* src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh,
                               Filter filter) {
    if (sw == dw && sh == dh) return std::vector<uint32_t>(src, src + static_cast<size_t>(sw) * sh);
    switch (filter) {
        case Filter::none: {
            std::vector<uint32_t> dst(static_cast<size_t>(dw) * dh, 0);
            for (uint32_t y = 0; y < std::min(sh, dh); ++y) {
                std::memcpy(&dst[static_cast<size_t>(y) * dw], src + static_cast<size_t>(y) * sw,
                            sizeof(uint32_t) * std::min(sw, dw));
            }
            return dst;
        }
        case Filter::point: {
            std::vector<uint32_t> dst(static_cast<size_t>(dw) * dh);
            for (uint32_t y = 0; y < dh; ++y) {
                uint64_t sy = (2 * static_cast<uint64_t>(y) + 1) * sh / (2 * static_cast<uint64_t>(dh));
                for (uint32_t x = 0; x < dw; ++x) {
                    uint64_t sx = (2 * static_cast<uint64_t>(x) + 1) * sw / (2 * static_cast<uint64_t>(dw));
                    dst[static_cast<size_t>(y) * dw + x] = src[sy * sw + sx];
                }
            }
            return dst;
        }
        case Filter::linear:
        case Filter::triangle:
        case Filter::box:
            break;
    }
    return resample_area(src, sw, sh, dw, dh);
}

std::vector<float> resample_wide(const float* src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh,
                                 Filter filter) {
    const size_t n = static_cast<size_t>(dw) * dh * 4;
    if (sw == dw && sh == dh) return std::vector<float>(src, src + n);
    std::vector<float> dst(n, 0.0f);
    if (filter == Filter::none) {
        for (uint32_t y = 0; y < std::min(sh, dh); ++y)
            std::memcpy(&dst[static_cast<size_t>(y) * dw * 4], src + static_cast<size_t>(y) * sw * 4,
                        sizeof(float) * 4 * std::min(sw, dw));
        return dst;
    }
    if (filter == Filter::point) {
        for (uint32_t y = 0; y < dh; ++y) {
            uint64_t sy = (2 * static_cast<uint64_t>(y) + 1) * sh / (2 * static_cast<uint64_t>(dh));
            for (uint32_t x = 0; x < dw; ++x) {
                uint64_t sx = (2 * static_cast<uint64_t>(x) + 1) * sw / (2 * static_cast<uint64_t>(dw));
                std::memcpy(&dst[(static_cast<size_t>(y) * dw + x) * 4], src + (sy * sw + sx) * 4, sizeof(float) * 4);
            }
        }
        return dst;
    }
    // The area average of resample_area, in floating point throughout.
    const double total = static_cast<double>(sw) * sh;
    std::vector<double> rows(static_cast<size_t>(sw) * 4);
    for (uint32_t y = 0; y < dh; ++y) {
        std::fill(rows.begin(), rows.end(), 0.0);
        const uint64_t first = static_cast<uint64_t>(y) * sh / dh;
        const uint64_t last = (static_cast<uint64_t>(y + 1) * sh - 1) / dh;
        for (uint64_t i = first; i <= last && i < sh; ++i) {
            const double wy = static_cast<double>(overlap(i, y, sh, dh));
            const float* row = src + i * sw * 4;
            for (size_t k = 0; k < rows.size(); ++k) rows[k] += wy * row[k];
        }
        for (uint32_t x = 0; x < dw; ++x) {
            double sum[4] = {0, 0, 0, 0};
            const uint64_t fx = static_cast<uint64_t>(x) * sw / dw;
            const uint64_t lx = (static_cast<uint64_t>(x + 1) * sw - 1) / dw;
            for (uint64_t j = fx; j <= lx && j < sw; ++j) {
                const double wx = static_cast<double>(overlap(j, x, sw, dw));
                for (int c = 0; c < 4; ++c) sum[c] += wx * rows[4 * j + c];
            }
            for (int c = 0; c < 4; ++c) dst[(static_cast<size_t>(y) * dw + x) * 4 + c] = static_cast<float>(sum[c] / total);
        }
    }
    return dst;
}

uint32_t full_mip_count(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

bool filter_of(uint32_t value, uint32_t fallback, Filter* out, bool mip) {
    constexpr uint32_t kFilterFlags = D3DX_FILTER_MIRROR | D3DX_FILTER_DITHER | D3DX_FILTER_DITHER_DIFFUSION |
                                      D3DX_FILTER_SRGB;
    if (value == D3DX_DEFAULT) value = fallback;
    const uint32_t kind = value & 0xff;
    const uint32_t rest = value & ~0xffu & (mip ? 0x03ffffffu : 0xffffffffu);
    if (kind < D3DX_FILTER_NONE || kind > D3DX_FILTER_BOX || (rest & ~kFilterFlags) != 0) return false;
    *out = static_cast<Filter>(kind);
    return true;
}

}  // namespace d3dx9
