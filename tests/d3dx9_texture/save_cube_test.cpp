// A cube texture saved: as a DDS file with all six faces and their levels, which reads back
// as the same cube, and as a PNG of its +x face.
#include <d3dx9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "device_fixture.h"

namespace {

// Fills a cube with colours worked out from face and level, saves it into memory buffers and loads
// those buffers back to compare texels. One source cube feeds both halves of the test, so it lives
// until the last line. The DDS buffer in turn feeds the info query, the plain loader and the Ex
// loader, and is released only after all three have read it. The reference counts checked on
// release show that the loaders and savers keep no hold on the textures.
class SaveCube : public DeviceTest {};

// A colour of its own for every face and level.
D3DCOLOR colour_of(DWORD face, DWORD level) { return 0xff000000u | (face * 0x2a) << 16 | (level * 0x40) << 8 | 0x11; }

// The expected texel can be recomputed from the loop counters alone: face 5, level 2 gives red 5 *
// 0x2a = 0xd2 and green 2 * 0x40 = 0x80, so 0xffd28011. Both products stay below 0x100, so no
// channel spills into its neighbour.
TEST_F(SaveCube, ADdsFileKeepsEveryFaceAndLevel) {
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    for (DWORD face = 0; face < 6; ++face) {
        for (DWORD level = 0; level < 3; ++level) {
            D3DLOCKED_RECT locked;
            ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr, 0), D3D_OK);
            // Each level halves the edge: 4, 2 and 1 texels for levels 0, 1 and 2.
            const UINT size = 4u >> level;
            for (UINT y = 0; y < size; ++y)
                for (UINT x = 0; x < size; ++x)
                    static_cast<DWORD*>(static_cast<void*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch))[x] =
                        colour_of(face, level);
            cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
        }
    }
    ID3DXBuffer* file = nullptr;
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(&file, D3DXIFF_DDS, cube, nullptr), D3D_OK);
    D3DXIMAGE_INFO info = {};
    ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file->GetBufferPointer(), file->GetBufferSize(), &info), D3D_OK);
    EXPECT_EQ(info.Width, 4u);
    EXPECT_EQ(info.MipLevels, 3u);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    IDirect3DCubeTexture9* back = nullptr;
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemory(device, file->GetBufferPointer(), file->GetBufferSize(), &back),
              D3D_OK);
    ASSERT_EQ(back->GetLevelCount(), 3u);
    for (DWORD face = 0; face < 6; ++face) {
        for (DWORD level = 0; level < 3; ++level) {
            D3DLOCKED_RECT locked;
            ASSERT_EQ(back->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr, D3DLOCK_READONLY),
                      D3D_OK);
            // One texel is enough, as each level was filled with a single colour; a swapped face
            // or level would show another one.
            EXPECT_EQ(*static_cast<const DWORD*>(locked.pBits), colour_of(face, level)) << face << " " << level;
            back->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
        }
    }
    EXPECT_EQ(back->Release(), 0u);
    // The Ex form resizes, keeps the levels asked for and converts.
    D3DXIMAGE_INFO ex_info = {};
    // The count of back reached zero above, so the pointer is free to be filled again.
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(device, file->GetBufferPointer(), file->GetBufferSize(), 2, 1, 0,
                                                      D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_BOX,
                                                      D3DX_DEFAULT, 0, &ex_info, nullptr, &back),
              D3D_OK);
    EXPECT_EQ(ex_info.Width, 4u);
    EXPECT_EQ(back->GetLevelCount(), 1u);
    D3DSURFACE_DESC ex_desc;
    back->GetLevelDesc(0, &ex_desc);
    EXPECT_EQ(ex_desc.Width, 2u);
    EXPECT_EQ(ex_desc.Format, D3DFMT_X8R8G8B8);
    D3DLOCKED_RECT ex_locked;
    ASSERT_EQ(back->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &ex_locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The X8 byte carries no meaning, so it is forced to 0xff before comparing. Halving a face of
    // one colour leaves the colour as it was, here 0xffd20011 for face 5.
    EXPECT_EQ(*static_cast<const DWORD*>(ex_locked.pBits) | 0xff000000u, colour_of(5, 0));
    back->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0);
    EXPECT_EQ(back->Release(), 0u);
    // The buffer has to go before the next save overwrites the pointer.
    file->Release();

    // Other formats hold one picture: the +x face's top level.
    ASSERT_EQ(D3DXSaveTextureToFileInMemory(&file, D3DXIFF_PNG, cube, nullptr), D3D_OK);
    IDirect3DTexture9* flat = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(device, file->GetBufferPointer(), file->GetBufferSize(), &flat),
              D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(flat->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<const DWORD*>(locked.pBits), colour_of(0, 0));
    flat->UnlockRect(0);
    EXPECT_EQ(flat->Release(), 0u);
    file->Release();
    EXPECT_EQ(cube->Release(), 0u);
}

}  // namespace
