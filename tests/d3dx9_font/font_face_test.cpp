// The face of a font without a device: which file fontconfig finds, and the sizes and
// glyphs FreeType makes of it. Needs the Liberation fonts that the setup script installs.
#include <d3dx9.h>
#include <font_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Opens faces straight from a request of height, width, weight, italic, quality and family, and
// checks what comes back. open_face() reports a failed open but still returns the null pointer, so
// its callers assert the face before using it. The tests first cover the choice of file, then the
// metrics, then single glyphs reached through glyph_index() and rasterize(). One of them swaps the
// global font config and has to put it back for the others.
std::unique_ptr<d3dx::Face> open_face(const d3dx::FaceRequest& request) {
    std::unique_ptr<d3dx::Face> face;
    EXPECT_EQ(d3dx::Face::open(request, &face), S_OK);
    return face;
}

TEST(FontFace, FindsAMetricCompatibleFaceForArial) {
    struct Case {
        unsigned weight;
        bool italic;
        int expected_weight;
    };
    // Weight 0 means "don't care" and must come out as normal.
    for (Case c : {Case{FW_BOLD, false, FW_BOLD}, Case{FW_NORMAL, false, FW_NORMAL},
                   Case{0, true, FW_NORMAL}}) {
        SCOPED_TRACE(c.weight);
        auto face = open_face({-12, 0, c.weight, c.italic, DEFAULT_QUALITY, "Arial"});
        ASSERT_TRUE(face);
        EXPECT_EQ(face->family(), "Liberation Sans");
        EXPECT_EQ(face->metrics().weight, c.expected_weight);
        EXPECT_EQ(face->metrics().italic, c.italic);
    }
}

TEST(FontFace, FindsTheMetricCompatibleFaceOfEachCoreFamily) {
    struct Case {
        const char* asked;
        const char* found;
        bool fixed_pitch;
    };
    for (Case c : {Case{"Arial", "Liberation Sans", false}, Case{"Times New Roman", "Liberation Serif", false},
                   Case{"Courier New", "Liberation Mono", true}}) {
        SCOPED_TRACE(c.asked);
        auto face = open_face({-12, 0, FW_NORMAL, false, 0, c.asked});
        ASSERT_TRUE(face);
        EXPECT_EQ(face->family(), c.found);
        EXPECT_EQ(face->metrics().fixed_pitch, c.fixed_pitch);
    }
}

TEST(FontFace, FallsBackToASansFaceForAMissingFamily) {
    auto face = open_face({-12, 0, FW_NORMAL, false, DEFAULT_QUALITY, "No Such Family 1234"});
    ASSERT_TRUE(face);
    EXPECT_FALSE(face->family().empty());
    d3dx::GlyphImage image;
    // A name alone would not prove the fallback usable, so a glyph is drawn from it too.
    EXPECT_TRUE(face->rasterize(face->glyph_index('A'), &image));
    EXPECT_GT(image.width, 0);
}

TEST(FontFace, FailsWhenNoFontFileExistsAtAll) {
    FcConfig* empty = FcConfigCreate();
    // With no fonts to list, the fallback of the test above has nothing to fall back to.
    d3dx::set_font_config(empty);
    std::unique_ptr<d3dx::Face> face;
    EXPECT_EQ(d3dx::Face::open({-12, 0, FW_BOLD, false, 0, "Arial"}, &face), D3DXERR_INVALIDDATA);
    EXPECT_FALSE(face);
    // Reset before the config is destroyed, or the tests that follow would search a freed one.
    d3dx::set_font_config(nullptr);
    FcConfigDestroy(empty);
}

// A negative height is the character height (the cell less its internal leading), a
// positive one the cell itself; 12 pixels of Liberation Sans have a 14-pixel cell.
TEST(FontFace, SizesByGdiHeight) {
    struct Case {
        int height;
        int cell;
        int character;
    };
    // For -12 the cell is 14, of which 2 are internal leading, leaving 12. For a positive 14 the
    // cell is 14 and the characters get 13. Height 0 selects the same size as -12.
    for (Case c : {Case{-12, 14, 12}, Case{-15, 17, 15}, Case{-40, 44, 40}, Case{14, 14, 13},
                   Case{20, 20, 18}, Case{0, 14, 12}}) {
        SCOPED_TRACE(c.height);
        auto face = open_face({c.height, 0, FW_BOLD, false, 0, "Arial"});
        ASSERT_TRUE(face);
        const d3dx::FaceMetrics& m = face->metrics();
        EXPECT_EQ(m.height, c.cell);
        EXPECT_EQ(m.ascent + m.descent, m.height);
        EXPECT_EQ(m.height - m.internal_leading, c.character);
    }
}

TEST(FontFace, GlyphsSitInTheCellAndAdvanceThePen) {
    auto face = open_face({-40, 0, FW_NORMAL, false, 0, "Arial"});
    ASSERT_TRUE(face);
    const d3dx::FaceMetrics& m = face->metrics();
    d3dx::GlyphImage h, g, space;
    ASSERT_TRUE(face->rasterize(face->glyph_index('H'), &h));
    ASSERT_TRUE(face->rasterize(face->glyph_index('g'), &g));
    ASSERT_TRUE(face->rasterize(face->glyph_index(' '), &space));
    // 'H' stands on the baseline; 'g' hangs below it; a space covers nothing but advances.
    EXPECT_EQ(h.top + h.height, m.ascent);
    EXPECT_GT(g.top + g.height, m.ascent);
    EXPECT_LE(g.top + g.height, m.height);
    // The top of 'H' must not reach into the internal leading: top has to be at least equal to it.
    EXPECT_GT(h.top, m.internal_leading - 1);
    // The product is zero when either side is, so an image with a height but no width also passes.
    EXPECT_EQ(space.width * space.height, 0);
    EXPECT_GT(space.advance, 0);
    // Measuring uses advance() without an image, so it has to agree with the advance that
    // rasterize() reports, or measured and drawn text would differ.
    EXPECT_EQ(face->advance(face->glyph_index('H')), h.advance);
    // The ink of 'H' ends within its advance, so it does not run into the next letter.
    EXPECT_GE(h.advance, h.left + h.width);
}

TEST(FontFace, QualityChoosesAntialiasedOrBlackAndWhite) {
    for (unsigned quality : {DEFAULT_QUALITY, ANTIALIASED_QUALITY, NONANTIALIASED_QUALITY}) {
        SCOPED_TRACE(quality);
        auto face = open_face({-24, 0, FW_NORMAL, false, quality, "Arial"});
        ASSERT_TRUE(face);
        d3dx::GlyphImage image;
        ASSERT_TRUE(face->rasterize(face->glyph_index('O'), &image));
        // Looks for a coverage value strictly between 0 and 255. The curves of an 'O' cut through
        // pixels, so antialiasing is bound to leave some, while black and white has just the two
        // extremes.
        bool partial = std::any_of(image.coverage.begin(), image.coverage.end(),
                                   [](uint8_t v) { return v != 0 && v != 255; });
        EXPECT_EQ(partial, quality != NONANTIALIASED_QUALITY);
    }
}

TEST(FontFace, BoldAndWidthWidenTheText) {
    auto regular = open_face({-20, 0, FW_NORMAL, false, 0, "Arial"});
    auto bold = open_face({-20, 0, FW_BOLD, false, 0, "Arial"});
    // The second number asks for an average character width of 30 pixels at an unchanged height,
    // which stretches the glyphs sideways.
    auto wide = open_face({-20, 30, FW_NORMAL, false, 0, "Arial"});
    ASSERT_TRUE(regular && bold && wide);
    unsigned m = regular->glyph_index('m');
    // The bold face looks up its own index for 'm', because glyph numbers need not match between
    // font files.
    EXPECT_GT(bold->advance(bold->glyph_index('m')), regular->advance(m));
    // Requires more than one and a half times the regular advance, so a change by a pixel of
    // rounding would not pass.
    EXPECT_GT(wide->advance(wide->glyph_index('m')), regular->advance(m) * 3 / 2);
    EXPECT_EQ(wide->metrics().average_width, 30);
}

TEST(FontFace, MapsTheWesternCodePage) {
    auto face = open_face({-12, 0, FW_NORMAL, false, 0, "Arial"});
    ASSERT_TRUE(face);
    // 0x80 is the euro sign in Windows-1252, 0xe9 'é' as in Latin-1; 0x81 is unassigned.
    EXPECT_NE(face->glyph_index(0x80), 0u);
    EXPECT_NE(face->glyph_index(0xe9), 0u);
    EXPECT_NE(face->glyph_index(0x80), face->glyph_index(0xe9));
    // Index 0 is the glyph for a missing character.
    EXPECT_EQ(face->glyph_index(0x81), 0u);
}

}  // namespace
