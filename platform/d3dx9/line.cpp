// ID3DXLine and D3DXCreateLine. A strip becomes, segment by segment, quads of the line's
// width about the segment, cut where the stipple pattern is off, drawn in render-target
// pixels (Direct3D 9's, whose centres are whole numbers) by two small shaders of the line's
// own. DrawTransform first takes its points through the matrix and the viewport to those
// pixels, so that its width too is in pixels. Begin saves what drawing changes and End puts
// it back, as the sprite does.
#include <d3dx9.h>
#include <journal.h>
#include <sm2_asm.h>

#include <cmath>
#include <new>
#include <vector>

#include "unknown.h"

namespace {

// Turns strips of points into coloured triangles and draws them from memory through a Direct3D 9
// device. Draw and DrawTransform fill one shared list of points, and the private draw walks it
// pair by pair, builds quads in a second list and submits them in a single call. Drawing needs the
// device state saved first: between Begin and End one save serves all draws, and a draw outside
// such a pair saves and restores around itself. Shaders and the vertex declaration are made at the
// first begin, dropped when the device is lost, and made again when next needed.
constexpr const char* kVertexShader = R"(vs_2_0
dcl_position v0
dcl_color v1
m4x4 oPos, v0, c0
mov oD0, v1
)";

// v0 is the colour the vertex shader put in oD0. All the corners of a quad carry the same colour,
// so interpolation leaves it unchanged.
constexpr const char* kPixelShader = R"(ps_2_0
dcl v0
mov oC0, v0
)";

// The layout must match kVertexElements: three floats fill bytes 0 to 11 and the colour starts at
// byte 12. Its size, 16 bytes, is also the stride given to DrawPrimitiveUP.
struct Vertex {
    float x, y, z;
    D3DCOLOR color;
};

const D3DVERTEXELEMENT9 kVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    D3DDECL_END(),
};

// Takes the pointer by reference and nulls it, so releasing twice, or releasing something that was
// not created, does nothing. The cleanup after a half-finished creation relies on this.
template <typename T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

struct StateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};
// What drawing sets: no depth test (lines lie over the scene), blending by the colour's alpha.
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
    {D3DRS_SCISSORTESTENABLE, FALSE},
};
// Also sizes SavedState::render, whose entry i belongs to kRenderStates[i]. A state added to the
// table is therefore saved and restored with no other change.
constexpr size_t kRenderStateCount = sizeof kRenderStates / sizeof kRenderStates[0];

// The device state drawing changes, read at Begin and put back at End.
struct SavedState {
    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DPixelShader9* pixel_shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT stream_offset = 0, stream_stride = 0;
    // Registers c0 to c3, four floats each: the ones the vertex shader's m4x4 reads and
    // set_screen_space overwrites.
    float vertex_constants[16] = {};
    DWORD render[kRenderStateCount] = {};

    // The Get calls for shaders, declaration and stream each add a reference, which these fields
    // own until restore releases it. A second save without a restore between would overwrite the
    // pointers and lose those references; begun_ prevents that.
    void save(IDirect3DDevice9* device) {
        device->GetVertexShader(&vertex_shader);
        device->GetPixelShader(&pixel_shader);
        device->GetVertexDeclaration(&declaration);
        device->GetStreamSource(0, &stream, &stream_offset, &stream_stride);
        device->GetVertexShaderConstantF(0, vertex_constants, 4);
        for (size_t i = 0; i < kRenderStateCount; ++i) device->GetRenderState(kRenderStates[i].state, &render[i]);
    }
    void restore(IDirect3DDevice9* device) {
        for (size_t i = 0; i < kRenderStateCount; ++i) device->SetRenderState(kRenderStates[i].state, render[i]);
        device->SetVertexShaderConstantF(0, vertex_constants, 4);
        // DrawPrimitiveUP leaves stream 0 empty; the program's buffer goes back.
        device->SetStreamSource(0, stream, stream_offset, stream_stride);
        device->SetVertexDeclaration(declaration);
        device->SetPixelShader(pixel_shader);
        device->SetVertexShader(vertex_shader);
        // Released only after the device has been handed the objects again, since the saved
        // reference may be the last one keeping them alive. Nulling the fields leaves them ready
        // for the next save.
        release(stream);
        release(declaration);
        release(pixel_shader);
        release(vertex_shader);
    }
};

// A point of a strip in render-target pixels, with its depth.
struct Point {
    // Three NaNs mark a break in the strip. DrawTransform writes them and draw tests x alone.
    float x, y, z;
};

class Line final : public d3dx9::DeviceChild<ID3DXLine> {
public:
    explicit Line(IDirect3DDevice9* device) : DeviceChild("ID3DXLine", device, IID_ID3DXLine) {}

    HRESULT Begin() override {
        journal::Call call("ID3DXLine::Begin");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXLine::Begin", &fault)) return call.ret(fault);
        // A nested Begin is refused, because saving again would replace the program's state with
        // the line's own and drop the references already held.
        if (begun_) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        return call.ret(begin());
    }

    HRESULT Draw(const D3DXVECTOR2* pVertexList, DWORD dwVertexListCount, D3DCOLOR Color) override {
        journal::Call call("ID3DXLine::Draw");
        call.obj(this).arg(dwVertexListCount).arg(Color);
        if (HRESULT fault; journal::inject("ID3DXLine::Draw", &fault)) return call.ret(fault);
        if (!pVertexList) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        points_.clear();
        // These points are taken as render-target pixels already, at depth 0. A count of 0 or 1
        // makes no segment, and the call then succeeds without drawing anything.
        for (DWORD i = 0; i < dwVertexListCount; ++i) points_.push_back({pVertexList[i].x, pVertexList[i].y, 0.0f});
        return call.ret(draw(Color));
    }

    HRESULT DrawTransform(const D3DXVECTOR3* pVertexList, DWORD dwVertexListCount, const D3DXMATRIX* pTransform,
                          D3DCOLOR Color) override {
        journal::Call call("ID3DXLine::DrawTransform");
        call.obj(this).arg(dwVertexListCount).arg(Color);
        if (HRESULT fault; journal::inject("ID3DXLine::DrawTransform", &fault)) return call.ret(fault);
        if (!pVertexList || !pTransform) return call.ret(D3DERR_INVALIDCALL);
        // Logged only after the null check, as it reads the matrix's 16 floats starting at _11.
        call.floats(&pTransform->_11, 16);
        journal::Quiet quiet;
        D3DVIEWPORT9 vp;
        // The viewport is read at each call, so a change of viewport between draws is followed.
        HRESULT hr = device_->GetViewport(&vp);
        if (FAILED(hr)) return call.ret(hr);
        points_.clear();
        for (DWORD i = 0; i < dwVertexListCount; ++i) {
            const D3DXVECTOR3& p = pVertexList[i];
            const D3DXMATRIX& m = *pTransform;
            // The point is a row vector with a fourth component of 1, multiplied from the left, so
            // the matrix's fourth row holds the translation.
            const float x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
            const float y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
            const float z = p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43;
            const float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
            // A point behind the eye has no place on the screen; the strip breaks there.
            if (w <= 0.0f) {
                // The marker keeps its place in the list, so the points on either side of it are
                // not joined to each other.
                points_.push_back({NAN, NAN, NAN});
                continue;
            }
            // Divides by w, then maps -1..1 to the viewport, with y turned over because rows count
            // downwards. In a 640 x 480 viewport at the origin, x / w = 0 gives 320 and y / w = 1
            // gives row 0.
            points_.push_back(
                {vp.X + (x / w + 1.0f) * 0.5f * vp.Width, vp.Y + (1.0f - y / w) * 0.5f * vp.Height, z / w});
        }
        return call.ret(draw(Color));
    }

    HRESULT SetPattern(DWORD dwPattern) override {
        journal::Call call("ID3DXLine::SetPattern");
        call.obj(this).arg(dwPattern);
        if (HRESULT fault; journal::inject("ID3DXLine::SetPattern", &fault)) return call.ret(fault);
        pattern_ = dwPattern;
        return call.ret(D3D_OK);
    }

    DWORD GetPattern() override {
        journal::Call call("ID3DXLine::GetPattern");
        call.obj(this);
        return static_cast<DWORD>(call.ret_value(pattern_));
    }

    HRESULT SetPatternScale(FLOAT fPatternScale) override {
        journal::Call call("ID3DXLine::SetPatternScale");
        call.obj(this).arg(fPatternScale);
        if (HRESULT fault; journal::inject("ID3DXLine::SetPatternScale", &fault)) return call.ret(fault);
        // Stored as given, and GetPatternScale returns the same value; drawing takes a scale of
        // zero or less as 1.
        pattern_scale_ = fPatternScale;
        return call.ret(D3D_OK);
    }

    FLOAT GetPatternScale() override {
        journal::Call call("ID3DXLine::GetPatternScale");
        call.obj(this);
        call.done();
        return pattern_scale_;
    }

    HRESULT SetWidth(FLOAT fWidth) override {
        journal::Call call("ID3DXLine::SetWidth");
        call.obj(this).arg(fWidth);
        if (HRESULT fault; journal::inject("ID3DXLine::SetWidth", &fault)) return call.ret(fault);
        width_ = fWidth;
        return call.ret(D3D_OK);
    }

    FLOAT GetWidth() override {
        journal::Call call("ID3DXLine::GetWidth");
        call.obj(this);
        call.done();
        return width_;
    }

    HRESULT SetAntialias(BOOL bAntialias) override {
        journal::Call call("ID3DXLine::SetAntialias");
        call.obj(this).arg(bAntialias);
        if (HRESULT fault; journal::inject("ID3DXLine::SetAntialias", &fault)) return call.ret(fault);
        // Any nonzero value becomes TRUE, so the getter returns exactly TRUE or FALSE.
        antialias_ = bAntialias ? TRUE : FALSE;
        return call.ret(D3D_OK);
    }

    BOOL GetAntialias() override {
        journal::Call call("ID3DXLine::GetAntialias");
        call.obj(this);
        return static_cast<BOOL>(call.ret_value(antialias_));
    }

    HRESULT SetGLLines(BOOL bGLLines) override {
        journal::Call call("ID3DXLine::SetGLLines");
        call.obj(this).arg(bGLLines);
        if (HRESULT fault; journal::inject("ID3DXLine::SetGLLines", &fault)) return call.ret(fault);
        gl_lines_ = bGLLines ? TRUE : FALSE;
        return call.ret(D3D_OK);
    }

    BOOL GetGLLines() override {
        journal::Call call("ID3DXLine::GetGLLines");
        call.obj(this);
        return static_cast<BOOL>(call.ret_value(gl_lines_));
    }

    HRESULT End() override {
        journal::Call call("ID3DXLine::End");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXLine::End", &fault)) return call.ret(fault);
        if (!begun_) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        end();
        return call.ret(D3D_OK);
    }

    HRESULT OnLostDevice() override {
        journal::Call call("ID3DXLine::OnLostDevice");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXLine::OnLostDevice", &fault)) return call.ret(fault);
        journal::Quiet quiet;
        // An open Begin is closed first: restoring releases the references held on the program's
        // own objects, such as its vertex buffer. Direct3D 9 refuses to reset a device while
        // default-pool resources are still referenced. begun_ is then false, so a new Begin is
        // needed afterwards.
        if (begun_) end();
        release_device_objects();
        return call.ret(D3D_OK);
    }

    HRESULT OnResetDevice() override {
        journal::Call call("ID3DXLine::OnResetDevice");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXLine::OnResetDevice", &fault)) return call.ret(fault);
        // The device objects are made again at the next Begin.
        return call.ret(D3D_OK);
    }

private:
    ~Line() override {
        journal::Quiet quiet;
        // Hands the program's state back if End was not called, and with it the saved references.
        // device_ can still be used here, as the base class is destroyed after this body.
        if (begun_) end();
        release_device_objects();
    }

    HRESULT create_device_objects() {
        // The declaration is created last and a failure releases all three objects, so a non-null
        // declaration means that both shaders exist too.
        if (declaration_) return D3D_OK;
        // Assembled once and shared by all lines. If assembly yields no tokens the empty result
        // stays, and later calls fail with E_FAIL as well.
        static const std::vector<uint32_t> vs = sm2::assemble(kVertexShader, "line_vs").tokens;
        static const std::vector<uint32_t> ps = sm2::assemble(kPixelShader, "line_ps").tokens;
        if (vs.empty() || ps.empty()) return E_FAIL;
        HRESULT hr = device_->CreateVertexShader(reinterpret_cast<const DWORD*>(vs.data()), &vertex_shader_);
        if (SUCCEEDED(hr)) hr = device_->CreatePixelShader(reinterpret_cast<const DWORD*>(ps.data()), &pixel_shader_);
        if (SUCCEEDED(hr)) hr = device_->CreateVertexDeclaration(kVertexElements, &declaration_);
        if (FAILED(hr)) release_device_objects();
        return hr;
    }

    void release_device_objects() {
        release(declaration_);
        release(pixel_shader_);
        release(vertex_shader_);
    }

    HRESULT begin() {
        HRESULT hr = create_device_objects();
        if (FAILED(hr)) return hr;
        saved_.save(device_);
        // Set only once the objects exist and the state is saved, so a failed begin leaves nothing
        // for end to restore.
        begun_ = true;
        return D3D_OK;
    }

    void end() {
        saved_.restore(device_);
        begun_ = false;
    }

    // Render-target pixels to clip space. Unlike the sprite's, with no half-pixel shift: a
    // line along y = 20 lights row 20, whose centre it runs through.
    HRESULT set_screen_space() {
        D3DVIEWPORT9 vp;
        HRESULT hr = device_->GetViewport(&vp);
        if (FAILED(hr)) return hr;
        const float w = static_cast<float>(vp.Width), h = static_cast<float>(vp.Height);
        // The rows of the vertex shader's m4x4 are the matrix's columns.
        // clang-format off
        const float constants[16] = {
            2.0f / w, 0,         0, -2.0f * vp.X / w - 1.0f,
            0,        -2.0f / h, 0, 2.0f * vp.Y / h + 1.0f,
            0,        0,         1, 0,
            0,        0,         0, 1,
        };
        // clang-format on
        return device_->SetVertexShaderConstantF(0, constants, 4);
    }

    // Whether the pattern is on at `distance` pixels along the strip.
    bool pattern_on(float distance) const {
        const float scale = pattern_scale_ > 0.0f ? pattern_scale_ : 1.0f;
        // The lowest bit comes first, each bit covers `scale` pixels, and the pattern repeats
        // after 32 bits. At scale 2, distance 5 gives floor(2.5) = 2, so bit 2 decides.
        const unsigned bit = static_cast<unsigned>(std::floor(distance / scale)) % 32u;
        return (pattern_ >> bit) & 1u;
    }

    // (nx, ny) reaches from the centre line to one edge, half the line's width. The six vertices
    // form two triangles that share the edge b0-a1; their winding does not matter because culling
    // is off.
    void add_quad(const Point& a, const Point& b, float nx, float ny, D3DCOLOR color) {
        const Vertex a0{a.x + nx, a.y + ny, a.z, color}, a1{a.x - nx, a.y - ny, a.z, color};
        const Vertex b0{b.x + nx, b.y + ny, b.z, color}, b1{b.x - nx, b.y - ny, b.z, color};
        vertices_.insert(vertices_.end(), {a0, b0, a1, a1, b0, b1});
    }

    // One segment's quads: whole when the pattern is all on, else one per run of set bits.
    void add_segment(const Point& a, const Point& b, float* distance, D3DCOLOR color) {
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Written as a negation so that a NaN length is turned away along with zero. Repeated
        // points thus draw nothing and avoid the division by length below.
        if (!(length > 0.0f)) return;
        // The direction turned by a right angle and scaled to half the width. From (0, 0) to (10,
        // 0) with width 4 this is (0, 2), so the quad spans y = -2 to 2.
        const float nx = -dy / length * width_ * 0.5f, ny = dx / length * width_ * 0.5f;
        const auto at = [&](float t) { return Point{a.x + dx * t, a.y + dy * t, a.z + (b.z - a.z) * t}; };
        if (pattern_ == 0xffffffffu) {
            add_quad(a, b, nx, ny, color);
        } else {
            const float scale = pattern_scale_ > 0.0f ? pattern_scale_ : 1.0f;
            float s = 0.0f;
            while (s < length) {
                // The end of the current pattern bit, measured from the segment's start and cut at
                // its length. With scale 2 and 3 pixels already covered, s = 0 gives (1 + 1) * 2 -
                // 3 = 1, and s = 1 then gives 3. Each set bit gets its own quad, and neighbouring
                // ones meet edge to edge.
                const float next = std::min(length, (std::floor((*distance + s) / scale) + 1.0f) * scale - *distance);
                if (pattern_on(*distance + s)) add_quad(at(s / length), at(next / length), nx, ny, color);
                s = next;
            }
        }
        *distance += length;
    }

    HRESULT draw(D3DCOLOR color) {
        // Remembers whether this call opened the pair itself, so that a Begin made by the program
        // stays open until its own End.
        const bool own_begin = !begun_;
        if (own_begin) {
            HRESULT hr = begin();
            if (FAILED(hr)) return hr;
        }
        vertices_.clear();
        float distance = 0.0f;
        for (size_t i = 1; i < points_.size(); ++i) {
            // A break skips the segments on both sides of it and adds nothing to the distance, so
            // the pattern resumes where it stopped.
            if (std::isnan(points_[i - 1].x) || std::isnan(points_[i].x)) continue;
            add_segment(points_[i - 1], points_[i], &distance, color);
        }
        HRESULT hr = D3D_OK;
        if (!vertices_.empty()) {
            // Set again at each draw, so changes the program makes to these states between Begin
            // and End do not affect the line.
            for (const StateValue& s : kRenderStates) device_->SetRenderState(s.state, s.value);
            device_->SetVertexShader(vertex_shader_);
            device_->SetPixelShader(pixel_shader_);
            device_->SetVertexDeclaration(declaration_);
            hr = set_screen_space();
            if (SUCCEEDED(hr))
                hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices_.size() / 3),
                                              vertices_.data(), sizeof(Vertex));
        }
        // Reached after a failed draw too, so the device state is put back whatever hr holds.
        if (own_begin) end();
        return hr;
    }

    IDirect3DVertexShader9* vertex_shader_ = nullptr;
    IDirect3DPixelShader9* pixel_shader_ = nullptr;
    IDirect3DVertexDeclaration9* declaration_ = nullptr;
    // Holds live references only while begun_ is true.
    SavedState saved_;
    bool begun_ = false;
    // The full width in pixels; add_segment puts half on each side.
    float width_ = 1.0f;
    // All bits set means a solid line, which add_segment draws as one quad per segment without
    // stepping through the pattern.
    DWORD pattern_ = 0xffffffffu;
    float pattern_scale_ = 1.0f;
    BOOL antialias_ = FALSE;
    BOOL gl_lines_ = FALSE;
    std::vector<Point> points_;
    std::vector<Vertex> vertices_;  // kept between draws, so that a frame allocates nothing
};

}  // namespace

extern "C" HRESULT WINAPI D3DXCreateLine(IDirect3DDevice9* pDevice, LPD3DXLINE* ppLine) {
    journal::Call call("D3DXCreateLine");
    call.obj(pDevice);
    // Cleared before anything can fail, so the caller finds null after an injected fault, a bad
    // argument or lack of memory.
    if (ppLine) *ppLine = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateLine", &hr)) return call.obj(nullptr).ret(hr);
    if (!pDevice || !ppLine) return call.ret(D3DERR_INVALIDCALL);
    // The nothrow form gives null instead of an exception, which becomes E_OUTOFMEMORY. No shaders
    // are made here; an error in creating them shows at the first Begin or draw.
    Line* line = new (std::nothrow) Line(pDevice);
    if (!line) return call.ret(E_OUTOFMEMORY);
    journal::new_object(line);
    *ppLine = line;
    return call.obj(line).ret(D3D_OK);
}
