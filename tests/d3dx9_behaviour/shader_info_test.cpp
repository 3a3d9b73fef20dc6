// What the D3DXGetShader* and D3DXFindShaderComment functions read from shader code: compiled
// by our D3DXCompileShader, and assembled where a register the compiler never writes is needed.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds shaders in memory and checks what the query functions report about them: input and output
// semantics, sampler names, comments, version, size and the constant table. compile and assemble
// each fill a Code, which owns the buffer and releases it in its destructor. The queries then run
// on tokens(), a plain pointer into that buffer, and some of their results, such as sampler names
// and comment data, point into it too. The Code must therefore stay alive as long as those results
// are read, and its buffer must be non-null before tokens() is called.
struct Code {
    ID3DXBuffer* buffer = nullptr;
    ~Code() {
        if (buffer) buffer->Release();
    }
    const DWORD* tokens() const { return static_cast<const DWORD*>(buffer->GetBufferPointer()); }
};

// The messages are copied and their buffer released before the assertion, since a failing ASSERT
// returns at once. It returns from this helper alone, not from the calling test, so a caller that
// could go on with a null buffer has to check it.
void compile(Code& c, const char* src, const char* profile) {
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXCompileShader(src, static_cast<UINT>(std::strlen(src)), nullptr, nullptr, "main", profile, 0,
                                   &c.buffer, &errors, nullptr);
    std::string text = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    if (errors) errors->Release();
    ASSERT_EQ(hr, S_OK) << text;
}

// Works as compile does, but for assembly text, which can name registers such as oFog, oPts and
// oDepth directly.
void assemble(Code& c, const char* src) {
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXAssembleShader(src, static_cast<UINT>(std::strlen(src)), nullptr, nullptr, 0, &c.buffer, &errors);
    std::string text = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    if (errors) errors->Release();
    ASSERT_EQ(hr, S_OK) << text;
}

using Semantics = std::vector<std::pair<UINT, UINT>>;

// Asks twice, first with a null array for the count alone and then with room for the entries, and
// expects both counts to agree. The counts start at 99 so that a call which writes nothing shows
// up. The result keeps the order in which the function listed the entries.
Semantics semantics(const DWORD* code, bool output) {
    D3DXSEMANTIC s[MAXD3DDECLLENGTH] = {};
    UINT count = 99, just_count = 99;
    auto get = output ? D3DXGetShaderOutputSemantics : D3DXGetShaderInputSemantics;
    EXPECT_EQ(get(code, nullptr, &just_count), D3D_OK);
    EXPECT_EQ(get(code, s, &count), D3D_OK);
    EXPECT_EQ(count, just_count);
    Semantics out;
    // The second bound keeps the loop inside the array even if the reported count is wrong.
    for (UINT i = 0; i < count && i < MAXD3DDECLLENGTH; ++i) out.push_back({s[i].Usage, s[i].UsageIndex});
    return out;
}

TEST(ShaderInfo, SemanticsOfInputsAndOutputs) {
    // One shader with the semantics expected of it, each written as a usage and usage index pair.
    struct Row {
        const char* what;
        const char* source;  // HLSL for a profile, or assembly when profile is NULL
        const char* profile;
        Semantics inputs, outputs;
    };
    // The third row writes oD1 twice, once whole and once only in x, yet expects a single COLOR 1
    // entry: an output register is listed once however many instructions write it. Texture
    // coordinate inputs keep their own index, so TEXCOORD3 is expected as index 3 even though it
    // is the first input.
    const Row rows[] = {
        {"a vertex shader's declared inputs and written outputs", R"(
            float4x4 mvp;
            void main(float4 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD1,
                      out float4 o : POSITION, out float4 c : COLOR0, out float2 t0 : TEXCOORD0,
                      out float3 t2 : TEXCOORD2) {
                o = mul(p, mvp);
                c = float4(n, 1);
                t0 = uv;
                t2 = n * 2;
            })", "vs_2_0",
         {{D3DDECLUSAGE_POSITION, 0}, {D3DDECLUSAGE_NORMAL, 0}, {D3DDECLUSAGE_TEXCOORD, 1}},
         {{D3DDECLUSAGE_POSITION, 0}, {D3DDECLUSAGE_COLOR, 0}, {D3DDECLUSAGE_TEXCOORD, 0}, {D3DDECLUSAGE_TEXCOORD, 2}}},
        {"a pixel shader's texture coordinates and colours", R"(
            sampler2D tex;
            float4 main(float2 uv : TEXCOORD3, float4 tint : COLOR1) : COLOR { return tex2D(tex, uv) * tint; })",
         "ps_2_0", {{D3DDECLUSAGE_TEXCOORD, 3}, {D3DDECLUSAGE_COLOR, 1}}, {{D3DDECLUSAGE_COLOR, 0}}},
        {"fog, point size and depth outputs, each once", R"(
            vs_2_0
            dcl_position v0
            mov oPos, v0
            mov oFog, v0.x
            mov oPts, v0.y
            mov oD1, v0
            mov oD1.x, v0.z)", nullptr,
         {{D3DDECLUSAGE_POSITION, 0}},
         {{D3DDECLUSAGE_POSITION, 0}, {D3DDECLUSAGE_FOG, 0}, {D3DDECLUSAGE_PSIZE, 0}, {D3DDECLUSAGE_COLOR, 1}}},
        {"a pixel shader that writes depth", R"(
            ps_2_0
            dcl t1
            mov oC0, t1
            mov oDepth, t1.x)", nullptr,
         {{D3DDECLUSAGE_TEXCOORD, 1}}, {{D3DDECLUSAGE_COLOR, 0}, {D3DDECLUSAGE_DEPTH, 0}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Code c;
        if (r.profile) compile(c, r.source, r.profile);
        else assemble(c, r.source);
        // A failed assertion inside the helper does not stop this test, and tokens() would go
        // through a null pointer.
        ASSERT_NE(c.buffer, nullptr);
        // The compiler may declare and write in any order; assembly keeps the order written.
        auto order = [&](Semantics s) {
            if (r.profile) std::sort(s.begin(), s.end());
            return s;
        };
        EXPECT_EQ(order(semantics(c.tokens(), false)), order(r.inputs));
        EXPECT_EQ(order(semantics(c.tokens(), true)), order(r.outputs));
    }
    UINT count = 5;
    // Null code is an error result here, unlike the version and size queries, which return zero
    // for it.
    EXPECT_EQ(D3DXGetShaderInputSemantics(nullptr, nullptr, &count), D3DERR_INVALIDCALL);
}

TEST(ShaderInfo, SamplerNamesPointIntoTheCode) {
    Code c;
    // k is a constant of the shader but not a sampler, so three names are expected and not four.
    // bump is pinned to s3, which leaves a gap in the register numbers that must not appear as an
    // empty entry among the names.
    compile(c, R"(
        sampler2D decal;
        float k;
        samplerCUBE sky;
        sampler2D bump : register(s3);
        float4 main(float2 t : TEXCOORD0) : COLOR {
            return tex2D(decal, t) * k + texCUBE(sky, t.xyy) + tex2D(bump, t);
        })", "ps_2_0");
    UINT count = 0;
    // With a null array the call reports just the count, which lets a caller size its array before
    // asking for the names.
    ASSERT_EQ(D3DXGetShaderSamplers(c.tokens(), nullptr, &count), D3D_OK);
    EXPECT_EQ(count, 3u);
    LPCSTR names[16] = {};
    ASSERT_EQ(D3DXGetShaderSamplers(c.tokens(), names, &count), D3D_OK);
    ASSERT_EQ(count, 3u);
    // The names must lie within the bytes of the shader buffer, from begin up to but not including
    // end. They are not separate allocations, so they are not freed and they die with the buffer.
    const char* begin = reinterpret_cast<const char*>(c.tokens());
    const char* end = begin + c.buffer->GetBufferSize();
    std::vector<std::string> got;
    for (UINT i = 0; i < count; ++i) {
        EXPECT_TRUE(names[i] >= begin && names[i] < end);
        got.push_back(names[i]);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"decal", "sky", "bump"}));
    // The array began as all nulls and three names were written, so the entry after the last one
    // must still be null.
    EXPECT_EQ(names[3], nullptr);

    // A shader with no constant table names none.
    Code bare;
    assemble(bare, "ps_2_0\ndef c0, 1, 0, 0, 1\nmov oC0, c0\n");
    // Starts at 7 so that the zero expected below has to be written by the call.
    count = 7;
    EXPECT_EQ(D3DXGetShaderSamplers(bare.tokens(), names, &count), D3D_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(D3DXGetShaderSamplers(nullptr, names, &count), D3DERR_INVALIDCALL);
}

TEST(ShaderInfo, CommentsVersionSizeAndTheTable) {
    Code c;
    compile(c, "float4 tint; float4 main() : COLOR { return tint; }", "ps_2_0");
    const DWORD* code = c.tokens();
    LPCVOID data = nullptr;
    UINT size = 0;
    // Token 0 is the version, token 1 the comment token and token 2 the FOURCC, so the data begins
    // at token 3.
    ASSERT_EQ(D3DXFindShaderComment(code, MAKEFOURCC('C', 'T', 'A', 'B'), &data, &size), D3D_OK);
    // The data follows the comment token and the FOURCC, and it is the table's own bytes.
    EXPECT_EQ(data, code + 3);
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTableEx(code, D3DXCONSTTABLE_LARGEADDRESSAWARE, &table), D3D_OK);
    // The comment may be longer than the table, because a comment's length is counted in whole
    // DWORDs. The memcmp therefore covers the table's size and not the comment's.
    ASSERT_GE(size, table->GetBufferSize());
    EXPECT_EQ(std::memcmp(data, table->GetBufferPointer(), table->GetBufferSize()), 0);
    EXPECT_NE(table->GetConstantByName(nullptr, "tint"), nullptr);
    table->Release();
    // Both outputs are optional: a caller may ask only whether the comment is there.
    EXPECT_EQ(D3DXFindShaderComment(code, MAKEFOURCC('C', 'T', 'A', 'B'), nullptr, nullptr), D3D_OK);

    // Both outputs get non-empty values first, so the checks below prove that a search without a
    // match clears them. S_FALSE also counts as success for SUCCEEDED, so a caller has to compare
    // the result itself.
    data = code;
    size = 5;
    EXPECT_EQ(D3DXFindShaderComment(code, MAKEFOURCC('N', 'O', 'N', 'E'), &data, &size), S_FALSE);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(D3DXFindShaderComment(nullptr, MAKEFOURCC('C', 'T', 'A', 'B'), &data, &size), D3DERR_INVALIDCALL);

    // The high word 0xFFFF marks a pixel shader, and the low word holds major 2 and minor 0.
    EXPECT_EQ(D3DXGetShaderVersion(code), 0xFFFF0200u);
    // The size is in bytes and reaches to the end of the token stream, so it matches the whole
    // buffer.
    EXPECT_EQ(D3DXGetShaderSize(code), c.buffer->GetBufferSize());
    EXPECT_EQ(D3DXGetShaderVersion(nullptr), 0u);
    EXPECT_EQ(D3DXGetShaderSize(nullptr), 0u);
    EXPECT_EQ(D3DXGetShaderConstantTableEx(nullptr, 0, &table), D3DERR_INVALIDCALL);
}

}  // namespace
