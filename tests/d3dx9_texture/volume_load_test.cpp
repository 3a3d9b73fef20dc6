// D3DXLoadVolumeFromMemory and D3DXLoadVolumeFromVolume: boxes copied between formats, into
// a part of a volume, resized, keyed, and the misuse that is D3DERR_INVALIDCALL.
#include <d3dx9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "device_fixture.h"

namespace {

class VolumeLoad : public DeviceTest {
protected:
    IDirect3DVolume9* make(UINT w, UINT h, UINT d, D3DFORMAT format) {
        EXPECT_EQ(device->CreateVolumeTexture(w, h, d, 1, 0, format, D3DPOOL_MANAGED, &texture_, nullptr), D3D_OK);
        IDirect3DVolume9* volume = nullptr;
        if (texture_) texture_->GetVolumeLevel(0, &volume);
        return volume;
    }
    void TearDown() override {
        if (texture_) EXPECT_EQ(texture_->Release(), 0u);
        DeviceTest::TearDown();
    }
    // The texel at (x, y, z), as a DWORD of an A8R8G8B8 volume.
    static DWORD texel(IDirect3DVolume9* volume, UINT x, UINT y, UINT z) {
        D3DLOCKED_BOX box;
        if (FAILED(volume->LockBox(&box, nullptr, D3DLOCK_READONLY))) return 0xdeadbeef;
        const DWORD value = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(box.pBits) + z * box.SlicePitch +
                                                           y * box.RowPitch)[x];
        volume->UnlockBox();
        return value;
    }
    IDirect3DVolumeTexture9* texture_ = nullptr;
};

TEST_F(VolumeLoad, BoxesCopyConvertAndResize) {
    IDirect3DVolume9* volume = make(2, 2, 2, D3DFMT_A8R8G8B8);
    ASSERT_NE(volume, nullptr);
    // 2 x 2 x 2 of R5G6B5: red, green / blue, white in the front slice, black behind.
    const WORD source[8] = {0xf800, 0x07e0, 0x001f, 0xffff, 0, 0, 0, 0};
    const D3DBOX all = {0, 0, 2, 2, 0, 2};
    ASSERT_EQ(D3DXLoadVolumeFromMemory(volume, nullptr, nullptr, source, D3DFMT_R5G6B5, 4, 8, nullptr, &all,
                                       D3DX_FILTER_NONE, 0),
              D3D_OK);
    EXPECT_EQ(texel(volume, 0, 0, 0), 0xffff0000u);
    EXPECT_EQ(texel(volume, 1, 0, 0), 0xff00ff00u);
    EXPECT_EQ(texel(volume, 0, 1, 0), 0xff0000ffu);
    EXPECT_EQ(texel(volume, 1, 1, 0), 0xffffffffu);
    EXPECT_EQ(texel(volume, 1, 1, 1), 0xff000000u);

    // One texel of the source into the back corner, keyed: white becomes transparent black.
    const D3DBOX one = {1, 1, 2, 2, 0, 1}, corner = {0, 0, 1, 1, 1, 2};
    ASSERT_EQ(D3DXLoadVolumeFromMemory(volume, nullptr, &corner, source, D3DFMT_R5G6B5, 4, 8, nullptr, &one,
                                       D3DX_FILTER_NONE, 0xffffffff),
              D3D_OK);
    EXPECT_EQ(texel(volume, 0, 0, 1), 0x00000000u);
    EXPECT_EQ(texel(volume, 1, 0, 1), 0xff000000u);  // untouched

    // A 1 x 1 x 1 box stretched over the whole volume.
    const DWORD grey = 0xff808080u;
    const D3DBOX single = {0, 0, 1, 1, 0, 1};
    ASSERT_EQ(D3DXLoadVolumeFromMemory(volume, nullptr, nullptr, &grey, D3DFMT_A8R8G8B8, 4, 4, nullptr, &single,
                                       D3DX_FILTER_POINT, 0),
              D3D_OK);
    EXPECT_EQ(texel(volume, 1, 1, 1), grey);

    // Volume to volume, into another format.
    IDirect3DVolumeTexture9* other = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &other, nullptr), D3D_OK);
    IDirect3DVolume9* target = nullptr;
    other->GetVolumeLevel(0, &target);
    ASSERT_EQ(D3DXLoadVolumeFromVolume(target, nullptr, nullptr, volume, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3D_OK);
    EXPECT_EQ(texel(target, 0, 1, 1) | 0xff000000u, grey);
    target->Release();
    EXPECT_EQ(other->Release(), 0u);

    // Misuse.
    const D3DBOX empty = {1, 0, 1, 1, 0, 1}, outside = {0, 0, 3, 1, 0, 1};
    EXPECT_EQ(D3DXLoadVolumeFromMemory(volume, nullptr, nullptr, source, D3DFMT_R5G6B5, 4, 8, nullptr, nullptr,
                                       D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadVolumeFromMemory(volume, nullptr, nullptr, source, D3DFMT_R5G6B5, 4, 8, nullptr, &empty,
                                       D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadVolumeFromMemory(volume, nullptr, &outside, source, D3DFMT_R5G6B5, 4, 8, nullptr, &all,
                                       D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadVolumeFromMemory(volume, nullptr, nullptr, source, D3DFMT_R5G6B5, 2, 8, nullptr, &all,
                                       D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);  // a row pitch short of the box
    EXPECT_EQ(D3DXLoadVolumeFromMemory(nullptr, nullptr, nullptr, source, D3DFMT_R5G6B5, 4, 8, nullptr, &all,
                                       D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadVolumeFromVolume(volume, nullptr, nullptr, nullptr, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    volume->Release();
}

}  // namespace
