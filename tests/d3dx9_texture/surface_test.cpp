// The surface loaders, the image writers' in-memory forms and the empty cube and volume
// textures, on a real device: texels converted between formats to exact values, rectangles,
// filters and colour keys, files written and read back by the kit's own loaders, and the
// arguments each refuses.
#include <gtest/gtest.h>

#include "test_window.h"

#include <d3d9.h>
#include <d3dx9.h>
#include <orv_d3d9.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "scratch.h"

namespace {

// A 4 x 4 picture of four 2 x 2 quarters: red, green / blue, half-transparent white.
const uint32_t kQuarters[16] = {
    0xffff0000, 0xffff0000, 0xff00ff00, 0xff00ff00,  //
    0xffff0000, 0xffff0000, 0xff00ff00, 0xff00ff00,  //
    0xff0000ff, 0xff0000ff, 0x80ffffff, 0x80ffffff,  //
    0xff0000ff, 0xff0000ff, 0x80ffffff, 0x80ffffff,
};
// The right and bottom edges of a RECT are exclusive, so this covers columns 0 to 3 and rows 0 to
// 3, all 16 texels of kQuarters.
const RECT kAll4 = {0, 0, 4, 4};

// Gives each test its own window, Direct3D object and device, and checks on the way out that
// nothing the test made is still alive. A test must therefore release every surface, texture and
// buffer it receives, or TearDown reports it.
class Surfaces : public ::testing::Test {
protected:
    // A failed ASSERT here leaves the later pointers null. GoogleTest then skips the test body but
    // still runs TearDown, which is why both pointers are tested there.
    void SetUp() override {
        ASSERT_NE(test_window.handle, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        ASSERT_EQ(test_window.create_device(d3d, test_window.parameters(), &device), D3D_OK);
    }
    // Release returns the references that remain, so zero proves that the test kept none. The
    // device goes first because a Direct3D 9 device holds a reference to the object that created
    // it, and d3d could not reach zero before it. The live-object count comes last, once both are
    // gone.
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        EXPECT_EQ(d3d9::live_objects(), 0u);
    }
    // System memory makes the surface lockable, which the texel readers below depend on. The
    // caller owns the one reference returned. A failure is recorded without stopping the test and
    // gives null, so most callers assert on the result before using it.
    IDirect3DSurface9* plain(UINT w, UINT h, D3DFORMAT format) {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(w, h, format, D3DPOOL_SYSTEMMEM, &s, nullptr), D3D_OK);
        return s;
    }
    // The texels of a surface of 32-bit texels, row by row.
    static std::vector<uint32_t> texels32(IDirect3DSurface9* s) {
        // The size comes from the surface itself, so the result has Width * Height entries and
        // texel (x, y) is at index y * Width + x. On a 4 x 4 surface, index 10 is column 2 of row
        // 2.
        D3DSURFACE_DESC desc;
        s->GetDesc(&desc);
        std::vector<uint32_t> out(desc.Width * desc.Height);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(s->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Rows are copied one at a time because Pitch, the distance in bytes between rows, may be
        // larger than the texels of a row take up.
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&out[y * desc.Width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, desc.Width * 4);
        s->UnlockRect();
        return out;
    }
    // The first texel of a surface, whatever its size.
    static uint32_t first_texel(IDirect3DSurface9* s, unsigned bytes) {
        D3DLOCKED_RECT locked;
        EXPECT_EQ(s->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Clearing v first leaves the upper bytes zero when the format has fewer than four. With
        // little-endian storage a two-byte texel such as 0xf800 then compares as the plain number
        // 0xf800. The value of bytes must not exceed 4.
        uint32_t v = 0;
        std::memcpy(&v, locked.pBits, bytes);
        s->UnlockRect();
        return v;
    }
    // Copies the whole of kQuarters into s, or into dest when one is given. The source pitch of 16
    // is four texels of four bytes. An ASSERT that fails in here returns from this helper alone,
    // so the calling test carries on with the failure recorded.
    void load_quarters(IDirect3DSurface9* s, DWORD filter = D3DX_FILTER_NONE, const RECT* dest = nullptr,
                       D3DCOLOR key = 0) {
        ASSERT_EQ(
            D3DXLoadSurfaceFromMemory(s, nullptr, dest, kQuarters, D3DFMT_A8R8G8B8, 16, nullptr, &kAll4, filter, key),
            D3D_OK);
    }

    // As a fixture member the window lives until after TearDown has run, so it outlasts the device
    // that was created on it.
    TestWindow test_window{64, 48};
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

// Loads the same picture into seven formats and compares the stored bits of two texels, one opaque
// and saturated, the other with partial alpha, so that both colour packing and alpha handling show
// in the result.
TEST_F(Surfaces, LoadingFromMemoryConvertsToTheSurfaceFormat) {
    // The expected values follow from scaling each channel to its width. Red in R5G6B5 is 31 << 11
    // = 0xf800. An alpha of 0x80 is 128 / 255, about 0.502: it rounds up to 1 in one bit, and to 8
    // in four bits (7.53), giving 0x8fff. L8 weighs the channels, so pure red becomes 0x36, which
    // is 54 or about 0.21 of 255. A8 drops the colour, and X8R8G8B8 fills its unused byte with
    // 0xff.
    struct Case {
        D3DFORMAT format;
        unsigned bytes;
        uint32_t red, half_white;  // the texels of 0xffff0000 and 0x80ffffff
    } cases[] = {
        {D3DFMT_A8R8G8B8, 4, 0xffff0000, 0x80ffffff},
        {D3DFMT_X8R8G8B8, 4, 0xffff0000, 0xffffffff},
        {D3DFMT_R5G6B5, 2, 0xf800, 0xffff},
        {D3DFMT_A1R5G5B5, 2, 0xfc00, 0xffff},
        {D3DFMT_A4R4G4B4, 2, 0xff00, 0x8fff},
        {D3DFMT_L8, 1, 0x36, 0xff},
        {D3DFMT_A8, 1, 0xff, 0x80},
    };
    for (const Case& c : cases) {
        IDirect3DSurface9* s = plain(4, 4, c.format);
        ASSERT_NE(s, nullptr);
        load_quarters(s);
        EXPECT_EQ(first_texel(s, c.bytes), c.red) << c.format;
        // Locking just this one-texel rectangle makes pBits point straight at texel (3, 3), in the
        // half-transparent quarter, so no offset has to be worked out from the pitch and the texel
        // size.
        const RECT corner = {3, 3, 4, 4};
        D3DLOCKED_RECT locked;
        ASSERT_EQ(s->LockRect(&locked, &corner, D3DLOCK_READONLY), D3D_OK);
        uint32_t v = 0;
        std::memcpy(&v, locked.pBits, c.bytes);
        s->UnlockRect();
        EXPECT_EQ(v, c.half_white) << c.format;
        // Released inside the loop because the next pass makes a new surface in another format,
        // and TearDown would count one left over.
        s->Release();
    }
}

// Each case loads the quarters into a prefilled square surface and checks a few telling texels.
// The index is y * size + x: in the 8 x 8 point case, 9 is (1, 1), which comes from source texel
// (0, 0), and 36 is (4, 4), which comes from (2, 2).
TEST_F(Surfaces, RectanglesFiltersAndTheColourKeyPlaceThePixels) {
    // Without a filter, nothing is scaled. In an 8 x 8 surface, index 27 is (3, 3) and holds the
    // picture's last texel, while 4 and 63 lie inside the destination but beyond the picture and
    // become 0. A key of 0 turns keying off; the key 0xff00ff00 matches the green quarter with its
    // alpha included, which clears texels 2 and 7 but not the blue at 8.
    struct Case {
        const char* what;
        UINT size;
        DWORD filter;
        RECT dest;  // all of the surface when right is 0
        D3DCOLOR key;
        std::vector<std::pair<int, uint32_t>> expected;  // texel index, value
    } cases[] = {
        {"point doubles each texel",
         8,
         D3DX_FILTER_POINT,
         {},
         0,
         {{0, 0xffff0000}, {9, 0xffff0000}, {4, 0xff00ff00}, {36, 0x80ffffff}, {63, 0x80ffffff}}},
        {"none copies the corner and leaves transparent black",
         8,
         D3DX_FILTER_NONE,
         {},
         0,
         {{0, 0xffff0000}, {3, 0xff00ff00}, {4, 0}, {27, 0x80ffffff}, {63, 0}}},
        {"linear halves to the quarters' means",
         2,
         D3DX_FILTER_LINEAR,
         {},
         0,
         {{0, 0xffff0000}, {1, 0xff00ff00}, {2, 0xff0000ff}, {3, 0x80ffffff}}},
        {"a destination rectangle",
         8,
         D3DX_FILTER_NONE,
         {4, 2, 8, 6},
         0,
         {{0, 0x12345678}, {2 * 8 + 4, 0xffff0000}, {5 * 8 + 7, 0x80ffffff}, {6 * 8 + 4, 0x12345678}}},
        {"the colour key is transparent black",
         4,
         D3DX_FILTER_NONE,
         {},
         0xff00ff00,
         {{0, 0xffff0000}, {2, 0}, {7, 0}, {8, 0xff0000ff}}},
    };
    for (const Case& c : cases) {
        IDirect3DSurface9* s = plain(c.size, c.size, D3DFMT_A8R8G8B8);
        ASSERT_NE(s, nullptr);
        D3DLOCKED_RECT locked;
        // The fill value occurs nowhere in the picture and is not zero, so a texel the loader left
        // alone can be told from one it cleared. The destination rectangle case relies on this:
        // its texels 0 and 52 must still hold the fill.
        ASSERT_EQ(s->LockRect(&locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < c.size; ++y)
            for (UINT x = 0; x < c.size; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = 0x12345678;
        s->UnlockRect();
        // A case that leaves dest empty has right equal to 0 and passes a null rectangle, which
        // selects the whole surface.
        load_quarters(s, c.filter, c.dest.right ? &c.dest : nullptr, c.key);
        const std::vector<uint32_t> texels = texels32(s);
        for (const auto& [index, value] : c.expected) EXPECT_EQ(texels[index], value) << c.what << ", texel " << index;
        s->Release();
    }
}

// Reads a part of the source from four kinds of place: plain memory, a system-memory surface, the
// back buffer and a default-pool render target. The same 2 x 2 surface receives each result, and
// each expected colour differs from what the previous load left, so a load that wrote nothing
// would show.
TEST_F(Surfaces, SourceRectanglesOfMemoryAndOfSurfacesAreCut) {
    IDirect3DSurface9* s = plain(2, 2, D3DFMT_A8R8G8B8);
    ASSERT_NE(s, nullptr);
    // The memory's lower-right quarter: the rectangle is where it lies in the memory.
    const RECT lower_right = {2, 2, 4, 4};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, kQuarters, D3DFMT_A8R8G8B8, 16, nullptr, &lower_right,
                                        D3DX_FILTER_NONE, 0),
              D3D_OK);
    // Texel 0 is the source's (2, 2), kQuarters[10]. Had the rectangle been ignored, the red of
    // the upper-left quarter would be here.
    EXPECT_EQ(texels32(s)[0], 0x80ffffffu);
    IDirect3DSurface9* source = plain(4, 4, D3DFMT_A8R8G8B8);
    load_quarters(source);
    const RECT upper_right = {2, 0, 4, 2};
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(s, nullptr, nullptr, source, nullptr, &upper_right, D3DX_FILTER_NONE, 0),
              D3D_OK);
    // Texel 3 is (1, 1) of the destination and so (3, 1) of the source, in the green quarter.
    EXPECT_EQ(texels32(s)[3], 0xff00ff00u);
    // A render target that cannot be locked is read through the device.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // One colour over the whole back buffer means that the point filter gives the same answer
    // whichever pixels it picks while shrinking to 2 x 2.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff2040ff, 1.0f, 0);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(s, nullptr, nullptr, back, nullptr, nullptr, D3DX_FILTER_POINT, 0), D3D_OK);
    // The alpha byte is masked off, so the check does not depend on whether the back buffer's
    // format stores alpha.
    EXPECT_EQ(texels32(s)[0] & 0xffffff, 0x2040ffu);
    back->Release();
    // A default-pool render target is written through a copy and read through the device.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    // Writes to the render target and the next call reads from it, so the value checked below has
    // made the trip in both directions.
    load_quarters(level);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(s, nullptr, nullptr, level, nullptr, &lower_right, D3DX_FILTER_NONE, 0),
              D3D_OK);
    EXPECT_EQ(texels32(s)[0], 0x80ffffffu);
    // GetSurfaceLevel handed out a reference of its own, which has to be given back as well as the
    // texture's.
    level->Release();
    target->Release();
    source->Release();
    s->Release();
}

// Loads a small bitmap made in memory, then shows that bytes of no known image kind and a missing
// file give the same error code.
TEST_F(Surfaces, LoadingAFileDescribesItAndRefusesBadData) {
    fixtures::Bmp b;
    b.width = b.height = 2;
    // The two colours sit on opposite diagonals: orange where x equals y, blue elsewhere. Texels 0
    // and 1 therefore differ, and a picture flipped top to bottom or left to right would swap
    // them.
    b.pixels = fixtures::pack_rows(24, 2, 2, false, [](int x, int y) { return x == y ? 0xff8000u : 0x0000ffu; });
    const std::vector<uint8_t> file = fixtures::encode(b);
    IDirect3DSurface9* s = plain(2, 2, D3DFMT_X8R8G8B8);
    ASSERT_NE(s, nullptr);
    D3DXIMAGE_INFO info = {};
    // The bitmap and the surface are both 2 x 2, so the default filter has nothing to scale and
    // the colours can be compared exactly. The 24-bit pixels carry no alpha, and the unused byte
    // reads back as 0xff.
    ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(s, nullptr, nullptr, file.data(), static_cast<UINT>(file.size()), nullptr,
                                              D3DX_DEFAULT, 0, &info),
              D3D_OK);
    EXPECT_EQ(info.Width, 2u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
    const std::vector<uint32_t> texels = texels32(s);
    EXPECT_EQ(texels[0], 0xffff8000u);
    EXPECT_EQ(texels[1], 0xff0000ffu);
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(
        D3DXLoadSurfaceFromFileInMemory(s, nullptr, nullptr, junk, sizeof junk, nullptr, D3DX_DEFAULT, 0, nullptr),
        D3DXERR_INVALIDDATA);
    // A file that cannot be found is reported as invalid data, not with a code of its own.
    EXPECT_EQ(D3DXLoadSurfaceFromFileA(s, nullptr, nullptr, "no such file.bmp", nullptr, D3DX_DEFAULT, 0, nullptr),
              D3DXERR_INVALIDDATA);
    s->Release();
}

// Each entry starts from a usable call and spoils an argument, so that the refusal can be traced
// to it. The calls run while the array is being initialised; the loop afterwards just compares the
// stored results, so one mismatch does not hide the others.
TEST_F(Surfaces, TheLoadersRefuseWhatTheyCannotDo) {
    IDirect3DSurface9* s = plain(4, 4, D3DFMT_A8R8G8B8);
    ASSERT_NE(s, nullptr);
    // The first rectangle starts inside the 4 x 4 surface but reaches 6 on both axes, so it is
    // refused and not clipped. The second is two rows high but has left equal to right, which is
    // enough to make it empty.
    const RECT outside = {2, 2, 6, 6}, empty = {1, 1, 1, 3};
    struct Case {
        const char* what;
        HRESULT got;
    } cases[] = {
        {"no destination", D3DXLoadSurfaceFromMemory(nullptr, nullptr, nullptr, kQuarters, D3DFMT_A8R8G8B8, 16, nullptr,
                                                     &kAll4, D3DX_DEFAULT, 0)},
        {"no memory", D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, nullptr, D3DFMT_A8R8G8B8, 16, nullptr, &kAll4,
                                                D3DX_DEFAULT, 0)},
        {"no source rectangle", D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, kQuarters, D3DFMT_A8R8G8B8, 16, nullptr,
                                                          nullptr, D3DX_DEFAULT, 0)},
        {"an empty source rectangle", D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, kQuarters, D3DFMT_A8R8G8B8, 16,
                                                                nullptr, &empty, D3DX_DEFAULT, 0)},
        {"a destination rectangle outside", D3DXLoadSurfaceFromMemory(s, nullptr, &outside, kQuarters, D3DFMT_A8R8G8B8,
                                                                      16, nullptr, &kAll4, D3DX_DEFAULT, 0)},
        {"an unknown filter",
         D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, kQuarters, D3DFMT_A8R8G8B8, 16, nullptr, &kAll4, 9, 0)},
        {"no source surface",
         D3DXLoadSurfaceFromSurface(s, nullptr, nullptr, nullptr, nullptr, nullptr, D3DX_DEFAULT, 0)},
        {"a source rectangle outside the surface",
         D3DXLoadSurfaceFromSurface(s, nullptr, nullptr, s, nullptr, &outside, D3DX_DEFAULT, 0)},
        {"no file name", D3DXLoadSurfaceFromFileA(s, nullptr, nullptr, nullptr, nullptr, D3DX_DEFAULT, 0, nullptr)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, D3DERR_INVALIDCALL) << c.what;
    s->Release();
}

// What each kind of file keeps of the quarters, read back by the kit's own loader.
TEST_F(Surfaces, SavedFilesReadBackAsTheyWereWritten) {
    IDirect3DSurface9* s = plain(4, 4, D3DFMT_A8R8G8B8);
    ASSERT_NE(s, nullptr);
    load_quarters(s);
    // For each kind, the loader must recognise what the writer produced and describe it with the
    // format in described. Where keeps_alpha is false the picture comes back opaque, so 0x80ffffff
    // is expected as 0xffffffff.
    struct Case {
        D3DXIMAGE_FILEFORMAT kind, read_as;
        D3DFORMAT described;
        bool keeps_alpha;
        bool exact;  // a JPEG's colours are only near
    } cases[] = {
        // A bitmap holds 24 bits a pixel.
        {D3DXIFF_BMP, D3DXIFF_BMP, D3DFMT_R8G8B8, false, true},
        {D3DXIFF_PNG, D3DXIFF_PNG, D3DFMT_A8R8G8B8, true, true},
        {D3DXIFF_DDS, D3DXIFF_DDS, D3DFMT_A8R8G8B8, true, true},
        {D3DXIFF_JPG, D3DXIFF_JPG, D3DFMT_R8G8B8, false, false},
    };
    for (const Case& c : cases) {
        ID3DXBuffer* buffer = nullptr;
        ASSERT_EQ(D3DXSaveSurfaceToFileInMemory(&buffer, c.kind, s, nullptr, nullptr), D3D_OK) << c.kind;
        D3DXIMAGE_INFO info = {};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(buffer->GetBufferPointer(), buffer->GetBufferSize(), &info), D3D_OK)
            << c.kind;
        EXPECT_EQ(info.ImageFileFormat, c.read_as);
        EXPECT_EQ(info.Width, 4u);
        EXPECT_EQ(info.Height, 4u);
        EXPECT_EQ(info.Format, c.described) << c.kind;
        // A fresh surface of the same size is loaded without a filter, so a texel that differs can
        // only come from writing or reading the file.
        IDirect3DSurface9* back = plain(4, 4, D3DFMT_A8R8G8B8);
        ASSERT_EQ(D3DXLoadSurfaceFromFileInMemory(back, nullptr, nullptr, buffer->GetBufferPointer(),
                                                  buffer->GetBufferSize(), nullptr, D3DX_FILTER_NONE, 0, nullptr),
                  D3D_OK);
        const std::vector<uint32_t> texels = texels32(back);
        // The exact flag is part of the loop condition: for a JPEG no texel is compared, though
        // the load above must still succeed. The OR with 0xff000000 belongs to the second branch
        // of the conditional alone.
        for (int i = 0; i < 16 && c.exact; ++i)
            EXPECT_EQ(texels[i], c.keeps_alpha ? kQuarters[i] : kQuarters[i] | 0xff000000) << c.kind << ", texel " << i;
        back->Release();
        buffer->Release();
    }
    // A non-null starting value shows that a refused save sets the output to null and does not
    // merely leave it untouched. PPM is a kind the writer refuses.
    ID3DXBuffer* buffer = reinterpret_cast<ID3DXBuffer*>(1);
    EXPECT_EQ(D3DXSaveSurfaceToFileInMemory(&buffer, D3DXIFF_PPM, s, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(D3DXSaveSurfaceToFileInMemory(&buffer, D3DXIFF_BMP, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    // A file on disk, of a rectangle of the surface.
    const Scratch scratch;
    const std::string path = scratch.path("saved_quarter.png");
    // Two columns by two rows of the blue quarter. The saved picture has the rectangle's size, not
    // the surface's, so the width read back is 2 and its last texel is still blue.
    const RECT lower_left = {0, 2, 2, 4};
    ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, s, nullptr, &lower_left), D3D_OK);
    D3DXIMAGE_INFO info = {};
    IDirect3DSurface9* back = plain(2, 2, D3DFMT_A8R8G8B8);
    ASSERT_EQ(D3DXLoadSurfaceFromFileA(back, nullptr, nullptr, path.c_str(), nullptr, D3DX_FILTER_NONE, 0, &info),
              D3D_OK);
    EXPECT_EQ(info.Width, 2u);
    EXPECT_EQ(texels32(back)[3], 0xff0000ffu);
    back->Release();
    s->Release();
}

// Builds a mip chain from the quarters, checks its smallest level, then saves the texture and
// makes sure that the chain's length survives in the file.
TEST_F(Surfaces, TexturesFilteredAndSavedKeepTheirLevels) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 8, 8, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    // A level count of 0 asks for the whole chain: 8, 4, 2 and 1, which is four levels, numbered 0
    // to 3.
    EXPECT_EQ(texture->GetLevelCount(), 4u);
    IDirect3DSurface9* top = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &top), D3D_OK);
    // The point filter stretches the picture to 8 x 8, so each quarter is a 4 x 4 block and the
    // four colours keep equal shares.
    load_quarters(top, D3DX_FILTER_POINT);
    top->Release();
    ASSERT_EQ(D3DXFilterTexture(texture, nullptr, 0, D3DX_DEFAULT), D3D_OK);
    // The 1 x 1 level is the mean of the four quarters.
    IDirect3DSurface9* last = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(3, &last), D3D_OK);
    const uint32_t mean = texels32(last)[0];
    // Each colour channel is 255 in two quarters and 0 in the other two, so its mean is 127.5. The
    // tolerance of 1 admits rounding either way. Alpha plays no part, as the format stores none
    // and the half-transparent white counts as full white.
    EXPECT_NEAR(static_cast<int>(mean >> 16 & 0xff), 0x80, 1) << std::hex << mean;
    EXPECT_NEAR(static_cast<int>(mean >> 8 & 0xff), 0x80, 1) << std::hex << mean;
    EXPECT_NEAR(static_cast<int>(mean & 0xff), 0x80, 1) << std::hex << mean;
    last->Release();
    ID3DXBuffer* buffer = nullptr;
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(&buffer, D3DXIFF_DDS, texture, nullptr), D3D_OK);
    D3DXIMAGE_INFO info = {};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(buffer->GetBufferPointer(), buffer->GetBufferSize(), &info), D3D_OK);
    EXPECT_EQ(info.MipLevels, 4u);
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    buffer->Release();
    // Level 4 is one past the end of a four-level chain, so it cannot serve as the source level.
    EXPECT_EQ(D3DXFilterTexture(texture, nullptr, 4, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXFilterTexture(nullptr, nullptr, 0, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    texture->Release();
}

// Compares the sizes and level counts asked for with those of the texture that results, then tries
// arguments that are refused outright and must give no texture.
TEST_F(Surfaces, EmptyCubeAndVolumeTexturesTakeCorrectedArguments) {
    // Zero levels or D3DX_DEFAULT gives the full chain: 16, 8, 4, 2, 1 is five levels and 256 down
    // to 1 is nine. A default edge becomes 256, and an edge of 0 is raised to 1.
    struct CubeCase {
        UINT size, levels;
        UINT want_size, want_levels;
    } cubes[] = {{16, 0, 16, 5}, {16, 2, 16, 2}, {D3DX_DEFAULT, D3DX_DEFAULT, 256, 9}, {0, 1, 1, 1}};
    for (const CubeCase& c : cubes) {
        IDirect3DCubeTexture9* cube = nullptr;
        ASSERT_EQ(D3DXCreateCubeTexture(device, c.size, c.levels, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(cube->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.want_size) << c.size;
        EXPECT_EQ(cube->GetLevelCount(), c.want_levels) << c.size << " " << c.levels;
        cube->Release();
    }
    // The longest of the three edges sets the length of the chain. An 8 x 4 x 2 volume has four
    // levels, and 4 x 4 x 16 has five because its depth halves through 16, 8, 4, 2 and 1. Zero
    // edges are raised to 1, which leaves a single level.
    struct VolumeCase {
        UINT w, h, d, levels;
        UINT want_w, want_h, want_d, want_levels;
    } volumes[] = {
        {8, 4, 2, 0, 8, 4, 2, 4}, {4, 4, 16, 0, 4, 4, 16, 5}, {8, 8, 8, 1, 8, 8, 8, 1}, {0, 0, 0, 0, 1, 1, 1, 1}};
    for (const VolumeCase& c : volumes) {
        IDirect3DVolumeTexture9* volume = nullptr;
        ASSERT_EQ(
            D3DXCreateVolumeTexture(device, c.w, c.h, c.d, c.levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume),
            D3D_OK);
        D3DVOLUME_DESC desc;
        ASSERT_EQ(volume->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.want_w);
        EXPECT_EQ(desc.Height, c.want_h);
        EXPECT_EQ(desc.Depth, c.want_d);
        EXPECT_EQ(volume->GetLevelCount(), c.want_levels) << c.w << "x" << c.h << "x" << c.d;
        volume->Release();
    }
    // The pointer starts out non-null so that the check after the call proves it was cleared by
    // the refusal.
    IDirect3DCubeTexture9* cube = reinterpret_cast<IDirect3DCubeTexture9*>(1);
    EXPECT_EQ(D3DXCreateCubeTexture(nullptr, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3DERR_INVALIDCALL);
    EXPECT_EQ(cube, nullptr);
    EXPECT_EQ(D3DXCreateCubeTexture(device, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, nullptr), D3DERR_INVALIDCALL);
    IDirect3DVolumeTexture9* volume = nullptr;
    // Render targets belong in the default pool, so the pool is not what is wrong here: it is the
    // render-target usage that a volume texture cannot have.
    EXPECT_EQ(
        D3DXCreateVolumeTexture(device, 4, 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &volume),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(volume, nullptr);
}

}  // namespace
