// The constant table the compiler writes: every kind of uniform, register assignment in
// declaration order and by register(), the entry's uniform parameters, defaults.
#include <cstring>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;
using sm2::ParamClass;
using sm2::ParamType;
using sm2::RegisterSet;

// One expected row of the constant table. The tests fill it by position, so changing the order of
// the fields would silently shift the numbers in the rows below.
struct Want {
    const char* name;
    RegisterSet set;
    unsigned index, count;
    ParamClass cls;
    ParamType type;
    unsigned rows, columns, elements;
};

// Compares the table with the expected rows in order, so a test must list them as the compiler
// writes them. A failed ASSERT returns from this helper only, and the calling test carries on. The
// size check has to come before the loop, which indexes both lists together.
void expect_table(const Compiled& c, const std::vector<Want>& want) {
    ASSERT_TRUE(c.ok) << c.result.messages;
    ASSERT_EQ(c.table.constants.size(), want.size()) << listing(c);
    for (size_t i = 0; i < want.size(); ++i) {
        const sm2::ConstantInfo& got = c.table.constants[i];
        const Want& w = want[i];
        // Adds the uniform's name to any failure in this pass, as the bare numbers would not show
        // which row was wrong.
        SCOPED_TRACE(w.name);
        EXPECT_EQ(got.name, w.name);
        EXPECT_EQ(got.set, w.set);
        EXPECT_EQ(got.index, w.index);
        EXPECT_EQ(got.count, w.count);
        EXPECT_EQ(got.type.cls, w.cls);
        EXPECT_EQ(got.type.type, w.type);
        EXPECT_EQ(got.type.rows, w.rows);
        EXPECT_EQ(got.type.columns, w.columns);
        EXPECT_EQ(got.type.elements, w.elements);
    }
}

TEST(Constants, EveryKindOfUniform) {
    const char* src = R"(
        float4x4 modelViewProj;
        row_major float4x4 world;
        float3x4 skin;
        float4 lightPos;
        float kC;
        float4 palette[3];
        float weights[2];
        bool useFog;
        int count;
        float unused;
        float4 fixedSlot : register(c20);
        struct Light { float3 pos; float4 color; } light;
        float4 main(float4 p : POSITION, uniform float4 tint) : POSITION {
            float4 r = mul(modelViewProj, p) + mul(p, world) + float4(mul(skin, p), 0);
            r += lightPos * kC + palette[2] + weights[1] + useFog + count + fixedSlot;
            return r + light.color + float4(light.pos, 0) + tint;
        }
    )";
    // Registers are handed out in declaration order around the bound c20: useFog gets c19, so
    // count moves on to c21, yet the rows keep declaration order. `unused` has neither row nor
    // register. The column-major float3x4 skin needs four registers, one per column. Each element
    // of weights takes a whole register. The struct light shows 3 + 4 = 7 columns over two
    // registers, and the entry's own uniform follows with a $ before its name.
    expect_table(compile(src, "vs_2_0"), {
        {"modelViewProj", RegisterSet::Float4, 0, 4, ParamClass::MatrixColumns, ParamType::Float, 4, 4, 1},
        {"world", RegisterSet::Float4, 4, 4, ParamClass::MatrixRows, ParamType::Float, 4, 4, 1},
        {"skin", RegisterSet::Float4, 8, 4, ParamClass::MatrixColumns, ParamType::Float, 3, 4, 1},
        {"lightPos", RegisterSet::Float4, 12, 1, ParamClass::Vector, ParamType::Float, 1, 4, 1},
        {"kC", RegisterSet::Float4, 13, 1, ParamClass::Scalar, ParamType::Float, 1, 1, 1},
        {"palette", RegisterSet::Float4, 14, 3, ParamClass::Vector, ParamType::Float, 1, 4, 3},
        {"weights", RegisterSet::Float4, 17, 2, ParamClass::Scalar, ParamType::Float, 1, 1, 2},
        {"useFog", RegisterSet::Float4, 19, 1, ParamClass::Scalar, ParamType::Bool, 1, 1, 1},
        {"count", RegisterSet::Float4, 21, 1, ParamClass::Scalar, ParamType::Int, 1, 1, 1},
        {"fixedSlot", RegisterSet::Float4, 20, 1, ParamClass::Vector, ParamType::Float, 1, 4, 1},
        {"light", RegisterSet::Float4, 22, 2, ParamClass::Struct, ParamType::Void, 1, 7, 1},
        {"$tint", RegisterSet::Float4, 24, 1, ParamClass::Vector, ParamType::Float, 1, 4, 1},
    });
    // Compiled again because expect_table checks neither struct members nor the table's target and
    // version.
    Compiled c = compile(src, "vs_2_0");
    const sm2::ConstantInfo* light = find(c.table, "light");
    ASSERT_TRUE(light);
    ASSERT_EQ(light->type.members.size(), 2u);
    EXPECT_EQ(light->type.members[0].name, "pos");
    EXPECT_EQ(light->type.members[0].type.columns, 3);
    EXPECT_EQ(light->type.members[1].name, "color");
    EXPECT_EQ(c.table.target, "vs_2_0");
    // The high half 0xFFFE marks a vertex shader and the low half 0x0200 is version 2.0.
    EXPECT_EQ(c.table.version, 0xFFFE0200u);
}

TEST(Constants, SamplersInDeclarationOrderUnlessBound) {
    const char* src = R"(
        sampler2D decal;
        sampler2D bump;
        samplerCUBE sky : register(s5);
        sampler plain;
        sampler2D unused;
        sampler2D layers[2];
        float4 main(float2 t : TEXCOORD0) : COLOR {
            return tex2D(decal, t) + tex2D(bump, t) + texCUBE(sky, t.xyy) + tex2D(plain, t) + tex2D(layers[1], t) * 10;
        }
    )";
    // decal, bump and plain take s0, s1 and s2 around the bound s5, and the array takes s3 and s4.
    // The unread sampler gets no row and leaves no gap. A plain `sampler` read through tex2D is
    // reported as a 2D sampler.
    expect_table(compile(src, "ps_2_0"), {
        {"decal", RegisterSet::Sampler, 0, 1, ParamClass::Object, ParamType::Sampler2D, 1, 1, 1},
        {"bump", RegisterSet::Sampler, 1, 1, ParamClass::Object, ParamType::Sampler2D, 1, 1, 1},
        {"sky", RegisterSet::Sampler, 5, 1, ParamClass::Object, ParamType::SamplerCube, 1, 1, 1},
        {"plain", RegisterSet::Sampler, 2, 1, ParamClass::Object, ParamType::Sampler2D, 1, 1, 1},
        {"layers", RegisterSet::Sampler, 3, 2, ParamClass::Object, ParamType::Sampler2D, 1, 1, 2},
    });
    // Each lookup reads its own register: the sampler's number comes back as red.
    Compiled c = compile(src, "ps_2_0");
    sm2::Inputs in;
    // Replaces texture reads with a function that returns the register number in red, so the
    // shader's sum shows which registers it really read.
    in.sample = [](uint32_t s, sm2::TextureType, const sm2::Vec4&, float) { return sm2::Vec4{float(s), 0, 0, 0}; };
    // layers[1] lies in s4 and is weighted by 10, so the sum is 0 + 1 + 5 + 2 + 40 = 48.
    EXPECT_FLOAT_EQ(run(c, in).color[0][0], 0 + 1 + 5 + 2 + 4 * 10);
}

TEST(Constants, DefaultsInRegisterLayout) {
    Compiled c = compile(R"(
        float4 tint = float4(1, 2, 3, 4);
        float scale = 0.5;
        float2x2 rot = { 1, 2, 3, 4 };
        float4 main() : COLOR { return tint * scale + float4(rot[0], rot[1]); }
    )", "ps_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    // Copies the raw default values bit for bit into floats, four bytes for each stored element,
    // without converting them numerically.
    auto floats = [](const sm2::ConstantInfo* info) {
        std::vector<float> f(info->default_value.size());
        std::memcpy(f.data(), info->default_value.data(), f.size() * 4);
        return f;
    };
    EXPECT_EQ(floats(find(c.table, "tint")), (std::vector<float>{1, 2, 3, 4}));
    // A scalar still fills a whole register, with zeros in the three components it does not use.
    EXPECT_EQ(floats(find(c.table, "scale")), (std::vector<float>{0.5f, 0, 0, 0}));
    // Column-major: each register holds a column.
    EXPECT_EQ(floats(find(c.table, "rot")), (std::vector<float>{1, 3, 0, 0, 2, 4, 0, 0}));
}

TEST(Constants, PackMatrixFlag) {
    hlsl::Options o;
    o.profile = "vs_2_0";
    // Makes row-major the default packing. In the source below m has no qualifier and follows the
    // flag, while n states column_major and must keep it.
    o.flags = 1u << 3;  // D3DXSHADER_PACKMATRIX_ROWMAJOR
    hlsl::Result r = hlsl::compile("float4x4 m; column_major float4x4 n; float4 main(float4 p : POSITION) : POSITION { return mul(p, m) + mul(n, p); }", "t", o);
    ASSERT_TRUE(r.ok) << r.messages;
    const uint32_t* data;
    size_t bytes;
    sm2::ConstantTable t;
    std::string why;
    // The code is held in 32-bit words, hence the factor of 4 for bytes. This call sets data and
    // bytes, so it must succeed before the table is read from them.
    ASSERT_TRUE(sm2::find_constant_table(r.code.data(), r.code.size() * 4, &data, &bytes));
    ASSERT_TRUE(sm2::read_constant_table(data, bytes, &t, &why));
    EXPECT_EQ(find(t, "m")->type.cls, ParamClass::MatrixRows);
    EXPECT_EQ(find(t, "n")->type.cls, ParamClass::MatrixColumns);
}

TEST(Constants, PackMatrixPragma) {
    Compiled c = compile("#pragma pack_matrix(row_major)\nfloat4x4 m; column_major float4x4 n;\n"
                         "float4 main(float4 p : POSITION) : POSITION { return mul(p, m) + mul(n, p); }", "vs_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    EXPECT_EQ(find(c.table, "m")->type.cls, ParamClass::MatrixRows);
    EXPECT_EQ(find(c.table, "n")->type.cls, ParamClass::MatrixColumns);
}

}  // namespace
