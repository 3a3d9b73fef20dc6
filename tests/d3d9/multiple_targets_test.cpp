// Several render targets at once, written by a pixel shader's oC0 to oC3, and the answers
// about multisampling, which this device does not offer: every call that would make a
// multisampled surface says so, as the caps and CheckDeviceMultiSampleType do.
#include "fixture.h"
#include "shaders.h"

namespace {

// What the compiler makes of a shader returning a struct of COLOR0 to COLOR3.
const char* const kFourColorShader =
    "ps_2_0\n"
    "mov oC0, c0\n"
    "mov oC1, c1\n"
    "mov oC2, c2\n"
    "mov oC3, c3\n";

// Gives a test a device with a shader pair bound and four 8 × 8 targets made but not yet bound. A
// test binds the targets it wants, clears, calls draw_over to run the pixel shader over them, and
// reads the results with middle_of. The shader copies constants c0 to c3 to outputs 0 to 3, so the
// colour found in a target tells which output reached it.
class MultipleTargets : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
        std::vector<DWORD> vs = assemble(kPassVertexShader), ps = assemble(kFourColorShader);
        ASSERT_EQ(device->CreateVertexShader(vs.data(), &vertex_shader), D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(ps.data(), &pixel_shader), D3D_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
        device->SetVertexShader(vertex_shader);
        device->SetPixelShader(pixel_shader);
        device->SetVertexDeclaration(declaration);
        // Red, green, blue and yellow, one for each output. The rows lie next to each other in
        // memory, so a single call starting at the first row fills registers c0 to c3.
        const float colors[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
        device->SetPixelShaderConstantF(0, colors[0], 4);
        // GetRenderTarget adds a reference. It is kept until TearDown, which needs the surface to
        // put target 0 back.
        ASSERT_EQ(device->GetRenderTarget(0, &back_buffer), D3D_OK);
        // The loop variable is a reference to the array's pointer, so CreateRenderTarget stores
        // straight into the array and TearDown can find the surface.
        for (IDirect3DSurface9*& target : targets)
            ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
                      D3D_OK);
    }
    // Unbinds first, releases second and leaves the base class for last. The device holds
    // references to whatever is bound, and the base TearDown releases the device and then expects
    // no live objects, so everything made here has to be gone by then.
    void TearDown() override {
        if (device) {
            // Target 0 cannot be set to null in Direct3D 9, so it gets the back buffer again,
            // while indices 1 to 3 are simply emptied.
            device->SetRenderTarget(0, back_buffer);
            for (DWORD i = 1; i < 4; ++i) device->SetRenderTarget(i, nullptr);
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            device->SetVertexDeclaration(nullptr);
        }
        // The casts give the four interface types a common one for the list. Null entries are
        // skipped, as SetUp may have stopped before making them all.
        for (IUnknown* object : {static_cast<IUnknown*>(back_buffer), static_cast<IUnknown*>(vertex_shader),
                                 static_cast<IUnknown*>(pixel_shader), static_cast<IUnknown*>(declaration)})
            if (object) object->Release();
        for (IDirect3DSurface9* target : targets)
            if (target) target->Release();
        D3D9::TearDown();
    }

    // A quad over the whole of a width × height target.
    void draw_over(int width, int height) {
        // Pixel centres lie on whole coordinates in Direct3D 9, so a quad that covers whole pixels
        // starts and ends half a pixel before them. For a width of 8 the edges are -0.5 and 7.5,
        // which takes in columns 0 to 7. The corners go top left, top right, bottom left, bottom
        // right, the order in which a strip of two triangles fills the rectangle.
        ClipVertex v[4] = {at_pixel(-0.5f, -0.5f, 0.5f, width, height), at_pixel(width - 0.5f, -0.5f, 0.5f, width, height),
                           at_pixel(-0.5f, height - 0.5f, 0.5f, width, height),
                           at_pixel(width - 0.5f, height - 0.5f, 0.5f, width, height)};
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ClipVertex)), D3D_OK);
        device->EndScene();
    }
    // The middle pixel of an A8R8G8B8 target.
    DWORD middle_of(IDirect3DSurface9* target) {
        // The targets are made without the lockable flag, so the pixel is read through a
        // system-memory copy of the same size and format.
        D3DSURFACE_DESC desc;
        target->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        // Returned unchanged if the copy cannot be made or locked; it differs from the colours the
        // tests expect, so such a failure shows in the comparison too.
        DWORD value = 0xdeadbeef;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                      nullptr),
                  D3D_OK);
        if (!copy) return value;
        EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            // Pitch counts bytes, so the row is found on a byte pointer before the cast to pixels.
            // An 8 × 8 target gives row 4, column 4; a 64 × 48 one gives row 24, column 32.
            value = reinterpret_cast<const DWORD*>(static_cast<BYTE*>(locked.pBits) + desc.Height / 2 * locked.Pitch)
                [desc.Width / 2];
            copy->UnlockRect();
        }
        copy->Release();
        return value;
    }

    IDirect3DSurface9* back_buffer = nullptr;
    IDirect3DSurface9* targets[4] = {};
    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DPixelShader9* pixel_shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
};

TEST_F(MultipleTargets, TheCapsOfferFourTargetsOfAnyFormatsEachBlendedAndMasked) {
    D3DCAPS9 caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    // Four matches the outputs oC0 to oC3 that the fixture's shader writes and the size of its
    // targets array. Index 4 is accordingly refused in SettingAndGettingTargetsByIndex.
    EXPECT_EQ(caps.NumSimultaneousRTs, 4u);
    EXPECT_NE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS, 0u);
    EXPECT_NE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING, 0u);
    EXPECT_NE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_INDEPENDENTWRITEMASKS, 0u);
}

// Binds an X8R8G8B8 surface at index 0 and A8R8G8B8 ones at 1 to 3, then gives indices 1 and 2
// masks of their own and leaves 3 with the default. Channels a mask shuts out must still hold the
// clear colour after the draw.
TEST_F(MultipleTargets, EachTargetTakesTheWriteMaskOfItsIndex) {
    IDirect3DSurface9* opaque = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &opaque, nullptr), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, opaque), D3D_OK);
    for (DWORD i = 1; i < 4; ++i) ASSERT_EQ(device->SetRenderTarget(i, targets[i]), D3D_OK);
    // Target 0 has no alpha; the others keep theirs whatever the first's format.
    const float colors[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.5f}, {1, 1, 0, 0.5f}};
    // An alpha of 0.5 is stored as 0x80, which can be told apart from the cleared 0x20 and from an
    // opaque 0xff.
    device->SetPixelShaderConstantF(0, colors[0], 4);
    device->SetRenderState(D3DRS_COLORWRITEENABLE1, D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_ALPHA);
    device->SetRenderState(D3DRS_COLORWRITEENABLE2, D3DCOLORWRITEENABLE_RED);
    // Four different bytes make it plain which channels survive. The masks are already set here,
    // yet the values expected below need the clear to fill the masked channels as well: target 1
    // keeps red 0x30 and blue 0x50 from it.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(0x20, 0x30, 0x40, 0x50), 1.0f, 0);
    draw_over(8, 8);
    EXPECT_EQ(middle_of(targets[1]), 0x8030ff50u);  // green and alpha written
    EXPECT_EQ(middle_of(targets[2]), 0x20004050u);  // red written (as 0)
    EXPECT_EQ(middle_of(targets[3]), 0x80ffff00u);  // everything
    device->SetRenderState(D3DRS_COLORWRITEENABLE1, 0xf);
    device->SetRenderState(D3DRS_COLORWRITEENABLE2, 0xf);
    // Gives up the test's own reference while the surface is still bound; the device's goes when
    // TearDown puts the back buffer at index 0.
    opaque->Release();
}

TEST_F(MultipleTargets, EachColourOutputGoesToTheTargetOfItsIndex) {
    for (DWORD i = 0; i < 4; ++i) ASSERT_EQ(device->SetRenderTarget(i, targets[i]), D3D_OK);
    // Grey differs from the four shader colours, so a target the draw missed would read
    // 0xff090909.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(9, 9, 9), 1.0f, 0);
    draw_over(8, 8);
    const DWORD expected[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(middle_of(targets[i]), expected[i]) << "target " << i;

    // A gap at index 2: the fourth output still goes to the fourth target, and Clear
    // reaches every target set.
    ASSERT_EQ(device->SetRenderTarget(2, nullptr), D3D_OK);
    // Grey again, to replace the yellow that the first draw left in target 3. Without it the
    // yellow expected after the next draw could be a leftover.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(9, 9, 9), 1.0f, 0);
    EXPECT_EQ(middle_of(targets[3]), 0xff090909u);
    EXPECT_EQ(middle_of(targets[2]), 0xff0000ffu);  // not set, so not cleared
    draw_over(8, 8);
    EXPECT_EQ(middle_of(targets[3]), 0xffffff00u);
    EXPECT_EQ(middle_of(targets[1]), 0xff00ff00u);
}

// Pairs the back buffer with a second target of its own size, then takes that target away. The red
// of output 0 must reach the back buffer both times.
TEST_F(MultipleTargets, TheBackBufferTakesTheFirstOutputBesideOtherTargets) {
    // Targets drawn together have one size, the back buffer's here.
    IDirect3DSurface9* normals = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &normals,
                                         nullptr),
              D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(1, normals), D3D_OK);
    normals->Release();  // the device holds it while it is set
    // Clearing to 0 removes any red or green, so the colours read afterwards come from the draw.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    D3DVIEWPORT9 viewport;
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, static_cast<DWORD>(kWidth));
    draw_over(kWidth, kHeight);
    EXPECT_EQ(pixel(read_back(), 40, 30) & 0xffffff, 0xff0000u);
    // The pointer is still good only because the device holds the surface at index 1. This read
    // therefore has to come before that index is set to null, which drops the last reference.
    EXPECT_EQ(middle_of(normals), 0xff00ff00u);
    // Without the second target the back buffer goes on alone.
    ASSERT_EQ(device->SetRenderTarget(1, nullptr), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    draw_over(kWidth, kHeight);
    EXPECT_EQ(pixel(read_back(), 40, 30) & 0xffffff, 0xff0000u);
}

TEST_F(MultipleTargets, SettingAndGettingTargetsByIndex) {
    IDirect3DSurface9* got = nullptr;
    // An index in range with nothing bound answers D3DERR_NOTFOUND and leaves null; index 4 is
    // past the last target and is an invalid call for both the getter and the setter.
    EXPECT_EQ(device->GetRenderTarget(1, &got), D3DERR_NOTFOUND);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(device->GetRenderTarget(4, &got), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(4, targets[1]), D3DERR_INVALIDCALL);
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr), D3D_OK);
    // An off-screen plain surface in system memory was not created as a render target, so it is
    // refused even though its size and format match the others.
    EXPECT_EQ(device->SetRenderTarget(2, plain), D3DERR_INVALIDCALL);
    plain->Release();
    // Smaller than both the back buffer and the 8 × 8 target, so a reset to either size would
    // change the width checked below.
    D3DVIEWPORT9 small = {2, 2, 4, 4, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&small), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(3, targets[3]), D3D_OK);
    D3DVIEWPORT9 viewport;
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 4u);  // only the first target resets the viewport
    ASSERT_EQ(device->GetRenderTarget(3, &got), D3D_OK);
    EXPECT_EQ(got, targets[3]);
    // GetRenderTarget added a reference, separate from the one the fixture's array holds.
    got->Release();
    ASSERT_EQ(device->SetRenderTarget(3, nullptr), D3D_OK);
    EXPECT_EQ(device->GetRenderTarget(3, &got), D3DERR_NOTFOUND);
}

// Asks about a sample of multisample types and then tries to create surfaces with them. The query
// on the Direct3D object and the creation calls on the device must agree on D3DERR_NOTAVAILABLE,
// for a colour format and for a depth format.
TEST_F(MultipleTargets, MultisamplingIsRefusedEverywhereTheCapsAnswer) {
    for (D3DMULTISAMPLE_TYPE type : {D3DMULTISAMPLE_NONMASKABLE, D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES,
                                     D3DMULTISAMPLE_16_SAMPLES}) {
        SCOPED_TRACE(type);
        DWORD quality = 77;
        EXPECT_EQ(d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, type,
                                                  &quality),
                  D3DERR_NOTAVAILABLE);
        // The quality pointer is optional, so this call passes null and must still give the same
        // answer.
        EXPECT_EQ(d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_D24S8, TRUE, type, nullptr),
                  D3DERR_NOTAVAILABLE);
        IDirect3DSurface9* made = nullptr;
        EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, type, 0, FALSE, &made, nullptr),
                  D3DERR_NOTAVAILABLE);
        EXPECT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, type, 0, FALSE, &made, nullptr),
                  D3DERR_NOTAVAILABLE);
        // Neither creation call may leave an object behind, or TearDown would find it alive.
        EXPECT_EQ(made, nullptr);
    }
    // Starts at 0 so that the 1 must have been written: an ordinary surface without multisampling
    // has a single quality level, number 0.
    DWORD quality = 0;
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                              D3DMULTISAMPLE_NONE, &quality),
              D3D_OK);
    EXPECT_EQ(quality, 1u);
}

}  // namespace
