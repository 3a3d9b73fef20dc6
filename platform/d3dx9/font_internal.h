// The parts of a D3DX font, in the order text goes through them: the face finds a font
// file and rasterises its glyphs (font_face.cpp), the layout turns text, a rectangle and
// DT_ flags into pen positions (text_layout.cpp), and the font object keeps the glyphs in
// textures and draws them on the device (font.cpp). Face and layout touch no device.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace d3dx {

// ---- font_face.cpp: fontconfig lookup and FreeType rasterising -----------------------

// What a program asks for, with GDI's meanings (LOGFONT).
struct FaceRequest {
    int height = 0;        // < 0: character height (em size); > 0: cell height; 0: default
    unsigned width = 0;    // average character width; 0: the face's own proportions
    unsigned weight = 0;   // 0..1000, FW_*; 0 means normal
    bool italic = false;
    unsigned quality = 0;  // *_QUALITY; NONANTIALIASED_QUALITY rasterises in black and white
    std::string family;    // "Arial"; empty: any face
};

// In whole pixels, as TEXTMETRIC gives them.
struct FaceMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;  // ascent + descent: the cell, and the distance between lines
    int internal_leading = 0;
    int external_leading = 0;
    int average_width = 0;
    int max_width = 0;
    int weight = 0;
    bool italic = false;
    bool fixed_pitch = false;
};

// One glyph's coverage, 0..255 a byte, and where it sits: `left` pixels right of the pen
// and `top` pixels below the top of the character cell.
struct GlyphImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int advance = 0;
    std::vector<uint8_t> coverage;
};

class Face {
public:
    // S_OK, or D3DXERR_INVALIDDATA when no font file can be found or read at all.
    static HRESULT open(const FaceRequest& request, std::unique_ptr<Face>* face);
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    const FaceMetrics& metrics() const { return metrics_; }
    // The family of the file that was matched ("Liberation Sans").
    const std::string& family() const { return family_; }
    unsigned glyph_count() const;
    // The glyph of an 8-bit character of the Windows Western code page; 0 when missing.
    unsigned glyph_index(unsigned char c) const;
    // The pen's advance for a glyph, in pixels.
    int advance(unsigned glyph);
    bool rasterize(unsigned glyph, GlyphImage* image);

private:
    Face() = default;

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    std::string family_;
    FaceMetrics metrics_;
    bool embolden_ = false;
    bool slant_ = false;
    bool mono_ = false;
    std::vector<int> advances_;  // by glyph; -1 until measured
    unsigned char_glyphs_[256] = {};  // by character of the western code page
};

// The fontconfig configuration that faces are looked up in; nullptr (the default) is the
// process's own. Lets a test look fonts up where there are none.
void set_font_config(FcConfig* config);

// ---- text_layout.cpp: lines, alignment and clipping ----------------------------------

// The pen position of one drawn character: its cell's left edge and its line's top.
struct PlacedChar {
    size_t index;  // into the text
    int x;
    int y;
};

// The line a layout is cut into: the characters [begin, end) of the text.
struct LayoutLine {
    size_t begin;
    size_t end;
    int width;
};

struct TextLayout {
    std::vector<PlacedChar> chars;
    std::vector<LayoutLine> lines;
    RECT bounds{};  // the laid-out lines' box: what DT_CALCRECT writes back
    int height = 0;  // lines × line height
    int result = 0;  // what DrawTextA returns
};

// The pen's advance for a character, in pixels.
using AdvanceFn = std::function<int(unsigned char)>;

// Lays `text` out in `rect` by `format` (DT_ flags) with lines `line_height` apart. Lines
// break at "\n", "\r\n" and "\r" unless DT_SINGLELINE; a break at the very end of the text
// starts no line. DT_WORDBREAK also breaks between words that would cross the rectangle's
// right edge; a word wider than the rectangle stays whole on a line of its own.
// With DT_EXPANDTABS a tab moves the pen to the next stop of eight `average_width`s from the
// line's start, and places no character.
// `out` is reused, so that laying out text in every frame allocates nothing.
void layout_text(std::string_view text, const RECT& rect, DWORD format, int line_height,
                 const AdvanceFn& advance, TextLayout* out, int average_width = 0);

// A textured rectangle in render-target pixels: (x0, y0) is the top-left pixel's corner.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
    unsigned page;  // which atlas texture
};

// Cuts a quad down to `clip`, moving its texture coordinates with its edges. False when
// nothing of it is left.
bool clip_quad(GlyphQuad* quad, const RECT& clip);

// ---- font.cpp: the font object -------------------------------------------------------

// The tokens of the font's vs_2_0 and ps_2_0 shaders (assembled once).
const std::vector<uint32_t>& font_vertex_shader();
const std::vector<uint32_t>& font_pixel_shader();

// The character of the Windows Western code page that stands for a code point, '?' for
// one the code page lacks.
char cp1252_from_code_point(uint32_t code);

}  // namespace d3dx
