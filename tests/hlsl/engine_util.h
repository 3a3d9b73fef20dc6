// Whole engine and tutorial shaders as a program uses them: compiled by D3DXCompileShader
// (with an include handler), their uniforms set through the constant table onto a device
// (SetMatrix transposes as it would on Windows), the device's registers read back, and the
// code run in the reference interpreter with its inputs and outputs found by semantic. The
// expected values are worked out in the tests from the shaders' formulas, in plain C++.
#pragma once

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../d3dx9_font/soft_device.h"
#include "sm2.h"

namespace engine_test {

// ---------------------------------------------------------------------------------------
// Vectors and matrices of the expected values: a V is four floats, a M is a D3DXMATRIX's
// sixteen, row by row, and mul() multiplies as HLSL's mul does.

using V = std::array<float, 4>;
using M = std::array<float, 16>;

inline V operator+(V a, V b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}; }
inline V operator-(V a, V b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]}; }
inline V operator-(V a) { return {-a[0], -a[1], -a[2], -a[3]}; }
inline V operator*(V a, V b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]}; }
inline V operator*(V a, float k) { return {a[0] * k, a[1] * k, a[2] * k, a[3] * k}; }
inline V operator*(float k, V a) { return a * k; }
inline V operator/(V a, float k) { return {a[0] / k, a[1] / k, a[2] / k, a[3] / k}; }
inline float dot3(V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float dot4(V a, V b) { return dot3(a, b) + a[3] * b[3]; }
inline V xyz(V a, float w = 0) { return {a[0], a[1], a[2], w}; }
inline float len3(V a) { return std::sqrt(dot3(a, a)); }
inline V norm3(V a) { return xyz(a) / len3(a); }
inline V cross3(V a, V b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0};
}
inline float sat(float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); }
inline V sat(V a) { return {sat(a[0]), sat(a[1]), sat(a[2]), sat(a[3])}; }
inline float lerpf(float a, float b, float t) { return a + (b - a) * t; }
inline V lerp(V a, V b, float t) { return a + (b - a) * t; }
inline V reflect3(V i, V n) { return xyz(i - n * (2 * dot3(i, n))); }
inline float smooth(float e0, float e1, float x) {
    float t = sat((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

inline M identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
inline M mul(const M& a, const M& b) {
    M r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return r;
}
inline V mul(V v, const M& m) {  // row vector times matrix
    V r{};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) r[c] += v[k] * m[k * 4 + c];
    return r;
}
inline V mul(const M& m, V v) {  // matrix times column vector
    V r{};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k) r[row] += m[row * 4 + k] * v[k];
    return r;
}
inline V mul3(V v, const M& m) {  // mul(v.xyz, (float3x3)m)
    V r{};
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) r[c] += v[k] * m[k * 4 + c];
    return r;
}
inline M transpose(const M& m) {
    M r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i * 4 + j] = m[j * 4 + i];
    return r;
}
// A rigid transform and a projection with no zero entries, so a wrong order or transposition shows.
inline M rotation_y(float a) {
    float c = std::cos(a), s = std::sin(a);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}
inline M rotation_x(float a) {
    float c = std::cos(a), s = std::sin(a);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}
inline M translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }
inline M scaling(float x, float y, float z) { return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}; }
inline M world_matrix() { return mul(mul(rotation_y(0.7f), rotation_x(-0.3f)), translation(1.5f, -0.5f, 2.0f)); }
inline M view_proj_matrix() {
    M view = mul(translation(-0.25f, 0.4f, 6.0f), rotation_x(0.15f));
    M proj = {1.3f, 0.05f, 0, 0, 0.1f, 1.7f, 0, 0, 0.02f, -0.03f, 1.001f, 1, 0, 0, -0.1f, 0};
    return mul(view, proj);
}

// ---------------------------------------------------------------------------------------
// What a program sets: each uniform through the call it would use.

struct Set {
    enum Kind { Matrix, MatrixArray, Vector, Vectors, Float, Floats, Bool, Int, Ints } kind;
    std::string name;
    std::vector<float> f;
};
inline Set mat(const char* name, const M& m) { return {Set::Matrix, name, std::vector<float>(m.begin(), m.end())}; }
inline Set mats(const char* name, const std::vector<M>& ms) {
    Set s{Set::MatrixArray, name, {}};
    for (const M& m : ms) s.f.insert(s.f.end(), m.begin(), m.end());
    return s;
}
inline Set vec(const char* name, V v) { return {Set::Vector, name, {v[0], v[1], v[2], v[3]}}; }
// Four floats a vector, through SetVectorArray.
inline Set vecs(const char* name, std::vector<float> f) { return {Set::Vectors, name, std::move(f)}; }
inline Set flt(const char* name, float x) { return {Set::Float, name, {x}}; }
inline Set floats(const char* name, std::vector<float> f) { return {Set::Floats, name, std::move(f)}; }
inline Set boolean(const char* name, bool b) { return {Set::Bool, name, {b ? 1.0f : 0.0f}}; }
inline Set integer(const char* name, int n) { return {Set::Int, name, {float(n)}}; }

// A shader's input or output named by its semantic: "POSITION", "TEXCOORD3", "COLOR1", "FOG",
// "PSIZE", "DEPTH", or "KILLED" (x is 1 when the pixel was discarded).
struct Io {
    std::string semantic;
    V value;
    unsigned mask = 0xf;  // the components compared, for outputs
};

// The texture bound to the n-th sampler named by a case: smooth but not linear, each distinct.
inline V texel(int n, V c) {
    return {c[0] * c[0] + 0.1f * n, 0.5f * c[1] * c[1] + 0.25f * c[0], c[0] * c[1] + 0.2f + 0.1f * c[2],
            0.9f - 0.1f * n + 0.05f * c[2]};
}

struct Case {
    const char* name;
    const char* source;
    const char* profile;
    std::vector<Set> sets;
    std::vector<Io> inputs;
    std::vector<Io> want;
    std::vector<const char*> samplers = {};  // texel(n) is bound to the n-th
    float tol = 2e-4f;
    const char* entry = "main";
};

// Include files a case may name, served as an ID3DXInclude would from a program's resources.
class Headers final : public ID3DXInclude {
public:
    explicit Headers(std::map<std::string, std::string> files) : files_(std::move(files)) {}
    HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
        auto it = files_.find(name);
        if (it == files_.end()) return E_FAIL;
        *data = it->second.data();
        *bytes = static_cast<UINT>(it->second.size());
        ++opened;
        return S_OK;
    }
    HRESULT Close(LPCVOID) override { return S_OK; }
    int opened = 0;

private:
    std::map<std::string, std::string> files_;
};

inline bool parse_semantic(const std::string& s, std::string* name, unsigned* index) {
    size_t i = s.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) --i;
    *name = s.substr(0, i);
    *index = i < s.size() ? unsigned(std::stoi(s.substr(i))) : 0;
    return !name->empty();
}

inline sm2::DeclUsage usage_of(const std::string& name) {
    static const std::map<std::string, sm2::DeclUsage> usages = {
        {"POSITION", sm2::DeclUsage::Position}, {"BLENDWEIGHT", sm2::DeclUsage::BlendWeight},
        {"BLENDINDICES", sm2::DeclUsage::BlendIndices}, {"NORMAL", sm2::DeclUsage::Normal},
        {"PSIZE", sm2::DeclUsage::PSize}, {"TEXCOORD", sm2::DeclUsage::Texcoord},
        {"TANGENT", sm2::DeclUsage::Tangent}, {"BINORMAL", sm2::DeclUsage::Binormal},
        {"COLOR", sm2::DeclUsage::Color}, {"FOG", sm2::DeclUsage::Fog}};
    auto it = usages.find(name);
    EXPECT_TRUE(it != usages.end()) << name;
    return it == usages.end() ? sm2::DeclUsage::Position : it->second;
}

inline std::string text_of(ID3DXBuffer* b) { return b ? static_cast<const char*>(b->GetBufferPointer()) : ""; }

inline void apply(ID3DXConstantTable* table, IDirect3DDevice9* device, const Set& s) {
    // A uniform the entry does not read is left out of the table, as the program's set of it
    // then fails and is ignored; the values compared show one wrongly left out.
    D3DXHANDLE h = table->GetConstantByName(nullptr, s.name.c_str());
    if (!h) return;
    HRESULT hr = E_FAIL;
    switch (s.kind) {
    case Set::Matrix: hr = table->SetMatrix(device, h, reinterpret_cast<const D3DXMATRIX*>(s.f.data())); break;
    case Set::MatrixArray:
        hr = table->SetMatrixArray(device, h, reinterpret_cast<const D3DXMATRIX*>(s.f.data()),
                                   static_cast<UINT>(s.f.size() / 16));
        break;
    case Set::Vector: hr = table->SetVector(device, h, reinterpret_cast<const D3DXVECTOR4*>(s.f.data())); break;
    case Set::Vectors:
        hr = table->SetVectorArray(device, h, reinterpret_cast<const D3DXVECTOR4*>(s.f.data()),
                                   static_cast<UINT>(s.f.size() / 4));
        break;
    case Set::Float: hr = table->SetFloat(device, h, s.f[0]); break;
    case Set::Floats: hr = table->SetFloatArray(device, h, s.f.data(), static_cast<UINT>(s.f.size())); break;
    case Set::Bool: hr = table->SetBool(device, h, s.f[0] != 0); break;
    case Set::Int: hr = table->SetInt(device, h, int(s.f[0])); break;
    case Set::Ints: {
        std::vector<INT> n(s.f.begin(), s.f.end());
        hr = table->SetIntArray(device, h, n.data(), static_cast<UINT>(n.size()));
        break;
    }
    }
    EXPECT_EQ(hr, S_OK) << s.name;
}

// Compiles a case; the code and table are released by the caller. Empty code on failure,
// with the messages in *errors.
inline ID3DXBuffer* compile(const Case& c, ID3DXInclude* include, ID3DXConstantTable** table, std::string* errors,
                            const D3DXMACRO* macros = nullptr, DWORD flags = 0) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    HRESULT hr = D3DXCompileShader(c.source, static_cast<UINT>(std::strlen(c.source)), macros, include, c.entry,
                                   c.profile, flags, &code, &messages, table);
    *errors = text_of(messages);
    if (messages) messages->Release();
    if (FAILED(hr)) {
        if (code) code->Release();
        return nullptr;
    }
    return code;
}

inline void run_case(const Case& c, ID3DXInclude* include = nullptr, DWORD flags = 0) {
    SCOPED_TRACE(std::string(c.name) + " (" + c.profile + ", flags " + std::to_string(flags) + ")");
    ID3DXConstantTable* table = nullptr;
    std::string errors;
    ID3DXBuffer* code = compile(c, include, &table, &errors, nullptr, flags);
    // Unoptimised code may take more slots than the profile has; when it fits, it must agree.
    if (!code && (flags & D3DXSHADER_SKIPOPTIMIZATION) && errors.find("X5608") != std::string::npos) return;
    ASSERT_TRUE(code != nullptr) << errors;
    const uint32_t* tokens = static_cast<const uint32_t*>(code->GetBufferPointer());
    sm2::Program program;
    std::string why;
    EXPECT_EQ(sm2::validate(tokens, code->GetBufferSize(), &why, &program), S_OK) << why;
    bool vs = c.profile[0] == 'v';

    SoftDevice device(1, 1);
    EXPECT_EQ(table->SetDefaults(&device), S_OK);
    for (const Set& s : c.sets) apply(table, &device, s);
    sm2::Inputs in;
    float f[256][4];
    int n[16][4];
    BOOL b[16];
    if (vs) {
        device.GetVertexShaderConstantF(0, &f[0][0], 256);
        device.GetVertexShaderConstantI(0, &n[0][0], 16);
        device.GetVertexShaderConstantB(0, b, 16);
    } else {
        std::memset(f, 0, sizeof f);
        device.GetPixelShaderConstantF(0, &f[0][0], 32);
        device.GetPixelShaderConstantI(0, &n[0][0], 16);
        device.GetPixelShaderConstantB(0, b, 16);
    }
    for (int r = 0; r < 256; ++r)
        for (int k = 0; k < 4; ++k) in.c[r][k] = f[r][k];
    for (int r = 0; r < 16; ++r) {
        for (int k = 0; k < 4; ++k) in.i[r][k] = n[r][k];
        in.b[r] = b[r] != 0;
    }

    std::vector<int> bound(16, 99);
    for (size_t k = 0; k < c.samplers.size(); ++k) {
        D3DXHANDLE h = table->GetConstantByName(nullptr, c.samplers[k]);
        EXPECT_TRUE(h != nullptr) << c.samplers[k];
        if (h) bound[table->GetSamplerIndex(h)] = int(k);
    }
    // A 2D texture reads x and y alone, whatever the rest of the register holds.
    in.sample = [bound](uint32_t s, sm2::TextureType type, const sm2::Vec4& coord, float) {
        bool flat = type == sm2::TextureType::Tex2D;
        V t = texel(bound[s], {coord[0], coord[1], flat ? 0 : coord[2], 0});
        return sm2::Vec4{t[0], t[1], t[2], t[3]};
    };

    for (const Io& io : c.inputs) {
        std::string name;
        unsigned index;
        ASSERT_TRUE(parse_semantic(io.semantic, &name, &index)) << io.semantic;
        sm2::Vec4* reg = nullptr;
        if (vs) {
            sm2::DeclUsage usage = usage_of(name);
            for (const sm2::Instruction& ins : program.instructions)
                if (ins.op == sm2::Opcode::Dcl && ins.dst.reg.type == sm2::RegType::Input &&
                    ins.decl.usage == usage && ins.decl.usage_index == index)
                    reg = &in.v[ins.dst.reg.index];
        } else {
            reg = name == "TEXCOORD" ? &in.t[index] : name == "COLOR" ? &in.v[index] : nullptr;
        }
        if (!reg) continue;  // an input the shader does not read
        for (int k = 0; k < 4; ++k) (*reg)[k] = io.value[k];
    }

    sm2::Outputs out;
    EXPECT_TRUE(sm2::execute(program, in, &out, &why)) << why;
    std::string listing;
    sm2::disassemble(tokens, code->GetBufferSize(), &listing, &why);
    for (const Io& w : c.want) {
        std::string name;
        unsigned index;
        parse_semantic(w.semantic, &name, &index);
        sm2::Vec4 got{};
        if (name == "POSITION") got = out.pos;
        else if (name == "COLOR") got = vs ? out.d[index] : out.color[index];
        else if (name == "TEXCOORD") got = out.t[index];
        else if (name == "FOG") got = out.fog;
        else if (name == "PSIZE") got = out.point_size;
        else if (name == "DEPTH") got = {out.depth, 0, 0, 0};
        else if (name == "KILLED") got = {out.killed ? 1.0f : 0.0f, 0, 0, 0};
        else ADD_FAILURE() << "no output " << w.semantic;
        for (int k = 0; k < 4; ++k) {
            if (!(w.mask & (1u << k))) continue;
            float scale = std::fmax(1.0f, std::fabs(w.value[k]));
            EXPECT_NEAR(got[k], w.value[k], c.tol * scale)
                << w.semantic << "." << "xyzw"[k] << "\n" << listing;
        }
    }
    table->Release();
    code->Release();
}

// Each case as written, with matrices packed by rows where the source does not say (the
// program's SetMatrix follows the table), and unoptimised.
inline void run_cases(const std::vector<Case>& cases, ID3DXInclude* include = nullptr) {
    for (DWORD flags : {DWORD(0), DWORD(D3DXSHADER_PACKMATRIX_ROWMAJOR), DWORD(D3DXSHADER_SKIPOPTIMIZATION)})
        for (const Case& c : cases) run_case(c, include, flags);
}

}  // namespace engine_test
