// Floating-point, 16-bit and signed texel formats through the surface and texture loaders on
// a real device: texels written and read as the formats define them (half floats rounded to
// the nearest even, missing channels as 1.0), float-to-float loads that keep values beyond
// [0, 1] exactly, and DDS files of those formats loaded into textures and cube maps.
#include <gtest/gtest.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bmp_fixtures.h"
#include "device_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the values as they lie in memory, so the result can serve both as texel input and as the
// expected contents of a surface.
Bytes floats_bytes(const std::vector<float>& values) {
    Bytes out(values.size() * 4);
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

Bytes halves_bytes(const std::vector<uint16_t>& values) {
    Bytes out(values.size() * 2);
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// A DDS file of one picture (six with `cube`) of `levels` levels whose format is a D3DFORMAT
// number, or, with `code` 0, the masks given.
Bytes dds(uint32_t size, uint32_t levels, uint32_t code, const Bytes& data, bool cube = false, uint32_t flags = 0,
          uint32_t bits = 0, std::vector<uint32_t> masks = {0, 0, 0, 0}) {
    // The result is the four magic bytes, a header of 124 bytes and then the data. The fields are
    // only told apart by position, so the order of the `put` calls is the layout, and one call
    // more or less would shift everything after it.
    Bytes out = {'D', 'D', 'S', ' '};
    // Appends the low byte first, as DDS files store their numbers: 0x1007 becomes 07 10 00 00.
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(124);
    // The flag announcing a level count is added only for more than one level, in step with the
    // mipmap bits of the capabilities further down.
    put(0x1007 | (levels > 1 ? 0x20000 : 0));
    // Height and width are the same number, so only square pictures can be described.
    put(size);
    put(size);
    put(0);
    put(0);
    put(levels);
    for (int i = 0; i < 11; ++i) put(0);
    put(32);
    // A nonzero `code` goes into the four-character-code field, and 0x4 marks that field as the
    // one to read. With `code` 0 the caller's `flags`, `bits` and `masks` describe the texel
    // instead.
    put(code ? 0x4 : flags);
    put(code);
    put(bits);
    // `masks` must hold exactly four entries, red, green, blue and alpha, or the capability fields
    // after it would land in the wrong place.
    for (uint32_t m : masks) put(m);
    put(0x1000 | (levels > 1 ? 0x400008 : 0) | (cube ? 0x8 : 0));
    // 0xfe00 marks a cube map with all six faces present, so `data` has to hold six pictures.
    put(cube ? 0xfe00 : 0);
    for (int i = 0; i < 3; ++i) put(0);
    // The data is not checked against the size and level count. The caller lays it out: for each
    // face in turn, its levels from the largest down.
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Most tests here take raw texel bytes through `load_row` into a system-memory surface and read
// them back with `stored` or `stored_floats`, so the conversion done by the loader is all that
// lies between input and expectation. The surfaces belong to the test that asked for them.
class FloatFormats : public DeviceTest {
protected:
    // System memory keeps the surface lockable whatever its format. A failure is recorded without
    // stopping, and null is returned.
    IDirect3DSurface9* plain(UINT w, UINT h, D3DFORMAT format) {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(w, h, format, D3DPOOL_SYSTEMMEM, &s, nullptr), D3D_OK);
        return s;
    }
    // The first `bytes` bytes of each row of a surface, rows one after another.
    static Bytes stored(IDirect3DSurface9* s, size_t bytes) {
        D3DSURFACE_DESC desc;
        s->GetDesc(&desc);
        Bytes out;
        D3DLOCKED_RECT locked;
        EXPECT_EQ(s->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y) {
            // The padding that Pitch may add after each row is left out, so the result can be
            // compared with tightly packed bytes.
            const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
            out.insert(out.end(), row, row + bytes);
        }
        s->UnlockRect();
        return out;
    }
    // The count is in floats, not texels: two A32B32G32R32F texels in a row need 8.
    static std::vector<float> stored_floats(IDirect3DSurface9* s, size_t count_per_row) {
        const Bytes b = stored(s, count_per_row * 4);
        std::vector<float> out(b.size() / 4);
        std::memcpy(out.data(), b.data(), b.size());
        return out;
    }
    // Loads `width` texels of one row of `format` from memory into a new 1-row surface of `to`.
    IDirect3DSurface9* load_row(const Bytes& texels, D3DFORMAT format, UINT width, D3DFORMAT to, UINT out_width = 0,
                                DWORD filter = D3DX_FILTER_NONE) {
        // An `out_width` of 0 means as wide as the source.
        IDirect3DSurface9* s = plain(out_width ? out_width : width, 1, to);
        const RECT r = {0, 0, static_cast<LONG>(width), 1};
        // The size of the whole input is passed as its pitch, which holds only because the source
        // is a single row.
        EXPECT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, texels.data(), format,
                                            static_cast<UINT>(texels.size()), nullptr, &r, filter, 0),
                  D3D_OK);
        return s;
    }
};

TEST_F(FloatFormats, EightBitTexelsAreWrittenAsTheWideFormatsDefineThem) {
    // Opaque white, then 0x80 red with alpha 0x40 (128 / 255 is 0x3804 as a half, 64 / 255 0x3404).
    const uint32_t argb[2] = {0xffffffffu, 0x40800000u};
    const Bytes source(reinterpret_cast<const uint8_t*>(argb), reinterpret_cast<const uint8_t*>(argb) + 8);
    struct Row {
        D3DFORMAT format;
        Bytes expected;  // both texels as stored
    };
    // Channels are stored red first. The 16-bit ones scale by 65535 / 255 = 257, so 0x80 becomes
    // 0x8080. The signed 8-bit ones scale to 127: 128 / 255 * 127 is 63.7, stored as 0x40, and 64
    // / 255 * 127 is 31.9, stored as 0x20. Channels that a format lacks are simply dropped.
    const Row rows[] = {
        {D3DFMT_R16F, halves_bytes({0x3c00, 0x3804})},
        {D3DFMT_G16R16F, halves_bytes({0x3c00, 0x3c00, 0x3804, 0x0000})},
        {D3DFMT_A16B16G16R16F, halves_bytes({0x3c00, 0x3c00, 0x3c00, 0x3c00, 0x3804, 0, 0, 0x3404})},
        {D3DFMT_R32F, floats_bytes({1.0f, 128 / 255.0f})},
        {D3DFMT_G32R32F, floats_bytes({1.0f, 1.0f, 128 / 255.0f, 0.0f})},
        {D3DFMT_A32B32G32R32F, floats_bytes({1, 1, 1, 1, 128 / 255.0f, 0, 0, 64 / 255.0f})},
        {D3DFMT_A16B16G16R16, halves_bytes({0xffff, 0xffff, 0xffff, 0xffff, 0x8080, 0, 0, 0x4040})},
        {D3DFMT_G16R16, halves_bytes({0xffff, 0xffff, 0x8080, 0})},
        // Rec. 709 grey: 0.2126 of 128 / 255 is 0.10672, 6994 of 65535.
        {D3DFMT_L16, halves_bytes({0xffff, 6994})},
        {D3DFMT_Q8W8V8U8, {0x7f, 0x7f, 0x7f, 0x7f, 0x40, 0x00, 0x00, 0x20}},
        {D3DFMT_V8U8, {0x7f, 0x7f, 0x40, 0x00}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        IDirect3DSurface9* s = load_row(source, D3DFMT_A8R8G8B8, 2, row.format);
        // The surface has one row, so the length of the expected bytes is also the number of bytes
        // to read from that row.
        EXPECT_EQ(stored(s, row.expected.size()), row.expected);
        s->Release();
    }
}

TEST_F(FloatFormats, WideTexelsReadBackWithTheirMissingChannelsAsOne) {
    // One input is loaded twice: into 32-bit floats, where range and sign must survive, and into
    // A8R8G8B8, where values are held to [0, 1].
    struct Row {
        const char* what;
        D3DFORMAT format;
        Bytes texels;  // two texels
        std::vector<float> rgba;  // both, as A32B32G32R32F
        uint32_t argb8;  // the first, loaded into A8R8G8B8
    };
    // For the first row, half 0x3800 is 0.5 and 0xc100 is -2.5. In 8 bits 0.5 * 255 + 0.5 is 128,
    // or 0x80, and the missing green, blue and alpha read as 0xff. In the second row 0x7bff is the
    // largest half, 65504, and 0x0001 the smallest above zero. L16 differs from the other narrow
    // formats: its one value fills red, green and blue, and only alpha is missing.
    const Row rows[] = {
        {"R16F", D3DFMT_R16F, halves_bytes({0x3800, 0xc100}), {0.5f, 1, 1, 1, -2.5f, 1, 1, 1}, 0xff80ffffu},
        {"G16R16F beyond one", D3DFMT_G16R16F, halves_bytes({0x4000, 0x0000, 0x7bff, 0x0001}),
         {2, 0, 1, 1, 65504, std::ldexp(1.0f, -24), 1, 1}, 0xffff00ffu},
        {"R32F", D3DFMT_R32F, floats_bytes({0.25f, 1000.0f}), {0.25f, 1, 1, 1, 1000, 1, 1, 1}, 0xff40ffffu},
        {"G32R32F", D3DFMT_G32R32F, floats_bytes({-1, 0.75f, 0.3f, 7}), {-1, 0.75f, 1, 1, 0.3f, 7, 1, 1}, 0xff00bfffu},
        {"A16B16G16R16", D3DFMT_A16B16G16R16, halves_bytes({0xffff, 0x8000, 0, 0x4000, 1, 2, 3, 4}),
         {1, 32768 / 65535.0f, 0, 16384 / 65535.0f, 1 / 65535.0f, 2 / 65535.0f, 3 / 65535.0f, 4 / 65535.0f},
         0x40ff8000u},
        {"L16", D3DFMT_L16, halves_bytes({0x8000, 0xffff}), {32768 / 65535.0f, 32768 / 65535.0f, 32768 / 65535.0f, 1, 1, 1, 1, 1},
         0xff808080u},
        // -128 reads as -1, as -127 does; negatives read as 0 in 8-bit channels.
        {"V8U8", D3DFMT_V8U8, {0x80, 0x7f, 0x81, 0x40}, {-1, 1, 1, 1, -1, 64 / 127.0f, 1, 1}, 0xff00ffffu},
        {"Q8W8V8U8", D3DFMT_Q8W8V8U8, {0x7f, 0x00, 0x81, 0x40, 0, 0, 0, 0}, {1, 0, -1, 64 / 127.0f, 0, 0, 0, 0},
         0x81ff0000u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        IDirect3DSurface9* wide = load_row(row.texels, row.format, 2, D3DFMT_A32B32G32R32F);
        const std::vector<float> got = stored_floats(wide, 8);
        // Fatal, since the loop indexes both vectors by the length of the first.
        ASSERT_EQ(got.size(), row.rgba.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], row.rgba[i]) << i;
        wide->Release();
        IDirect3DSurface9* narrow = load_row(row.texels, row.format, 2, D3DFMT_A8R8G8B8);
        uint32_t first = 0;
        const Bytes b = stored(narrow, 4);
        // Read as a little-endian number, so the bytes blue, green, red, alpha come out as
        // 0xAARRGGBB.
        std::memcpy(&first, b.data(), 4);
        EXPECT_EQ(first, row.argb8) << std::hex << first;
        narrow->Release();
    }
}

TEST_F(FloatFormats, HalfFloatsAreRoundedToTheNearestEven) {
    // A half has 10 fraction bits, so its step just above 1 is 2^-10 and 2^-11 is exactly half of
    // it. `tie_down` lies between 0x3c00 and 0x3c01 and goes to the even 0x3c00; `tie_up` lies
    // between 0x3c01 and 0x3c02 and goes to 0x3c02.
    const float tie_down = 1.0f + std::ldexp(1.0f, -11), tie_up = 1.0f + 3 * std::ldexp(1.0f, -11);
    // Each value pairs with the entry at the same index in `expected`. 65520 is midway between
    // 65504 and the next step, 65536, so it becomes infinity while 65519 still rounds down. Among
    // the denormals the step is 2^-24: half a step ties to 0 and one and a half steps tie to 2.
    // Negative zero keeps its sign bit.
    const std::vector<float> values = {
        tie_down, tie_up, 1.0f + std::ldexp(1.0f, -11) + std::ldexp(1.0f, -20),  // ties and just above one
        65504.0f, 65519.0f, 65520.0f,                                            // the largest, and past it
        std::ldexp(1.0f, -24), std::ldexp(1.0f, -25), 3 * std::ldexp(1.0f, -25),  // denormals
        -0.0f, -1.0f / 3, INFINITY,
    };
    const std::vector<uint16_t> expected = {0x3c00, 0x3c02, 0x3c01, 0x7bff, 0x7bff, 0x7c00,
                                            0x0001, 0x0000, 0x0002, 0x8000, 0xb555, 0x7c00};
    // The source is R32F because a 32-bit float holds every one of these inputs, ties included,
    // without rounding them first.
    IDirect3DSurface9* s = load_row(floats_bytes(values), D3DFMT_R32F, static_cast<UINT>(values.size()), D3DFMT_R16F);
    EXPECT_EQ(stored(s, expected.size() * 2), halves_bytes(expected));
    s->Release();
}

TEST_F(FloatFormats, FloatToFloatLoadsKeepTheirValuesThroughSurfacesAndFilters) {
    // Four texels beyond [0, 1], halved by the box filter: the mean of each pair, exactly.
    const std::vector<float> rgba = {2, -4, 100, 0.5f, 4, -8, 300, 0.25f, 0.1f, 0, 0, 1, 0.3f, 0, 0, 1};
    IDirect3DSurface9* source = load_row(floats_bytes(rgba), D3DFMT_A32B32G32R32F, 4, D3DFMT_A32B32G32R32F);
    // An exact comparison of a load between equal formats. The later steps all read from this
    // surface, so their expected values depend on it.
    EXPECT_EQ(stored_floats(source, 16), rgba);

    IDirect3DSurface9* halved = plain(2, 1, D3DFMT_A32B32G32R32F);
    // The first pair averages to (2 + 4) / 2 = 3, (-4 - 8) / 2 = -6, (100 + 300) / 2 = 200 and
    // (0.5 + 0.25) / 2 = 0.375. The second has red (0.1 + 0.3) / 2 = 0.2, which has no exact
    // float, hence the tolerant comparison below.
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(halved, nullptr, nullptr, source, nullptr, nullptr, D3DX_FILTER_BOX, 0),
              D3D_OK);
    const std::vector<float> got = stored_floats(halved, 8);
    const float expected[8] = {3, -6, 200, 0.375f, 0.2f, 0, 0, 1};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], expected[i]) << i;

    // Into half floats and back: 300 and -8 are halves; 0.1 rounds to the nearest one.
    IDirect3DSurface9* half = plain(4, 1, D3DFMT_A16B16G16R16F);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(half, nullptr, nullptr, source, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3D_OK);
    // Four texels of four halves are 32 bytes. Index 4 is therefore the red of the second texel
    // and index 8 the red of the third.
    const Bytes b = stored(half, 32);
    std::vector<uint16_t> h(16);
    std::memcpy(h.data(), b.data(), 32);
    EXPECT_EQ(h[4], 0x4400);   // 4
    EXPECT_EQ(h[5], 0xc800);   // -8
    EXPECT_EQ(h[6], 0x5cb0);   // 300
    EXPECT_EQ(h[8], 0x2e66);   // 0.1
    // Going back to R32F keeps red alone, one float a texel.
    IDirect3DSurface9* back = plain(4, 1, D3DFMT_R32F);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(back, nullptr, nullptr, half, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
    const std::vector<float> reds = stored_floats(back, 4);
    EXPECT_EQ(reds[0], 2.0f);
    EXPECT_EQ(reds[1], 4.0f);
    // The 0.1 does not come back: 0x2e66 stands for (1 + 614 / 1024) / 16, and that value is what
    // a 32-bit float then holds exactly.
    EXPECT_EQ(reds[2], 0.0999755859375f);
    back->Release();
    half->Release();
    halved->Release();
    source->Release();
}

TEST_F(FloatFormats, TexturesOfWideFormatsAreMadeFromBitmapsWithFloatLevels) {
    // A 2 x 2 bitmap of 0x01 and 0x02 blue: its mean, 1.5 / 255, is kept in the float level
    // where 8 bits would round it.
    fixtures::Bmp bmp;
    bmp.width = 2;
    bmp.height = 2;
    // The function ignores the row, so both rows read 1, 2 and the mean of all four texels is (1 +
    // 2 + 1 + 2) / 4 = 1.5. Only the low byte is set, which is blue in a 24-bit bitmap.
    bmp.pixels = fixtures::pack_rows(24, 2, 2, false, [](int x, int) { return x == 0 ? 0x01u : 0x02u; });
    const Bytes file = fixtures::encode(bmp);
    for (D3DFORMAT format : {D3DFMT_A32B32G32R32F, D3DFMT_R32F, D3DFMT_A16B16G16R16F}) {
        SCOPED_TRACE(format);
        IDirect3DTexture9* texture = nullptr;
        // Asks for the bitmap's own size, so level 0 needs no scaling, and for two levels, the
        // second made by the box filter.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 2, 2, 2, 0,
                                                      format, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_BOX, 0,
                                                      nullptr, nullptr, &texture),
                  D3D_OK);
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, format);
        D3DLOCKED_RECT locked;
        // Level 1 is a single texel, so its channels start right at pBits, in the order red,
        // green, blue, alpha.
        ASSERT_EQ(texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        if (format == D3DFMT_A32B32G32R32F) {
            const float* p = static_cast<const float*>(locked.pBits);
            EXPECT_FLOAT_EQ(p[2], 1.5f / 255);
            // The bitmap has no alpha, so the texel is opaque.
            EXPECT_EQ(p[3], 1.0f);
        } else if (format == D3DFMT_R32F) {
            EXPECT_FLOAT_EQ(*static_cast<const float*>(locked.pBits), 0.0f);  // no red at all
        } else {
            const uint16_t* p = static_cast<const uint16_t*>(locked.pBits);
            // 0x1e06 stands for (1 + 518 / 1024) / 256, about 0.0058823.
            EXPECT_EQ(p[2], 0x1e06);  // 1.5 / 255 = 0.005882 to the nearest half
            EXPECT_EQ(p[3], 0x3c00);
        }
        texture->UnlockRect(1);
        EXPECT_EQ(texture->Release(), 0u);
    }
}

TEST_F(FloatFormats, FilterTextureKeepsTheRangeOfFloatLevels) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 2, 0, D3DFMT_R32F, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // The mean is (10 + 20 - 30 + 1000) / 4 = 250. Had the texels been held to [0, 1] first, it
    // would be 0.75.
    const float top[2] = {10, 20}, bottom[2] = {-30, 1000};
    std::memcpy(locked.pBits, top, 8);
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + locked.Pitch, bottom, 8);
    texture->UnlockRect(0);
    ASSERT_EQ(D3DXFilterTexture(texture, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(locked.pBits), 250.0f);
    texture->UnlockRect(1);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(FloatFormats, WideDdsFilesAreLoadedWithTheirValues) {
    // A 2 x 2 R32F file of two levels: both kept, values beyond one too.
    const Bytes r32f = dds(2, 2, D3DFMT_R32F, floats_bytes({1.5f, -2, 40, 0.125f, 9}));
    IDirect3DTexture9* texture = nullptr;
    // Size, level count and format are all left to the file here, which is why the checks below
    // ask the texture for them.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, r32f.data(), static_cast<UINT>(r32f.size()), D3DX_DEFAULT,
                                                  D3DX_DEFAULT, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                  D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3D_OK);
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_R32F);
    ASSERT_EQ(texture->GetLevelCount(), 2u);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const float* row0 = static_cast<const float*>(locked.pBits);
    const float* row1 = reinterpret_cast<const float*>(static_cast<const uint8_t*>(locked.pBits) + locked.Pitch);
    EXPECT_EQ(row0[0], 1.5f);
    EXPECT_EQ(row0[1], -2.0f);
    EXPECT_EQ(row1[0], 40.0f);
    EXPECT_EQ(row1[1], 0.125f);
    texture->UnlockRect(0);
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<const float*>(locked.pBits), 9.0f);
    texture->UnlockRect(1);
    EXPECT_EQ(texture->Release(), 0u);

    // A cube map of half floats, each face its own bright value, as HDR programs load them.
    Bytes faces;
    for (uint16_t face = 0; face < 6; ++face) {
        // 0x4800 is 8.0 as a half and each step above it adds 1 / 128, so the six reds differ and
        // a face loaded into the wrong place is noticed.
        const Bytes texel = halves_bytes({static_cast<uint16_t>(0x4800 + face), 0x3c00, 0x0000, 0x3c00});
        faces.insert(faces.end(), texel.begin(), texel.end());
    }
    const Bytes cube_file = dds(1, 1, D3DFMT_A16B16G16R16F, faces, true);
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemory(device, cube_file.data(), static_cast<UINT>(cube_file.size()), &cube),
              D3D_OK);
    D3DSURFACE_DESC cube_desc;
    cube->GetLevelDesc(0, &cube_desc);
    EXPECT_EQ(cube_desc.Format, D3DFMT_A16B16G16R16F);
    for (int face = 0; face < 6; ++face) {
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Looks only at the first half of the texel, its red.
        EXPECT_EQ(*static_cast<const uint16_t*>(locked.pBits), 0x4800 + face) << face;
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    }
    EXPECT_EQ(cube->Release(), 0u);
}

TEST_F(FloatFormats, DdsFilesOfSixteenBitAndSignedMasksAreRecognised) {
    // These pixel-format flags go with a `code` of 0, where bit count and masks alone must lead to
    // the format. V8U8 and G16R16 both have two equal masks side by side, so the size of the texel
    // and the flag matter as well.
    constexpr uint32_t kRgb = 0x40, kLuminance = 0x20000, kBumpDuDv = 0x80000;
    struct Row {
        const char* what;
        Bytes file;
        D3DFORMAT format;
        float red;  // the first texel's red channel, loaded into A32B32G32R32F
    };
    // Signed bytes divide by 127: 0xc1 is -63, giving -63 / 127. The 16-bit 0x8001 is -32767,
    // which gives exactly -1. The last row has no masks and is named by its D3DFORMAT number.
    const Row rows[] = {
        {"L16", dds(1, 1, 0, halves_bytes({0x4000}), false, kLuminance, 16, {0xffff, 0, 0, 0}), D3DFMT_L16,
         16384 / 65535.0f},
        {"G16R16", dds(1, 1, 0, halves_bytes({0xffff, 0x0001}), false, kRgb, 32, {0xffff, 0xffff0000, 0, 0}),
         D3DFMT_G16R16, 1.0f},
        {"V8U8", dds(1, 1, 0, {0xc1, 0x10}, false, kBumpDuDv, 16, {0xff, 0xff00, 0, 0}), D3DFMT_V8U8, -63 / 127.0f},
        {"Q8W8V8U8", dds(1, 1, 0, {0x20, 0, 0, 0x7f}, false, kBumpDuDv, 32, {0xff, 0xff00, 0xff0000, 0xff000000}),
         D3DFMT_Q8W8V8U8, 32 / 127.0f},
        {"Q16W16V16U16 by number", dds(1, 1, D3DFMT_Q16W16V16U16, halves_bytes({0x8001, 0, 0, 0})),
         D3DFMT_Q16W16V16U16, -1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        D3DXIMAGE_INFO info = {};
        // The header must give the right format before any texel is converted; the load further
        // down then checks how the texels themselves are read.
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(row.file.data(), static_cast<UINT>(row.file.size()), &info), D3D_OK);
        EXPECT_EQ(info.Format, row.format);
        // A float target keeps the negative reds, which an 8-bit one would turn into 0.
        IDirect3DSurface9* s = plain(1, 1, D3DFMT_A32B32G32R32F);
        ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(s, nullptr, nullptr, row.file.data(),
                                                  static_cast<UINT>(row.file.size()), nullptr, D3DX_FILTER_NONE, 0,
                                                  nullptr),
                  D3D_OK);
        EXPECT_FLOAT_EQ(stored_floats(s, 1)[0], row.red);
        s->Release();
    }
}

TEST_F(FloatFormats, ADdsFileOfAFloatCubeKeepsItsTexelsAsTheyAreStored) {
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, D3DFMT_A16B16G16R16F, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    for (int face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 2; ++y) {
            uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            // Every component in the cube gets a different bit pattern, from 0x5000 to 0x505f, so
            // swapped faces, rows or channels cannot pass. All are ordinary finite halves.
            for (int i = 0; i < 8; ++i) row[i] = static_cast<uint16_t>(0x5000 + face * 16 + y * 8 + i);  // 32 and up
        }
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    }
    ID3DXBuffer* file = nullptr;
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(&file, D3DXIFF_DDS, cube, nullptr), D3D_OK);
    // The saved file is a buffer of its own, so the cube can go before it is read. The same
    // pointer then receives the cube made from the file.
    EXPECT_EQ(cube->Release(), 0u);
    D3DXIMAGE_INFO info = {};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file->GetBufferPointer(), file->GetBufferSize(), &info), D3D_OK);
    EXPECT_EQ(info.Format, D3DFMT_A16B16G16R16F);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    // The format is left to the file and no filter is applied, so texels should arrive without
    // conversion or scaling.
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(device, file->GetBufferPointer(), file->GetBufferSize(),
                                                      D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                      D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &cube),
              D3D_OK);
    file->Release();
    for (int face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < 2; ++y) {
            const uint16_t* row =
                reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
            // Compares the stored bits, not the values they stand for, so even a rounding in the
            // last place fails.
            for (int i = 0; i < 8; ++i) EXPECT_EQ(row[i], 0x5000 + face * 16 + y * 8 + i) << face << " " << y << " " << i;
        }
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
    }
    EXPECT_EQ(cube->Release(), 0u);
}

TEST_F(FloatFormats, FillTextureWritesTheFunctionsValuesIntoFloatLevels) {
    IDirect3DTexture9* texture = nullptr;
    // Two texels wide, so the centres are at u = 0.25 and 0.75: red becomes 25 and 75, green -0.25
    // and -0.75. These are exact in binary, which allows the exact comparisons below. The
    // function's blue and alpha have no channel in G32R32F.
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_G32R32F, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Red: 100 times the texel centre's u; green: -u.
    ASSERT_EQ(D3DXFillTexture(
                  texture,
                  [](D3DXVECTOR4* out, const D3DXVECTOR2* uv, const D3DXVECTOR2*, void*) {
                      *out = D3DXVECTOR4(100 * uv->x, -uv->x, 0, 1);
                  },
                  nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const float* p = static_cast<const float*>(locked.pBits);
    EXPECT_EQ(p[0], 25.0f);
    EXPECT_EQ(p[1], -0.25f);
    EXPECT_EQ(p[2], 75.0f);
    EXPECT_EQ(p[3], -0.75f);
    texture->UnlockRect(0);
    EXPECT_EQ(texture->Release(), 0u);
}

}  // namespace
