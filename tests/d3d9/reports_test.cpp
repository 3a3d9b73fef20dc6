// The device does what its caps and formats report: an A8R8G8B8 back buffer keeps its
// alpha, colours a vertex shader leaves unwritten reach the pixel shader as Direct3D 9
// gives them, points have their size and sprites their coordinates, flat shading takes
// the first vertex's colours, and user clip planes clip.
#include "fixture.h"
#include "shaders.h"

#include <cstring>

namespace {

// SetRenderState takes a DWORD even for states that hold a float, so the bits are copied
// unchanged: 8.0f becomes 0x41000000. A plain conversion would give the integer 8, which read as a
// float is almost 0.
DWORD float_bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

// Lets a test change shaders in the middle. use() assembles and binds a pair, set_color fills the
// pixel constant, draw and draw_screen render, and the back buffer is then read with or without
// its alpha. SetUp is the base class's, so a test must make the device itself before it calls any
// of these.
class Reports : public D3D9 {
protected:
    // Can be called again at any time: the old pair is unbound and released before the new one
    // takes its place. The vertex declaration is the same for all shaders here, so it is created
    // at the first call and kept, but it is bound again in each call because SetFVF may have
    // replaced it.
    void use(const char* vs_text, const char* ps_text) {
        release_shaders();
        std::vector<DWORD> vs = assemble(vs_text), ps = assemble(ps_text);
        ASSERT_EQ(device->CreateVertexShader(vs.data(), &vertex_shader), D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(ps.data(), &pixel_shader), D3D_OK);
        if (!declaration) {
            ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
        }
        device->SetVertexShader(vertex_shader);
        device->SetPixelShader(pixel_shader);
        device->SetVertexDeclaration(declaration);
    }
    // Unbinds before releasing, so the device's references go as well. Setting the pointers to
    // null makes a second call harmless, which matters as TearDown calls this again after tests
    // that did so themselves. With no shaders bound, drawing falls back to the fixed-function
    // pipeline.
    void release_shaders() {
        if (device) {
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
        }
        if (vertex_shader) vertex_shader->Release();
        if (pixel_shader) pixel_shader->Release();
        vertex_shader = nullptr;
        pixel_shader = nullptr;
    }
    // Clears what may still be bound, then lets the base class release the device and count live
    // objects. The device can be null here, as one test releases its own.
    void TearDown() override {
        release_shaders();
        if (device) {
            device->SetVertexDeclaration(nullptr);
            device->SetTexture(0, nullptr);
        }
        if (declaration) declaration->Release();
        D3D9::TearDown();
    }
    // Writes pixel constant c0, the colour that draws with the constant pixel shader come out in.
    void set_color(float r, float g, float b, float a = 1.0f) {
        const float c[4] = {r, g, b, a};
        device->SetPixelShaderConstantF(0, c, 1);
    }
    // The count is of primitives, not vertices: 1 stands for a single point or for a triangle of
    // three vertices.
    HRESULT draw(D3DPRIMITIVETYPE type, UINT count, const ClipVertex* v) {
        device->BeginScene();
        HRESULT hr = device->DrawPrimitiveUP(type, count, v, sizeof(ClipVertex));
        device->EndScene();
        return hr;
    }
    HRESULT draw_screen() {
        // One oversized triangle covers the whole screen without a diagonal seam. Its long edge
        // runs from (3, 1) to (-1, -3) and passes through (1, -1), the bottom right corner of clip
        // space. The coordinates run from 0 to 2 over the triangle, and so from 0 to 1 over the
        // visible part.
        const ClipVertex v[3] = {{-1, 1, 0.5f, 1, 0, 0, 0, 1}, {3, 1, 0.5f, 1, 2, 0, 0, 1}, {-1, -3, 0.5f, 1, 0, 2, 0, 1}};
        return draw(D3DPT_TRIANGLELIST, 1, v);
    }
    // The back buffer's pixels with their alpha.
    std::vector<D3DCOLOR> read_with_alpha() {
        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* copy = nullptr;
        std::vector<D3DCOLOR> out;
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DSURFACE_DESC desc;
        back->GetDesc(&desc);
        // Takes the back buffer's own format, since GetRenderTargetData needs both surfaces to
        // match; this is how the alpha byte comes through as stored.
        device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        EXPECT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
        D3DLOCKED_RECT locked;
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
        // Rows are stepped by Pitch, which may be larger than the width in bytes, and are packed
        // together in the result, so element 0 is the top left pixel.
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                out.push_back(reinterpret_cast<const D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x]);
        copy->UnlockRect();
        copy->Release();
        back->Release();
        return out;
    }
    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DPixelShader9* pixel_shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
};

// The back buffer's format is fixed when the device is made, so each case builds a device, tests
// it and takes it down again.
TEST_F(Reports, AnA8R8G8B8BackBufferKeepsItsAlpha) {
    struct Case {
        D3DFORMAT format;
        // The clear colour 0x40ff0000 has alpha 0x40. The draw uses 0.75, and 0.75 × 255 = 191.25,
        // stored as 191 or 0xbf.
        DWORD cleared_alpha, drawn_alpha;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 0x40, 0xbf},
        {D3DFMT_X8R8G8B8, 0xff, 0xff},  // no alpha: it reads as opaque
    };
    for (const Case& c : cases) {
        D3DPRESENT_PARAMETERS p = parameters();
        p.BackBufferFormat = c.format;
        ASSERT_EQ(create_device(p), D3D_OK);
        use(kPassVertexShader, kConstantPixelShader);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x40ff0000, 1.0f, 0);
        EXPECT_EQ(read_with_alpha()[0] >> 24, c.cleared_alpha) << c.format;
        set_color(0, 0, 1, 0.75f);
        ASSERT_EQ(draw_screen(), D3D_OK);
        const D3DCOLOR drawn = read_with_alpha()[0];
        // One step of tolerance allows for either rounding of 191.25.
        EXPECT_NEAR(static_cast<int>(drawn >> 24), static_cast<int>(c.drawn_alpha), 1) << c.format;
        EXPECT_EQ(drawn & 0xffffff, 0x0000ffu);
        // Presenting leaves the device as it was.
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        release_shaders();
        // The declaration belongs to the device about to be released. It has to be null as well,
        // or use() would skip creating one for the next device.
        declaration->Release();
        declaration = nullptr;
        EXPECT_EQ(device->Release(), 0u);
        // Marks the device as gone, so TearDown does not release it a second time.
        device = nullptr;
    }
}

TEST_F(Reports, UnwrittenColoursAreOpaqueWhiteDiffuseAndBlackSpecular) {
    make_device();
    struct Case {
        const char* ps;
        D3DCOLOR expected;
    } cases[] = {
        {"ps_2_0\ndcl v0\nmov oC0, v0\n", 0xffffff},
        {"ps_2_0\ndcl v1\nmov oC0, v1\n", 0x000000},
    };
    for (const Case& c : cases) {
        // This vertex shader writes a position and nothing else. The pixel shader then reads v0,
        // the diffuse colour, or v1, the specular one, and so shows the value the device supplies
        // for it.
        use("vs_2_0\ndcl_position v0\nmov oPos, v0\n", c.ps);
        // The clear colour is neither white nor black, so a pixel the triangle missed cannot pass
        // as either default.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff804020, 1.0f, 0);
        ASSERT_EQ(draw_screen(), D3D_OK);
        EXPECT_EQ(pixel(read_back(), 5, 5), c.expected) << c.ps;
    }
}

// Draws one point per case and measures its width by probing the pixels just inside and just
// outside its edges.
TEST_F(Reports, PointsHaveTheirSizeWithinTheDevicesBounds) {
    make_device();
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    EXPECT_EQ(caps.MaxPointSize, 64.0f);
    // Takes the point's size from vertex constant c4, which the loop fills from shader_size. The
    // pass-through shader leaves the size to the render state.
    const char* sized_vs = "vs_2_0\ndcl_position v0\ndcl_texcoord v1\nmov oPos, v0\nmov oPts.x, c4.x\n";
    // The width is what remains after the rules are applied: the shader's 4 wins over a render
    // state of 8, and a maximum of 2 cuts an 8 down to 2.
    struct Case {
        const char* what;
        const char* vs;
        float render_state_size, shader_size, max;
        int width;
    } cases[] = {
        {"D3DRS_POINTSIZE", kPassVertexShader, 8, 0, 64, 8},
        {"the shader's oPts over the render state", sized_vs, 8, 4, 64, 4},
        {"D3DRS_POINTSIZE_MAX bounds it", kPassVertexShader, 8, 0, 2, 2},
        {"the default of 1", kPassVertexShader, 1, 0, 64, 1},
    };
    for (const Case& c : cases) {
        use(c.vs, kConstantPixelShader);
        set_color(1, 1, 0);
        const float size[4] = {c.shader_size, 0, 0, 0};
        device->SetVertexShaderConstantF(4, size, 1);
        device->SetRenderState(D3DRS_POINTSIZE, float_bits(c.render_state_size));
        device->SetRenderState(D3DRS_POINTSIZE_MAX, float_bits(c.max));
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        const ClipVertex point = at_pixel(20, 20, 0.5f, kWidth, kHeight);
        ASSERT_EQ(draw(D3DPT_POINTLIST, 1, &point), D3D_OK);
        const std::vector<D3DCOLOR> pixels = read_back();
        // A point of width w centred on pixel 20 covers pixels 20 - w/2 to 20 + w/2 - 1.
        const int first = 20 - c.width / 2, last = first + c.width - 1;
        // A width of 8 gives first 16 and last 23, so 16 and 23 must be yellow and 15 and 24
        // black. A width of 1 gives 20 for both, as 1 / 2 is 0 in integers. Checking both sides of
        // both edges catches a point that is one pixel too wide, too narrow or shifted.
        EXPECT_EQ(pixel(pixels, first, 20), 0xffff00u) << c.what;
        EXPECT_EQ(pixel(pixels, last, 20), 0xffff00u) << c.what;
        EXPECT_EQ(pixel(pixels, first - 1, 20), 0u) << c.what;
        EXPECT_EQ(pixel(pixels, last + 1, 20), 0u) << c.what;
        EXPECT_EQ(pixel(pixels, 20, last + 1), 0u) << c.what;
    }
    // Puts back 64, the largest size the caps report.
    device->SetRenderState(D3DRS_POINTSIZE_MAX, float_bits(64.0f));
}

TEST_F(Reports, FixedFunctionPointsScaleWithTheirDistance) {
    make_device();
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // No transforms are set, so the origin lands in the middle of the 64 × 48 screen, at pixel
    // (32, 24), and z = 0.5 serves as the distance from the eye.
    struct Vertex {
        float x, y, z;
        D3DCOLOR color;
    } point = {0, 0, 0.5f, 0xffff0000};
    // The fields a and c are the constant and the squared-distance factors of the scaling. The
    // linear factor is set to 0 in the loop, so the size is height × size / sqrt(a + c × d × d).
    struct Case {
        const char* what;
        BOOL scale;
        float size, a, c;
        int width;
    } cases[] = {
        {"unscaled: the size in pixels", FALSE, 4, 1, 0, 4},
        // 48 pixels high × 0.25 / sqrt(1) = 12.
        {"scaled by the viewport's height", TRUE, 0.25f, 1, 0, 12},
        // d = 0.5: 48 × 0.25 / sqrt(16 × 0.25) = 6.
        {"scaled down with the square of the distance", TRUE, 0.25f, 0, 16, 6},
    };
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_POINTSCALEENABLE, c.scale);
        device->SetRenderState(D3DRS_POINTSIZE, float_bits(c.size));
        device->SetRenderState(D3DRS_POINTSCALE_A, float_bits(c.a));
        device->SetRenderState(D3DRS_POINTSCALE_B, float_bits(0));
        device->SetRenderState(D3DRS_POINTSCALE_C, float_bits(c.c));
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        device->BeginScene();
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
        device->EndScene();
        const std::vector<D3DCOLOR> pixels = read_back();
        // A width of 12 covers columns 26 to 37, and a width of 6 covers 29 to 34.
        const int first = 32 - c.width / 2, last = first + c.width - 1;
        EXPECT_EQ(pixel(pixels, first, 24), 0xff0000u) << c.what;
        EXPECT_EQ(pixel(pixels, last, 24), 0xff0000u) << c.what;
        EXPECT_EQ(pixel(pixels, first - 1, 24), 0u) << c.what;
        EXPECT_EQ(pixel(pixels, last + 1, 24), 0u) << c.what;
    }
    device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
}

// Draws an 8-pixel point with a four-colour texture and checks one pixel in each quarter. It does
// so with shaders on two render paths, then with the fixed-function stages, and lastly with
// sprites turned off.
TEST_F(Reports, PointSpritesRunTheirTextureOverThePoint) {
    make_device();
    // 2 × 2: red, green over blue, white.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    const D3DCOLOR texels[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
    // Copies a row at a time, 2 texels of 4 bytes, because the locked rows may be further apart
    // than 8 bytes.
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels + 2 * y, 8);
    texture->UnlockRect(0);
    use(kPassVertexShader, "ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");
    device->SetTexture(0, texture);
    // A size of 8 around pixel 20 covers 16 to 23, and the texture's middle falls between 19 and
    // 20. Pixels 17 and 22 therefore lie well inside opposite halves.
    device->SetRenderState(D3DRS_POINTSIZE, float_bits(8.0f));
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    for (bool offscreen : {false, true}) {
        // Drawn into the window and, after a texture target, into the device's own buffer.
        if (offscreen) {
            // Binding another target and then the back buffer again is enough to change where
            // later draws go; nothing is drawn into the small one.
            IDirect3DSurface9* target = nullptr;
            IDirect3DSurface9* back = nullptr;
            device->CreateRenderTarget(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr);
            device->GetRenderTarget(0, &back);
            device->SetRenderTarget(0, target);
            device->SetRenderTarget(0, back);
            // GetRenderTarget and CreateRenderTarget both handed over a reference; the device
            // keeps its own to the back buffer, which is bound again.
            back->Release();
            target->Release();
        }
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        // The vertex's own coordinate (0.9, 0.9) falls in the white texel. If sprites did not
        // replace it, all four probes would read white.
        const ClipVertex point = at_pixel(20, 20, 0.5f, kWidth, kHeight, 0.9f, 0.9f);
        ASSERT_EQ(draw(D3DPT_POINTLIST, 1, &point), D3D_OK);
        const std::vector<D3DCOLOR> pixels = read_back();
        EXPECT_EQ(pixel(pixels, 17, 17), 0xff0000u) << "top left, offscreen " << offscreen;
        EXPECT_EQ(pixel(pixels, 22, 17), 0x00ff00u) << "top right, offscreen " << offscreen;
        EXPECT_EQ(pixel(pixels, 17, 22), 0x0000ffu) << "bottom left, offscreen " << offscreen;
        EXPECT_EQ(pixel(pixels, 22, 22), 0xffffffu) << "bottom right, offscreen " << offscreen;
    }
    // The fixed-function stages sample sprites the same way.
    release_shaders();
    // Same place as the shader's point, worked out by hand in clip space: x = 40 / 64 - 1 = -0.375
    // and y = 1 - 40 / 48, about 0.167, which is pixel (20, 20).
    struct Vertex {
        float x, y, z;
        D3DCOLOR color;
        float u, v;
    } fixed_point = {20.0f * 2 / kWidth - 1, 1 - 20.0f * 2 / kHeight, 0.5f, 0xffffffff, 0.9f, 0.9f};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &fixed_point, sizeof fixed_point), D3D_OK);
    device->EndScene();
    std::vector<D3DCOLOR> pixels = read_back();
    EXPECT_EQ(pixel(pixels, 17, 17), 0xff0000u) << "fixed function, top left";
    EXPECT_EQ(pixel(pixels, 22, 22), 0xffffffu) << "fixed function, bottom right";
    EXPECT_EQ(pixel(pixels, 22, 17), 0x00ff00u) << "fixed function, top right";
    // Returns to shaders for the last check. This also binds the vertex declaration again, which
    // SetFVF had replaced.
    use(kPassVertexShader, "ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");

    // Without sprites the point takes its vertex's coordinate: the white texel.
    device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    const ClipVertex point = at_pixel(20, 20, 0.5f, kWidth, kHeight, 0.9f, 0.9f);
    ASSERT_EQ(draw(D3DPT_POINTLIST, 1, &point), D3D_OK);
    EXPECT_EQ(pixel(read_back(), 17, 17), 0xffffffu);
    device->SetTexture(0, nullptr);
    // Drops the test's reference after the device's own went with the unbinding, so no texture is
    // left alive at TearDown.
    texture->Release();
}

// Draws one triangle with three vertex colours, through shaders and through the fixed-function
// pipeline, and looks at two pixels near the second and third corners. Flat shading must show the
// first vertex's red at both; smooth shading must show mostly the nearby corner's colour.
TEST_F(Reports, FlatShadingTakesTheFirstVertexsColours) {
    make_device();
    struct Vertex {
        float x, y, z;
        D3DCOLOR color;
    };
    // Clockwise on screen: top left red, top right green, bottom left blue.
    const Vertex fixed[3] = {{-1, 1, 0.5f, 0xffff0000}, {1, 1, 0.5f, 0xff00ff00}, {-1, -1, 0.5f, 0xff0000ff}};
    // The same triangle for the shader path, with the colour as four floats in the place other
    // tests use for texture coordinates. The vertex shader passes them on to the pixel shader's
    // v0.
    const ClipVertex shaded[3] = {{-1, 1, 0.5f, 1, 1, 0, 0, 1}, {1, 1, 0.5f, 1, 0, 1, 0, 1}, {-1, -1, 0.5f, 1, 0, 0, 1, 1}};
    for (bool shader : {true, false}) {
        if (shader) {
            use(kPassVertexShader, "ps_2_0\ndcl v0\nmov oC0, v0\n");
        } else {
            // Releasing the shaders and setting a vertex format switches the draws to the
            // fixed-function pipeline; lighting is turned off so the vertex colours are used as
            // they are.
            release_shaders();
            device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            device->SetRenderState(D3DRS_LIGHTING, FALSE);
        }
        for (DWORD mode : {D3DSHADE_FLAT, D3DSHADE_GOURAUD}) {
            device->SetRenderState(D3DRS_SHADEMODE, mode);
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
            device->BeginScene();
            ASSERT_EQ(shader ? device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, shaded, sizeof(ClipVertex))
                             : device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, fixed, sizeof(Vertex)),
                      D3D_OK);
            device->EndScene();
            const std::vector<D3DCOLOR> pixels = read_back();
            // These are pixels (2, 40) and (56, 2). Blue weighs about 40 / 48 = 0.83 at the first
            // and green about 56 / 64 = 0.88 at the second, both well over the half that 0x80
            // stands for.
            const D3DCOLOR near_blue = pixel(pixels, 2, kHeight - 8), near_green = pixel(pixels, kWidth - 8, 2);
            if (mode == D3DSHADE_FLAT) {
                EXPECT_EQ(near_blue, 0xff0000u) << "shader " << shader;
                EXPECT_EQ(near_green, 0xff0000u) << "shader " << shader;
            } else {
                EXPECT_GT(near_blue & 0xff, 0x80u) << "shader " << shader;
                EXPECT_GT((near_green >> 8) & 0xff, 0x80u) << "shader " << shader;
            }
        }
    }
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
}

// Fills the screen with green under different sets of enabled planes and reads a pixel near each
// corner. A plane keeps the points where its four factors times the clip-space position add up to
// 0 or more.
TEST_F(Reports, UserClipPlanesClipInClipSpace) {
    make_device();
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    EXPECT_EQ(caps.MaxUserClipPlanes, 6u);
    use(kPassVertexShader, kConstantPixelShader);
    set_color(0, 1, 0);
    const float right_half[4] = {1, 0, 0, 0};     // keeps x >= 0
    const float bottom_half[4] = {0, -1, 0, 0};   // keeps y <= 0
    ASSERT_EQ(device->SetClipPlane(0, right_half), D3D_OK);
    // Index 3 rather than 1 leaves a gap, so the enable bits have to pick planes by index and not
    // by the order in which they were set.
    ASSERT_EQ(device->SetClipPlane(3, bottom_half), D3D_OK);
    float got[4];
    ASSERT_EQ(device->GetClipPlane(3, got), D3D_OK);
    EXPECT_EQ(got[1], -1.0f);
    // With both planes enabled a point must pass the two tests together, x >= 0 and y <= 0, which
    // leaves the bottom right quarter. With no bits set the planes stay defined but clip nothing.
    struct Case {
        DWORD enable;
        D3DCOLOR top_left, top_right, bottom_left, bottom_right;
    } cases[] = {
        {0, 0x00ff00, 0x00ff00, 0x00ff00, 0x00ff00},
        {D3DCLIPPLANE0, 0, 0x00ff00, 0, 0x00ff00},
        {D3DCLIPPLANE0 | D3DCLIPPLANE3, 0, 0, 0, 0x00ff00},
        {D3DCLIPPLANE3, 0, 0, 0x00ff00, 0x00ff00},
    };
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_CLIPPLANEENABLE, c.enable);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        ASSERT_EQ(draw_screen(), D3D_OK);
        const std::vector<D3DCOLOR> pixels = read_back();
        EXPECT_EQ(pixel(pixels, 4, 4), c.top_left) << c.enable;
        EXPECT_EQ(pixel(pixels, kWidth - 4, 4), c.top_right) << c.enable;
        EXPECT_EQ(pixel(pixels, 4, kHeight - 4), c.bottom_left) << c.enable;
        EXPECT_EQ(pixel(pixels, kWidth - 4, kHeight - 4), c.bottom_right) << c.enable;
    }
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    // Six planes are numbered 0 to 5, so 6 is the first index out of range.
    EXPECT_EQ(device->SetClipPlane(6, right_half), D3DERR_INVALIDCALL);
}

}  // namespace
