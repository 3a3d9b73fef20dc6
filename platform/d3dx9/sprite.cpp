// ID3DXSprite and D3DXCreateSprite. Draw only records a sprite; Flush (and End) turns the
// recorded sprites into quads, in the order drawn or grouped by texture, and draws them
// through the public device API with two small shaders of the sprite's own, one draw per
// run of one texture.
//
// One matrix takes a quad's corners, in the texture's pixels about the sprite's centre,
// to clip space: the sprite's transform, then either the render target's pixels (screen
// space, with Direct3D 9's half-pixel offset, so that a sprite at (0, 0) covers pixel 0
// whole) or the view and projection (object space). Begin saves what Flush changes unless
// D3DXSPRITE_DONOTSAVESTATE, and End puts it back.
#include <d3dx9.h>
#include <journal.h>
#include <sm2_asm.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "unknown.h"

namespace {

// The position arrives as three floats and Direct3D fills the missing w with 1, so the translation
// row of the matrix takes effect. m4x4 reads c0 and the three registers after it, which is why a
// flush uploads four registers and SavedState keeps sixteen floats.
constexpr const char* kVertexShader = R"(vs_2_0
dcl_position v0
dcl_color v1
dcl_texcoord v2
m4x4 oPos, v0, c0
mov oD0, v1
mov oT0.xy, v2
)";

// Texel times vertex colour, channel by channel and alpha included: a colour of 0xffffffff leaves
// the texture as it is, and 0x80ffffff about halves its alpha.
constexpr const char* kPixelShader = R"(ps_2_0
dcl v0
dcl t0.xy
dcl_2d s0
texld r0, t0, s0
mul r0, r0, v0
mov oC0, r0
)";

// The layout must agree with kVertexElements: colour at byte 12, u at byte 16, 24 bytes in all.
// sizeof(Vertex) is also the stride given to DrawPrimitiveUP.
struct Vertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};

const D3DVERTEXELEMENT9 kVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

// Takes the pointer by reference so that the caller's own copy becomes null. A second call then
// does nothing, which lets release_device_objects run on a half-made or already emptied set.
template <typename T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

struct StateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};
// What a flush sets; the blending and alpha-test entries follow D3DXSPRITE_ALPHABLEND.
const StateValue kRenderStates[] = {
    {D3DRS_ZENABLE, FALSE},
    {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
    {D3DRS_ALPHABLENDENABLE, FALSE},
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
// Rows of D3DRS_ALPHATESTENABLE and D3DRS_ALPHABLENDENABLE in kRenderStates, counted from 0.
// apply_states finds them by index, so a row inserted above either one means changing these
// numbers.
constexpr size_t kAlphaTest = 4, kAlphaBlend = 7;
struct SamplerValue {
    D3DSAMPLERSTATETYPE state;
    DWORD value;
};
// Clamping keeps linear filtering at the texture's border from mixing in texels of the opposite
// edge.
const SamplerValue kSamplerStates[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
    {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},   {D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
    {D3DSAMP_MIPFILTER, D3DTEXF_LINEAR},   {D3DSAMP_MAXMIPLEVEL, 0},
};
// The counts also size the arrays in SavedState, so a row added to either table is saved and
// restored without further changes.
constexpr size_t kRenderStateCount = sizeof kRenderStates / sizeof kRenderStates[0];
constexpr size_t kSamplerStateCount = sizeof kSamplerStates / sizeof kSamplerStates[0];

// The device state a flush changes, read at Begin and put back at End.
struct SavedState {
    // The Get calls in save add a reference to what they return, so these object pointers own one
    // reference each from save until restore. A pointer stays null where the device had nothing
    // bound.
    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DPixelShader9* pixel_shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT stream_offset = 0, stream_stride = 0;
    IDirect3DBaseTexture9* texture = nullptr;
    float vertex_constants[16] = {};
    // Slot i belongs to row i of kRenderStates, and the sampler array follows kSamplerStates in
    // the same way; the state's name is not stored here.
    DWORD render[kRenderStateCount] = {};
    DWORD sampler[kSamplerStateCount] = {};

    // Overwrites the pointers without releasing them, so two saves must have a restore between
    // them. Sprite keeps to this through begun_: Begin refuses to nest, and the paths that close a
    // sprite restore first.
    void save(IDirect3DDevice9* device) {
        device->GetVertexShader(&vertex_shader);
        device->GetPixelShader(&pixel_shader);
        device->GetVertexDeclaration(&declaration);
        device->GetStreamSource(0, &stream, &stream_offset, &stream_stride);
        device->GetTexture(0, &texture);
        device->GetVertexShaderConstantF(0, vertex_constants, 4);
        for (size_t i = 0; i < kRenderStateCount; ++i) device->GetRenderState(kRenderStates[i].state, &render[i]);
        for (size_t i = 0; i < kSamplerStateCount; ++i)
            device->GetSamplerState(0, kSamplerStates[i].state, &sampler[i]);
    }
    // Puts back the values of Begin, even over changes the program itself made to the same states
    // before End. The references are dropped only after the objects are bound again, so none can
    // be destroyed on the way.
    void restore(IDirect3DDevice9* device) {
        for (size_t i = 0; i < kRenderStateCount; ++i) device->SetRenderState(kRenderStates[i].state, render[i]);
        for (size_t i = 0; i < kSamplerStateCount; ++i) device->SetSamplerState(0, kSamplerStates[i].state, sampler[i]);
        device->SetVertexShaderConstantF(0, vertex_constants, 4);
        device->SetTexture(0, texture);
        // DrawPrimitiveUP leaves stream 0 empty; the program's buffer goes back.
        device->SetStreamSource(0, stream, stream_offset, stream_stride);
        device->SetVertexDeclaration(declaration);
        device->SetPixelShader(pixel_shader);
        device->SetVertexShader(vertex_shader);
        release(texture);
        release(stream);
        release(declaration);
        release(pixel_shader);
        release(vertex_shader);
    }
};

D3DXMATRIX identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Direct3D matrices act on row vectors, so the product applies a first and b second. Order matters
// to the callers: world, then view, then projection.
D3DXMATRIX multiply(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// A sprite is either closed or, from Begin to End, begun. records_ is empty while it is closed,
// and flags_ changes only in Begin, so a record is released under the same flags it was added
// under. The device objects outlive End and are reused by the next Begin.
class Sprite final : public d3dx9::DeviceChild<ID3DXSprite> {
public:
    explicit Sprite(IDirect3DDevice9* device)
        : DeviceChild("ID3DXSprite", device, IID_ID3DXSprite),
          transform_(identity()),
          world_(identity()),
          view_(identity()) {}

    HRESULT GetTransform(D3DXMATRIX* pTransform) override {
        journal::Call call("ID3DXSprite::GetTransform");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXSprite::GetTransform", &fault)) return call.ret(fault);
        if (!pTransform) return call.ret(D3DERR_INVALIDCALL);
        *pTransform = transform_;
        return call.ret(D3D_OK);
    }

    // Draw copies the current matrix into its record, so a change here affects later sprites only
    // and leaves those already waiting for a flush alone.
    HRESULT SetTransform(const D3DXMATRIX* pTransform) override {
        journal::Call call("ID3DXSprite::SetTransform");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXSprite::SetTransform", &fault)) return call.ret(fault);
        if (!pTransform) return call.ret(D3DERR_INVALIDCALL);
        call.floats(&pTransform->_11, 16);
        transform_ = *pTransform;
        return call.ret(D3D_OK);
    }

    // The two matrices matter only under D3DXSPRITE_OBJECTSPACE; in screen space space_matrix does
    // not read them.
    HRESULT SetWorldViewRH(const D3DXMATRIX* pWorld, const D3DXMATRIX* pView) override {
        journal::Call call("ID3DXSprite::SetWorldViewRH");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXSprite::SetWorldViewRH", &fault)) return call.ret(fault);
        return call.ret(set_world_view(pWorld, pView));
    }

    // Stores the matrices just as SetWorldViewRH does; the handedness leaves no trace in the
    // sprite.
    HRESULT SetWorldViewLH(const D3DXMATRIX* pWorld, const D3DXMATRIX* pView) override {
        journal::Call call("ID3DXSprite::SetWorldViewLH");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXSprite::SetWorldViewLH", &fault)) return call.ret(fault);
        return call.ret(set_world_view(pWorld, pView));
    }

    HRESULT Begin(DWORD Flags) override {
        journal::Call call("ID3DXSprite::Begin");
        call.obj(this).arg(Flags);
        HRESULT hr;
        if (journal::inject("ID3DXSprite::Begin", &hr)) return call.ret(hr);
        // The mask admits the low nine bits, so a flag such as 0x200 is refused. A second Begin
        // without an End is refused too, since it would overwrite the saved state.
        if (begun_ || (Flags & ~0x1ffu)) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        // Runs before begun_ is set, so a failure leaves the sprite closed with nothing saved, and
        // Begin can be tried again.
        hr = create_device_objects();
        if (FAILED(hr)) return call.ret(hr);
        flags_ = Flags;
        begun_ = true;
        if (!(flags_ & D3DXSPRITE_DONOTSAVESTATE)) saved_.save(device_);
        return call.ret(D3D_OK);
    }

    HRESULT Draw(IDirect3DTexture9* pTexture, const RECT* pSrcRect, const D3DXVECTOR3* pCenter,
                 const D3DXVECTOR3* pPosition, D3DCOLOR Color) override {
        journal::Call call("ID3DXSprite::Draw");
        call.obj(this).obj(pTexture).arg(Color);
        if (HRESULT fault; journal::inject("ID3DXSprite::Draw", &fault)) return call.ret(fault);
        if (!begun_ || !pTexture) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        D3DSURFACE_DESC desc;
        HRESULT hr = pTexture->GetLevelDesc(0, &desc);
        if (FAILED(hr)) return call.ret(hr);
        Record r;
        r.texture = pTexture;
        // Without a rectangle the whole of level 0 is drawn. Its size is also recorded for
        // add_quad, which needs it to turn texels into texture coordinates.
        r.rect = pSrcRect ? *pSrcRect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
        r.texture_width = static_cast<float>(desc.Width);
        r.texture_height = static_cast<float>(desc.Height);
        if (pCenter) r.center = *pCenter;
        if (pPosition) r.position = *pPosition;
        r.color = Color;
        r.transform = transform_;
        r.order = records_.size();
        // The reference keeps the texture alive until the flush, even if the program releases it
        // right after Draw. With the flag set, the program has to keep it alive itself.
        // drop_records tests the same flag, and the two must stay in step.
        if (!(flags_ & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE)) pTexture->AddRef();
        records_.push_back(r);
        return call.ret(D3D_OK);
    }

    // Draws what is waiting but leaves the sprite begun and the device in the sprite's state; the
    // saved state returns only at End.
    HRESULT Flush() override {
        journal::Call call("ID3DXSprite::Flush");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXSprite::Flush", &fault)) return call.ret(fault);
        if (!begun_) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        return call.ret(flush());
    }

    HRESULT End() override {
        journal::Call call("ID3DXSprite::End");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXSprite::End", &fault)) return call.ret(fault);
        if (!begun_) return call.ret(D3DERR_INVALIDCALL);
        journal::Quiet quiet;
        // The result is held back while the state is restored and the sprite closed, so a failed
        // draw still ends the sprite.
        HRESULT hr = flush();
        if (!(flags_ & D3DXSPRITE_DONOTSAVESTATE)) saved_.restore(device_);
        begun_ = false;
        return call.ret(hr);
    }

    // Sprites still waiting are discarded undrawn. The device objects go even when the sprite is
    // closed, and the null declaration_ left behind makes the next Begin create them again.
    HRESULT OnLostDevice() override {
        journal::Call call("ID3DXSprite::OnLostDevice");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXSprite::OnLostDevice", &fault)) return call.ret(fault);
        journal::Quiet quiet;
        if (begun_) {
            drop_records();
            if (!(flags_ & D3DXSPRITE_DONOTSAVESTATE)) saved_.restore(device_);
            begun_ = false;
        }
        release_device_objects();
        return call.ret(D3D_OK);
    }

    HRESULT OnResetDevice() override {
        journal::Call call("ID3DXSprite::OnResetDevice");
        call.obj(this);
        if (HRESULT fault; journal::inject("ID3DXSprite::OnResetDevice", &fault)) return call.ret(fault);
        // The device objects are made again at the next Begin.
        return call.ret(D3D_OK);
    }

private:
    struct Record {
        IDirect3DTexture9* texture = nullptr;
        RECT rect = {};
        float texture_width = 1, texture_height = 1;
        D3DXVECTOR3 center = D3DXVECTOR3(0, 0, 0);
        D3DXVECTOR3 position = D3DXVECTOR3(0, 0, 0);
        D3DCOLOR color = 0;
        D3DXMATRIX transform;
        size_t order = 0;
    };

    // Private, so code outside the class cannot delete a sprite directly. One destroyed between
    // Begin and End drops its records and restores the device without drawing.
    ~Sprite() override {
        journal::Quiet quiet;
        if (begun_) {
            drop_records();
            if (!(flags_ & D3DXSPRITE_DONOTSAVESTATE)) saved_.restore(device_);
        }
        release_device_objects();
    }

    // A null matrix keeps the one stored before, at first the identity. Even with both null the
    // flag is set, and from then on the device's own view matrix is no longer used.
    HRESULT set_world_view(const D3DXMATRIX* world, const D3DXMATRIX* view) {
        if (world) world_ = *world;
        if (view) view_ = *view;
        has_world_view_ = true;
        return D3D_OK;
    }

    HRESULT create_device_objects() {
        // The declaration is created last, so its presence means that both shaders exist as well.
        // Keep it last if another object is added.
        if (declaration_) return D3D_OK;
        // The shaders are assembled once for the whole process and shared by later sprites; an
        // assembly that yielded no tokens makes later calls fail as well.
        static const std::vector<uint32_t> vs = sm2::assemble(kVertexShader, "sprite_vs").tokens;
        static const std::vector<uint32_t> ps = sm2::assemble(kPixelShader, "sprite_ps").tokens;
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

    void drop_records() {
        if (!(flags_ & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE))
            for (Record& r : records_) r.texture->Release();
        records_.clear();
    }

    // Where the sprite's coordinates go after its own transform: the render target's
    // pixels, or the view and projection of object space.
    HRESULT space_matrix(D3DXMATRIX* out) {
        if (flags_ & D3DXSPRITE_OBJECTSPACE) {
            D3DXMATRIX view = view_, projection;
            if (!has_world_view_) device_->GetTransform(D3DTS_VIEW, &view);
            device_->GetTransform(D3DTS_PROJECTION, &projection);
            *out = has_world_view_ ? multiply(multiply(world_, view), projection) : multiply(view, projection);
            return D3D_OK;
        }
        D3DVIEWPORT9 vp;
        HRESULT hr = device_->GetViewport(&vp);
        if (FAILED(hr)) return hr;
        const float w = static_cast<float>(vp.Width), h = static_cast<float>(vp.Height);
        *out = identity();
        // Maps x from 0 to the viewport width onto a clip range two wide. The y scale is negative
        // because pixels count downwards and clip space upwards; z passes through unchanged.
        out->_11 = 2.0f / w;
        out->_22 = -2.0f / h;
        // With X = 0 and a width of 640, x = 0 lands at -1 - 1/640, half a pixel left of the
        // viewport's edge. Subtracting vp.X makes coordinates count from the render target's
        // corner, not the viewport's.
        out->_41 = -2.0f * (vp.X + 0.5f) / w - 1.0f;
        out->_42 = 2.0f * (vp.Y + 0.5f) / h + 1.0f;
        return D3D_OK;
    }

    void apply_states() {
        // The flag leaves the sampler states alone too, so filtering and addressing are then the
        // program's own.
        if (flags_ & D3DXSPRITE_DONOTMODIFY_RENDERSTATE) return;
        const bool blend = flags_ & D3DXSPRITE_ALPHABLEND;
        for (size_t i = 0; i < kRenderStateCount; ++i) {
            DWORD value = kRenderStates[i].value;
            // Blending also skips the texels of no alpha at all, as an alpha test of > 0.
            if (i == kAlphaBlend || i == kAlphaTest) value = blend ? TRUE : FALSE;
            device_->SetRenderState(kRenderStates[i].state, value);
        }
        for (const SamplerValue& s : kSamplerStates) device_->SetSamplerState(0, s.state, s.value);
    }

    HRESULT flush() {
        if (records_.empty()) return D3D_OK;
        // Comparing addresses gives no meaningful order, only neighbours of equal texture for
        // longer runs. The stable sort keeps the drawing order within a texture.
        if (flags_ & D3DXSPRITE_SORT_TEXTURE)
            std::stable_sort(records_.begin(), records_.end(),
                             [](const Record& a, const Record& b) { return a.texture < b.texture; });
        // Sorting by depth second makes depth the main key, and stability keeps the texture
        // grouping among equal depths. Textures A, A, B at depths 1, 2, 1 come out front to back
        // as A, B, A. The depth is the position's z before any transform.
        if (flags_ & (D3DXSPRITE_SORT_DEPTH_BACKTOFRONT | D3DXSPRITE_SORT_DEPTH_FRONTTOBACK)) {
            const bool back_to_front = flags_ & D3DXSPRITE_SORT_DEPTH_BACKTOFRONT;
            std::stable_sort(records_.begin(), records_.end(), [back_to_front](const Record& a, const Record& b) {
                return back_to_front ? a.position.z > b.position.z : a.position.z < b.position.z;
            });
        }
        D3DXMATRIX space;
        HRESULT hr = space_matrix(&space);
        // The records go even though nothing was drawn, so they neither leak their references nor
        // turn up again in a later flush.
        if (FAILED(hr)) {
            drop_records();
            return hr;
        }
        apply_states();
        device_->SetVertexShader(vertex_shader_);
        device_->SetPixelShader(pixel_shader_);
        device_->SetVertexDeclaration(declaration_);

        // The first record always matches itself, so a run holds at least one sprite and the loop
        // advances. A failed draw ends the loop, and the sprites after it are dropped with the
        // rest.
        for (size_t first = 0; first < records_.size() && SUCCEEDED(hr);) {
            size_t last = first;
            vertices_.clear();
            // One draw for a run of sprites of one texture and one transform.
            while (last < records_.size() && records_[last].texture == records_[first].texture &&
                   std::memcmp(&records_[last].transform, &records_[first].transform, sizeof(D3DXMATRIX)) == 0) {
                add_quad(records_[last]);
                ++last;
            }
            // m4x4 takes each row of its four registers as a column of the row-vector matrix.
            const D3DXMATRIX m = multiply(records_[first].transform, space);
            float constants[16];
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 4; ++col) constants[row * 4 + col] = m.m[col][row];
            device_->SetVertexShaderConstantF(0, constants, 4);
            device_->SetTexture(0, records_[first].texture);
            hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices_.size() / 3),
                                          vertices_.data(), sizeof(Vertex));
            first = last;
        }
        // Unbinds the last texture before the records give up their references, so the device does
        // not go on holding it.
        device_->SetTexture(0, nullptr);
        drop_records();
        return hr;
    }

    // Position and centre are both applied before the transform, so a transform that scales by 2
    // also doubles the distance of the position from the origin.
    void add_quad(const Record& r) {
        const float w = static_cast<float>(r.rect.right - r.rect.left);
        const float h = static_cast<float>(r.rect.bottom - r.rect.top);
        const float x0 = r.position.x - r.center.x, y0 = r.position.y - r.center.y, z = r.position.z;
        // Texels become fractions of the texture: a rectangle from 64 to 128 in a texture 256 wide
        // gives u from 0.25 to 0.5.
        const float u0 = r.rect.left / r.texture_width, v0 = r.rect.top / r.texture_height;
        const float u1 = r.rect.right / r.texture_width, v1 = r.rect.bottom / r.texture_height;
        const Vertex tl{x0, y0, z, r.color, u0, v0}, tr{x0 + w, y0, z, r.color, u1, v0};
        const Vertex bl{x0, y0 + h, z, r.color, u0, v1}, br{x0 + w, y0 + h, z, r.color, u1, v1};
        // Two triangles share the diagonal from bottom left to top right. A mirroring transform
        // reverses their winding, which does no harm while culling is off.
        vertices_.insert(vertices_.end(), {tl, tr, bl, bl, tr, br});
    }

    IDirect3DVertexShader9* vertex_shader_ = nullptr;
    IDirect3DPixelShader9* pixel_shader_ = nullptr;
    IDirect3DVertexDeclaration9* declaration_ = nullptr;
    D3DXMATRIX transform_;
    D3DXMATRIX world_, view_;
    bool has_world_view_ = false;
    bool begun_ = false;
    DWORD flags_ = 0;
    SavedState saved_;
    std::vector<Record> records_;
    std::vector<Vertex> vertices_;  // kept between flushes, so that a frame allocates nothing
};

}  // namespace

// Touches no device state: shaders and declaration wait for the first Begin, so a failure to
// create them shows up there.
extern "C" HRESULT WINAPI D3DXCreateSprite(IDirect3DDevice9* pDevice, LPD3DXSPRITE* ppSprite) {
    journal::Call call("D3DXCreateSprite");
    call.obj(pDevice);
    // Cleared before the checks, so the failing paths leave the caller a null pointer.
    if (ppSprite) *ppSprite = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateSprite", &hr)) return call.obj(nullptr).ret(hr);
    if (!pDevice || !ppSprite) return call.ret(D3DERR_INVALIDCALL);
    Sprite* sprite = new Sprite(pDevice);
    journal::new_object(sprite);
    *ppSprite = sprite;
    return call.obj(sprite).ret(D3D_OK);
}
