// Temporaries: values alive at once take the profile's twelve registers and no more; the
// thirteenth is refused at the expression that needs it (in source order, when no order of
// the code fits either). Liveness is per component, so a
// register whose value still needs only some components takes another value in the rest.
#include <algorithm>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

// n products p * c[k] + c[half + k] (half: n unless given), every one alive until a chain of
// max() reads them all from the last back.
// last: the innermost operand of the chain (the last product when empty).
std::string all_alive(int n, const std::string& profile, const std::string& extra = "", const std::string& last = "",
                      int half = 0) {
    if (!half) half = n;
    std::string s = "float4 c[" + std::to_string(2 * half) + "]; float4 main(float4 p : " +
                    (profile == "vs_2_0" ? "POSITION) : POSITION { " : "TEXCOORD0) : COLOR { ");
    for (int k = 0; k < n; ++k)
        s += "float4 a" + std::to_string(k) + " = p * c[" + std::to_string(k) + "] + c[" + std::to_string(half + k) +
             "]; ";
    std::string e = last.empty() ? "a" + std::to_string(n - 1) : last;
    for (int k = n - (last.empty() ? 2 : 1); k >= 0; --k) e = "max(a" + std::to_string(k) + ", " + e + ")";
    return s + extra + "return " + e + "; }";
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
            for (int j = 0; j < 4; ++j)
                regs.push_back(k < 12 ? 0.25f * (k - 5) + j : 0.5f * ((k * 7 + j * 3) % 11) - 2);
        for (int k = 0; k < 12; ++k)
            for (int j = 0; j < 4; ++j) want[j] = std::max(want[j], p[j] * regs[k * 4 + j] + regs[(12 + k) * 4 + j]);
        set(in, c.table, "c", regs);
        for (int j = 0; j < 4; ++j) (std::string(profile) == "vs_2_0" ? in.v[0] : in.t[0])[j] = p[j];
        sm2::Outputs out = run(c, in);
        EXPECT_TRUE(near4(f4(std::string(profile) == "vs_2_0" ? out.pos : out.color[0]), want));

        // A chain of min() reading them from the first, inside the max() chain reading them
        // from the last: no order of the code has fewer alive at once.
        std::string mins = "a0";
        for (int k = 1; k < 13; ++k) mins = "min(a" + std::to_string(k) + ", " + mins + ")";
        const std::string over = all_alive(13, profile, "", mins);
        Compiled d = compile(over, profile);
        EXPECT_FALSE(d.result.ok);
        const std::string at =
            "test.hlsl(1," + std::to_string(over.find("+ c[25]") + 1) + "): error X4509: too many temporary registers";
        EXPECT_NE(d.result.messages.find(at), std::string::npos) << d.result.messages;
    }
}

// Eleven products alive, a twelfth whose xyz die into q while its w lives to the end, and q
// alive to the end: thirteen registers by whole registers, twelve by components (q takes the
// xyz of the twelfth's), with no mov left copying that w onto itself.
TEST(Temporaries, ComponentsThatDiedTakeAnotherValue) {
    for (const char* profile : {"vs_2_0", "ps_2_0"}) {
        SCOPED_TRACE(profile);
        const bool vs = std::string(profile) == "vs_2_0";
        std::string src =
            all_alive(11, profile, "float4 b = p * c[11] + c[23]; float3 q = b.xyz * b.zxy; ", "float4(q, b.w)", 12);
        Compiled c = compile(src, profile);
        ASSERT_TRUE(c.ok) << c.result.messages;
        for (const sm2::Instruction& ins : c.program.instructions)
            EXPECT_FALSE(ins.op == sm2::Opcode::Mov && ins.src[0].reg == ins.dst.reg) << listing(c);
        sm2::Inputs in;
        const F4 p = {0.5f, -1, 2, 1.5f};
        std::vector<float> regs;
        for (int k = 0; k < 24; ++k)
            for (int j = 0; j < 4; ++j) regs.push_back(k < 12 ? 0.25f * (k - 6) + j : 0.5f * ((k * 5 + j * 3) % 7) - 4);
        set(in, c.table, "c", regs);
        F4 b, want;
        for (int j = 0; j < 4; ++j) b[j] = p[j] * regs[44 + j] + regs[92 + j];
        want = {b[0] * b[2], b[1] * b[0], b[2] * b[1], b[3]};
        for (int k = 0; k < 11; ++k)
            for (int j = 0; j < 4; ++j) want[j] = std::max(want[j], p[j] * regs[k * 4 + j] + regs[(12 + k) * 4 + j]);
        for (int j = 0; j < 4; ++j) (vs ? in.v[0] : in.t[0])[j] = p[j];
        sm2::Outputs out = run(c, in);
        EXPECT_TRUE(near4(f4(vs ? out.pos : out.color[0]), want)) << listing(c);
    }
}

}  // namespace
