// DrawTextA's layout without a device: a made-up face where every character is 10 pixels
// wide and a space 5, with lines 16 pixels apart.
#include <font_internal.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>

namespace {

constexpr int kLine = 16;

int advance(unsigned char c) { return c == ' ' ? 5 : 10; }

// "a@2,0 b@12,0": each drawn character at its pen position.
std::string describe(std::string_view text, const d3dx::TextLayout& layout) {
    std::string out;
    for (const d3dx::PlacedChar& c : layout.chars) {
        if (!out.empty()) out += ' ';
        out += text[c.index];
        out += '@' + std::to_string(c.x) + ',' + std::to_string(c.y);
    }
    return out;
}

struct LayoutCase {
    const char* text;
    RECT rect;
    DWORD format;
    const char* placed;
    int height;
    int result;
    RECT bounds;
};

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, PlacesCharactersAndMeasuresTheText) {
    const LayoutCase& c = GetParam();
    // Laid out twice into one layout: what the first left behind must not show.
    d3dx::TextLayout layout;
    d3dx::layout_text("x\ny\nz", {0, 0, 5, 5}, DT_WORDBREAK, kLine, advance, &layout);
    d3dx::layout_text(c.text, c.rect, c.format, kLine, advance, &layout);
    EXPECT_EQ(describe(c.text, layout), c.placed);
    EXPECT_EQ(layout.height, c.height);
    EXPECT_EQ(layout.result, c.result);
    EXPECT_EQ(layout.bounds.left, c.bounds.left);
    EXPECT_EQ(layout.bounds.top, c.bounds.top);
    EXPECT_EQ(layout.bounds.right, c.bounds.right);
    EXPECT_EQ(layout.bounds.bottom, c.bounds.bottom);
}

// "Wordbreak_ab_cd_ef_13": the flags, the text, and the row, so that each name is
// unique and stays the same from build to build.
std::string LayoutName(const testing::TestParamInfo<LayoutCase>& info) {
    static const std::pair<DWORD, const char*> kFlags[] = {
        {DT_CENTER, "Center"},       {DT_RIGHT, "Right"},           {DT_VCENTER, "Vcenter"}, {DT_BOTTOM, "Bottom"},
        {DT_WORDBREAK, "Wordbreak"}, {DT_SINGLELINE, "Singleline"}, {DT_NOCLIP, "Noclip"}};
    std::string name;
    for (const auto& [flag, flagName] : kFlags)
        if (info.param.format & flag) name += flagName;
    if (name.empty()) name = "Left";
    name += '_';
    for (const char* c = info.param.text; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? std::string(1, *c) : *c == ' ' ? "_" : *c == '\n' ? "LF" : "CR";
    return name + '_' + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Layout,
    testing::Values(
        // The overlay's call: top-left at the rectangle's corner, right and bottom unused.
        LayoutCase{"Ab c", {2, 0, 0, 0}, DT_NOCLIP, "A@2,0 b@12,0  @22,0 c@27,0", 16, 16, {2, 0, 37, 16}},
        // A break at the very end starts no line.
        LayoutCase{"ab\n", {0, 30, 0, 0}, DT_NOCLIP, "a@0,30 b@10,30", 16, 16, {0, 30, 20, 46}},
        LayoutCase{"a\nb\r\nc\rd", {0, 0, 0, 0}, DT_NOCLIP, "a@0,0 b@0,16 c@0,32 d@0,48", 64, 64, {0, 0, 10, 64}},
        LayoutCase{"a\n\nb", {0, 0, 0, 0}, DT_NOCLIP, "a@0,0 b@0,32", 48, 48, {0, 0, 10, 48}},
        LayoutCase{"\n", {0, 0, 0, 0}, DT_NOCLIP, "", 16, 16, {0, 0, 0, 16}},
        LayoutCase{"", {4, 5, 50, 50}, DT_LEFT, "", 0, 0, {4, 5, 4, 5}},
        // One line: breaks are neither drawn nor advance the pen.
        LayoutCase{"ab\ncd", {0, 0, 100, 50}, DT_SINGLELINE, "a@0,0 b@10,0 c@20,0 d@30,0", 16, 16, {0, 0, 40, 16}},
        // Each line is aligned on its own.
        LayoutCase{"ab\nabcd", {0, 0, 100, 50}, DT_CENTER, "a@40,0 b@50,0 a@30,16 b@40,16 c@50,16 d@60,16", 32, 32, {30, 0, 70, 32}},
        LayoutCase{"ab\nabcd", {0, 0, 100, 50}, DT_RIGHT, "a@80,0 b@90,0 a@60,16 b@70,16 c@80,16 d@90,16", 32, 32, {60, 0, 100, 32}},
        // Vertical alignment returns the distance from the rectangle's top to the text's bottom.
        LayoutCase{"ab", {0, 10, 100, 60}, DT_SINGLELINE | DT_VCENTER, "a@0,27 b@10,27", 16, 33, {0, 27, 20, 43}},
        LayoutCase{"ab", {0, 10, 100, 60}, DT_SINGLELINE | DT_BOTTOM, "a@0,44 b@10,44", 16, 50, {0, 44, 20, 60}},
        LayoutCase{"ab", {0, 0, 100, 50}, DT_SINGLELINE | DT_CENTER | DT_VCENTER, "a@40,17 b@50,17", 16, 33, {40, 17, 60, 33}},
        // Word breaks: "ab cd" is 45 wide; the space at a break belongs to no line.
        LayoutCase{"ab cd ef", {0, 0, 45, 100}, DT_WORDBREAK, "a@0,0 b@10,0  @20,0 c@25,0 d@35,0 e@0,16 f@10,16", 32, 32, {0, 0, 45, 32}},
        LayoutCase{"ab cd ef", {0, 0, 44, 100}, DT_WORDBREAK, "a@0,0 b@10,0 c@0,16 d@10,16 e@0,32 f@10,32", 48, 48, {0, 0, 20, 48}},
        LayoutCase{"ab cd", {0, 0, 40, 100}, DT_WORDBREAK | DT_RIGHT, "a@20,0 b@30,0 c@20,16 d@30,16", 32, 32, {20, 0, 40, 32}},
        // A word wider than the rectangle is not cut.
        LayoutCase{"abcdef g", {0, 0, 30, 100}, DT_WORDBREAK, "a@0,0 b@10,0 c@20,0 d@30,0 e@40,0 f@50,0 g@0,16", 32, 32, {0, 0, 60, 32}},
        // Without DT_WORDBREAK a long line is not broken.
        LayoutCase{"ab cd ef", {0, 0, 20, 100}, DT_LEFT, "a@0,0 b@10,0  @20,0 c@25,0 d@35,0  @45,0 e@50,0 f@60,0", 16, 16, {0, 0, 70, 16}},
        // Paragraphs wrap on their own.
        LayoutCase{"ab cd\nef", {0, 0, 30, 100}, DT_WORDBREAK, "a@0,0 b@10,0 c@0,16 d@10,16 e@0,32 f@10,32", 48, 48, {0, 0, 20, 48}}),
    LayoutName);

struct ClipCase {
    RECT clip;
    bool kept;
    d3dx::GlyphQuad expected;
};

class ClipQuad : public testing::TestWithParam<ClipCase> {};

TEST_P(ClipQuad, CutsEdgesAndTextureCoordinatesTogether) {
    const ClipCase& c = GetParam();
    d3dx::GlyphQuad quad{10, 20, 20, 40, 0.5f, 0.25f, 0.75f, 0.75f, 3};
    ASSERT_EQ(d3dx::clip_quad(&quad, c.clip), c.kept);
    if (!c.kept) return;
    EXPECT_FLOAT_EQ(quad.x0, c.expected.x0);
    EXPECT_FLOAT_EQ(quad.y0, c.expected.y0);
    EXPECT_FLOAT_EQ(quad.x1, c.expected.x1);
    EXPECT_FLOAT_EQ(quad.y1, c.expected.y1);
    EXPECT_FLOAT_EQ(quad.u0, c.expected.u0);
    EXPECT_FLOAT_EQ(quad.v0, c.expected.v0);
    EXPECT_FLOAT_EQ(quad.u1, c.expected.u1);
    EXPECT_FLOAT_EQ(quad.v1, c.expected.v1);
    EXPECT_EQ(quad.page, 3u);
}

// "Clip_15_0_100_30_Kept": the clip rectangle and whether the quad stays.
std::string ClipName(const testing::TestParamInfo<ClipCase>& info) {
    const RECT& r = info.param.clip;
    return "Clip_" + std::to_string(r.left) + '_' + std::to_string(r.top) + '_' + std::to_string(r.right) + '_' +
           std::to_string(r.bottom) + (info.param.kept ? "_Kept" : "_Dropped");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipQuad,
    testing::Values(
        ClipCase{{0, 0, 100, 100}, true, {10, 20, 20, 40, 0.5f, 0.25f, 0.75f, 0.75f, 3}},
        ClipCase{{15, 0, 100, 30}, true, {15, 20, 20, 30, 0.625f, 0.25f, 0.75f, 0.5f, 3}},
        ClipCase{{0, 25, 12, 100}, true, {10, 25, 12, 40, 0.5f, 0.375f, 0.55f, 0.75f, 3}},
        ClipCase{{20, 0, 100, 100}, false, {}},
        ClipCase{{0, 40, 100, 100}, false, {}},
        // The overlay's rectangle has no area: without DT_NOCLIP nothing would show.
        ClipCase{{2, 0, 0, 0}, false, {}}),
    ClipName);

}  // namespace
