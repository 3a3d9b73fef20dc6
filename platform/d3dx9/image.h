// Images from files, for the texture loaders: decoding into 32-bit pixels and resampling.
//
// Every decoder produces the same form, whatever the file held: rows of D3DCOLOR values
// (0xAARRGGBB, which in memory is D3DFMT_A8R8G8B8's B, G, R, A), the top row of the picture
// first. Decoders never trust the file: every read is checked against its size and the
// claimed dimensions are capped before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d3dx9 {

// The largest picture the loaders accept: a side of 16384 and 2^26 pixels (256 MiB decoded).
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;

// The kind of file, in D3DXIMAGE_FILEFORMAT's numbering.
enum class FileFormat : uint32_t { bmp = 0, jpg = 1, tga = 2, png = 3, dds = 4, ppm = 5, dib = 6, hdr = 7, pfm = 8 };

// How the file stores its pixels, which decides the texture format chosen from it.
enum class SourceLayout {
    palette,    // 1, 4 or 8 bits through a palette
    x1r5g5b5,
    r5g6b5,
    a1r5g5b5,
    a4r4g4b4,
    r8g8b8,
    x8r8g8b8,
    a8r8g8b8,
    l8,         // grey
    a8l8,       // grey with alpha
};

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    FileFormat file_format = FileFormat::bmp;
    SourceLayout layout = SourceLayout::x8r8g8b8;
    bool has_alpha = false;
    std::vector<uint32_t> pixels;  // width * height, top row first
    // A file of more than one picture (a DDS with mip levels, or a cube): the levels of each
    // face, halved each time; `more` holds every picture but the first, face by face, each
    // face's levels in order. The file's own D3DFORMAT, when it names one, or 0.
    uint32_t mip_levels = 1;
    uint32_t faces = 1;
    // A volume DDS: its depth, halved each level as the sides are, and `more` holding its
    // slices level by level, front first (the first slice is `pixels`).
    uint32_t depth = 1;
    bool volume = false;
    std::vector<std::vector<uint32_t>> more;
    uint32_t d3d_format = 0;
    // A file of floating-point or 16-bit channels: every picture again, in the order of
    // `pixels` and `more`, as four floats (R, G, B, A) a pixel, which the 32-bit pixels only
    // approximate; empty for other files.
    std::vector<std::vector<float>> wide;

    const std::vector<uint32_t>& picture(uint32_t face, uint32_t level) const {
        const uint32_t index = face * mip_levels + level;
        return index == 0 ? pixels : more[index - 1];
    }
    const std::vector<uint32_t>& slice(uint32_t level, uint32_t z) const {
        uint32_t index = z;
        for (uint32_t l = 0; l < level; ++l) index += depth >> l ? depth >> l : 1;
        return index == 0 ? pixels : more[index - 1];
    }
};

// The kinds of failure; the loaders turn each into D3DXERR_INVALIDDATA.
enum class DecodeError { none, truncated, malformed, unsupported, too_large };

// Whether the bytes start like a bitmap file ("BM").
bool is_bmp(const uint8_t* data, size_t size);

// Decodes a bitmap file: BITMAPCOREHEADER, BITMAPINFOHEADER and its V4/V5 extensions;
// 1, 4, 8 bits with a palette, 16, 24 and 32 bits; BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS and
// BI_ALPHABITFIELDS; bottom-up and top-down rows. With `header_only`, stops after the
// header's checks and leaves `pixels` empty.
DecodeError decode_bmp(const uint8_t* data, size_t size, Image* out, bool header_only = false);

// Whether the bytes start like a DDS file ("DDS ").
bool is_dds(const uint8_t* data, size_t size);

// Decodes a DDS file: uncompressed RGB, luminance and alpha pixels of any masks up to 32
// bits, DXT1 to DXT5 blocks, decompressed, and the floating-point, 16-bit and signed formats
// a file names by their D3DFORMAT numbers (into `wide` as well); its mip levels, and the six
// faces of a cube.
DecodeError decode_dds(const uint8_t* data, size_t size, Image* out, bool header_only = false);

// Decodes any file the texture loaders read: a bitmap or a DDS file here, PNG, JPEG, TGA,
// PPM/PGM and Radiance HDR through stb_image.
DecodeError decode_image(const uint8_t* data, size_t size, Image* out, bool header_only = false);

// The resampling filters, in D3DX_FILTER_* numbering (the low byte of a filter value).
enum class Filter : uint32_t { none = 1, point = 2, linear = 3, triangle = 4, box = 5 };

// The filter kind of a D3DX_FILTER_* argument (D3DX_DEFAULT standing for `fallback`), or
// false for one that names none or unknown flags. Mirroring is accepted and not applied; the
// loaders and D3DXFilterTexture apply the dithering and sRGB flags themselves. A mip filter's bits 26 to 31 (levels of a DDS file to skip)
// are let through.
bool filter_of(uint32_t value, uint32_t fallback, Filter* out, bool mip);

// Resamples `src` (sw x sh) to dw x dh. `none` copies the overlapping top-left corner and
// leaves transparent black elsewhere; `point` takes the nearest pixel; `linear`, `triangle`
// and `box` average each destination pixel's footprint, weighted by area, which is the 2 x 2
// mean when halving.
std::vector<uint32_t> resample(const uint32_t* src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh,
                               Filter filter);

// The same for floating-point pixels, four floats (R, G, B, A) a pixel, unclamped.
std::vector<float> resample_wide(const float* src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, Filter filter);

// Reads a row of texels of a D3DFORMAT that the texture loaders write (32-, 16- and 8-bit RGB,
// luminance and alpha layouts) as 0xAARRGGBB, alpha opaque where the format has none; false
// for any other format.
bool read_texels(const void* row, uint32_t width, uint32_t d3d_format, uint32_t* out);

// The number of levels of a full mip chain down to 1 x 1.
uint32_t full_mip_count(uint32_t width, uint32_t height);

// The size of level `level` below `size`: halved each level, never below 1.
inline uint32_t mip_size(uint32_t size, uint32_t level) {
    uint32_t s = level >= 32 ? 0 : size >> level;
    return s ? s : 1;
}

}  // namespace d3dx9
