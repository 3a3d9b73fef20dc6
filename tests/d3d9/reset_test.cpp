// IDirect3DDevice9::Reset: what it refuses while the program still holds what a reset
// loses, and what the device is after one: a back buffer and depth buffer of the new size,
// every state as on a new device, managed resources still there and drawing.
#include "fixture.h"

#include <functional>
#include <string>

namespace {

// Puts one Direct3D 9 device through Reset and checks both the answer and the device that comes
// out. The fixture makes the device before each test, and the tests then follow one pattern: hold
// or change something, call Reset, and read the device back through its getters or its pixels.
// References decide much of the outcome, so helpers and tests release what a getter hands them
// before the next Reset. The parameter struct carries results as well as requests, since a
// successful Reset writes the values it chose into it. Drawing goes through one quad helper and
// one managed two-colour texture, whose pixels show whether the new back buffer is really in use.
class Reset : public D3D9 {
protected:
    // Googletest runs this before each test, so the state one test leaves on a device is not the
    // next one's starting point. The base class goes first, and the tests then use `device`
    // without a null check.
    void SetUp() override {
        D3D9::SetUp();
        make_device();
    }

    // A textured quad over the whole of a width × height target, in screen coordinates.
    void draw_textured_quad(IDirect3DTexture9* texture, float width, float height) {
        // The layout must match the FVF set below: four floats of transformed position, then one
        // pair of texture coordinates. Direct3D 9 puts pixel centres at whole coordinates, hence
        // the shift by half a pixel: a width of 16 spans -0.5 to 15.5 and covers pixels 0 to 15
        // exactly, with u running from 0 to 1 across them.
        struct Vertex {
            float x, y, z, rhw, u, v;
        } quad[] = {
            {-0.5f, -0.5f, 0.5f, 1.0f, 0.0f, 0.0f},
            {width - 0.5f, -0.5f, 0.5f, 1.0f, 1.0f, 0.0f},
            {-0.5f, height - 0.5f, 0.5f, 1.0f, 0.0f, 1.0f},
            {width - 0.5f, height - 0.5f, 0.5f, 1.0f, 1.0f, 1.0f},
        };
        // A failed ASSERT only leaves this helper, not the test that called it, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1), D3D_OK);
        ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        // Four vertices in strip order make the two triangles. The call takes its vertices from
        // memory during the call, so a local array is enough.
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }

    // Returns the description by value and keeps no reference, because a back buffer still held
    // would make a later Reset fail. If the getter fails, the result is all zeros and the test is
    // marked failed but goes on; ASSERT cannot be used in a function that returns a value.
    D3DSURFACE_DESC back_buffer_desc() {
        D3DSURFACE_DESC desc = {};
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        if (back) {
            back->GetDesc(&desc);
            back->Release();
        }
        return desc;
    }
};

// A 2 × 1 managed texture: red on the left, blue on the right.
IDirect3DTexture9* two_texel_texture(IDirect3DDevice9* device) {
    // Returns a reference the caller must release, or null if creation fails. The managed pool
    // lets a test keep the texture across a Reset.
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) return nullptr;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        // Both texels lie in the one row of level 0, so they are indexed directly and the pitch is
        // not needed.
        static_cast<DWORD*>(locked.pBits)[0] = 0xffff0000;
        static_cast<DWORD*>(locked.pBits)[1] = 0xff0000ff;
        texture->UnlockRect(0);
    }
    return texture;
}

// Runs each row of the table through the same cycle: make the object, reset with it alive, release
// it, reset again. The second reset shows that the object alone was the obstacle, and gives the
// next row a working device.
TEST_F(Reset, RefusesWhileTheProgramHoldsWhatAResetLoses) {
    // Each makes one object the program then holds; Reset's verdict with it alive, and
    // with it released (always D3D_OK).
    struct Case {
        const char* name;
        // Hands over one reference, which the loop releases. Null means the object could not be
        // made.
        std::function<IUnknown*(IDirect3DDevice9*)> make;
        // What Reset returns while the object is alive. Any value but D3D_OK also makes the loop
        // check that the device is left waiting for a reset.
        HRESULT verdict;
    };
    // Builds a maker for one pool and usage. The inner lambda must capture by copy, since it runs
    // long after the outer call's parameters are gone.
    const auto texture = [](D3DPOOL pool, DWORD usage) {
        return [=](IDirect3DDevice9* d) -> IUnknown* {
            IDirect3DTexture9* t = nullptr;
            d->CreateTexture(16, 16, 1, usage, D3DFMT_A8R8G8B8, pool, &t, nullptr);
            return t;
        };
    };
    // Same scheme as the texture maker, with the pool as the only thing that varies, so the
    // default, managed and system-memory rows differ in nothing else.
    const auto vertex_buffer = [](D3DPOOL pool) {
        return [=](IDirect3DDevice9* d) -> IUnknown* {
            IDirect3DVertexBuffer9* b = nullptr;
            d->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, pool, &b, nullptr);
            return b;
        };
    };
    const Case cases[] = {
        {"default-pool texture", texture(D3DPOOL_DEFAULT, 0), D3DERR_INVALIDCALL},
        {"render-target texture", texture(D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET), D3DERR_INVALIDCALL},
        {"dynamic texture", texture(D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC), D3DERR_INVALIDCALL},
        {"default-pool vertex buffer", vertex_buffer(D3DPOOL_DEFAULT), D3DERR_INVALIDCALL},
        {"default-pool index buffer",
         [](IDirect3DDevice9* d) -> IUnknown* {
             IDirect3DIndexBuffer9* b = nullptr;
             d->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &b, nullptr);
             return b;
         },
         D3DERR_INVALIDCALL},
        {"default-pool cube texture",
         [](IDirect3DDevice9* d) -> IUnknown* {
             IDirect3DCubeTexture9* t = nullptr;
             d->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr);
             return t;
         },
         D3DERR_INVALIDCALL},
        {"default-pool volume texture",
         [](IDirect3DDevice9* d) -> IUnknown* {
             IDirect3DVolumeTexture9* t = nullptr;
             d->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr);
             return t;
         },
         D3DERR_INVALIDCALL},
        {"render target",
         [](IDirect3DDevice9* d) -> IUnknown* {
             IDirect3DSurface9* s = nullptr;
             d->CreateRenderTarget(16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr);
             return s;
         },
         D3DERR_INVALIDCALL},
        {"depth surface",
         [](IDirect3DDevice9* d) -> IUnknown* {
             IDirect3DSurface9* s = nullptr;
             d->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr);
             return s;
         },
         D3DERR_INVALIDCALL},
        {"level of a render-target texture",
         [](IDirect3DDevice9* d) -> IUnknown* {
             IDirect3DTexture9* t = nullptr;
             IDirect3DSurface9* s = nullptr;
             d->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr);
             // The texture's own reference is dropped here, so the surface is the only thing the
             // program still holds. That must be enough to block the reset, even though no texture
             // pointer is left.
             if (t) t->GetSurfaceLevel(0, &s), t->Release();
             return s;
         },
         D3DERR_INVALIDCALL},
        // The device's own surfaces are replaced by a reset: a program holding one would
        // hold a surface of the old size.
        {"back buffer",
         [](IDirect3DDevice9* d) -> IUnknown* {
             IDirect3DSurface9* s = nullptr;
             d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &s);
             return s;
         },
         D3DERR_INVALIDCALL},
        {"render target 0",
         [](IDirect3DDevice9* d) -> IUnknown* {
             IDirect3DSurface9* s = nullptr;
             // No other target was set, so this is a surface of the device's own, reached by
             // another getter than in the row before.
             d->GetRenderTarget(0, &s);
             return s;
         },
         D3DERR_INVALIDCALL},
        {"automatic depth surface",
         [](IDirect3DDevice9* d) -> IUnknown* {
             IDirect3DSurface9* s = nullptr;
             d->GetDepthStencilSurface(&s);
             return s;
         },
         D3DERR_INVALIDCALL},
        {"state block",
         [](IDirect3DDevice9* d) -> IUnknown* {
             // A state block is no resource in a pool, yet it must be released before a reset like
             // a default-pool one.
             IDirect3DStateBlock9* b = nullptr;
             d->CreateStateBlock(D3DSBT_ALL, &b);
             return b;
         },
         D3DERR_INVALIDCALL},
        // The implicit swap chain asks the device for everything, so it outlives a reset.
        {"implicit swap chain",
         [](IDirect3DDevice9* d) -> IUnknown* {
             IDirect3DSwapChain9* c = nullptr;
             d->GetSwapChain(0, &c);
             return c;
         },
         D3D_OK},
        {"managed texture", texture(D3DPOOL_MANAGED, 0), D3D_OK},
        {"system-memory texture", texture(D3DPOOL_SYSTEMMEM, 0), D3D_OK},
        {"managed vertex buffer", vertex_buffer(D3DPOOL_MANAGED), D3D_OK},
        {"system-memory vertex buffer", vertex_buffer(D3DPOOL_SYSTEMMEM), D3D_OK},
        {"system-memory surface",
         [](IDirect3DDevice9* d) -> IUnknown* {
             IDirect3DSurface9* s = nullptr;
             d->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &s, nullptr);
             return s;
         },
         D3D_OK},
        {"vertex declaration",
         [](IDirect3DDevice9* d) -> IUnknown* {
             // The array must finish with D3DDECL_END, which is how CreateVertexDeclaration finds
             // its length.
             const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                                   D3DDECL_END()};
             IDirect3DVertexDeclaration9* v = nullptr;
             d->CreateVertexDeclaration(elements, &v);
             return v;
         },
         D3D_OK},
    };
    // One struct serves the whole table, so later rows pass in the values an earlier successful
    // Reset filled in.
    D3DPRESENT_PARAMETERS p = parameters();
    for (const Case& c : cases) {
        IUnknown* object = c.make(device);
        // Without the object the first verdict would mean nothing and the Release below would go
        // through a null pointer, so the test stops here.
        ASSERT_NE(object, nullptr) << c.name;
        EXPECT_EQ(device->Reset(&p), c.verdict) << c.name;
        if (c.verdict != D3D_OK) {
            // A refused reset is not without effect: the device then reports that it needs a
            // reset, and Present fails until one succeeds.
            EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET) << c.name;
            EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST) << c.name;
        }
        // The release must come before the second Reset, which would otherwise be refused again
        // for the same object.
        object->Release();
        EXPECT_EQ(device->Reset(&p), D3D_OK) << c.name;
        EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK) << c.name;
    }
}

// Binds a default-pool texture and its level to the device and then gives up both program
// references. Only the device's own use keeps them alive, and Reset has to drop that use itself
// instead of counting it against the program.
TEST_F(Reset, ObjectsTheProgramReleasedButTheDeviceStillUsesDoNotHoldItBack) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
        D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device->SetTexture(1, texture), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    // Both releases must precede the Reset: either reference, the level's or the texture's, would
    // be enough to have it refused.
    level->Release();
    texture->Release();
    D3DPRESENT_PARAMETERS p = parameters();
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    IDirect3DBaseTexture9* bound = nullptr;
    EXPECT_EQ(device->GetTexture(1, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    // The bound level was 16 wide; the target read back must have the back buffer's width, kWidth,
    // instead.
    EXPECT_EQ(desc.Width, static_cast<UINT>(kWidth));
    target->Release();
}

// Applies one bad change at a time to fresh parameters and expects the same refusal from device
// creation and from Reset, so the two keep to the same rules.
TEST_F(Reset, RefusesWhatCreateDeviceRefuses) {
    struct Case {
        const char* name;
        std::function<void(D3DPRESENT_PARAMETERS*)> change;
    } cases[] = {
        {"too many back buffers",
         [](D3DPRESENT_PARAMETERS* p) { p->BackBufferCount = D3DPRESENT_BACK_BUFFERS_MAX + 1; }},
        {"unknown swap effect", [](D3DPRESENT_PARAMETERS* p) { p->SwapEffect = static_cast<D3DSWAPEFFECT>(9); }},
        {"multisampling", [](D3DPRESENT_PARAMETERS* p) { p->MultiSampleType = D3DMULTISAMPLE_4_SAMPLES; }},
        {"windowed refresh rate", [](D3DPRESENT_PARAMETERS* p) { p->FullScreen_RefreshRateInHz = 60; }},
        {"windowed R5G6B5", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferFormat = D3DFMT_R5G6B5; }},
        {"full screen of size 0",
         [](D3DPRESENT_PARAMETERS* p) {
             // An unknown format is only allowed in a window, so a real one is given here to leave
             // the size as the thing refused.
             p->Windowed = FALSE;
             p->BackBufferFormat = D3DFMT_X8R8G8B8;
         }},
        {"colour depth format", [](D3DPRESENT_PARAMETERS* p) { p->AutoDepthStencilFormat = D3DFMT_A8R8G8B8; }},
        {"discarded depth without one",
         [](D3DPRESENT_PARAMETERS* p) {
             // With the automatic depth buffer off there is nothing for the discard flag to apply
             // to.
             p->EnableAutoDepthStencil = FALSE;
             p->Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
         }},
        {"interval two", [](D3DPRESENT_PARAMETERS* p) { p->PresentationInterval = D3DPRESENT_INTERVAL_TWO; }},
        {"unknown flag", [](D3DPRESENT_PARAMETERS* p) { p->Flags = 0x80000000u; }},
    };
    for (const auto& c : cases) {
        D3DPRESENT_PARAMETERS p = parameters();
        c.change(&p);
        // Creation gets a copy of its own, so nothing it writes there can alter what Reset is
        // given afterwards.
        D3DPRESENT_PARAMETERS created = p;
        IDirect3DDevice9* other = nullptr;
        EXPECT_EQ(test_window->create_device(d3d, created, &other), D3DERR_INVALIDCALL) << c.name;
        // Reached with a device only if creation wrongly succeeded; the release keeps that failure
        // from leaking one.
        if (other) other->Release();
        EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL) << c.name;
        D3DPRESENT_PARAMETERS good = parameters();
        // A good reset follows each refusal, so that every row starts from a usable device and the
        // refusal is shown not to be final.
        EXPECT_EQ(device->Reset(&good), D3D_OK) << c.name;
    }
    EXPECT_EQ(device->Reset(nullptr), D3DERR_INVALIDCALL);
    // A NULL is refused before anything changes: the device is still usable.
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

TEST_F(Reset, StaysWithTheDevicesWindow) {
    TestWindow other(32, 32);
    D3DPRESENT_PARAMETERS p = parameters();
    // The rest of the parameters stay valid, so the foreign window is the only reason for the
    // refusal.
    p.hDeviceWindow = other.handle;
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    p.hDeviceWindow = nullptr;  // the focus window, the device's own here
    EXPECT_EQ(device->Reset(&p), D3D_OK);
}

TEST_F(Reset, GivesTheBackBufferAndDepthBufferTheNewSize) {
    D3DPRESENT_PARAMETERS p = parameters();
    p.BackBufferWidth = 40;
    p.BackBufferHeight = 30;
    // Asks for a new depth format along with the new size, to show that Reset makes a new depth
    // buffer from the parameters and does not merely resize the old one.
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    // The parameters come back filled in, as from CreateDevice.
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.BackBufferCount, 1u);

    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 40u);
    EXPECT_EQ(desc.Height, 30u);
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    // The pointers themselves must match: target 0 is the back buffer, not another surface of the
    // same size.
    EXPECT_EQ(target, back);
    // Both getters added a reference to the surface, so both are given back; one left over would
    // block the second Reset further down.
    target->Release();
    back->Release();

    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    depth->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 40u);
    EXPECT_EQ(desc.Height, 30u);
    EXPECT_EQ(desc.Format, D3DFMT_D24S8);
    // Released before the later Reset for the same reason as the back buffer.
    depth->Release();
    // The new depth buffer has stencil, which the old had not.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);

    D3DVIEWPORT9 viewport;
    ASSERT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.X, 0u);
    EXPECT_EQ(viewport.Width, 40u);
    EXPECT_EQ(viewport.Height, 30u);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
    RECT scissor;
    ASSERT_EQ(device->GetScissorRect(&scissor), D3D_OK);
    EXPECT_EQ(scissor.right, 40);
    EXPECT_EQ(scissor.bottom, 30);

    // Without an automatic depth buffer there is none, and z is off.
    p = parameters();
    // The parameters were taken afresh just above, as the old ones still asked for 40 × 30 and
    // D24S8.
    p.EnableAutoDepthStencil = FALSE;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
    // Starts at 1, which is D3DZB_TRUE, so a getter that wrote nothing would fail the check for
    // D3DZB_FALSE.
    DWORD z = 1;
    device->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_EQ(z, static_cast<DWORD>(D3DZB_FALSE));
}

TEST_F(Reset, SizeZeroInAWindowTakesTheClientAreaAsItIsNow) {
    // SetWindowPos sets the outer size, while the checks below are about the client area. The two
    // agree at 80 × 60 only for a window without a frame, which the test relies on.
    SetWindowPos(window, nullptr, 0, 0, 80, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    D3DPRESENT_PARAMETERS p = parameters();
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(p.BackBufferWidth, 80u);
    EXPECT_EQ(p.BackBufferHeight, 60u);
    // Checks the surface as well as the struct, since the size reported back and the size really
    // made could differ.
    const D3DSURFACE_DESC desc = back_buffer_desc();
    EXPECT_EQ(desc.Width, 80u);
    EXPECT_EQ(desc.Height, 60u);
}

// Works in three steps: record the states of the untouched device, change as many kinds of state
// as possible, then reset and compare. The recording has to come before the first Set call, or
// changed values would pass as defaults.
TEST_F(Reset, PutsEveryStateBackAsOnANewDevice) {
    // The states of the device as it was made, to compare with after the reset.
    // Values that no call gave keep 0xdeadbeef on both sides.
    std::vector<DWORD> render(D3DRS_BLENDOPALPHA + 1, 0xdeadbeef), sampler(D3DSAMP_DMAPOFFSET + 1, 0xdeadbeef),
        stage(D3DTSS_CONSTANT + 1, 0xdeadbeef);
    // Each vector is indexed by the state's own number and sized to the last one plus 1. Numbers
    // in between that name no state are asked for too, so the return codes are ignored.
    for (DWORD s = 0; s < render.size(); ++s) device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s), &render[s]);
    // Sampler 1 and stage 1 are recorded because those are the ones changed below; another index
    // would compare states nobody touched.
    for (DWORD s = 0; s < sampler.size(); ++s)
        device->GetSamplerState(1, static_cast<D3DSAMPLERSTATETYPE>(s), &sampler[s]);
    for (DWORD s = 0; s < stage.size(); ++s)
        device->GetTextureStageState(1, static_cast<D3DTEXTURESTAGESTATETYPE>(s), &stage[s]);

    IDirect3DTexture9* texture = two_texel_texture(device);
    ASSERT_NE(texture, nullptr);
    IDirect3DVertexBuffer9* buffer = nullptr;
    // Buffers and texture are all managed, because the test still holds them when it calls Reset.
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // Stage 1 uses coordinate set 1 by default, so 3 is a real change that the reset must undo.
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 3);
    D3DMATRIX world = {};
    // Scales by 2, so a matrix that survived the reset would show 2 where the identity has 1.
    world._11 = world._22 = world._33 = 2.0f;
    world._44 = 1.0f;
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_PROJECTION, &world);
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_POINT;
    light.Range = 10.0f;
    device->SetLight(2, &light);
    device->LightEnable(2, TRUE);
    D3DMATERIAL9 material = {};
    material.Diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
    device->SetMaterial(&material);
    const float plane[4] = {1, 2, 3, 4};
    device->SetClipPlane(0, plane);
    device->SetTexture(0, texture);
    // Offset 16 and stride 12 are both non-zero, so the zeros expected after the reset cannot come
    // from this call.
    device->SetStreamSource(0, buffer, 16, 12);
    device->SetIndices(indices);
    device->SetFVF(D3DFVF_XYZ);
    const float constant[4] = {1, 2, 3, 4};
    device->SetVertexShaderConstantF(5, constant, 1);
    device->SetPixelShaderConstantF(2, constant, 1);
    // Every field but none of the defaults: origin, size and depth range all differ from a full
    // viewport with depth 0 to 1.
    const D3DVIEWPORT9 small = {1, 2, 10, 10, 0.25f, 0.5f};
    device->SetViewport(&small);
    const RECT scissor_small = {1, 1, 5, 5};
    device->SetScissorRect(&scissor_small);

    D3DPRESENT_PARAMETERS p = parameters();
    // The new size sets the expected viewport and scissor: 32 × 16 is neither the small viewport's
    // 10 × 10 nor the scissor's 5 × 5.
    p.BackBufferWidth = 32;
    p.BackBufferHeight = 16;
    ASSERT_EQ(device->Reset(&p), D3D_OK);

    for (DWORD s = 0; s < render.size(); ++s) {
        // Must be the same filler as in the recording, so that numbers the device does not answer
        // compare equal.
        DWORD value = 0xdeadbeef;
        device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s), &value);
        EXPECT_EQ(value, render[s]) << "render state " << s;
    }
    for (DWORD s = 0; s < sampler.size(); ++s) {
        DWORD value = 0xdeadbeef;
        device->GetSamplerState(1, static_cast<D3DSAMPLERSTATETYPE>(s), &value);
        EXPECT_EQ(value, sampler[s]) << "sampler state " << s;
    }
    for (DWORD s = 0; s < stage.size(); ++s) {
        DWORD value = 0xdeadbeef;
        device->GetTextureStageState(1, static_cast<D3DTEXTURESTAGESTATETYPE>(s), &value);
        EXPECT_EQ(value, stage[s]) << "stage state " << s;
    }
    D3DMATRIX m;
    for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_PROJECTION}) {
        device->GetTransform(t, &m);
        EXPECT_EQ(m._11, 1.0f);
        EXPECT_EQ(m._22, 1.0f);
        EXPECT_EQ(m._44, 1.0f);
    }
    // Light 2 is one never set, as on a new device.
    BOOL enabled = TRUE;
    // An error is the right answer here: a light that was merely switched off would still be
    // found.
    EXPECT_EQ(device->GetLightEnable(2, &enabled), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetLight(2, &light), D3DERR_INVALIDCALL);
    device->GetMaterial(&material);
    EXPECT_EQ(material.Diffuse.r, 0.0f);
    // The 9s differ from both the plane that was set and the expected zeros, so an array left
    // unwritten is noticed.
    float back_plane[4] = {9, 9, 9, 9};
    device->GetClipPlane(0, back_plane);
    EXPECT_EQ(back_plane[0], 0.0f);
    EXPECT_EQ(back_plane[3], 0.0f);

    // Starts as the texture that was bound, not as null, so a getter that writes nothing fails the
    // check. The stream and index checks below do the same with their own buffers.
    IDirect3DBaseTexture9* bound = texture;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    IDirect3DVertexBuffer9* stream = buffer;
    UINT offset = 1, stride = 1;
    device->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(stride, 0u);
    IDirect3DIndexBuffer9* bound_indices = indices;
    device->GetIndices(&bound_indices);
    EXPECT_EQ(bound_indices, nullptr);
    DWORD fvf = 1;
    device->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0u);
    IDirect3DVertexDeclaration9* declaration = nullptr;
    device->GetVertexDeclaration(&declaration);
    EXPECT_EQ(declaration, nullptr);
    float value[4] = {9, 9, 9, 9};
    device->GetVertexShaderConstantF(5, value, 1);
    EXPECT_EQ(value[0], 0.0f);
    device->GetPixelShaderConstantF(2, value, 1);
    EXPECT_EQ(value[3], 0.0f);

    D3DVIEWPORT9 viewport;
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.X, 0u);
    EXPECT_EQ(viewport.Y, 0u);
    EXPECT_EQ(viewport.Width, 32u);
    EXPECT_EQ(viewport.Height, 16u);
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
    RECT scissor;
    device->GetScissorRect(&scissor);
    EXPECT_EQ(scissor.left, 0);
    EXPECT_EQ(scissor.right, 32);
    EXPECT_EQ(scissor.bottom, 16);

    indices->Release();
    buffer->Release();
    texture->Release();
}

// Draws the same texture before and after a reset without filling it again, and reads the pixels
// to prove its contents came through.
TEST_F(Reset, AManagedTextureStillDrawsIntoTheNewBackBuffer) {
    IDirect3DTexture9* texture = two_texel_texture(device);
    ASSERT_NE(texture, nullptr);
    // The draw before the reset makes the device use the texture once, so the later draws test one
    // already in use and not only one freshly made.
    ASSERT_NO_FATAL_FAILURE(draw_textured_quad(texture, kWidth, kHeight));

    D3DPRESENT_PARAMETERS p = parameters();
    p.BackBufferWidth = 32;
    p.BackBufferHeight = 20;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    // Green is in neither texel, so it marks what the quad leaves alone. Depth is cleared to 1, so
    // the quad at 0.5 passes the depth test.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff00ff00, 1.0f, 0), D3D_OK);
    // Lighting is back on, but pre-transformed vertices are not lit; the first stage
    // modulates the texture with the diffuse white.
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    // Point sampling keeps each half one pure colour; linear filtering would mix red and blue
    // between the texel centres.
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    ASSERT_NO_FATAL_FAILURE(draw_textured_quad(texture, 16, 20));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Drawn again after the Present with no new Clear, so the green checked below is what the
    // Present left in the back buffer.
    ASSERT_NO_FATAL_FAILURE(draw_textured_quad(texture, 16, 20));

    const std::vector<D3DCOLOR> pixels = read_back();
    // Stops the test if the size is wrong, because the lookup below assumes rows of 32 and does no
    // bounds check. The last pixel read, (31, 19), is index 19 * 32 + 31 = 639 of 640.
    ASSERT_EQ(pixels.size(), 32u * 20u);
    const auto at = [&](int x, int y) { return pixels[y * 32 + x]; };
    // The quad covers the left half: red, then blue; the cleared green beyond.
    EXPECT_TRUE(near_color(at(3, 10), 0xff0000)) << std::hex << at(3, 10);
    // The quad is 16 wide, so pixel 12 samples u = 12.5 / 16, about 0.78, in the blue right half,
    // while pixel 3 above has u = 3.5 / 16, about 0.22, in the red one.
    EXPECT_TRUE(near_color(at(12, 10), 0x0000ff)) << std::hex << at(12, 10);
    EXPECT_TRUE(near_color(at(24, 10), 0x00ff00)) << std::hex << at(24, 10);
    EXPECT_TRUE(near_color(at(31, 19), 0x00ff00)) << std::hex << at(31, 19);
    texture->Release();
}

TEST_F(Reset, DrawsIntoAWindowResizedToTheNewSize) {
    // The back buffer that fits the window again may be the window's own framebuffer;
    // either way the picture reads back the right way up.
    SetWindowPos(window, nullptr, 0, 0, 40, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Presents while the window is already 40 × 40 but the back buffer still has its former size;
    // that mismatch must not be an error.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    D3DPRESENT_PARAMETERS p = parameters();
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    ASSERT_EQ(p.BackBufferWidth, 40u);
    // The right and bottom edges are exclusive, so this covers rows 0 to 9 over the full width.
    const D3DRECT top = {0, 0, 40, 10};
    // The whole target goes black first; in the other order this clear would wipe out the white
    // strip.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Clear(1, &top, D3DCLEAR_TARGET, 0xffffffff, 1.0f, 0), D3D_OK);
    const std::vector<D3DCOLOR> pixels = read_back();
    ASSERT_EQ(pixels.size(), 40u * 40u);
    // Row 5 lies in the white strip and row 30 outside it. Upside down, the strip would cover rows
    // 30 to 39 and both checks would fail. The expected values have no alpha bits, so read_back
    // must return colours without them.
    EXPECT_EQ(pixels[5 * 40 + 20], 0xffffffu);
    EXPECT_EQ(pixels[30 * 40 + 20], 0x000000u);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

}  // namespace
