// D3DXCreateTexture's argument corrections, and ID3DXRenderToSurface drawing a scene into a
// render-target texture and into a managed texture's level, then giving the device back
// the targets and viewport it had.
#include "device_fixture.h"

#include <d3dx9.h>
#include <windows.h>

#include <vector>

namespace {

// Creates textures and draws into them with plain clears, then judges the result by descriptions
// and by texels read back on the CPU. The helper returns the first level as one row-by-row array,
// so the texel at (x, y) is at y * width + x. The second test takes a single render-to-surface
// object through direct drawing, drawing by way of another target, a mip chain and a refused
// surface. Each of those steps must end its scene, or the next BeginScene is refused.
class D3DXTargets : public DeviceTest {
protected:
    // The first level's texels of a texture, through the device when it is a render target.
    std::vector<DWORD> texels(IDirect3DTexture9* texture) {
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        IDirect3DSurface9* level = nullptr;
        texture->GetSurfaceLevel(0, &level);
        // For a lockable texture the copy is the level itself, and it is replaced only for a
        // render target.
        IDirect3DSurface9* copy = level;
        // A default-pool render target texture can't be locked. GetRenderTargetData needs a
        // system-memory surface of the same size and format to copy into.
        if (desc.Usage & D3DUSAGE_RENDERTARGET) {
            device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
            EXPECT_EQ(device->GetRenderTargetData(level, copy), D3D_OK);
        }
        std::vector<DWORD> out;
        D3DLOCKED_RECT locked;
        // A failed lock leaves the result empty, which the caller notices by checking the size.
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            // Rows are stepped in bytes by the pitch, which may be larger than the width times
            // four. Reading DWORDs limits the helper to formats of 32 bits a texel.
            for (UINT y = 0; y < desc.Height; ++y)
                for (UINT x = 0; x < desc.Width; ++x)
                    out.push_back(reinterpret_cast<const DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x]);
            copy->UnlockRect();
        }
        // When both pointers are the same surface there is one reference to give back, so the copy
        // is released only if it is separate.
        if (copy != level) copy->Release();
        level->Release();
        return out;
    }
};

TEST_F(D3DXTargets, CreateTextureCorrectsItsArguments) {
    // The first six fields are what is asked for, the want fields what the texture must have. A
    // size of 0 becomes 1, two default sides become 256, and a single default side takes the
    // other's value, so default by 64 gives 64 x 64. An unknown format becomes A8R8G8B8.
    struct Case {
        UINT width, height, levels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
        UINT want_width, want_height, want_levels;
        D3DFORMAT want_format;
    } cases[] = {
        {0, 0, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, 1, 1, 1, D3DFMT_X8R8G8B8},
        {D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 256, 256, 9, D3DFMT_A8R8G8B8},
        {D3DX_DEFAULT, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 64, 64, 1, D3DFMT_A8R8G8B8},
        {100, 50, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 100, 50, 7, D3DFMT_A8R8G8B8},
        {16, 16, 20, 0, D3DFMT_L8, D3DPOOL_MANAGED, 16, 16, 5, D3DFMT_L8},
        {32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT, 32, 32, 1, D3DFMT_R32F},
        // No target has L8: the nearest format that one has stands in.
        {32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_L8, D3DPOOL_DEFAULT, 32, 32, 1, D3DFMT_A8R8G8B8},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTexture(device, c.width, c.height, c.levels, c.usage, c.format, c.pool, &texture), D3D_OK)
            << c.width << "x" << c.height;
        D3DSURFACE_DESC desc;
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.want_width);
        EXPECT_EQ(desc.Height, c.want_height);
        EXPECT_EQ(desc.Format, c.want_format) << c.width << "x" << c.height;
        // A request for 0 or default levels gives the full chain, and a larger count is cut to it.
        // 100 x 50 halves through 50, 25, 12, 6 and 3 to 1 on its longer side, which makes 7
        // levels; 16 x 16 has 5, though 20 were asked for.
        EXPECT_EQ(texture->GetLevelCount(), c.want_levels) << c.width << "x" << c.height;
        texture->Release();
    }
    IDirect3DTexture9* texture = nullptr;
    // Render targets must be in the default pool. This conflict is refused, not corrected like the
    // arguments above.
    EXPECT_EQ(D3DXCreateTexture(device, 8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(D3DXCreateTexture(nullptr, 8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL);
}

TEST_F(D3DXTargets, RenderToSurfaceDrawsIntoTheSurfaceAndGivesTheTargetsBack) {
    // These two references are kept to the end, so that the pointers can be compared after each
    // pair of scenes.
    IDirect3DSurface9* back_buffer = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &back_buffer), D3D_OK);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    ID3DXRenderToSurface* rts = nullptr;
    // The object gets a depth buffer of its own, which the clear with D3DCLEAR_ZBUFFER needs.
    ASSERT_EQ(D3DXCreateRenderToSurface(device, 16, 16, D3DFMT_A8R8G8B8, TRUE, D3DFMT_D16, &rts), D3D_OK);
    D3DXRTS_DESC desc;
    ASSERT_EQ(rts->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_TRUE(desc.DepthStencil);

    struct Case {
        const char* what;
        DWORD usage;
        D3DPOOL pool;
    } cases[] = {
        {"a render-target texture", D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT},
        {"a managed texture, through a target of its own", 0, D3DPOOL_MANAGED},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTexture(device, 16, 16, 1, c.usage, D3DFMT_A8R8G8B8, c.pool, &texture), D3D_OK);
        IDirect3DSurface9* level = nullptr;
        texture->GetSurfaceLevel(0, &level);
        // Blue everywhere, then red inside the viewport: a clear covers the viewport alone.
        const D3DVIEWPORT9 viewport = {4, 8, 8, 4, 0.0f, 1.0f};
        ASSERT_EQ(rts->BeginScene(level, nullptr), D3D_OK) << c.what;
        // The refusal must leave the first scene open, because the clear and EndScene that follow
        // belong to it.
        EXPECT_EQ(rts->BeginScene(level, nullptr), D3DERR_INVALIDCALL) << "a scene is begun already";
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff0000ff, 1.0f, 0);
        ASSERT_EQ(rts->EndScene(D3DX_FILTER_NONE), D3D_OK);
        // The blue of the first scene has to survive this one outside the viewport, also when the
        // drawing goes through another target.
        ASSERT_EQ(rts->BeginScene(level, &viewport), D3D_OK);
        D3DVIEWPORT9 inside;
        device->GetViewport(&inside);
        EXPECT_EQ(inside.Y, 8u);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffff0000, 1.0f, 0);
        ASSERT_EQ(rts->EndScene(D3DX_FILTER_NONE), D3D_OK);

        // Read after EndScene, since that is when a scene drawn elsewhere reaches the managed
        // level.
        std::vector<DWORD> got = texels(texture);
        ASSERT_EQ(got.size(), 256u);
        // The viewport starts at (4, 8) and is 8 wide and 4 high, so it covers columns 4 to 11 and
        // rows 8 to 11. The two red checks are its opposite corners, (4, 8) and (11, 11); the blue
        // ones lie just above it at (4, 7) and just right of it at (12, 8).
        EXPECT_EQ(got[8 * 16 + 4], 0xffff0000u) << c.what;
        EXPECT_EQ(got[11 * 16 + 11], 0xffff0000u) << c.what;
        EXPECT_EQ(got[7 * 16 + 4], 0xff0000ffu) << c.what;
        EXPECT_EQ(got[8 * 16 + 12], 0xff0000ffu) << c.what;

        // The device has its own targets and viewport again.
        IDirect3DSurface9* now = nullptr;
        device->GetRenderTarget(0, &now);
        // The getter returns the same interface pointer for the same surface, so comparing
        // pointers is enough. It also adds a reference, released right after.
        EXPECT_EQ(now, back_buffer) << c.what;
        now->Release();
        device->GetDepthStencilSurface(&now);
        EXPECT_EQ(now, depth) << c.what;
        now->Release();
        D3DVIEWPORT9 after;
        device->GetViewport(&after);
        // A width of 64 is the device's own; a viewport left from the scenes would be 16 or 8
        // wide.
        EXPECT_EQ(after.Width, 64u);
        EXPECT_EQ(after.Y, 0u);
        level->Release();
        texture->Release();
    }
    // The mip filter of EndScene remakes the levels below a render-target texture's first.
    IDirect3DTexture9* chain = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 16, 16, 0, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &chain),
              D3D_OK);
    ASSERT_EQ(chain->GetLevelCount(), 5u);
    IDirect3DSurface9* levels[3] = {};
    for (UINT i = 0; i < 3; ++i) chain->GetSurfaceLevel(i, &levels[i]);
    for (DWORD mip_filter : {static_cast<DWORD>(D3DX_FILTER_NONE), static_cast<DWORD>(D3DX_FILTER_BOX)}) {
        // Level 2 is made blue again on each pass, so its colour afterwards shows what this
        // EndScene did. Without a filter it stays blue; with the box filter it is remade from the
        // green first level.
        device->ColorFill(levels[2], nullptr, 0xff0000ff);
        ASSERT_EQ(rts->BeginScene(levels[0], nullptr), D3D_OK);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0);
        ASSERT_EQ(rts->EndScene(mip_filter), D3D_OK);
        IDirect3DSurface9* copy = nullptr;
        // Level 2 of a 16 x 16 chain is 4 x 4, and the copy must match it.
        device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        ASSERT_EQ(device->GetRenderTargetData(levels[2], copy), D3D_OK);
        D3DLOCKED_RECT locked;
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        // The level has a single colour in either case, so its first texel stands for all.
        EXPECT_EQ(*static_cast<const DWORD*>(locked.pBits), mip_filter == D3DX_FILTER_NONE ? 0xff0000ffu : 0xff00ff00u)
            << mip_filter;
        copy->UnlockRect();
        copy->Release();
    }
    for (IDirect3DSurface9* level : levels) level->Release();
    chain->Release();

    // A surface of another size than the description is refused.
    IDirect3DTexture9* other = nullptr;
    ASSERT_EQ(D3DXCreateTexture(device, 8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &other), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    other->GetSurfaceLevel(0, &level);
    EXPECT_EQ(rts->BeginScene(level, nullptr), D3DERR_INVALIDCALL);
    // The refused BeginScene must not count as begun, so there is no scene to end.
    EXPECT_EQ(rts->EndScene(0), D3DERR_INVALIDCALL);
    level->Release();
    other->Release();
    rts->Release();
    depth->Release();
    back_buffer->Release();
}

}  // namespace
