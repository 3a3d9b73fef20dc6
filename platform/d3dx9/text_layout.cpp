// Text layout for ID3DXFont::DrawTextA, as GDI's DrawText lays text out: the text is cut
// into lines, each line is aligned in the rectangle, and the block of lines is aligned
// vertically. Everything here is arithmetic on pixel positions; nothing is drawn.
#include "font_internal.h"

#include <algorithm>

namespace d3dx {
namespace {

bool is_break(char c) { return c == '\n' || c == '\r'; }

// The pen's advance for text[i] with the pen `x` pixels into its line: with tab stops
// (`tab` > 0, DT_EXPANDTABS) a tab moves the pen on to the next multiple of `tab`.
int step(std::string_view text, size_t i, int x, int tab, const AdvanceFn& advance) {
    if (tab > 0 && text[i] == '\t') return (x / tab + 1) * tab - x;
    return advance(static_cast<unsigned char>(text[i]));
}

// The width of text[begin, end) set from `x` pixels into its line.
int measure(std::string_view text, size_t begin, size_t end, int x, int tab, const AdvanceFn& advance) {
    int width = 0;
    for (size_t i = begin; i < end; ++i)
        if (!is_break(text[i])) width += step(text, i, x + width, tab, advance);
    return width;
}

// Greedy word wrap of one paragraph: a word goes on the current line while the line,
// with the spaces before the word, still fits in `limit`. The spaces where a line breaks
// belong to neither line.
void wrap_paragraph(std::string_view text, size_t begin, size_t end, int limit, int tab,
                    const AdvanceFn& advance, std::vector<LayoutLine>* lines) {
    size_t line_begin = begin;
    size_t line_end = begin;
    int line_width = 0;
    size_t pos = begin;
    while (pos < end) {
        size_t word_begin = pos;
        while (word_begin < end && text[word_begin] == ' ') ++word_begin;
        if (word_begin == end) break;
        size_t word_end = word_begin;
        while (word_end < end && text[word_end] != ' ') ++word_end;
        int spaces = measure(text, pos, word_begin, line_width, tab, advance);
        int word = measure(text, word_begin, word_end, line_width + spaces, tab, advance);
        if (line_end > line_begin && line_width + spaces + word > limit) {
            lines->push_back({line_begin, line_end, line_width});
            line_begin = word_begin;
            line_width = measure(text, word_begin, word_end, 0, tab, advance);
        } else {
            line_width += spaces + word;
        }
        line_end = word_end;
        pos = word_end;
    }
    lines->push_back({line_begin, line_end, line_width});
}

void break_lines(std::string_view text, const RECT& rect, DWORD format, int tab, const AdvanceFn& advance,
                 std::vector<LayoutLine>* lines) {
    if (format & DT_SINGLELINE) {
        if (!text.empty()) lines->push_back({0, text.size(), measure(text, 0, text.size(), 0, tab, advance)});
        return;
    }
    const bool wrap = format & DT_WORDBREAK;
    const int limit = rect.right - rect.left;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && !is_break(text[end])) ++end;
        if (wrap)
            wrap_paragraph(text, pos, end, limit, tab, advance, lines);
        else
            lines->push_back({pos, end, measure(text, pos, end, 0, tab, advance)});
        if (end == text.size()) break;
        pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
}

}  // namespace

void layout_text(std::string_view text, const RECT& rect, DWORD format, int line_height,
                 const AdvanceFn& advance, TextLayout* out, int average_width) {
    TextLayout& layout = *out;
    layout.chars.clear();
    layout.lines.clear();
    const int tab = (format & DT_EXPANDTABS) ? 8 * std::max(average_width, 1) : 0;
    break_lines(text, rect, format, tab, advance, &layout.lines);
    const std::vector<LayoutLine>& lines = layout.lines;
    layout.height = static_cast<int>(lines.size()) * line_height;

    int top = rect.top;
    if (format & DT_BOTTOM)
        top = rect.bottom - layout.height;
    else if (format & DT_VCENTER)
        top = rect.top + ((rect.bottom - rect.top - layout.height) >> 1);

    layout.bounds = {rect.left, top, rect.left, top + layout.height};
    int y = top;
    for (size_t n = 0; n < lines.size(); ++n, y += line_height) {
        const LayoutLine& line = lines[n];
        int x = rect.left;
        if (format & DT_RIGHT)
            x = rect.right - line.width;
        else if (format & DT_CENTER)
            x = rect.left + ((rect.right - rect.left - line.width) >> 1);
        if (n == 0 || x < layout.bounds.left) layout.bounds.left = x;
        if (n == 0 || x + line.width > layout.bounds.right) layout.bounds.right = x + line.width;
        const int line_left = x;
        for (size_t i = line.begin; i < line.end; ++i) {
            if (is_break(text[i])) continue;
            if (!(tab > 0 && text[i] == '\t')) layout.chars.push_back({i, x, y});
            x += step(text, i, x - line_left, tab, advance);
        }
    }
    layout.result = (format & (DT_BOTTOM | DT_VCENTER)) ? top + layout.height - rect.top
                                                        : layout.height;
}

bool clip_quad(GlyphQuad* q, const RECT& clip) {
    const float left = static_cast<float>(clip.left), right = static_cast<float>(clip.right);
    const float top = static_cast<float>(clip.top), bottom = static_cast<float>(clip.bottom);
    if (q->x0 >= right || q->x1 <= left || q->y0 >= bottom || q->y1 <= top) return false;
    const float du = (q->u1 - q->u0) / (q->x1 - q->x0);
    const float dv = (q->v1 - q->v0) / (q->y1 - q->y0);
    if (q->x0 < left) { q->u0 += (left - q->x0) * du; q->x0 = left; }
    if (q->x1 > right) { q->u1 -= (q->x1 - right) * du; q->x1 = right; }
    if (q->y0 < top) { q->v0 += (top - q->y0) * dv; q->y0 = top; }
    if (q->y1 > bottom) { q->v1 -= (q->y1 - bottom) * dv; q->y1 = bottom; }
    return true;
}

}  // namespace d3dx
