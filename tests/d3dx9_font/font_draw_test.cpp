// ID3DXFont on a device: creation and its errors, the pixels DrawTextA leaves in the back
// buffer, and the device state it must leave alone. The device is the software one of
// soft_device.h, so the pictures are exact and need no display.
#include "program_draw.h"
#include "soft_device.h"

#include <d3dx9.h>
#include <font_internal.h>
#include <journal.h>
#include <sm2_asm.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives an ID3DXFont against the software device and judges it by what can be read back: pixels,
// draw and texture counts, reference counts and device state. The fixture makes a font per test on
// a 96 by 48 target, draw() wraps a text call in its own scene, and lit_box() reduces the picture
// to a rectangle that can be compared. Tests that measure, or that put text inside a program's
// scene, call the font directly. The creation tests use small devices of their own and must reset
// the font config and the injected faults, which outlive a test.
constexpr UINT kWidth = 96;
constexpr UINT kHeight = 48;

// Alpha is ignored, and a channel must exceed 64 of 255, so the faint fringe of an antialiased
// glyph does not count, while white at half alpha, 0x808080, does.
bool lit(uint32_t argb) {
    return ((argb >> 16) & 0xff) > 0x40 || ((argb >> 8) & 0xff) > 0x40 || (argb & 0xff) > 0x40;
}

// The box of the pixels brighter than the black background; empty when there are none.
RECT lit_box(const SoftDevice& device) {
    // Starts inside out, left 96 and right 0, so the first lit pixel sets all four sides; with no
    // lit pixel it stays that way and empty() reports it.
    RECT box{LONG(kWidth), LONG(kHeight), 0, 0};
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x)
            if (lit(device.pixel(x, y))) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                // Right and bottom are exclusive: a single lit pixel at (5, 7) gives {5, 7, 6, 8}.
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

class FontDraw : public testing::Test {
protected:
    void SetUp() override {
        // When a fatal assertion fails here, GoogleTest skips the test body but still runs
        // TearDown, which is why TearDown checks the font for null.
        ASSERT_EQ(D3DXCreateFontA(&device, -12, 0, FW_BOLD, 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial", &font),
                  S_OK);
        ASSERT_TRUE(font);
    }
    void TearDown() override {
        if (font) {
            EXPECT_EQ(font->Release(), 0u);
        }
        // Read after the font is gone: 1 is the device's own count, so a higher number means that
        // the font or the test kept a reference.
        EXPECT_EQ(device.references(), 1u);
    }

    // The overlay's call: top-left at (2, 0), nothing clipped.
    INT draw(const char* text, D3DCOLOR colour = 0xffffffff, DWORD format = DT_NOCLIP,
             RECT rect = {2, 0, 0, 0}) {
        // The scene is opened here, so a test must not call this inside a scene of its own:
        // BeginScene refuses to nest. The rectangle is a copy, so the caller does not see what
        // DrawTextA does to it.
        EXPECT_EQ(device.BeginScene(), D3D_OK);
        INT height = font->DrawTextA(nullptr, text, -1, &rect, format, colour);
        EXPECT_EQ(device.EndScene(), D3D_OK);
        return height;
    }

    SoftDevice device{kWidth, kHeight};
    ID3DXFont* font = nullptr;
};

TEST_F(FontDraw, DrawsTheTextAtTheRectanglesTopLeftAndNowhereElse) {
    EXPECT_EQ(draw("FPS : waiting ..."), 14);
    RECT box = lit_box(device);
    ASSERT_FALSE(empty(box));
    // The ink may start up to two pixels right of the rectangle, since a glyph has some blank
    // space on its left.
    EXPECT_GE(box.left, 2);
    EXPECT_LE(box.left, 4);
    EXPECT_LE(box.top, 3);
    EXPECT_LE(box.bottom, 14);

    RECT measured{2, 0, 0, 0};
    EXPECT_EQ(font->DrawTextA(nullptr, "FPS : waiting ...", -1, &measured, DT_CALCRECT, 0xffffffff), 14);
    // The measured width includes the blank space after the last glyph, so the ink may end a few
    // pixels short of it, but by less than 8.
    EXPECT_LE(box.right, measured.right + 1);
    EXPECT_GT(box.right, measured.right - 8);
}

TEST_F(FontDraw, DrawsInTheColourGivenWithAlphaBlending) {
    struct Case {
        D3DCOLOR colour;
        uint32_t brightest;  // the most covered pixel over black
    };
    // The last case works out the blend: white at alpha 0x80 over black is 255 * 128 / 255 = 128,
    // or 0x80 in each channel.
    for (Case c : {Case{0xffffffff, 0xffffff}, Case{0xffff0000, 0xff0000}, Case{0xff00ff00, 0x00ff00},
                   Case{0x80ffffff, 0x808080}}) {
        SCOPED_TRACE(c.colour);
        // Without this the white of the first case would stay in the target and remain the maximum
        // for the cases after it.
        device.clear(0xff000000);
        draw("H", c.colour);
        // Comparing packed values as integers finds the brightest pixel because a case has a
        // single channel or equal ones.
        uint32_t brightest = 0;
        for (int y = 0; y < int(kHeight); ++y)
            for (int x = 0; x < int(kWidth); ++x)
                brightest = std::max(brightest, device.pixel(x, y) & 0xffffff);
        EXPECT_EQ(brightest, c.brightest);
    }
}

TEST_F(FontDraw, MeasuresWithoutDrawingUnderCalcRect) {
    RECT rect{10, 5, 10, 5};
    // No scene is open in this test, so the measuring calls must succeed without one.
    unsigned draws = device.draws();
    // Two lines of 14 pixels give 28; the rectangle keeps its corner and its bottom moves from 5
    // to 33.
    EXPECT_EQ(font->DrawTextA(nullptr, "ab\nabcd", -1, &rect, DT_CALCRECT, 0xffffffff), 28);
    EXPECT_EQ(device.draws(), draws);
    EXPECT_TRUE(empty(lit_box(device)));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 5);
    EXPECT_EQ(rect.bottom, 5 + 28);
    EXPECT_GT(rect.right, 10 + 20);

    // The count cuts the text short; a NUL ends it sooner.
    auto width = [&](const char* text, INT count) {
        RECT r{0, 0, 0, 0};
        font->DrawTextA(nullptr, text, count, &r, DT_CALCRECT, 0xffffffff);
        return r.right;
    };
    EXPECT_EQ(width("abcd", 2), width("ab", -1));
    // The literal holds five characters before its terminator, so the count of 5 reaches past the
    // embedded NUL, which must still win.
    EXPECT_EQ(width("ab\0cd", 5), width("ab", -1));
    EXPECT_LT(width("ab", -1), width("abcd", -1));
}

TEST_F(FontDraw, ClipsToTheRectangleUnlessNoClip) {
    // DT_LEFT is zero, so no flag is set and clipping applies; the box is 6 pixels high, less than
    // half of a 14-pixel line.
    draw("WWWWWWWW", 0xffffffff, DT_LEFT, {2, 0, 20, 6});
    RECT box = lit_box(device);
    ASSERT_FALSE(empty(box));
    EXPECT_LE(box.right, 20);
    EXPECT_LE(box.bottom, 6);

    device.clear(0xff000000);
    draw("WWWWWWWW", 0xffffffff, DT_NOCLIP, {2, 0, 20, 6});
    box = lit_box(device);
    EXPECT_GT(box.right, 40);
    EXPECT_GT(box.bottom, 6);
}

TEST_F(FontDraw, RasterisesEachGlyphOnceIntoOneTexture) {
    draw("FPS: 61.25");
    uint32_t first = device.pixel(5, 5);
    // Drawing again blends over the same place, which would brighten a half-covered pixel from 0.5
    // to 0.75. The comparison below therefore relies on pixel (5, 5) being either fully covered or
    // blank.
    for (int i = 0; i < 3; ++i) draw("FPS: 61.25");
    EXPECT_EQ(device.textures_created(), 1u);
    EXPECT_EQ(device.pixel(5, 5), first);

    TEXTMETRICA tm{};
    ASSERT_TRUE(font->GetTextMetricsA(&tm));
    EXPECT_EQ(tm.tmHeight, 14);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 14);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
}

// Positions are render-target pixels whatever the viewport, as for any sprite.
TEST_F(FontDraw, PlacesTextInRenderTargetPixelsUnderAnyViewport) {
    draw("Hi", 0xffffffff, DT_NOCLIP, {20, 12, 0, 0});
    std::vector<uint32_t> full;
    // Stored row by row, so pixel (x, y) is found again at y * kWidth + x.
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x) full.push_back(device.pixel(x, y));
    // Keeps the comparison below from passing on two blank pictures.
    ASSERT_FALSE(empty(lit_box(device)));

    device.clear(0xff000000);
    // The device maps vertices through the viewport, so text placed without regard to it would be
    // shifted and scaled. This one spans x 10 to 69 and y 8 to 37, and the text starts inside it.
    D3DVIEWPORT9 viewport{10, 8, 60, 30, 0.0f, 1.0f};
    device.SetViewport(&viewport);
    draw("Hi", 0xffffffff, DT_NOCLIP, {20, 12, 0, 0});
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x)
            ASSERT_EQ(device.pixel(x, y), full[size_t(y) * kWidth + x]) << "at " << x << ", " << y;
}

TEST_F(FontDraw, ReturnsZeroAndDrawsNothingOutsideAScene) {
    RECT rect{2, 0, 0, 0};
    // The device refuses draws outside a scene, and the font has to report that as a height of 0.
    EXPECT_EQ(font->DrawTextA(nullptr, "FPS", -1, &rect, DT_NOCLIP, 0xffffffff), 0);
    EXPECT_TRUE(empty(lit_box(device)));
    EXPECT_EQ(font->DrawTextA(nullptr, nullptr, -1, &rect, DT_NOCLIP, 0xffffffff), 0);
}

TEST_F(FontDraw, DescribesItselfAndItsDevice) {
    D3DXFONT_DESCA desc{};
    ASSERT_EQ(font->GetDescA(&desc), S_OK);
    // The description repeats the request: -12 and "Arial", not the 14-pixel cell or the family of
    // the face that was found.
    EXPECT_EQ(desc.Height, -12);
    EXPECT_EQ(desc.Weight, unsigned(FW_BOLD));
    EXPECT_EQ(desc.CharSet, DEFAULT_CHARSET);
    EXPECT_STREQ(desc.FaceName, "Arial");
    EXPECT_EQ(font->GetDescA(nullptr), D3DERR_INVALIDCALL);

    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(font->GetDevice(&owner), S_OK);
    EXPECT_EQ(owner, &device);
    EXPECT_EQ(device.references(), 3u);  // the test's, the font's and this one
    // GetDevice added a reference; keeping it would fail the count in TearDown.
    owner->Release();

    ID3DXFont* same = nullptr;
    ASSERT_EQ(font->QueryInterface(IID_ID3DXFont, reinterpret_cast<void**>(&same)), S_OK);
    EXPECT_EQ(same, font);
    EXPECT_EQ(same->Release(), 1u);
    EXPECT_EQ(font->GetDC(), nullptr);
}

TEST_F(FontDraw, HandsOutGlyphsFromItsTexture) {
    ASSERT_EQ(font->PreloadTextA("Ag", -1), S_OK);
    unsigned glyph_a = 0;
    {
        std::unique_ptr<d3dx::Face> face;
        // Glyph indices belong to a font file, so the index is taken from a second face opened
        // with the same request as the fixture's font.
        ASSERT_EQ(d3dx::Face::open({-12, 0, FW_BOLD, false, 0, "Arial"}, &face), S_OK);
        glyph_a = face->glyph_index('A');
    }
    IDirect3DTexture9* texture = nullptr;
    RECT box{};
    POINT advance{};
    ASSERT_EQ(font->GetGlyphData(glyph_a, &texture, &box, &advance), S_OK);
    ASSERT_TRUE(texture);
    EXPECT_GT(box.right, box.left);
    EXPECT_GT(box.bottom, box.top);
    EXPECT_GT(advance.x, 5);
    EXPECT_EQ(advance.y, 0);
    // GetGlyphData hands out a reference of its own, which the caller has to give back.
    texture->Release();
    // Far beyond the 65535 glyphs that a TrueType file can number.
    EXPECT_EQ(font->GetGlyphData(1u << 30, &texture, &box, &advance), D3DERR_INVALIDCALL);
    EXPECT_EQ(device.textures_created(), 1u);
}

// ---- Device state -----------------------------------------------------------------

TEST_F(FontDraw, LeavesTheNextDrawsPictureUnchanged) {
    SoftDevice reference(kWidth, kHeight);
    // Both devices run the same sequence, and the text between the two program draws is the single
    // difference. Any state the font leaves changed can then show up as a differing pixel in the
    // second program draw.
    for (SoftDevice* target : {&reference, &device}) {
        ProgramDraw program(target);
        program.set_state();
        ASSERT_EQ(target->BeginScene(), D3D_OK);
        program.draw();
        if (target == &device) {
            // The scene is already open, so the fixture's draw() cannot be used here.
            RECT rect{2, 0, 0, 0};
            EXPECT_EQ(font->DrawTextA(nullptr, "FPS : waiting ...", -1, &rect, DT_NOCLIP, 0xffffffff), 14);
        }
        program.draw();
        ASSERT_EQ(target->EndScene(), D3D_OK);
    }
    // The whole string went out as one draw call.
    ASSERT_EQ(device.draws(), reference.draws() + 1);
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x)
            ASSERT_EQ(device.pixel(x, y), reference.pixel(x, y)) << "at " << x << ", " << y;
}

TEST_F(FontDraw, LeavesEveryStateItTouchesAsItWas) {
    ProgramDraw program(&device);
    program.set_state();
    const float vs_constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Replaces the first two rows of the program's matrix with eight distinct values, so a
    // register that is overwritten or put back in the wrong order shows.
    device.SetVertexShaderConstantF(0, vs_constants, 2);
    device.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device.SetRenderState(D3DRS_COLORWRITEENABLE, 0x7);
    // Wireframe fill, like the colour mask without alpha above, is a setting text would hardly
    // choose for itself, so a missing restore is visible.
    device.SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    device.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device.SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);

    std::vector<int64_t> before = observable_state(&device);
    // The trailing newline adds no second line: the height is 14, not 28.
    EXPECT_EQ(draw("FPS: 60.00\n"), 14);
    EXPECT_EQ(observable_state(&device), before);
}

// ---- Creation ----------------------------------------------------------------------

TEST(FontCreate, RejectsMissingArguments) {
    SoftDevice device(8, 8);
    // Starts as a non-null value to show that the failing call itself writes null.
    ID3DXFont* font = reinterpret_cast<ID3DXFont*>(1);
    EXPECT_EQ(D3DXCreateFontA(nullptr, -12, 0, FW_BOLD, 0, FALSE, 1, 0, 0, 0, "Arial", &font), D3DERR_INVALIDCALL);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(D3DXCreateFontA(&device, -12, 0, FW_BOLD, 0, FALSE, 1, 0, 0, 0, "Arial", nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device.references(), 1u);
}

TEST(FontCreate, FailsWhereNoFontFileExists) {
    SoftDevice device(8, 8);
    FcConfig* empty = FcConfigCreate();
    // A config without fonts leaves even the fallback face nothing to find.
    d3dx::set_font_config(empty);
    ID3DXFont* font = nullptr;
    HRESULT hr = D3DXCreateFontA(&device, -12, 0, FW_BOLD, 0, FALSE, 1, 0, 0, 0, "Arial", &font);
    // Reset before the config is destroyed and before any check, so later font creation does not
    // look into a freed config.
    d3dx::set_font_config(nullptr);
    FcConfigDestroy(empty);
    EXPECT_LT(hr, 0);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(device.references(), 1u);
}

TEST(FontCreate, IsJournalledWithInjectedFaults) {
    SoftDevice device(8, 8);
    journal::record_to_memory();
    // The fault strikes the second call by this name; the first goes through and yields the font
    // that draws below.
    journal::add_fault("D3DXCreateFontA", 2, E_OUTOFMEMORY);
    ID3DXFont* first = nullptr;
    ID3DXFont* second = reinterpret_cast<ID3DXFont*>(1);
    EXPECT_EQ(D3DXCreateFontA(&device, -12, 0, FW_BOLD, 0, FALSE, 1, 0, 0, 0, "Arial", &first), S_OK);
    EXPECT_EQ(D3DXCreateFontA(&device, -12, 0, FW_BOLD, 0, FALSE, 1, 0, 0, 0, "Arial", &second), E_OUTOFMEMORY);
    EXPECT_EQ(second, nullptr);
    ASSERT_TRUE(first);
    device.BeginScene();
    RECT rect{2, 0, 0, 0};
    first->DrawTextA(nullptr, "hi", -1, &rect, DT_NOCLIP, 0xffffffff);
    device.EndScene();
    // Stopped before the final Release, which is not among the expected lines.
    journal::stop_recording();
    journal::clear_faults();

    // Object ids are given out at run time, so the expected text is built from them, while the
    // font is still alive.
    const std::string dev = "#" + std::to_string(journal::object_id(&device));
    const std::string font = "#" + std::to_string(journal::object_id(first));
    // Constants are journalled as numbers: FW_BOLD is 700, DT_NOCLIP 256 and opaque white
    // 4294967295. The failed creation shows NULL as its result.
    std::vector<std::string> expected = {
        "D3DXCreateFontA(" + dev + ", -12, 0, 700, 0, 0, 1, 0, 0, 0, \"Arial\", " + font + ") -> S_OK",
        "D3DXCreateFontA(" + dev + ", -12, 0, 700, 0, 0, 1, 0, 0, 0, \"Arial\", NULL) -> E_OUTOFMEMORY",
        "ID3DXFont::DrawTextA(" + font + ", NULL, \"hi\", -1, {2, 0, 0, 0}, 256, 4294967295) -> 14",
    };
    EXPECT_EQ(journal::lines(), expected);
    EXPECT_EQ(first->Release(), 0u);
}

// The font's own shaders are what any Direct3D 9 runtime accepts.
TEST(FontShaders, AreValidShaderModel2) {
    for (const std::vector<uint32_t>* tokens : {&d3dx::font_vertex_shader(), &d3dx::font_pixel_shader()}) {
        ASSERT_FALSE(tokens->empty());
        std::string why;
        // The length is in bytes, four to a token.
        EXPECT_EQ(sm2::validate(tokens->data(), tokens->size() * 4, &why), S_OK) << why;
    }
}

}  // namespace
