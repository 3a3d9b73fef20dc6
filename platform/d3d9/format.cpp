// The format table. Pixels are stored in OpenGL exactly as Direct3D 9 lays them out in
// memory (a D3DFMT_A8R8G8B8 pixel is the bytes B, G, R, A), so a lock hands the program
// the bytes it would get on Windows and an unlock uploads them unchanged; the swizzle
// gives the shader the channels Direct3D names, with the documented 0 and 1 for those a
// format lacks.
#include "format.h"

namespace d3d9 {

namespace {

// Maps each Direct3D format to the OpenGL storage, transfer layout and channel swizzle that
// represent it, and answers questions about a format from that one constant table. The lookup by
// D3DFORMAT is the base: the texture and depth tests go through it and treat a format without an
// entry as neither, while the test for generated levels works on an entry the caller has already
// found. Nothing here changes at run time, so the answers depend on the table alone. The short
// names below keep the swizzle column readable.
constexpr GLint R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, ONE = GL_ONE, ZERO = GL_ZERO;

// Rows are filled by position, so their values must follow the member order of FormatInfo; the
// closing flags are depth, stencil and render_target. The GL format and type together describe the
// bytes in memory: an X1R5G5B5 pixel of 0x7C00 has bits 10 to 14 set, which GL_BGRA with
// 1_5_5_5_REV reads as full red, and the ONE in its swizzle hides the unused top bit. A8L8 keeps
// luminance in the low byte, thus in GL red, and alpha in green, hence R, R, R, G.
constexpr FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}, false, false, true},
    {D3DFMT_X8R8G8B8, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, ONE}, false, false, true},
    {D3DFMT_A8B8G8R8, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}, false, false, false},
    {D3DFMT_X8B8G8R8, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, ONE}, false, false, false},
    {D3DFMT_R5G6B5, 2, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {R, G, B, ONE}, false, false, true},
    {D3DFMT_X1R5G5B5, 2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, ONE}, false, false, true},
    {D3DFMT_A1R5G5B5, 2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, A}, false, false, true},
    {D3DFMT_A4R4G4B4, 2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, A}, false, false, true},
    {D3DFMT_X4R4G4B4, 2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, ONE}, false, false, false},
    {D3DFMT_A2R10G10B10, 4, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, false, false, true},
    {D3DFMT_A2B10G10R10, 4, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, false, false, false},
    {D3DFMT_A8, 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {ZERO, ZERO, ZERO, R}, false, false, false},
    {D3DFMT_L8, 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, ONE}, false, false, false},
    {D3DFMT_A8L8, 2, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}, false, false, false},
    {D3DFMT_L16, 2, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {R, R, R, ONE}, false, false, false},
    {D3DFMT_G16R16, 4, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {R, G, ONE, ONE}, false, false, true},
    {D3DFMT_A16B16G16R16, 8, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {R, G, B, A}, false, false, true},
    {D3DFMT_V8U8, 2, GL_RG8_SNORM, GL_RG, GL_BYTE, {R, G, ONE, ONE}, false, false, false},
    {D3DFMT_Q8W8V8U8, 4, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, {R, G, B, A}, false, false, false},
    {D3DFMT_V16U16, 4, GL_RG16_SNORM, GL_RG, GL_SHORT, {R, G, ONE, ONE}, false, false, false},
    {D3DFMT_R16F, 2, GL_R16F, GL_RED, GL_HALF_FLOAT, {R, ONE, ONE, ONE}, false, false, true},
    {D3DFMT_G16R16F, 4, GL_RG16F, GL_RG, GL_HALF_FLOAT, {R, G, ONE, ONE}, false, false, true},
    {D3DFMT_A16B16G16R16F, 8, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {R, G, B, A}, false, false, true},
    {D3DFMT_R32F, 4, GL_R32F, GL_RED, GL_FLOAT, {R, ONE, ONE, ONE}, false, false, true},
    {D3DFMT_G32R32F, 8, GL_RG32F, GL_RG, GL_FLOAT, {R, G, ONE, ONE}, false, false, true},
    {D3DFMT_A32B32G32R32F, 16, GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}, false, false, true},
    // Compressed: locks hand out the blocks (no bytes per pixel), the GL texture holds them
    // decompressed.
    {D3DFMT_DXT1, 0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}, false, false, false},
    {D3DFMT_DXT2, 0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}, false, false, false},
    {D3DFMT_DXT3, 0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}, false, false, false},
    {D3DFMT_DXT4, 0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}, false, false, false},
    {D3DFMT_DXT5, 0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}, false, false, false},
    {D3DFMT_D16_LOCKABLE, 2, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, R, R, ONE}, true, false, false},
    {D3DFMT_D16, 2, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, R, R, ONE}, true, false, false},
    {D3DFMT_D24X8, 4, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {R, R, R, ONE}, true, false, false},
    {D3DFMT_D24S8, 4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, R, R, ONE}, true, true, false},
    {D3DFMT_D32, 4, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {R, R, R, ONE}, true, false, false},
    {D3DFMT_D32F_LOCKABLE, 4, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, {R, R, R, ONE}, true, false, false},
};

}  // namespace

// The result points into the static table, so it stays valid for the whole run and the caller must
// not free it.
const FormatInfo* format_info(D3DFORMAT format) {
    // A linear scan in which the first match wins: a second row for the same format would never be
    // reached.
    for (const FormatInfo& info : kFormats)
        if (info.format == format) return &info;
    return nullptr;
}

// Compressed formats count as texture formats too, since their rows are not marked depth.
bool is_texture_format(D3DFORMAT format) {
    const FormatInfo* info = format_info(format);
    return info && !info->depth;
}

// Not the opposite of is_texture_format: for a format without a row both return false.
bool is_depth_format(D3DFORMAT format) {
    const FormatInfo* info = format_info(format);
    return info && info->depth;
}

// Takes a reference, so a null result of format_info must be ruled out before the call.
bool generates_levels(const FormatInfo& info) {
    // Zero bytes per pixel marks the DXT rows, and GL_BYTE and GL_SHORT occur only in the signed
    // rows, such as V8U8 and V16U16. L16 passes because its type is GL_UNSIGNED_SHORT. A signed
    // format added with another type would slip through this test.
    return !info.depth && info.bytes_per_pixel != 0 && info.gl_type != GL_BYTE && info.gl_type != GL_SHORT;
}

}  // namespace d3d9
