// The passes over the IR in a rep loop: a variable carried into another's register at the end
// of the body, through whatever the passes make of it, must still read the old value.
#include "differential.h"
#include "hlsl_test_util.h"

namespace {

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
