// What conformance tests check of the device beyond its stored state: what the format
// queries promise and creation then keeps, the gamma ramp and the cursor, the front
// buffer, additional swap chains, ValidateDevice, and the levels UpdateTexture matches.
#include "fixture.h"
#include "shaders.h"

#include <cstring>
#include <functional>

namespace {

// Fixes the adapter, the HAL device type and an X8R8G8B8 display, so that a query's answer depends
// on usage, resource type and format alone.
HRESULT check_format(IDirect3D9* d3d, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
    return d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage, type, format);
}

// First asks CheckDeviceFormat about a table of usages, then creates textures to see that creation
// agrees with the answers. The answers are compared as exact codes: D3DOK_NOAUTOGEN is itself a
// success code, so a SUCCEEDED test could not tell it from D3D_OK.
TEST_F(D3D9, FormatQueriesAnswerOnlyForWhatTheDeviceDoes) {
    make_device();
    const struct {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    } cases[] = {
        {D3DUSAGE_QUERY_FILTER, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {D3DUSAGE_QUERY_FILTER, D3DRTYPE_TEXTURE, D3DFMT_A32B32G32R32F, D3D_OK},
        {D3DUSAGE_QUERY_WRAPANDMIP, D3DRTYPE_TEXTURE, D3DFMT_L8, D3D_OK},
        {D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F,
         D3D_OK},
        {D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_SURFACE, D3DFMT_R32F, D3D_OK},
        {D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, D3DFMT_L8, D3DERR_NOTAVAILABLE},
        // vs_2_0 fetches no textures, and nothing converts sRGB or bumps.
        {D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_QUERY_SRGBWRITE, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_QUERY_LEGACYBUMPMAP, D3DRTYPE_TEXTURE, D3DFMT_V8U8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DMAP, D3DRTYPE_TEXTURE, D3DFMT_L8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_QUERY_FILTER, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
        // Automatic levels are a hint: a format the GL cannot make them for says so.
        {D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
        {D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_CUBETEXTURE, D3DFMT_R5G6B5, D3D_OK},
        {D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F, D3D_OK},
        {D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_V8U8, D3DOK_NOAUTOGEN},
        {D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_Q8W8V8U8, D3DOK_NOAUTOGEN},
        {D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE, D3DFMT_DXT5, D3DOK_NOAUTOGEN},
        {D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, D3DOK_NOAUTOGEN},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, D3D_OK},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
        {0, D3DRTYPE_TEXTURE, static_cast<D3DFORMAT>(0x12345), D3DERR_NOTAVAILABLE},
    };
    for (const auto& c : cases) {
        // The trace names the case in the message of a failure inside this pass, since the table
        // rows carry no label of their own. It prints in hex because usages are bit masks.
        SCOPED_TRACE(testing::Message() << std::hex << "usage " << c.usage << " type " << c.type << " format "
                                        << c.format);
        EXPECT_EQ(check_format(d3d, c.usage, c.type, c.format), c.expected);
    }

    // The caps say the device makes levels, and creation keeps to the answers: a texture
    // of a format without them has its first level alone.
    D3DCAPS9 caps = {};
    // The caps must not promise more than the queries do: automatic levels are claimed, a
    // full-screen gamma ramp is not, and the instruction counts are checked as lower limits, so a
    // device that runs longer shaders passes too.
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP);
    EXPECT_FALSE(caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA);  // no ramp reaches the screen
    EXPECT_GE(caps.MaxVShaderInstructionsExecuted, 65535u);
    EXPECT_GE(caps.MaxPShaderInstructionsExecuted, 96u);
    const struct {
        D3DFORMAT format;
        DWORD levels;
    } made[] = {{D3DFMT_A8R8G8B8, 1}, {D3DFMT_V8U8, 1}, {D3DFMT_L8, 1}, {D3DFMT_DXT1, 1}};
    // A level count of 0 asks for the whole chain, which for 16x16 would be five levels (16, 8, 4,
    // 2, 1). With D3DUSAGE_AUTOGENMIPMAP the program sees one level in each of these formats,
    // those that can generate levels and those that cannot, and creation succeeds for both.
    for (const auto& m : made) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(
            device->CreateTexture(16, 16, 0, D3DUSAGE_AUTOGENMIPMAP, m.format, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK)
            << m.format;
        EXPECT_EQ(texture->GetLevelCount(), m.levels) << m.format;
        D3DSURFACE_DESC desc = {};
        EXPECT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 16u);
        // The lock of the first level works, and its unlock remakes what lies below.
        D3DLOCKED_RECT locked = {};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        // The levels below are the device's alone.
        EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
        EXPECT_EQ(texture->GetLevelDesc(1, &desc), D3DERR_INVALIDCALL);
        IDirect3DSurface9* level = reinterpret_cast<IDirect3DSurface9*>(1);
        EXPECT_EQ(texture->GetSurfaceLevel(1, &level), D3DERR_INVALIDCALL);
        texture->Release();
    }
}

// SetGammaRamp and GetGammaRamp return nothing, so the ramp is checked purely by what reads back.
// The cursor part covers the visibility that ShowCursor reports and the bitmaps that
// SetCursorProperties takes or refuses.
TEST_F(D3D9, TheGammaRampReadsBackWhatWasSetAndTheCursorItsVisibility) {
    make_device();
    D3DGAMMARAMP ramp = {};
    // A new device starts with the identity ramp, where entry i is i * 257. That maps 0 to 0, 128
    // to 32896 and 255 to 65535, the full range of a WORD.
    device->GetGammaRamp(0, &ramp);
    EXPECT_EQ(ramp.red[0], 0u);
    EXPECT_EQ(ramp.green[128], 128u * 257u);
    EXPECT_EQ(ramp.blue[255], 0xffffu);
    // Each channel gets a different curve, so swapped or shared channels would show in the memcmp.
    // Red falls from 65535 to 0, green rises to 25500 and blue stays at 7, all within a WORD.
    for (int i = 0; i < 256; ++i) {
        ramp.red[i] = static_cast<WORD>(65535 - i * 257);
        ramp.green[i] = static_cast<WORD>(i * 100);
        ramp.blue[i] = 7;
    }
    device->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
    D3DGAMMARAMP read = {};
    device->GetGammaRamp(0, &read);
    EXPECT_EQ(std::memcmp(&read, &ramp, sizeof ramp), 0);
    // A chain the device lacks leaves the ramp and the answer alone.
    D3DGAMMARAMP other = {};
    // The zeroed ramp goes to chain 1, which does not exist. If the set reached chain 0 after all,
    // blue[3] would read back as 0 below instead of 7, and if the get answered for another chain,
    // other.blue[3] would no longer be 0.
    device->SetGammaRamp(1, 0, &other);
    device->GetGammaRamp(1, &other);
    EXPECT_EQ(other.blue[3], 0u);
    device->GetGammaRamp(0, &read);
    EXPECT_EQ(read.blue[3], 7u);

    // ShowCursor answers what the cursor was before.
    EXPECT_FALSE(device->ShowCursor(TRUE));
    EXPECT_TRUE(device->ShowCursor(TRUE));
    EXPECT_TRUE(device->ShowCursor(FALSE));
    EXPECT_FALSE(device->ShowCursor(FALSE));

    // A cursor bitmap must be A8R8G8B8 with sides that are powers of two, and its hot spot must
    // lie inside it. In a 16x32 bitmap the spot 15,31 is the last pixel and is taken; in a 32x32
    // one x = 32 is one past the edge and is refused. Each refused row breaks just one of these
    // rules.
    const struct {
        UINT width, height;
        D3DFORMAT format;
        UINT hot_x, hot_y;
        HRESULT expected;
    } cursors[] = {
        {32, 32, D3DFMT_A8R8G8B8, 0, 0, D3D_OK},
        {16, 32, D3DFMT_A8R8G8B8, 15, 31, D3D_OK},
        {32, 32, D3DFMT_X8R8G8B8, 0, 0, D3DERR_INVALIDCALL},
        {24, 24, D3DFMT_A8R8G8B8, 0, 0, D3DERR_INVALIDCALL},
        {32, 32, D3DFMT_A8R8G8B8, 32, 0, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cursors) {
        IDirect3DSurface9* bitmap = nullptr;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(c.width, c.height, c.format, D3DPOOL_SCRATCH, &bitmap, nullptr),
                  D3D_OK);
        EXPECT_EQ(device->SetCursorProperties(c.hot_x, c.hot_y, bitmap), c.expected)
            << c.width << "x" << c.height << " " << c.format << " at " << c.hot_x << "," << c.hot_y;
        bitmap->Release();
    }
    EXPECT_EQ(device->SetCursorProperties(0, 0, nullptr), D3DERR_INVALIDCALL);
    device->SetCursorPosition(10, 10, D3DCURSOR_IMMEDIATE_UPDATE);
}

// A system-memory A8R8G8B8 surface of the desktop's size, which the front buffer fills.
IDirect3DSurface9* desktop_surface(IDirect3D9* d3d, IDirect3DDevice9* device, D3DFORMAT format = D3DFMT_A8R8G8B8,
                                   D3DPOOL pool = D3DPOOL_SYSTEMMEM, UINT shrink = 0) {
    // The size comes from the adapter's display mode and not from the window, because
    // GetFrontBufferData delivers the whole desktop and wants a surface of that size.
    D3DDISPLAYMODE mode = {};
    d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    // The pointer starts as null and the result of the creation is not returned, so a caller that
    // depends on the surface has to check the pointer. The shrink argument narrows the width
    // alone, to make a surface that is wrong by a few columns.
    IDirect3DSurface9* surface = nullptr;
    device->CreateOffscreenPlainSurface(mode.Width - shrink, mode.Height, format, pool, &surface, nullptr);
    return surface;
}

// Reads one pixel of a lockable surface with 32 bits per pixel; other formats would be indexed
// wrongly. The coordinates are not checked against the surface. A lock that fails gives 0xdeadbeef
// in place of a pixel, so the comparison in the caller fails visibly instead of reading a null
// pointer.
D3DCOLOR surface_pixel(IDirect3DSurface9* surface, int x, int y) {
    D3DLOCKED_RECT locked = {};
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return 0xdeadbeef;
    // The pitch is in bytes and may be larger than the width times four, so the row is found on a
    // BYTE pointer first and the column is then counted in whole pixels.
    const D3DCOLOR value =
        reinterpret_cast<const D3DCOLOR*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
    surface->UnlockRect();
    return value;
}

// Clears and presents one red frame, then reads the desktop-sized front buffer at the place the
// window occupies. The second half collects the surfaces that GetFrontBufferData must refuse.
TEST_F(D3D9, TheFrontBufferHoldsWhatWasPresentedAtTheWindowsPlaceOnTheDesktop) {
    make_device();
    IDirect3DSurface9* front = desktop_surface(d3d, device);
    ASSERT_NE(front, nullptr);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffff0000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(device->GetFrontBufferData(0, front), D3D_OK);
    // The client area's corner 0,0 becomes desktop coordinates here. The front buffer is indexed
    // by the desktop, so window coordinates must have this origin added before a pixel is looked
    // up.
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    EXPECT_TRUE(near_color(surface_pixel(front, origin.x + 1, origin.y + 1), 0xffff0000))
        << std::hex << surface_pixel(front, origin.x + 1, origin.y + 1);
    // With the check near the top left corner, this last pixel of the client area shows that the
    // whole frame arrived at its full size and was not merely placed at the right corner.
    EXPECT_TRUE(near_color(surface_pixel(front, origin.x + kWidth - 1, origin.y + kHeight - 1), 0xffff0000));
    // Outside the window the desktop is black here, and opaque.
    EXPECT_EQ(surface_pixel(front, origin.x + kWidth + 2, origin.y + 2), 0xff000000u);

    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(device->GetSwapChain(0, &chain), D3D_OK);
    // Chain 0 is the device's own chain, so asking it directly must accept the same surface as
    // asking the device did.
    EXPECT_EQ(chain->GetFrontBufferData(front), D3D_OK);
    chain->Release();

    // Each surface made here is wrong in its own way: one is a column narrower than the desktop,
    // one has the right size but X8R8G8B8, and one is a render target instead of a system-memory
    // surface.
    IDirect3DSurface9* narrow = desktop_surface(d3d, device, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, 1);
    IDirect3DSurface9* opaque = desktop_surface(d3d, device, D3DFMT_X8R8G8B8);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(
        device->CreateRenderTarget(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr),
        D3D_OK);
    // The calls run while the table is being filled, in the order they are written, so the loop
    // below compares results already gathered. All the surfaces named here must therefore exist
    // before the table does.
    const struct {
        const char* what;
        HRESULT result;
    } refused[] = {
        {"no surface", device->GetFrontBufferData(0, nullptr)},
        {"swap chain 1", device->GetFrontBufferData(1, front)},
        {"narrower than the desktop", device->GetFrontBufferData(0, narrow)},
        {"X8R8G8B8", device->GetFrontBufferData(0, opaque)},
        {"a render target", device->GetFrontBufferData(0, target)},
    };
    for (const auto& r : refused) EXPECT_EQ(r.result, D3DERR_INVALIDCALL) << r.what;
    target->Release();
    opaque->Release();
    narrow->Release();
    front->Release();
}

// Follows one additional chain through its life: the refused creations, the parameters filled in,
// the reference counts, drawing and presenting in its own window, and finally the Reset that it
// blocks until it is released.
TEST_F(D3D9, AdditionalSwapChainsHaveTheirOwnBackBuffersAndWindows) {
    make_device();
    // AddRef followed by Release leaves the count unchanged, and Release returns it, so this reads
    // the device's current reference count.
    auto device_count = [&] {
        device->AddRef();
        return device->Release();
    };
    // The count before any additional chain exists. The chain must add exactly one to it while it
    // lives and give that one back when it goes.
    const ULONG alone = device_count();
    auto second = std::make_unique<TestWindow>(32, 24);
    // Back buffer size, format and count stay zero, which asks the creation to choose them from
    // the window. The values it chose are checked further down.
    D3DPRESENT_PARAMETERS p = {};
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.hDeviceWindow = second->handle;
    p.EnableAutoDepthStencil = TRUE;  // ignored: the depth buffer is the device's
    p.AutoDepthStencilFormat = D3DFMT_D24S8;

    // What CreateDevice refuses, and a second full-screen chain.
    D3DPRESENT_PARAMETERS bad = p;
    // Direct3D 9 allows at most three back buffers in a chain, so four is the first count that
    // must be refused.
    bad.BackBufferCount = 4;
    // Starts as a non-null value, so that the null expected after the refused call must have been
    // written by that call and was not simply left over.
    IDirect3DSwapChain9* chain = reinterpret_cast<IDirect3DSwapChain9*>(1);
    EXPECT_EQ(device->CreateAdditionalSwapChain(&bad, &chain), D3DERR_INVALIDCALL);
    EXPECT_EQ(chain, nullptr);
    bad = p;
    // Size and format are given in full here, so that the refusal is about Windowed being FALSE
    // and not about values that were left out.
    bad.Windowed = FALSE;
    bad.BackBufferWidth = 32;
    bad.BackBufferHeight = 24;
    bad.BackBufferFormat = D3DFMT_X8R8G8B8;
    EXPECT_EQ(device->CreateAdditionalSwapChain(&bad, &chain), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateAdditionalSwapChain(nullptr, &chain), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateAdditionalSwapChain(&p, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetNumberOfSwapChains(), 1u);

    // On success the parameters are rewritten in place. The zero size becomes the window's 32x24
    // client area, and the zero count becomes 1.
    ASSERT_EQ(device->CreateAdditionalSwapChain(&p, &chain), D3D_OK);
    // The parameters come back filled in: one back buffer of the client area, its format.
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.BackBufferWidth, 32u);
    EXPECT_EQ(p.BackBufferHeight, 24u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(device->GetNumberOfSwapChains(), 2u);
    // The chain holds one reference to the device, so the device cannot be destroyed underneath
    // it.
    EXPECT_EQ(device_count(), alone + 1);
    IDirect3DSwapChain9* again = nullptr;
    ASSERT_EQ(device->GetSwapChain(1, &again), D3D_OK);
    EXPECT_EQ(again, chain);
    // GetSwapChain hands out the same object with one more reference. Dropping that one must leave
    // 1, the reference that the creation gave.
    EXPECT_EQ(again->Release(), 1u);
    EXPECT_EQ(device->GetSwapChain(2, &again), D3DERR_INVALIDCALL);
    D3DPRESENT_PARAMETERS kept = {};
    ASSERT_EQ(chain->GetPresentParameters(&kept), D3D_OK);
    EXPECT_EQ(kept.BackBufferWidth, 32u);
    EXPECT_EQ(kept.hDeviceWindow, second->handle);

    // Its back buffer is a surface of its size that counts its own references, the same
    // through the chain and through the device.
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* through_device = nullptr;
    ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    ASSERT_EQ(device->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &through_device), D3D_OK);
    EXPECT_EQ(back, through_device);
    // The device's getter returned the same surface and added a reference. After this release the
    // one that remains belongs to the pointer the chain gave out.
    EXPECT_EQ(through_device->Release(), 1u);
    // The chain has a single back buffer, so index 0 is the last valid one and index 1 is already
    // out of range.
    EXPECT_EQ(chain->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, &through_device), D3DERR_INVALIDCALL);
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);

    // Drawn into and presented, it shows in the chain's window and not the device's.
    IDirect3DSurface9* depth = nullptr;
    // The chain has no depth buffer of its own, since EnableAutoDepthStencil was ignored. The
    // clear below includes D3DCLEAR_ZBUFFER, so a depth surface of the chain's size is made for
    // it.
    ASSERT_EQ(device->CreateDepthStencilSurface(32, 24, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
              D3D_OK);
    // The device's window is given blue before the chain is given green. If the chain presented
    // into the wrong window, the blue checked further down would have been replaced.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff0000ff, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(depth), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff00ff00, 1.0f, 0), D3D_OK);
    ASSERT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
    IDirect3DSurface9* front = desktop_surface(d3d, device);
    ASSERT_NE(front, nullptr);
    POINT origin = {0, 0};
    ClientToScreen(second->handle, &origin);
    ASSERT_EQ(chain->GetFrontBufferData(front), D3D_OK);
    // 16,12 is the middle of the 32x24 client area.
    EXPECT_TRUE(near_color(surface_pixel(front, origin.x + 16, origin.y + 12), 0xff00ff00))
        << std::hex << surface_pixel(front, origin.x + 16, origin.y + 12);
    // The same front surface is used again for the device's own window, so the origin must be
    // worked out afresh. ClientToScreen adds to the point it is given, and the old values would be
    // carried along.
    origin = {0, 0};
    ClientToScreen(window, &origin);
    ASSERT_EQ(device->GetFrontBufferData(0, front), D3D_OK);
    EXPECT_TRUE(near_color(surface_pixel(front, origin.x + kWidth - 2, origin.y + kHeight - 2), 0xff0000ff))
        << std::hex << surface_pixel(front, origin.x + kWidth - 2, origin.y + kHeight - 2);
    front->Release();
    // Only the copy swap effect presents part of a back buffer.
    RECT part = {0, 0, 8, 8};
    // This chain was made with D3DSWAPEFFECT_DISCARD, so a source rectangle must be refused even
    // though 8x8 lies well inside the 32x24 back buffer.
    EXPECT_EQ(chain->Present(&part, nullptr, nullptr, nullptr, 0), D3DERR_INVALIDCALL);

    // A Reset waits for the program to let go of the chain, as of the default pool.
    IDirect3DSurface9* own_back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &own_back), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, own_back), D3D_OK);
    own_back->Release();
    depth->Release();
    back->Release();
    D3DPRESENT_PARAMETERS reset = parameters();
    EXPECT_EQ(device->Reset(&reset), D3DERR_INVALIDCALL);
    EXPECT_EQ(chain->Release(), 0u);
    EXPECT_EQ(device->GetNumberOfSwapChains(), 1u);
    EXPECT_EQ(device_count(), alone);
    // Reset may write into the parameters it is given, so the second attempt begins with a fresh
    // set and not with what the refused call left.
    reset = parameters();
    EXPECT_EQ(device->Reset(&reset), D3D_OK);
}

// Sets one texture stage state at a time and asks ValidateDevice for its verdict, then does the
// same with sampler filters. Texture 0 stays bound throughout, because some filters are judged
// only on a sampler that has a texture.
TEST_F(D3D9, ValidateDeviceRefusesWhatTheCapsLeaveOut) {
    make_device();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
    // Operation 27 is one past D3DTOP_LERP, which is 26 and the last one defined. The last row
    // sets bump mapping on stage 2 but passes, because stage 1 is disabled by default and the
    // stages after a disabled one are not looked at.
    const struct {
        const char* what;
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
        HRESULT expected;
    } cases[] = {
        {"the default stages", 0, D3DTSS_COLOROP, D3DTOP_MODULATE, D3D_OK},
        {"every supported operation", 0, D3DTSS_COLOROP, D3DTOP_LERP, D3D_OK},
        {"bump mapping", 0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP, D3DERR_UNSUPPORTEDCOLOROPERATION},
        {"luminance bump mapping", 0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAPLUMINANCE, D3DERR_UNSUPPORTEDCOLOROPERATION},
        {"premodulated alpha", 0, D3DTSS_ALPHAOP, D3DTOP_PREMODULATE, D3DERR_UNSUPPORTEDALPHAOPERATION},
        {"an operation past the last", 0, D3DTSS_COLOROP, 27, D3DERR_UNSUPPORTEDCOLOROPERATION},
        {"a stage after a disabled one", 2, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP, D3D_OK},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(device->SetTextureStageState(c.stage, c.type, c.value), D3D_OK);
        // Starts at 0 so that the 1 expected below must come from the call. The pass count is
        // written for refused states as well as for accepted ones.
        DWORD passes = 0;
        EXPECT_EQ(device->ValidateDevice(&passes), c.expected) << c.what;
        EXPECT_EQ(passes, 1u) << c.what;
        // Puts the defaults of stage 0 back, so that an operation refused in one row does not make
        // the next row fail. Stage 2 is left with bump mapping, which does no harm while stage 1
        // is disabled.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    }
    // Filters beyond anisotropic, on a sampler with a texture.
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_GAUSSIANQUAD), D3D_OK);
    DWORD passes = 0;
    EXPECT_EQ(device->ValidateDevice(&passes), D3DERR_UNSUPPORTEDTEXTUREFILTER);
    ASSERT_EQ(device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC), D3D_OK);
    // An unsupported filter on a sampler without a texture is ignored. This setting stays in
    // place, so the later successful calls confirm it again.
    ASSERT_EQ(device->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_PYRAMIDALQUAD), D3D_OK);  // no texture there
    EXPECT_EQ(device->ValidateDevice(&passes), D3D_OK);
    // No filter at all is refused with a texture or without.
    ASSERT_EQ(device->SetSamplerState(2, D3DSAMP_MAGFILTER, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(device->ValidateDevice(&passes), D3DERR_UNSUPPORTEDTEXTUREFILTER);
    // Restoring this one filter is enough to make the call succeed again, which shows that sampler
    // 2 alone caused the refusal.
    ASSERT_EQ(device->SetSamplerState(2, D3DSAMP_MAGFILTER, D3DTEXF_POINT), D3D_OK);
    EXPECT_EQ(device->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(device->ValidateDevice(nullptr), D3DERR_INVALIDCALL);
    // The texture is unbound before its last release, because a binding holds no reference and the
    // device would otherwise be left pointing at a destroyed texture.
    device->SetTexture(0, nullptr);
    texture->Release();
}

// UpdateTexture starts at the source level whose size equals the destination's first level, and
// copies downwards from there. Each source level is filled with its own number, so the colour
// found in the destination tells which source level it came from.
TEST_F(D3D9, UpdateTextureMatchesTheDestinationsLevelsToTheSourcesOfTheirSizes) {
    make_device();
    // Each source level filled with its own number.
    IDirect3DTexture9* source = nullptr;
    ASSERT_EQ(device->CreateTexture(32, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &source, nullptr), D3D_OK);
    // The sizes are 32x16, 16x8, 8x4, 4x2, 2x1 and 1x1. A side that has reached 1 stays at 1 while
    // the other goes on halving, which gives six levels.
    ASSERT_EQ(source->GetLevelCount(), 6u);
    for (UINT level = 0; level < 6; ++level) {
        D3DLOCKED_RECT locked = {};
        D3DSURFACE_DESC desc = {};
        source->GetLevelDesc(level, &desc);
        ASSERT_EQ(source->LockRect(level, &locked, nullptr, 0), D3D_OK);
        // Rows are found through the pitch, and each pixel is set to opaque black plus the level
        // number, so level 3 holds 0xff000003 throughout.
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
                    0xff000000 + level;
        source->UnlockRect(level);
    }
    IDirect3DTexture9* few = nullptr;  // three levels from 32x16
    ASSERT_EQ(device->CreateTexture(32, 16, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &few, nullptr), D3D_OK);
    IDirect3DTexture9* generating = nullptr;
    ASSERT_EQ(device->CreateTexture(32, 16, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &generating,
                                    nullptr),
              D3D_OK);
    // A first level of 4x2 matches source level 3, so three levels take the values 3, 4 and 5. A
    // level count of 0 means the whole chain. The source called few has three levels where a full
    // 32x16 destination needs six, and 24x16 is the size of no source level, so both are refused.
    const struct {
        const char* what;
        IDirect3DTexture9* from;
        UINT width, height, levels;
        DWORD usage;
        HRESULT expected;
        DWORD first_value;  // what the destination's first level holds after
    } cases[] = {
        {"the whole chain", source, 32, 16, 0, D3DUSAGE_DYNAMIC, D3D_OK, 0},
        {"the last level alone", source, 1, 1, 1, D3DUSAGE_DYNAMIC, D3D_OK, 5},
        {"the last two", source, 2, 1, 2, D3DUSAGE_DYNAMIC, D3D_OK, 4},
        {"three from 4x2", source, 4, 2, 3, D3DUSAGE_DYNAMIC, D3D_OK, 3},
        {"the first three", source, 32, 16, 3, D3DUSAGE_DYNAMIC, D3D_OK, 0},
        {"a source with fewer levels", few, 32, 16, 0, D3DUSAGE_DYNAMIC, D3DERR_INVALIDCALL, 0},
        {"a size the source lacks", source, 24, 16, 1, D3DUSAGE_DYNAMIC, D3DERR_INVALIDCALL, 0},
        {"a destination that makes its levels", source, 8, 4, 0, D3DUSAGE_AUTOGENMIPMAP, D3D_OK, 2},
    };
    for (const auto& c : cases) {
        IDirect3DTexture9* dest = nullptr;
        ASSERT_EQ(device->CreateTexture(c.width, c.height, c.levels, c.usage, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dest,
                                        nullptr),
                  D3D_OK)
            << c.what;
        EXPECT_EQ(device->UpdateTexture(c.from, dest), c.expected) << c.what;
        // A default-pool texture can be locked only if it is dynamic, so the contents are checked
        // for those alone. For the destination that makes its own levels just the result of the
        // call is checked, and its first_value is not used.
        if (c.expected == D3D_OK && (c.usage & D3DUSAGE_DYNAMIC)) {
            D3DLOCKED_RECT locked = {};
            ASSERT_EQ(dest->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            EXPECT_EQ(*static_cast<const D3DCOLOR*>(locked.pBits), 0xff000000 + c.first_value) << c.what;
            dest->UnlockRect(0);
            // The last level is checked too, because a copy that matched the first level and then
            // went wrong would otherwise pass. For the last two levels the first value is 4 and
            // last is 1, so 5 is expected.
            const DWORD last = dest->GetLevelCount() - 1;
            ASSERT_EQ(dest->LockRect(last, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            EXPECT_EQ(*static_cast<const D3DCOLOR*>(locked.pBits), 0xff000000 + c.first_value + last) << c.what;
            dest->UnlockRect(last);
        }
        dest->Release();
    }
    // A level locked in the source is no bar to UpdateTexture, but is to UpdateSurface.
    {
        IDirect3DTexture9* dest = nullptr;
        ASSERT_EQ(device->CreateTexture(32, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dest, nullptr), D3D_OK);
        D3DLOCKED_RECT locked = {};
        // Level 1 stays locked across both kinds of update. The whole-texture copy must succeed in
        // spite of it.
        ASSERT_EQ(source->LockRect(1, &locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(device->UpdateTexture(source, dest), D3D_OK);
        IDirect3DSurface9* from = nullptr;
        IDirect3DSurface9* to = nullptr;
        ASSERT_EQ(source->GetSurfaceLevel(1, &from), D3D_OK);
        ASSERT_EQ(dest->GetSurfaceLevel(1, &to), D3D_OK);
        EXPECT_EQ(device->UpdateSurface(from, nullptr, to, nullptr), D3DERR_INVALIDCALL);
        source->UnlockRect(1);
        // The same call that was just refused succeeds once the source level is unlocked, so the
        // lock was the only thing in its way.
        EXPECT_EQ(device->UpdateSurface(from, nullptr, to, nullptr), D3D_OK);
        to->Release();
        from->Release();
        dest->Release();
    }
    // Levels a texture makes itself are no source for a texture that does not make them.
    IDirect3DTexture9* generated_source = nullptr;
    IDirect3DTexture9* dest = nullptr;
    // Both textures are 16x16 with a level count of 0, but the source shows only its first level
    // because it makes the rest itself. The destination keeps a chain of five that this source
    // cannot fill.
    ASSERT_EQ(device->CreateTexture(16, 16, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                    &generated_source, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dest, nullptr), D3D_OK);
    EXPECT_EQ(device->UpdateTexture(generated_source, dest), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->UpdateTexture(generated_source, generating), D3DERR_INVALIDCALL);  // managed
    dest->Release();
    generated_source->Release();
    generating->Release();
    few->Release();
    source->Release();
}

// Works through what an offscreen plain surface in the default pool may do: be locked, filled and
// used as the source of StretchRect. It also covers what such a surface may not do, such as serve
// as a render target.
TEST_F(D3D9, PlainSurfacesOfTheDefaultPoolAreLockedFilledAndStretchedFrom) {
    make_device();
    IDirect3DSurface9* plain = nullptr;
    EXPECT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &plain, nullptr),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &plain, nullptr), D3D_OK);
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(plain->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Usage, 0u);
    // Left half red by a lock, right half green by ColorFill.
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(plain->LockRect(&locked, nullptr, 0), D3D_OK);
    // Sixteen pixels of four bytes make 64, so the rows follow each other without padding.
    EXPECT_EQ(locked.Pitch, 64);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = 0xffff0000;
    ASSERT_EQ(plain->UnlockRect(), D3D_OK);
    RECT right = {8, 0, 16, 16};
    ASSERT_EQ(device->ColorFill(plain, &right, 0xff00ff00), D3D_OK);
    // The right edge is 17 on a surface 16 wide. A rectangle one pixel too large must be refused
    // and not clipped.
    RECT outside = {8, 0, 17, 16};
    EXPECT_EQ(device->ColorFill(plain, &outside, 0xff00ff00), D3DERR_INVALIDCALL);

    // Stretched over the whole back buffer.
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // Point filtering keeps the border between the red and the green half sharp, so the pixels
    // read below are one pure colour or the other at any window size.
    ASSERT_EQ(device->StretchRect(plain, nullptr, back, nullptr, D3DTEXF_POINT), D3D_OK);
    const auto pixels = read_back();
    EXPECT_TRUE(near_color(pixel(pixels, 4, 4), 0xff0000)) << std::hex << pixel(pixels, 4, 4);
    EXPECT_TRUE(near_color(pixel(pixels, kWidth - 4, kHeight - 4), 0x00ff00))
        << std::hex << pixel(pixels, kWidth - 4, kHeight - 4);

    // Into another plain surface of its format only unstretched; never out of a target.
    IDirect3DSurface9* other = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &other, nullptr), D3D_OK);
    // Both rectangles are 4x4, so this copy is not stretched. Pixel 13,13 of the destination lies
    // at 1,1 inside its rectangle and therefore comes from pixel 1,1 of the source, which the lock
    // painted red.
    RECT corner = {0, 0, 4, 4};
    RECT at = {12, 12, 16, 16};
    EXPECT_EQ(device->StretchRect(plain, &corner, other, &at, D3DTEXF_NONE), D3D_OK);
    ASSERT_EQ(other->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(reinterpret_cast<const D3DCOLOR*>(static_cast<const BYTE*>(locked.pBits) + 13 * locked.Pitch)[13],
              0xffff0000u);
    other->UnlockRect();
    // Eight pixels wide into four would be a shrink, which is refused between plain surfaces even
    // though the format is the same.
    RECT wide = {0, 0, 8, 4};
    EXPECT_EQ(device->StretchRect(plain, &wide, other, &at, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // A surface copies a rectangle within itself when the copy is not stretched.
    EXPECT_EQ(device->StretchRect(plain, &corner, plain, &at, D3DTEXF_NONE), D3D_OK);
    EXPECT_EQ(device->StretchRect(plain, &wide, plain, &at, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    // The top right corner of the back buffer was green after the stretch above, so red there
    // shows that the copy from the left side took place within the same surface.
    const RECT left_side = {0, 0, 8, 8}, right_side = {kWidth - 8, 0, kWidth, 8};
    EXPECT_EQ(device->StretchRect(back, &left_side, back, &right_side, D3DTEXF_NONE), D3D_OK);
    EXPECT_TRUE(near_color(pixel(read_back(), kWidth - 4, 4), 0xff0000))
        << std::hex << pixel(read_back(), kWidth - 4, 4);
    EXPECT_EQ(device->StretchRect(back, nullptr, other, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    // GetRenderTargetData reads from render targets. A plain surface is refused as its source
    // here, and as a render target in the next call.
    EXPECT_EQ(device->GetRenderTargetData(plain, copy), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(0, plain), D3DERR_INVALIDCALL);

    // ColorFill writes each format's own layout.
    const struct {
        D3DFORMAT format;
        D3DCOLOR color;
        uint32_t expected;
        unsigned bytes;
    } fills[] = {
        {D3DFMT_R5G6B5, 0xffff0000, 0xf800, 2},   {D3DFMT_A1R5G5B5, 0x8000ff00, 0x83e0, 2},
        {D3DFMT_A4R4G4B4, 0x440000ff, 0x400f, 2}, {D3DFMT_A8B8G8R8, 0x11223344, 0x11443322, 4},
        {D3DFMT_A8, 0x7f000000, 0x7f, 1},
    };
    for (const auto& f : fills) {
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, f.format, D3DPOOL_DEFAULT, &surface, nullptr), D3D_OK)
            << f.format;
        EXPECT_EQ(device->ColorFill(surface, nullptr, f.color), D3D_OK) << f.format;
        ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // The value is cleared first because the copy may fill only one or two of its low bytes.
        // The pixel read is 3,3, the last of the 4x4 surface, so a fill that stopped short would
        // be noticed.
        uint32_t value = 0;
        std::memcpy(&value, static_cast<const BYTE*>(locked.pBits) + 3 * locked.Pitch + 3 * f.bytes, f.bytes);
        EXPECT_EQ(value, f.expected) << f.format;
        surface->UnlockRect();
        surface->Release();
    }

    // A Reset waits for the program to let go of them, as of every default-pool resource.
    copy->Release();
    back->Release();
    D3DPRESENT_PARAMETERS reset = parameters();
    EXPECT_EQ(device->Reset(&reset), D3DERR_INVALIDCALL);
    other->Release();
    plain->Release();
    reset = parameters();
    EXPECT_EQ(device->Reset(&reset), D3D_OK);
}

// Needs no device, since the mode list and the identifier belong to the adapter. The last part
// tries to create a device with a refresh rate that no mode lists.
TEST_F(D3D9, TheAdapterListsItsModesSmallestFirstAndFullScreenTakesOnlyTheirRates) {
    D3DDISPLAYMODE desktop = {};
    ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop), D3D_OK);
    const UINT count = d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
    ASSERT_GE(count, 1u);
    bool desktop_listed = false;
    D3DDISPLAYMODE previous = {};
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode = {};
        ASSERT_EQ(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode), D3D_OK);
        EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(mode.RefreshRate, desktop.RefreshRate);
        EXPECT_LE(mode.Width, desktop.Width);
        EXPECT_LE(mode.Height, desktop.Height);
        // Widths must rise, and between equal widths the heights must. Both comparisons are
        // strict, so a mode listed twice fails too. The zeroed starting value lets the first mode
        // pass.
        EXPECT_TRUE(mode.Width > previous.Width || (mode.Width == previous.Width && mode.Height > previous.Height))
            << i;
        desktop_listed |= mode.Width == desktop.Width && mode.Height == desktop.Height;
        previous = mode;
    }
    EXPECT_TRUE(desktop_listed);

    D3DADAPTER_IDENTIFIER9 identifier = {};
    EXPECT_EQ(d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier), D3D_OK);
    // The structure was zeroed beforehand, so an identifier and a description that are not empty
    // must have been written by the call.
    EXPECT_NE(identifier.DeviceIdentifier, GUID{});
    EXPECT_NE(identifier.Description[0], '\0');
    // The WHQL flag is a known one and is accepted. 0x100 is not a flag the call knows, and
    // adapter 1 does not exist, so the next two calls must fail.
    EXPECT_EQ(d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, D3DENUM_WHQL_LEVEL, &identifier), D3D_OK);
    EXPECT_EQ(d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0x100, &identifier), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterIdentifier(1, 0, &identifier), D3DERR_INVALIDCALL);

    // A full-screen rate must be the default or one the modes list.
    D3DPRESENT_PARAMETERS p = parameters();
    p.Windowed = FALSE;
    // After the loop the last mode listed is still in previous, so the size asked for is a valid
    // one. The loop also showed that each mode has the desktop's rate, so one hertz more is in no
    // mode and is the only thing wrong here.
    p.BackBufferWidth = previous.Width;
    p.BackBufferHeight = previous.Height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.FullScreen_RefreshRateInHz = desktop.RefreshRate + 1;
    EXPECT_EQ(create_device(p), D3DERR_INVALIDCALL);
    // A failed creation must leave the fixture without a device.
    EXPECT_EQ(device, nullptr);
}

// Runs the same checks on the device's own chain and on an additional one, then releases the
// additional chain while its back buffer is still held.
TEST_F(D3D9, ABackBuffersContainerIsItsSwapChain) {
    make_device();
    IDirect3DSwapChain9* implicit = nullptr;
    ASSERT_EQ(device->GetSwapChain(0, &implicit), D3D_OK);
    auto second = std::make_unique<TestWindow>(16, 16);
    D3DPRESENT_PARAMETERS p = {};
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.Windowed = TRUE;
    p.hDeviceWindow = second->handle;
    IDirect3DSwapChain9* additional = nullptr;
    ASSERT_EQ(device->CreateAdditionalSwapChain(&p, &additional), D3D_OK);
    for (IDirect3DSwapChain9* chain : {implicit, additional}) {
        IDirect3DSurface9* back = nullptr;
        ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        void* container = nullptr;
        ASSERT_EQ(back->GetContainer(IID_IDirect3DSwapChain9, &container), D3D_OK);
        EXPECT_EQ(container, chain);
        // This release drops the reference GetContainer added. What remains is the one from
        // GetSwapChain or CreateAdditionalSwapChain, hence 1.
        EXPECT_EQ(chain->Release(), 1u) << "GetContainer adds a reference to the chain";
        // Any non-null value will do here. It makes visible that a refused GetContainer writes
        // null and does not leave the old pointer behind.
        container = &container;
        EXPECT_EQ(back->GetContainer(IID_IDirect3DDevice9, &container), E_NOINTERFACE);
        EXPECT_EQ(container, nullptr);
        back->Release();
    }
    // A back buffer held past its chain answers for the device.
    IDirect3DSurface9* held = nullptr;
    ASSERT_EQ(additional->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &held), D3D_OK);
    // The count reaches 0 although a back buffer is still held, so a held back buffer does not
    // keep its chain alive.
    EXPECT_EQ(additional->Release(), 0u);
    void* container = nullptr;
    ASSERT_EQ(held->GetContainer(IID_IDirect3DDevice9, &container), D3D_OK);
    EXPECT_EQ(container, device);
    // Gives back the reference to the device that GetContainer added; the fixture's own reference
    // stays.
    device->Release();
    EXPECT_EQ(held->Release(), 0u);
    EXPECT_EQ(implicit->Release(), 0u);
}

// Each row makes its own device, because the rules depend on the present parameters it was created
// with. Three rows spoil one property each, and the first changes nothing.
TEST_F(D3D9, DialogBoxesNeedABackBufferGdiCanDrawOnOutsideAScene) {
    const struct {
        const char* what;
        void (*change)(D3DPRESENT_PARAMETERS*);
        HRESULT expected;
    } cases[] = {
        {"a lockable X8R8G8B8 back buffer", [](D3DPRESENT_PARAMETERS*) {}, D3D_OK},
        {"not lockable", [](D3DPRESENT_PARAMETERS* p) { p->Flags = 0; }, D3DERR_INVALIDCALL},
        {"an A8R8G8B8 back buffer", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferFormat = D3DFMT_A8R8G8B8; },
         D3DERR_INVALIDCALL},
        {"the copy swap effect", [](D3DPRESENT_PARAMETERS* p) { p->SwapEffect = D3DSWAPEFFECT_COPY; },
         D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases) {
        D3DPRESENT_PARAMETERS p = parameters();
        // The flag is set before the row's change runs, so that the row for a back buffer that
        // cannot be locked is able to clear it again.
        p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        c.change(&p);
        ASSERT_EQ(create_device(p), D3D_OK) << c.what;
        EXPECT_EQ(device->SetDialogBoxMode(TRUE), c.expected) << c.what;
        // Turning them off is always allowed; inside a scene nothing is turned on.
        EXPECT_EQ(device->SetDialogBoxMode(FALSE), D3D_OK) << c.what;
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        // Turning dialog boxes on inside a scene is refused in every row, including the one whose
        // back buffer would allow it outside.
        EXPECT_EQ(device->SetDialogBoxMode(TRUE), D3DERR_INVALIDCALL) << c.what;
        device->EndScene();
        // The count must reach 0 before the next device is made. The member is then cleared, so
        // nothing uses the destroyed device through it.
        EXPECT_EQ(device->Release(), 0u);
        device = nullptr;
    }
}

TEST_F(D3D9, StreamFrequenciesRefuseAZeroDividerAndInstanceDataOnStreamZero) {
    make_device();
    // The divider is the part of the setting below the flag bits, so D3DSTREAMSOURCE_INDEXEDDATA
    // alone is refused: the number is not zero but its divider is. Instance data is refused on
    // stream 0, the two flags exclude each other, and stream 16 is one past the last.
    const struct {
        UINT stream, setting;
        HRESULT expected;
    } cases[] = {
        {0, 1, D3D_OK},
        {0, D3DSTREAMSOURCE_INDEXEDDATA | 4, D3D_OK},
        {1, D3DSTREAMSOURCE_INSTANCEDATA | 1, D3D_OK},
        {3, 2, D3D_OK},
        {0, 0, D3DERR_INVALIDCALL},
        {1, D3DSTREAMSOURCE_INDEXEDDATA, D3DERR_INVALIDCALL},
        {0, D3DSTREAMSOURCE_INSTANCEDATA | 1, D3DERR_INVALIDCALL},
        {1, D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA | 1, D3DERR_INVALIDCALL},
        {16, 1, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(device->SetStreamSourceFreq(c.stream, c.setting), c.expected)
            << c.stream << " " << std::hex << c.setting;
        // Only an accepted setting can be read back as it was given. Refused rows leave the loop
        // here.
        if (c.expected != D3D_OK || c.stream >= 16) continue;
        UINT setting = 0;
        EXPECT_EQ(device->GetStreamSourceFreq(c.stream, &setting), D3D_OK);
        EXPECT_EQ(setting, c.setting);
    }
    // A refused setting leaves the one before.
    UINT setting = 0;
    // The last setting that stream 0 accepted was indexed data with a count of 4. Two refused rows
    // came after it, a plain zero and instance data, and neither may have replaced it.
    EXPECT_EQ(device->GetStreamSourceFreq(0, &setting), D3D_OK);
    EXPECT_EQ(setting, D3DSTREAMSOURCE_INDEXEDDATA | 4u);
}

// First checks the pitch of several formats, then the rules for flags, rectangles and double locks
// in each pool that can be locked, and last the same rules on a plain surface.
TEST_F(D3D9, LocksCheckTheirFlagsAndRectanglesAndHandOutTheFormatsPitch) {
    make_device();
    // Rows are packed without rounding: 13 texels take 13 bytes in L8, 26 in R5G6B5, 52 in
    // A8R8G8B8 and 208 at 16 bytes each. Compressed formats count 4x4 blocks, and 13 texels need
    // four of them: 4 * 8 = 32 for DXT1 and 4 * 16 = 64 for DXT5.
    const struct {
        D3DFORMAT format;
        INT pitch;  // of a level 13 texels wide
    } pitches[] = {
        {D3DFMT_A8R8G8B8, 52}, {D3DFMT_R5G6B5, 26},         {D3DFMT_L8, 13},   {D3DFMT_A8L8, 26},
        {D3DFMT_A8, 13},       {D3DFMT_A32B32G32R32F, 208}, {D3DFMT_DXT1, 32}, {D3DFMT_DXT5, 64},
    };
    for (const auto& p : pitches) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(13, 8, 1, 0, p.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK) << p.format;
        D3DLOCKED_RECT locked = {};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(locked.Pitch, p.pitch) << p.format;
        texture->UnlockRect(0);
        texture->Release();
    }

    const struct {
        D3DPOOL pool;
        DWORD usage;
    } kinds[] = {
        {D3DPOOL_MANAGED, 0},
        {D3DPOOL_SYSTEMMEM, 0},
        {D3DPOOL_SCRATCH, 0},
        {D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(testing::Message() << "pool " << k.pool << " usage " << k.usage);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(16, 16, 2, k.usage, D3DFMT_A8R8G8B8, k.pool, &texture, nullptr), D3D_OK);
        IDirect3DSurface9* level = nullptr;
        // The surface of level 1 is kept through the loop to show later that texture and surface
        // share one lock on that level.
        ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
        D3DLOCKED_RECT locked = {};
        // Level 0 is 16x16, so a right edge of 17 is one too far. The empty rectangle has equal
        // left and right edges, and the turned one has its left edge beyond its right.
        const RECT inside = {4, 4, 8, 8}, past = {4, 4, 17, 8}, empty = {4, 4, 4, 8}, turned = {8, 4, 4, 8};
        const struct {
            const char* what;
            const RECT* rect;
            DWORD flags;
            HRESULT expected;
        } locks[] = {
            {"all of it", nullptr, 0, D3D_OK},
            {"read only", nullptr, D3DLOCK_READONLY, D3D_OK},
            {"discarded", nullptr, D3DLOCK_DISCARD, D3D_OK},
            {"a rectangle", &inside, D3DLOCK_NOSYSLOCK, D3D_OK},
            {"discarded yet read only", nullptr, D3DLOCK_DISCARD | D3DLOCK_READONLY, D3DERR_INVALIDCALL},
            {"past the edge", &past, 0, D3DERR_INVALIDCALL},
            {"empty", &empty, 0, D3DERR_INVALIDCALL},
            {"turned round", &turned, 0, D3DERR_INVALIDCALL},
        };
        for (const auto& l : locks) {
            EXPECT_EQ(texture->LockRect(0, &locked, l.rect, l.flags), l.expected) << l.what;
            if (l.expected != D3D_OK) continue;
            if (l.rect) {
                // The bits start at the rectangle's first texel.
                D3DLOCKED_RECT whole = {};
                texture->UnlockRect(0);
                ASSERT_EQ(texture->LockRect(0, &whole, nullptr, D3DLOCK_READONLY), D3D_OK);
                EXPECT_EQ(static_cast<BYTE*>(locked.pBits) - static_cast<BYTE*>(whole.pBits), 4 * 64 + 4 * 4);
            }
            EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL) << l.what << ", twice";
            EXPECT_EQ(texture->UnlockRect(0), D3D_OK) << l.what;
        }
        // The loop released each lock it took, and refused locks took none, so there is nothing
        // left to unlock. Level 2 does not exist in a texture of two levels.
        EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
        EXPECT_EQ(texture->LockRect(2, &locked, nullptr, 0), D3DERR_INVALIDCALL);
        // A level locked through its surface is locked for the texture too.
        ASSERT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
        // Level 1 is 8 texels wide at 4 bytes each, which gives 32.
        EXPECT_EQ(locked.Pitch, 32);
        EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
        // The lock taken through the surface is released through the texture. The surface then has
        // nothing left to unlock, because both work on one and the same lock state.
        EXPECT_EQ(texture->UnlockRect(1), D3D_OK);
        EXPECT_EQ(level->UnlockRect(), D3DERR_INVALIDCALL);
        level->Release();
        texture->Release();
    }
    // A dynamic volume lives in the default or system pool, not the scratch one.
    IDirect3DVolumeTexture9* volume = nullptr;
    EXPECT_EQ(
        device->CreateVolumeTexture(4, 4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &volume, nullptr),
        D3DERR_INVALIDCALL);
    ASSERT_EQ(
        device->CreateVolumeTexture(4, 4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &volume, nullptr),
        D3D_OK);
    volume->Release();
    // Plain surfaces keep the same rules.
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_R5G6B5, D3DPOOL_SYSTEMMEM, &plain, nullptr), D3D_OK);
    D3DLOCKED_RECT locked = {};
    EXPECT_EQ(plain->LockRect(&locked, nullptr, D3DLOCK_DISCARD | D3DLOCK_READONLY), D3DERR_INVALIDCALL);
    // The refused lock must not have left the surface locked, so an unlock at this point fails
    // too.
    EXPECT_EQ(plain->UnlockRect(), D3DERR_INVALIDCALL);
    ASSERT_EQ(plain->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 16);
    EXPECT_EQ(plain->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(plain->UnlockRect(), D3D_OK);
    plain->Release();
}

// Palettes are stored by number and read back whole. A refused set must change neither a palette
// that exists nor create one that does not.
TEST_F(D3D9, PalettesKeepOpaqueEntriesOnly) {
    make_device();
    D3DCAPS9 caps = {};
    device->GetDeviceCaps(&caps);
    // Everything below depends on this cap being absent: a device with alpha palettes would have
    // to accept the entry that is refused here.
    ASSERT_FALSE(caps.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE);
    PALETTEENTRY palette[256];
    // For a palette entry peFlags serves as its alpha, so 0xff makes each entry opaque. Red rises
    // while green falls, which makes entries that were moved or swapped visible in the comparison.
    for (int i = 0; i < 256; ++i) palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 0xff};
    PALETTEENTRY read[256] = {};
    EXPECT_EQ(device->GetPaletteEntries(3, read), D3DERR_INVALIDCALL);  // never set
    ASSERT_EQ(device->SetPaletteEntries(3, palette), D3D_OK);
    ASSERT_EQ(device->GetPaletteEntries(3, read), D3D_OK);
    EXPECT_EQ(std::memcmp(read, palette, sizeof palette), 0);
    // Without alpha palettes in the caps an entry that is not opaque is refused, and the
    // palette stays as it was.
    palette[200].peFlags = 0x80;
    EXPECT_EQ(device->SetPaletteEntries(3, palette), D3DERR_INVALIDCALL);
    // Palette 4 was never set. The refused call must leave it so, and reading it still fails
    // afterwards.
    EXPECT_EQ(device->SetPaletteEntries(4, palette), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetPaletteEntries(4, read), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->GetPaletteEntries(3, read), D3D_OK);
    // Entry 200 still has the opaque value from the first set, not the 0x80 of the refused one.
    EXPECT_EQ(read[200].peFlags, 0xff);
    EXPECT_EQ(device->SetPaletteEntries(3, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetPaletteEntries(3, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetCurrentTexturePalette(3), D3D_OK);
    UINT current = 0;
    EXPECT_EQ(device->GetCurrentTexturePalette(&current), D3D_OK);
    EXPECT_EQ(current, 3u);
}

// Makes a device with three back buffers and checks that each is a surface with its own identity,
// reference count and contents. A Reset then changes how many there are.
TEST_F(D3D9, EachBackBufferIsASurfaceOfItsOwn) {
    D3DPRESENT_PARAMETERS p = parameters();
    p.BackBufferCount = 3;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    ASSERT_EQ(create_device(p), D3D_OK);
    auto device_count = [&] {
        device->AddRef();
        return device->Release();
    };
    const ULONG alone = device_count();
    IDirect3DSurface9* backs[3] = {};
    for (UINT i = 0; i < 3; ++i) {
        ASSERT_EQ(device->GetBackBuffer(0, i, D3DBACKBUFFER_TYPE_MONO, &backs[i]), D3D_OK) << i;
        // Compares each new surface with all those fetched before it, which covers every pair
        // among the three.
        for (UINT j = 0; j < i; ++j) EXPECT_NE(backs[i], backs[j]) << i << " " << j;
        D3DSURFACE_DESC desc = {};
        ASSERT_EQ(backs[i]->GetDesc(&desc), D3D_OK);
        EXPECT_EQ(desc.Width, static_cast<UINT>(kWidth));
        EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
        EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
        void* container = nullptr;
        ASSERT_EQ(backs[i]->GetContainer(IID_IDirect3DSwapChain9, &container), D3D_OK);
        // The reference that GetContainer added to the chain is given back at once, since only the
        // interface being available matters here.
        static_cast<IDirect3DSwapChain9*>(container)->Release();
    }
    EXPECT_EQ(device_count(), alone + 3);  // each back buffer held holds the device
    IDirect3DSurface9* past = reinterpret_cast<IDirect3DSurface9*>(1);
    EXPECT_EQ(device->GetBackBuffer(0, 3, D3DBACKBUFFER_TYPE_MONO, &past), D3DERR_INVALIDCALL);
    EXPECT_EQ(past, nullptr);

    // The third is drawn into on its own.
    ASSERT_EQ(device->SetRenderTarget(0, backs[2]), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff123456, 1.0f, 0), D3D_OK);
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(backs[2], copy), D3D_OK);
    // The top byte of X8R8G8B8 carries no meaning, so it is masked away before the comparison.
    EXPECT_EQ(surface_pixel(copy, 3, 3) & 0xffffff, 0x123456u);
    // The first back buffer is bound again before the program lets go of the third, so the render
    // target is not a surface that has just been given up.
    ASSERT_EQ(device->SetRenderTarget(0, backs[0]), D3D_OK);
    copy->Release();

    D3DPRESENT_PARAMETERS reset = p;
    EXPECT_EQ(device->Reset(&reset), D3DERR_INVALIDCALL);  // the program holds them
    for (IDirect3DSurface9* back : backs) EXPECT_EQ(back->Release(), 0u);
    EXPECT_EQ(device_count(), alone);
    reset = p;
    // With two back buffers index 1 is the last valid one. Index 2, which worked before the Reset,
    // must now be refused.
    reset.BackBufferCount = 2;
    ASSERT_EQ(device->Reset(&reset), D3D_OK);
    EXPECT_EQ(device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &backs[1]), D3D_OK);
    EXPECT_EQ(device->GetBackBuffer(0, 2, D3DBACKBUFFER_TYPE_MONO, &backs[2]), D3DERR_INVALIDCALL);
    backs[1]->Release();
}

// Draws the same quad three times with positions in stream 0 and colours in stream 1. Only the
// binding of stream 1 changes between the draws.
TEST_F(D3D9, AStreamOfStrideZeroRepeatsItsFirstVertexAndAMissingOneDrawsAllTheSame) {
    make_device();
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
        {1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    const float w = static_cast<float>(kWidth), h = static_cast<float>(kHeight);
    // POSITIONT vertices are already in screen coordinates, so these four corners make a triangle
    // strip that covers the whole target. The depth of 0.5 lies in front of the cleared 1.0.
    const float quad[][4] = {{0, 0, 0.5f, 1}, {w, 0, 0.5f, 1}, {0, h, 0.5f, 1}, {w, h, 0.5f, 1}};
    IDirect3DVertexBuffer9* positions = nullptr;
    IDirect3DVertexBuffer9* colour = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof quad, 0, 0, D3DPOOL_MANAGED, &positions, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateVertexBuffer(16, 0, 0, D3DPOOL_MANAGED, &colour, nullptr), D3D_OK);
    void* bits = nullptr;
    ASSERT_EQ(positions->Lock(0, 0, &bits, 0), D3D_OK);
    std::memcpy(bits, quad, sizeof quad);
    positions->Unlock();
    // Only the first colour is green. With stride 0 every vertex reads it and the quad is green
    // throughout; with stride 4 the three other corners turn red.
    const D3DCOLOR colours[4] = {0xff00ff00, 0xffff0000, 0xffff0000, 0xffff0000};
    ASSERT_EQ(colour->Lock(0, 0, &bits, 0), D3D_OK);
    std::memcpy(bits, colours, sizeof colours);
    colour->Unlock();
    device->SetVertexDeclaration(declaration);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Stage 0 passes the diffuse colour through unchanged, so a pixel shows the vertex colour
    // alone. Culling is off, so the winding of the quad does not matter.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetStreamSource(0, positions, 0, 16);
    // Clears to blue before each draw, so a quad that did not appear cannot be mistaken for the
    // one from the draw before. Only the result of the draw itself is returned.
    auto draw = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff0000ff, 1.0f, 0);
        device->BeginScene();
        const HRESULT hr = device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        device->EndScene();
        return hr;
    };
    // Every vertex takes the one colour of a stream of stride 0.
    device->SetStreamSource(1, colour, 0, 0);
    ASSERT_EQ(draw(), D3D_OK);
    auto pixels = read_back();
    // Two opposite corners are checked, because the top left one would be green even if each
    // vertex had its own colour. The bottom right one tells the two cases apart.
    EXPECT_TRUE(near_color(pixel(pixels, 2, 2), 0x00ff00)) << std::hex << pixel(pixels, 2, 2);
    EXPECT_TRUE(near_color(pixel(pixels, kWidth - 2, kHeight - 2), 0x00ff00))
        << std::hex << pixel(pixels, kWidth - 2, kHeight - 2);
    // With its stride back, each vertex has its own again.
    device->SetStreamSource(1, colour, 0, 4);
    ASSERT_EQ(draw(), D3D_OK);
    pixels = read_back();
    EXPECT_TRUE(near_color(pixel(pixels, kWidth - 2, kHeight - 2), 0xff0000))
        << std::hex << pixel(pixels, kWidth - 2, kHeight - 2);
    // A stream left empty draws as if its elements were missing: the draw is made alike.
    device->SetStreamSource(1, nullptr, 0, 0);
    ASSERT_EQ(draw(), D3D_OK);
    pixels = read_back();
    // The test does not fix which colour a missing stream gives, only that something was drawn
    // over the blue of the clear.
    EXPECT_NE(pixel(pixels, kWidth / 2, kHeight / 2), 0x0000ffu);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetVertexDeclaration(nullptr);
    colour->Release();
    positions->Release();
    declaration->Release();
}

// Polls the raster status 200 times, by turns from the device and from its chain, and checks the
// rule that holds at any moment: the line lies on the display, and it is 0 during the blank.
TEST_F(D3D9, TheRasterStatusIsALineOfTheDisplayOrTheBlank) {
    make_device();
    D3DCAPS9 caps = {};
    device->GetDeviceCaps(&caps);
    EXPECT_TRUE(caps.Caps & D3DCAPS_READ_SCANLINE);
    D3DDISPLAYMODE mode = {};
    ASSERT_EQ(device->GetDisplayMode(0, &mode), D3D_OK);
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(device->GetSwapChain(0, &chain), D3D_OK);
    for (int i = 0; i < 200; ++i) {
        // Starts with values the call has to replace: a scan line of 12345 left in place would
        // fail the comparison with the height on any display of fewer lines.
        D3DRASTER_STATUS status = {TRUE, 12345};
        ASSERT_EQ(i % 2 ? chain->GetRasterStatus(&status) : device->GetRasterStatus(0, &status), D3D_OK);
        EXPECT_LT(status.ScanLine, mode.Height);
        if (status.InVBlank) {
            EXPECT_EQ(status.ScanLine, 0u);
        }
    }
    chain->Release();
}

// Reads the reference count of any COM object without changing it, because Release returns the
// count that is left after undoing the AddRef.
ULONG count_of(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// Makes one object of each kind the device can bind and runs them all through the same loop.
// Nothing is drawn, so the sizes and formats of the objects need not fit together.
TEST_F(D3D9, BindingsHoldNoReferenceAndEveryGetterAddsOne) {
    make_device();
    IDirect3DTexture9* texture = nullptr;
    IDirect3DCubeTexture9* cube = nullptr;
    IDirect3DVolumeTexture9* volume = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DPixelShader9* pixel_shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    const std::vector<DWORD> vs = assemble(kPassVertexShader), ps = assemble(kConstantPixelShader);
    ASSERT_EQ(device->CreateVertexShader(vs.data(), &vertex_shader), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(ps.data(), &pixel_shader), D3D_OK);
    ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
              D3D_OK);
    // Each row wraps the typed set, get and unset calls of one binding point in the same three
    // signatures. The closures capture by reference, so they use the local pointers above and must
    // not outlive this test.
    const struct {
        const char* what;
        IUnknown* object;
        std::function<HRESULT()> set;
        std::function<HRESULT(IUnknown**)> get;
        std::function<HRESULT()> unset;
    } bindings[] = {
        {"texture", texture, [&] { return device->SetTexture(3, texture); },
         [&](IUnknown** out) { return device->GetTexture(3, reinterpret_cast<IDirect3DBaseTexture9**>(out)); },
         [&] { return device->SetTexture(3, nullptr); }},
        {"cube texture", cube, [&] { return device->SetTexture(D3DVERTEXTEXTURESAMPLER1, cube); },
         [&](IUnknown** out) {
             return device->GetTexture(D3DVERTEXTEXTURESAMPLER1, reinterpret_cast<IDirect3DBaseTexture9**>(out));
         },
         [&] { return device->SetTexture(D3DVERTEXTEXTURESAMPLER1, nullptr); }},
        {"volume texture", volume, [&] { return device->SetTexture(15, volume); },
         [&](IUnknown** out) { return device->GetTexture(15, reinterpret_cast<IDirect3DBaseTexture9**>(out)); },
         [&] { return device->SetTexture(15, nullptr); }},
        {"vertex buffer", vertices, [&] { return device->SetStreamSource(2, vertices, 8, 24); },
         [&](IUnknown** out) {
             UINT offset = 0, stride = 0;
             HRESULT hr = device->GetStreamSource(2, reinterpret_cast<IDirect3DVertexBuffer9**>(out), &offset, &stride);
             // After the unset there is no buffer to describe, so offset and stride are checked
             // only while one is bound.
             if (*out) {
                 EXPECT_EQ(offset, 8u);
                 EXPECT_EQ(stride, 24u);
             }
             return hr;
         },
         [&] { return device->SetStreamSource(2, nullptr, 0, 0); }},
        {"index buffer", indices, [&] { return device->SetIndices(indices); },
         [&](IUnknown** out) { return device->GetIndices(reinterpret_cast<IDirect3DIndexBuffer9**>(out)); },
         [&] { return device->SetIndices(nullptr); }},
        {"vertex shader", vertex_shader, [&] { return device->SetVertexShader(vertex_shader); },
         [&](IUnknown** out) { return device->GetVertexShader(reinterpret_cast<IDirect3DVertexShader9**>(out)); },
         [&] { return device->SetVertexShader(nullptr); }},
        {"pixel shader", pixel_shader, [&] { return device->SetPixelShader(pixel_shader); },
         [&](IUnknown** out) { return device->GetPixelShader(reinterpret_cast<IDirect3DPixelShader9**>(out)); },
         [&] { return device->SetPixelShader(nullptr); }},
        {"declaration", declaration, [&] { return device->SetVertexDeclaration(declaration); },
         [&](IUnknown** out) {
             return device->GetVertexDeclaration(reinterpret_cast<IDirect3DVertexDeclaration9**>(out));
         },
         [&] { return device->SetVertexDeclaration(nullptr); }},
        {"render target", target, [&] { return device->SetRenderTarget(1, target); },
         [&](IUnknown** out) { return device->GetRenderTarget(1, reinterpret_cast<IDirect3DSurface9**>(out)); },
         [&] { return device->SetRenderTarget(1, nullptr); }},
        {"depth buffer", depth, [&] { return device->SetDepthStencilSurface(depth); },
         [&](IUnknown** out) { return device->GetDepthStencilSurface(reinterpret_cast<IDirect3DSurface9**>(out)); },
         [&] { return device->SetDepthStencilSurface(nullptr); }},
    };
    for (const auto& b : bindings) {
        const ULONG before = count_of(b.object);
        // The object was just created and is not bound yet, so the program's reference is the only
        // one.
        EXPECT_EQ(before, 1u) << b.what;
        ASSERT_EQ(b.set(), D3D_OK) << b.what;
        EXPECT_EQ(count_of(b.object), before) << b.what << ": a binding is no reference";
        IUnknown* got = nullptr;
        ASSERT_EQ(b.get(&got), D3D_OK) << b.what;
        EXPECT_EQ(got, b.object) << b.what;
        EXPECT_EQ(count_of(b.object), before + 1) << b.what << ": the getter adds one";
        // Gives back the getter's reference. Without this the final release at the end of the test
        // could not reach 0.
        got->Release();
        EXPECT_EQ(b.unset(), D3D_OK) << b.what;
        // Starts as a non-null pointer, so the null expected below must be written by the getter.
        // For an empty binding point both D3D_OK and D3DERR_NOTFOUND are accepted as the result,
        // but the pointer has to be null either way.
        got = b.object;
        const HRESULT empty = b.get(&got);
        EXPECT_TRUE(empty == D3D_OK || empty == D3DERR_NOTFOUND) << b.what;
        EXPECT_EQ(got, nullptr) << b.what;
    }
    // Each object must vanish with the program's own reference, so neither its binding nor a
    // getter left a count behind.
    for (const auto& b : bindings) EXPECT_EQ(b.object->Release(), 0u) << b.what;
}

// Compares the reported memory before and after each group of creations and releases. The figures
// are exact, so each resource counts with the plain size of its contents.
TEST_F(D3D9, TheAvailableTextureMemoryShrinksByWhatTheDefaultPoolHolds) {
    make_device();
    const UINT start = device->GetAvailableTextureMem();
    constexpr UINT kMegabyte = 1u << 20;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1024, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
    // 1024 * 1024 texels of 4 bytes are 4 megabytes.
    EXPECT_EQ(device->GetAvailableTextureMem(), start - 4 * kMegabyte);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(512, 512, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
              D3D_OK);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(2 * kMegabyte, 0, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
    // The render target adds 512 * 512 * 4 bytes, which is 1 megabyte, and the vertex buffer adds
    // 2, so with the texture 7 are in use.
    EXPECT_EQ(device->GetAvailableTextureMem(), start - 7 * kMegabyte);
    // What lives elsewhere takes none.
    IDirect3DTexture9* managed = nullptr;
    ASSERT_EQ(device->CreateTexture(1024, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(1024, 1024, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr),
              D3D_OK);
    EXPECT_EQ(device->GetAvailableTextureMem(), start - 7 * kMegabyte);
    plain->Release();
    managed->Release();
    buffer->Release();
    target->Release();
    // The 3 megabytes of the buffer and the target have come back, and only the texture's 4 are
    // still missing.
    EXPECT_EQ(device->GetAvailableTextureMem(), start - 4 * kMegabyte);
    texture->Release();
    EXPECT_EQ(device->GetAvailableTextureMem(), start);
}

// Presents one frame into another window through the window argument of Present and the next into
// the device's own, then reads both windows to see that neither frame disturbed the other.
TEST_F(D3D9, PresentShowsTheFrameInTheWindowItIsGiven) {
    make_device();
    auto second = std::make_unique<TestWindow>(32, 24);
    // A chain of the second window, to read what that window shows.
    D3DPRESENT_PARAMETERS p = {};
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.hDeviceWindow = second->handle;
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(device->CreateAdditionalSwapChain(&p, &chain), D3D_OK);
    IDirect3DSurface9* front = desktop_surface(d3d, device);
    ASSERT_NE(front, nullptr);
    // Returns the pixel at 10,10 of a window's client area as the front buffer shows it, and
    // fetches the front buffer afresh on each call. The chain argument only decides who is asked
    // for it.
    auto shown = [&](HWND in, IDirect3DSwapChain9* by) {
        POINT origin = {0, 0};
        ClientToScreen(in, &origin);
        EXPECT_EQ(by->GetFrontBufferData(front), D3D_OK);
        return surface_pixel(front, origin.x + 10, origin.y + 10);
    };
    IDirect3DSwapChain9* implicit = nullptr;
    ASSERT_EQ(device->GetSwapChain(0, &implicit), D3D_OK);

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffff00ff, 1.0f, 0), D3D_OK);
    // The third argument replaces the device's window for this one call. The next Present passes
    // null there and must go to the device's window again.
    ASSERT_EQ(device->Present(nullptr, nullptr, second->handle, nullptr), D3D_OK);
    EXPECT_TRUE(near_color(shown(second->handle, chain), 0xffff00ff)) << std::hex << shown(second->handle, chain);
    // The device's own window takes the next frame as before.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffffff00, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_TRUE(near_color(shown(window, implicit), 0xffffff00)) << std::hex << shown(window, implicit);
    // The second window still shows the first frame, so the yellow one went to the device's window
    // alone.
    EXPECT_TRUE(near_color(shown(second->handle, chain), 0xffff00ff));
    // And what is drawn after still lands in the back buffer, read back the right way up.
    D3DRECT top = {0, 0, kWidth, 4};
    ASSERT_EQ(device->Clear(1, &top, D3DCLEAR_TARGET, 0xff00ffff, 1.0f, 0), D3D_OK);
    const auto pixels = read_back();
    EXPECT_TRUE(near_color(pixel(pixels, 5, 1), 0x00ffff)) << std::hex << pixel(pixels, 5, 1);
    EXPECT_TRUE(near_color(pixel(pixels, 5, kHeight - 2), 0xffff00)) << std::hex << pixel(pixels, 5, kHeight - 2);
    implicit->Release();
    front->Release();
    chain->Release();
}

// Writes pixels straight into the back buffer through a lock, with no draw call. They are followed
// to the read-back and, after Present, to the front buffer.
TEST_F(D3D9, WhatIsWrittenIntoALockableBackBufferIsDrawnAndPresented) {
    D3DPRESENT_PARAMETERS p = parameters();
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(create_device(p), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // A software renderer's frame: the top rows red, one pixel lower down green.
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < kWidth; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = 0x00ff0000;
    reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + 30 * locked.Pitch)[20] = 0x0000ff00;
    ASSERT_EQ(back->UnlockRect(), D3D_OK);
    auto pixels = read_back();
    EXPECT_EQ(pixel(pixels, 5, 2), 0xff0000u);
    EXPECT_EQ(pixel(pixels, 20, 30), 0x00ff00u);
    // The pixel next to the green one is still black from the clear, so the single write landed on
    // exactly one pixel.
    EXPECT_EQ(pixel(pixels, 21, 30), 0u);
    // A lock that only reads leaves it as it is.
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const D3DCOLOR*>(locked.pBits)[3] & 0xffffff, 0xff0000u);
    // This write goes into a lock that was taken as read only, so it must be lost. The check of
    // the front buffer at column 3 of the first row would show it if it had been carried back.
    static_cast<D3DCOLOR*>(locked.pBits)[3] = 0;
    ASSERT_EQ(back->UnlockRect(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    IDirect3DSurface9* front = desktop_surface(d3d, device);
    ASSERT_EQ(device->GetFrontBufferData(0, front), D3D_OK);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(surface_pixel(front, origin.x + 3, origin.y), 0xffff0000u);
    front->Release();
    back->Release();
}

// Stage and type numbers that are too large are brought down to the last valid one for both
// setting and getting, and are not refused.
TEST_F(D3D9, StagesAndStageStatesPastTheLastAreTheLast) {
    make_device();
    // Any stage and type is taken, and one past the last stage (7) or type (D3DTSS_CONSTANT)
    // is that last one.
    EXPECT_EQ(device->SetTextureStageState(13000, static_cast<D3DTEXTURESTAGESTATETYPE>(99), 1), D3D_OK);
    EXPECT_EQ(device->SetTextureStageState(13000, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2), D3D_OK);
    DWORD value = 0;
    EXPECT_EQ(device->GetTextureStageState(7, D3DTSS_TEXTURETRANSFORMFLAGS, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTTFF_COUNT2));
    EXPECT_EQ(device->GetTextureStageState(7, D3DTSS_CONSTANT, &value), D3D_OK);
    EXPECT_EQ(value, 1u);
    // The getter limits its numbers in the same way: stage 9 and type 40 lead to the same value as
    // stage 7 and D3DTSS_CONSTANT.
    EXPECT_EQ(device->GetTextureStageState(9, static_cast<D3DTEXTURESTAGESTATETYPE>(40), &value), D3D_OK);
    EXPECT_EQ(value, 1u);
    // The numbers Direct3D 9 no longer names are kept as any other.
    EXPECT_EQ(device->SetTextureStageState(2, static_cast<D3DTEXTURESTAGESTATETYPE>(13), 5), D3D_OK);
    EXPECT_EQ(device->GetTextureStageState(2, static_cast<D3DTEXTURESTAGESTATETYPE>(13), &value), D3D_OK);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(device->GetTextureStageState(0, D3DTSS_COLOROP, nullptr), D3DERR_INVALIDCALL);
    // Stage 6 is its own.
    EXPECT_EQ(device->GetTextureStageState(6, D3DTSS_TEXTURETRANSFORMFLAGS, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTTFF_DISABLE));
}

// Calls each kind of draw with a count of zero inside a scene, where it must succeed, and then
// tries one outside a scene, where it must fail.
TEST_F(D3D9, ADrawOfNoVerticesOrNoPrimitivesDrawsNothingAndSucceeds) {
    make_device();
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(ClipVertex), 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, vertices, 0, sizeof(ClipVertex));
    device->SetIndices(indices);
    const WORD index_data[6] = {0, 1, 2, 2, 1, 3};
    const ClipVertex quad[4] = {};
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3D_OK);
    // Here the vertex count is 4 and only the primitive count is 0; the draws after it have no
    // vertices but a huge primitive count.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 0), D3D_OK);
    // A count that wrapped round below zero draws nothing when the vertices are none.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 0, 0, 0xfffffffcu), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 0, 0xfffffffcu, index_data, D3DFMT_INDEX16, quad,
                                             sizeof quad[0]),
              D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, quad, sizeof quad[0]), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Outside a scene even those fail.
    device->SetStreamSource(0, vertices, 0, sizeof(ClipVertex));
    device->SetIndices(indices);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 0, 0, 1), D3DERR_INVALIDCALL);
    // All three bindings are cleared before the objects are released, because the bindings hold no
    // references that would keep them alive.
    device->SetIndices(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetVertexDeclaration(nullptr);
    indices->Release();
    vertices->Release();
    declaration->Release();
}

}  // namespace
