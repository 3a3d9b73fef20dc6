// Render targets read back: drawing into textures and sampling them, render targets and
// depth buffers of their own, StretchRect, ColorFill, GetRenderTargetData and the
// floating-point formats, with Direct3D's row order and viewport rules throughout.
#include "fixture.h"
#include "shaders.h"

#include <cmath>
#include <cstring>

namespace {

// Gives the tests a device ready to draw quads in a constant colour. A test may change the target,
// shader and texture, because TearDown puts them back, but it releases the surfaces and textures
// it creates itself.
class Targets : public D3D9 {
protected:
    // A failed ASSERT here skips the test body but not TearDown, which therefore has to cope with
    // members that are still null.
    void SetUp() override {
        D3D9::SetUp();
        make_device();
        std::vector<DWORD> vs = assemble(kPassVertexShader), ps = assemble(kConstantPixelShader);
        // Writes the sampled texel out unchanged, so a pixel drawn with this shader can be
        // compared directly with the texture's contents.
        std::vector<DWORD> sampling = assemble("ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");
        ASSERT_EQ(device->CreateVertexShader(vs.data(), &vertex_shader), D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(ps.data(), &constant_shader), D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(sampling.data(), &sampling_shader), D3D_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
        device->SetVertexShader(vertex_shader);
        device->SetPixelShader(constant_shader);
        device->SetVertexDeclaration(declaration);
        // This adds a reference, released in TearDown. Holding it lets a test return to the back
        // buffer after drawing elsewhere.
        ASSERT_EQ(device->GetRenderTarget(0, &back_buffer), D3D_OK);
    }
    void TearDown() override {
        if (device) {
            // Bindings are cleared before the references below are released, so the device no
            // longer holds this fixture's shaders and declaration, or a target or texture a test
            // left set.
            device->SetRenderTarget(0, back_buffer);
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            device->SetVertexDeclaration(nullptr);
            device->SetTexture(0, nullptr);
        }
        // The members start as null, so after a SetUp that stopped halfway just the objects it did
        // create are released. The base class tears down last, after the objects made from its
        // device are gone.
        for (IUnknown* object : std::initializer_list<IUnknown*>{back_buffer, vertex_shader, constant_shader,
                                                                  sampling_shader, declaration})
            if (object) object->Release();
        D3D9::TearDown();
    }
    // The colour stays in constant register 0 until the next call, so it applies to later draws
    // with constant_shader too. Nothing is clamped here, which the floating-point test relies on
    // when it passes 1000.
    void set_color(float r, float g, float b, float a = 1.0f) {
        const float c[4] = {r, g, b, a};
        device->SetPixelShaderConstantF(0, c, 1);
    }
    // A quad over screen pixels (x0, y0)–(x1, y1) of a width × height target, with texture
    // coordinates 0 to 1 over it.
    HRESULT draw_quad(float x0, float y0, float x1, float y1, float z, int width, int height) {
        // Direct3D 9 puts pixel centres on whole coordinates, so callers pass edges half a pixel
        // out: -0.5 to 7.5 covers pixels 0 to 7. The same offset puts texture coordinates on texel
        // centres when the sizes match. Width and height have to be those of the current viewport,
        // or the quad lands elsewhere.
        ClipVertex v[6] = {at_pixel(x0, y0, z, width, height, 0, 0), at_pixel(x1, y0, z, width, height, 1, 0),
                           at_pixel(x0, y1, z, width, height, 0, 1)};
        // The second triangle starts from the shared diagonal in reverse, bottom-left then
        // top-right. Both triangles then wind clockwise on screen, which the default D3DCULL_CCW
        // keeps; another order would lose half the quad.
        v[3] = v[2];
        v[4] = v[1];
        v[5] = at_pixel(x1, y1, z, width, height, 1, 1);
        device->BeginScene();
        // The result is held rather than returned at once, so that EndScene runs even when the
        // draw fails and the next BeginScene finds no scene open.
        HRESULT hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(ClipVertex));
        device->EndScene();
        return hr;
    }
    // The pixels of a render target through GetRenderTargetData, as 32-bit values.
    std::vector<DWORD> read_target(IDirect3DSurface9* target) {
        D3DSURFACE_DESC desc;
        target->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        std::vector<DWORD> pixels;
        // GetRenderTargetData neither scales nor converts, so the copy takes its size and format
        // from the target, and it must be in system memory.
        EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                      nullptr),
                  D3D_OK);
        // An empty vector is the sign of failure, here or when the lock fails, which is why tests
        // check the size before indexing deep into it.
        if (!copy) return pixels;
        EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            // Rows are stepped by Pitch, in bytes, since a locked row may be longer than its
            // pixels. The result has no such gaps: pixel (x, y) is at y * Width + x. Reading a
            // DWORD per pixel suits 32-bit formats only.
            for (UINT y = 0; y < desc.Height; ++y)
                for (UINT x = 0; x < desc.Width; ++x)
                    pixels.push_back(reinterpret_cast<const DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x]);
            copy->UnlockRect();
        }
        copy->Release();
        return pixels;
    }

    // References owned by the fixture, null until SetUp fills them in.
    IDirect3DSurface9* back_buffer = nullptr;
    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DPixelShader9* constant_shader = nullptr;
    IDirect3DPixelShader9* sampling_shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
};

// Decodes one sign bit, five exponent bits and ten mantissa bits. Exponent 0 means zero or a
// subnormal, with no implied leading bit. Otherwise 0x400 restores that bit, and the bias of 15
// plus the ten mantissa bits give the 25: 0x4100 has exponent 16 and mantissa 256, so 1280 × 2^-9
// = 2.5.
float half_to_float(uint16_t h) {
    const int exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
    float value = exponent == 0 ? std::ldexp(static_cast<float>(mantissa), -24)
                                : std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    return (h & 0x8000) ? -value : value;
}

// Follows one picture through three ways of reading it: the render target itself, a draw that
// samples the texture, and a copy in a system-memory texture. Width and height differ, so swapping
// them would show.
TEST_F(Targets, DrawingIntoATextureKeepsTheTopRowFirstAndSamplesBack) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);

    // The viewport and the scissor rectangle become the whole of the new target.
    D3DVIEWPORT9 viewport;
    // No SetViewport call has been made, so a size of 16 × 8 can only come from SetRenderTarget.
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 16u);
    EXPECT_EQ(viewport.Height, 8u);
    RECT scissor;
    device->GetScissorRect(&scissor);
    EXPECT_EQ(scissor.right, 16);
    EXPECT_EQ(scissor.bottom, 8);
    IDirect3DSurface9* current = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &current), D3D_OK);
    // The same interface pointer has to come back, not another object for the same level. The call
    // adds a reference, hence the Release.
    EXPECT_EQ(current, level);
    current->Release();

    // Red all over, green in the top-left 8 × 4, drawn with the automatic depth buffer,
    // which is larger than the target.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xffff0000, 1.0f, 0), D3D_OK);
    set_color(0, 1, 0);
    // Covers columns 0 to 7 and rows 0 to 3. Depth 0.5 passes against the 1.0 just cleared.
    ASSERT_EQ(draw_quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.5f, 16, 8), D3D_OK);
    std::vector<DWORD> target = read_target(level);
    ASSERT_EQ(target.size(), 16u * 8u);
    // Indexes are y * 16 + x. The samples are the first and last green pixels, then the red
    // neighbours to the right of and below the last one. With the rows upside down, index 0 would
    // be red.
    EXPECT_EQ(target[0], 0xff00ff00u);
    EXPECT_EQ(target[3 * 16 + 7], 0xff00ff00u);
    EXPECT_EQ(target[3 * 16 + 8], 0xffff0000u);
    EXPECT_EQ(target[4 * 16 + 7], 0xffff0000u);

    // Back on the back buffer, the texture mapped texel for pixel shows the same picture.
    ASSERT_EQ(device->SetRenderTarget(0, back_buffer), D3D_OK);
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, static_cast<DWORD>(kWidth));
    // Depth is left alone: the green corner still holds 0.5 from the first quad. The next quad,
    // also at 0.5, passes because the default comparison is less-or-equal; drawn any farther away
    // it would lose that corner.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device->SetPixelShader(sampling_shader);
    device->SetTexture(0, texture);
    // The quad is 16 × 8 pixels, the texture's own size. At pixel 7 the coordinate is 7.5 / 16,
    // the middle of texel 7, so no neighbouring texel is picked up.
    ASSERT_EQ(draw_quad(-0.5f, -0.5f, 15.5f, 7.5f, 0.5f, kWidth, kHeight), D3D_OK);
    std::vector<D3DCOLOR> pixels = read_back();
    EXPECT_EQ(pixel(pixels, 0, 0), 0x00ff00u);
    EXPECT_EQ(pixel(pixels, 7, 3), 0x00ff00u);
    EXPECT_EQ(pixel(pixels, 8, 3), 0xff0000u);
    EXPECT_EQ(pixel(pixels, 7, 4), 0xff0000u);
    // The first column right of the quad keeps the black of the clear.
    EXPECT_EQ(pixel(pixels, 16, 0), 0x000000u);
    // The level of a system-memory texture takes the target's pixels too.
    IDirect3DTexture9* readable = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &readable, nullptr), D3D_OK);
    IDirect3DSurface9* readable_level = nullptr;
    readable->GetSurfaceLevel(0, &readable_level);
    ASSERT_EQ(device->GetRenderTargetData(level, readable_level), D3D_OK);
    D3DLOCKED_RECT locked;
    // The copy went in through the level's surface and is read through the texture, which shows
    // that both reach the same pixels.
    ASSERT_EQ(readable->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<const DWORD*>(locked.pBits)[0], 0xff00ff00u);
    // Column 15 of row 7 is the last pixel, so this also catches a wrong pitch or a copy that
    // stops early.
    EXPECT_EQ(reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + 7 * locked.Pitch)[15], 0xffff0000u);
    readable->UnlockRect(0);
    readable_level->Release();
    readable->Release();

    // Unbound first, so the device keeps no reference to the texture while the test gives up its
    // own.
    device->SetTexture(0, nullptr);
    level->Release();
    texture->Release();
}

// Takes the depth buffer through three situations in order: one made for the target, none at all,
// and a new one set with the back buffer. Later steps build on the pixels that earlier ones drew.
TEST_F(Targets, TargetsOfTheirOwnWithTheirOwnDepthBuffer) {
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* depth = nullptr;
    // The TRUE makes the target lockable, which the direct LockRect below needs.
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
              D3D_OK);
    D3DSURFACE_DESC desc;
    depth->GetDesc(&desc);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_DEPTHSTENCIL));
    ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(depth), D3D_OK);
    // Clearing stencil as well is possible because the D24S8 buffer set above has stencil bits.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xff000000, 1.0f, 0);
    // The nearer quad, drawn first, hides the farther one where they overlap.
    set_color(0, 0, 1);
    // Blue fills columns 0 to 3 at depth 0.2. Yellow then covers the whole target at 0.6, fails
    // against 0.2 on the left and passes against the cleared 1.0 on the right, so row[3] stays
    // blue and row[4] turns yellow.
    ASSERT_EQ(draw_quad(-0.5f, -0.5f, 3.5f, 7.5f, 0.2f, 8, 8), D3D_OK);
    set_color(1, 1, 0);
    ASSERT_EQ(draw_quad(-0.5f, -0.5f, 7.5f, 7.5f, 0.6f, 8, 8), D3D_OK);

    // A lockable target reads back through a lock, with alpha kept at 1 for X8R8G8B8.
    D3DLOCKED_RECT locked;
    ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const DWORD* row = static_cast<const DWORD*>(locked.pBits);
    EXPECT_EQ(row[0], 0xff0000ffu);
    EXPECT_EQ(row[3], 0xff0000ffu);
    EXPECT_EQ(row[4], 0xffffff00u);
    target->UnlockRect();

    // Without a depth buffer nothing clears depth; draws go on without the depth test.
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    // Starts as a valid pointer so that the check for null proves the failing call cleared it. No
    // reference is gained, so there is nothing to release.
    IDirect3DSurface9* none = target;
    EXPECT_EQ(device->GetDepthStencilSurface(&none), D3DERR_NOTFOUND);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    set_color(1, 0, 1);
    // At 0.9 this quad is farther than both earlier ones and would be hidden if the old depth
    // values still counted. Magenta at pixel 0, which was blue, shows that the test is off.
    ASSERT_EQ(draw_quad(-0.5f, -0.5f, 7.5f, 7.5f, 0.9f, 8, 8), D3D_OK);
    EXPECT_EQ(read_target(target)[0] & 0xffffff, 0xff00ffu);

    // The automatic depth buffer comes back like any other.
    IDirect3DSurface9* automatic = nullptr;
    // The small target is replaced first, so that the depth surface made next, of the back
    // buffer's size, is paired with a target it fits.
    ASSERT_EQ(device->SetRenderTarget(0, back_buffer), D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(kWidth, kHeight, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &automatic,
                                                nullptr),
              D3D_OK);
    ASSERT_EQ(device->SetDepthStencilSurface(automatic), D3D_OK);
    IDirect3DSurface9* got = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&got), D3D_OK);
    EXPECT_EQ(got, automatic);
    got->Release();
    // Taken off the device before the test drops its own reference.
    device->SetDepthStencilSurface(nullptr);
    automatic->Release();
    depth->Release();
    target->Release();
}

// Makes one surface of each kind, then passes each where its pool, usage, format or size is not
// accepted.
TEST_F(Targets, RenderTargetCallsCheckTheirArguments) {
    IDirect3DSurface9* plain = nullptr;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* depth = nullptr;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    // Handed to the creation calls that must fail, and checked after the loop to still be null.
    IDirect3DSurface9* made = nullptr;
    IDirect3DTexture9* made_texture = nullptr;
    // Starts inside an 8 × 8 surface and runs four pixels past its right and bottom edges, so
    // checking the top-left corner alone would accept it.
    const RECT outside = {4, 4, 12, 12};
    const RECT corner = {0, 0, 2, 2};
    // The calls run while the array is being filled, from top to bottom, and the loop merely
    // compares the stored results. Refused calls must leave the device as it was, since later rows
    // go on using the same surfaces.
    struct Case {
        const char* what;
        HRESULT got, expected;
    } cases[] = {
        {"no first target", device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL},
        {"a fifth target beyond the caps", device->SetRenderTarget(4, target), D3DERR_INVALIDCALL},
        {"a second target that is no render target", device->SetRenderTarget(1, plain), D3DERR_INVALIDCALL},
        {"a surface that is no render target", device->SetRenderTarget(0, plain), D3DERR_INVALIDCALL},
        {"a managed texture's level", device->SetRenderTarget(0, level), D3DERR_INVALIDCALL},
        {"a depth buffer as a target", device->SetRenderTarget(0, depth), D3DERR_INVALIDCALL},
        {"a target as a depth buffer", device->SetDepthStencilSurface(target), D3DERR_INVALIDCALL},
        {"a render-target texture outside the default pool",
         device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made_texture,
                               nullptr),
         D3DERR_INVALIDCALL},
        {"a render target of a format no target has",
         device->CreateRenderTarget(8, 8, D3DFMT_L8, D3DMULTISAMPLE_NONE, 0, FALSE, &made, nullptr),
         D3DERR_INVALIDCALL},
        {"a depth buffer of a colour format",
         device->CreateDepthStencilSurface(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &made, nullptr),
         D3DERR_INVALIDCALL},
        {"GetRenderTargetData into a surface of another size", device->GetRenderTargetData(back_buffer, plain),
         D3DERR_INVALIDCALL},
        {"GetRenderTargetData from a plain surface", device->GetRenderTargetData(plain, plain), D3DERR_INVALIDCALL},
        {"StretchRect onto itself, stretched", device->StretchRect(target, &corner, target, nullptr, D3DTEXF_NONE),
         D3DERR_INVALIDCALL},
        {"StretchRect into system memory", device->StretchRect(target, nullptr, plain, nullptr, D3DTEXF_NONE),
         D3DERR_INVALIDCALL},
        {"StretchRect into a managed texture", device->StretchRect(target, nullptr, level, nullptr, D3DTEXF_NONE),
         D3DERR_INVALIDCALL},
        {"StretchRect with an anisotropic filter",
         device->StretchRect(target, nullptr, back_buffer, nullptr, D3DTEXF_ANISOTROPIC), D3DERR_INVALIDCALL},
        {"StretchRect from outside the source",
         device->StretchRect(target, &outside, back_buffer, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL},
        {"StretchRect from colour to depth", device->StretchRect(target, nullptr, depth, nullptr, D3DTEXF_NONE),
         D3DERR_INVALIDCALL},
        {"ColorFill in system memory", device->ColorFill(plain, nullptr, 0), D3DERR_INVALIDCALL},
        {"ColorFill outside the surface", device->ColorFill(target, &outside, 0), D3DERR_INVALIDCALL},
        {"ColorFill of a depth buffer", device->ColorFill(depth, nullptr, 0), D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(made_texture, nullptr);
    // A viewport wider than the target set now is taken as Direct3D 9 takes it, and the
    // next target set puts the viewport back to its own size.
    ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    // Twice the width of the 8 × 8 target.
    D3DVIEWPORT9 wide = {0, 0, 16, 8, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&wide), D3D_OK);
    // Setting the target that is already set is enough to reset the viewport, so this call can't
    // be skipped as redundant. The width read below has to be 8 again, not 16.
    ASSERT_EQ(device->SetRenderTarget(0, target), D3D_OK);
    D3DVIEWPORT9 read = {};
    EXPECT_EQ(device->GetViewport(&read), D3D_OK);
    D3DSURFACE_DESC desc = {};
    target->GetDesc(&desc);
    EXPECT_EQ(read.Width, desc.Width);
    level->Release();
    texture->Release();
    depth->Release();
    // The target is still set on the device here; the device holds its own reference until
    // TearDown puts the back buffer back.
    target->Release();
    plain->Release();
}

TEST_F(Targets, StretchRectCopiesScalesAndFilters) {
    // A 4 × 2 target: the left half red, the right half blue, filled by ColorFill.
    IDirect3DSurface9* source = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(4, 2, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &source, nullptr), D3D_OK);
    // Right and bottom edges are exclusive: left covers columns 0 and 1, right covers columns 2
    // and 3.
    const RECT left = {0, 0, 2, 2}, right = {2, 0, 4, 2};
    ASSERT_EQ(device->ColorFill(source, &left, 0xffff0000), D3D_OK);
    ASSERT_EQ(device->ColorFill(source, &right, 0xff0000ff), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);

    // The destinations don't overlap, so one read-back after the loop serves all three cases.
    struct Case {
        const char* what;
        RECT dest;
        D3DTEXTUREFILTERTYPE filter;
    } cases[] = {
        {"one to one", {0, 0, 4, 2}, D3DTEXF_NONE},
        {"four times, point", {8, 8, 24, 16}, D3DTEXF_POINT},
        {"four times, linear", {32, 8, 48, 16}, D3DTEXF_LINEAR},
    };
    for (const Case& c : cases) ASSERT_EQ(device->StretchRect(source, nullptr, back_buffer, &c.dest, c.filter), D3D_OK) << c.what;
    std::vector<D3DCOLOR> pixels = read_back();
    // Columns 1 and 2 lie on either side of the colour change, and column 4 is the first one
    // outside the copy.
    EXPECT_EQ(pixel(pixels, 1, 1), 0xff0000u);
    EXPECT_EQ(pixel(pixels, 2, 1), 0x0000ffu);
    EXPECT_EQ(pixel(pixels, 4, 0), 0x000000u);
    // The copy begins at column 8 and is four times as wide. Column 15 maps to (7 + 0.5) / 4 =
    // 1.875, in red source column 1, and column 16 maps to 2.125, in blue column 2.
    EXPECT_EQ(pixel(pixels, 15, 12), 0xff0000u);  // point keeps the edge sharp
    EXPECT_EQ(pixel(pixels, 16, 12), 0x0000ffu);
    EXPECT_EQ(pixel(pixels, 32, 12), 0xff0000u);  // linear keeps the ends and blends the middle
    EXPECT_EQ(pixel(pixels, 47, 12), 0x0000ffu);
    // Column 40 maps to 2.125, between the centres of source columns 1 and 2 at 1.5 and 2.5. The
    // blend is about 0.375 red and 0.625 blue, near 96 and 159 of 255. The low bound of 0x20
    // leaves room for differences in filtering while still failing for a sharp edge.
    const D3DCOLOR middle = pixel(pixels, 40, 12);
    EXPECT_TRUE(((middle >> 16) & 0xff) > 0x20 && (middle & 0xff) > 0x20) << std::hex << middle;

    // From part of the back buffer into a render-target texture, whose sampled texels then
    // hold it, top row first.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    // Overwrites columns 0 and 1 of the one-to-one copy with green, while columns 2 and 3 keep its
    // blue. The straddling rectangle depends on that copy still being at the top left.
    device->ColorFill(back_buffer, &left, 0xff00ff00);
    const RECT straddle = {1, 0, 3, 2};  // a green column, then a blue one
    ASSERT_EQ(device->StretchRect(back_buffer, &straddle, level, nullptr, D3DTEXF_NONE), D3D_OK);
    std::vector<DWORD> texels = read_target(level);
    ASSERT_EQ(texels.size(), 4u);
    // Both texels are from the top row, and alpha is masked off so that colour alone is compared.
    EXPECT_EQ(texels[0] & 0xffffff, 0x00ff00u);
    EXPECT_EQ(texels[1] & 0xffffff, 0x0000ffu);
    level->Release();
    texture->Release();
    source->Release();
}

TEST_F(Targets, FloatingPointTargetsKeepValuesBeyondZeroToOne) {
    // Three of the four lie outside 0 to 1, so a clamping target would fail. All are exact in
    // 16-bit floats too, 1000 being 1.953125 × 512, which allows an exact comparison below.
    const float value[4] = {2.5f, -0.75f, 1000.0f, 0.125f};
    struct Case {
        D3DFORMAT format;
        int channels;  // r, g, b, a in memory order for these formats
        bool half;
    } cases[] = {
        {D3DFMT_R16F, 1, true},           {D3DFMT_G16R16F, 2, true}, {D3DFMT_A16B16G16R16F, 4, true},
        {D3DFMT_R32F, 1, false},          {D3DFMT_G32R32F, 2, false}, {D3DFMT_A32B32G32R32F, 4, false},
    };
    for (const Case& c : cases) {
        // What the format query promises is then put to use: the same format has to be creatable,
        // drawable and readable.
        EXPECT_EQ(d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                         D3DRTYPE_TEXTURE, c.format),
                  D3D_OK)
            << c.format;
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, c.format, D3DPOOL_DEFAULT, &texture, nullptr),
                  D3D_OK)
            << c.format;
        IDirect3DSurface9* level = nullptr;
        texture->GetSurfaceLevel(0, &level);
        ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
        // The clear colour differs from the test value in every channel, alpha included (1 against
        // 0.125), so pixels the draw missed can't pass.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0), D3D_OK);
        set_color(value[0], value[1], value[2], value[3]);
        ASSERT_EQ(draw_quad(-0.5f, -0.5f, 3.5f, 3.5f, 0.5f, 4, 4), D3D_OK);
        // Read by hand instead of through read_target, because pixels here take from 2 bytes
        // (R16F) to 16 (A32B32G32R32F), not a fixed 4.
        IDirect3DSurface9* copy = nullptr;
        ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, c.format, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
        ASSERT_EQ(device->GetRenderTargetData(level, copy), D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Points to pixel (3, 3), the last of the 4 × 4 target: three rows of Pitch, then three
        // pixels. For A16B16G16R16F those three are 3 * 4 * 2 = 24 bytes.
        const BYTE* last = static_cast<const BYTE*>(locked.pBits) + 3 * locked.Pitch + 3 * c.channels * (c.half ? 2 : 4);
        for (int i = 0; i < c.channels; ++i) {
            float got;
            if (c.half) {
                uint16_t h;
                // Copying the bytes avoids reading them through a pointer of another type.
                std::memcpy(&h, last + 2 * i, 2);
                got = half_to_float(h);
            } else {
                std::memcpy(&got, last + 4 * i, 4);
            }
            // Channels the format lacks are not compared: R16F is checked for red alone.
            EXPECT_EQ(got, value[i]) << c.format << " channel " << i;
        }
        copy->UnlockRect();
        copy->Release();
        // The level comes off the device before its references are released, and the next format
        // starts from the back buffer again.
        device->SetRenderTarget(0, back_buffer);
        level->Release();
        texture->Release();
    }
    // Formats that no target has say so.
    EXPECT_EQ(d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET,
                                     D3DRTYPE_TEXTURE, D3DFMT_L8),
              D3DERR_NOTAVAILABLE);
}

}  // namespace
