// D3DXLoadSurfaceFromMemory from palette indices: P8 takes each entry's colour and its flags
// as alpha, A8P8 its own alpha byte; a palette format without a palette is refused.
#include <d3dx9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "device_fixture.h"

namespace {

class Palette : public DeviceTest {
protected:
    // Loads a 3 x 1 picture into a 3 x 1 A8R8G8B8 texture and reads it back.
    HRESULT load(const void* bits, D3DFORMAT format, UINT pitch, const PALETTEENTRY* palette,
                 std::vector<DWORD>* out) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(3, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        IDirect3DSurface9* surface = nullptr;
        texture->GetSurfaceLevel(0, &surface);
        const RECT rect = {0, 0, 3, 1};
        const HRESULT hr = D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, bits, format, pitch, palette, &rect,
                                                     D3DX_FILTER_NONE, 0);
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
        const DWORD* texels = static_cast<const DWORD*>(locked.pBits);
        out->assign(texels, texels + 3);
        texture->UnlockRect(0);
        surface->Release();
        EXPECT_EQ(texture->Release(), 0u);
        return hr;
    }
};

TEST_F(Palette, IndicesTakeTheirEntrysColourAndAlpha) {
    PALETTEENTRY palette[256] = {};
    palette[0] = {0xff, 0x00, 0x00, 0x80};
    palette[1] = {0x00, 0xff, 0x00, 0xff};
    palette[255] = {0x10, 0x20, 0x30, 0x00};
    std::vector<DWORD> texels;
    const BYTE p8[3] = {1, 0, 255};
    ASSERT_EQ(load(p8, D3DFMT_P8, 3, palette, &texels), D3D_OK);
    EXPECT_EQ(texels, (std::vector<DWORD>{0xff00ff00u, 0x80ff0000u, 0x00102030u}));
    const BYTE a8p8[6] = {1, 0x40, 0, 0xff, 255, 0x11};  // index, then alpha
    ASSERT_EQ(load(a8p8, D3DFMT_A8P8, 6, palette, &texels), D3D_OK);
    EXPECT_EQ(texels, (std::vector<DWORD>{0x4000ff00u, 0xffff0000u, 0x11102030u}));
    EXPECT_EQ(load(p8, D3DFMT_P8, 3, nullptr, &texels), D3DERR_INVALIDCALL);
    EXPECT_EQ(load(p8, D3DFMT_P8, 2, palette, &texels), D3DERR_INVALIDCALL);  // a pitch short of the row
}

}  // namespace
