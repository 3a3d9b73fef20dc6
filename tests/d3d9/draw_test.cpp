// Draws read back pixel by pixel: coverage under Direct3D 9's rules, depth order, culling
// with Direct3D's winding, texture coordinates, declarations with missing and widened
// elements, constants across shader changes, and every primitive type.
#include "fixture.h"
#include "shaders.h"

#include <cstring>

namespace {

// Gives each test a device with a pass-through vertex shader, a pixel shader that outputs constant
// register c0, and a declaration matching ClipVertex, over a back buffer cleared to black at depth
// 1. Tests turn pixel positions into vertices with at_pixel or quad, submit them through draw or a
// device call, and compare colours obtained from read_back. Tests that bind other shaders or
// declarations put these three back before releasing their own, and TearDown unbinds the three
// before it releases them.
class Draw : public D3D9 {
protected:
    // Base setup and make_device come first because each call below goes through device. A failed
    // ASSERT leaves only this function: googletest then skips the test body but still runs
    // TearDown, which therefore has to cope with a half-built fixture.
    void SetUp() override {
        D3D9::SetUp();
        make_device();
        std::vector<DWORD> vs = assemble(kPassVertexShader), ps = assemble(kConstantPixelShader);
        ASSERT_EQ(device->CreateVertexShader(vs.data(), &vertex_shader), D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(ps.data(), &pixel_shader), D3D_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
        device->SetVertexShader(vertex_shader);
        device->SetPixelShader(pixel_shader);
        device->SetVertexDeclaration(declaration);
        // White by default, so a test that is only about coverage can look for 0xffffff against
        // the black clear.
        set_color(1.0f, 1.0f, 1.0f);
        // A count of 0 with no rectangles clears the whole target. Depth 1 is the far end, so a
        // first draw at 0.5 passes Direct3D's default less-equal test.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    }
    // Runs even when SetUp stopped early, hence the null checks. The device drops its bindings
    // before the objects are released, and the base fixture is torn down last, in the reverse of
    // the order in SetUp.
    void TearDown() override {
        if (device) {
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            device->SetVertexDeclaration(nullptr);
        }
        if (vertex_shader) vertex_shader->Release();
        if (pixel_shader) pixel_shader->Release();
        if (declaration) declaration->Release();
        D3D9::TearDown();
    }
    // Writes one four-float register, c0, which the fixture's pixel shader returns as its colour.
    // The value is device state, so it stays in force for later draws until the next call. Alpha
    // matters only to tests that blend or use the alpha test.
    void set_color(float r, float g, float b, float a = 1.0f) {
        const float c[4] = {r, g, b, a};
        device->SetPixelShaderConstantF(0, c, 1);
    }
    // count is in primitives, not vertices: a triangle list of 2 reads six ClipVertex entries, a
    // strip of 2 reads four. The scene is opened and closed here, so callers must not already be
    // inside one. The result is kept until EndScene has run, which keeps the scene balanced even
    // when the draw fails. Drawing from memory also leaves stream 0 unset.
    HRESULT draw(D3DPRIMITIVETYPE type, UINT count, const ClipVertex* vertices) {
        device->BeginScene();
        HRESULT hr = device->DrawPrimitiveUP(type, count, vertices, sizeof(ClipVertex));
        device->EndScene();
        return hr;
    }
    // Null until created, which is how TearDown tells what SetUp managed to make.
    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DPixelShader9* pixel_shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
};

// Which pixels a triangle covers under Direct3D's rule: centres inside, and centres on a
// top or left edge.
bool covered(float x, float y, const float (*v)[2]) {
    // Stays true through edges the centre is strictly inside of; only a centre lying exactly on an
    // edge can turn it false without an immediate return.
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const float* a = v[i];
        const float* b = v[(i + 1) % 3];
        // For a clockwise triangle on screen (y down) the inside is to the right of each edge.
        const float e = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
        // For the first triangle below, edge (2,2) to (12,2) gives e = 10 * (y - 2): positive
        // below the edge, zero on row 2, negative above it.
        if (e > 0) continue;
        if (e < 0) return false;
        const float dx = b[0] - a[0], dy = b[1] - a[1];
        const bool top = dy == 0 && dx > 0;  // a horizontal edge running right is a top edge
        const bool left = dy < 0;            // an edge running up is a left edge
        // With corners (2,2), (12,2), (2,12), the centre (2,2) lies on a top edge and a left edge
        // and is covered. The centre (7,7) lies on the slanted edge, whose dy is +10, so it is
        // neither top nor left and the pixel is left out. Two triangles sharing an edge walk it in
        // opposite directions, so a centre on it goes to just one of them.
        inside = inside && (top || left);
    }
    return inside;
}

// Compares the whole back buffer with covered(), so a stray pixel far from the triangle counts as
// much as a missing one on its edge. The corners must be listed clockwise: covered() assumes it
// and default culling drops the other winding.
TEST_F(Draw, TriangleCoversThePixelsDirect3DWould) {
    const float corners[][3][2] = {
        {{2, 2}, {12, 2}, {2, 12}},          // edges through pixel centres
        {{20.5f, 1.5f}, {40.5f, 9.5f}, {24.5f, 30.5f}},  // edges between them
        {{44, 30}, {60, 40}, {48, 46}},
    };
    for (const auto& t : corners) {
        // Only colour is cleared. The triangles share depth 0.5, and an equal depth passes the
        // default less-equal test, so old depth values hide nothing.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
        ClipVertex v[3];
        for (int i = 0; i < 3; ++i) v[i] = at_pixel(t[i][0], t[i][1], 0.5f, kWidth, kHeight);
        ASSERT_EQ(draw(D3DPT_TRIANGLELIST, 1, v), D3D_OK);
        std::vector<D3DCOLOR> pixels = read_back();
        int wrong = 0;
        std::string map;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // Whole numbers are pixel centres in Direct3D 9's screen space, so x and y are
                // passed without adding a half.
                const bool expected = covered(static_cast<float>(x), static_cast<float>(y), t);
                const bool drawn = pixel(pixels, x, y) == 0xffffffu;
                wrong += expected != drawn;
                // In the failure map '#' is drawn as expected and '.' is rightly empty, while '+'
                // marks a pixel drawn that should not be and '-' one that is missing.
                map += expected == drawn ? (drawn ? '#' : '.') : (drawn ? '+' : '-');
            }
            map += '\n';
        }
        EXPECT_EQ(wrong, 0) << map;
    }
}

// A quad of two triangles from screen (x0, y0) to (x1, y1), clockwise, at depth z, with
// texture coordinates from (0, 0) to (u1, v1).
void quad(ClipVertex* v, float x0, float y0, float x1, float y1, float z, int width, int height, float u1 = 1,
          float v1 = 1) {
    v[0] = at_pixel(x0, y0, z, width, height, 0, 0);
    v[1] = at_pixel(x1, y0, z, width, height, u1, 0);
    v[2] = at_pixel(x0, y1, z, width, height, 0, v1);
    // The second triangle reuses the first one's corners exactly, so both have the same diagonal
    // and a pixel centre on it is drawn once. A gap or a double hit there would show in the
    // blending tests. Its order, bottom left, top right, bottom right, is clockwise as well.
    v[3] = v[2];
    v[4] = v[1];
    v[5] = at_pixel(x1, y1, z, width, height, u1, v1);
}

// Draws three full-screen layers in the order red 0.7, green 0.3, blue 0.5. Nearest, farthest and
// last drawn are three different layers, so the final colour tells which rule the device applied.
TEST_F(Draw, DepthTestKeepsTheNearestAndFollowsItsStates) {
    struct Case {
        const char* what;
        DWORD zenable, zwrite, zfunc;
        D3DCOLOR centre;
    } cases[] = {
        {"less-equal keeps the nearest", D3DZB_TRUE, TRUE, D3DCMP_LESSEQUAL, 0x00ff00},
        {"no depth test: the last one drawn", D3DZB_FALSE, TRUE, D3DCMP_LESSEQUAL, 0x0000ff},
        {"greater keeps the farthest", D3DZB_TRUE, TRUE, D3DCMP_GREATER, 0xff0000},
        {"no depth writes: each passes against the cleared depth", D3DZB_TRUE, FALSE, D3DCMP_LESSEQUAL, 0x0000ff},
    };
    for (const Case& c : cases) {
        // A greater test needs the buffer cleared to 0, since no layer could exceed 1. From 0, red
        // at 0.7 passes and is stored, then 0.3 and 0.5 both fail against it.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, c.zfunc == D3DCMP_GREATER ? 0.0f : 1.0f,
                      0);
        // Each case sets these three states, so none inherits a value from the case before.
        device->SetRenderState(D3DRS_ZENABLE, c.zenable);
        device->SetRenderState(D3DRS_ZWRITEENABLE, c.zwrite);
        device->SetRenderState(D3DRS_ZFUNC, c.zfunc);
        const struct {
            float z;
            float r, g, b;
        } layers[] = {{0.7f, 1, 0, 0}, {0.3f, 0, 1, 0}, {0.5f, 0, 0, 1}};
        // Under less-equal, red passes against 1, green passes against 0.7, and blue fails because
        // 0.5 is beyond 0.3. With depth writes off, blue is compared with the cleared 1 instead
        // and ends on top.
        for (const auto& layer : layers) {
            ClipVertex v[6];
            quad(v, 0, 0, kWidth, kHeight, layer.z, kWidth, kHeight);
            set_color(layer.r, layer.g, layer.b);
            ASSERT_EQ(draw(D3DPT_TRIANGLELIST, 2, v), D3D_OK);
        }
        EXPECT_EQ(pixel(read_back(), 32, 24), c.centre) << c.what;
    }
}

// Draws two triangles of opposite winding in one call, so each cull mode shows both what it keeps
// and what it drops.
TEST_F(Draw, CullModesUseDirect3DsWinding) {
    // Left: clockwise on screen, Direct3D's front face. Right: counter-clockwise.
    ClipVertex v[6] = {
        at_pixel(4, 4, 0.5f, kWidth, kHeight), at_pixel(28, 4, 0.5f, kWidth, kHeight),
        at_pixel(4, 40, 0.5f, kWidth, kHeight), at_pixel(36, 4, 0.5f, kWidth, kHeight),
        at_pixel(36, 40, 0.5f, kWidth, kHeight), at_pixel(60, 4, 0.5f, kWidth, kHeight),
    };
    // The mode names the winding that is removed: D3DCULL_CCW leaves the clockwise triangle
    // standing.
    struct Case {
        DWORD cull;
        bool clockwise_drawn, counter_clockwise_drawn;
    } cases[] = {
        {D3DCULL_CCW, true, false},
        {D3DCULL_CW, false, true},
        {D3DCULL_NONE, true, true},
    };
    // Drawn into the window's framebuffer, then, once a resize has moved the back buffer
    // offscreen, into the device's own: the winding and the place are the same.
    for (const bool resized : {false, true}) {
        if (resized) {
            // The flags make the call ignore the position and the z-order arguments, so only the
            // outer size of the window changes.
            ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER));
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        }
        for (const Case& c : cases) {
            // Contents of the back buffer are not relied on after Present; each case starts from
            // its own clear.
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
            device->SetRenderState(D3DRS_CULLMODE, c.cull);
            ASSERT_EQ(draw(D3DPT_TRIANGLELIST, 2, v), D3D_OK);
            std::vector<D3DCOLOR> pixels = read_back();
            // Pixel (8,8) lies inside the left triangle and (40,8) inside the right one. Row 44 is
            // below both, as they end at row 40, so a lit pixel there means the image was moved.
            EXPECT_EQ(pixel(pixels, 8, 8) != 0, c.clockwise_drawn) << c.cull << " resized " << resized;
            EXPECT_EQ(pixel(pixels, 40, 8) != 0, c.counter_clockwise_drawn) << c.cull << " resized " << resized;
            EXPECT_EQ(pixel(pixels, 8, 44), 0u) << c.cull << " resized " << resized;
        }
    }
}

// Checks both the texel order in memory and the half-pixel offset between Direct3D 9's pixel
// centres and texel centres, by giving each texel a colour that names its column and row.
TEST_F(Draw, TextureCoordinateOriginIsTheFirstTexelOfTheFirstRow) {
    // A 4 × 4 texture whose texels all differ; point sampling and wrapping by default.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Red grows with x and green with y: texel (1,2) has red 80 and green 140, which makes
    // 0xff508c80. The largest value is 3 * 60 + 20 = 200, so no channel spills into the next.
    auto texel = [](int x, int y) { return static_cast<D3DCOLOR>(0xff000000 | (x * 60 + 20) << 16 | (y * 60 + 20) << 8 | 0x80); };
    // Rows are found through Pitch, in bytes, because a locked row may be longer than its four
    // texels.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = texel(x, y);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

    IDirect3DPixelShader9* sampling = nullptr;
    std::vector<DWORD> ps = assemble("ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");
    ASSERT_EQ(device->CreatePixelShader(ps.data(), &sampling), D3D_OK);
    device->SetPixelShader(sampling);
    device->SetTexture(0, texture);
    // Texels map onto pixels when the quad's corners are half a pixel up and left of the
    // first pixel's centre. The second quad repeats the texture twice over 8 pixels.
    ClipVertex v[12];
    // Pixel x samples u = (x + 0.5) / 8. For x = 3 that is 0.4375, or 1.75 texels, so texel 1 is
    // read, the same as x / 2.
    quad(v, -0.5f, -0.5f, 7.5f, 7.5f, 0.5f, kWidth, kHeight);
    // Coordinates up to 2 over 8 pixels give one texel per pixel and rely on wrapping. At x = 5, u
    // is 1.375, which wraps to 0.375, or 1.5 texels, so texel 1 is read again, as x % 4 says.
    quad(v + 6, 15.5f, -0.5f, 23.5f, 7.5f, 0.5f, kWidth, kHeight, 2, 2);
    ASSERT_EQ(draw(D3DPT_TRIANGLELIST, 4, v), D3D_OK);
    std::vector<D3DCOLOR> pixels = read_back();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(pixel(pixels, x, y), texel(x / 2, y / 2) & 0xffffff) << x << "," << y;
            EXPECT_EQ(pixel(pixels, 16 + x, y), texel(x % 4, y % 4) & 0xffffff) << x << "," << y;
        }
    }
    // The texture and shader are unbound before their release, and the fixture's shader goes back
    // in place for TearDown.
    device->SetTexture(0, nullptr);
    device->SetPixelShader(pixel_shader);
    sampling->Release();
    texture->Release();
}

// With no pixel shader set, the fixed-function texture stages compute the colour. The vertex
// shader copies c0 to oD0, so the diffuse input is the same at each vertex and one pixel is enough
// to check.
TEST_F(Draw, WithoutAPixelShaderTheFirstStageModulatesItsTexture) {
    IDirect3DVertexShader9* vs = nullptr;
    std::vector<DWORD> code = assemble("vs_2_0\ndcl_position v0\ndcl_texcoord v1\nmov oPos, v0\nmov oT0, v1\nmov oD0, c0\n");
    ASSERT_EQ(device->CreateVertexShader(code.data(), &vs), D3D_OK);
    const float diffuse[4] = {0.5f, 1.0f, 0.25f, 1.0f};
    device->SetVertexShaderConstantF(0, diffuse, 1);
    device->SetVertexShader(vs);
    device->SetPixelShader(nullptr);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<D3DCOLOR*>(locked.pBits) = 0xff80ff40;
    texture->UnlockRect(0);
    ClipVertex v[6];
    quad(v, 0, 0, kWidth, kHeight, 0.5f, kWidth, kHeight);
    struct Step {
        bool texture;
        DWORD colorop;
        D3DCOLOR expected;
    } steps[] = {
        {false, D3DTOP_MODULATE, 0x80ff40},   // no texture: the diffuse colour
        {true, D3DTOP_MODULATE, 0x40ff10},    // the texture times the diffuse colour
        {true, D3DTOP_DISABLE, 0x80ff40},     // a disabled stage passes the diffuse colour on
    };
    // No clear is needed between steps: the quad covers the target, and its repeated depth of 0.5
    // passes less-equal.
    for (const Step& step : steps) {
        device->SetTexture(0, step.texture ? texture : nullptr);
        device->SetTextureStageState(0, D3DTSS_COLOROP, step.colorop);
        ASSERT_EQ(draw(D3DPT_TRIANGLELIST, 2, v), D3D_OK);
        // Modulating multiplies channel by channel: red 0.5 * 0.5 gives 0x40, green stays full,
        // and blue 0.25 * 0.25 gives 0x10. The tolerance of 1 is there because 0.5 * 255 = 127.5
        // can round either way.
        EXPECT_TRUE(near_color(pixel(read_back(), 5, 5), step.expected, 1)) << std::hex << pixel(read_back(), 5, 5);
    }
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTexture(0, nullptr);
    device->SetVertexShader(vertex_shader);
    device->SetPixelShader(pixel_shader);
    texture->Release();
    vs->Release();
}

// Fills a system-memory texture by locking it, moves it to the default pool with UpdateTexture,
// and samples the result. The refused calls come before the valid copy, so the pixels at the end
// also show that they did not spoil the source.
TEST_F(Draw, UpdateTextureCopiesSystemMemoryIntoTheDefaultPool) {
    IDirect3DTexture9* staging = nullptr;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DTexture9* other = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &other, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // not dynamic
    ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const D3DCOLOR texels[2][2] = {{0xffff0000, 0xff00ff00}, {0xff0000ff, 0xffffffff}};
    // Each row is 8 bytes, two texels of 4, and is copied separately because Pitch may be larger
    // than that.
    for (int y = 0; y < 2; ++y) std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels[y], 8);
    staging->UnlockRect(0);
    EXPECT_EQ(device->UpdateTexture(staging, other), D3DERR_INVALIDCALL);  // another size
    EXPECT_EQ(device->UpdateTexture(texture, staging), D3DERR_INVALIDCALL);  // the wrong way
    EXPECT_EQ(device->SetTexture(0, staging), D3DERR_INVALIDCALL);  // system memory is not sampled
    ASSERT_EQ(device->UpdateTexture(staging, texture), D3D_OK);

    IDirect3DPixelShader9* sampling = nullptr;
    std::vector<DWORD> ps = assemble("ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");
    ASSERT_EQ(device->CreatePixelShader(ps.data(), &sampling), D3D_OK);
    device->SetPixelShader(sampling);
    device->SetTexture(0, texture);
    ClipVertex v[6];
    // The 2 × 2 texture is spread over 4 × 4 pixels, two per texel each way: pixel 3 samples u =
    // 3.5 / 4 = 0.875, or 1.75 texels, so texel 1.
    quad(v, -0.5f, -0.5f, 3.5f, 3.5f, 0.5f, kWidth, kHeight);
    ASSERT_EQ(draw(D3DPT_TRIANGLELIST, 2, v), D3D_OK);
    std::vector<D3DCOLOR> pixels = read_back();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixel(pixels, x, y), texels[y / 2][x / 2] & 0xffffff) << x << "," << y;
    device->SetTexture(0, nullptr);
    device->SetPixelShader(pixel_shader);
    sampling->Release();
    staging->Release();
    texture->Release();
    other->Release();
}

// Makes the filled-in components visible as colour. Red comes from the missing input's w, green
// from the position's w and blue from the position's z, so the defaults 1, 1 and 0 give yellow; a
// wrong default changes its own channel.
TEST_F(Draw, MissingElementsReadZeroZeroZeroOneAndFloat2Widens) {
    // Position comes as FLOAT2, so z = 0 and w = 1; the colour input is not in the
    // declaration at all, so it reads (0, 0, 0, 1).
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* narrow = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &narrow), D3D_OK);
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    std::vector<DWORD> vs_code = assemble(
        "vs_2_0\ndcl_position v0\ndcl_color v1\n"
        "mov oPos, v0\n"
        "mov r0, v1.wzyx\n"          // (1, 0, 0, 0) when v1 is (0, 0, 0, 1)
        "add r0.y, r0.y, v0.w\n"     // + w = 1
        "add r0.z, r0.z, v0.z\n"     // + z = 0
        "mov oD0, r0\n");
    std::vector<DWORD> ps_code = assemble("ps_2_0\ndcl v0\nmov oC0, v0\n");
    ASSERT_EQ(device->CreateVertexShader(vs_code.data(), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(ps_code.data(), &ps), D3D_OK);
    device->SetVertexDeclaration(narrow);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    // These are clip-space corners in strip order: top left, top right, bottom left, bottom right.
    // The first triangle is clockwise, and the strip's alternating winding makes the second a
    // front face too, so default culling keeps both.
    const float positions[][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    device->BeginScene();
    // Called directly rather than through draw(), whose stride is that of ClipVertex; here a
    // vertex is just two floats, 8 bytes.
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, positions, sizeof positions[0]), D3D_OK);
    device->EndScene();
    std::vector<D3DCOLOR> pixels = read_back();
    // The two opposite corners lie in different triangles of the strip, so both triangles are
    // checked.
    EXPECT_EQ(pixel(pixels, 0, 0), 0xffff00u);
    EXPECT_EQ(pixel(pixels, kWidth - 1, kHeight - 1), 0xffff00u);
    device->SetVertexDeclaration(declaration);
    device->SetVertexShader(vertex_shader);
    device->SetPixelShader(pixel_shader);
    vs->Release();
    ps->Release();
    narrow->Release();
}

// Runs one quad per element type, with a new declaration and a new buffer for stream 1 each time,
// while shaders and positions stay bound. The shader drops y to make room for w, so y is not
// checked; types without a w show full green, from the default of 1.
TEST_F(Draw, EveryDeclarationTypeReachesTheShaderAsDirect3DConvertsIt) {
    // Positions from stream 0; the element under test from stream 1, whose x, w and z the
    // shader writes as red, green and blue.
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    std::vector<DWORD> vs_code = assemble(
        "vs_2_0\ndcl_position v0\ndcl_color v1\nmov oPos, v0\nmov r0, v1\nmov r0.y, v1.w\nmov oD0, r0\n");
    std::vector<DWORD> ps_code = assemble("ps_2_0\ndcl v0\nmov oC0, v0\n");
    ASSERT_EQ(device->CreateVertexShader(vs_code.data(), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(ps_code.data(), &ps), D3D_OK);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    const float positions[][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    IDirect3DVertexBuffer9* position_buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof positions, 0, 0, D3DPOOL_MANAGED, &position_buffer, nullptr), D3D_OK);
    void* data = nullptr;
    // An offset and size of 0 lock the whole buffer.
    position_buffer->Lock(0, 0, &data, 0);
    std::memcpy(data, positions, sizeof positions);
    position_buffer->Unlock();
    device->SetStreamSource(0, position_buffer, 0, sizeof positions[0]);

    struct Case {
        const char* what;
        BYTE type;
        BYTE bytes[16];
        D3DCOLOR expected;
    } cases[] = {
        {"D3DCOLOR", D3DDECLTYPE_D3DCOLOR, {0x80, 0x40, 0x20, 0xff}, 0x20ff80},  // b, g, r, a in memory
        {"UBYTE4N", D3DDECLTYPE_UBYTE4N, {0x20, 0x40, 0x80, 0xff}, 0x20ff80},
        {"UBYTE4", D3DDECLTYPE_UBYTE4, {1, 0, 0, 0}, 0xff0000},
        {"SHORT2N widened", D3DDECLTYPE_SHORT2N, {0x00, 0x40, 0, 0}, 0x80ff00},
        {"SHORT4", D3DDECLTYPE_SHORT4, {0, 0, 0, 0, 1, 0, 0, 0}, 0x0000ff},
        {"USHORT2N", D3DDECLTYPE_USHORT2N, {0x00, 0x80, 0, 0}, 0x80ff00},
        {"FLOAT16_2", D3DDECLTYPE_FLOAT16_2, {0x00, 0x38, 0, 0}, 0x80ff00},
        {"UDEC3 has w = 1", D3DDECLTYPE_UDEC3, {1, 0, 0, 0}, 0xffff00},
        {"DEC3N has w = 1", D3DDECLTYPE_DEC3N, {0xff, 0x01, 0, 0}, 0xffff00},
        {"FLOAT1", D3DDECLTYPE_FLOAT1, {0x00, 0x00, 0x00, 0x3f}, 0x80ff00},
        {"FLOAT3", D3DDECLTYPE_FLOAT3, {0, 0, 0x80, 0x3e, 0, 0, 0x10, 0x41, 0, 0, 0x80, 0x3f}, 0x40ffff},
    };
    for (const Case& c : cases) {
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {1, 0, c.type, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            D3DDECL_END(),
        };
        IDirect3DVertexDeclaration9* typed = nullptr;
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &typed), D3D_OK) << c.what;
        IDirect3DVertexBuffer9* values = nullptr;
        ASSERT_EQ(device->CreateVertexBuffer(4 * 16, 0, 0, D3DPOOL_MANAGED, &values, nullptr), D3D_OK);
        values->Lock(0, 0, &data, 0);
        // The four vertices get identical bytes, so interpolation leaves the value constant over
        // the quad and the choice of pixel does not matter.
        for (int i = 0; i < 4; ++i) std::memcpy(static_cast<BYTE*>(data) + 16 * i, c.bytes, 16);
        values->Unlock();
        // The stride is 16 for each type, however short the element; the declaration decides how
        // many of those bytes are read.
        device->SetStreamSource(1, values, 0, 16);
        device->SetVertexDeclaration(typed);
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        device->EndScene();
        const D3DCOLOR got = pixel(read_back(), 10, 10);
        EXPECT_TRUE(near_color(got, c.expected, 1)) << c.what << ": " << std::hex << got;
        // Stream 1 is emptied before its buffer is released, so the next case cannot draw from the
        // old one.
        device->SetStreamSource(1, nullptr, 0, 0);
        values->Release();
        typed->Release();
    }
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetVertexDeclaration(declaration);
    device->SetVertexShader(vertex_shader);
    device->SetPixelShader(pixel_shader);
    position_buffer->Release();
    vs->Release();
    ps->Release();
}

// Sets c0 to green once and then only switches shaders. Each draw shows what the bound shader sees
// in c0, and the final read shows what the device itself still holds.
TEST_F(Draw, ConstantsAreDeviceStateThatOutlivesShaderChanges) {
    IDirect3DPixelShader9* other = nullptr;
    IDirect3DPixelShader9* defining = nullptr;
    std::vector<DWORD> other_code = assemble("ps_2_0\nmov r0, c0\nmov oC0, r0\n");
    std::vector<DWORD> defining_code = assemble("ps_2_0\ndef c0, 0, 0, 1, 1\nmov oC0, c0\n");
    ASSERT_EQ(device->CreatePixelShader(other_code.data(), &other), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(defining_code.data(), &defining), D3D_OK);
    ClipVertex v[6];
    quad(v, 0, 0, kWidth, kHeight, 0.5f, kWidth, kHeight);
    struct Step {
        IDirect3DPixelShader9* shader;
        D3DCOLOR expected;
    } steps[] = {
        {other, 0x00ff00},          // set before the shader was bound
        {pixel_shader, 0x00ff00},   // another shader reads the same register
        {defining, 0x0000ff},       // def overrides the register in its own shader …
        {other, 0x00ff00},          // … and leaves the device's register as it was
    };
    // The one write to c0 in this test. Repeating it inside the loop would hide a shader change
    // that lost or overwrote the register.
    set_color(0, 1, 0);
    for (const Step& step : steps) {
        device->SetPixelShader(step.shader);
        ASSERT_EQ(draw(D3DPT_TRIANGLELIST, 2, v), D3D_OK);
        EXPECT_EQ(pixel(read_back(), 10, 10), step.expected);
    }
    float read[4] = {};
    // Reads the register back from the device after the shader with its own def has been used:
    // green must still be 1, not the 0 of that def.
    ASSERT_EQ(device->GetPixelShaderConstantF(0, read, 1), D3D_OK);
    EXPECT_EQ(read[1], 1.0f);
    device->SetPixelShader(pixel_shader);
    other->Release();
    defining->Release();
}

// Goes through the six primitive types with DrawPrimitive, then draws the square with
// DrawIndexedPrimitive for 16-bit and 32-bit indices. Each draw is checked by pixels it should
// light and pixels it should leave black, the latter catching a wrong start vertex or primitive
// count.
TEST_F(Draw, EveryPrimitiveTypeDrawsFromBuffers) {
    // Vertices in a buffer, drawn from an offset start vertex, and through indices of both
    // sizes with a base vertex.
    std::vector<ClipVertex> vertices = {
        at_pixel(0, 0, 0.5f, kWidth, kHeight),  // never drawn: the draws start further on
        // Lines through pixel centres, then the corners of the square 3.5 … 20.5.
        at_pixel(3, 3, 0.5f, kWidth, kHeight), at_pixel(10, 3, 0.5f, kWidth, kHeight),
        at_pixel(10, 12, 0.5f, kWidth, kHeight), at_pixel(3.5f, 3.5f, 0.5f, kWidth, kHeight),
        at_pixel(20.5f, 3.5f, 0.5f, kWidth, kHeight), at_pixel(20.5f, 20.5f, 0.5f, kWidth, kHeight),
        at_pixel(3.5f, 20.5f, 0.5f, kWidth, kHeight),
    };
    IDirect3DVertexBuffer9* buffer = nullptr;
    const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(ClipVertex));
    ASSERT_EQ(device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices.data(), bytes);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    device->SetStreamSource(0, buffer, 0, sizeof(ClipVertex));

    // start is a vertex number and count a number of primitives. The triangle list from 5 uses
    // vertices 5, 6 and 7, the half of the square with x + y above 24: (15,10) is in and (5,10) is
    // out. The line strip is probed at (10,7), on its second segment, so drawing just the first
    // would fail.
    struct Case {
        D3DPRIMITIVETYPE type;
        UINT start, count;
        int x, y;  // a pixel the draw covers
        int off_x, off_y;  // a pixel it does not
    } cases[] = {
        {D3DPT_POINTLIST, 1, 2, 3, 3, 4, 4},
        {D3DPT_LINELIST, 1, 1, 6, 3, 6, 4},
        {D3DPT_LINESTRIP, 1, 2, 10, 7, 11, 7},
        {D3DPT_TRIANGLELIST, 5, 1, 15, 10, 5, 10},
        {D3DPT_TRIANGLESTRIP, 4, 2, 12, 12, 3, 3},
        {D3DPT_TRIANGLEFAN, 4, 2, 12, 12, 3, 3},
    };
    for (const Case& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitive(c.type, c.start, c.count), D3D_OK) << c.type;
        device->EndScene();
        std::vector<D3DCOLOR> pixels = read_back();
        // For the strip and the fan, (12,12) sits exactly on the edge from vertex 6 to vertex 4.
        // In the triangle 4, 5, 6 that edge runs up, so it is a left edge and the pixel is
        // covered.
        EXPECT_EQ(pixel(pixels, c.x, c.y), 0xffffffu) << c.type;
        EXPECT_EQ(pixel(pixels, c.off_x, c.off_y), 0u) << c.type;
        // Vertex 0 is the only one at this pixel, so a lit (0,0) would mean the start vertex was
        // ignored.
        EXPECT_EQ(pixel(pixels, 0, 0), 0u) << c.type;
    }

    // The two triangles of the square, through indices relative to vertex 4.
    const WORD small[] = {0, 1, 3, 1, 2, 3};
    // The same six indices as above in 32 bits; with the base of 4 they name vertices 4, 5, 7 and
    // 5, 6, 7, both clockwise.
    const DWORD large[] = {0, 1, 3, 1, 2, 3};
    for (D3DFORMAT format : {D3DFMT_INDEX16, D3DFMT_INDEX32}) {
        const UINT size = format == D3DFMT_INDEX16 ? sizeof small : sizeof large;
        IDirect3DIndexBuffer9* indices = nullptr;
        ASSERT_EQ(device->CreateIndexBuffer(size, 0, format, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
        ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
        // The cast gives both arms of the conditional a common type, as pointers to WORD and DWORD
        // have none of their own.
        std::memcpy(data, format == D3DFMT_INDEX16 ? static_cast<const void*>(small) : large, size);
        indices->Unlock();
        device->SetIndices(indices);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
        device->BeginScene();
        // The arguments after the type are base vertex 4, lowest index 0, 4 vertices, first index
        // 0 and 2 triangles. Without the base, the indices would reach vertices 0 to 3, which end
        // at (10,12), and pixel (20,20) would stay black.
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
        device->EndScene();
        std::vector<D3DCOLOR> pixels = read_back();
        EXPECT_EQ(pixel(pixels, 4, 4), 0xffffffu) << format;
        EXPECT_EQ(pixel(pixels, 20, 20), 0xffffffu) << format;
        EXPECT_EQ(pixel(pixels, 21, 21), 0u) << format;
        device->SetIndices(nullptr);
        indices->Release();
    }
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}

// Direct3D 9 clears stream 0 after a draw from user memory. The test binds a buffer first, draws
// from its own array, and then asks the device what is still bound.
TEST_F(Draw, DrawsFromMemoryLeaveStreamZeroEmpty) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(256, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    device->SetStreamSource(0, buffer, 0, sizeof(ClipVertex));
    ClipVertex v[3] = {at_pixel(0, 0, 0.5f, kWidth, kHeight), at_pixel(30, 0, 0.5f, kWidth, kHeight),
                       at_pixel(0, 30, 0.5f, kWidth, kHeight)};
    const WORD indices[] = {0, 1, 2};
    device->BeginScene();
    // The bound buffer was never filled, so the white pixel at (5,5) has to come from the array
    // passed here.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, v, sizeof v[0]),
              D3D_OK);
    device->EndScene();
    EXPECT_EQ(pixel(read_back(), 5, 5), 0xffffffu);
    // Preset to values the query must replace: a call that wrote nothing would leave the buffer
    // and a stride of 1, and fail the checks.
    IDirect3DVertexBuffer9* bound = buffer;
    UINT offset = 1, stride = 1;
    ASSERT_EQ(device->GetStreamSource(0, &bound, &offset, &stride), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(stride, 0u);
    // A count of 0 means this was the last reference, so neither the device's binding nor the
    // query above still holds one.
    EXPECT_EQ(buffer->Release(), 0u);
}

// Each case sets a few render states, draws one quad and checks one pixel, then puts those states
// back. The quad's colour is 0x8040ff with alpha 0.5, so the expected values follow from that and
// the background.
TEST_F(Draw, RasterStatesApplyAtDrawTime) {
    // A quad of (0.5, 0.25, 1, 0.5) over a background of 0x204080, cleared with alpha 0,
    // which a back buffer without alpha does not keep.
    struct Case {
        const char* what;
        std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> states;
        int x, y;
        D3DCOLOR expected;
    } cases[] = {
        {"nothing set", {}, 20, 20, 0x8040ff},
        {"alpha blending",
         {{D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}},
         20, 20, 0x5040c0},
        {"additive blending", {{D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ONE}},
         20, 20, 0xa080ff},
        {"reverse subtraction",
         {{D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ONE},
          {D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT}},
         20, 20, 0x000000},
        {"destination alpha of a back buffer without alpha is 1",
         {{D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_ZERO}, {D3DRS_DESTBLEND, D3DBLEND_DESTALPHA}}, 20, 20,
         0x204080},
        {"both-source-alpha factors", {{D3DRS_ALPHABLENDENABLE, TRUE}, {D3DRS_SRCBLEND, D3DBLEND_BOTHSRCALPHA}}, 20, 20,
         0x5040c0},
        {"red and blue written", {{D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_BLUE}}, 20, 20,
         (0x8040ff & 0xff00ff) | 0x004000},
        {"alpha test fails", {{D3DRS_ALPHATESTENABLE, TRUE}, {D3DRS_ALPHAFUNC, D3DCMP_GREATER}, {D3DRS_ALPHAREF, 0x90}},
         20, 20, 0x204080},
        {"alpha test passes", {{D3DRS_ALPHATESTENABLE, TRUE}, {D3DRS_ALPHAFUNC, D3DCMP_LESS}, {D3DRS_ALPHAREF, 0x90}},
         20, 20, 0x8040ff},
        {"alpha test off", {{D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_ALPHAFUNC, D3DCMP_NEVER}}, 20, 20, 0x8040ff},
        {"outside the scissor rectangle", {{D3DRS_SCISSORTESTENABLE, TRUE}}, 20, 20, 0x204080},
        {"inside the scissor rectangle", {{D3DRS_SCISSORTESTENABLE, TRUE}}, 8, 8, 0x8040ff},
        {"wireframe leaves the inside", {{D3DRS_FILLMODE, D3DFILL_WIREFRAME}}, 20, 30, 0x204080},
    };
    const RECT scissor = {0, 0, 16, 16};
    // Set once for the whole test; it has no effect until a case turns on the scissor test.
    device->SetScissorRect(&scissor);
    // Alpha 0.5 drives the blending: red becomes 0.5 * 0x80 + 0.5 * 0x20 = 0x50. In the alpha test
    // it counts as about 0x80, below the reference 0x90, so greater fails and less passes. Adding
    // blue, 0xff + 0x80, saturates at 0xff, and the reverse subtraction, destination minus source,
    // stops at 0.
    set_color(0.5f, 0.25f, 1.0f, 0.5f);
    for (const Case& c : cases) {
        // The states of the last case are back at their defaults here. That matters for the
        // scissor test, which in Direct3D 9 limits Clear as well.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00204080, 1.0f, 0);
        for (const auto& [state, value] : c.states) device->SetRenderState(state, value);
        ClipVertex v[6];
        // The quad's diagonal runs from (50,2) to (2,40) and crosses column 20 near row 26, so the
        // wireframe probe at (20,30) is clear of it and of the outer edges.
        quad(v, 2, 2, 50, 40, 0.5f, kWidth, kHeight);
        ASSERT_EQ(draw(D3DPT_TRIANGLELIST, 2, v), D3D_OK);
        EXPECT_TRUE(near_color(pixel(read_back(), c.x, c.y), c.expected)) << c.what << ": " << std::hex
                                                                           << pixel(read_back(), c.x, c.y);
        // Back to the defaults for the next case.
        for (const auto& [state, value] : c.states) {
            // defaults and names run in parallel, matched by index. A state used in a case but
            // absent from both would keep its value and leak into the following cases, so a new
            // case may need an entry in each.
            DWORD defaults[] = {FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, 0xf, FALSE, D3DCMP_ALWAYS, 0,
                                FALSE, D3DFILL_SOLID};
            D3DRENDERSTATETYPE names[] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_BLENDOP,
                                          D3DRS_COLORWRITEENABLE, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC,
                                          D3DRS_ALPHAREF, D3DRS_SCISSORTESTENABLE, D3DRS_FILLMODE};
            for (size_t i = 0; i < std::size(names); ++i)
                if (names[i] == state) device->SetRenderState(state, defaults[i]);
            (void)value;
        }
    }
}

// Uses coordinates outside 0 to 1 to tell the addressing modes apart with point sampling, then
// stays inside that range to check linear filtering.
TEST_F(Draw, SamplerStatesChooseAddressingAndFiltering) {
    // A 2 × 1 texture, black then white, stretched over 16 pixels with coordinates
    // running from -1 to 2.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    static_cast<BYTE*>(locked.pBits)[0] = 0x00;
    static_cast<BYTE*>(locked.pBits)[1] = 0xff;
    texture->UnlockRect(0);
    IDirect3DPixelShader9* sampling = nullptr;
    std::vector<DWORD> ps = assemble("ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");
    ASSERT_EQ(device->CreatePixelShader(ps.data(), &sampling), D3D_OK);
    device->SetPixelShader(sampling);
    device->SetTexture(0, texture);
    struct Case {
        DWORD address, filter;
        // The quad spans u = -1 to 2 over 16 pixels, so pixel x has u = -1 + 3 * (x + 0.5) / 16.
        // At pixel 3, -0.34 wraps to 0.66, white, but clamps to 0 and mirrors to 0.34, both black.
        // At pixel 14, 1.72 wraps to 0.72 and clamps to 1, both white, but mirrors to 0.28, black.
        D3DCOLOR at[4];  // pixels 3, 6, 9 and 14: u = -0.34, 0.22, 0.78, 1.72
    } cases[] = {
        {D3DTADDRESS_WRAP, D3DTEXF_POINT, {0xffffff, 0x000000, 0xffffff, 0xffffff}},
        {D3DTADDRESS_CLAMP, D3DTEXF_POINT, {0x000000, 0x000000, 0xffffff, 0xffffff}},
        {D3DTADDRESS_MIRROR, D3DTEXF_POINT, {0x000000, 0x000000, 0xffffff, 0x000000}},
    };
    for (const Case& c : cases) {
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, c.address);
        // The magnification filter is the one that counts, since a pixel step covers less than one
        // texel: 3 / 16 of the texture's 2 texels is 0.375.
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, c.filter);
        // Cleared to grey, so a pixel the quad missed matches neither black nor white.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff808080, 1.0f, 0);
        ClipVertex v[4] = {at_pixel(-0.5f, -0.5f, 0.5f, kWidth, kHeight, -1, 0),
                           at_pixel(15.5f, -0.5f, 0.5f, kWidth, kHeight, 2, 0),
                           at_pixel(-0.5f, 1.5f, 0.5f, kWidth, kHeight, -1, 1),
                           at_pixel(15.5f, 1.5f, 0.5f, kWidth, kHeight, 2, 1)};
        ASSERT_EQ(draw(D3DPT_TRIANGLESTRIP, 2, v), D3D_OK);
        std::vector<D3DCOLOR> pixels = read_back();
        const int xs[4] = {3, 6, 9, 14};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel(pixels, xs[i], 0), c.at[i]) << c.address << " pixel " << xs[i];
    }
    // Linear filtering between the two texels gives grey in the middle of the texture.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    // Pixel 8 has u = 8.5 / 16 = 0.53, which is 0.5625 of the way from the first texel's centre to
    // the second's, or about 0x8f. That lies within the tolerance of 12 around 0x87.
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    ClipVertex v[4] = {at_pixel(-0.5f, -0.5f, 0.5f, kWidth, kHeight, 0, 0),
                       at_pixel(15.5f, -0.5f, 0.5f, kWidth, kHeight, 1, 0),
                       at_pixel(-0.5f, 1.5f, 0.5f, kWidth, kHeight, 0, 1),
                       at_pixel(15.5f, 1.5f, 0.5f, kWidth, kHeight, 1, 1)};
    ASSERT_EQ(draw(D3DPT_TRIANGLESTRIP, 2, v), D3D_OK);
    EXPECT_TRUE(near_color(pixel(read_back(), 8, 0), 0x878787, 12)) << std::hex << pixel(read_back(), 8, 0);
    device->SetTexture(0, nullptr);
    device->SetPixelShader(pixel_shader);
    sampling->Release();
    texture->Release();
}

// Walks through the calls a draw must refuse, one missing condition at a time. Order matters: the
// first call runs before BeginScene, and the declaration is removed last because the earlier calls
// need it in place to fail for their own reason.
TEST_F(Draw, DrawsNeedAScene) {
    // Zeroed vertices are enough, because these tests look at return codes and not at pixels.
    ClipVertex v[3] = {};
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]), D3DERR_INVALIDCALL);
    device->BeginScene();
    // Direct3D 9 numbers its primitive types from 1 to 6, so 7 is the first value past the end.
    EXPECT_EQ(device->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(7), 1, v, sizeof v[0]), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, sizeof v[0]), D3DERR_INVALIDCALL);
    // A stream left empty reads as elements the declaration lacks: the draw is made.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);  // no indices
    // With neither a declaration nor a vertex format set, the device cannot tell how to read the
    // vertices. TearDown sets the declaration to null again, which does no harm.
    device->SetVertexDeclaration(nullptr);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof v[0]), D3DERR_INVALIDCALL);
    device->EndScene();
}

}  // namespace
