// Pre-transformed vertices (D3DFVF_XYZRHW), as 2D overlays and sprites draw them: screen
// positions in pixels with pixel centres at integer coordinates, depth as given, no
// transform and no lighting.
#include "fixture.h"

namespace {

struct ScreenVertex {
    FLOAT x, y, z, rhw;
    DWORD color;
};
const DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

class PreTransformed : public FixedFunction {
protected:
    void rectangle(float left, float top, float right, float bottom, float z, DWORD color) {
        ScreenVertex quad[] = {{left, top, z, 1, color}, {right, top, z, 1, color}, {left, bottom, z, 1, color},
                               {right, bottom, z, 1, color}};
        device->SetFVF(kScreenFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    }
};

TEST_F(PreTransformed, ARectangleCoversThePixelCentresInsideIt) {
    // Lighting is on by default: it does not touch pre-transformed vertices.
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    rectangle(10.0f, 20.0f, 30.0f, 24.0f, 0.5f, D3DCOLOR_XRGB(255, 255, 0));
    device->EndScene();
    std::vector<D3DCOLOR> pixels = frame();
    struct Probe {
        int x, y;
        bool covered;
    } probes[] = {{10, 20, true}, {29, 23, true}, {9, 20, false}, {30, 20, false}, {10, 19, false}, {10, 24, false}};
    for (const Probe& p : probes)
        EXPECT_EQ(at(pixels, p.x, p.y), p.covered ? 0xffff00u : 0u) << p.x << ", " << p.y;
}

TEST_F(PreTransformed, ScreenPositionsIgnoreTheViewportButAreClippedToIt) {
    // Cleared first: a clear is limited to the viewport.
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    D3DVIEWPORT9 viewport = {32, 0, 32, 64, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    device->BeginScene();
    rectangle(-0.5f, -0.5f, 47.5f, 63.5f, 0.5f, D3DCOLOR_XRGB(0, 255, 0));
    device->EndScene();
    std::vector<D3DCOLOR> pixels = frame();
    EXPECT_EQ(at(pixels, 20, 32), 0u);  // left of the viewport
    EXPECT_TRUE(Near(at(pixels, 40, 32), 0x00ff00));
    EXPECT_EQ(at(pixels, 50, 32), 0u);  // right of the rectangle
}

TEST_F(PreTransformed, TheirDepthIsTestedAsGiven) {
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    rectangle(-0.5f, -0.5f, 40.0f, 63.5f, 0.3f, D3DCOLOR_XRGB(255, 0, 0));
    rectangle(24.0f, -0.5f, 63.5f, 63.5f, 0.6f, D3DCOLOR_XRGB(0, 0, 255));
    device->EndScene();
    std::vector<D3DCOLOR> pixels = frame();
    EXPECT_TRUE(Near(at(pixels, 30, 32), 0xff0000));  // the nearer one stays in front
    EXPECT_TRUE(Near(at(pixels, 50, 32), 0x0000ff));
}

TEST_F(PreTransformed, ColoursInterpolateWithPerspectiveByRhw) {
    // A left edge at 1/w = 1 and a right edge at 1/w = 0.25: the colour's halfway point lies
    // where the screen-space weight is w-corrected, at 1 / (1 + 4) of the way across.
    ScreenVertex quad[] = {{-0.5f, -0.5f, 0.5f, 1.0f, D3DCOLOR_XRGB(0, 0, 0)},
                           {63.5f, -0.5f, 0.5f, 0.25f, D3DCOLOR_XRGB(255, 255, 255)},
                           {-0.5f, 63.5f, 0.5f, 1.0f, D3DCOLOR_XRGB(0, 0, 0)},
                           {63.5f, 63.5f, 0.5f, 0.25f, D3DCOLOR_XRGB(255, 255, 255)}};
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(kScreenFvf);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    device->EndScene();
    // At screen fraction s = 0.5 the perspective-correct weight is 0.25 s / (0.25 s + (1 - s)).
    const float s = 32.5f / 64.0f, t = 0.25f * s / (0.25f * s + (1.0f - s));
    EXPECT_TRUE(Near(at(frame(), 32, 32), Rgb(t, t, t), 4));
}

}  // namespace
