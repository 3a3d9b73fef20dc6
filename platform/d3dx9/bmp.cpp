// The bitmap (.bmp) decoder.
//
// A bitmap is a 14-byte file header, an info header whose size tells its version (12 for the
// old core header, 40 for BITMAPINFOHEADER, 52 and 56 with colour masks inside, 108 and 124
// for V4 and V5), optional colour masks, a palette for 8 bits and fewer, and the pixel rows,
// bottom row first unless the height is negative, each padded to four bytes; RLE8 and RLE4
// code the rows as runs instead. Every read is checked against the file's real size; the
// size fields of the headers are never trusted for that.
#include <bit>

#include "image.h"

namespace d3dx9 {
namespace {

constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitfields = 3;
constexpr uint32_t kJpeg = 4;
constexpr uint32_t kPng = 5;
constexpr uint32_t kAlphaBitfields = 6;

constexpr size_t kFileHeaderSize = 14;

uint32_t rd16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// One colour channel given by a bit mask.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    uint32_t read(uint32_t pixel) const {
        if (bits == 0) return 0;
        uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) return v >> (bits - 8);
        uint32_t max = (1u << bits) - 1;
        return (v * 255 + max / 2) / max;
    }
};

// False when the mask's bits are not one contiguous run.
bool make_channel(uint32_t mask, Channel* out) {
    out->mask = mask;
    if (mask == 0) return true;
    out->shift = std::countr_zero(mask);
    out->bits = std::popcount(mask);
    uint32_t run = mask >> out->shift;
    return (run & (run + 1)) == 0;
}

struct Header {
    uint32_t offset = 0;       // of the pixel data
    uint32_t header_size = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool top_down = false;
    uint32_t bits = 0;
    uint32_t compression = kRgb;
    uint32_t image_size = 0;
    uint32_t colours_used = 0;
    size_t palette_at = 0;
    size_t palette_entry = 4;  // RGBQUAD; the core header's palette holds RGBTRIPLEs
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
};

DecodeError read_header(const uint8_t* d, size_t size, Header* h) {
    if (size < kFileHeaderSize + 4) return DecodeError::truncated;
    h->offset = rd32(d + 10);
    h->header_size = rd32(d + 14);
    const uint32_t hs = h->header_size;
    if (hs != 12 && hs != 40 && hs != 52 && hs != 56 && hs != 108 && hs != 124) return DecodeError::unsupported;
    if (size < kFileHeaderSize + hs) return DecodeError::truncated;
    const uint8_t* ih = d + kFileHeaderSize;

    int64_t width, height;
    if (hs == 12) {
        width = rd16(ih + 4);
        height = rd16(ih + 6);
        h->bits = rd16(ih + 10);
        h->palette_entry = 3;
    } else {
        width = static_cast<int32_t>(rd32(ih + 4));
        height = static_cast<int32_t>(rd32(ih + 8));
        h->bits = rd16(ih + 14);
        h->compression = rd32(ih + 16);
        h->image_size = rd32(ih + 20);
        h->colours_used = rd32(ih + 32);
    }
    if (width <= 0 || height == 0) return DecodeError::malformed;
    h->top_down = height < 0;
    if (height < 0) height = -height;
    if (width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxImagePixels) {
        return DecodeError::too_large;
    }
    h->width = static_cast<uint32_t>(width);
    h->height = static_cast<uint32_t>(height);

    size_t after_header = kFileHeaderSize + hs;
    switch (h->compression) {
        case kRgb:
            if (h->bits != 1 && h->bits != 4 && h->bits != 8 && h->bits != 16 && h->bits != 24 && h->bits != 32) {
                return DecodeError::malformed;
            }
            break;
        case kRle8:
        case kRle4:
            if (h->bits != (h->compression == kRle8 ? 8u : 4u)) return DecodeError::malformed;
            // Runs are coded bottom row first; a top-down RLE bitmap does not exist.
            if (h->top_down) return DecodeError::malformed;
            break;
        case kBitfields:
        case kAlphaBitfields: {
            if (h->bits != 16 && h->bits != 32) return DecodeError::malformed;
            const int count = h->compression == kBitfields ? 3 : 4;
            if (hs == 40) {
                // The masks follow a plain info header.
                if (size < after_header + 4 * count) return DecodeError::truncated;
                for (int i = 0; i < count; ++i) h->masks[i] = rd32(d + after_header + 4 * i);
                after_header += 4 * count;
            } else {
                for (int i = 0; i < 3; ++i) h->masks[i] = rd32(ih + 40 + 4 * i);
                if (hs >= 56) h->masks[3] = rd32(ih + 52);
            }
            break;
        }
        case kJpeg:
        case kPng:
            return DecodeError::unsupported;
        default:
            return DecodeError::malformed;
    }

    h->palette_at = after_header;
    if (h->bits <= 8) {
        uint32_t max_colours = 1u << h->bits;
        if (h->colours_used > max_colours) return DecodeError::malformed;
        if (h->colours_used == 0) h->colours_used = max_colours;
        if (size < h->palette_at + h->colours_used * h->palette_entry) return DecodeError::truncated;
    }
    if (h->offset < after_header || h->offset >= size) return DecodeError::malformed;
    return DecodeError::none;
}

SourceLayout layout_of_masks(const uint32_t m[4], uint32_t bits) {
    if (bits == 32) return m[3] ? SourceLayout::a8r8g8b8 : SourceLayout::x8r8g8b8;
    if (m[0] == 0xf800 && m[1] == 0x07e0 && m[2] == 0x001f) return SourceLayout::r5g6b5;
    if (m[0] == 0x0f00 && m[1] == 0x00f0 && m[2] == 0x000f && m[3] == 0xf000) return SourceLayout::a4r4g4b4;
    return m[3] ? SourceLayout::a1r5g5b5 : SourceLayout::x1r5g5b5;
}

// Decodes RLE8 or RLE4 runs into one palette index per pixel, indexed in file order (row 0
// at the bottom). Pixels the runs skip keep index 0.
DecodeError decode_rle(const uint8_t* d, size_t begin, size_t end, const Header& h, std::vector<uint8_t>* indices) {
    const bool four = h.compression == kRle4;
    const uint32_t w = h.width, height = h.height;
    indices->assign(static_cast<size_t>(w) * height, 0);
    uint32_t x = 0, y = 0;
    size_t p = begin;
    for (;;) {
        if (end - p < 2) {
            // A stream may end without its end-of-bitmap mark once every row is written.
            bool complete = y >= height || (y == height - 1 && x == w);
            return complete ? DecodeError::none : DecodeError::truncated;
        }
        uint32_t count = d[p], value = d[p + 1];
        p += 2;
        if (count > 0) {
            // Encoded mode: `count` pixels of one index (RLE4: two alternating nibbles).
            if (y >= height || count > w - x) return DecodeError::malformed;
            uint8_t* row = indices->data() + static_cast<size_t>(y) * w;
            for (uint32_t i = 0; i < count; ++i) {
                row[x + i] = four ? static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 15)
                                  : static_cast<uint8_t>(value);
            }
            x += count;
            continue;
        }
        switch (value) {
            case 0:  // end of line
                if (y >= height) return DecodeError::malformed;
                x = 0;
                ++y;
                break;
            case 1:  // end of bitmap
                return DecodeError::none;
            case 2: {  // delta: move right and up
                if (end - p < 2) return DecodeError::truncated;
                x += d[p];
                y += d[p + 1];
                p += 2;
                if (x > w || y > height || (y == height && x > 0)) return DecodeError::malformed;
                break;
            }
            default: {  // absolute mode: `value` indices follow, padded to a 16-bit boundary
                size_t bytes = four ? (value + 1) / 2 : value;
                if (end - p < bytes) return DecodeError::truncated;
                if (y >= height || value > w - x) return DecodeError::malformed;
                uint8_t* row = indices->data() + static_cast<size_t>(y) * w;
                for (uint32_t i = 0; i < value; ++i) {
                    row[x + i] = four ? static_cast<uint8_t>(i % 2 == 0 ? d[p + i / 2] >> 4 : d[p + i / 2] & 15)
                                      : d[p + i];
                }
                x += value;
                p += bytes;
                if (bytes % 2 && p < end) ++p;
                break;
            }
        }
    }
}

}  // namespace

bool is_bmp(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

DecodeError decode_bmp(const uint8_t* d, size_t size, Image* out, bool header_only) {
    if (!is_bmp(d, size)) return DecodeError::malformed;
    Header h;
    if (DecodeError e = read_header(d, size, &h); e != DecodeError::none) return e;

    out->width = h.width;
    out->height = h.height;
    out->file_format = FileFormat::bmp;
    out->has_alpha = false;
    out->pixels.clear();

    Channel channels[4];
    if (h.bits <= 8) {
        out->layout = SourceLayout::palette;
    } else if (h.compression == kRgb) {
        out->layout = h.bits == 16 ? SourceLayout::x1r5g5b5 : h.bits == 24 ? SourceLayout::r8g8b8 : SourceLayout::x8r8g8b8;
        if (h.bits == 16) {
            const uint32_t m[4] = {0x7c00, 0x03e0, 0x001f, 0};
            for (int i = 0; i < 4; ++i) make_channel(m[i], &channels[i]);
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            if (h.bits == 16 && h.masks[i] > 0xffff) return DecodeError::malformed;
            if (!make_channel(h.masks[i], &channels[i])) return DecodeError::malformed;
        }
        out->layout = layout_of_masks(h.masks, h.bits);
        out->has_alpha = h.masks[3] != 0;
    }

    // The pixel data must be in the file before anything is allocated for it.
    const uint64_t stride = (static_cast<uint64_t>(h.width) * h.bits + 31) / 32 * 4;
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    size_t data_end = size;
    if (rle) {
        if (h.image_size != 0 && h.image_size < size - h.offset) data_end = h.offset + h.image_size;
    } else {
        // The last row's padding may be missing.
        uint64_t need = stride * (h.height - 1) + (static_cast<uint64_t>(h.width) * h.bits + 7) / 8;
        if (size - h.offset < need) return DecodeError::truncated;
    }
    if (header_only) return DecodeError::none;

    uint32_t palette[256] = {};
    if (h.bits <= 8) {
        for (uint32_t i = 0; i < h.colours_used; ++i) {
            const uint8_t* e = d + h.palette_at + i * h.palette_entry;
            palette[i] = 0xff000000u | e[2] << 16 | e[1] << 8 | e[0];
        }
    }

    const uint32_t w = h.width;
    out->pixels.resize(static_cast<size_t>(w) * h.height);
    auto dest_row = [&](uint32_t file_row) {
        uint32_t y = h.top_down ? file_row : h.height - 1 - file_row;
        return out->pixels.data() + static_cast<size_t>(y) * w;
    };

    if (rle) {
        std::vector<uint8_t> indices;
        if (DecodeError e = decode_rle(d, h.offset, data_end, h, &indices); e != DecodeError::none) {
            out->pixels.clear();
            return e;
        }
        for (uint32_t r = 0; r < h.height; ++r) {
            uint32_t* row = dest_row(r);
            const uint8_t* src = indices.data() + static_cast<size_t>(r) * w;
            for (uint32_t x = 0; x < w; ++x) row[x] = palette[src[x]];
        }
        return DecodeError::none;
    }

    for (uint32_t r = 0; r < h.height; ++r) {
        const uint8_t* src = d + h.offset + stride * r;
        uint32_t* row = dest_row(r);
        switch (h.bits) {
            case 1:
                for (uint32_t x = 0; x < w; ++x) row[x] = palette[(src[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                for (uint32_t x = 0; x < w; ++x) row[x] = palette[x % 2 == 0 ? src[x / 2] >> 4 : src[x / 2] & 15];
                break;
            case 8:
                for (uint32_t x = 0; x < w; ++x) row[x] = palette[src[x]];
                break;
            case 24:
                for (uint32_t x = 0; x < w; ++x) {
                    const uint8_t* p = src + 3 * x;
                    row[x] = 0xff000000u | p[2] << 16 | p[1] << 8 | p[0];
                }
                break;
            case 16:
            case 32:
                for (uint32_t x = 0; x < w; ++x) {
                    if (h.bits == 32 && h.compression == kRgb) {
                        // The fourth byte of a plain 32-bit bitmap is unused.
                        row[x] = 0xff000000u | (rd32(src + 4 * x) & 0xffffff);
                        continue;
                    }
                    uint32_t p = h.bits == 16 ? rd16(src + 2 * x) : rd32(src + 4 * x);
                    uint32_t a = channels[3].mask ? channels[3].read(p) : 255;
                    row[x] = a << 24 | channels[0].read(p) << 16 | channels[1].read(p) << 8 | channels[2].read(p);
                }
                break;
        }
    }
    return DecodeError::none;
}

}  // namespace d3dx9
