// DXT1 to DXT5 as the destination of the surface and texture loaders on a real device: the
// blocks written are decoded again and compared with what went in, exactly for blocks of one
// or two colours (as 5:6:5 holds them), within a bound for smooth pictures; transparent texels
// of DXT1, DXT3's 4-bit alpha and DXT5's interpolated alpha; textures made from bitmaps and
// their levels filtered, in DXT formats.
#include <gtest/gtest.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bmp_fixtures.h"
#include "device_fixture.h"

namespace {

using Pixels = std::vector<uint32_t>;

// Channels that 5:6:5 holds exactly: 0x84 is 16 of 31 and 0x82 32 of 63.
constexpr uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu, kGrey = 0xff848284u, kWhite = 0xffffffffu;

class DxtEncode : public DeviceTest {
protected:
    // Loads `pixels` (w x h, A8R8G8B8) into a new managed texture's top level of `format`.
    IDirect3DTexture9* texture_from(const Pixels& pixels, UINT w, UINT h, D3DFORMAT format, UINT levels = 1) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(w, h, levels, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        IDirect3DSurface9* level = nullptr;
        texture->GetSurfaceLevel(0, &level);
        const RECT all = {0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
        EXPECT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, pixels.data(), D3DFMT_A8R8G8B8, w * 4, nullptr,
                                            &all, D3DX_FILTER_NONE, 0),
                  D3D_OK);
        level->Release();
        return texture;
    }
    // A level of a texture decoded, through a copy into A8R8G8B8.
    Pixels decoded(IDirect3DTexture9* texture, UINT level_index) {
        IDirect3DSurface9* level = nullptr;
        texture->GetSurfaceLevel(level_index, &level);
        D3DSURFACE_DESC desc;
        level->GetDesc(&desc);
        IDirect3DSurface9* plain = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                      &plain, nullptr),
                  D3D_OK);
        EXPECT_EQ(D3DXLoadSurfaceFromSurface(plain, nullptr, nullptr, level, nullptr, nullptr, D3DX_FILTER_NONE, 0),
                  D3D_OK);
        Pixels out(desc.Width * desc.Height);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(plain->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&out[y * desc.Width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, desc.Width * 4);
        plain->UnlockRect();
        plain->Release();
        level->Release();
        return out;
    }
    static std::vector<uint8_t> first_block(IDirect3DTexture9* texture, size_t bytes) {
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<uint8_t> out(static_cast<uint8_t*>(locked.pBits), static_cast<uint8_t*>(locked.pBits) + bytes);
        texture->UnlockRect(0);
        return out;
    }
};

// A 4 x 4 block of two colours in a checkerboard.
Pixels checker(uint32_t a, uint32_t b) {
    Pixels out(16);
    for (int i = 0; i < 16; ++i) out[i] = (i % 4 + i / 4) % 2 ? b : a;
    return out;
}

TEST_F(DxtEncode, BlocksOfOneOrTwoColoursComeBackExactly) {
    struct Row {
        const char* what;
        D3DFORMAT format;
        Pixels block;
        Pixels expected;  // decoded; the block itself where empty
    };
    const Row rows[] = {
        {"DXT1, one colour", D3DFMT_DXT1, Pixels(16, kGrey), {}},
        {"DXT1, two colours", D3DFMT_DXT1, checker(kRed, kBlue), {}},
        {"DXT1, white and grey", D3DFMT_DXT1, checker(kWhite, kGrey), {}},
        // Transparent texels take the three-colour mode's transparent black.
        {"DXT1, colour and transparency", D3DFMT_DXT1, checker(kRed, 0x20123456u), checker(kRed, 0)},
        {"DXT1, transparent only", D3DFMT_DXT1, Pixels(16, 0x00ffffffu), Pixels(16, 0)},
        {"DXT3, alphas of 4 bits", D3DFMT_DXT3, checker(0x11ff0000u, 0xee0000ffu), {}},
        {"DXT3, alpha rounded to 4 bits", D3DFMT_DXT3, checker(0x80848284u, 0xff848284u),
         checker(0x88848284u, 0xff848284u)},
        {"DXT5, two alphas", D3DFMT_DXT5, checker(0x20ff0000u, 0xd00000ffu), {}},
        {"DXT5, one alpha", D3DFMT_DXT5, Pixels(16, 0x7bffffffu), {}},
        {"DXT2, as DXT3", D3DFMT_DXT2, checker(0x33848284u, 0xccffffffu), {}},
        {"DXT4, as DXT5", D3DFMT_DXT4, checker(0x01848284u, 0xfeffffffu), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        IDirect3DTexture9* texture = texture_from(row.block, 4, 4, row.format);
        const Pixels& expected = row.expected.empty() ? row.block : row.expected;
        const Pixels got = decoded(texture, 0);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], expected[i]) << i << std::hex << " " << got[i];
        EXPECT_EQ(texture->Release(), 0u);
    }
}

TEST_F(DxtEncode, TheBlocksAreLaidOutAsTheFormatsDefineThem) {
    // One colour: both endpoints that colour and every index 0.
    IDirect3DTexture9* grey = texture_from(Pixels(16, kGrey), 4, 4, D3DFMT_DXT1);
    EXPECT_EQ(first_block(grey, 8), (std::vector<uint8_t>{0x10, 0x84, 0x10, 0x84, 0, 0, 0, 0}));
    EXPECT_EQ(grey->Release(), 0u);
    // Four colours need c0 > c1, the three-colour mode c0 <= c1.
    IDirect3DTexture9* opaque = texture_from(checker(kRed, kBlue), 4, 4, D3DFMT_DXT1);
    std::vector<uint8_t> b = first_block(opaque, 8);
    EXPECT_GT(b[0] | b[1] << 8, b[2] | b[3] << 8);
    EXPECT_EQ(opaque->Release(), 0u);
    IDirect3DTexture9* holes = texture_from(checker(kRed, 0), 4, 4, D3DFMT_DXT1);
    b = first_block(holes, 8);
    EXPECT_LE(b[0] | b[1] << 8, b[2] | b[3] << 8);
    EXPECT_EQ(holes->Release(), 0u);
    // DXT5: the greatest alpha first, so that the eight-alpha mode is the one read.
    IDirect3DTexture9* alpha = texture_from(checker(0x20ff0000u, 0xd00000ffu), 4, 4, D3DFMT_DXT5);
    b = first_block(alpha, 2);
    EXPECT_EQ(b, (std::vector<uint8_t>{0xd0, 0x20}));
    EXPECT_EQ(alpha->Release(), 0u);
}

TEST_F(DxtEncode, SmoothPicturesStayWithinTheErrorOfTheFormat) {
    // An 8 x 8 picture of a diagonal gradient (and one of 6 x 6, whose blocks reach past its
    // edge), its alpha a ramp: no channel of any texel more than 12 from the source (DXT3's
    // alpha, stored in 4 bits, within 8).
    for (UINT size : {8u, 6u}) {
        Pixels source(size * size);
        for (UINT y = 0; y < size; ++y)
            for (UINT x = 0; x < size; ++x) {
                const uint32_t t = x * 3 + y;
                source[y * size + x] = (t * 8) << 24 | (t * 3 + 20) << 16 | (200 - t * 2) << 8 | (50 + t);
            }
        for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
            SCOPED_TRACE(format);
            SCOPED_TRACE(size);
            // DXT1 takes the picture opaque: its alpha below 128 would be transparency.
            Pixels picture = source;
            if (format == D3DFMT_DXT1)
                for (uint32_t& p : picture) p |= 0xff000000u;
            IDirect3DTexture9* texture = texture_from(picture, size, size, format);
            const Pixels got = decoded(texture, 0);
            for (UINT i = 0; i < size * size; ++i) {
                for (int shift = 0; shift < 24; shift += 8) {
                    const int d = std::abs(int(got[i] >> shift & 0xff) - int(picture[i] >> shift & 0xff));
                    EXPECT_LE(d, 12) << i << " channel " << shift / 8;
                }
                const int da = std::abs(int(got[i] >> 24) - int(picture[i] >> 24));
                EXPECT_LE(da, format == D3DFMT_DXT3 ? 8 : 12) << i << " alpha";
            }
            EXPECT_EQ(texture->Release(), 0u);
        }
    }
}

TEST_F(DxtEncode, TexturesFromBitmapsAndTheirFilteredLevelsAreCompressed) {
    // An 8 x 8 bitmap, red on the left half and blue on the right: every level but the last
    // is two colours, and the 1 x 1 one their mean as near as 5:6:5 holds it.
    fixtures::Bmp bmp;
    bmp.width = 8;
    bmp.height = 8;
    bmp.pixels = fixtures::pack_rows(24, 8, 8, false, [](int x, int) { return x < 4 ? 0xff0000u : 0x0000ffu; });
    const std::vector<uint8_t> file = fixtures::encode(bmp);
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT5}) {
        SCOPED_TRACE(format);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 0, 0, 0, 0,
                                                      format, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                      nullptr, &texture),
                  D3D_OK);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, format);
        ASSERT_EQ(texture->GetLevelCount(), 4u);
        auto check_halves = [&](const char* when) {
            SCOPED_TRACE(when);
            for (UINT level = 0; level < 3; ++level) {
                const UINT side = 8 >> level;
                const Pixels got = decoded(texture, level);
                for (UINT i = 0; i < side * side; ++i)
                    EXPECT_EQ(got[i], i % side < side / 2 ? kRed : kBlue) << level << " " << i;
            }
            const uint32_t last = decoded(texture, 3)[0];
            EXPECT_LE(std::abs(int(last >> 16 & 0xff) - 0x80), 4) << std::hex << last;
            EXPECT_EQ(last >> 8 & 0xff, 0u);
            EXPECT_LE(std::abs(int(last & 0xff) - 0x80), 4) << std::hex << last;
        };
        check_halves("made from the file");
        ASSERT_EQ(D3DXFilterTexture(texture, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
        check_halves("filtered again");
        EXPECT_EQ(texture->Release(), 0u);
    }
}

TEST_F(DxtEncode, ARectangleWrittenIntoALevelKeepsTheRestOfItsBlocks) {
    // A grey 4 x 4 DXT1 level, then a red 2 x 2 corner loaded into it: the block is made again
    // of both colours.
    IDirect3DTexture9* texture = texture_from(Pixels(16, kGrey), 4, 4, D3DFMT_DXT1);
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    const Pixels red(4, kRed);
    const RECT src = {0, 0, 2, 2}, dest = {2, 2, 4, 4};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, &dest, red.data(), D3DFMT_A8R8G8B8, 8, nullptr, &src,
                                        D3DX_FILTER_NONE, 0),
              D3D_OK);
    level->Release();
    const Pixels got = decoded(texture, 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], i % 4 >= 2 && i / 4 >= 2 ? kRed : kGrey) << i;
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(DxtEncode, ADdsFileOfADxtTextureKeepsItsBlocksAndOtherFilesItsDecodedTexels) {
    Pixels picture(64);
    for (int i = 0; i < 64; ++i) picture[i] = i % 8 < 4 ? 0x40ff0000u : 0xc00000ffu;
    IDirect3DTexture9* texture = texture_from(picture, 8, 8, D3DFMT_DXT5, 2);
    ASSERT_EQ(D3DXFilterTexture(texture, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
    std::vector<uint8_t> stored;
    for (UINT level = 0; level < 2; ++level) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const UINT rows = level == 0 ? 2 : 1, row_bytes = level == 0 ? 32 : 16;
        for (UINT y = 0; y < rows; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
            stored.insert(stored.end(), row, row + row_bytes);
        }
        texture->UnlockRect(level);
    }

    ID3DXBuffer* dds = nullptr;
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(&dds, D3DXIFF_DDS, texture, nullptr), D3D_OK);
    const uint8_t* bytes = static_cast<const uint8_t*>(dds->GetBufferPointer());
    ASSERT_EQ(dds->GetBufferSize(), 128u + stored.size());
    EXPECT_EQ(std::memcmp(bytes + 84, "DXT5", 4), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes + 128, bytes + 128 + stored.size()), stored);
    D3DXIMAGE_INFO info = {};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(bytes, dds->GetBufferSize(), &info), D3D_OK);
    EXPECT_EQ(info.Format, D3DFMT_DXT5);
    EXPECT_EQ(info.MipLevels, 2u);
    dds->Release();

    // A PNG holds the texels the blocks decode to.
    ID3DXBuffer* png = nullptr;
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(&png, D3DXIFF_PNG, texture, nullptr), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &back, nullptr), D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(back, nullptr, nullptr, png->GetBufferPointer(), png->GetBufferSize(),
                                              nullptr, D3DX_FILTER_NONE, 0, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int i = 0; i < 64; ++i) {
        const uint32_t got = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) + (i / 8) * locked.Pitch)[i % 8];
        EXPECT_EQ(got, picture[i]) << i;
    }
    back->UnlockRect();
    back->Release();
    png->Release();
    EXPECT_EQ(texture->Release(), 0u);
}

}  // namespace
