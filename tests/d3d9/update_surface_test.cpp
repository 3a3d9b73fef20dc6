// UpdateSurface: a rectangle of a system-memory surface into a default-pool surface at a
// point, into render targets, the back buffer and texture levels, and what it refuses.
#include "fixture.h"

namespace {

// Gives each test a device and an 8 × 8 system-memory source whose texels spell out their own
// coordinates, so a copy from the wrong place shows up as a wrong value and tells where it came
// from.
class UpdateSurface : public D3D9 {
protected:
    // The base class is set up first and the device made next, because the source is created from
    // that device.
    void SetUp() override {
        D3D9::SetUp();
        make_device();
        // 8 × 8, each texel 0xff0000yx so that where each came from shows.
        ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &source, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked = {};
        ASSERT_EQ(source->LockRect(&locked, nullptr, 0), D3D_OK);
        // Rows are stepped by Pitch in bytes, which may be more than the 32 bytes that eight
        // texels take.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = texel(x, y);
        source->UnlockRect();
    }
    void TearDown() override {
        // Released ahead of the base class's TearDown, so the surface does not outlast the fixture
        // it was made in.
        source->Release();
        D3D9::TearDown();
    }
    // The column is in the low hex digit and the row in the next: texel(5, 6) is 0xff000065. Both
    // must stay below 16 to keep to their digits.
    static DWORD texel(int x, int y) { return 0xff000000u | (y << 4) | x; }
    // The pixels of a render target, through GetRenderTargetData.
    std::vector<DWORD> read(IDirect3DSurface9* target, UINT width, UINT height) {
        // A render target cannot be read directly unless it is lockable, so its pixels go through
        // a system-memory copy. GetRenderTargetData wants the same size and format on both sides,
        // so width and height must be the target's own and its format X8R8G8B8.
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(
            device->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
            D3D_OK);
        EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked = {};
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        // Packed without the pitch's padding: pixel (x, y) is at y * width + x.
        std::vector<DWORD> pixels(width * height);
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x)
                pixels[y * width + x] =
                    reinterpret_cast<const DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x];
        copy->UnlockRect();
        copy->Release();
        return pixels;
    }

    IDirect3DSurface9* source = nullptr;
};

TEST_F(UpdateSurface, CopiesARectangleToAPointOfARenderTarget) {
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    // A colour that texel() does not produce, so pixels the copy should have left alone can be
    // told from copied ones.
    ASSERT_EQ(device->ColorFill(target, nullptr, 0xff123456), D3D_OK);
    // Right and bottom are exclusive, which makes this 4 wide and 3 high. At (9, 11) it fills
    // columns 9 to 12 and rows 11 to 13.
    const RECT rect = {2, 1, 6, 4};
    const POINT point = {9, 11};
    ASSERT_EQ(device->UpdateSurface(source, &rect, target, &point), D3D_OK);
    const std::vector<DWORD> pixels = read(target, 16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 9 && x < 13 && y >= 11 && y < 14;
            // Undoes the move to find the source texel: (9, 11) must hold texel(2, 1) and (12, 13)
            // must hold texel(5, 3). Checking all 256 pixels also catches a copy that spills over
            // its edges.
            EXPECT_EQ(pixels[y * 16 + x], inside ? texel(x - 9 + 2, y - 11 + 1) : 0xff123456u) << x << ", " << y;
        }
    }
    // No rectangle and no point: the whole source at the corner.
    ASSERT_EQ(device->UpdateSurface(source, nullptr, target, nullptr), D3D_OK);
    // The far corner of the source, which arrives at (7, 7) if all of it was copied without a
    // shift.
    EXPECT_EQ(read(target, 16, 16)[7 * 16 + 7], texel(7, 7));
    target->Release();
}

TEST_F(UpdateSurface, CopiesIntoTheBackBuffer) {
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    // The 8 × 8 source fills columns 20 to 27 and rows 30 to 37, so the checks below take both end
    // corners and the first row beneath.
    const POINT point = {20, 30};
    ASSERT_EQ(device->UpdateSurface(source, nullptr, back, &point), D3D_OK);
    const std::vector<D3DCOLOR> pixels = read_back();
    // The pixels read back are compared without alpha, so the 0xff on top of the texel is masked
    // off.
    EXPECT_EQ(pixel(pixels, 20, 30), texel(0, 0) & 0xffffff);
    EXPECT_EQ(pixel(pixels, 27, 37), texel(7, 7) & 0xffffff);
    EXPECT_EQ(pixel(pixels, 20, 38), 0u);
    back->Release();
}

TEST_F(UpdateSurface, CopiesIntoALevelOfADefaultPoolTexture) {
    IDirect3DTexture9* texture = nullptr;
    // Dynamic, because a default-pool texture must be so for the LockRect below to read it back.
    ASSERT_EQ(device->CreateTexture(8, 8, 2, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    // Two by two texels, from (5, 6) up to but not including (7, 8). Placed at (1, 0), the last of
    // them lands at (2, 1).
    const RECT rect = {5, 6, 7, 8};
    const POINT point = {1, 0};
    ASSERT_EQ(device->UpdateSurface(source, &rect, level, &point), D3D_OK);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto at = [&](int x, int y) {
        return reinterpret_cast<const DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x];
    };
    EXPECT_EQ(at(1, 0), texel(5, 6));
    EXPECT_EQ(at(2, 1), texel(6, 7));
    // Unlocked before the next call, so that the size is what makes it fail and not an outstanding
    // lock.
    texture->UnlockRect(1);
    // The level is 4 × 4: the whole source does not fit.
    EXPECT_EQ(device->UpdateSurface(source, nullptr, level, nullptr), D3DERR_INVALIDCALL);
    level->Release();
    texture->Release();
}

// Runs a table of calls that must all return D3DERR_INVALIDCALL. Its surfaces supply the wrong
// pool, format or kind, and its rectangles and points the wrong bounds.
TEST_F(UpdateSurface, RefusesWhatWindowsRefuses) {
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* other_format = nullptr;
    IDirect3DSurface9* system_dest = nullptr;
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(
        device->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &other_format, nullptr),
        D3D_OK);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &system_dest, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
              D3D_OK);
    // The right edge of 9 is one past the 8 texels of the source, while the rows are within it.
    const RECT outside = {4, 4, 9, 6};
    // Left equals right, so it has height but no width.
    const RECT empty = {3, 3, 3, 5};
    const RECT whole = {0, 0, 8, 8};
    // The 8 × 8 rectangle would end at column 17 of a target that has 16, though the point itself
    // is inside.
    const POINT overflowing = {9, 0};
    const POINT negative = {-1, 0};
    // A null rect means the whole source and a null point the corner, so those rows test the
    // surfaces and not the placement.
    const struct {
        const char* what;
        IDirect3DSurface9* from;
        const RECT* rect;
        IDirect3DSurface9* to;
        const POINT* point;
    } cases[] = {
        {"no source", nullptr, nullptr, target, nullptr},
        {"no destination", source, nullptr, nullptr, nullptr},
        {"a default-pool source", target, nullptr, other_format, nullptr},
        {"a system-memory destination", source, nullptr, system_dest, nullptr},
        {"formats that differ", source, nullptr, other_format, nullptr},
        {"a rectangle outside the source", source, &outside, target, nullptr},
        {"an empty rectangle", source, &empty, target, nullptr},
        {"a point that leaves the destination", source, &whole, target, &overflowing},
        {"a negative point", source, &whole, target, &negative},
        {"a depth buffer", source, nullptr, depth, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(device->UpdateSurface(c.from, c.rect, c.to, c.point), D3DERR_INVALIDCALL) << c.what;
    target->Release();
    other_format->Release();
    system_dest->Release();
    depth->Release();
}

// DXT1 stores each 4 × 4 block in 8 bytes, so the 8 × 8 level is two rows of two blocks, and a
// copy has to start and end on block edges.
TEST_F(UpdateSurface, MovesCompressedSurfacesInWholeBlocks) {
    IDirect3DTexture9* system = nullptr;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_DXT1, D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(system->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Here row counts rows of blocks, 16 bytes each. The bytes run from 1 to 32, so every byte
    // tells its block and its place in it.
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 16; ++i)
            static_cast<BYTE*>(locked.pBits)[row * locked.Pitch + i] = static_cast<BYTE>(row * 16 + i + 1);
    system->UnlockRect(0);
    IDirect3DSurface9* from = nullptr;
    IDirect3DSurface9* to = nullptr;
    system->GetSurfaceLevel(0, &from);
    texture->GetSurfaceLevel(0, &to);
    // Four texels wide, but it starts at column 2, in the middle of a block, and must be refused.
    const RECT misaligned = {2, 0, 6, 4};
    EXPECT_EQ(device->UpdateSurface(from, &misaligned, to, nullptr), D3DERR_INVALIDCALL);
    // The last of the four blocks. It begins at byte 16 + 8 of the data, so its bytes are 25 to
    // 32.
    const RECT second_block = {4, 4, 8, 8};
    const POINT corner = {0, 0};
    ASSERT_EQ(device->UpdateSurface(from, &second_block, to, &corner), D3D_OK);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The block at (1, 1) of the source, now the first block of the destination.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<BYTE*>(locked.pBits)[i], 16 + 8 + i + 1) << i;
    texture->UnlockRect(0);
    from->Release();
    to->Release();
    system->Release();
    texture->Release();
}

}  // namespace
