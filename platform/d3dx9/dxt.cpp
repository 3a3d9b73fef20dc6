// DXT1 to DXT5 block encoding, for textures and surfaces the loaders write in those formats,
// and whole levels of any format the kit converts, blocks or texels, read and written as
// 32-bit pixels.
//
// A colour block's endpoints are the ends of its texels along their principal axis (which
// for a block of one or two colours are those colours themselves), refined once by least
// squares; each texel then takes the nearest of the four colours as the decoders build them.
// DXT1 switches to its three-colour mode when a texel is transparent (alpha below 128), which
// keeps the fourth index for transparent black. DXT3 stores alpha in 4 bits, rounded; DXT5
// interpolates between the block's least and greatest alpha.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "image.h"
#include "pixel_format.h"

namespace d3dx9 {
namespace {

struct Rgb {
    float r, g, b;
};

Rgb rgb_of(uint32_t p) { return {float(p >> 16 & 0xff), float(p >> 8 & 0xff), float(p & 0xff)}; }

uint16_t pack565(const Rgb& c) {
    auto q = [](float v, unsigned top) {
        const float clamped = std::min(std::max(v, 0.0f), 255.0f);
        return static_cast<uint16_t>(std::lround(clamped * top / 255.0f));
    };
    return static_cast<uint16_t>(q(c.r, 31) << 11 | q(c.g, 63) << 5 | q(c.b, 31));
}

uint32_t expand565(uint16_t c) {
    const uint32_t r = c >> 11 & 0x1f, g = c >> 5 & 0x3f, b = c & 0x1f;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// The rounded weighted mean the decoders take between two palette colours.
uint32_t mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t v = ((a >> shift & 0xff) * wa + (b >> shift & 0xff) * wb + (wa + wb) / 2) / (wa + wb);
        out |= v << shift;
    }
    return out;
}

uint32_t distance(uint32_t a, uint32_t b) {
    uint32_t d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int v = int(a >> shift & 0xff) - int(b >> shift & 0xff);
        d += static_cast<uint32_t>(v * v);
    }
    return d;
}

// The palette of two endpoints: four colours, or three and transparent black.
void palette_of(uint16_t c0, uint16_t c1, bool three, uint32_t* palette) {
    palette[0] = expand565(c0);
    palette[1] = expand565(c1);
    if (three) {
        palette[2] = mix(palette[0], palette[1], 1, 1);
        palette[3] = 0;
    } else {
        palette[2] = mix(palette[0], palette[1], 2, 1);
        palette[3] = mix(palette[0], palette[1], 1, 2);
    }
}

// The indices of the block's texels into a palette, and their total squared error. In the
// three-colour mode index 3 is taken only by the transparent texels.
uint32_t choose_indices(const uint32_t* texels, const bool* used, const bool* transparent, const uint32_t* palette,
                        bool three, uint32_t* error) {
    uint32_t indices = 0;
    *error = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t best = 0;
        if (three && transparent[i]) {
            best = 3;
        } else if (used[i]) {
            uint32_t best_d = ~0u;
            for (uint32_t k = 0; k < (three ? 3u : 4u); ++k) {
                const uint32_t d = distance(texels[i], palette[k]);
                if (d < best_d) best_d = d, best = k;
            }
            *error += best_d;
        }
        indices |= best << (2 * i);
    }
    return indices;
}

// Endpoints along the principal axis of the used texels' colours.
void principal_endpoints(const uint32_t* texels, const bool* used, Rgb* lo, Rgb* hi) {
    Rgb mean = {0, 0, 0};
    int n = 0;
    for (int i = 0; i < 16; ++i)
        if (used[i]) {
            const Rgb c = rgb_of(texels[i]);
            mean.r += c.r, mean.g += c.g, mean.b += c.b, ++n;
        }
    mean = {mean.r / n, mean.g / n, mean.b / n};
    float cov[6] = {0, 0, 0, 0, 0, 0};  // rr, rg, rb, gg, gb, bb
    for (int i = 0; i < 16; ++i)
        if (used[i]) {
            const Rgb c = rgb_of(texels[i]);
            const float r = c.r - mean.r, g = c.g - mean.g, b = c.b - mean.b;
            cov[0] += r * r, cov[1] += r * g, cov[2] += r * b, cov[3] += g * g, cov[4] += g * b, cov[5] += b * b;
        }
    // Power iteration from the largest of the channels' spreads.
    Rgb axis = cov[0] >= cov[3] && cov[0] >= cov[5] ? Rgb{1, 0, 0} : cov[3] >= cov[5] ? Rgb{0, 1, 0} : Rgb{0, 0, 1};
    for (int k = 0; k < 8; ++k) {
        const Rgb next = {cov[0] * axis.r + cov[1] * axis.g + cov[2] * axis.b,
                          cov[1] * axis.r + cov[3] * axis.g + cov[4] * axis.b,
                          cov[2] * axis.r + cov[4] * axis.g + cov[5] * axis.b};
        const float length = std::sqrt(next.r * next.r + next.g * next.g + next.b * next.b);
        if (length < 1e-6f) break;
        axis = {next.r / length, next.g / length, next.b / length};
    }
    float min_t = 0, max_t = 0;
    bool first = true;
    for (int i = 0; i < 16; ++i)
        if (used[i]) {
            const Rgb c = rgb_of(texels[i]);
            const float t = (c.r - mean.r) * axis.r + (c.g - mean.g) * axis.g + (c.b - mean.b) * axis.b;
            if (first || t < min_t) min_t = t;
            if (first || t > max_t) max_t = t;
            first = false;
        }
    *lo = {mean.r + axis.r * min_t, mean.g + axis.g * min_t, mean.b + axis.b * min_t};
    *hi = {mean.r + axis.r * max_t, mean.g + axis.g * max_t, mean.b + axis.b * max_t};
}

// The endpoints that best fit the texels, by least squares, for the indices chosen (weights
// along the line from c0 to c1); false when they do not determine two endpoints.
bool least_squares(const uint32_t* texels, const bool* used, uint32_t indices, bool three, Rgb* e0, Rgb* e1) {
    static const float kFour[4] = {0, 1, 1.0f / 3, 2.0f / 3};
    static const float kThree[4] = {0, 1, 0.5f, 0};
    float aa = 0, ab = 0, bb = 0;
    Rgb ax = {0, 0, 0}, bx = {0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        if (!used[i]) continue;
        const uint32_t index = indices >> (2 * i) & 3;
        if (three && index == 3) continue;
        const float t = (three ? kThree : kFour)[index], s = 1 - t;
        const Rgb c = rgb_of(texels[i]);
        aa += s * s, ab += s * t, bb += t * t;
        ax = {ax.r + s * c.r, ax.g + s * c.g, ax.b + s * c.b};
        bx = {bx.r + t * c.r, bx.g + t * c.g, bx.b + t * c.b};
    }
    const float det = aa * bb - ab * ab;
    if (std::fabs(det) < 1e-6f) return false;
    const float f = 1 / det;
    *e0 = {(bb * ax.r - ab * bx.r) * f, (bb * ax.g - ab * bx.g) * f, (bb * ax.b - ab * bx.b) * f};
    *e1 = {(aa * bx.r - ab * ax.r) * f, (aa * bx.g - ab * ax.g) * f, (aa * bx.b - ab * ax.b) * f};
    return true;
}

// The endpoints and indices for `e0`, `e1` in the mode asked, ordered as the mode requires
// (c0 > c1 for four colours, c0 <= c1 for three).
void encode_endpoints(const uint32_t* texels, const bool* used, const bool* transparent, const Rgb& e0,
                      const Rgb& e1, bool three, uint16_t* c0, uint16_t* c1, uint32_t* indices, uint32_t* error) {
    uint16_t a = pack565(e0), b = pack565(e1);
    if (three ? a > b : a < b) std::swap(a, b);
    uint32_t palette[4];
    palette_of(a, b, three, palette);
    *c0 = a;
    *c1 = b;
    *indices = choose_indices(texels, used, transparent, palette, three, error);
}

void encode_color_block(const uint32_t* texels, const bool* valid, bool dxt1, uint8_t* out) {
    bool used[16], transparent[16];
    bool any_used = false, any_transparent = false;
    for (int i = 0; i < 16; ++i) {
        transparent[i] = dxt1 && valid[i] && (texels[i] >> 24) < 128;
        used[i] = valid[i] && !transparent[i];
        any_used |= used[i];
        any_transparent |= transparent[i];
    }
    uint16_t c0 = 0, c1 = 0;
    uint32_t indices = 0, error = 0;
    if (!any_used) {
        // Nothing but transparent texels (or none at all): the three-colour mode's index 3.
        indices = any_transparent ? 0xffffffffu : 0;
    } else {
        Rgb lo, hi;
        principal_endpoints(texels, used, &lo, &hi);
        encode_endpoints(texels, used, transparent, hi, lo, any_transparent, &c0, &c1, &indices, &error);
        Rgb f0, f1;
        if (error != 0 && least_squares(texels, used, indices, any_transparent, &f0, &f1)) {
            uint16_t r0, r1;
            uint32_t refined, refined_error;
            encode_endpoints(texels, used, transparent, f0, f1, any_transparent, &r0, &r1, &refined, &refined_error);
            if (refined_error < error) c0 = r0, c1 = r1, indices = refined;
        }
        // Equal endpoints in the four-colour mode of DXT1 would read as the three-colour
        // mode; index 0 gives the same colour in both.
        if (c0 == c1 && !any_transparent) indices = 0;
    }
    out[0] = static_cast<uint8_t>(c0), out[1] = static_cast<uint8_t>(c0 >> 8);
    out[2] = static_cast<uint8_t>(c1), out[3] = static_cast<uint8_t>(c1 >> 8);
    for (int k = 0; k < 4; ++k) out[4 + k] = static_cast<uint8_t>(indices >> (8 * k));
}

void encode_explicit_alpha(const uint32_t* texels, uint8_t* out) {
    std::memset(out, 0, 8);
    for (int i = 0; i < 16; ++i) {
        const uint32_t a = ((texels[i] >> 24) * 15 + 127) / 255;
        out[i / 2] |= static_cast<uint8_t>(a << (4 * (i & 1)));
    }
}

void encode_interpolated_alpha(const uint32_t* texels, const bool* valid, uint8_t* out) {
    uint32_t lo = 255, hi = 0;
    for (int i = 0; i < 16; ++i)
        if (valid[i]) lo = std::min(lo, texels[i] >> 24), hi = std::max(hi, texels[i] >> 24);
    if (lo > hi) lo = hi = 255;
    uint32_t palette[8] = {hi, lo};
    for (uint32_t i = 1; i < 7; ++i) palette[i + 1] = ((7 - i) * hi + i * lo + 3) / 7;
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t best = 0;
        if (valid[i] && hi != lo) {
            const uint32_t a = texels[i] >> 24;
            uint32_t best_d = ~0u;
            for (uint32_t k = 0; k < 8; ++k) {
                const uint32_t d = a > palette[k] ? a - palette[k] : palette[k] - a;
                if (d < best_d) best_d = d, best = k;
            }
        }
        bits |= uint64_t(best) << (3 * i);
    }
    out[0] = static_cast<uint8_t>(hi);
    out[1] = static_cast<uint8_t>(lo);
    for (int k = 0; k < 6; ++k) out[2 + k] = static_cast<uint8_t>(bits >> (8 * k));
}

}  // namespace

unsigned block_bytes(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_DXT1: return 8;
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5: return 16;
        default: return 0;
    }
}

void encode_blocks(const uint32_t* pixels, uint32_t width, uint32_t height, D3DFORMAT format, uint8_t* dst,
                   ptrdiff_t pitch) {
    const unsigned size = block_bytes(format);
    for (uint32_t by = 0; by * 4 < height; ++by) {
        for (uint32_t bx = 0; bx * 4 < width; ++bx) {
            uint32_t texels[16];
            bool valid[16];
            // Texels past the level's edge (a level smaller than a block) take no part.
            for (uint32_t i = 0; i < 16; ++i) {
                const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                valid[i] = x < width && y < height;
                texels[i] = valid[i] ? pixels[static_cast<size_t>(y) * width + x] : 0;
            }
            uint8_t* block = dst + by * pitch + static_cast<size_t>(bx) * size;
            if (format == D3DFMT_DXT1) {
                encode_color_block(texels, valid, true, block);
                continue;
            }
            if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) encode_explicit_alpha(texels, block);
            else encode_interpolated_alpha(texels, valid, block);
            encode_color_block(texels, valid, false, block + 8);
        }
    }
}

bool converts(D3DFORMAT format) { return texel_bytes(format) != 0 || block_bytes(format) != 0; }

void read_level(const uint8_t* bits, ptrdiff_t pitch, uint32_t width, uint32_t height, D3DFORMAT format,
                uint32_t* out) {
    if (block_bytes(format)) {
        decode_block_rows(bits, pitch, width, height, format, out);
        return;
    }
    for (uint32_t y = 0; y < height; ++y) read_row(bits + y * pitch, width, format, out + static_cast<size_t>(y) * width);
}

void write_level(const uint32_t* pixels, uint32_t width, uint32_t height, D3DFORMAT format, uint8_t* bits,
                 ptrdiff_t pitch, bool dither) {
    if (block_bytes(format)) {
        encode_blocks(pixels, width, height, format, bits, pitch);
        return;
    }
    for (uint32_t y = 0; y < height; ++y) {
        if (dither) write_row_dithered(pixels + static_cast<size_t>(y) * width, width, y, format, bits + y * pitch);
        else write_row(pixels + static_cast<size_t>(y) * width, width, format, bits + y * pitch);
    }
}

}  // namespace d3dx9
