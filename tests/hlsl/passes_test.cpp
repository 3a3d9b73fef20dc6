// The passes over the IR: in a rep loop, a variable carried into another's register at the end
// of the body, through whatever the passes make of it, must still read the old value; and
// offsets written as a literal times a uniform cost one mad each.
#include "differential.h"
#include "hlsl_test_util.h"

namespace {

int arithmetic_slots(const hlsl_test::Compiled& c) {
    int n = 0;
    for (const sm2::Instruction& ins : c.program.instructions) {
        const sm2::OpcodeInfo* info = sm2::opcode_info(ins.op);
        if (info && info->kind == sm2::OpKind::Arith) n += info->slots;
    }
    return n;
}

// A uniform times a literal is not known before the program runs (SM2 has no preshader to
// compute it once), so it folds into nothing; but each offset is then one mad, and the
// product is no instruction of its own.
TEST(Passes, OffsetsOfALiteralTimesAUniformCostOneMadEach) {
    struct Row {
        const char* name;
        const char* profile;
        const char* source;
        int arithmetic;
    } rows[] = {
        // five mads, four adds, the mov to oC0
        {"texture taps", "ps_2_0",
         "sampler s; float2 texel; float4 main(float2 uv : TEXCOORD0) : COLOR {"
         " return tex2D(s, uv + float2(1, 0) * texel) + tex2D(s, uv + float2(-1, 0) * texel)"
         " + tex2D(s, uv + float2(0, 1) * texel) + tex2D(s, uv + float2(1, -1) * texel)"
         " + tex2D(s, uv + float2(2, 0) * texel); }",
         10},
        {"taps scaled by a uniform", "ps_2_0",
         "sampler s; float4 k; float4 main(float2 uv : TEXCOORD0) : COLOR {"
         " return tex2D(s, uv + float2(0.5, 0) * k.xy) * k.z + tex2D(s, uv - float2(0, 1.5) * k.xy) * k.w; }",
         5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        hlsl_test::Compiled c = hlsl_test::compile(row.source, row.profile);
        ASSERT_TRUE(c.ok) << c.result.messages;
        EXPECT_LE(arithmetic_slots(c), row.arithmetic) << hlsl_test::listing(c);
        hlsl::Options o;
        o.profile = row.profile;
        differential::Report r = differential::check(row.source, o);
        EXPECT_EQ(r.verdict, differential::Verdict::Same) << r.text;
    }
}

TEST(Passes, CarriedValuesReadPhisBeforeTheCarries) {
    struct Row {
        const char* name;
        const char* swap;  // the body, with a and b the carried variables and t the old a
    } rows[] = {
        {"as it is", "b = t;"},
        {"plus zero", "b = t + 0;"},
        {"times one", "b = t * 1;"},
        {"times minus one twice", "b = -(-t);"},
        {"a reciprocal of a reciprocal", "b = 1 / (1 / t);"},
        {"through a mad by zero", "b = t + a * 0;"},
        {"a repeated expression", "b = (t + 1) - 1 + (t + 1) * 0;"},
        {"one lane widened", "b = float2(t, t).y;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string source = std::string("int n;\nfloat4 main(float4 p : POSITION) : POSITION {\n"
                                               "  float a = p.x, b = p.y;\n"
                                               "  for (int i = 0; i < n; i++) { float t = a; a = b + i; ") +
                                   row.swap + " }\n  return float4(a, b, p.zw); }";
        hlsl::Options o;
        o.profile = "vs_2_0";
        differential::Report r = differential::check(source, o);
        EXPECT_EQ(r.verdict, differential::Verdict::Same) << r.text;
        hlsl_test::Compiled c = hlsl_test::compile(source, "vs_2_0");
        ASSERT_TRUE(c.ok) << c.result.messages;
        EXPECT_NE(hlsl_test::listing(c).find("rep i0"), std::string::npos) << hlsl_test::listing(c);
    }
}

}  // namespace
