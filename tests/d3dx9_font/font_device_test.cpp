// ID3DXFont on the real device: text read back from the back buffer, and a program's
// draw after the text that must come out as if no text had been drawn.
#include "program_draw.h"

#include <d3dx9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "test_window.h"

#include <cstdlib>
#include <vector>

namespace {

// Draws text with a real font into a small back buffer and judges it by the pixels and by the
// device state left behind. The fixture makes the device and font for each test and releases them
// in reverse order. One test looks at the text itself; the others treat it as an intruder between
// a program's own calls, comparing the picture and the state with and without it. The size here is
// shared by the window, the back buffer and the pixel arithmetic.
constexpr int kWidth = 96;
constexpr int kHeight = 48;

class FontOnDevice : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(test_window.handle, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS p = test_window.parameters();
        p.BackBufferWidth = kWidth;
        p.BackBufferHeight = kHeight;
        ASSERT_EQ(test_window.create_device(d3d, p, &device), D3D_OK);
        // A negative height asks for the height of the characters rather than of the whole line,
        // which is why the tests expect lines of 14 and not 12.
        ASSERT_EQ(D3DXCreateFontA(device, -12, 0, FW_BOLD, 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial", &font),
                  S_OK);
    }

    void TearDown() override {
        if (font) {
            EXPECT_EQ(font->Release(), 0u);
        }
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) d3d->Release();
    }

    // The rectangle is just a starting corner at x = 2 with no area, so DT_NOCLIP is needed for
    // anything to show. The length of -1 means that the text ends at its null, and the result is
    // the height drawn.
    INT draw_text(const char* text, D3DCOLOR colour = 0xffffffff) {
        RECT rect{2, 0, 0, 0};
        return font->DrawTextA(nullptr, text, -1, &rect, DT_NOCLIP, colour);
    }

    // The back buffer, top row first, as 0x00RRGGBB.
    std::vector<D3DCOLOR> read_back() { return ReadBackBuffer(device); }

    TestWindow test_window{kWidth, kHeight};
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ID3DXFont* font = nullptr;
};

// The background 0x203040 has no channel above 0x40, so it never counts as bright, while the paler
// edge pixels of white glyphs can.
bool bright(D3DCOLOR c) { return (c & 0xff) > 0x60 && ((c >> 8) & 0xff) > 0x60 && ((c >> 16) & 0xff) > 0x60; }

TEST_F(FontOnDevice, DrawsWhiteTextFromTheTopLeftOverTheScene) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff203040, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(draw_text("FPS : waiting ..."), 14);
    ASSERT_EQ(device->EndScene(), D3D_OK);

    RECT measured{2, 0, 0, 0};
    // DT_CALCRECT draws nothing and widens the rectangle to fit the text, so it can run after
    // EndScene. Pixels outside that box must still be exactly the clear colour.
    font->DrawTextA(nullptr, "FPS : waiting ...", -1, &measured, DT_CALCRECT, 0xffffffff);
    std::vector<D3DCOLOR> pixels = read_back();
    ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
    int left = kWidth, top = kHeight, white = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            D3DCOLOR c = pixels[y * kWidth + x];
            bool inside = x >= 2 && x <= measured.right && y < measured.bottom;
            if (!inside) {
                ASSERT_EQ(c, 0x203040u) << "at " << x << ", " << y;
                continue;
            }
            if (c == 0xffffffu) ++white;
            if (bright(c)) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
        }
    EXPECT_GT(white, 20);
    EXPECT_GE(left, 2);
    EXPECT_LE(left, 4);
    EXPECT_LE(top, 3);
}

TEST_F(FontOnDevice, LeavesTheNextDrawsPictureUnchanged) {
    ProgramDraw program(device);
    std::vector<D3DCOLOR> frames[2];
    for (int with_text = 0; with_text < 2; ++with_text) {
        // The state is set once per frame, before the text. The second draw relies on whatever the
        // font left, so a state not put back shows up as a different pixel.
        program.set_state();
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        program.draw();
        if (with_text) {
            EXPECT_EQ(draw_text("FPS: 60.00\n"), 14);
        }
        program.draw();
        ASSERT_EQ(device->EndScene(), D3D_OK);
        frames[with_text] = read_back();
    }
    ASSERT_EQ(frames[0].size(), size_t(kWidth * kHeight));
    // The program's picture itself: the checker's red, and its blue halved by the tint.
    EXPECT_EQ(frames[0][2 * kWidth + 2], 0xff0000u);
    // The whole pixel value is compared, so any red or green would put it far outside the
    // tolerance of 1.
    EXPECT_NEAR(double(frames[0][2 * kWidth + 8]), 0x80, 1);
    for (int i = 0; i < kWidth * kHeight; ++i)
        ASSERT_EQ(frames[1][i], frames[0][i]) << "at " << i % kWidth << ", " << i / kWidth;
}

TEST_F(FontOnDevice, LeavesEveryStateItTouchesAsItWas) {
    ProgramDraw program(device);
    program.set_state();
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(200, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    device->SetStreamSource(0, buffer, 20, 20);
    // These values differ from the device's defaults, so a font that reset the state to defaults
    // instead of restoring it would be caught.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0x7);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);

    std::vector<int64_t> before = observable_state(device);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(draw_text("FPS: 60.00\n"), 14);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(observable_state(device), before);
    // Unbound before its release, so the device has no more use for the buffer when TearDown
    // checks its own count.
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}

}  // namespace
