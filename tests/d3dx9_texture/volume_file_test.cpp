// Volume textures from files: a volume DDS file's slices and levels, the levels it lacks
// made with the mip filter, the level count taken from the file, blocks of DXT1, and a flat
// picture as a volume of one slice.
#include <d3dx9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "device_fixture.h"

namespace {

// Builds small volume DDS files in memory, hands them to the D3DX loaders and checks the texels
// and descriptions that come back. The header is written one little-endian word at a time,
// followed by the texel data, front slice first and then the smaller level. Results are read back
// through a helper that locks one level for one texel. One test goes the other way: it fills a
// volume, saves it as DDS and loads that again. Where a Release is expected to return 0, the test
// also shows that the loader kept no reference.
void put32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A volume DDS file of A8R8G8B8 texels (or DXT1 blocks with `code`), then `data`.
std::vector<uint8_t> volume_dds(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                const std::vector<uint32_t>& data, uint32_t code = 0) {
    // The magic is followed by 31 words, 124 bytes, so the data starts at byte 128. The order of
    // the writes is the file layout, in which height comes before width.
    std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
    put32(&out, 124);
    // The base flags announce caps, height, width, pixel format and depth. The mip count flag is
    // added only when there is more than one level.
    put32(&out, 0x801007 | (levels > 1 ? 0x20000 : 0));
    put32(&out, height);
    put32(&out, width);
    put32(&out, 0);
    put32(&out, depth);
    put32(&out, levels);
    for (int i = 0; i < 11; ++i) put32(&out, 0);
    put32(&out, 32);
    // Either branch writes seven words. With the size word 32 before them they make the 8 x 4 = 32
    // bytes of the pixel format: a four-character code, or 32 bits a texel with the red, green,
    // blue and alpha masks.
    if (code) {
        for (uint32_t v : {0x4u, code, 0u, 0u, 0u, 0u, 0u}) put32(&out, v);
    } else {
        for (uint32_t v : {0x41u, 0u, 32u, 0xff0000u, 0xff00u, 0xffu, 0xff000000u}) put32(&out, v);
    }
    // The texture and complex bits are always set, the mipmap bit only for several levels. The
    // next word marks the file as a volume; without it the depth would not count.
    put32(&out, 0x1008 | (levels > 1 ? 0x400000 : 0));
    put32(&out, 0x200000);
    for (int i = 0; i < 3; ++i) put32(&out, 0);
    for (uint32_t v : data) put32(&out, v);
    return out;
}

constexpr DWORD kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu;

class VolumeFile : public DeviceTest {
protected:
    // Reads one texel as a DWORD, so the level must hold a 32-bit format. Both pitches are in
    // bytes and are added before the cast; x then counts whole DWORDs.
    static DWORD texel(IDirect3DVolumeTexture9* volume, UINT level, UINT x, UINT y, UINT z) {
        D3DLOCKED_BOX box;
        // A failed lock returns a value that none of the tests expects, so it shows up as a
        // mismatch.
        if (FAILED(volume->LockBox(level, &box, nullptr, D3DLOCK_READONLY))) return 0xdeadbeef;
        const DWORD value = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(box.pBits) + z * box.SlicePitch +
                                                           y * box.RowPitch)[x];
        volume->UnlockBox(level);
        return value;
    }
};

TEST_F(VolumeFile, AVolumeDdsFileGivesItsSlicesAndLevels) {
    // The file needs 4 x 4 x 2 + 2 x 2 x 1 = 36 texels, with each slice and level in one colour so
    // that a wrong offset shows as a wrong colour.
    std::vector<uint32_t> data(16, kRed);
    data.insert(data.end(), 16, kGreen);  // the back slice
    data.insert(data.end(), 4, kBlue);    // level 1: 2 x 2 x 1
    const std::vector<uint8_t> file = volume_dds(4, 4, 2, 2, data);

    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemory(device, file.data(), static_cast<UINT>(file.size()), &volume),
              D3D_OK);
    D3DVOLUME_DESC desc;
    volume->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 4u);
    EXPECT_EQ(desc.Depth, 2u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    // The chain is 4 x 4 x 2, 2 x 2 x 1, 1 x 1 x 1. The file holds the first two.
    ASSERT_EQ(volume->GetLevelCount(), 3u);  // a full chain; the last made from the file's level 1
    EXPECT_EQ(texel(volume, 0, 3, 3, 0), kRed);
    EXPECT_EQ(texel(volume, 0, 0, 0, 1), kGreen);
    EXPECT_EQ(texel(volume, 1, 1, 1, 0), kBlue);
    EXPECT_EQ(texel(volume, 2, 0, 0, 0), kBlue);
    EXPECT_EQ(volume->Release(), 0u);

    D3DXIMAGE_INFO info = {};
    // D3DX_FROM_FILE keeps the file's two levels, where the short call above completed the chain
    // to three. The info describes the file.
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()),
                                                        D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE, 0,
                                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                                        0, &info, nullptr, &volume),
              D3D_OK);
    EXPECT_EQ(volume->GetLevelCount(), 2u);
    EXPECT_EQ(info.Depth, 2u);
    EXPECT_EQ(info.MipLevels, 2u);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(volume->Release(), 0u);

    // Resized to one slice: the slice nearest the middle of the pair is the back one.
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), 2, 2, 1,
                                                        1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_POINT,
                                                        D3DX_DEFAULT, 0, nullptr, nullptr, &volume),
              D3D_OK);
    // The centre of the only target slice lies at 0.5 x 2 = 1.0 in the source, right on the border
    // between slices 0 and 1, and the result is slice 1.
    EXPECT_EQ(texel(volume, 0, 1, 1, 0), kGreen);
    EXPECT_EQ(volume->Release(), 0u);

    // A 2-D texture cannot be made of a volume.
    IDirect3DTexture9* flat = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device, file.data(), static_cast<UINT>(file.size()), &flat),
              D3DXERR_INVALIDDATA);
}

TEST_F(VolumeFile, BlocksAndFlatPictures) {
    // Two DXT1 blocks, one a slice: colour 0 pure red, pure blue, every index 0.
    const std::vector<uint8_t> file =
        volume_dds(4, 4, 2, 1, {0x0000f800u, 0u, 0x0000001fu, 0u}, 0x31545844u /* DXT1 */);
    IDirect3DVolumeTexture9* volume = nullptr;
    // Asking for A8R8G8B8 has the blocks unpacked, which texel needs because it reads a DWORD a
    // texel.
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()),
                                                        D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                        D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                                        0, nullptr, nullptr, &volume),
              D3D_OK);
    // In the block's first word the low half is colour 0: 0xf800 is full red in 5-6-5 and expands
    // to 0xffff0000. The second word holds the sixteen two-bit indices.
    EXPECT_EQ(texel(volume, 0, 2, 2, 0), kRed);
    EXPECT_EQ(texel(volume, 0, 2, 2, 1), kBlue);
    EXPECT_EQ(volume->Release(), 0u);

    // A bitmap is a volume of one slice.
    const uint8_t bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                           24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           0xff, 0, 0, 0};  // one blue pixel, padded to four bytes
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemory(device, bmp, sizeof bmp, &volume), D3D_OK);
    D3DVOLUME_DESC desc;
    volume->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Depth, 1u);
    // The bitmap has 24 bits a pixel and no alpha, so alpha is forced on and only the colour is
    // compared.
    EXPECT_EQ(texel(volume, 0, 0, 0, 0) | 0xff000000u, kBlue);
    EXPECT_EQ(volume->Release(), 0u);
    // Three bytes are too few for a header, which is a data error; a null device is a misuse of
    // the call and gets the other code.
    EXPECT_EQ(D3DXCreateVolumeTextureFromFileInMemory(device, bmp, 3, &volume), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXCreateVolumeTextureFromFileInMemory(nullptr, bmp, sizeof bmp, &volume), D3DERR_INVALIDCALL);
}


TEST_F(VolumeFile, SavedAsDdsAVolumeReadsBackSliceForSlice) {
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    for (UINT level = 0; level < 2; ++level) {
        D3DLOCKED_BOX box;
        ASSERT_EQ(volume->LockBox(level, &box, nullptr, 0), D3D_OK);
        const UINT side = 2 >> level, depth = 4 >> level;
        // Each texel records its level from bit 16, its slice from bit 8 and its x in the low
        // bits. Level 0, slice 3, x 1 gives 0x80000301. Level 1 is 1 x 1 x 2.
        for (UINT z = 0; z < depth; ++z)
            for (UINT y = 0; y < side; ++y)
                for (UINT x = 0; x < side; ++x)
                    reinterpret_cast<DWORD*>(static_cast<BYTE*>(box.pBits) + z * box.SlicePitch + y * box.RowPitch)[x] =
                        0x80000000u | (level << 16) | (z << 8) | x;
        volume->UnlockBox(level);
    }
    ID3DXBuffer* file = nullptr;
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(&file, D3DXIFF_DDS, volume, nullptr), D3D_OK);
    D3DXIMAGE_INFO info = {};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file->GetBufferPointer(), file->GetBufferSize(), &info), D3D_OK);
    EXPECT_EQ(info.Depth, 4u);
    EXPECT_EQ(info.MipLevels, 2u);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_VOLUMETEXTURE);
    IDirect3DVolumeTexture9* back = nullptr;
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(device, file->GetBufferPointer(), file->GetBufferSize(),
                                                        D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE, 0,
                                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                                        0, nullptr, nullptr, &back),
              D3D_OK);
    // The last slice of each level is checked, so a slip in slice order or in where level 1 starts
    // would show.
    EXPECT_EQ(texel(back, 0, 1, 0, 3), 0x80000301u);
    EXPECT_EQ(texel(back, 1, 0, 0, 1), 0x80010100u);
    EXPECT_EQ(back->Release(), 0u);
    file->Release();
    EXPECT_EQ(volume->Release(), 0u);
}

TEST_F(VolumeFile, LoadVolumeFromFileInMemoryTakesTheTopLevelsSlices) {
    std::vector<uint32_t> data(16, kRed);
    data.insert(data.end(), 16, kGreen);
    const std::vector<uint8_t> file = volume_dds(4, 4, 2, 1, data);
    IDirect3DVolumeTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DVolume9* volume = nullptr;
    texture->GetVolumeLevel(0, &volume);
    D3DXIMAGE_INFO info = {};
    // The box is left, top, right, bottom, front, back with exclusive ends: 2 x 2 x 1 texels of
    // the green slice. That is exactly the target's size, so no filter is needed.
    const D3DBOX back_corner = {2, 2, 4, 4, 1, 2};
    ASSERT_EQ(D3DXLoadVolumeFromFileInMemory(volume, nullptr, nullptr, file.data(), static_cast<UINT>(file.size()),
                                             &back_corner, D3DX_FILTER_NONE, 0, &info),
              D3D_OK);
    EXPECT_EQ(info.Depth, 2u);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_VOLUMETEXTURE);
    EXPECT_EQ(texel(texture, 0, 1, 1, 0), kGreen);
    // The whole file, two slices into one: the nearer of the two to the middle is the back one.
    ASSERT_EQ(D3DXLoadVolumeFromFileInMemory(volume, nullptr, nullptr, file.data(), static_cast<UINT>(file.size()),
                                             nullptr, D3DX_FILTER_POINT, 0, nullptr),
              D3D_OK);
    EXPECT_EQ(texel(texture, 0, 0, 0, 0), kGreen);
    // Back is 3 but the file has two slices, so the box reaches past the source.
    const D3DBOX outside = {0, 0, 4, 4, 0, 3};
    EXPECT_EQ(D3DXLoadVolumeFromFileInMemory(volume, nullptr, nullptr, file.data(), static_cast<UINT>(file.size()),
                                             &outside, D3DX_FILTER_NONE, 0, nullptr),
              D3DERR_INVALIDCALL);
    // Twenty bytes end inside the 128-byte header.
    EXPECT_EQ(D3DXLoadVolumeFromFileInMemory(volume, nullptr, nullptr, file.data(), 20, nullptr, D3DX_FILTER_NONE, 0,
                                             nullptr),
              D3DXERR_INVALIDDATA);
    // The level's reference must go first, or the texture's Release could not return 0.
    volume->Release();
    EXPECT_EQ(texture->Release(), 0u);
}
}  // namespace
