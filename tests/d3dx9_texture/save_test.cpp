// D3DXSaveSurfaceToFile and D3DXSaveTextureToFile on a real device: each file format read
// back by the loaders gives the texels saved, a rectangle saves its part, a texture saved as
// DDS keeps its levels, and what cannot be saved is D3DERR_INVALIDCALL.
#include <d3dx9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "scratch.h"
#include "test_window.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Saves a small known texture, or a surface made in the test, through the D3DX file savers and
// reads single texels back through the D3DX loaders. SetUp builds the device, a two-level texture
// and its top-level surface; the tests write files into the scratch folder and hand their paths to
// loaded(), which returns one texel as A8R8G8B8. Since the loader converts to that one format, the
// same kTexels values serve for file formats that store their pixels differently. The scratch
// folder belongs to the fixture object, so the files last as long as the test does.
class SaveToFile : public testing::Test {
protected:
    // The ASSERT macros leave SetUp at the first failure, so the pointers after that point stay
    // null and TearDown has to test each one.
    void SetUp() override {
        ASSERT_NE(window.handle, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        ASSERT_EQ(window.create_device(d3d, window.parameters(), &device), D3D_OK);
        // Four texels a row: red, green, blue and half-transparent white; the second row
        // darker.
        ASSERT_EQ(device->CreateTexture(4, 2, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT lr;
        ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < 2; ++y) {
            DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch);
            for (int x = 0; x < 4; ++x) row[x] = kTexels[y][x];
        }
        texture->UnlockRect(0);
        // Level 1 of a 4 x 2 texture is 2 x 1. Only its first texel is written, so that is the
        // only one a test may compare.
        ASSERT_EQ(texture->LockRect(1, &lr, nullptr, 0), D3D_OK);
        *static_cast<DWORD*>(lr.pBits) = 0xff123456;
        texture->UnlockRect(1);
        // This adds a reference of its own, which TearDown gives back separately from the
        // texture's.
        ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    }
    // Resources hold references to their device, so the surface and texture go first; otherwise
    // the device's count could not reach the zero expected here.
    void TearDown() override {
        if (surface) surface->Release();
        if (texture) texture->Release();
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) d3d->Release();
    }

    // The file loaded back as A8R8G8B8 at its own size, one level, texels read at (x, y).
    DWORD loaded(const std::string& path, UINT level, UINT x, UINT y, D3DXIMAGE_INFO* info = nullptr) {
        IDirect3DTexture9* back = nullptr;
        // D3DX_DEFAULT_NONPOW2 keeps the file's own size instead of rounding it up to a power of
        // two, and D3DX_FROM_FILE takes the level count from the file. With D3DX_FILTER_NONE
        // nothing is resampled, so the texels come back as they were stored.
        if (FAILED(D3DXCreateTextureFromFileExA(device, path.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2,
                                                D3DX_FROM_FILE, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                D3DX_FILTER_NONE, 0, info, nullptr, &back)))
            return 0xdeadbeef;
        D3DLOCKED_RECT lr;
        // A marker for failure that equals none of the values the tests expect, so a load or lock
        // that fails shows up as a mismatch.
        DWORD value = 0xdeadbeef;
        if (SUCCEEDED(back->LockRect(level, &lr, nullptr, D3DLOCK_READONLY))) {
            value = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch)[x];
            back->UnlockRect(level);
        }
        back->Release();
        return value;
    }

    // Indexed as [y][x]. The last column has an alpha of 0x80, which tells formats that keep alpha
    // from those that drop it.
    static constexpr DWORD kTexels[2][4] = {{0xffff0000, 0xff00ff00, 0xff0000ff, 0x80ffffff},
                                            {0xff800000, 0xff008000, 0xff000080, 0x80808080}};
    TestWindow window{32, 32};
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    Scratch scratch;
};

TEST_F(SaveToFile, EachFormatLoadsBackAsTheTexelsSaved) {
    // The three texels read are the origin, the half-transparent one at (3, 0) and one in the
    // second row, so lost alpha, swapped channels or flipped rows would each be noticed.
    for (D3DXIMAGE_FILEFORMAT format : {D3DXIFF_PNG, D3DXIFF_TGA, D3DXIFF_DDS}) {
        const std::string path = scratch.path("saved" + std::to_string(format));
        ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), format, surface, nullptr, nullptr), D3D_OK) << format;
        D3DXIMAGE_INFO info;
        EXPECT_EQ(loaded(path, 0, 0, 0, &info), kTexels[0][0]) << format;
        EXPECT_EQ(info.ImageFileFormat, format);
        EXPECT_EQ(info.Width, 4u);
        EXPECT_EQ(info.Height, 2u);
        EXPECT_EQ(loaded(path, 0, 3, 0), kTexels[0][3]) << format;
        EXPECT_EQ(loaded(path, 0, 2, 1), kTexels[1][2]) << format;
    }
    // JPEG only comes close.
    const std::string jpeg = scratch.path("saved.jpg");
    ASSERT_EQ(D3DXSaveSurfaceToFileA(jpeg.c_str(), D3DXIFF_JPG, surface, nullptr, nullptr), D3D_OK);
    // Lossy compression may shift the colours, so only the alpha is checked; JPEG stores none and
    // it loads as 0xff.
    EXPECT_EQ(loaded(jpeg, 0, 0, 0) >> 24, 0xffu);
}

TEST_F(SaveToFile, BitmapsHoldTwentyFourBitsAndNoAlpha) {
    // This surface is never filled, as only the sizes and layout of its files are compared, not
    // particular colours.
    IDirect3DSurface9* opaque = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 2, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &opaque, nullptr), D3D_OK);
    const std::string with_alpha = scratch.path("a.bmp"), without = scratch.path("x.bmp"), dib = scratch.path("x.dib");
    ASSERT_EQ(D3DXSaveSurfaceToFileA(with_alpha.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(D3DXSaveSurfaceToFileA(without.c_str(), D3DXIFF_BMP, opaque, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(D3DXSaveSurfaceToFileA(dib.c_str(), D3DXIFF_DIB, opaque, nullptr, nullptr), D3D_OK);
    opaque->Release();
    // Reads the whole file in binary mode, so that no byte is translated and the size is exact.
    auto bytes = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const std::string a = bytes(with_alpha), x = bytes(without), d = bytes(dib);
    // The file header takes 14 bytes, the info header 40, and two rows of 4 pixels at 3 bytes each
    // take 24, so 78 in all. Rows are padded to multiples of four bytes, which 12 already is.
    ASSERT_EQ(x.size(), 14u + 40u + 12 * 2);  // rows of 12 bytes need no padding
    // The bit count sits 14 bytes into the info header, which itself begins at 14, hence offset
    // 28.
    EXPECT_EQ(x[28], 24);
    EXPECT_EQ(a.size(), x.size());
    EXPECT_EQ(d, x.substr(14));  // a DIB is the bitmap without its file header
    EXPECT_EQ(loaded(with_alpha, 0, 0, 0), kTexels[0][0]);
    // The texel was saved as 0x80ffffff; its alpha is lost in the file and comes back as 0xff with
    // the colour unchanged.
    EXPECT_EQ(loaded(with_alpha, 0, 3, 0), 0xffffffffu);
    EXPECT_EQ(loaded(with_alpha, 0, 2, 1), kTexels[1][2]);
}

TEST_F(SaveToFile, RectangleSavesItsPartAndDdsTexturesKeepTheirLevels) {
    const std::string part = scratch.path("part.png");
    // Right and bottom are exclusive, so this takes columns 1 and 2 of row 1: a 2 x 1 image whose
    // first texel is kTexels[1][1].
    RECT rect = {1, 1, 3, 2};
    ASSERT_EQ(D3DXSaveSurfaceToFileA(part.c_str(), D3DXIFF_PNG, surface, nullptr, &rect), D3D_OK);
    D3DXIMAGE_INFO info;
    EXPECT_EQ(loaded(part, 0, 0, 0, &info), kTexels[1][1]);
    EXPECT_EQ(info.Width, 2u);
    EXPECT_EQ(info.Height, 1u);

    const std::string levels = scratch.path("levels.dds");
    ASSERT_EQ(D3DXSaveTextureToFileA(levels.c_str(), D3DXIFF_DDS, texture, nullptr), D3D_OK);
    // The colour of level 1 is not an average of level 0, so it proves that the stored level was
    // saved rather than made again by filtering.
    EXPECT_EQ(loaded(levels, 1, 0, 0, &info), 0xff123456u);
    EXPECT_EQ(info.MipLevels, 2u);
    const std::string top = scratch.path("top.bmp");
    // The wide form is covered here by widening the path one character at a time. A BMP has room
    // for one picture, so the top level is what gets loaded below.
    ASSERT_EQ(D3DXSaveTextureToFileW(std::wstring(top.begin(), top.end()).c_str(), D3DXIFF_BMP, texture, nullptr),
              D3D_OK);
    EXPECT_EQ(loaded(top, 0, 1, 0), kTexels[0][1]);
}

TEST_F(SaveToFile, RenderTargetsAreReadThroughACopy) {
    IDirect3DSurface9* target = nullptr;
    // The FALSE makes the target not lockable, so its pixels cannot be had by locking it directly.
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(device->ColorFill(target, nullptr, 0xff336699), D3D_OK);
    const std::string path = scratch.path("target.bmp");
    ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, target, nullptr, nullptr), D3D_OK);
    // The far corner is read, at (7, 7), so the copy has to cover the full 8 x 8 surface.
    EXPECT_EQ(loaded(path, 0, 7, 7), 0xff336699u);
    target->Release();
}

TEST_F(SaveToFile, WhatCannotBeSavedIsInvalidCall) {
    const std::string path = scratch.path("never");
    // The first rectangle ends at column 5 of a surface 4 wide; the second has equal left and
    // right edges and so no width.
    RECT outside = {2, 0, 5, 1}, empty = {1, 1, 1, 2};
    EXPECT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface, nullptr, &outside), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface, nullptr, &empty), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_HDR, surface, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA(nullptr, D3DXIFF_BMP, surface, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    // Scratch creates only its root, so the folders in this path do not exist and the file cannot
    // be opened.
    EXPECT_EQ(
        D3DXSaveSurfaceToFileA(scratch.path("no/such/folder.bmp").c_str(), D3DXIFF_BMP, surface, nullptr, nullptr),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_BMP, nullptr, nullptr), D3DERR_INVALIDCALL);
    // A refused save must not leave an empty or partial file behind. Opening for reading does not
    // create one, so this check has no effect of its own.
    EXPECT_FALSE(std::ifstream(path).good());
}

}  // namespace
