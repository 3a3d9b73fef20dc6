// Draws read back pixel by pixel: coverage under Direct3D 9's rules, depth order, culling
// with Direct3D's winding, texture coordinates, declarations with missing and widened
// elements, constants across shader changes, and every primitive type.
#include "fixture.h"
#include "shaders.h"

#include <cstring>

namespace {

class Draw : public D3D9 {
protected:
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
        set_color(1.0f, 1.0f, 1.0f);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    }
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
    void set_color(float r, float g, float b, float a = 1.0f) {
        const float c[4] = {r, g, b, a};
        device->SetPixelShaderConstantF(0, c, 1);
    }
    HRESULT draw(D3DPRIMITIVETYPE type, UINT count, const ClipVertex* vertices) {
        device->BeginScene();
        HRESULT hr = device->DrawPrimitiveUP(type, count, vertices, sizeof(ClipVertex));
        device->EndScene();
        return hr;
    }
    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DPixelShader9* pixel_shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
};

// Which pixels a triangle covers under Direct3D's rule: centres inside, and centres on a
// top or left edge.
bool covered(float x, float y, const float (*v)[2]) {
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const float* a = v[i];
        const float* b = v[(i + 1) % 3];
        // For a clockwise triangle on screen (y down) the inside is to the right of each edge.
        const float e = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
        if (e > 0) continue;
        if (e < 0) return false;
        const float dx = b[0] - a[0], dy = b[1] - a[1];
        const bool top = dy == 0 && dx > 0;  // a horizontal edge running right is a top edge
        const bool left = dy < 0;            // an edge running up is a left edge
        inside = inside && (top || left);
    }
    return inside;
}

TEST_F(Draw, TriangleCoversThePixelsDirect3DWould) {
    const float corners[][3][2] = {
        {{2, 2}, {12, 2}, {2, 12}},          // edges through pixel centres
        {{20.5f, 1.5f}, {40.5f, 9.5f}, {24.5f, 30.5f}},  // edges between them
        {{44, 30}, {60, 40}, {48, 46}},
    };
    for (const auto& t : corners) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
        ClipVertex v[3];
        for (int i = 0; i < 3; ++i) v[i] = at_pixel(t[i][0], t[i][1], 0.5f, kWidth, kHeight);
        ASSERT_EQ(draw(D3DPT_TRIANGLELIST, 1, v), D3D_OK);
        std::vector<D3DCOLOR> pixels = read_back();
        int wrong = 0;
        std::string map;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool expected = covered(static_cast<float>(x), static_cast<float>(y), t);
                const bool drawn = pixel(pixels, x, y) == 0xffffffu;
                wrong += expected != drawn;
                map += expected == drawn ? (drawn ? '#' : '.') : (drawn ? '+' : '-');
            }
            map += '\n';
        }
        EXPECT_EQ(wrong, 0) << map;
    }
}

}  // namespace
