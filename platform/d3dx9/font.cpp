// ID3DXFont and D3DXCreateFontA / W. A font owns a face (font_face.cpp), keeps every glyph it
// has drawn in atlas textures on its device, rasterised once, and draws text as textured
// quads through the public IDirect3DDevice9 API with two tiny shaders of its own. Drawing
// leaves every device state a program can observe as it found it: what it changes is
// read first and put back after.
#include "font_internal.h"
#include "unknown.h"

#include <d3dx9.h>
#include <journal.h>
#include <sm2_asm.h>

#include <wide_text.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace d3dx {
namespace {

// Quad corners arrive in clip space, mapped from render-target pixels on the CPU, and each
// vertex carries the text's colour: the shaders read no constant register, so a draw of
// text leaves the device's constants, which every other shader shares, untouched.
constexpr const char* kVertexShader = R"(vs_2_0
dcl_position v0
dcl_texcoord v1
dcl_texcoord1 v2
mov oPos, v0
mov oT0.xy, v1
mov oT1, v2
)";

// Glyph textures hold white with the coverage in alpha; t1 is the text's colour.
constexpr const char* kPixelShader = R"(ps_2_0
dcl t0.xy
dcl t1
dcl_2d s0
texld r0, t0, s0
mul r0, r0, t1
mov oC0, r0
)";

// One corner as DrawPrimitiveUP reads it: ten tightly packed floats, 40 bytes, and sizeof(Vertex)
// is the stride passed to the draw. The offsets in kVertexElements (0, 16, 24) follow this layout,
// so a field added or moved here must be moved there too.
struct Vertex {
    float x, y, z, w;
    float u, v;
    float r, g, b, a;
};

// Usage and index pair each element with a dcl_ line of the vertex shader: POSITION feeds v0,
// TEXCOORD 0 the atlas coordinates in v1, and TEXCOORD 1 the text colour in v2.
const D3DVERTEXELEMENT9 kVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 24, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    D3DDECL_END(),
};

// Takes the pointer by reference so that the caller's own copy becomes null. A second release, or
// a failure path that releases objects never made, then does nothing.
template <typename T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

std::string rect_text(const RECT* rect) {
    if (!rect) return "NULL";
    char text[80];
    // Four 32-bit values take at most 11 characters each, which with the braces and separators
    // comes to 52, so the 80-byte buffer cannot truncate.
    std::snprintf(text, sizeof text, "{%d, %d, %d, %d}", static_cast<int>(rect->left),
                  static_cast<int>(rect->top), static_cast<int>(rect->right),
                  static_cast<int>(rect->bottom));
    return text;
}

// The render and sampler states a draw sets, with the values it sets them to.
struct StateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};
// SavedState keeps its saved values in arrays indexed like this table, so adding a row here is
// enough to have the state set, saved and put back. Culling is off so that winding does not
// matter, and the blend weighs the text colour against the target by the pixel shader's alpha,
// which is glyph coverage times colour alpha.
const StateValue kRenderStates[] = {
    {D3DRS_ZENABLE, FALSE},
    {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, 0xf},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_CLIPPLANEENABLE, 0},
};
struct SamplerValue {
    D3DSAMPLERSTATETYPE state;
    DWORD value;
};
// Point sampling suits the way DrawTextA builds its quads: they sit on whole pixels and are
// exactly as large as their box in the atlas, so one texel lands on one pixel and filtering could
// only blur it.
const SamplerValue kSamplerStates[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
    {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
    {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
    {D3DSAMP_MINFILTER, D3DTEXF_POINT},
    {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
};
constexpr size_t kRenderStateCount = sizeof kRenderStates / sizeof kRenderStates[0];
constexpr size_t kSamplerStateCount = sizeof kSamplerStates / sizeof kSamplerStates[0];

// Everything a draw changes, as it was before; put back by restore(). A state the device
// cannot report is neither changed nor restored.
class SavedState {
public:
    // The Get calls for shaders, declaration, stream and texture each add a reference. Those
    // references keep the program's objects alive while the font's own are bound, and the
    // destructor gives them back.
    explicit SavedState(IDirect3DDevice9* device) : device_(device) {
        device->GetVertexShader(&vertex_shader_);
        device->GetPixelShader(&pixel_shader_);
        device->GetVertexDeclaration(&declaration_);
        device->GetStreamSource(0, &stream_, &stream_offset_, &stream_stride_);
        device->GetTexture(0, &texture_);
        // The result of each query is kept because a failed one leaves no value worth putting
        // back; apply_text_states and the destructor both skip such an entry.
        for (size_t i = 0; i < kRenderStateCount; ++i)
            have_render_[i] = SUCCEEDED(device->GetRenderState(kRenderStates[i].state, &render_[i]));
        for (size_t i = 0; i < kSamplerStateCount; ++i)
            have_sampler_[i] = SUCCEEDED(device->GetSamplerState(0, kSamplerStates[i].state, &sampler_[i]));
    }
    // A copy would release the same saved references a second time and restore the device twice.
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

    // Sets only the states whose saved value differs from the table's, so a device already set up
    // for text gets no redundant calls. The destructor repeats the same test on the same saved
    // values, and so undoes exactly the calls made here.
    void apply_text_states() {
        for (size_t i = 0; i < kRenderStateCount; ++i)
            if (have_render_[i] && render_[i] != kRenderStates[i].value)
                device_->SetRenderState(kRenderStates[i].state, kRenderStates[i].value);
        for (size_t i = 0; i < kSamplerStateCount; ++i)
            if (have_sampler_[i] && sampler_[i] != kSamplerStates[i].value)
                device_->SetSamplerState(0, kSamplerStates[i].state, kSamplerStates[i].value);
    }

    // The putting back happens here, when the object leaves scope, so draw_quads restores the
    // device on a failed draw as well as on a good one. The objects are bound again before their
    // saved references are released: until the device holds them once more, those references may
    // be the last ones.
    ~SavedState() {
        for (size_t i = 0; i < kRenderStateCount; ++i)
            if (have_render_[i] && render_[i] != kRenderStates[i].value)
                device_->SetRenderState(kRenderStates[i].state, render_[i]);
        for (size_t i = 0; i < kSamplerStateCount; ++i)
            if (have_sampler_[i] && sampler_[i] != kSamplerStates[i].value)
                device_->SetSamplerState(0, kSamplerStates[i].state, sampler_[i]);
        device_->SetTexture(0, texture_);
        // DrawPrimitiveUP leaves stream 0 empty; the program's buffer goes back.
        device_->SetStreamSource(0, stream_, stream_offset_, stream_stride_);
        device_->SetVertexDeclaration(declaration_);
        device_->SetPixelShader(pixel_shader_);
        device_->SetVertexShader(vertex_shader_);
        release(texture_);
        release(stream_);
        release(declaration_);
        release(pixel_shader_);
        release(vertex_shader_);
    }

private:
    IDirect3DDevice9* device_;
    IDirect3DVertexShader9* vertex_shader_ = nullptr;
    IDirect3DPixelShader9* pixel_shader_ = nullptr;
    IDirect3DVertexDeclaration9* declaration_ = nullptr;
    IDirect3DVertexBuffer9* stream_ = nullptr;
    UINT stream_offset_ = 0;
    UINT stream_stride_ = 0;
    IDirect3DBaseTexture9* texture_ = nullptr;
    DWORD render_[kRenderStateCount] = {};
    bool have_render_[kRenderStateCount] = {};
    DWORD sampler_[kSamplerStateCount] = {};
    bool have_sampler_[kSamplerStateCount] = {};
};

// Text goes through two stages. Layout and the glyph cache turn characters into GlyphQuads in
// render-target pixels, then draw_quads turns those into clip-space triangles, one batch for each
// atlas page. The wide-character methods convert their arguments and call the narrow ones, so the
// work and the journal entries live in one place.
class Font final : public d3dx9::DeviceChild<ID3DXFont> {
public:
    // glyphs_ gets its full size here and is not resized later, so a reference to an entry stays
    // valid while pages are added. The page side starts at 256 and doubles until it holds 16 cells
    // or reaches 2048: height 20 and max width 30 give a cell of 32, so 16 * 32 = 512 and the side
    // becomes 512. It must not change afterwards, as every page and texture coordinate relies on
    // it.
    Font(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc, std::unique_ptr<Face> face)
        : DeviceChild("ID3DXFont", device, IID_ID3DXFont), desc_(desc), face_(std::move(face)) {
        glyphs_.resize(face_->glyph_count());
        const FaceMetrics& m = face_->metrics();
        // Room for a few hundred glyphs of this size on one page.
        UINT cell = static_cast<UINT>(std::max(m.height, m.max_width) + 2);
        while (page_size_ < 2048 && page_size_ < 16u * cell) page_size_ *= 2;
    }

    // Made at the first draw, so that creating a font costs the device nothing.
    HRESULT create_device_objects() {
        // The declaration is made last, so a non-null one means that both shaders exist too.
        if (declaration_) return S_OK;
        const std::vector<uint32_t>& vs = font_vertex_shader();
        const std::vector<uint32_t>& ps = font_pixel_shader();
        if (vs.empty() || ps.empty()) return E_FAIL;
        HRESULT hr = device_->CreateVertexShader(reinterpret_cast<const DWORD*>(vs.data()), &vertex_shader_);
        if (SUCCEEDED(hr))
            hr = device_->CreatePixelShader(reinterpret_cast<const DWORD*>(ps.data()), &pixel_shader_);
        if (SUCCEEDED(hr)) hr = device_->CreateVertexDeclaration(kVertexElements, &declaration_);
        // All three are dropped together, so that the next draw starts again from nothing and does
        // not overwrite a pointer to a shader that was already made.
        if (FAILED(hr)) {
            release(declaration_);
            release(pixel_shader_);
            release(vertex_shader_);
        }
        return hr;
    }

    // ID3DXFont
    HRESULT GetDescA(D3DXFONT_DESCA* desc) override {
        journal::Call call("ID3DXFont::GetDescA");
        call.obj(this);
        if (HRESULT hr; journal::inject("ID3DXFont::GetDescA", &hr)) return call.ret(hr);
        if (!desc) return call.ret(D3DERR_INVALIDCALL);
        *desc = desc_;
        return call.ret(S_OK);
    }

    // Both structures have the same layout up to FaceName, so that part is copied in one piece.
    // The name is converted from UTF-8 and cut to LF_FACESIZE - 1 characters, which leaves room
    // for the terminator that c_str() supplies and the size() + 1 copies.
    HRESULT GetDescW(D3DXFONT_DESCW* desc) override {
        if (!desc) return GetDescA(nullptr);
        D3DXFONT_DESCA narrow;
        HRESULT hr = GetDescA(&narrow);
        if (FAILED(hr)) return hr;
        std::memcpy(desc, &narrow, offsetof(D3DXFONT_DESCA, FaceName));
        std::wstring name = win32::wide_from_utf8(narrow.FaceName);
        name.resize(std::min<size_t>(name.size(), LF_FACESIZE - 1));
        std::wmemcpy(desc->FaceName, name.c_str(), name.size() + 1);
        return hr;
    }

    // The fields before tmFirstChar are alike in both structures. From there on the character
    // fields differ in width, which shifts the offsets, so the rest is copied field by field.
    BOOL GetTextMetricsW(TEXTMETRICW* tm) override {
        TEXTMETRICA narrow;
        if (!tm || !GetTextMetricsA(&narrow)) return FALSE;
        std::memcpy(tm, &narrow, offsetof(TEXTMETRICA, tmFirstChar));
        tm->tmFirstChar = narrow.tmFirstChar;
        tm->tmLastChar = narrow.tmLastChar;
        tm->tmDefaultChar = narrow.tmDefaultChar;
        tm->tmBreakChar = narrow.tmBreakChar;
        tm->tmItalic = narrow.tmItalic;
        tm->tmUnderlined = narrow.tmUnderlined;
        tm->tmStruckOut = narrow.tmStruckOut;
        tm->tmPitchAndFamily = narrow.tmPitchAndFamily;
        tm->tmCharSet = narrow.tmCharSet;
        return TRUE;
    }

    // Values come from the opened face, not from the requested description, except for the family
    // bits and the character set. In tmPitchAndFamily the high four bits of the request are kept:
    // a request of 0x20 gives 0x26 for a fixed-pitch face and 0x27 for a proportional one. Fields
    // not named here stay zero.
    BOOL GetTextMetricsA(TEXTMETRICA* tm) override {
        journal::Call call("ID3DXFont::GetTextMetricsA");
        call.obj(this);
        HRESULT fault;
        if (!tm || journal::inject("ID3DXFont::GetTextMetricsA", &fault)) return static_cast<BOOL>(call.ret_value(FALSE));
        const FaceMetrics& m = face_->metrics();
        *tm = {};
        tm->tmHeight = m.height;
        tm->tmAscent = m.ascent;
        tm->tmDescent = m.descent;
        tm->tmInternalLeading = m.internal_leading;
        tm->tmExternalLeading = m.external_leading;
        tm->tmAveCharWidth = m.average_width;
        tm->tmMaxCharWidth = m.max_width;
        tm->tmWeight = m.weight;
        tm->tmDigitizedAspectX = 96;
        tm->tmDigitizedAspectY = 96;
        tm->tmFirstChar = 0x1e;
        tm->tmLastChar = 0xff;
        tm->tmDefaultChar = 0x1f;
        tm->tmBreakChar = ' ';
        tm->tmItalic = m.italic ? 0xff : 0;
        // TMPF_VECTOR | TMPF_TRUETYPE, and TMPF_FIXED_PITCH, which GDI sets for a face that
        // is *not* fixed-pitch.
        tm->tmPitchAndFamily = static_cast<BYTE>((desc_.PitchAndFamily & 0xf0) | 0x06 | (m.fixed_pitch ? 0 : 1));
        tm->tmCharSet = desc_.CharSet;
        return static_cast<BOOL>(call.ret_value(TRUE));
    }

    HDC GetDC() override {
        journal::Call call("ID3DXFont::GetDC");
        call.obj(this);
        call.ret_obj(nullptr);
        return nullptr;
    }

    // Rasterises the glyph if no draw has needed it yet. The texture handed out carries a
    // reference that the caller must release, and it is a whole atlas page, of which black_box
    // marks the glyph's part. Each output pointer may be null.
    HRESULT GetGlyphData(UINT glyph, IDirect3DTexture9** texture, RECT* black_box, POINT* cell_inc) override {
        journal::Call call("ID3DXFont::GetGlyphData");
        call.obj(this).arg(glyph);
        if (HRESULT hr; journal::inject("ID3DXFont::GetGlyphData", &hr)) return call.ret(hr);
        if (glyph >= glyphs_.size()) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        HRESULT hr = cache_glyph(glyph);
        // A glyph without pixels, such as a space, takes no room in the atlas and keeps page
        // number 0. If it is the first one asked for there is no page 0 yet, so one is made for
        // pages_[g.page] to refer to.
        if (SUCCEEDED(hr) && pages_.empty()) hr = add_page();
        if (FAILED(hr)) return call.ret(hr);
        const Glyph& g = glyphs_[glyph];
        if (texture) {
            *texture = pages_[g.page];
            (*texture)->AddRef();
        }
        if (black_box) *black_box = g.box;
        if (cell_inc) *cell_inc = {g.advance, 0};
        return call.ret(S_OK);
    }

    HRESULT PreloadCharacters(UINT first, UINT last) override {
        journal::Call call("ID3DXFont::PreloadCharacters");
        call.obj(this).arg(first).arg(last);
        if (HRESULT hr; journal::inject("ID3DXFont::PreloadCharacters", &hr)) return call.ret(hr);
        journal::Quiet quiet;
        // The bound of 0xff limits the range to single-byte characters and also ends the loop when
        // last is the largest UINT, where c <= last alone would stay true after wrapping. If first
        // is above last nothing is loaded and the call succeeds.
        for (UINT c = first; c <= last && c <= 0xff; ++c) {
            HRESULT hr = cache_glyph(face_->glyph_index(static_cast<unsigned char>(c)));
            if (FAILED(hr)) return call.ret(hr);
        }
        return call.ret(S_OK);
    }

    // Takes glyph indices where PreloadCharacters takes character codes. An end beyond the face is
    // cut to the glyph count without an error; a glyph that cannot be cached stops the loop, and
    // those before it stay cached.
    HRESULT PreloadGlyphs(UINT first, UINT last) override {
        journal::Call call("ID3DXFont::PreloadGlyphs");
        call.obj(this).arg(first).arg(last);
        if (HRESULT hr; journal::inject("ID3DXFont::PreloadGlyphs", &hr)) return call.ret(hr);
        journal::Quiet quiet;
        for (UINT g = first; g <= last && g < glyphs_.size(); ++g) {
            HRESULT hr = cache_glyph(g);
            if (FAILED(hr)) return call.ret(hr);
        }
        return call.ret(S_OK);
    }

    HRESULT PreloadTextA(LPCSTR text, INT count) override {
        journal::Call call("ID3DXFont::PreloadTextA");
        call.obj(this).str(text).arg(count);
        if (HRESULT hr; journal::inject("ID3DXFont::PreloadTextA", &hr)) return call.ret(hr);
        if (!text) return call.ret(D3DERR_INVALIDCALL);
        // A negative count means the text runs to its NUL. Otherwise strnlen stops at the NUL or
        // at count, whichever comes first, so a text without a terminator is not read past count.
        size_t length = count < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(count));
        journal::Quiet quiet;
        for (size_t i = 0; i < length; ++i) {
            HRESULT hr = cache_glyph(face_->glyph_index(static_cast<unsigned char>(text[i])));
            if (FAILED(hr)) return call.ret(hr);
        }
        return call.ret(S_OK);
    }

    HRESULT PreloadTextW(LPCWSTR text, INT count) override {
        // Null goes on to the narrow method, so that the rejected call is journalled there and
        // gets the same error.
        if (!text) return PreloadTextA(nullptr, count);
        std::string narrow = narrow_text(text, count);
        return PreloadTextA(narrow.c_str(), -1);
    }

    // narrow_text has already applied count, so the narrow call gets -1, to the terminator. Zero
    // is passed on as zero, because DrawTextA returns at once for it, while -1 with an empty
    // string would still run the layout.
    INT DrawTextW(LPD3DXSPRITE sprite, LPCWSTR text, INT count, LPRECT rect, DWORD format,
                  D3DCOLOR color) override {
        if (!text) return DrawTextA(sprite, nullptr, count, rect, format, color);
        std::string narrow = narrow_text(text, count);
        return DrawTextA(sprite, narrow.c_str(), count == 0 ? 0 : -1, rect, format, color);
    }

    // Returns the layout's result, or 0 when there is no text or the draw fails. Glyphs are
    // rasterised and uploaded while the quads are collected, so the atlas is complete before the
    // first draw call uses it.
    INT DrawTextA(LPD3DXSPRITE sprite, LPCSTR text, INT count, LPRECT rect, DWORD format,
                  D3DCOLOR color) override {
        journal::Call call("ID3DXFont::DrawTextA");
        call.obj(this).obj(sprite).str(text).arg(count);
        if (journal::recording()) call.raw(rect_text(rect));  // formatted only for a recording journal
        call.arg(format).arg(color);
        HRESULT fault;
        if (journal::inject("ID3DXFont::DrawTextA", &fault)) return static_cast<INT>(call.ret_value(0));
        if (!text || count == 0) return static_cast<INT>(call.ret_value(0));
        // The text ends at its NUL even where the count says more.
        std::string_view string(text, count < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(count)));
        journal::Quiet quiet;

        // Without a rectangle the text starts at the origin and nothing clips it.
        RECT area = rect ? *rect : RECT{0, 0, 0, 0};
        if (!rect) format |= DT_NOCLIP;
        TextLayout& layout = layout_;
        // The layout measures through char_advance, which asks the face directly, so placing text
        // neither rasterises glyphs nor needs atlas space.
        layout_text(string, area, format, face_->metrics().height,
                    [this](unsigned char c) { return char_advance(c); }, &layout, face_->metrics().average_width);
        // Measuring ends here, before any glyph is cached or the device is touched. Without a
        // rectangle there is nowhere to write the bounds, but the result is still returned.
        if (format & DT_CALCRECT) {
            if (rect) *rect = layout.bounds;
            return static_cast<INT>(call.ret_value(layout.result));
        }

        quads_.clear();
        for (const PlacedChar& placed : layout.chars) {
            unsigned index = face_->glyph_index(static_cast<unsigned char>(string[placed.index]));
            // A glyph that cannot be cached is left out and the rest of the text is still drawn.
            // Positions were fixed by the layout, so the characters after it do not move.
            if (FAILED(cache_glyph(index))) continue;
            const Glyph& g = glyphs_[index];
            // Glyphs without pixels have an empty box: they only move the text on, which the
            // layout has already done.
            if (g.box.right == g.box.left) continue;
            const float size = static_cast<float>(page_size_);
            GlyphQuad q;
            // The quad takes its size from the atlas box, so nothing is scaled. With placed.x =
            // 100, g.left = 1 and a box from 1 to 11 on a 256 page, the quad runs from x = 101 to
            // 111 and u from 1/256 to 11/256.
            q.x0 = static_cast<float>(placed.x + g.left);
            q.y0 = static_cast<float>(placed.y + g.top);
            q.x1 = q.x0 + static_cast<float>(g.box.right - g.box.left);
            q.y1 = q.y0 + static_cast<float>(g.box.bottom - g.box.top);
            q.u0 = static_cast<float>(g.box.left) / size;
            q.v0 = static_cast<float>(g.box.top) / size;
            q.u1 = static_cast<float>(g.box.right) / size;
            q.v1 = static_cast<float>(g.box.bottom) / size;
            q.page = g.page;
            // Clipping uses the caller's rectangle, on the CPU, so no scissor or clip-plane state
            // is needed. A quad for which clip_quad returns false is dropped.
            if (!(format & DT_NOCLIP) && !clip_quad(&q, area)) continue;
            quads_.push_back(q);
        }
        if (FAILED(draw_quads(color))) return static_cast<INT>(call.ret_value(0));
        return static_cast<INT>(call.ret_value(layout.result));
    }

    // Glyph pages are managed textures and the shaders and declaration survive a reset,
    // so there is nothing to let go of or to make again.
    HRESULT OnLostDevice() override {
        journal::Call call("ID3DXFont::OnLostDevice");
        call.obj(this);
        if (HRESULT hr; journal::inject("ID3DXFont::OnLostDevice", &hr)) return call.ret(hr);
        return call.ret(S_OK);
    }
    HRESULT OnResetDevice() override {
        journal::Call call("ID3DXFont::OnResetDevice");
        call.obj(this);
        if (HRESULT hr; journal::inject("ID3DXFont::OnResetDevice", &hr)) return call.ret(hr);
        return call.ret(S_OK);
    }

private:
    // Wide text as the narrow functions take it: code page 1252, up to count characters or
    // the NUL.
    static std::string narrow_text(LPCWSTR text, INT count) {
        std::string narrow;
        // The count is tested before the character is read, so text[count] is not touched when the
        // text has no terminator.
        for (INT i = 0; (count < 0 || i < count) && text[i]; ++i)
            narrow += cp1252_from_code_point(static_cast<uint32_t>(text[i]));
        return narrow;
    }

    // Failed is kept for a glyph the face could not rasterise, so that it is not tried again at
    // each draw. Unknown also covers a glyph whose atlas space or upload failed, which the next
    // request tries again.
    enum class GlyphState : uint8_t { Unknown, Ready, Failed };
    struct Glyph {
        GlyphState state = GlyphState::Unknown;
        unsigned page = 0;
        RECT box{};  // in the page's texels; empty for a glyph that covers nothing
        int left = 0;
        int top = 0;
        int advance = 0;
    };

    // Being private, it keeps a Font off the stack and out of reach of a direct delete by outside
    // code. Callers of GetGlyphData may still hold references to pages, so releasing a page here
    // need not destroy it.
    ~Font() {
        journal::Quiet quiet;
        for (IDirect3DTexture9*& page : pages_) release(page);
        release(declaration_);
        release(pixel_shader_);
        release(vertex_shader_);
    }

    int char_advance(unsigned char c) { return face_->advance(face_->glyph_index(c)); }

    // Opens an empty page and makes it the one that allocate fills. The page joins pages_ only
    // after it has been cleared, so a failure leaves the list and the shelf position as they were.
    HRESULT add_page() {
        IDirect3DTexture9* page = nullptr;
        HRESULT hr = device_->CreateTexture(page_size_, page_size_, 1, 0, D3DFMT_A8R8G8B8,
                                            D3DPOOL_MANAGED, &page, nullptr);
        if (FAILED(hr)) return hr;
        D3DLOCKED_RECT locked;
        hr = page->LockRect(0, &locked, nullptr, 0);
        if (FAILED(hr)) {
            page->Release();
            return hr;
        }
        // Clearing goes row by row because Pitch may be larger than the page_size_ * 4 bytes of
        // texels in a row. The zeros matter: upload writes only inside glyph boxes, so the gaps
        // between them stay transparent.
        for (UINT y = 0; y < page_size_; ++y)
            std::memset(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch, 0,
                        page_size_ * 4);
        page->UnlockRect(0);
        pages_.push_back(page);
        shelf_x_ = shelf_y_ = shelf_height_ = 0;
        return S_OK;
    }

    // Finds a free rectangle for a w × h glyph on the shelves of the newest page, with a
    // texel of space around each glyph, opening a new page when it is full.
    HRESULT allocate(int w, int h, unsigned* page, RECT* box) {
        const int size = static_cast<int>(page_size_);
        // One texel of margin on each side must fit too. A glyph that is too large for an empty
        // page is refused here, as opening another page would not help.
        if (w + 2 > size || h + 2 > size) return D3DXERR_INVALIDDATA;
        // The row is full, so the next shelf starts below the tallest glyph of this one.
        // shelf_height_ has to be added before it is reset.
        if (shelf_x_ + w + 2 > size) {
            shelf_y_ += shelf_height_;
            shelf_x_ = 0;
            shelf_height_ = 0;
        }
        // Only the newest page is filled; room left on earlier pages is not used again. add_page
        // sets the shelf position back to zero, so the box below is computed from the new page's
        // corner.
        if (pages_.empty() || shelf_y_ + h + 2 > size) {
            HRESULT hr = add_page();
            if (FAILED(hr)) return hr;
        }
        *page = static_cast<unsigned>(pages_.size() - 1);
        *box = {shelf_x_ + 1, shelf_y_ + 1, shelf_x_ + 1 + w, shelf_y_ + 1 + h};
        // Advancing by w + 1 lets neighbours share one empty texel. On a fresh page a 10 x 14
        // glyph gets the box {1, 1, 11, 15} and leaves shelf_x_ = 11 and shelf_height_ = 15; an 8
        // x 12 glyph after it gets {12, 1, 20, 13}, with column 11 empty between them.
        shelf_x_ += w + 1;
        shelf_height_ = std::max(shelf_height_, h + 1);
        return S_OK;
    }

    // The single way into the atlas, shared by drawing, preloading and GetGlyphData. The state
    // becomes Ready only after the texels are uploaded, so other methods may use page and box
    // whenever this returns success.
    HRESULT cache_glyph(unsigned index) {
        if (index >= glyphs_.size()) return D3DERR_INVALIDCALL;
        Glyph& g = glyphs_[index];
        if (g.state == GlyphState::Ready) return S_OK;
        if (g.state == GlyphState::Failed) return D3DXERR_INVALIDDATA;
        GlyphImage image;
        if (!face_->rasterize(index, &image)) {
            g.state = GlyphState::Failed;
            return D3DXERR_INVALIDDATA;
        }
        g.left = image.left;
        g.top = image.top;
        g.advance = image.advance;
        // A glyph without pixels skips the atlas and becomes Ready with an empty box, which
        // DrawTextA looks for. The check also means that allocate and upload see only positive
        // sizes.
        if (image.width > 0 && image.height > 0) {
            HRESULT hr = allocate(image.width, image.height, &g.page, &g.box);
            if (SUCCEEDED(hr)) hr = upload(g, image);
            if (FAILED(hr)) return hr;
        }
        g.state = GlyphState::Ready;
        return S_OK;
    }

    HRESULT upload(const Glyph& g, const GlyphImage& image) {
        D3DLOCKED_RECT locked;
        // With a rectangle given, pBits points at the box's top-left texel, so rows and columns
        // below count from the glyph's corner and not the page's. The row step is still the lock's
        // Pitch, while the coverage rows are packed at image.width bytes.
        HRESULT hr = pages_[g.page]->LockRect(0, &locked, &g.box, 0);
        if (FAILED(hr)) return hr;
        for (int y = 0; y < image.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                    static_cast<ptrdiff_t>(y) * locked.Pitch);
            const uint8_t* coverage = &image.coverage[static_cast<size_t>(y) * image.width];
            // Coverage goes into the alpha byte over white: 0x80 becomes 0x80ffffff. Because the
            // colour comes with the vertices, one cached glyph serves text of every colour.
            for (int x = 0; x < image.width; ++x)
                row[x] = (static_cast<uint32_t>(coverage[x]) << 24) | 0x00ffffffu;
        }
        return pages_[g.page]->UnlockRect(0);
    }

    HRESULT draw_quads(D3DCOLOR color) {
        // Text that leaves no quads, such as a run of spaces, counts as a success and creates no
        // shaders.
        if (quads_.empty()) return S_OK;
        HRESULT hr = create_device_objects();
        if (FAILED(hr)) return hr;
        D3DVIEWPORT9 viewport;
        // The viewport is read before SavedState exists and before anything is set, so a failure
        // up to here has no device state to undo.
        hr = device_->GetViewport(&viewport);
        if (FAILED(hr)) return hr;

        SavedState saved(device_);
        saved.apply_text_states();
        // Pixel (x, y) has its centre at integer coordinates, so a corner lands half a pixel
        // up and left of the centre it names.
        const float w = static_cast<float>(viewport.Width), h = static_cast<float>(viewport.Height);
        // Maps render-target pixels to clip space, with y flipped and the viewport's origin taken
        // off. For a viewport 640 wide at X = 0, pixel 0 becomes -1 - 1/640 and pixel 640 becomes
        // 1 - 1/640, both half a pixel to the left of the viewport's edges.
        const float sx = 2.0f / w, sy = -2.0f / h;
        const float tx = -2.0f * (viewport.X + 0.5f) / w - 1.0f, ty = 2.0f * (viewport.Y + 0.5f) / h + 1.0f;
        // D3DCOLOR packs alpha, red, green and blue from the top byte down: 0x80ff0000 gives r =
        // 1, g = b = 0 and a = 128/255, about 0.5.
        const float r = ((color >> 16) & 0xff) / 255.0f, g = ((color >> 8) & 0xff) / 255.0f;
        const float b = (color & 0xff) / 255.0f, a = ((color >> 24) & 0xff) / 255.0f;
        device_->SetVertexShader(vertex_shader_);
        device_->SetPixelShader(pixel_shader_);
        device_->SetVertexDeclaration(declaration_);

        // Each page is a different texture, so its quads are gathered into one draw call. Glyphs
        // are therefore drawn in page order, and in text order only within a page. A failed draw
        // ends the loop, and its result is what the method returns.
        for (unsigned page = 0; page < pages_.size() && SUCCEEDED(hr); ++page) {
            vertices_.clear();
            for (const GlyphQuad& q : quads_) {
                if (q.page != page) continue;
                const float x0 = q.x0 * sx + tx, x1 = q.x1 * sx + tx;
                const float y0 = q.y0 * sy + ty, y1 = q.y1 * sy + ty;
                const Vertex tl{x0, y0, 0, 1, q.u0, q.v0, r, g, b, a}, tr{x1, y0, 0, 1, q.u1, q.v0, r, g, b, a};
                const Vertex bl{x0, y1, 0, 1, q.u0, q.v1, r, g, b, a}, br{x1, y1, 0, 1, q.u1, q.v1, r, g, b, a};
                // Two triangles share the diagonal from bl to tr, six vertices a glyph, which is
                // why the primitive count is the vertex count divided by 3.
                vertices_.insert(vertices_.end(), {tl, tr, bl, bl, tr, br});
            }
            if (vertices_.empty()) continue;
            device_->SetTexture(0, pages_[page]);
            hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices_.size() / 3),
                                          vertices_.data(), sizeof(Vertex));
        }
        return hr;
    }

    D3DXFONT_DESCA desc_;
    std::unique_ptr<Face> face_;
    IDirect3DVertexShader9* vertex_shader_ = nullptr;
    IDirect3DPixelShader9* pixel_shader_ = nullptr;
    IDirect3DVertexDeclaration9* declaration_ = nullptr;

    // Sized once to the face's glyph count; an index from outside must be checked against it
    // first, as cache_glyph does.
    std::vector<Glyph> glyphs_;  // by glyph index
    // Holds one reference to each page. Glyphs and quads refer to pages by position in this list,
    // so pages are only appended.
    std::vector<IDirect3DTexture9*> pages_;
    UINT page_size_ = 256;
    // The three shelf fields describe the newest page only: the next free column, the top of the
    // current shelf and the height taken by its tallest glyph with the gap.
    int shelf_x_ = 0;
    int shelf_y_ = 0;
    int shelf_height_ = 0;

    // Kept between draws so that a frame allocates nothing.
    TextLayout layout_;
    // Cleared before each use, which keeps the capacity, so memory grows only when a text needs
    // more quads or vertices than any before it.
    std::vector<GlyphQuad> quads_;
    std::vector<Vertex> vertices_;
};

// Opens the face first, so a font object is made only when there is a face to give it. On failure
// *out is not written, so the callers set it to null beforehand.
HRESULT create_font(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc, LPD3DXFONT* out) {
    FaceRequest request;
    request.height = desc.Height;
    request.width = desc.Width;
    request.weight = desc.Weight;
    request.italic = desc.Italic != FALSE;
    request.quality = desc.Quality;
    // The length is bounded by the array, so a face name that fills it without a terminator is not
    // read past its end.
    request.family.assign(desc.FaceName, strnlen(desc.FaceName, LF_FACESIZE));
    std::unique_ptr<Face> face;
    HRESULT hr = Face::open(request, &face);
    if (FAILED(hr)) return hr;

    Font* font = new Font(device, desc, std::move(face));
    journal::new_object(font);
    *out = font;
    return S_OK;
}

}  // namespace

// Assembled at the first call and kept for the life of the program, so all fonts share one token
// list. The returned reference stays valid, and create_device_objects treats an empty list as a
// failure.
const std::vector<uint32_t>& font_vertex_shader() {
    static const std::vector<uint32_t> tokens = sm2::assemble(kVertexShader, "font_vs").tokens;
    return tokens;
}

const std::vector<uint32_t>& font_pixel_shader() {
    static const std::vector<uint32_t> tokens = sm2::assemble(kPixelShader, "font_ps").tokens;
    return tokens;
}

}  // namespace d3dx

// On every failure path a non-null ppFont is set to null, so a caller that tests only the pointer
// does not see a stale one.
extern "C" HRESULT WINAPI D3DXCreateFontA(IDirect3DDevice9* pDevice, INT Height, UINT Width,
                                          UINT Weight, UINT MipLevels, BOOL Italic, DWORD CharSet,
                                          DWORD OutputPrecision, DWORD Quality,
                                          DWORD PitchAndFamily, LPCSTR pFaceName,
                                          LPD3DXFONT* ppFont) {
    journal::Call call("D3DXCreateFontA");
    call.obj(pDevice).arg(Height).arg(Width).arg(Weight).arg(MipLevels).arg(Italic).arg(CharSet)
        .arg(OutputPrecision).arg(Quality).arg(PitchAndFamily).str(pFaceName);
    HRESULT hr;
    if (journal::inject("D3DXCreateFontA", &hr)) {
        if (ppFont) *ppFont = nullptr;
        return call.obj(nullptr).ret(hr);
    }
    if (!pDevice || !ppFont) {
        if (ppFont) *ppFont = nullptr;
        return call.obj(nullptr).ret(D3DERR_INVALIDCALL);
    }
    D3DXFONT_DESCA desc{};
    desc.Height = Height;
    desc.Width = Width;
    desc.Weight = Weight;
    desc.MipLevels = MipLevels;
    desc.Italic = Italic;
    // These four arrive as DWORD but are bytes in the description, so only the low eight bits are
    // kept.
    desc.CharSet = static_cast<BYTE>(CharSet);
    desc.OutputPrecision = static_cast<BYTE>(OutputPrecision);
    desc.Quality = static_cast<BYTE>(Quality);
    desc.PitchAndFamily = static_cast<BYTE>(PitchAndFamily);
    // snprintf cuts the name to fit and always terminates it. A null name leaves the field empty,
    // as desc was zeroed.
    if (pFaceName) std::snprintf(desc.FaceName, sizeof desc.FaceName, "%s", pFaceName);
    *ppFont = nullptr;
    // create_font writes its output only on success, and the return line reads *ppFont in either
    // case, so the pointer had to be cleared first.
    hr = d3dx::create_font(pDevice, desc, ppFont);
    return call.obj(*ppFont).ret(hr);
}

extern "C" HRESULT WINAPI D3DXCreateFontIndirectA(IDirect3DDevice9* pDevice, const D3DXFONT_DESCA* pDesc,
                                                  LPD3DXFONT* ppFont) {
    journal::Call call("D3DXCreateFontIndirectA");
    call.obj(pDevice).str(pDesc ? pDesc->FaceName : nullptr);
    HRESULT hr;
    if (journal::inject("D3DXCreateFontIndirectA", &hr)) {
        if (ppFont) *ppFont = nullptr;
        return call.obj(nullptr).ret(hr);
    }
    if (!pDevice || !pDesc || !ppFont) {
        if (ppFont) *ppFont = nullptr;
        return call.obj(nullptr).ret(D3DERR_INVALIDCALL);
    }
    // Works on a copy so that the terminator can be forced into the last place without writing to
    // the caller's const description.
    D3DXFONT_DESCA desc = *pDesc;
    desc.FaceName[LF_FACESIZE - 1] = '\0';
    *ppFont = nullptr;
    hr = d3dx::create_font(pDevice, desc, ppFont);
    return call.obj(*ppFont).ret(hr);
}

extern "C" HRESULT WINAPI D3DXCreateFontW(IDirect3DDevice9* pDevice, INT Height, UINT Width, UINT Weight,
                                          UINT MipLevels, BOOL Italic, DWORD CharSet, DWORD OutputPrecision,
                                          DWORD Quality, DWORD PitchAndFamily, LPCWSTR pFaceName,
                                          LPD3DXFONT* ppFont) {
    // Held in a local so that the pointer from c_str() lasts through the call. A null name is
    // passed on as null and not as an empty string, so the journal entry can tell them apart.
    std::string face = pFaceName ? win32::utf8_from_wide(pFaceName) : std::string();
    return D3DXCreateFontA(pDevice, Height, Width, Weight, MipLevels, Italic, CharSet, OutputPrecision, Quality,
                           PitchAndFamily, pFaceName ? face.c_str() : nullptr, ppFont);
}

extern "C" HRESULT WINAPI D3DXCreateFontIndirectW(IDirect3DDevice9* pDevice, const D3DXFONT_DESCW* pDesc,
                                                  LPD3DXFONT* ppFont) {
    // The null description is forwarded so that the narrow function rejects it, journals the call
    // and clears *ppFont.
    if (!pDesc) return D3DXCreateFontIndirectA(pDevice, nullptr, ppFont);
    D3DXFONT_DESCA desc{};
    // The fields before FaceName are the same in both structures and are copied as one block; only
    // the name needs converting. Its length is bounded by LF_FACESIZE, so an unterminated array is
    // not overrun.
    std::memcpy(&desc, pDesc, offsetof(D3DXFONT_DESCA, FaceName));
    std::wstring name(pDesc->FaceName, wcsnlen(pDesc->FaceName, LF_FACESIZE));
    std::snprintf(desc.FaceName, sizeof desc.FaceName, "%s", win32::utf8_from_wide(name.c_str()).c_str());
    return D3DXCreateFontIndirectA(pDevice, &desc, ppFont);
}
