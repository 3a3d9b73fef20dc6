// The sRGB filter flags on a real device: the surface loaders and D3DXFilterTexture take
// D3DX_FILTER_SRGB_IN pixels to linear light, filter there, and take the result back to sRGB
// for D3DX_FILTER_SRGB_OUT; alpha is never converted.
#include <gtest/gtest.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <cstring>

#include "bmp_fixtures.h"
#include "device_fixture.h"

namespace {

// Checks the conversions by arithmetic: tiny images with known values are resampled with and
// without the sRGB flags, and the single resulting texel is compared exactly. The tests cover
// three ways into the filter: loading a surface from memory, building a level of an existing
// texture, and creating a texture with levels from a file. Each pairs an sRGB case with a plain
// one on the same source, so the flags alone account for the difference.
class SrgbFilter : public DeviceTest {};

TEST_F(SrgbFilter, SurfaceLoadsConvertThroughLinearLight) {
    struct Row {
        const char* what;
        uint32_t source[2];
        UINT width;  // of the source; the destination is 1 x 1
        DWORD filter;
        uint32_t expected;
    };
    // Black and white average to 0.5 in linear light, 0.7354 (188) in sRGB; sRGB 128 is
    // linear 0.2159 (55), and back.
    const Row rows[] = {
        {"halved in sRGB", {0x80000000u, 0x80ffffffu}, 2, D3DX_FILTER_BOX | D3DX_FILTER_SRGB, 0x80bcbcbcu},
        {"halved as stored", {0x80000000u, 0x80ffffffu}, 2, D3DX_FILTER_BOX, 0x80808080u},
        {"sRGB in, linear out", {0x80808080u, 0}, 1, D3DX_FILTER_NONE | D3DX_FILTER_SRGB_IN, 0x80373737u},
        {"linear in, sRGB out", {0x80373737u, 0}, 1, D3DX_FILTER_NONE | D3DX_FILTER_SRGB_OUT, 0x80808080u},
        {"both, unresized", {0x80373737u, 0}, 1, D3DX_FILTER_POINT | D3DX_FILTER_SRGB, 0x80373737u},
    };
    // Alpha is 0x80 in each source texel and each expected one, so a conversion applied to it by
    // mistake would fail these rows. The last row converts in and out again and has to land on its
    // starting value, 0x37.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        IDirect3DSurface9* s = nullptr;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(1, 1, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s, nullptr), D3D_OK);
        const RECT r = {0, 0, static_cast<LONG>(row.width), 1};
        // The pitch of 8 bytes is that of a two-texel row. For the rows of width 1 the rectangle
        // leaves the second texel out, so its zero never enters the result.
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, row.source, D3DFMT_A8R8G8B8, 8, nullptr, &r,
                                            row.filter, 0),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(s->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        uint32_t got;
        std::memcpy(&got, locked.pBits, 4);
        s->UnlockRect();
        EXPECT_EQ(got, row.expected) << std::hex << got;
        s->Release();
    }
}

// Level 1 is a single texel, the mean of two black and two white ones. In linear light that is
// 0.5, stored as 0xbc; averaged as stored it is 127.5, rounded to 0x80.
TEST_F(SrgbFilter, FilterTextureMakesSrgbLevelsInLinearLight) {
    for (DWORD filter : {DWORD(D3DX_FILTER_BOX | D3DX_FILTER_SRGB), DWORD(D3DX_FILTER_BOX)}) {
        SCOPED_TRACE(filter);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(2, 2, 2, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        const uint32_t top[2] = {0xff000000u, 0xffffffffu}, bottom[2] = {0xffffffffu, 0xff000000u};
        std::memcpy(locked.pBits, top, 8);
        // The second row starts a pitch further on, which may be more than the 8 bytes of its two
        // texels.
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + locked.Pitch, bottom, 8);
        texture->UnlockRect(0);
        // Level 0 is the source, and the levels below it are overwritten with the filtered result.
        ASSERT_EQ(D3DXFilterTexture(texture, nullptr, 0, filter), D3D_OK);
        ASSERT_EQ(texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        uint32_t got;
        std::memcpy(&got, locked.pBits, 4);
        texture->UnlockRect(1);
        EXPECT_EQ(got, filter & D3DX_FILTER_SRGB ? 0xffbcbcbcu : 0xff808080u) << std::hex << got;
        EXPECT_EQ(texture->Release(), 0u);
    }
}

TEST_F(SrgbFilter, TexturesFromFilesTakeTheImageFiltersFlagsForTheTopAndTheMipFiltersBelow) {
    fixtures::Bmp bmp;
    bmp.width = 2;
    bmp.height = 2;
    // The sum of the coordinates makes a chequerboard with 0x80 at the top left, so each level 1
    // texel averages two greys and two whites.
    bmp.pixels = fixtures::pack_rows(24, 2, 2, false, [](int x, int y) { return (x + y) % 2 ? 0xffffffu : 0x808080u; });
    const std::vector<uint8_t> file = fixtures::encode(bmp);
    struct Row {
        const char* what;
        DWORD filter, mip_filter;
        uint32_t top_left, level1;
    };
    // 0x80 is linear 0x37; the mean of it and white is 0.608 linear, 0.802 (0xcd) in sRGB.
    const Row rows[] = {
        {"neither", D3DX_FILTER_NONE, D3DX_FILTER_BOX, 0xff808080u, 0xffc0c0c0u},
        {"sRGB levels", D3DX_FILTER_NONE, D3DX_FILTER_BOX | D3DX_FILTER_SRGB, 0xff808080u, 0xffcdcdcdu},
        {"an sRGB file made linear", D3DX_FILTER_POINT | D3DX_FILTER_SRGB_IN, D3DX_FILTER_BOX, 0xff373737u,
         0xff9b9b9bu},
    };
    // Plain averaging gives (0x80 + 0xff) / 2 = 191.5, so 0xc0. In the last row the top is already
    // linear when the levels are made: 0x80 has become 0x37, white stays 0xff, and (55 + 255) / 2
    // = 155, or 0x9b.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        IDirect3DTexture9* texture = nullptr;
        // The file is 2 x 2 and so is the texture, so the image filter does not resize and only
        // its sRGB flags can change the top level.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 2, 2, 2, 0,
                                                      D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, row.filter, row.mip_filter, 0,
                                                      nullptr, nullptr, &texture),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        uint32_t got;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::memcpy(&got, locked.pBits, 4);
        texture->UnlockRect(0);
        EXPECT_EQ(got, row.top_left) << std::hex << got;
        ASSERT_EQ(texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::memcpy(&got, locked.pBits, 4);
        texture->UnlockRect(1);
        EXPECT_EQ(got, row.level1) << std::hex << got;
        EXPECT_EQ(texture->Release(), 0u);
    }
}

}  // namespace
