// Temporaries: values alive at once take the profile's twelve registers and no more; the
// thirteenth is refused at the expression that needs it.
#include <algorithm>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

// n products p * c[k] + c[n + k], every one alive until a chain of max() reads them all from
// the last back.
std::string all_alive(int n, const std::string& profile) {
    std::string s = "float4 c[" + std::to_string(2 * n) + "]; float4 main(float4 p : " +
                    (profile == "vs_2_0" ? "POSITION) : POSITION { " : "TEXCOORD0) : COLOR { ");
    for (int k = 0; k < n; ++k)
        s += "float4 a" + std::to_string(k) + " = p * c[" + std::to_string(k) + "] + c[" + std::to_string(n + k) + "]; ";
    std::string e = "a" + std::to_string(n - 1);
    for (int k = n - 2; k >= 0; --k) e = "max(a" + std::to_string(k) + ", " + e + ")";
    return s + "return " + e + "; }";
}

TEST(Temporaries, TwelveAliveFitAndThirteenAreRefusedWhereTheyStart) {
    for (const char* profile : {"vs_2_0", "ps_2_0"}) {
        SCOPED_TRACE(profile);
        const std::string fits = all_alive(12, profile);
        Compiled c = compile(fits, profile);
        ASSERT_TRUE(c.ok) << c.result.messages;
        sm2::Inputs in;
        const F4 p = {1, -2, 3, 0.5f};
        std::vector<float> regs;
        F4 want = {-1e30f, -1e30f, -1e30f, -1e30f};
        for (int k = 0; k < 24; ++k)
            for (int j = 0; j < 4; ++j) regs.push_back(k < 12 ? 0.25f * (k - 5) + j : 0.5f * ((k * 7 + j * 3) % 11) - 2);
        for (int k = 0; k < 12; ++k)
            for (int j = 0; j < 4; ++j) want[j] = std::max(want[j], p[j] * regs[k * 4 + j] + regs[(12 + k) * 4 + j]);
        set(in, c.table, "c", regs);
        for (int j = 0; j < 4; ++j) (std::string(profile) == "vs_2_0" ? in.v[0] : in.t[0])[j] = p[j];
        sm2::Outputs out = run(c, in);
        EXPECT_TRUE(near4(f4(std::string(profile) == "vs_2_0" ? out.pos : out.color[0]), want));

        const std::string over = all_alive(13, profile);
        Compiled d = compile(over, profile);
        EXPECT_FALSE(d.result.ok);
        const std::string at = "test.hlsl(1," + std::to_string(over.find("+ c[25]") + 1) + "): error X4509: too many temporary registers";
        EXPECT_NE(d.result.messages.find(at), std::string::npos) << d.result.messages;
    }
}

}  // namespace
