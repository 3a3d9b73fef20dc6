// DT_EXPANDTABS in DrawTextA's layout: tab stops every eight average character widths from
// the start of each line, as GDI sets them. The made-up face has characters 10 pixels wide,
// spaces 5, an average width of 7 (stops 56 apart) and lines 16 pixels apart.
#include <font_internal.h>

#include <gtest/gtest.h>

#include <string>

namespace {

int advance(unsigned char c) { return c == ' ' ? 5 : 10; }

std::string placed(std::string_view text, const d3dx::TextLayout& layout) {
    std::string out;
    for (const d3dx::PlacedChar& c : layout.chars) {
        if (!out.empty()) out += ' ';
        out += text[c.index] == '\t' ? std::string("TAB") : std::string(1, text[c.index]);
        out += '@' + std::to_string(c.x) + ',' + std::to_string(c.y);
    }
    return out;
}

TEST(ExpandTabs, TabsMoveThePenToTheNextStopOfTheLine) {
    struct Row {
        const char* text;
        RECT rect;
        DWORD format;
        const char* expected;
        LONG right;  // of the measured bounds
    };
    const Row rows[] = {
        {"a\tb", {0, 0, 200, 100}, DT_EXPANDTABS, "a@0,0 b@56,0", 66},
        {"abcdef\tb", {0, 0, 200, 100}, DT_EXPANDTABS, "a@0,0 b@10,0 c@20,0 d@30,0 e@40,0 f@50,0 b@112,0", 122},
        {"\t\tx", {0, 0, 200, 100}, DT_EXPANDTABS, "x@112,0", 122},
        {"a\tb", {0, 0, 200, 100}, 0, "a@0,0 TAB@10,0 b@20,0", 30},
        {"\tx\ny\tz", {0, 0, 200, 100}, DT_EXPANDTABS, "x@56,0 y@0,16 z@56,16", 66},
        {"a\tb", {0, 0, 100, 100}, DT_EXPANDTABS | DT_RIGHT, "a@34,0 b@90,0", 100},
        {"a\tb c", {0, 0, 70, 100}, DT_EXPANDTABS | DT_WORDBREAK, "a@0,0 b@56,0 c@0,16", 66},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        d3dx::TextLayout layout;
        d3dx::layout_text(row.text, row.rect, row.format, 16, advance, &layout, 7);
        EXPECT_EQ(placed(row.text, layout), row.expected);
        EXPECT_EQ(layout.bounds.right, row.right);
    }
}

}  // namespace
