// The block decoder. A colour block holds two R5G6B5 end points and 2-bit indices between
// them; DXT1 alone has a three-colour mode (c0 <= c1) whose fourth index is transparent
// black. DXT2 and DXT3 add 4-bit alphas, DXT4 and DXT5 two alpha end points with 3-bit
// indices. The premultiplied formats (DXT2, DXT4) are sampled as they are stored.
#include "blocks.h"

namespace d3d9 {

namespace {

// The top bits of each channel are repeated in the bits the shift leaves empty, so the full range
// is reached: red 31 becomes 248 | 7 = 255 and red 16 becomes 128 | 4 = 132. The alpha byte stays
// 0 for the caller to fill.
uint32_t expand565(uint32_t c) {
    const uint32_t r = c >> 11 & 0x1f, g = c >> 5 & 0x3f, b = c & 0x1f;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// (wa × a + wb × b) / (wa + wb) per colour channel, rounded.
uint32_t weigh(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Half the divisor is added before the division to round to nearest: 255 and 0 weighed 2
        // to 1 give (510 + 1) / 3 = 170.
        const uint32_t v = ((a >> shift & 0xff) * wa + (b >> shift & 0xff) * wb + (wa + wb) / 2) / (wa + wb);
        out |= v << shift;
    }
    return out;
}

// Assembling single bytes gives the little-endian value on any host and needs no alignment of `p`.
uint32_t read32(const BYTE* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Overwrites whole texels, alpha included, so the alpha decoders must run after it.
void color_block(const BYTE* block, bool three_color_mode, uint32_t* texels) {
    const uint32_t c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    uint32_t palette[4] = {0xff000000u | expand565(c0), 0xff000000u | expand565(c1)};
    // The mode depends on the packed 16-bit values, not on the expanded colours.
    if (c0 > c1 || !three_color_mode) {
        palette[2] = 0xff000000u | weigh(palette[0], palette[1], 2, 1);
        palette[3] = 0xff000000u | weigh(palette[0], palette[1], 1, 2);
    } else {
        palette[2] = 0xff000000u | weigh(palette[0], palette[1], 1, 1);
        palette[3] = 0;
    }
    const uint32_t indices = read32(block + 4);
    // Texel 0 takes the lowest two bits, and texels run along each row from the top one down.
    for (int i = 0; i < 16; ++i) texels[i] = palette[indices >> (2 * i) & 3];
}

void explicit_alpha(const BYTE* block, uint32_t* texels) {
    for (int i = 0; i < 16; ++i) {
        // Even texels use the low nibble of a byte, odd ones the high nibble. Multiplying by 17
        // spreads 0 to 15 over 0 to 255, so 8 becomes 136.
        const uint32_t a = block[i / 2] >> (4 * (i & 1)) & 0xf;
        texels[i] = (texels[i] & 0xffffff) | (a * 17) << 24;
    }
}

void interpolated_alpha(const BYTE* block, uint32_t* texels) {
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t palette[8] = {a0, a1};
    // The order of the end points selects the mode. With a0 = 255 and a1 = 0, entry 2 is (6 × 255
    // + 3) / 7 = 219; otherwise four steps lie between them and the last two entries are fixed at
    // 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    uint64_t bits = 0;
    // The sixteen 3-bit indices fill 48 bits and cross byte boundaries (texel 2 uses bits 6 to 8),
    // hence one wide integer.
    for (int k = 0; k < 6; ++k) bits |= uint64_t(block[2 + k]) << (8 * k);
    for (int i = 0; i < 16; ++i) texels[i] = (texels[i] & 0xffffff) | palette[bits >> (3 * i) & 7] << 24;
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

void decode_blocks(D3DFORMAT format, const BYTE* level, INT pitch, const RECT& rect, uint32_t* out) {
    const unsigned size = block_bytes(format);
    const LONG width = rect.right - rect.left;
    for (LONG by = rect.top / 4; by * 4 < rect.bottom; ++by) {
        for (LONG bx = rect.left / 4; bx * 4 < rect.right; ++bx) {
            // `level` is the origin of the whole level, not of `rect`, so blocks are addressed by
            // their absolute position.
            const BYTE* block = level + static_cast<size_t>(by) * pitch + static_cast<size_t>(bx) * size;
            uint32_t texels[16];
            if (format == D3DFMT_DXT1) {
                color_block(block, true, texels);
            } else {
                // The formats with separate alpha store it in the first 8 bytes and the colours in
                // the last 8.
                color_block(block + 8, false, texels);
                if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3)
                    explicit_alpha(block, texels);
                else
                    interpolated_alpha(block, texels);
            }
            // A block at the level's edge may reach past the rectangle. With right = 6 the second
            // block covers columns 4 to 7, but only 4 and 5 are written.
            for (LONG y = 0; y < 4 && by * 4 + y < rect.bottom; ++y)
                for (LONG x = 0; x < 4 && bx * 4 + x < rect.right; ++x)
                    out[static_cast<size_t>(by * 4 + y - rect.top) * width + (bx * 4 + x - rect.left)] = texels[y * 4 + x];
        }
    }
}

}  // namespace d3d9
