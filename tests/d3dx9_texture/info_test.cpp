// D3DXGetImageInfoFromFileA: what a file is, from its header, for files that exist, and a
// negative result for every file that does not describe an image.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include "bmp_fixtures.h"
#include "scratch.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using fixtures::Bmp;
using fixtures::pack_rows;

TEST(ImageInfo, DescribesTheFileAsStored) {
    Scratch dir;
    // The width, height and format are what the call should report, which can differ from the raw
    // header fields in `bmp`.
    struct Case {
        const char* name;
        Bmp bmp;
        UINT width, height;
        D3DFORMAT format;
    };
    // A negative height marks a bitmap stored top row first, and the call must report it as 3, not
    // -3. Of the two 32-bit files only the one with an alpha mask counts as A8R8G8B8; the other is
    // X8R8G8B8. In the same way the masks make the 16-bit file R5G6B5.
    Case cases[] = {
        {"24.bmp", {.width = 5, .height = -3, .bits = 24}, 5, 3, D3DFMT_R8G8B8},
        {"32.bmp", {.width = 2, .height = 7, .bits = 32}, 2, 7, D3DFMT_X8R8G8B8},
        {"alpha.bmp", {.header_size = 124, .width = 1, .height = 1, .bits = 32, .compression = 3,
                       .masks = {0xff0000, 0xff00, 0xff, 0xff000000}},
         1, 1, D3DFMT_A8R8G8B8},
        {"565.bmp", {.width = 4, .height = 4, .bits = 16, .compression = 3, .masks = {0xf800, 0x07e0, 0x001f}},
         4, 4, D3DFMT_R5G6B5},
        {"8.bmp", {.width = 3, .height = 1, .bits = 8, .colours_used = 1, .palette = {0}}, 3, 1, D3DFMT_P8},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The packing needs a positive row count; the sign is handed on separately, as the flag
        // for the row order.
        int rows = c.bmp.height < 0 ? -c.bmp.height : c.bmp.height;
        // All pixels are zero, since nothing checked below depends on them.
        c.bmp.pixels = pack_rows(c.bmp.bits, c.bmp.width, rows, c.bmp.height < 0, [](int, int) { return 0u; });
        std::string path = dir.write(c.name, encode(c.bmp));
        // Cleared for each case, so no field can pass on a value left by the one before.
        D3DXIMAGE_INFO info = {};
        ASSERT_EQ(D3DXGetImageInfoFromFileA(path.c_str(), &info), D3D_OK);
        EXPECT_EQ(info.Width, c.width);
        EXPECT_EQ(info.Height, c.height);
        EXPECT_EQ(info.Depth, 1u);
        EXPECT_EQ(info.MipLevels, 1u);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
    }
}

TEST(ImageInfo, RefusesWhatIsNoImage) {
    Scratch dir;
    D3DXIMAGE_INFO info = {};
    // A file that is not there gives the same result as one whose contents are no image.
    EXPECT_EQ(D3DXGetImageInfoFromFileA(dir.path("missing.bmp").c_str(), &info), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXGetImageInfoFromFileA(dir.write("empty.bmp", "").c_str(), &info), D3DXERR_INVALIDDATA);
    // The header claims 100000 x 100000 pixels while none are supplied here.
    EXPECT_EQ(D3DXGetImageInfoFromFileA(dir.write("huge.bmp", encode(Bmp{.width = 100000, .height = 100000})).c_str(),
                                        &info),
              D3DXERR_INVALIDDATA);
    // A folder opens but does not read.
    EXPECT_EQ(D3DXGetImageInfoFromFileA(dir.root().c_str(), &info), D3DXERR_INVALIDDATA);
    // A null argument is the caller's mistake and has a code of its own, apart from the one for
    // bad files.
    EXPECT_EQ(D3DXGetImageInfoFromFileA(nullptr, &info), D3DERR_INVALIDCALL);
    // Nothing was written under this name, so the result also shows that the missing `info` is
    // reported ahead of the missing file.
    EXPECT_EQ(D3DXGetImageInfoFromFileA(dir.path("x").c_str(), nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
