// The face of a D3DX font: fontconfig picks a font file for a GDI-style request (family,
// weight, slant), and FreeType sizes it with GDI's meaning of height and rasterises its
// glyphs. Where the file lacks the weight or slant asked for, FreeType synthesises it,
// as GDI does. Sizes follow GDI too: the cell is the face's Windows ascent plus descent.
#include "font_internal.h"

#include <d3dx9.h>

#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdlib>

namespace d3dx {
namespace {

FcConfig* g_config = nullptr;

// A request with height 0 gets this character height: 9 points at 96 dpi.
constexpr int kDefaultEmPixels = 12;

// Windows-1252 from 0x80 to 0x9f; the rest of the 8-bit range is Latin-1 as it is.
constexpr uint16_t kCp1252High[32] = {
    0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
    0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017d, 0,
    0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
    0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178,
};

struct Match {
    std::string file;
    int index = 0;
    std::string family;
    int weight = FW_NORMAL;  // in FW_ units
    bool italic = false;
};

bool match_font(const FaceRequest& request, const char* family, Match* out) {
    // fontconfig loads its default configuration on first use and keeps it until FcFini:
    // hand it back when the process ends, or it stays behind as a leak.
    static const bool finished_at_exit = std::atexit([] { FcFini(); }) == 0;
    (void)finished_at_exit;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    if (*family) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    int weight = request.weight ? static_cast<int>(std::min(request.weight, 1000u)) : FW_NORMAL;
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(g_config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(g_config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return false;

    bool ok = false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file && *file) {
        ok = true;
        out->file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(found, FC_INDEX, 0, &out->index) != FcResultMatch) out->index = 0;
        FcChar8* name = nullptr;
        if (FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch && name)
            out->family = reinterpret_cast<const char*>(name);
        int fc_weight = 0;
        if (FcPatternGetInteger(found, FC_WEIGHT, 0, &fc_weight) == FcResultMatch)
            out->weight = FcWeightToOpenType(fc_weight);
        int slant = FC_SLANT_ROMAN;
        if (FcPatternGetInteger(found, FC_SLANT, 0, &slant) == FcResultMatch)
            out->italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(found);
    return ok;
}

int round_pixels(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

void set_font_config(FcConfig* config) { g_config = config; }

HRESULT Face::open(const FaceRequest& request, std::unique_ptr<Face>* out) {
    std::unique_ptr<Face> face(new Face);
    if (FT_Init_FreeType(&face->library_) != 0) return E_OUTOFMEMORY;

    // The family asked for, else whatever sans face the system has. Only scalable faces
    // will do: a bitmap face cannot take GDI's sizes.
    Match match;
    for (const char* family : {request.family.c_str(), "sans-serif"}) {
        if (!match_font(request, family, &match)) continue;
        if (FT_New_Face(face->library_, match.file.c_str(), match.index, &face->face_) != 0) continue;
        if (FT_IS_SCALABLE(face->face_)) break;
        FT_Done_Face(face->face_);
        face->face_ = nullptr;
    }
    if (!face->face_) return D3DXERR_INVALIDDATA;
    FT_Select_Charmap(face->face_, FT_ENCODING_UNICODE);
    face->family_ = match.family;

    // GDI measures the cell with the OS/2 table's Windows ascent and descent.
    FT_Face ft = face->face_;
    const double units = ft->units_per_EM;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
    double ascent_units = ft->ascender, descent_units = -ft->descender;
    if (os2 && os2->version != 0xffff && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent_units = os2->usWinAscent;
        descent_units = os2->usWinDescent;
    }
    double em;
    if (request.height < 0)
        em = -request.height;
    else if (request.height > 0)
        em = request.height * units / (ascent_units + descent_units);
    else
        em = kDefaultEmPixels;
    const double scale = em / units;

    FaceMetrics& m = face->metrics_;
    m.ascent = round_pixels(ascent_units * scale);
    m.descent = round_pixels(descent_units * scale);
    if (request.height > 0) m.descent = request.height - m.ascent;
    m.height = m.ascent + m.descent;
    m.internal_leading = m.height - round_pixels(em);
    if (hhea) {
        double gap = hhea->Line_Gap - ((ascent_units + descent_units) - (hhea->Ascender - hhea->Descender));
        m.external_leading = std::max(0, round_pixels(gap * scale));
    }

    double natural_average = (os2 && os2->version != 0xffff) ? os2->xAvgCharWidth * scale : 0;
    double x_em = em;
    if (request.width > 0 && natural_average > 0) x_em = em * request.width / natural_average;
    m.average_width = request.width > 0 ? static_cast<int>(request.width) : round_pixels(natural_average);
    m.max_width = round_pixels(ft->max_advance_width * scale * x_em / em);

    if (FT_Set_Char_Size(ft, std::lround(x_em * 64), std::lround(em * 64), 72, 72) != 0)
        return D3DXERR_INVALIDDATA;

    const int wanted_weight = request.weight ? static_cast<int>(std::min(request.weight, 1000u)) : FW_NORMAL;
    face->embolden_ = wanted_weight >= FW_SEMIBOLD && match.weight < FW_SEMIBOLD;
    face->slant_ = request.italic && !match.italic;
    face->mono_ = request.quality == NONANTIALIASED_QUALITY;
    m.weight = face->embolden_ ? wanted_weight : match.weight;
    m.italic = request.italic || match.italic;
    m.fixed_pitch = FT_IS_FIXED_WIDTH(ft);

    face->advances_.assign(face->glyph_count(), -1);
    // Looked up once: text is laid out and drawn a character at a time in every frame.
    for (unsigned c = 1; c < 256; ++c) {
        const unsigned code = (c >= 0x80 && c < 0xa0) ? kCp1252High[c - 0x80] : c;
        face->char_glyphs_[c] = code ? FT_Get_Char_Index(ft, code) : 0;
    }
    *out = std::move(face);
    return S_OK;
}

Face::~Face() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
}

char cp1252_from_code_point(uint32_t code) {
    if (code < 0x80 || (code >= 0xa0 && code <= 0xff)) return static_cast<char>(code);
    for (unsigned i = 0; i < 32; ++i)
        if (kCp1252High[i] && kCp1252High[i] == code) return static_cast<char>(0x80 + i);
    return '?';
}

unsigned Face::glyph_count() const { return static_cast<unsigned>(face_->num_glyphs); }

unsigned Face::glyph_index(unsigned char c) const { return char_glyphs_[c]; }

int Face::advance(unsigned glyph) {
    if (glyph >= advances_.size()) return 0;
    if (advances_[glyph] < 0) {
        GlyphImage image;
        if (!rasterize(glyph, &image)) advances_[glyph] = 0;
    }
    return advances_[glyph];
}

bool Face::rasterize(unsigned glyph, GlyphImage* image) {
    if (glyph >= glyph_count()) return false;
    const FT_Int32 target = mono_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
    if (FT_Load_Glyph(face_, glyph, FT_LOAD_DEFAULT | target) != 0) return false;
    FT_GlyphSlot slot = face_->glyph;
    if (slant_) FT_GlyphSlot_Oblique(slot);
    if (embolden_) FT_GlyphSlot_Embolden(slot);
    const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
    advances_[glyph] = advance;
    if (FT_Render_Glyph(slot, mono_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;

    const FT_Bitmap& bitmap = slot->bitmap;
    image->left = slot->bitmap_left;
    image->top = metrics_.ascent - slot->bitmap_top;
    image->width = static_cast<int>(bitmap.width);
    image->height = static_cast<int>(bitmap.rows);
    image->advance = advance;
    image->coverage.assign(static_cast<size_t>(image->width) * image->height, 0);
    for (int y = 0; y < image->height; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uint8_t* dst = &image->coverage[static_cast<size_t>(y) * image->width];
        for (int x = 0; x < image->width; ++x) {
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else
                dst[x] = row[x];
        }
    }
    return true;
}

}  // namespace d3dx
