// DDS files written byte by byte in the test, loaded through D3DXCreateTextureFromFile*
// on a real device: each uncompressed pixel format by its masks, DXT1, DXT3 and DXT5
// blocks, the file's own mip levels (and the levels D3DX makes below them), colour keys,
// and every truncated or lying header refused.
#include <gtest/gtest.h>

#include "test_window.h"

#include <d3d9.h>
#include <d3dx9.h>
#include <orv_d3d9.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "image.h"

namespace {

// Shifting out the low byte first gives the little-endian order that DDS and bitmap headers use,
// whatever the host's own order: 0x1007 becomes 07 10 00 00.
void put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The fields stand in the order in which dds() writes them and the tests fill them by position, so
// reordering them would silently change every header. A mask of 0 means the format lacks that
// channel; block formats leave bits and all the masks at 0.
struct PixelFormat {
    uint32_t flags, fourcc, bits, r, g, b, a;
};

constexpr uint32_t kRgb = 0x40, kAlphaPixels = 0x1, kAlphaOnly = 0x2, kLuminance = 0x20000, kFourCC = 0x4;

// A DDS file: the header for `levels` levels (and six faces with `cube`), then `data`.
std::vector<uint8_t> dds(uint32_t width, uint32_t height, uint32_t levels, const PixelFormat& pf,
                         const std::vector<uint8_t>& data, bool cube = false) {
    // The signature and the 124-byte header make 128 bytes before the pixels. The words written
    // below must keep adding up to 124: seven here, eleven reserved, eight of pixel format, five
    // at the end, 31 words in all.
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    put32(&out, 124);
    // A chain is announced here and again in the caps word further down, both only for more than
    // one level.
    put32(&out, 0x1007 | (levels > 1 ? 0x20000 : 0));
    // The header holds the height before the width, the reverse of the parameters; swapping the
    // two would go unnoticed in the square files.
    put32(&out, height);
    put32(&out, width);
    // The pitch and then the depth stay 0, so a reader has to work out the size of a row from the
    // width and the pixel format.
    put32(&out, 0);
    put32(&out, 0);
    put32(&out, levels);
    for (int i = 0; i < 11; ++i) put32(&out, 0);
    put32(&out, 32);
    // Seven words follow the size word, which completes the 32 bytes that word states.
    for (uint32_t v : {pf.flags, pf.fourcc, pf.bits, pf.r, pf.g, pf.b, pf.a}) put32(&out, v);
    put32(&out, 0x1000 | (levels > 1 ? 0x400008 : 0) | (cube ? 0x8 : 0));
    // 0xfe00 is the cube bit 0x200 together with the six face bits 0xfc00, so the file claims to
    // hold every face.
    put32(&out, cube ? 0xfe00 : 0);
    for (int i = 0; i < 3; ++i) put32(&out, 0);
    // Nothing compares the length of the data with what the header claims. The tests of refused
    // files rely on that to pair huge sizes with a few bytes.
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// `count` pixels of `bytes` bytes each, all `value`.
std::vector<uint8_t> fill(size_t count, unsigned bytes, uint32_t value) {
    // Bytes leave the value lowest first and those above the pixel's size are dropped: fill(1, 2,
    // 0xf81f) gives 1f f8.
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i)
        for (unsigned k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
    return out;
}

// The first character lands in the lowest byte, so put32 writes the code in reading order; "DXT1"
// becomes 0x31545844. Going through uint8_t keeps a negative char from spreading its sign over the
// higher bytes. The string needs at least four characters.
constexpr uint32_t fourcc(const char* s) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// Each test gets a window, a Direct3D object and a device of its own, and TearDown turns any
// object left unreleased into a failure. A test therefore has to release every texture it creates.
class Dds : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but googletest still runs TearDown, which is why
    // the pointers start as null and are checked there.
    void SetUp() override {
        ASSERT_NE(test_window.handle, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS p = test_window.parameters();
        p.EnableAutoDepthStencil = FALSE;
        ASSERT_EQ(test_window.create_device(d3d, p, &device), D3D_OK);
    }
    // The device goes before the Direct3D object that created it. Release returns the references
    // that remain, so anything but 0 means something still holds the object; the count of live
    // objects is read last, when nothing should be left.
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        EXPECT_EQ(d3d9::live_objects(), 0u);
    }
    // Loads a file from memory as A8R8G8B8, or with the format the file gives for UNKNOWN.
    IDirect3DTexture9* load(const std::vector<uint8_t>& file, D3DFORMAT format = D3DFMT_A8R8G8B8,
                            UINT levels = D3DX_DEFAULT, D3DCOLOR key = 0, D3DXIMAGE_INFO* info = nullptr) {
        IDirect3DTexture9* texture = nullptr;
        // The check is not fatal because ASSERT macros cannot be used in a function that returns a
        // value; callers test the pointer themselves and own the reference they receive. The
        // picture is not filtered, and a key of 0 turns colour keying off.
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()),
                                                      D3DX_DEFAULT, D3DX_DEFAULT, levels, 0, format, D3DPOOL_MANAGED,
                                                      D3DX_FILTER_NONE, D3DX_DEFAULT, key, info, nullptr, &texture),
                  D3D_OK);
        return texture;
    }
    // Returns the level's texels row by row without padding, so in a 2 × 2 level index 3 is the
    // bottom right one. Each texel is read as 32 bits, so the texture must have a format of that
    // size. A failed lock gives an empty vector.
    static std::vector<uint32_t> texels(IDirect3DTexture9* texture, UINT level) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked;
        std::vector<uint32_t> out;
        if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return out;
        // Rows are found by the pitch in bytes, as a locked row may be longer than Width * 4; x
        // then counts whole texels within the row.
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x]);
        texture->UnlockRect(level);
        return out;
    }

    TestWindow test_window{64, 64};
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

TEST_F(Dds, UncompressedFormatsReadThroughTheirMasks) {
    // Narrow channels are widened to the full range: the A4R4G4B4 pixel 0x8f08 has the digits 8,
    // f, 0, 8, each times 17, which gives 0x88ff0088. A format without alpha reads as opaque,
    // luminance is copied to red, green and blue, and an alpha-only pixel has black for its
    // colour.
    struct Case {
        D3DFORMAT format;
        PixelFormat pf;
        uint32_t pixel;    // one pixel as the file stores it
        uint32_t argb;     // what it is as A8R8G8B8
    } cases[] = {
        {D3DFMT_A8R8G8B8, {kRgb | kAlphaPixels, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000}, 0x80ff4020, 0x80ff4020},
        {D3DFMT_X8R8G8B8, {kRgb, 0, 32, 0xff0000, 0xff00, 0xff, 0}, 0x00ff4020, 0xffff4020},
        {D3DFMT_R5G6B5, {kRgb, 0, 16, 0xf800, 0x7e0, 0x1f, 0}, 0xf81f, 0xffff00ff},
        {D3DFMT_A1R5G5B5, {kRgb | kAlphaPixels, 0, 16, 0x7c00, 0x3e0, 0x1f, 0x8000}, 0x03e0, 0x0000ff00},
        {D3DFMT_A4R4G4B4, {kRgb | kAlphaPixels, 0, 16, 0xf00, 0xf0, 0xf, 0xf000}, 0x8f08, 0x88ff0088},
        {D3DFMT_L8, {kLuminance, 0, 8, 0xff, 0, 0, 0}, 0x40, 0xff404040},
        {D3DFMT_A8L8, {kLuminance | kAlphaPixels, 0, 16, 0xff, 0, 0, 0xff00}, 0x80c0, 0x80c0c0c0},
        {D3DFMT_A8, {kAlphaOnly, 0, 8, 0, 0, 0, 0xff}, 0x99, 0x99000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Four pixels fill the 2 × 2 picture exactly: 4 bytes at 8 bits, 8 at 16 bits and 16 at 32
        // bits.
        const std::vector<uint8_t> file = dds(2, 2, 1, c.pf, fill(4, c.pf.bits / 8, c.pixel));
        D3DXIMAGE_INFO info = {};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), D3D_OK);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
        EXPECT_EQ(info.Width, 2u);
        // Left to the file, the texture has the file's format; asked for A8R8G8B8, the pixels
        // come out as the masks say.
        IDirect3DTexture9* own = load(file, D3DFMT_UNKNOWN, 1);
        ASSERT_NE(own, nullptr);
        D3DSURFACE_DESC desc;
        own->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.format);
        own->Release();
        IDirect3DTexture9* argb = load(file, D3DFMT_A8R8G8B8, 1);
        ASSERT_NE(argb, nullptr);
        // Index 3 is the last pixel of the file, so the conversion must have stepped through the
        // data at the right pixel size to get there.
        EXPECT_EQ(texels(argb, 0)[3], c.argb);
        argb->Release();
    }
}

TEST_F(Dds, DxtBlocksDecompress) {
    // Colour endpoints red and blue; the texel indices of each row run 0, 1, 2, 3. The first
    // row is checked.
    auto color_block = [](uint16_t c0, uint16_t c1) {
        // Both endpoints are 5-6-5 colours stored low byte first, 0xf800 being pure red and 0x001f
        // pure blue. Their order matters in DXT1, where it selects the four-colour or the
        // three-colour form.
        std::vector<uint8_t> b = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8)};
        // 0xe4 is 11 10 01 00 in binary, and the leftmost texel takes the lowest two bits, hence
        // the indices 0, 1, 2, 3.
        for (int row = 0; row < 4; ++row) b.push_back(0xe4);
        return b;
    };
    // Each texel has four bits, the low half of a byte first: 0x10 holds 0 for texel 0 and 1 for
    // texel 1. Widening multiplies by 17, so texel 3 gets 0x33.
    std::vector<uint8_t> dxt3 = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe};  // alpha i for texel i
    // The first two bytes are the alpha endpoints and the other six hold three-bit indices from
    // the lowest bit up. Texel 1 sits at bits 3 to 5 and texel 2 at bits 6 to 8, its top bit being
    // a 0 in the next byte. As 255 is greater than 0, six steps lie between the endpoints, and
    // index 2 is 6/7 of 255, about 219 or 0xdb.
    std::vector<uint8_t> dxt5 = {255, 0, 0, 0, 0, 0, 0, 0};  // every texel index 0: alpha 255 …
    // … except texel 1 (index 1: alpha 0) and texel 2 (index 2: 6/7 of 255).
    dxt5[2] = 1 << 3 | 2 << 6;
    for (std::vector<uint8_t>* b : {&dxt3, &dxt5}) {
        // In DXT3 and DXT5 the eight bytes of alpha come before the eight of colour, so the
        // colours are appended.
        std::vector<uint8_t> colors = color_block(0xf800, 0x001f);
        b->insert(b->end(), colors.begin(), colors.end());
    }
    struct Case {
        const char* code;
        std::vector<uint8_t> block;
        // Index 2 is two thirds of the first endpoint and one third of the second: red 170 and
        // blue 85 give aa0055, and index 3 is the reverse. In the three-colour form index 2 is the
        // midpoint instead.
        uint32_t row[4];
    } cases[] = {
        {"DXT1", color_block(0xf800, 0x001f), {0xffff0000, 0xff0000ff, 0xffaa0055, 0xff5500aa}},
        // With c0 <= c1, DXT1 has three colours and transparent black.
        {"DXT1", color_block(0x001f, 0xf800), {0xff0000ff, 0xffff0000, 0xff800080, 0x00000000}},
        {"DXT3", dxt3, {0x00ff0000, 0x110000ff, 0x22aa0055, 0x335500aa}},
        {"DXT5", dxt5, {0xffff0000, 0x000000ff, 0xdbaa0055, 0xff5500aa}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::vector<uint8_t> file = dds(4, 4, 1, {kFourCC, fourcc(c.code), 0, 0, 0, 0, 0}, c.block);
        D3DXIMAGE_INFO info = {};
        IDirect3DTexture9* texture = load(file, D3DFMT_A8R8G8B8, 1, 0, &info);
        ASSERT_NE(texture, nullptr);
        // The D3DFORMAT value of a DXT format is its four-character code, so the two compare
        // directly.
        EXPECT_EQ(info.Format, static_cast<D3DFORMAT>(fourcc(c.code)));
        std::vector<uint32_t> got = texels(texture, 0);
        for (int x = 0; x < 4; ++x) {
            const uint32_t want = c.row[x];
            // Channels are compared one at a time with room for a difference of 1, because
            // decoders may round the blends differently: half of 255 is 127.5 and can come out as
            // 0x7f or 0x80.
            for (int shift = 0; shift < 32; shift += 8) {
                const int a = (got[x] >> shift) & 0xff, b = (want >> shift) & 0xff;
                EXPECT_NEAR(a, b, 1) << "texel " << x << std::hex << " got " << got[x] << " want " << want;
            }
        }
        texture->Release();
    }
}

TEST_F(Dds, TheFilesMipLevelsAreTheTexturesAndD3DXMakesTheRest) {
    // A 4 × 4 file with two levels of its own: red, then green; D3DX makes the 1 × 1 level.
    std::vector<uint8_t> data = fill(16, 4, 0xffff0000);
    std::vector<uint8_t> green = fill(4, 4, 0xff00ff00);
    data.insert(data.end(), green.begin(), green.end());
    const std::vector<uint8_t> file = dds(4, 4, 2, {kRgb | kAlphaPixels, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000}, data);
    D3DXIMAGE_INFO info = {};
    IDirect3DTexture9* texture = load(file, D3DFMT_UNKNOWN, D3DX_DEFAULT, 0, &info);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(info.MipLevels, 2u);
    // D3DX_DEFAULT asks for the full chain of 4, 2 and 1, while the info above still reports the
    // two levels the file holds.
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    EXPECT_EQ(texels(texture, 0)[0], 0xffff0000u);
    EXPECT_EQ(texels(texture, 1)[0], 0xff00ff00u);
    // Green shows that the last level was filtered from level 1; made from level 0 it would be
    // red.
    EXPECT_EQ(texels(texture, 2)[0], 0xff00ff00u) << "made from the level above";
    texture->Release();

    // D3DX_FROM_FILE takes the file's count; the mip filter's top bits skip levels.
    texture = load(file, D3DFMT_UNKNOWN, D3DX_FROM_FILE);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetLevelCount(), 2u);
    texture->Release();
    // The shift binds before the |, so this is a point filter with the number 1 in the bits from
    // 26 up, which skips one level. The file's 2 × 2 green level becomes level 0, and of its two
    // levels one is left.
    IDirect3DTexture9* skipped = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                                  D3DX_DEFAULT, D3DX_FROM_FILE, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_NONE, D3DX_FILTER_POINT | 1u << 26, 0, nullptr, nullptr,
                                                  &skipped),
              D3D_OK);
    D3DSURFACE_DESC desc;
    skipped->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(skipped->GetLevelCount(), 1u);
    EXPECT_EQ(texels(skipped, 0)[0], 0xff00ff00u);
    skipped->Release();
}

TEST_F(Dds, ColourKeysClearTexelsOfEveryFileKind) {
    // Key: opaque magenta. In a DDS of X8R8G8B8 (its alpha byte 0 is no alpha: the key
    // compares against opaque colours) and in a bitmap.
    std::vector<uint8_t> data = fill(3, 4, 0x00ff00ff);
    std::vector<uint8_t> other = fill(1, 4, 0x00123456);
    data.insert(data.end(), other.begin(), other.end());
    const std::vector<uint8_t> file = dds(2, 2, 1, {kRgb, 0, 32, 0xff0000, 0xff00, 0xff, 0}, data);
    // The file is X8R8G8B8 and no other format is requested, so any alpha channel in the result
    // comes from the key.
    IDirect3DTexture9* texture = load(file, D3DFMT_UNKNOWN, 1, 0xffff00ff);
    ASSERT_NE(texture, nullptr);
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8) << "a key needs an alpha channel";
    std::vector<uint32_t> got = texels(texture, 0);
    // A keyed texel becomes 0 in every channel, its colour as well as its alpha; the texel that
    // does not match comes out opaque.
    EXPECT_EQ(got[0], 0u);
    EXPECT_EQ(got[3], 0xff123456u);
    texture->Release();

    // The same key in a 24-bit bitmap of 2 × 1: magenta, then white.
    std::vector<uint8_t> bmp = {'B', 'M'};
    // The file header takes 14 bytes, the info header 40 and the pixels 8. The offset to the
    // pixels written two lines below is the sum of the first two.
    put32(&bmp, 14 + 40 + 8);
    put32(&bmp, 0);
    put32(&bmp, 14 + 40);
    for (uint32_t v : {40u, 2u, 1u}) put32(&bmp, v);
    // These are two 16-bit fields, low byte first: one plane, then 24 bits per pixel.
    bmp.push_back(1), bmp.push_back(0), bmp.push_back(24), bmp.push_back(0);
    // Six zero words bring the info header to its 40 bytes; the first of them is the compression,
    // 0 for plain pixels.
    for (int i = 0; i < 6; ++i) put32(&bmp, 0);
    // Pixels are stored blue, green, red. Two of them take 6 bytes, and the two zeros pad the row
    // to a multiple of four.
    for (uint8_t b : {0xff, 0x00, 0xff, 0xff, 0xff, 0xff, 0, 0}) bmp.push_back(b);
    texture = load(bmp, D3DFMT_UNKNOWN, 1, 0xffff00ff);
    ASSERT_NE(texture, nullptr);
    got = texels(texture, 0);
    EXPECT_EQ(got[0], 0u);
    EXPECT_EQ(got[1], 0xffffffffu);
    texture->Release();
}

TEST_F(Dds, CubeFilesMakeCubeTexturesFaceByFace) {
    // Six faces of 2 × 2 with two levels, face f all (f + 1) * 0x20 red, its second level blue.
    std::vector<uint8_t> data;
    for (uint32_t face = 0; face < 6; ++face) {
        // Each face gets a red of its own, from 0x20 for face 0 to 0xc0 for face 5, so that faces
        // loaded in the wrong order would show.
        std::vector<uint8_t> top = fill(4, 4, 0xff000000u | (face + 1) * 0x20u << 16), small = fill(1, 4, 0xff0000ffu);
        // A DDS cube stores the whole chain of one face before the next face begins, here 16 + 4
        // bytes each. The faces follow in the order of D3DCUBEMAP_FACES, which lets the loop below
        // use its counter as the face.
        data.insert(data.end(), top.begin(), top.end());
        data.insert(data.end(), small.begin(), small.end());
    }
    const std::vector<uint8_t> file = dds(2, 2, 2, {kRgb | kAlphaPixels, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000},
                                          data, true);
    D3DXIMAGE_INFO info = {};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), static_cast<UINT>(file.size()), &info), D3D_OK);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemory(device, file.data(), static_cast<UINT>(file.size()), &cube), D3D_OK);
    ASSERT_EQ(cube->GetLevelCount(), 2u);
    for (UINT face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Index 3 counts straight on from the start of the lock, so it is the bottom right texel
        // when the pitch is 8 bytes, two texels of four.
        EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[3], 0xff000000u | (face + 1) * 0x20u << 16) << face;
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(*static_cast<const uint32_t*>(locked.pBits), 0xff0000ffu) << face;
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 1);
    }
    cube->Release();
    // A file of one picture is no cube.
    const std::vector<uint8_t> flat = dds(2, 2, 1, {kRgb, 0, 32, 0xff0000, 0xff00, 0xff, 0}, fill(4, 4, 0));
    // The pointer still holds the address of the cube released above, so the null check that
    // follows shows that a failed call clears it.
    EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemory(device, flat.data(), static_cast<UINT>(flat.size()), &cube),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(cube, nullptr);
}

TEST_F(Dds, TruncatedAndLyingFilesAreRefused) {
    const PixelFormat argb = {kRgb | kAlphaPixels, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000};
    // The data fits each header to the byte: 16 + 4 + 1 pixels for three levels, two DXT5 blocks
    // of 16 bytes for 8 × 4, and six faces of 4 pixels. With a single spare byte the longest
    // prefix would still be a valid file.
    const std::vector<uint8_t> good[] = {
        dds(4, 4, 3, argb, fill(21, 4, 0xff102030)),
        dds(8, 4, 1, {kFourCC, fourcc("DXT5"), 0, 0, 0, 0, 0}, std::vector<uint8_t>(32, 0x5a)),
        dds(2, 2, 1, argb, fill(24, 4, 0xff0000ff), true),
    };
    for (const std::vector<uint8_t>& file : good) {
        d3dx9::Image image;
        // The decoder is called directly, without a texture, because the loop runs it once for
        // every shorter length, 211 times for the first file. The whole file has to decode first,
        // or the refusals would prove nothing.
        ASSERT_EQ(d3dx9::decode_image(file.data(), file.size(), &image), d3dx9::DecodeError::none);
        // Every prefix of a good file is too short for what its header claims.
        for (size_t size = 1; size < file.size(); ++size)
            EXPECT_NE(d3dx9::decode_image(file.data(), size, &image), d3dx9::DecodeError::none) << size;
    }
    // Where the fault is not the size itself, the data is long enough for the claim, so that it
    // cannot be the reason for the refusal: the 2 × 1 cube carries 12 pixels, six faces of two.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"a picture beyond the caps", dds(100000, 100000, 1, argb, fill(4, 4, 0))},
        {"a side of 0", dds(0, 4, 1, argb, fill(4, 4, 0))},
        {"a mask wider than the pixel", dds(1, 1, 1, {kRgb, 0, 16, 0xff0000, 0xff00, 0xff, 0}, fill(1, 2, 0))},
        {"an unknown code", dds(4, 4, 1, {kFourCC, fourcc("ABCD"), 0, 0, 0, 0, 0}, std::vector<uint8_t>(64))},
        {"a cube of unequal sides", dds(2, 1, 1, argb, fill(12, 4, 0), true)},
        {"a pixel of 12 bits", dds(1, 1, 1, {kRgb, 0, 12, 0xf00, 0xf0, 0xf, 0}, fill(1, 2, 0))},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device, c.file.data(), static_cast<UINT>(c.file.size()), &texture),
                  D3DXERR_INVALIDDATA)
            << c.what;
        EXPECT_EQ(texture, nullptr);
    }
}

}  // namespace
