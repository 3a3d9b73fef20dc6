// D3DXCreateTextureFromFileA and ExA on a real device: the texture's size, levels and format
// come from the file, its first row is the picture's top row, each level is the box-filtered
// one above; every bad file and every device failure is a negative result with no texture
// left behind; and both calls are journalled and can be made to fail.
#include <gtest/gtest.h>

#include "test_window.h"

#include <d3d9.h>
#include <d3dx9.h>
#include <orv_d3d9.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "journal.h"
#include "scratch.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using fixtures::Bmp;
using fixtures::pack_rows;

// Each test gets its own device and scratch directory. Tests write their pictures to the directory
// and load them by path, and TearDown checks that the loader and the test released everything.
class TextureFromFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(test_window.handle, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS p = test_window.parameters();
        p.EnableAutoDepthStencil = FALSE;
        p.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
        ASSERT_EQ(test_window.create_device(d3d, p, &device), D3D_OK);
    }

    // Faults and recording belong to the journal, not to this object, so they are switched off
    // first; a fault that never fired would otherwise reach the next test. The releases and the
    // live-object count then follow in the same order as the objects depend on one another.
    void TearDown() override {
        journal::clear_faults();
        journal::stop_recording();
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        EXPECT_EQ(d3d9::live_objects(), 0u) << "a texture was left behind";
    }

    // The texels of one level, top row first, as A8R8G8B8 values.
    static std::vector<uint32_t> texels(IDirect3DTexture9* texture, UINT level) {
        // The rows are read as 32-bit values, so this suits levels of four-byte formats; the
        // 16-bit case further down reads its texel itself.
        D3DSURFACE_DESC desc;
        EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
        D3DLOCKED_RECT locked;
        std::vector<uint32_t> out;
        // ASSERT macros cannot be used in a function that returns a value, so a failed lock is
        // recorded by hand and an empty vector returned. Callers that index several texels check
        // the size first.
        if (texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
            ADD_FAILURE() << "cannot lock level " << level;
            return out;
        }
        for (UINT y = 0; y < desc.Height; ++y) {
            // Pitch counts bytes, so the offset is added to a byte pointer before the cast to
            // texels.
            const uint32_t* row =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
            out.insert(out.end(), row, row + desc.Width);
        }
        texture->UnlockRect(level);
        return out;
    }

    Scratch dir;
    TestWindow test_window{64, 64};
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

// A 4 x 4 24-bit picture, bottom-up in the file, with distinct corners.
std::vector<uint8_t> corners_bmp() {
    // The positive height marks the rows as stored bottom-up. The callback takes picture
    // coordinates with y = 0 at the top, and a mirrored or upside-down load would put another
    // colour into the corners the tests look at.
    Bmp b{.width = 4, .height = 4, .bits = 24};
    b.pixels = pack_rows(24, 4, 4, false, [](int x, int y) {
        if (x == 0 && y == 0) return 0xff0000u;  // top left: red
        if (x == 3 && y == 0) return 0x00ff00u;  // top right: green
        if (x == 0 && y == 3) return 0x0000ffu;  // bottom left: blue
        return 0x404040u;
    });
    return encode(b);
}

// Uses the short form of the call, which takes no options, to pin down what it chooses for size,
// levels, format, pool and usage, and then checks the texels of the chain.
TEST_F(TextureFromFile, DefaultsTakeTheFileAndMakeTheWholeChain) {
    std::string file = dir.write("corners.bmp", corners_bmp());
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, file.c_str(), &texture), D3D_OK);
    ASSERT_NE(texture, nullptr);
    // The chain runs 4, 2, 1.
    EXPECT_EQ(texture->GetLevelCount(), 3u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 4u);
    // The file's 24-bit pixels are stored in a 32-bit format whose top byte is unused, which is
    // why the colour checks below mask that byte off.
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Usage, 0u);

    std::vector<uint32_t> top = texels(texture, 0);
    ASSERT_EQ(top.size(), 16u);
    EXPECT_EQ(top[0] & 0xffffff, 0xff0000u) << "the first texel is the picture's top-left pixel";
    EXPECT_EQ(top[3] & 0xffffff, 0x00ff00u);
    // Index 12 is the start of row 3, the picture's bottom-left pixel.
    EXPECT_EQ(top[12] & 0xffffff, 0x0000ffu);
    // Level 1: each texel the mean of a 2 x 2 block: (255 + 64 * 3) / 4 = 111.75 for red's.
    std::vector<uint32_t> half = texels(texture, 1);
    // The 111.75 rounds to 112, which is 0x70. Green and blue in the same block are (0 + 64 * 3) /
    // 4 = 48, or 0x30, giving 0x703030. The last block holds four equal greys and keeps 0x404040.
    ASSERT_EQ(half.size(), 4u);
    EXPECT_EQ(half[0] & 0xffffff, 0x703030u);
    EXPECT_EQ(half[3] & 0xffffff, 0x404040u);
    std::vector<uint32_t> one = texels(texture, 2);
    ASSERT_EQ(one.size(), 1u);
    // A count of zero shows that the loader kept no reference of its own to the texture.
    EXPECT_EQ(texture->Release(), 0u);
}

// Loads the bitmaps from the source tree's data directory and compares the first texel of each
// with bytes read directly from the file, so the expected value does not depend on the loader.
TEST_F(TextureFromFile, TheSceneBitmapsLoadUpright) {
    for (const char* name : {"metal.bmp", "normal_map.bmp", "floor.bmp", "normal_floor.bmp", "cross.bmp",
                             "cross_normal.bmp"}) {
        SCOPED_TRACE(name);
        std::string path = std::string(ORV_SOURCE_DIR) + "/data/" + name;
        IDirect3DTexture9* texture = nullptr;
        D3DXIMAGE_INFO info;
        ASSERT_EQ(D3DXCreateTextureFromFileExA(device, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                               nullptr, &texture),
                  D3D_OK);
        EXPECT_EQ(info.Width, 256u);
        EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
        // An edge of 256 halves eight times before it reaches 1, which makes nine levels.
        EXPECT_EQ(texture->GetLevelCount(), 9u);
        // The file is bottom-up: the picture's top-left pixel is the first of its last row.
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        uint8_t bgr[3];
        // A row of 256 pixels takes 768 bytes, a multiple of four, so it has no padding and the
        // last row begins exactly that far before the end. This holds as long as nothing follows
        // the pixels in the file.
        std::fseek(f, -256 * 3, SEEK_END);
        ASSERT_EQ(std::fread(bgr, 1, 3, f), 3u);
        std::fclose(f);
        // Bitmap pixels are stored blue, green, red, so the bytes are put back in reverse order,
        // under an opaque top byte.
        EXPECT_EQ(texels(texture, 0)[0], 0xff000000u | bgr[2] << 16 | bgr[1] << 8 | bgr[0]);
        texture->Release();
    }
}

TEST_F(TextureFromFile, ExplicitSizesFormatsPoolsAndKeys) {
    // 3 x 2, alpha in a V5 header.
    Bmp b{.header_size = 124, .width = 3, .height = -2, .bits = 32, .compression = 3,
          .masks = {0xff0000, 0xff00, 0xff, 0xff000000}};
    // The negative height means rows stored top-down, and the true passed here packs them that
    // way. Only the top-left pixel is half-transparent red, so a wrong row order or a lost alpha
    // shows up in the first texel.
    b.pixels = pack_rows(32, 3, 2, true, [](int x, int y) { return y == 0 && x == 0 ? 0x80ff0000u : 0xff00ff00u; });
    std::string alpha = dir.write("alpha.bmp", encode(b));
    std::string corners = dir.write("corners.bmp", corners_bmp());
    struct Case {
        const char* name;
        // A reference to one of the strings declared above, which outlive the table.
        const std::string& file;
        UINT width, height, levels;
        D3DFORMAT format;
        D3DPOOL pool;
        DWORD filter;
        D3DCOLOR key;
        UINT want_width, want_height, want_levels;
        D3DFORMAT want_format;
        uint32_t want_first;  // the first texel as stored, in the texture's format
    };
    // Default sizes round up to powers of two: 3 x 2 becomes 4 x 2 with levels 4, 2 and 1. Sizes
    // of 0 take the file's own. Shrinking 4 x 4 to 2 x 2 with the point filter lands on a grey
    // pixel beside the red corner, while no filter crops and keeps the corner. With a colour key
    // the chosen format gains alpha, so that the red corner can be stored as transparent black.
    const Case cases[] = {
        {"alpha, sizes rounded up", alpha, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
         D3DX_FILTER_POINT, 0, 4, 2, 3, D3DFMT_A8R8G8B8, 0x80ff0000},
        {"file's own size", alpha, D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 1, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
         D3DX_DEFAULT, 0, 3, 2, 1, D3DFMT_A8R8G8B8, 0x80ff0000},
        {"16-bit format", corners, 0, 0, 0, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, 0, 4, 4, 3,
         D3DFMT_R5G6B5, 0xf800},
        {"explicit size, point filter", corners, 2, 2, 1, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_POINT, 0, 2, 2,
         1, D3DFMT_X8R8G8B8, 0xff404040},
        {"no filter crops", corners, 2, 2, 1, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, 0, 2, 2, 1,
         D3DFMT_X8R8G8B8, 0xffff0000},
        {"colour key", corners, 0, 0, 1, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, 0xffff0000, 4, 4, 1,
         D3DFMT_A8R8G8B8, 0x00000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileExA(device, c.file.c_str(), c.width, c.height, c.levels, 0, c.format, c.pool,
                                               c.filter, D3DX_DEFAULT, c.key, nullptr, nullptr, &texture),
                  D3D_OK);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.want_width);
        EXPECT_EQ(desc.Height, c.want_height);
        EXPECT_EQ(desc.Format, c.want_format);
        EXPECT_EQ(desc.Pool, c.pool);
        EXPECT_EQ(texture->GetLevelCount(), c.want_levels);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // A 16-bit texel is read as two bytes; four would take in the neighbouring texel as well.
        uint32_t first = c.want_format == D3DFMT_R5G6B5 ? *static_cast<const uint16_t*>(locked.pBits)
                                                        : *static_cast<const uint32_t*>(locked.pBits);
        texture->UnlockRect(0);
        EXPECT_EQ(first, c.want_first);
        texture->Release();
    }
}

// A default-pool texture cannot be locked, so it is filled through a system-memory copy.
TEST_F(TextureFromFile, DefaultPoolIsFilledThroughACopy) {
    std::string file = dir.write("corners.bmp", corners_bmp());
    // Recording starts before the texture is created, since the copy to be observed happens inside
    // that call.
    journal::record_to_memory();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(device, file.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                           nullptr, &texture),
              D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    // Stays false if no UpdateTexture line turns up, so the test fails both when the copy was not
    // made and when it did not succeed.
    bool updated = false;
    for (const std::string& line : journal::lines()) {
        if (line.rfind("IDirect3DDevice9::UpdateTexture(", 0) == 0) updated = line.find("-> S_OK") != std::string::npos;
    }
    EXPECT_TRUE(updated);
    texture->Release();
}

// Gives pairs of a name for the failure message and the bytes of a file. Apart from the two
// shortest and the run-length one, the files start from a good 2 x 2 bitmap and spoil one thing.
std::vector<std::pair<std::string, std::vector<uint8_t>>> bad_files() {
    Bmp ok{.width = 2, .height = 2, .bits = 24};
    ok.pixels = pack_rows(24, 2, 2, false, [](int, int) { return 0u; });
    // A row of two 24-bit pixels is 6 bytes padded to 8. Cutting 5 bytes from the end therefore
    // removes the padding and 3 bytes of real pixels, and cutting the file to 20 bytes stops
    // inside the second header.
    std::vector<uint8_t> good = encode(ok);
    Bmp rle{.width = 4, .height = 1, .bits = 8, .compression = 1, .colours_used = 1, .palette = {0}};
    // The first pair asks for a run of 5 pixels of colour 0 in a row that is 4 wide; the pair 0, 1
    // then ends the bitmap. The run overshoots the row by one pixel.
    rle.pixels = {5, 0, 0, 1};
    Bmp huge = ok;
    // The header claims 10,000,000,000 pixels while the data stays that of a 2 x 2 picture. At
    // three bytes each the size does not fit in 32 bits, so arithmetic of that width would wrap.
    huge.width = huge.height = 100000;
    Bmp negative = ok;
    // A negative height is legal and means top-down rows; a negative width has no such meaning.
    negative.width = -2;
    Bmp offset = ok;
    // One mebibyte, far beyond the end of a file this small.
    offset.offset = 1 << 20;
    return {
        {"empty", {}},
        {"one byte", {'B'}},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 5)},
        {"100000 x 100000", encode(huge)},
        {"negative width", encode(negative)},
        {"offset past the end", encode(offset)},
        {"bad RLE", encode(rle)},
    };
}

TEST_F(TextureFromFile, BadFilesAreInvalidDataAndLeaveNoTexture) {
    // The pointer's own address serves as a value that is not null, so finding null afterwards
    // proves that the failed call cleared it.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(&texture);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, dir.path("missing.bmp").c_str(), &texture), D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    for (const auto& [name, bytes] : bad_files()) {
        SCOPED_TRACE(name);
        std::string path = dir.write("bad.bmp", bytes);
        // Set again in each pass because the call before left the pointer null, and the check
        // below would then prove nothing.
        texture = reinterpret_cast<IDirect3DTexture9*>(&texture);
        EXPECT_EQ(D3DXCreateTextureFromFileA(device, path.c_str(), &texture), D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
    }
}

// Wrong arguments are told apart from bad files: they give an invalid-call result although the
// file itself is good, and a format the device does not offer has a code of its own.
TEST_F(TextureFromFile, MisuseIsInvalidCall) {
    std::string file = dir.write("corners.bmp", corners_bmp());
    IDirect3DTexture9* texture = nullptr;
    // Fixes everything but the format, pool and two filters, so each line below differs from a
    // working call in one of them.
    auto ex = [&](D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mip_filter) {
        return D3DXCreateTextureFromFileExA(device, file.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, format,
                                            pool, filter, mip_filter, 0, nullptr, nullptr, &texture);
    };
    EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, file.c_str(), &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, nullptr, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, file.c_str(), nullptr), D3DERR_INVALIDCALL);
    // The base filters run from 1 to 5, so 0 and 6 fall just outside on either side. The next case
    // joins a good filter with a flag bit that none of the filter flags uses, and the one after
    // shows that the mip filter is checked too.
    EXPECT_EQ(ex(D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    EXPECT_EQ(ex(D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 6, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    EXPECT_EQ(ex(D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_BOX | 0x100, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    EXPECT_EQ(ex(D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, 9), D3DERR_INVALIDCALL);
    EXPECT_EQ(ex(D3DFMT_UNKNOWN, static_cast<D3DPOOL>(7), D3DX_DEFAULT, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    // A well-formed request, so the answer is that the format is not available and not that the
    // call was wrong.
    EXPECT_EQ(ex(D3DFMT_A2R10G10B10, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(texture, nullptr);
}

// Makes a chosen device call fail during a load and expects that same code back, a null texture
// and the number of live objects unchanged.
TEST_F(TextureFromFile, DeviceFailuresPassThroughAndReleaseWhatWasMade) {
    std::string file = dir.write("corners.bmp", corners_bmp());
    struct Case {
        const char* call;
        unsigned occurrence;
        HRESULT result;
    };
    // The first lock fails when the texture exists but holds nothing yet; the third fails after
    // two locks have succeeded, so the clean-up is tried partway through the work as well.
    const Case cases[] = {
        {"IDirect3DDevice9::CreateTexture", 1, D3DERR_OUTOFVIDEOMEMORY},
        {"IDirect3DTexture9::LockRect", 1, D3DERR_INVALIDCALL},
        {"IDirect3DTexture9::LockRect", 3, E_OUTOFMEMORY},
    };
    // Taken before the loop, so the objects that the fixture itself keeps alive are part of the
    // count.
    const unsigned alive = d3d9::live_objects();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call << "#" << c.occurrence);
        // Removes the previous pass's fault before the next is set, so each pass has one fault in
        // force.
        journal::clear_faults();
        journal::add_fault(c.call, c.occurrence, c.result);
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileA(device, file.c_str(), &texture), c.result);
        EXPECT_EQ(texture, nullptr);
        EXPECT_EQ(d3d9::live_objects(), alive) << "a texture was left behind";
    }
}

TEST_F(TextureFromFile, BothCallsAreJournalledAndCanBeMadeToFail) {
    std::string file = dir.write("corners.bmp", corners_bmp());
    journal::record_to_memory();
    // The fault is for the second call, so the first must succeed and leave an ordinary line to
    // compare with. The one for the longer form is already in force during both short calls and
    // must wait for the direct call to it below.
    journal::add_fault("D3DXCreateTextureFromFileA", 2, E_OUTOFMEMORY);
    journal::add_fault("D3DXCreateTextureFromFileExA", 1, D3DERR_NOTAVAILABLE);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, file.c_str(), &texture), D3D_OK);
    texture->Release();
    EXPECT_EQ(D3DXCreateTextureFromFileA(device, file.c_str(), &texture), E_OUTOFMEMORY);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(D3DXCreateTextureFromFileExA(device, file.c_str(), 1, 1, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                           D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
              D3DERR_NOTAVAILABLE);
    std::vector<std::string> lines;
    for (const std::string& line : journal::lines()) {
        // Device calls made during a load are journalled too, so the lines are narrowed to those
        // that begin with the D3DX prefix.
        if (line.rfind("D3DX", 0) == 0) lines.push_back(line);
    }
    // Three calls give three lines: the short form does not add a line for the longer one.
    ASSERT_EQ(lines.size(), 3u);
    const std::string quoted = "\"" + file + "\"";
    EXPECT_EQ(lines[0].rfind("D3DXCreateTextureFromFileA(#", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(quoted), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("-> S_OK"), std::string::npos) << lines[0];
    // The failed call's line ends with NULL as its last argument, the texture that came back,
    // followed by the code that was injected.
    EXPECT_NE(lines[1].find("NULL) -> E_OUTOFMEMORY"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].rfind("D3DXCreateTextureFromFileExA(#", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("-> D3DERR_NOTAVAILABLE"), std::string::npos) << lines[2];
}

}  // namespace
