// D3DXFillTexture and D3DXFilterTexture on a real device: the texel centres and sizes the
// fill function is given on each level, colours clamped and written in the texture's own
// format, levels made again from a chosen one (of a texture and of a cube's faces), and the
// misuse that is D3DERR_INVALIDCALL.
#include <d3dx9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "test_window.h"

#include <vector>

namespace {

// Each test gets its own window, Direct3D object and device. TearDown expects the device's count
// to fall to zero, and a live texture keeps a reference to its device, so a test that forgets to
// release one fails there even when its own checks pass.
class FillTexture : public testing::Test {
protected:
    // A failed ASSERT returns from here and gtest then skips the test body but still runs
    // TearDown, which is why TearDown tests both pointers for null.
    void SetUp() override {
        ASSERT_NE(window.handle, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        ASSERT_EQ(window.create_device(d3d, window.parameters(), &device), D3D_OK);
    }
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) d3d->Release();
    }

    // The caller owns the result. A failed creation is only recorded here and comes back as null,
    // so callers assert on the pointer before using it. With `levels` 0 the whole chain is made,
    // down to 1 x 1.
    IDirect3DTexture9* make(UINT size, UINT levels, D3DFORMAT format, D3DPOOL pool = D3DPOOL_MANAGED) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(size, size, levels, 0, format, pool, &texture, nullptr), D3D_OK);
        return texture;
    }

    // One texel of a level, as the format stores it.
    static DWORD texel(IDirect3DTexture9* texture, UINT level, UINT x, UINT y) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT lr;
        // A failed lock gives a value that none of the tests expects, so it shows up as a mismatch
        // in the caller's comparison.
        if (FAILED(texture->LockRect(level, &lr, nullptr, D3DLOCK_READONLY))) return 0xdeadbeef;
        // Rows are stepped by Pitch, which may be larger than the width times the texel size.
        const BYTE* row = static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch;
        // Only R5G6B5 is read as 16 bits; every other format is taken as 32 bits a texel, so a
        // format of another size needs its own case here.
        DWORD value = desc.Format == D3DFMT_R5G6B5 ? reinterpret_cast<const WORD*>(row)[x]
                                                   : reinterpret_cast<const DWORD*>(row)[x];
        texture->UnlockRect(level);
        return value;
    }

    // A member of the fixture, so it exists before SetUp and is destroyed after TearDown; the
    // window therefore outlives the device made on it.
    TestWindow window{32, 32};
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

// What one call of the fill function was given. The position in the vector is the order of the
// calls, which the first test relies on to tell which texel a record belongs to.
struct Call {
    D3DXVECTOR2 coord, size;
};

// Red from u, green from v, blue past the top of its range, alpha below the bottom of its.
VOID WINAPI Gradient(D3DXVECTOR4* out, const D3DXVECTOR2* coord, const D3DXVECTOR2* size, LPVOID data) {
    // `data` must point to a vector of Call, which is what the tests pass as the last argument of
    // D3DXFillTexture. The pointed-to values are copied, so the records remain after the call
    // returns.
    static_cast<std::vector<Call>*>(data)->push_back({*coord, *size});
    *out = D3DXVECTOR4(coord->x, coord->y, 2.0f, -1.0f);
}

TEST_F(FillTexture, FunctionSeesEachLevelsTexelCentresAndItsColourIsClampedIntoTheFormat) {
    IDirect3DTexture9* texture = make(4, 0, D3DFMT_A8R8G8B8);
    ASSERT_NE(texture, nullptr);
    std::vector<Call> calls;
    ASSERT_EQ(D3DXFillTexture(texture, Gradient, &calls), D3D_OK);
    // Fatal on a mismatch, because the fixed indexes below would otherwise read past the end.
    // Records 0 to 15 belong to level 0, 16 to 19 to level 1, and 20 to the single texel of level
    // 2.
    ASSERT_EQ(calls.size(), 16u + 4u + 1u);  // 4 x 4, 2 x 2 and 1 x 1
    EXPECT_FLOAT_EQ(calls[0].coord.x, 0.125f);
    EXPECT_FLOAT_EQ(calls[0].size.x, 0.25f);
    // Index 6 is row 1, column 2 of a 4 x 4 level: u is (2 + 0.5) / 4 = 0.625 and v is (1 + 0.5) /
    // 4 = 0.375.
    EXPECT_FLOAT_EQ(calls[6].coord.x, 0.625f);  // third texel of the second row
    EXPECT_FLOAT_EQ(calls[6].coord.y, 0.375f);
    EXPECT_FLOAT_EQ(calls[16].size.y, 0.5f);
    EXPECT_FLOAT_EQ(calls[20].coord.x, 0.5f);
    // 0.625 * 255 + 0.5 = 159.875 and 0.375 * 255 + 0.5 = 96.125.
    EXPECT_EQ(texel(texture, 0, 2, 1), 0x009f60ffu);
    // The last level's only centre is (0.5, 0.5), and 0.5 * 255 + 0.5 = 128, or 0x80. Blue 2 is
    // held to 0xff and alpha -1 to 0.
    EXPECT_EQ(texel(texture, 2, 0, 0), 0x008080ffu);
    texture->Release();

    IDirect3DTexture9* packed = make(2, 1, D3DFMT_R5G6B5);
    ASSERT_NE(packed, nullptr);
    calls.clear();
    // The first centre of a 2 x 2 level is 0.25. In 5 bits 64 * 31 / 255 is 7.8, stored as 8, and
    // in 6 bits 64 * 63 / 255 is 15.8, stored as 16; alpha has no place in this format.
    ASSERT_EQ(D3DXFillTexture(packed, Gradient, &calls), D3D_OK);
    // (0.25, 0.25, 1): 64 -> 8 of 31, 64 -> 16 of 63, 255 -> 31.
    EXPECT_EQ(texel(packed, 0, 0, 0), static_cast<DWORD>(8 << 11 | 16 << 5 | 31));
    packed->Release();
}

TEST_F(FillTexture, FilterMakesTheLevelsBelowTheSourceFromIt) {
    IDirect3DTexture9* texture = make(4, 3, D3DFMT_X8R8G8B8);
    ASSERT_NE(texture, nullptr);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // The left two columns are red and the right two blue, so every 2 x 2 block has one colour and
    // level 1 comes out unmixed. Level 2 averages two reds and two blues: 127.5 rounds up to 0x80
    // in both channels.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = x < 2 ? 0xffff0000 : 0xff0000ff;
    texture->UnlockRect(0);
    ASSERT_EQ(D3DXFilterTexture(texture, nullptr, D3DX_DEFAULT, D3DX_DEFAULT), D3D_OK);
    // The top byte of an X8 format carries no defined value, so it is masked out of each
    // comparison.
    EXPECT_EQ(texel(texture, 1, 0, 0) & 0xffffff, 0xff0000u);
    EXPECT_EQ(texel(texture, 1, 1, 1) & 0xffffff, 0x0000ffu);
    EXPECT_EQ(texel(texture, 2, 0, 0) & 0xffffff, 0x800080u);

    // From level 1 on, level 1 itself is left as it is.
    ASSERT_EQ(texture->LockRect(1, &lr, nullptr, 0), D3D_OK);
    // Green occurs nowhere in level 0, so it tells a kept level 1 from one that was made again,
    // and shows which level the last one came from.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = 0xff00ff00;
    texture->UnlockRect(1);
    ASSERT_EQ(D3DXFilterTexture(texture, nullptr, 1, D3DX_FILTER_POINT), D3D_OK);
    EXPECT_EQ(texel(texture, 1, 1, 0) & 0xffffff, 0x00ff00u);
    EXPECT_EQ(texel(texture, 2, 0, 0) & 0xffffff, 0x00ff00u);
    // Levels above the source are left alone too: the corner is still the blue written at the
    // start.
    EXPECT_EQ(texel(texture, 0, 3, 3) & 0xffffff, 0x0000ffu);
    texture->Release();
}

TEST_F(FillTexture, MisuseIsInvalidCall) {
    std::vector<Call> calls;
    EXPECT_EQ(D3DXFillTexture(nullptr, Gradient, &calls), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXFilterTexture(nullptr, nullptr, 0, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    IDirect3DTexture9* texture = make(4, 2, D3DFMT_A8R8G8B8);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(D3DXFillTexture(texture, nullptr, nullptr), D3DERR_INVALIDCALL);
    // The texture has levels 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(D3DXFilterTexture(texture, nullptr, 2, D3DX_DEFAULT), D3DERR_INVALIDCALL);  // no such level
    EXPECT_EQ(D3DXFilterTexture(texture, nullptr, 0, 0x77), D3DERR_INVALIDCALL);          // no such filter
    texture->Release();
    // A texture that cannot be locked.
    IDirect3DTexture9* target = nullptr;
    // Created directly because `make` always passes a usage of 0.
    ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    EXPECT_EQ(D3DXFillTexture(target, Gradient, &calls), D3DERR_INVALIDCALL);
    target->Release();
}

TEST_F(FillTexture, FilterMakesEachCubeFacesLevelsFromItsOwn) {
    IDirect3DCubeTexture9* cube = nullptr;
    // With `levels` 0 a cube of edge 2 gets two levels, 2 x 2 and 1 x 1.
    ASSERT_EQ(device->CreateCubeTexture(2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    for (int f = 0; f < 6; ++f) {
        D3DLOCKED_RECT lr;
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 0, &lr, nullptr, 0), D3D_OK);
        // Each face is filled with one green of its own, 0 to 200 in steps of 40. Averaging equal
        // texels changes nothing, so level 1 must repeat the value exactly; a texel taken from
        // another face would show. Face 3, for example, is 120, stored as 0xff007800.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = 0xff000000u | (f * 40u) << 8;
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 0);
    }
    ASSERT_EQ(D3DXFilterTexture(cube, nullptr, 0, D3DX_FILTER_LINEAR), D3D_OK);
    for (int f = 0; f < 6; ++f) {
        D3DLOCKED_RECT lr;
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 1, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(*static_cast<DWORD*>(lr.pBits), 0xff000000u | (f * 40u) << 8) << "face " << f;
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 1);
    }
    cube->Release();
}

}  // namespace
