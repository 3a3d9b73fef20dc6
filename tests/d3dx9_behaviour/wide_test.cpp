// The wide forms of D3DX: fonts whose names and text are wide, and files named by wide
// text, which reach the file system as UTF-8.
#include <d3dx9.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "scratch.h"
#include "test_window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Checks the wide-character entry points of D3DX against their narrow twins, on a real device. The
// fixture creates a window, the Direct3D object and a device for every test, and takes them down
// in the reverse order of creation, expecting the device's count to reach zero, so each test must
// release whatever it made. The font test measures the same text through both forms and compares
// the rectangles. The file test writes files under UTF-8 names and opens them by their wide names.
class WideD3DX : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window.handle, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        ASSERT_EQ(window.create_device(d3d, window.parameters(), &device), D3D_OK);
    }
    // SetUp may have stopped partway, hence the null checks. A device count above zero here means
    // that a test kept a font, texture or other device object.
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) d3d->Release();
    }

    TestWindow window{64, 64};
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

// With DT_CALCRECT nothing is drawn: the call writes the text's extent into the rectangle, which
// makes it a cheap way to compare two strings. A count of -1 means the text runs to its
// terminating zero.
RECT measure_a(ID3DXFont* font, const char* text, INT count = -1) {
    RECT r = {0, 0, 0, 0};
    font->DrawTextA(nullptr, text, count, &r, DT_CALCRECT | DT_NOCLIP, 0xffffffff);
    return r;
}

RECT measure_w(ID3DXFont* font, const wchar_t* text, INT count = -1) {
    RECT r = {0, 0, 0, 0};
    font->DrawTextW(nullptr, text, count, &r, DT_CALCRECT | DT_NOCLIP, 0xffffffff);
    return r;
}

// Exact comparison is right here, as both rectangles come from the same font and hold whole
// pixels.
bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(WideD3DX, WideFontDrawsCodePage1252AsTheNarrowFontDoesAndTheRestAsQuestionMarks) {
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFontW(device, -16, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, L"Arial", &font),
              S_OK);
    D3DXFONT_DESCW desc;
    ASSERT_EQ(font->GetDescW(&desc), S_OK);
    EXPECT_EQ(std::wstring(desc.FaceName), L"Arial");
    EXPECT_EQ(desc.Height, -16);
    TEXTMETRICA narrow;
    TEXTMETRICW wide;
    ASSERT_TRUE(font->GetTextMetricsA(&narrow));
    ASSERT_TRUE(font->GetTextMetricsW(&wide));
    EXPECT_EQ(wide.tmHeight, narrow.tmHeight);
    EXPECT_EQ(wide.tmAveCharWidth, narrow.tmAveCharWidth);
    EXPECT_EQ(wide.tmBreakChar, L' ');
    // The wide metrics also stop at 0xff, so the font covers a single-byte character set even when
    // asked through the wide form.
    EXPECT_EQ(wide.tmLastChar, 0xff);

    // 0xfc and 0xdf have the same values in code page 1252, but 0x20ac becomes byte 0x80 and
    // 0x2122 becomes 0x99. A conversion that merely cut off the high byte would get the last two
    // wrong.
    const wchar_t text[] = {L'G', L'r', 0xfc, 0xdf, L'e', L' ', 0x20ac, 0x2122, 0};
    // The narrow literal is split after \xdf because a hex escape takes every hex digit that
    // follows, and the e would be swallowed.
    EXPECT_TRUE(same(measure_w(font, text), measure_a(font,
                                                      "Gr\xfc\xdf"
                                                      "e \x80\x99")));
    // Neither character exists in code page 1252, so each one turns into a question mark: two in,
    // two out.
    EXPECT_TRUE(same(measure_w(font, L"\x4e00\x3a9"), measure_a(font, "??")));
    // The count is in characters, so 2 measures "ab" and leaves out the rest.
    EXPECT_TRUE(same(measure_w(font, L"abcd", 2), measure_a(font, "ab")));
    EXPECT_GT(measure_w(font, L"W").right, 0);
    EXPECT_EQ(font->DrawTextW(nullptr, L"abc", 0, nullptr, 0, 0xffffffff), 0);
    // A character outside the code page must not make preloading fail.
    EXPECT_EQ(font->PreloadTextW(L"\x20ac\x4e00", -1), S_OK);
    EXPECT_EQ(font->Release(), 0u);

    // Creates the font through a wide description and reads it back through the narrow one, so the
    // face name has to survive the conversion. The new height shows that the description is used
    // and not the first font's.
    D3DXFONT_DESCW indirect = desc;
    indirect.Height = 20;
    ASSERT_EQ(D3DXCreateFontIndirectW(device, &indirect, &font), S_OK);
    D3DXFONT_DESCA back;
    ASSERT_EQ(font->GetDescA(&back), S_OK);
    EXPECT_STREQ(back.FaceName, "Arial");
    EXPECT_EQ(back.Height, 20);
    EXPECT_EQ(font->Release(), 0u);
}

// A 24-bit bitmap of two texels, red and green.
std::vector<uint8_t> two_texel_bitmap() {
    // The size 62 is 54 bytes of headers (14 + 40) plus 8 of pixels. Two texels take 2 * 3 = 6
    // bytes, and a row is padded to a multiple of four, hence 8. Each texel is stored blue, green,
    // red, so 0, 0, 255 is the red one.
    std::vector<uint8_t> file = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                                 0,   0,   0,  2, 0, 0, 0, 1, 0, 0, 0,  1, 0, 24, 0};
    file.resize(54, 0);
    for (uint8_t b : {0, 0, 255, 0, 255, 0, 0, 0}) file.push_back(b);
    return file;
}

TEST_F(WideD3DX, FilesAreFoundByTheirWideNames) {
    Scratch scratch;
    // \xc3\xa4 is the UTF-8 form of U+00E4, which the wide names below write as \xe4. Opening the
    // file therefore works only if the name is converted to UTF-8 on the way.
    scratch.write("k\xc3\xa4se.bmp", two_texel_bitmap());
    scratch.write("schr\xc3\xa4g.hlsl", "float4 main() : COLOR { return float4(1, 0, 0, 1); }\n");
    const std::string root = scratch.root();
    const std::wstring folder(root.begin(), root.end());  // the scratch path is ASCII

    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXGetImageInfoFromFileW((folder + L"/k\xe4se.bmp").c_str(), &info), D3D_OK);
    EXPECT_EQ(info.Width, 2u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileW(device, (folder + L"/k\xe4se.bmp").c_str(), &texture), D3D_OK);
    texture->Release();
    ASSERT_EQ(D3DXCreateTextureFromFileExW(device, (folder + L"/k\xe4se.bmp").c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                           D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                           nullptr, &texture),
              D3D_OK);
    texture->Release();
    // A missing file is checked against the narrow call's result instead of a fixed code, so the
    // two forms must fail alike; the null name below is treated the same way.
    EXPECT_EQ(D3DXCreateTextureFromFileW(device, (folder + L"/kase.bmp").c_str(), &texture),
              D3DXCreateTextureFromFileA(device, (root + "/kase.bmp").c_str(), &texture));
    EXPECT_EQ(D3DXCreateTextureFromFileW(device, nullptr, &texture),
              D3DXCreateTextureFromFileA(device, nullptr, &texture));

    ID3DXBuffer* code = nullptr;
    EXPECT_EQ(D3DXCompileShaderFromFileW((folder + L"/schr\xe4g.hlsl").c_str(), nullptr, nullptr, "main", "ps_2_0", 0,
                                         &code, nullptr, nullptr),
              D3D_OK);
    ASSERT_NE(code, nullptr);
    code->Release();
}

}  // namespace
