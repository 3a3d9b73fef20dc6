// D3DX_FILTER_DITHER on a real device: narrowing to a 16-bit format with an ordered dither,
// so that every texel is one of the two nearest values the format holds and an area averages
// to the source; values the format holds exactly are kept. D3DX_DEFAULT dithers the surface
// loads and a texture's top level, not the levels the box filter makes below it.
#include <gtest/gtest.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bmp_fixtures.h"
#include "device_fixture.h"

namespace {

class Dither : public DeviceTest {
protected:
    static std::vector<uint16_t> texels16(IDirect3DSurface9* s) {
        D3DSURFACE_DESC desc;
        s->GetDesc(&desc);
        std::vector<uint16_t> out(desc.Width * desc.Height);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(s->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&out[y * desc.Width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, desc.Width * 2);
        s->UnlockRect();
        return out;
    }
    // A 4 x 4 R5G6B5 surface loaded with one colour under `filter`.
    std::vector<uint16_t> flat(uint32_t colour, DWORD filter) {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &s, nullptr), D3D_OK);
        const std::vector<uint32_t> source(16, colour);
        const RECT all = {0, 0, 4, 4};
        EXPECT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, source.data(), D3DFMT_A8R8G8B8, 16, nullptr, &all,
                                            filter, 0),
                  D3D_OK);
        std::vector<uint16_t> out = texels16(s);
        s->Release();
        return out;
    }
};

struct Channel {
    const char* name;
    unsigned shift, top;
    uint32_t source;  // the 8-bit value
};

// Every texel widens back to within one step of the source, and their mean to within one
// 8-bit unit of it.
void expect_dithered(const std::vector<uint16_t>& texels, const Channel& c) {
    SCOPED_TRACE(c.name);
    const double step = 255.0 / c.top;
    double sum = 0;
    for (uint16_t t : texels) {
        const unsigned v = t >> c.shift & c.top;
        const double widened = std::floor((v * 255 + c.top / 2) / double(c.top));
        EXPECT_LT(std::fabs(widened - c.source), step) << v;
        sum += widened;
    }
    EXPECT_NEAR(sum / texels.size(), c.source, 1.0);
}

TEST_F(Dither, SurfaceLoadsDitherWhenAskedAndByDefault) {
    const uint32_t colour = 0xff808010u;  // 15.56 of 31 red, 31.62 of 63 green, 1.95 of 31 blue
    // (0x10 blue is 2 of 31 widened back, and so not dithered).
    const Channel channels[] = {{"red", 11, 31, 0x80}, {"green", 5, 63, 0x80}, {"blue", 0, 31, 0x10}};
    for (DWORD filter : {DWORD(D3DX_FILTER_NONE | D3DX_FILTER_DITHER), DWORD(D3DX_DEFAULT)}) {
        SCOPED_TRACE(filter);
        const std::vector<uint16_t> texels = flat(colour, filter);
        for (const Channel& c : channels) expect_dithered(texels, c);
    }
    // Without the flag every texel is the nearest value.
    for (uint16_t t : flat(colour, D3DX_FILTER_NONE)) EXPECT_EQ(t, (16u << 11) | (32u << 5) | 2u);
    // A colour the format holds is kept as it is.
    for (uint16_t t : flat(0xff848284u, D3DX_FILTER_NONE | D3DX_FILTER_DITHER)) EXPECT_EQ(t, 0x8410u);
}

TEST_F(Dither, TexturesDitherTheirTopLevelAndTheBoxFilteredLevelsOnlyWhenAsked) {
    fixtures::Bmp bmp;
    bmp.width = 4;
    bmp.height = 4;
    bmp.pixels = fixtures::pack_rows(24, 4, 4, false, [](int, int) { return 0x808010u; });
    const std::vector<uint8_t> file = fixtures::encode(bmp);
    for (DWORD mip_filter : {DWORD(D3DX_DEFAULT), DWORD(D3DX_FILTER_BOX | D3DX_FILTER_DITHER)}) {
        SCOPED_TRACE(mip_filter);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 4, 4, 2, 0,
                                                      D3DFMT_R5G6B5, D3DPOOL_MANAGED, D3DX_DEFAULT, mip_filter, 0,
                                                      nullptr, nullptr, &texture),
                  D3D_OK);
        IDirect3DSurface9* top = nullptr;
        IDirect3DSurface9* below = nullptr;
        texture->GetSurfaceLevel(0, &top);
        texture->GetSurfaceLevel(1, &below);
        expect_dithered(texels16(top), {"top red", 11, 31, 0x80});
        const std::vector<uint16_t> level1 = texels16(below);
        if (mip_filter == D3DX_DEFAULT) {
            for (uint16_t t : level1) EXPECT_EQ(t, (16u << 11) | (32u << 5) | 2u);
        } else {
            // Dithered by place in the level: of the 2 x 2 corner of the pattern, one texel
            // falls to 15 (red 0x80 lies 5 / 9 of the way from 15's 0x7b to 16's 0x84).
            int floors = 0;
            for (uint16_t t : level1) floors += (t >> 11) == 15;
            EXPECT_EQ(floors, 1);
        }
        top->Release();
        below->Release();
        EXPECT_EQ(texture->Release(), 0u);
    }
}

}  // namespace
