// The software device of soft_device.h. Objects count their references like COM objects
// and free themselves; the device itself lives on the test's stack.
#include "soft_device.h"

#include <sm2_interp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Plays a small part of Direct3D 9 on the CPU, drawing triangle lists into an array of ARGB
// pixels. The Set calls store state; DrawPrimitiveUP reads it, sends each vertex through
// shade_vertex and hands the triangle to rasterise, which runs the pixel shader, samples, blends
// and writes. Binding goes through replace and reading back through hand_out, which keep the
// reference counts right. A draw needs an open scene, both shaders and a declaration. The draw
// code casts bound shaders, declarations and textures straight to the classes here, so objects
// from another device must not be bound.
template <typename Interface>
class Object : public Interface {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // Copied first, because refs_ no longer exists once the object has deleted itself.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // Virtual because Release deletes through this base, and the derived members, such as a
    // texture's texels, must be destroyed too.
    virtual ~Object() = default;

private:
    // The creator holds the first reference, so a Create call returns the object without an
    // AddRef.
    ULONG refs_ = 1;
};

class SoftTexture final : public Object<IDirect3DTexture9> {
public:
    SoftTexture(UINT width, UINT height) : width(width), height(height), texels(size_t(width) * height) {}

    HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT FreePrivateData(REFGUID) override { return D3DERR_INVALIDCALL; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3DERR_INVALIDCALL; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void GenerateMipSubLevels() override {}
    HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
        if (level != 0 || !locked) return D3DERR_INVALIDCALL;
        // No rectangle means the whole texture.
        RECT r = rect ? *rect : RECT{0, 0, LONG(width), LONG(height)};
        if (r.left < 0 || r.top < 0 || r.right > LONG(width) || r.bottom > LONG(height)) return D3DERR_INVALIDCALL;
        // The pitch is that of a full row even when part of the texture is locked, so a caller
        // steps down by Pitch and not by the width of its rectangle.
        locked->Pitch = INT(width * 4);
        // Points into the texture's own storage, so writes take effect at once and UnlockRect has
        // nothing to copy. In a 2 by 2 texture a lock at (1, 1) starts at texel 3.
        locked->pBits = &texels[size_t(r.top) * width + r.left];
        return D3D_OK;
    }
    HRESULT UnlockRect(UINT) override { return D3D_OK; }
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

    UINT width, height;
    std::vector<uint32_t> texels;
};

// Keeps the decoded program that validate fills in at creation, so a draw can execute it without
// parsing the tokens again.
template <typename Interface>
class SoftShader final : public Object<Interface> {
public:
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetFunction(void*, UINT*) override { return D3DERR_INVALIDCALL; }
    sm2::Program program;
};

class SoftDeclaration final : public Object<IDirect3DVertexDeclaration9> {
public:
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9*, UINT*) override { return D3DERR_INVALIDCALL; }
    // Held without the end marker, so a loop over it sees real elements alone.
    std::vector<D3DVERTEXELEMENT9> elements;
};

// Takes the new reference before dropping the old one. Binding the object that is already bound
// would otherwise free it when the slot holds its last reference. Either pointer may be null.
template <typename T>
void replace(T*& slot, T* value) {
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

// The caller gets a reference of its own and must release it. An empty slot is no error: it yields
// null and D3D_OK.
template <typename T>
HRESULT hand_out(T* value, T** out) {
    if (!out) return D3DERR_INVALIDCALL;
    if (value) value->AddRef();
    *out = value;
    return D3D_OK;
}

// Reorders ARGB into the shader's red, green, blue, alpha and scales to 0..1, so 0x80 becomes
// about 0.502.
sm2::Vec4 unpack(uint32_t argb) {
    return {{((argb >> 16) & 0xff) / 255.0f, ((argb >> 8) & 0xff) / 255.0f, (argb & 0xff) / 255.0f,
             ((argb >> 24) & 0xff) / 255.0f}};
}

uint32_t pack(const sm2::Vec4& c) {
    // Clamps before scaling, so a shader result outside 0..1 cannot spill into the next channel,
    // and rounds to nearest: 0.5 gives 127.5 and so 128.
    auto channel = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return (channel(c[3]) << 24) | (channel(c[0]) << 16) | (channel(c[1]) << 8) | channel(c[2]);
}

}  // namespace

// One shaded corner on its way from shade_vertex to rasterise. Neither depth nor w is kept.
struct SoftDevice::Vertex {
    float x, y;  // screen position
    sm2::Vec4 t[2];  // the texture coordinates a font's shaders pass on
};

SoftDevice::SoftDevice(UINT width, UINT height)
    : width_(width), height_(height), target_(size_t(width) * height, 0xff000000u),
      viewport_{0, 0, width, height, 0.0f, 1.0f} {
    // The states set here get the values that Direct3D 9 documents as defaults, so a state read
    // before it is set looks as it would on a real device.
    render_states_[D3DRS_ZENABLE] = TRUE;
    render_states_[D3DRS_ZWRITEENABLE] = TRUE;
    render_states_[D3DRS_FILLMODE] = D3DFILL_SOLID;
    render_states_[D3DRS_CULLMODE] = D3DCULL_CCW;
    render_states_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    render_states_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    render_states_[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    render_states_[D3DRS_COLORWRITEENABLE] = 0xf;
    for (auto& sampler : sampler_states_) {
        sampler[D3DSAMP_ADDRESSU] = sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    }
}

SoftDevice::~SoftDevice() {
    // The type is spelled out because it cannot be deduced from a nullptr argument.
    replace<IDirect3DVertexShader9>(vertex_shader_, nullptr);
    replace<IDirect3DPixelShader9>(pixel_shader_, nullptr);
    replace<IDirect3DVertexDeclaration9>(declaration_, nullptr);
    for (auto& texture : textures_) replace<IDirect3DBaseTexture9>(texture, nullptr);
}

HRESULT SoftDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD, D3DFORMAT format,
                                  D3DPOOL, IDirect3DTexture9** texture, HANDLE*) {
    // A single level must be asked for by name: 0, which stands for a full mip chain, is refused
    // like any other count. The texel storage and the sampler assume this one 32-bit format.
    if (!texture || width == 0 || height == 0 || levels != 1 || format != D3DFMT_A8R8G8B8)
        return D3DERR_INVALIDCALL;
    *texture = new SoftTexture(width, height);
    // Counts successful creations, which lets a test prove that glyphs share a texture.
    ++textures_created_;
    return D3D_OK;
}

HRESULT SoftDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
    if (!function || !shader) return D3DERR_INVALIDCALL;
    auto* created = new SoftShader<IDirect3DVertexShader9>;
    std::string why;
    // The caller gives no length, so validate gets a limit of 65536 bytes and has to find the end
    // of the token stream itself. The type check turns away a valid pixel shader passed to the
    // wrong call.
    if (sm2::validate(function, 1 << 16, &why, &created->program) != S_OK ||
        created->program.version.type != sm2::ShaderType::Vertex) {
        // Drops the sole reference, which frees the object; the caller's pointer is left as it
        // was.
        created->Release();
        return D3DERR_INVALIDCALL;
    }
    *shader = created;
    return D3D_OK;
}

HRESULT SoftDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
    if (!function || !shader) return D3DERR_INVALIDCALL;
    auto* created = new SoftShader<IDirect3DPixelShader9>;
    std::string why;
    // The mirror of the vertex case: a valid vertex shader is refused here.
    if (sm2::validate(function, 1 << 16, &why, &created->program) != S_OK ||
        created->program.version.type != sm2::ShaderType::Pixel) {
        created->Release();
        return D3DERR_INVALIDCALL;
    }
    *shader = created;
    return D3D_OK;
}

HRESULT SoftDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) {
    if (!elements || !decl) return D3DERR_INVALIDCALL;
    auto* created = new SoftDeclaration;
    // Copies up to the D3DDECL_END entry, whose stream is 0xff. The array must contain it, since
    // nothing else stops the loop.
    for (; elements->Stream != 0xff; ++elements) created->elements.push_back(*elements);
    *decl = created;
    return D3D_OK;
}

HRESULT SoftDevice::SetVertexShader(IDirect3DVertexShader9* s) { replace(vertex_shader_, s); return D3D_OK; }
HRESULT SoftDevice::GetVertexShader(IDirect3DVertexShader9** s) { return hand_out(vertex_shader_, s); }
HRESULT SoftDevice::SetPixelShader(IDirect3DPixelShader9* s) { replace(pixel_shader_, s); return D3D_OK; }
HRESULT SoftDevice::GetPixelShader(IDirect3DPixelShader9** s) { return hand_out(pixel_shader_, s); }
HRESULT SoftDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* d) { replace(declaration_, d); return D3D_OK; }
HRESULT SoftDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** d) { return hand_out(declaration_, d); }

HRESULT SoftDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* data, UINT offset, UINT stride) {
    if (stream != 0) return D3DERR_INVALIDCALL;
    // Kept for reading back; DrawPrimitiveUP takes its vertices from the caller's memory instead.
    replace(stream_, data);
    stream_offset_ = offset;
    stream_stride_ = stride;
    return D3D_OK;
}

HRESULT SoftDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** data, UINT* offset, UINT* stride) {
    // Offset and stride are required, and they are written before hand_out looks at the buffer
    // pointer.
    if (stream != 0 || !offset || !stride) return D3DERR_INVALIDCALL;
    *offset = stream_offset_;
    *stride = stream_stride_;
    return hand_out(stream_, data);
}

HRESULT SoftDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= 16) return D3DERR_INVALIDCALL;
    replace(textures_[stage], texture);
    return D3D_OK;
}

HRESULT SoftDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    if (stage >= 16) return D3DERR_INVALIDCALL;
    return hand_out(textures_[stage], texture);
}

HRESULT SoftDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The cast turns a negative value into a large one, so one comparison covers both ends of the
    // table. The value itself is stored unchecked.
    if (unsigned(state) >= 256) return D3DERR_INVALIDCALL;
    render_states_[state] = value;
    return D3D_OK;
}

HRESULT SoftDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (unsigned(state) >= 256 || !value) return D3DERR_INVALIDCALL;
    *value = render_states_[state];
    return D3D_OK;
}

HRESULT SoftDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    // The first index is the sampler, 0 to 15, and the second the state type, which ends at 13.
    if (sampler >= 16 || unsigned(type) >= 14) return D3DERR_INVALIDCALL;
    sampler_states_[sampler][type] = value;
    return D3D_OK;
}

HRESULT SoftDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (sampler >= 16 || unsigned(type) >= 14 || !value) return D3DERR_INVALIDCALL;
    *value = sampler_states_[sampler][type];
    return D3D_OK;
}

HRESULT SoftDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    // A range may end exactly at the last of the 256 registers: start 252 with count 4 fits, with
    // count 5 it does not.
    if (!data || start + count > 256) return D3DERR_INVALIDCALL;
    // A register is four floats, 16 bytes.
    std::memcpy(vs_constants_[start], data, count * 16);
    return D3D_OK;
}

HRESULT SoftDevice::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
    if (!data || start + count > 256) return D3DERR_INVALIDCALL;
    std::memcpy(data, vs_constants_[start], count * 16);
    return D3D_OK;
}

HRESULT SoftDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    // Pixel shaders have 32 constant registers here, against 256 for vertex shaders.
    if (!data || start + count > 32) return D3DERR_INVALIDCALL;
    std::memcpy(ps_constants_[start], data, count * 16);
    return D3D_OK;
}

HRESULT SoftDevice::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
    if (!data || start + count > 32) return D3DERR_INVALIDCALL;
    std::memcpy(data, ps_constants_[start], count * 16);
    return D3D_OK;
}

HRESULT SoftDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    // Used by the next shade_vertex; vertices already drawn are not affected.
    viewport_ = *viewport;
    return D3D_OK;
}

HRESULT SoftDevice::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT SoftDevice::BeginScene() {
    // Scenes do not nest, and a second BeginScene leaves the open one as it is.
    if (in_scene_) return D3DERR_INVALIDCALL;
    in_scene_ = true;
    return D3D_OK;
}

HRESULT SoftDevice::EndScene() {
    if (!in_scene_) return D3DERR_INVALIDCALL;
    in_scene_ = false;
    return D3D_OK;
}

// Reads the vertex's elements into the inputs its shader declares, runs the shader and
// maps oPos through the viewport.
bool SoftDevice::shade_vertex(const uint8_t* data, Vertex* out) {
    auto* vs = static_cast<SoftShader<IDirect3DVertexShader9>*>(vertex_shader_);
    auto* decl = static_cast<SoftDeclaration*>(declaration_);
    sm2::Inputs in;
    // Copied for every vertex because the inputs are local to this call.
    for (int r = 0; r < 256; ++r)
        for (int k = 0; k < 4; ++k) in.c[r][k] = vs_constants_[r][k];
    for (const sm2::Instruction& ins : vs->program.instructions) {
        // The shader's dcl instructions say which inputs it reads; elements that no dcl asks for
        // are ignored.
        if (ins.op != sm2::Opcode::Dcl) continue;
        // Components the vertex lacks keep these defaults: a FLOAT3 position gets w = 1 and a
        // FLOAT2 coordinate becomes (u, v, 0, 1). An input with no matching element keeps all
        // four.
        sm2::Vec4 value{{0, 0, 0, 1}};
        for (const D3DVERTEXELEMENT9& e : decl->elements) {
            if (e.Usage != BYTE(ins.decl.usage) || e.UsageIndex != ins.decl.usage_index) continue;
            int n = e.Type == D3DDECLTYPE_FLOAT4 ? 4 : e.Type == D3DDECLTYPE_FLOAT3 ? 3
                  : e.Type == D3DDECLTYPE_FLOAT2 ? 2 : e.Type == D3DDECLTYPE_FLOAT1 ? 1 : 0;
            // Element types other than one to four floats fail the draw rather than feed the
            // shader wrong data.
            if (n == 0) return false;
            std::memcpy(value.v, data + e.Offset, size_t(n) * 4);
        }
        in.v[ins.dst.reg.index] = value;
    }
    sm2::Outputs result;
    std::string why;
    if (!sm2::execute(vs->program, in, &result, &why)) return false;
    const float w = result.pos[3];
    // Clip space -1..1 becomes pixels after the division by w. With a viewport 96 wide at 0, x =
    // -1 lands on 0, 0 on 48 and 1 on 96. Y is turned over, since it points up in clip space and
    // down on the screen.
    out->x = viewport_.X + (result.pos[0] / w + 1.0f) * 0.5f * viewport_.Width;
    out->y = viewport_.Y + (1.0f - result.pos[1] / w) * 0.5f * viewport_.Height;
    out->t[0] = result.t[0];
    out->t[1] = result.t[1];
    return true;
}

// Covers the pixels whose centres, at integer coordinates, lie inside the triangle; a
// centre on an edge belongs to one of the two triangles that share the edge.
void SoftDevice::rasterise(const Vertex& a, const Vertex& b, const Vertex& c) {
    auto* ps = static_cast<SoftShader<IDirect3DPixelShader9>*>(pixel_shader_);
    // Twice the signed area of the triangle p0, p1, (x, y): zero on the line through p0 and p1,
    // with opposite signs on its two sides.
    auto edge = [](const Vertex& p0, const Vertex& p1, float x, float y) {
        return (p1.x - p0.x) * (y - p0.y) - (p1.y - p0.y) * (x - p0.x);
    };
    // Decides for a centre exactly on an edge. Two triangles on either side of an edge run along
    // it in opposite directions once their areas are positive, and one direction qualifies. So the
    // pixel is neither left out nor blended twice.
    auto owns = [](const Vertex& p0, const Vertex& p1) {
        return p1.y - p0.y > 0 || (p1.y == p0.y && p1.x - p0.x < 0);
    };
    const Vertex* v0 = &a;
    const Vertex* v1 = &b;
    const Vertex* v2 = &c;
    float area = edge(*v0, *v1, v2->x, v2->y);
    // A triangle without area covers nothing, and the weights below divide by this value.
    if (area == 0) return;
    // Swapping two corners makes the area positive, so the inside test is the same for both
    // windings.
    if (area < 0) {
        std::swap(v1, v2);
        area = -area;
    }
    // The bounding box, cut to the target. Centres are at integers, so a triangle from x = 1.2 to
    // 4.8 tries columns 2 to 4.
    int x_min = std::max(0, int(std::ceil(std::min({a.x, b.x, c.x}))));
    int x_max = std::min(int(width_) - 1, int(std::floor(std::max({a.x, b.x, c.x}))));
    int y_min = std::max(0, int(std::ceil(std::min({a.y, b.y, c.y}))));
    int y_max = std::min(int(height_) - 1, int(std::floor(std::max({a.y, b.y, c.y}))));

    // Filled once per triangle, since the constants are the same for its pixels; just the texture
    // coordinates change in the loop.
    sm2::Inputs in;
    for (int r = 0; r < 32; ++r)
        for (int k = 0; k < 4; ++k) in.c[r][k] = ps_constants_[r][k];
    in.sample = [this](uint32_t s, sm2::TextureType, const sm2::Vec4& coord, float) {
        auto* texture = static_cast<SoftTexture*>(static_cast<IDirect3DTexture9*>(textures_[s]));
        // An empty stage samples as opaque black.
        if (!texture) return sm2::Vec4{{0, 0, 0, 1}};
        auto texel = [](float t, UINT size, DWORD mode) {
            // Picks the nearest texel: 0.75 on a side of 2 gives 1.5 and so texel 1.
            int i = int(std::floor(t * float(size)));
            if (mode == D3DTADDRESS_CLAMP) return std::clamp(i, 0, int(size) - 1);
            // The remainder in C++ keeps the sign, so the size is added and the remainder taken
            // again: -1 on a side of 2 gives 1.
            return ((i % int(size)) + int(size)) % int(size);
        };
        int x = texel(coord[0], texture->width, sampler_states_[s][D3DSAMP_ADDRESSU]);
        int y = texel(coord[1], texture->height, sampler_states_[s][D3DSAMP_ADDRESSV]);
        return unpack(texture->texels[size_t(y) * texture->width + x]);
    };

    for (int y = y_min; y <= y_max; ++y) {
        for (int x = x_min; x <= x_max; ++x) {
            const float px = float(x), py = float(y);
            // Each value belongs to the corner opposite its edge, e0 to v0 and so on, which makes
            // it that corner's weight below.
            float e0 = edge(*v1, *v2, px, py), e1 = edge(*v2, *v0, px, py), e2 = edge(*v0, *v1, px, py);
            if (e0 < 0 || e1 < 0 || e2 < 0) continue;
            if ((e0 == 0 && !owns(*v1, *v2)) || (e1 == 0 && !owns(*v2, *v0)) || (e2 == 0 && !owns(*v0, *v1)))
                continue;
            // The three weights sum to 1; at v0 itself e0 equals the area, so wa is 1 and the
            // others 0. They go with v0, v1 and v2, not a, b and c, because the corners may have
            // been swapped. Interpolation is linear on the screen, without regard to w.
            float wa = e0 / area, wb = e1 / area, wc = e2 / area;
            for (int i = 0; i < 2; ++i)
                for (int k = 0; k < 4; ++k) in.t[i][k] = wa * v0->t[i][k] + wb * v1->t[i][k] + wc * v2->t[i][k];
            sm2::Outputs result;
            std::string why;
            // When the shader does not run to success, the pixel keeps its old colour.
            if (!sm2::execute(ps->program, in, &result, &why)) continue;
            sm2::Vec4 colour = result.color[0];
            uint32_t& dst = target_[size_t(y) * width_ + x];
            // The one blend carried out is source alpha over the target; with other factors the
            // shader's colour replaces the pixel.
            if (render_states_[D3DRS_ALPHABLENDENABLE] && render_states_[D3DRS_SRCBLEND] == D3DBLEND_SRCALPHA &&
                render_states_[D3DRS_DESTBLEND] == D3DBLEND_INVSRCALPHA) {
                sm2::Vec4 old = unpack(dst);
                // Saved before the loop, which overwrites colour[3] as well. White at alpha 0x80
                // over opaque black gives 128 in the colour channels, and 0.252 + 0.498 = 0.75,
                // stored as 0xbf, in alpha.
                float alpha = std::clamp(colour[3], 0.0f, 1.0f);
                for (int k = 0; k < 4; ++k) colour[k] = colour[k] * alpha + old[k] * (1.0f - alpha);
            }
            dst = pack(colour);
        }
    }
}

HRESULT SoftDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
    // Checked before anything is drawn, because shade_vertex and rasterise use the shaders and
    // declaration without testing for null.
    if (!in_scene_ || !vertex_shader_ || !pixel_shader_ || !declaration_ || !data || type != D3DPT_TRIANGLELIST)
        return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (UINT n = 0; n < count; ++n) {
        Vertex v[3];
        // Corner k of triangle n is vertex 3n + k: with 20-byte vertices, the last corner of the
        // second triangle starts at byte 100. A failure here ends the call with earlier triangles
        // already in the target and the draw not counted.
        for (int k = 0; k < 3; ++k)
            if (!shade_vertex(bytes + (size_t(n) * 3 + k) * stride, &v[k])) return D3DERR_INVALIDCALL;
        rasterise(v[0], v[1], v[2]);
    }
    // As in Direct3D 9: a draw from user memory leaves stream 0 empty.
    replace<IDirect3DVertexBuffer9>(stream_, nullptr);
    stream_offset_ = stream_stride_ = 0;
    // Counts successful calls, not triangles, so a string sent as one list adds 1.
    ++draws_;
    return D3D_OK;
}
