// ID3DXLine on a real device, pixels read back: widths about the strip in Direct3D 9's pixel
// centres, a blended colour, the stipple pattern, DrawTransform through a matrix, the state
// put back after End, and the calls it refuses.
#include <gtest/gtest.h>

#include "test_window.h"

#include <d3d9.h>
#include <d3dx9.h>
#include <orv_d3d9.h>

#include <vector>

namespace {

class Lines : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(test_window.handle, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        ASSERT_EQ(test_window.create_device(d3d, test_window.parameters(), &device), D3D_OK);
        ASSERT_EQ(D3DXCreateLine(device, &line), D3D_OK);
    }
    void TearDown() override {
        if (line) {
            EXPECT_EQ(line->Release(), 0u);
        }
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        EXPECT_EQ(d3d9::live_objects(), 0u);
    }
    std::vector<D3DCOLOR> draw(const std::vector<D3DXVECTOR2>& points, D3DCOLOR color) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
        device->BeginScene();
        EXPECT_EQ(line->Draw(points.data(), static_cast<DWORD>(points.size()), color), D3D_OK);
        device->EndScene();
        return ReadBackBuffer(device);
    }
    static D3DCOLOR at(const std::vector<D3DCOLOR>& pixels, int x, int y) { return pixels[y * 64 + x] & 0xffffff; }
    // The rows from `y0` to `y1` of column `x` lit in `color`, and the rows beside them not.
    static void expect_rows(const std::vector<D3DCOLOR>& pixels, int x, int y0, int y1, D3DCOLOR color,
                            const char* what) {
        for (int y = y0; y <= y1; ++y) EXPECT_EQ(at(pixels, x, y), color) << what << ": row " << y;
        EXPECT_EQ(at(pixels, x, y0 - 1), 0u) << what << ": the row above";
        EXPECT_EQ(at(pixels, x, y1 + 1), 0u) << what << ": the row below";
    }

    TestWindow test_window{64, 48};
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ID3DXLine* line = nullptr;
};

TEST_F(Lines, StartsWithDocumentedDefaultsAndKeepsWhatIsSet) {
    EXPECT_EQ(line->GetWidth(), 1.0f);
    EXPECT_EQ(line->GetPattern(), 0xffffffffu);
    EXPECT_EQ(line->GetPatternScale(), 1.0f);
    EXPECT_EQ(line->GetAntialias(), FALSE);
    EXPECT_EQ(line->GetGLLines(), FALSE);
    EXPECT_EQ(line->SetWidth(3.5f), D3D_OK);
    EXPECT_EQ(line->SetPattern(0x0f0f0f0f), D3D_OK);
    EXPECT_EQ(line->SetPatternScale(2.0f), D3D_OK);
    EXPECT_EQ(line->SetAntialias(TRUE), D3D_OK);
    EXPECT_EQ(line->SetGLLines(TRUE), D3D_OK);
    EXPECT_EQ(line->GetWidth(), 3.5f);
    EXPECT_EQ(line->GetPattern(), 0x0f0f0f0fu);
    EXPECT_EQ(line->GetPatternScale(), 2.0f);
    EXPECT_EQ(line->GetAntialias(), TRUE);
    EXPECT_EQ(line->GetGLLines(), TRUE);
    IDirect3DDevice9* got = nullptr;
    ASSERT_EQ(line->GetDevice(&got), D3D_OK);
    EXPECT_EQ(got, device);
    EXPECT_EQ(got->Release(), 2u) << "the program's reference and the line's";
    EXPECT_EQ(line->GetDevice(nullptr), D3DERR_INVALIDCALL);
}

TEST_F(Lines, WidthsCoverTheRowsAboutTheStrip) {
    struct Case {
        const char* what;
        float width;
        int y0, y1;  // the rows lit in column 30 by a line along y = 20
    } cases[] = {
        {"width 1", 1.0f, 20, 20},
        {"width 2", 2.0f, 19, 20},
        {"width 5", 5.0f, 18, 22},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(line->SetWidth(c.width), D3D_OK);
        const std::vector<D3DCOLOR> pixels = draw({{10, 20}, {50, 20}}, 0xffff0000);
        expect_rows(pixels, 30, c.y0, c.y1, 0xff0000, c.what);
        EXPECT_EQ(at(pixels, 10, 20), 0xff0000u) << c.what << ": the first pixel";
        EXPECT_EQ(at(pixels, 49, 20), 0xff0000u) << c.what << ": the last pixel";
        EXPECT_EQ(at(pixels, 9, 20), 0u) << c.what << ": before the start";
        EXPECT_EQ(at(pixels, 50, 20), 0u) << c.what << ": from the end on";
    }
}

TEST_F(Lines, AStripTurnsCornersAndBlendsByAlpha) {
    ASSERT_EQ(line->SetWidth(3.0f), D3D_OK);
    std::vector<D3DCOLOR> pixels = draw({{10, 10}, {40, 10}, {40, 40}}, 0xff00ff00);
    expect_rows(pixels, 25, 9, 11, 0x00ff00, "the first segment");
    EXPECT_EQ(at(pixels, 40, 30), 0x00ff00u) << "the second segment";
    EXPECT_EQ(at(pixels, 39, 30), 0x00ff00u);
    EXPECT_EQ(at(pixels, 42, 30), 0u);
    pixels = draw({{10, 20}, {50, 20}}, 0x80ffffff);
    const D3DCOLOR half = at(pixels, 30, 20);
    EXPECT_NEAR(static_cast<int>(half & 0xff), 0x80, 2) << std::hex << half;
}

TEST_F(Lines, ThePatternCutsTheLineInScaledSteps) {
    // Bits 0-3 on, 4-7 off, repeating: four pixels on, four off.
    ASSERT_EQ(line->SetPattern(0x0f0f0f0f), D3D_OK);
    std::vector<D3DCOLOR> pixels = draw({{8, 20}, {40, 20}}, 0xff0000ff);
    const int expected_on[] = {8, 11, 16, 19, 24};
    const int expected_off[] = {12, 15, 20, 23};
    for (int x : expected_on) EXPECT_EQ(at(pixels, x, 20), 0x0000ffu) << "on at " << x;
    for (int x : expected_off) EXPECT_EQ(at(pixels, x, 20), 0u) << "off at " << x;
    // A scale of 2 makes each bit two pixels.
    ASSERT_EQ(line->SetPatternScale(2.0f), D3D_OK);
    pixels = draw({{8, 20}, {40, 20}}, 0xff0000ff);
    EXPECT_EQ(at(pixels, 15, 20), 0x0000ffu);
    EXPECT_EQ(at(pixels, 16, 20), 0u);
    EXPECT_EQ(at(pixels, 23, 20), 0u);
    EXPECT_EQ(at(pixels, 24, 20), 0x0000ffu);
}

TEST_F(Lines, DrawTransformGoesThroughTheMatrixToThePixels) {
    // An orthographic projection of the render target: x from 0 to 64, y from 0 at the top.
    D3DXMATRIX projection;
    D3DXMatrixOrthoOffCenterLH(&projection, 0, 64, 48, 0, 0, 1);
    const D3DXVECTOR3 points[] = {{10, 30, 0.5f}, {50, 30, 0.5f}};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    ASSERT_EQ(line->SetWidth(2.0f), D3D_OK);
    device->BeginScene();
    ASSERT_EQ(line->DrawTransform(points, 2, &projection, 0xffffff00), D3D_OK);
    device->EndScene();
    const std::vector<D3DCOLOR> pixels = ReadBackBuffer(device);
    // (10, 30) lands on the centre of pixel (10, 30); two pixels wide, the line covers rows 29 and 30.
    expect_rows(pixels, 30, 29, 30, 0xffff00, "DrawTransform");
    EXPECT_EQ(at(pixels, 10, 29), 0xffff00u);
    EXPECT_EQ(at(pixels, 9, 29), 0u);
    EXPECT_EQ(line->DrawTransform(points, 2, nullptr, 0xffffffff), D3DERR_INVALIDCALL);
}

TEST_F(Lines, EndPutsTheDeviceStateBack) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    const D3DXVECTOR2 points[] = {{0, 0}, {10, 10}};
    device->BeginScene();
    ASSERT_EQ(line->Begin(), D3D_OK);
    ASSERT_EQ(line->Draw(points, 2, 0xffffffff), D3D_OK);
    DWORD value = 0;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(TRUE)) << "inside Begin and End the line's state stays";
    ASSERT_EQ(line->End(), D3D_OK);
    // A draw of its own outside Begin and End puts the state back too.
    ASSERT_EQ(line->Draw(points, 2, 0xffffffff), D3D_OK);
    device->EndScene();
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    device->GetRenderState(D3DRS_ZENABLE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DZB_TRUE));
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CW));
    IDirect3DVertexShader9* shader = nullptr;
    device->GetVertexShader(&shader);
    EXPECT_EQ(shader, nullptr);
    if (shader) shader->Release();
}

// A strip of fewer than two points draws nothing and succeeds: there is no segment to refuse.
TEST_F(Lines, CallsOutOfOrderAndMissingPointsAreRefused) {
    EXPECT_EQ(line->End(), D3DERR_INVALIDCALL);
    ASSERT_EQ(line->Begin(), D3D_OK);
    EXPECT_EQ(line->Begin(), D3DERR_INVALIDCALL);
    EXPECT_EQ(line->Draw(nullptr, 2, 0xffffffff), D3DERR_INVALIDCALL);
    const D3DXVECTOR2 one[] = {{5, 5}};
    EXPECT_EQ(line->Draw(one, 1, 0xffffffff), D3D_OK);
    EXPECT_EQ(line->Draw(one, 0, 0xffffffff), D3D_OK);
    // Losing the device ends the drawing, so End has nothing to end.
    EXPECT_EQ(line->OnLostDevice(), D3D_OK);
    EXPECT_EQ(line->OnResetDevice(), D3D_OK);
    EXPECT_EQ(line->End(), D3DERR_INVALIDCALL);
    ID3DXLine* other = line;
    EXPECT_EQ(D3DXCreateLine(nullptr, &other), D3DERR_INVALIDCALL);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(D3DXCreateLine(device, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
