// Scheduling: programs whose values, in source order, would all be alive at once past the
// twelve temporaries compile when each is consumed before the next is made, and run to the
// same values as the source says.
#include <algorithm>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

// Every tap fetched into an array before the first is weighted: in source order all of them
// are alive at once; each texld sinks to its weighting. With `dependent`, the taps are read
// around a point fetched from another texture, one dependent read deeper.
TEST(Schedule, ArrayBlurFetchesEachTapBeforeItsWeight) {
    struct Case {
        int taps;
        bool dependent;
    };
    for (const Case& k : {Case{13, false}, Case{15, false}, Case{13, true}}) {
        SCOPED_TRACE(std::to_string(k.taps) + (k.dependent ? " dependent" : ""));
        const std::string n = std::to_string(k.taps), half = std::to_string(k.taps / 2);
        std::string src = "sampler2D s0; sampler2D offs; float2 texel; float w[" + n + "];\n";
        src += "float4 main(float2 uv : TEXCOORD0) : COLOR {\n";
        src += k.dependent ? "  float2 at = uv + tex2D(offs, uv).xy;\n" : "  float2 at = uv;\n";
        src += "  float4 taps[" + n + "];\n";
        src += "  for (int i = 0; i < " + n + "; i++) taps[i] = tex2D(s0, at + (i - " + half + ") * texel);\n";
        src += "  float4 r = 0;\n";
        src += "  for (int j = 0; j < " + n + "; j++) r += taps[j] * w[j];\n";
        src += "  return r; }";
        Compiled c = compile(src, "ps_2_0");
        ASSERT_TRUE(c.ok) << c.result.messages;
        const sm2::ConstantInfo* offs = find(c.table, "offs");
        ASSERT_EQ(offs != nullptr, k.dependent);
        const uint32_t offs_reg = offs ? offs->index : 99;
        auto texel = [](float x, float y) { return F4{x, y, x * y - 1, 2 * x - y}; };
        auto offset = [](float x, float y) { return F4{0.5f * x, -0.25f * y, 7, 9}; };
        sm2::Inputs in;
        in.sample = [&](uint32_t s, sm2::TextureType, const sm2::Vec4& p, float) {
            const F4 t = s == offs_reg ? offset(p[0], p[1]) : texel(p[0], p[1]);
            return sm2::Vec4{t[0], t[1], t[2], t[3]};
        };
        const float uv[2] = {0.375f, -0.625f}, step[2] = {0.125f, 0.0625f};
        float at[2] = {uv[0], uv[1]};
        if (k.dependent) {
            const F4 o = offset(uv[0], uv[1]);
            at[0] += o[0];
            at[1] += o[1];
        }
        std::vector<float> w;
        for (int t = 0; t < k.taps; ++t) w.push_back(0.5f - 0.0625f * t);
        set(in, c.table, "texel", {step[0], step[1]});
        set(in, c.table, "w", w);
        in.t[0] = {uv[0], uv[1], 0, 0};
        F4 want = {0, 0, 0, 0};
        for (int t = 0; t < k.taps; ++t) {
            const float o = static_cast<float>(t - k.taps / 2);
            const F4 v = texel(at[0] + o * step[0], at[1] + o * step[1]);
            for (int j = 0; j < 4; ++j) want[j] += v[j] * w[t];
        }
        EXPECT_TRUE(near4(f4(run(c, in).color[0]), want)) << listing(c);
    }
}

// Products made first, then read by a chain of max(): in the order they were made (fourteen,
// an array), and from the last back (thirteen, nested calls), where the chain's start waits
// for the last product.
TEST(Schedule, ValuesMadeBeforeAChainReadingThem) {
    struct Case {
        const char* name;
        int n;
        bool backwards;
    };
    for (const Case& k : {Case{"in order", 14, false}, Case{"from the last", 13, true}})
        for (const char* profile : {"vs_2_0", "ps_2_0"}) {
            SCOPED_TRACE(std::string(k.name) + " " + profile);
            const bool vs = std::string(profile) == "vs_2_0";
            const std::string n = std::to_string(k.n);
            std::string src = "float4 c[" + std::to_string(2 * k.n) + "];\nfloat4 main(float4 p : " +
                              (vs ? "POSITION) : POSITION {\n" : "TEXCOORD0) : COLOR {\n");
            if (!k.backwards) {
                src += "  float4 a[" + n + "];\n  for (int i = 0; i < " + n + "; i++) a[i] = p * c[i] + c[i + " + n +
                       "];\n  float4 r = a[0];\n  for (int j = 1; j < " + n + "; j++) r = max(r, a[j]);\n  return r; }";
            } else {
                std::string e = "a" + std::to_string(k.n - 1);
                for (int j = 0; j < k.n; ++j)
                    src += "  float4 a" + std::to_string(j) + " = p * c[" + std::to_string(j) + "] + c[" +
                           std::to_string(k.n + j) + "];\n";
                for (int j = k.n - 2; j >= 0; --j) e = "max(a" + std::to_string(j) + ", " + e + ")";
                src += "  return " + e + "; }";
            }
            Compiled c = compile(src, profile);
            ASSERT_TRUE(c.ok) << c.result.messages;
            const F4 p = {1, -2, 3, 0.5f};
            std::vector<float> regs;
            for (int r = 0; r < 2 * k.n; ++r)
                for (int j = 0; j < 4; ++j)
                    regs.push_back(r < k.n ? 0.25f * (r - 6) + j : 0.5f * ((r * 7 + j * 3) % 11) - 2);
            F4 want = {-1e30f, -1e30f, -1e30f, -1e30f};
            for (int r = 0; r < k.n; ++r)
                for (int j = 0; j < 4; ++j)
                    want[j] = std::max(want[j], p[j] * regs[r * 4 + j] + regs[(k.n + r) * 4 + j]);
            sm2::Inputs in;
            set(in, c.table, "c", regs);
            for (int j = 0; j < 4; ++j) (vs ? in.v[0] : in.t[0])[j] = p[j];
            sm2::Outputs out = run(c, in);
            EXPECT_TRUE(near4(f4(vs ? out.pos : out.color[0]), want)) << listing(c);
        }
}

// Fifty-six scalars, packed four to a register by components, then summed lane by lane in
// the order they were made (vs_2_0 alone: ps_2_0 has too few constants for them).
TEST(Schedule, ScalarsPackedInComponentsConsumedInOrder) {
    const std::string src =
        "float4 c[56];\n"
        "float4 main(float4 p : POSITION) : POSITION {\n"
        "  float a[56];\n"
        "  for (int i = 0; i < 56; i++) a[i] = dot(p, c[i]);\n"
        "  float4 r = 0;\n"
        "  for (int j = 0; j < 56; j++) r[j % 4] += a[j] * a[j];\n"
        "  return r; }";
    Compiled c = compile(src, "vs_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    const F4 p = {0.5f, -1, 0.25f, 2};
    std::vector<float> regs;
    for (int k = 0; k < 56; ++k)
        for (int j = 0; j < 4; ++j) regs.push_back(0.125f * ((k * 5 + j * 3) % 13) - 0.75f);
    F4 want = {0, 0, 0, 0};
    for (int k = 0; k < 56; ++k) {
        float d = 0;
        for (int j = 0; j < 4; ++j) d += p[j] * regs[k * 4 + j];
        want[k % 4] += d * d;
    }
    sm2::Inputs in;
    set(in, c.table, "c", regs);
    for (int j = 0; j < 4; ++j) in.v[0][j] = p[j];
    EXPECT_TRUE(near4(f4(run(c, in).pos), want)) << listing(c);
}

}  // namespace
