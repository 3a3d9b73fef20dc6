// Player filters through D3DXCompileShader: the table names p0, p1 and the samplers in the
// registers the source binds them to, leaves out what the filter never reads, and its Set
// calls and defaults reach the pixel shader registers the code reads.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <string>
#include <vector>

#include "../d3dx9_font/soft_device.h"

namespace {

// Adjacent string literals join into one, so a raw string written after PLAYER_HEADER continues
// the same source. Each piece ends in \n because an HLSL #define runs to the end of its line. The
// macros read single components, width from p0[0] and py from p1[1], so using one of them is
// enough to make its whole vector a constant the filter reads.
#define PLAYER_HEADER              \
    "sampler s0 : register(s0);\n" \
    "float4 p0 : register(c0);\n"  \
    "float4 p1 : register(c1);\n"  \
    "#define width (p0[0])\n"      \
    "#define height (p0[1])\n"     \
    "#define clock (p0[3])\n"      \
    "#define px (p1[0])\n"         \
    "#define py (p1[1])\n"

struct Binding {
    const char* name;
    D3DXREGISTER_SET set;
    UINT index;
    // D3DXPT_FLOAT is the component type, so it fits the float4 vectors and the scalar Strength
    // alike; sampler entries have to give their own type.
    D3DXPARAMETER_TYPE type = D3DXPT_FLOAT;
};

struct Case {
    const char* name;
    const char* source;
    // Has to be complete, since its size is compared with the table's constant count.
    std::vector<Binding> bound;      // in the table, where
    std::vector<const char*> absent;  // declared but never read
};

TEST(FiltersD3DX, TablesNameTheRegistersTheSourceBinds) {
    const std::vector<Case> cases = {
        {"sharpen reads p1 and s0 only", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    return c * 2 - (tex2D(s0, tex + float2(px, 0)) + tex2D(s0, tex - float2(0, py))) * 0.5;
}
)",
         {{"s0", D3DXRS_SAMPLER, 0, D3DXPT_SAMPLER2D}, {"p1", D3DXRS_FLOAT4, 1}},
         {"p0"}},
        {"bob reads p0 and p1", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    return fmod(tex.y * height, 2) < 1 ? tex2D(s0, tex) : tex2D(s0, tex + float2(0, py));
}
)",
         {{"s0", D3DXRS_SAMPLER, 0, D3DXPT_SAMPLER2D}, {"p0", D3DXRS_FLOAT4, 0}, {"p1", D3DXRS_FLOAT4, 1}},
         {}},
        {"ripple reads the clock alone", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    return tex2D(s0, tex + sin(tex.yx * 30 + clock) * 0.01);
}
)",
         {{"s0", D3DXRS_SAMPLER, 0, D3DXPT_SAMPLER2D}, {"p0", D3DXRS_FLOAT4, 0}},
         {"p1"}},
        {"a lookup table in the second sampler, a uniform placed after p1", R"(
sampler s0 : register(s0);
sampler s1 : register(s1);
float4 p1 : register(c1);
float Strength : register(c2);
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex + p1.xy * 0.5);
    return lerp(c, float4(tex1D(s1, c.r).r, tex1D(s1, c.g).g, tex1D(s1, c.b).b, c.a), Strength);
}
)",
         {{"s0", D3DXRS_SAMPLER, 0, D3DXPT_SAMPLER2D}, {"s1", D3DXRS_SAMPLER, 1, D3DXPT_SAMPLER1D}, {"p1", D3DXRS_FLOAT4, 1}, {"Strength", D3DXRS_FLOAT4, 2}},
         {}},
        {"the image in s1 and the table in s0", R"(
sampler lut : register(s0);
sampler image : register(s1);
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(image, tex);
    return tex2D(lut, float2(c.r, c.g));
}
)",
         {{"lut", D3DXRS_SAMPLER, 0, D3DXPT_SAMPLER2D}, {"image", D3DXRS_SAMPLER, 1, D3DXPT_SAMPLER2D}},
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ID3DXBuffer *code = nullptr, *errors = nullptr;
        ID3DXConstantTable* table = nullptr;
        HRESULT hr = D3DXCompileShader(k.source, UINT(std::strlen(k.source)), nullptr, nullptr, "main", "ps_2_0", 0,
                                       &code, &errors, &table);
        // A failure has to end the test, since table and code are dereferenced from here on.
        // errors may be null, so it is tested before its text is read.
        ASSERT_EQ(hr, S_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        D3DXCONSTANTTABLE_DESC td;
        ASSERT_EQ(table->GetDesc(&td), S_OK);
        // The lookups by name below would miss a constant that nobody listed; the total catches
        // it. For the sharpen case it must be 2, s0 and p1, although p0 is declared too.
        EXPECT_EQ(td.Constants, k.bound.size());
        for (const Binding& b : k.bound) {
            D3DXHANDLE h = table->GetConstantByName(nullptr, b.name);
            ASSERT_NE(h, nullptr) << b.name;
            D3DXCONSTANT_DESC d{};
            // Goes in as the room available in d, one descriptor, and comes back as the number
            // filled in.
            UINT n = 1;
            ASSERT_EQ(table->GetConstantDesc(h, &d, &n), S_OK);
            EXPECT_EQ(d.RegisterSet, b.set) << b.name;
            EXPECT_EQ(d.RegisterIndex, b.index) << b.name;
            // A scalar still takes a whole register, so Strength counts 1 just as p1 does.
            EXPECT_EQ(d.RegisterCount, 1u) << b.name;
            // A plain `sampler` is typed by the lookups that read it (tex1D makes it 1D).
            EXPECT_EQ(d.Type, b.type) << b.name;
            if (b.set == D3DXRS_SAMPLER) EXPECT_EQ(table->GetSamplerIndex(h), b.index) << b.name;
        }
        for (const char* name : k.absent) EXPECT_EQ(table->GetConstantByName(nullptr, name), nullptr) << name;
        // The samplers by register, as a player binds its textures.
        const char* names[16] = {};
        UINT count = 0;
        // The names come out of the bytecode here, not out of table, and the stored pointers lie
        // inside that buffer, so code must stay alive until the comparisons are done.
        ASSERT_EQ(D3DXGetShaderSamplers(static_cast<const DWORD*>(code->GetBufferPointer()), names, &count), S_OK);
        for (const Binding& b : k.bound)
            if (b.set == D3DXRS_SAMPLER) {
                // Stops before names is read past its filled part. In the last case image sits in
                // register 1, so count must be at least 2.
                ASSERT_LT(b.index, count);
                EXPECT_STREQ(names[b.index], b.name);
            }
        table->Release();
        code->Release();
        if (errors) errors->Release();
    }
}

// What a player does each frame: SetVector on p0 and p1, and the filter's defaults for the rest.
TEST(FiltersD3DX, SetCallsAndDefaultsReachThePixelRegisters) {
    // Threshold and Offset carry no register, which leaves their place to the compiler, while
    // width, clock, px and py keep both p0 and p1 in use.
    const char* src = PLAYER_HEADER R"(
float Threshold = 0.25;
float2 Offset = { 0.5, -1.5 };
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex + Offset * float2(px, py));
    return step(Threshold, c) * sin(clock + width);
}
)";
    ID3DXBuffer *code = nullptr, *errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXCompileShader(src, UINT(std::strlen(src)), nullptr, nullptr, "main", "ps_2_0", 0, &code, &errors,
                                &table),
              S_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    SoftDevice device(4, 4);
    const D3DXVECTOR4 p0(640, 480, 12, 3.5f), p1(1 / 640.0f, 1 / 480.0f, 0, 0);
    ASSERT_EQ(table->SetVector(&device, "p0", &p0), S_OK);
    ASSERT_EQ(table->SetVector(&device, "p1", &p1), S_OK);
    // Run after the two SetVector calls, so the comparisons on regs also show that writing
    // defaults leaves p0 and p1 as they were set.
    ASSERT_EQ(table->SetDefaults(&device), S_OK);
    float regs[2][4];
    device.GetPixelShaderConstantF(0, &regs[0][0], 2);
    EXPECT_EQ(regs[0][0], 640);
    EXPECT_EQ(regs[0][3], 3.5f);
    EXPECT_EQ(regs[1][1], 1 / 480.0f);
    for (const char* name : {"Threshold", "Offset"}) {
        D3DXHANDLE h = table->GetConstantByName(nullptr, name);
        ASSERT_NE(h, nullptr) << name;
        D3DXCONSTANT_DESC d{};
        UINT n = 1;
        ASSERT_EQ(table->GetConstantDesc(h, &d, &n), S_OK);
        // The exact register is left open and only has to stay clear of c0 and c1; the value is
        // then fetched from whichever register the table reports.
        EXPECT_GE(d.RegisterIndex, 2u) << name << " shares a register the source gave p0 or p1";
        ASSERT_NE(d.DefaultValue, nullptr) << name;
        float r[4];
        device.GetPixelShaderConstantF(d.RegisterIndex, r, 1);
        // A scalar default lands in the first component and a float2 in the first two; the
        // remaining components of r are not checked.
        if (std::strcmp(name, "Threshold") == 0) {
            EXPECT_EQ(r[0], 0.25f);
        } else {
            EXPECT_EQ(r[0], 0.5f);
            EXPECT_EQ(r[1], -1.5f);
        }
    }
    table->Release();
    code->Release();
    if (errors) errors->Release();
}

}  // namespace
