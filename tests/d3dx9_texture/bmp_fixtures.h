// Small bitmap files built in memory for the texture tests: a header writer that takes each
// field as given (so that a test can also write nonsense into it) and row packers for every
// bit depth.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

inline void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

struct Bmp {
    uint32_t header_size = 40;  // 12, 40, 52, 56, 108 or 124
    int32_t width = 0;
    int32_t height = 0;         // negative: top-down
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t colours_used = 0;
    std::vector<uint32_t> masks;    // written after a 40-byte header, or inside a larger one
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    std::vector<uint8_t> pixels;    // the pixel data as stored
    int64_t offset = -1;            // of the pixel data; -1 for where it really is
    uint32_t image_size = 0;
};

inline std::vector<uint8_t> encode(const Bmp& b) {
    std::vector<uint8_t> info;
    if (b.header_size == 12) {
        put32(info, 12);
        put16(info, static_cast<uint32_t>(b.width));
        put16(info, static_cast<uint32_t>(b.height));
        put16(info, 1);
        put16(info, b.bits);
    } else {
        put32(info, b.header_size);
        put32(info, static_cast<uint32_t>(b.width));
        put32(info, static_cast<uint32_t>(b.height));
        put16(info, 1);
        put16(info, b.bits);
        put32(info, b.compression);
        put32(info, b.image_size);
        put32(info, 2835);
        put32(info, 2835);
        put32(info, b.colours_used);
        put32(info, 0);
        size_t mask = 0;
        while (info.size() < b.header_size) {
            put32(info, b.header_size > 40 && mask < b.masks.size() ? b.masks[mask] : 0);
            ++mask;
        }
        if (b.header_size == 40) {
            for (uint32_t m : b.masks) put32(info, m);
        }
    }
    for (uint32_t c : b.palette) {
        info.push_back(static_cast<uint8_t>(c));
        info.push_back(static_cast<uint8_t>(c >> 8));
        info.push_back(static_cast<uint8_t>(c >> 16));
        if (b.header_size != 12) info.push_back(0);
    }
    uint32_t offset = static_cast<uint32_t>(14 + info.size());
    std::vector<uint8_t> out{'B', 'M'};
    put32(out, static_cast<uint32_t>(offset + b.pixels.size()));
    put32(out, 0);
    put32(out, b.offset >= 0 ? static_cast<uint32_t>(b.offset) : offset);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), b.pixels.begin(), b.pixels.end());
    return out;
}

// Packs the rows of a width x height picture in file order (bottom row first unless
// `top_down`), `value(x, y)` giving the stored value of the pixel in picture row y.
inline std::vector<uint8_t> pack_rows(int bits, int width, int height, bool top_down,
                                      const std::function<uint32_t(int, int)>& value) {
    std::vector<uint8_t> out;
    for (int r = 0; r < height; ++r) {
        int y = top_down ? r : height - 1 - r;
        std::vector<uint8_t> row((width * bits + 31) / 32 * 4, 0);
        for (int x = 0; x < width; ++x) {
            uint32_t v = value(x, y);
            switch (bits) {
                case 1: row[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8)); break;
                case 4: row[x / 2] |= static_cast<uint8_t>((v & 15) << (x % 2 ? 0 : 4)); break;
                case 8: row[x] = static_cast<uint8_t>(v); break;
                case 16:
                    row[2 * x] = static_cast<uint8_t>(v);
                    row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                    break;
                case 24:
                    for (int i = 0; i < 3; ++i) row[3 * x + i] = static_cast<uint8_t>(v >> (8 * i));
                    break;
                case 32:
                    for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<uint8_t>(v >> (8 * i));
                    break;
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace fixtures
