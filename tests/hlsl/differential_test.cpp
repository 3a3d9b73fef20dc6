// Every optimisation keeps values: programs compiled as usual and unoptimised run alike in the
// interpreter (see differential.h for what "alike" allows). Rows are shapes the optimiser
// rewrites, the shaders of tests/hlsl/shaders and the filters of tests/hlsl/shaders/filters.
#include <fstream>
#include <sstream>

#include "differential.h"
#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

// Puts HLSL programs through differential::check and fails where the optimised and unoptimised
// builds give different outputs. Programs come from a table of one-line shaders, whose output
// semantic is filled in for each profile, and from shader files on disk; both go through
// expect_same, which turns the verdict into a test result. The remaining tests look at the
// compiler directly: exact values from the interpreter, the text of the IR dump, and the error for
// an array index that fits no int. A file that cannot be opened is read as an empty string, so the
// caller has to check for that.
std::string read(const std::string& name) {
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/hlsl/shaders/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A source for both profiles writes $OUT where the output semantic goes, and rows_source fills it
// in. The rows marked "p" name COLOR themselves, since they sample textures or discard.
struct Row {
    const char* name;
    const char* source;      // with an entry `main` taking what it needs
    const char* profiles;    // "vp": vs_2_0, ps_2_0 or both
};

// Fails the calling test unless both builds agree on the input sets that check generates from
// fixed seeds, so a failure repeats. check clears and sets the skip-optimisation flag itself, so
// passing it in flags changes nothing; kFlagIeeeStrict does matter, because it decides how closely
// the outputs must match. The name is more than a label: a "filters/" prefix allows the
// unoptimised build to fail with X5608.
void expect_same(const std::string& name, const std::string& source, const std::string& profile,
                 const std::string& entry = "main", uint32_t flags = 0) {
    SCOPED_TRACE(name + " (" + profile + ")");
    hlsl::Options o;
    o.profile = profile;
    o.entry = entry;
    o.flags = flags;
    differential::Report r = differential::check(source, o);
    // A filter that fits ps_2_0 only once optimised has nothing to be compared with.
    if (r.verdict == differential::Verdict::UnoptimisedFailed && r.text.find("X5608") != std::string::npos &&
        name.rfind("filters/", 0) == 0)
        return;
    // NotCompiled fails here as well, so a program that the optimised build rejects does not pass
    // for want of a comparison.
    EXPECT_EQ(r.verdict, differential::Verdict::Same) << r.text;
}

// The semantic of a row's output, for the profile.
std::string rows_source(const Row& row, bool ps) {
    std::string s = row.source;
    const std::string out = ps ? "COLOR" : "POSITION";
    // Replaces each $OUT in turn, 4 being its length: "main(...) : $OUT {" becomes "main(...) :
    // POSITION {" for a vertex shader. The loop ends because neither replacement contains $OUT.
    for (size_t at; (at = s.find("$OUT")) != std::string::npos;) s.replace(at, 4, out);
    return s;
}

TEST(Differential, OptimisedAndUnoptimisedAgree) {
    // The generated inputs include zeros and negatives, so rows may divide by zero or overflow: an
    // output that is not finite in the unoptimised run is not compared. To add a row, name a shape
    // the optimiser rewrites and keep the entry called main.
    const Row rows[] = {
        // Literals that print alike to six decimals are still two literals.
        {"nearby literals", "float4 main(float4 p : TEXCOORD0) : $OUT { return float4(p.x*0.0000001, p.x*0.0000002, 0, 1); }", "vp"},
        {"literals of one sign apart", "float4 main(float4 p : TEXCOORD0) : $OUT { return float4(p.x*1e-8, p.x*-1e-8, p.y*3e-9, p.y*3.0000001e-9); }", "vp"},
        {"negative zero", "float4 main(float4 p : TEXCOORD0) : $OUT { return float4(p.x * -0.0, p.y * 0.0, max(p.z, -0.0), p.w + -0.0); }", "vp"},
        {"identities", "float4 k; float4 main(float4 p : TEXCOORD0) : $OUT { return (p * 1 + 0) * k - k * 0 + p * -1 * k.x; }", "vp"},
        {"repeated expressions", "float4 k; float4 main(float4 p : TEXCOORD0) : $OUT { float4 a = p * k + k.x; float4 b = p * k + k.x; return a * b + (p * k).wzyx; }", "vp"},
        {"split components", "float4 t; float4 main(float2 uv : TEXCOORD0) : $OUT { float4 c = t; c.xy += uv; c.zw = c.xy * 2; return c; }", "vp"},
        {"mul and add fused", "float4 a, b; float4 main(float4 p : TEXCOORD0) : $OUT { float4 m = p * a; return m + b + p.yzwx * a.x; }", "vp"},
        {"saturate fused", "float4 a; float4 main(float4 p : TEXCOORD0) : $OUT { return saturate(p * a) + saturate(p.x + a.y); }", "vp"},
        {"reciprocal chain", "float4 a; float4 main(float4 p : TEXCOORD0) : $OUT { float l = length(p.xyz); return float4(p.xyz / l, 1 / (1 / a.x)); }", "vp"},
        // Only a reciprocal of the one component cancels: the other lanes keep theirs.
        {"reciprocal chain in one lane", "float4 main(float4 p : TEXCOORD0) : $OUT { return float4(1 / float2(1 / p.x, p.y), 1 / float2(p.z, 1 / p.w)); }", "vp"},
        {"reciprocal of three", "float4 a; float4 main(float4 p : TEXCOORD0) : $OUT { return float4(1 / (1 / (1 / a.x)), 1 / a.x, -1 / (1 / (p.y + 1)), 1); }", "vp"},
        {"scalar ops wide", "float4 a; float4 main(float4 p : TEXCOORD0) : $OUT { return exp2(p * 0.25) + log2(abs(a) + 1) + rsqrt(abs(p) + 0.5) + pow(abs(a), 1.5); }", "vp"},
        {"selects", "float4 a; float4 main(float4 p : TEXCOORD0) : $OUT { float4 r = p; if (p.x > a.x) r.yz = a.zy * 2; else r.w = -p.w; return p.y < 0 ? r : r.wzyx; }", "vp"},
        {"loop with gathered lanes", "float4 a; float4 main(float4 p : TEXCOORD0) : $OUT { float4 s = 0; for (int i = 0; i < 4; i++) { s.x += p[i] * a[i]; s.y += p[3 - i] * 0.25; } s.zw = s.yx * float2(0.5, 2); return s; }", "vp"},
        {"matrix of gathered columns", "float4 d; float2 off[3] = { float2(1, 0), float2(0, 1), float2(-1, 0.5) }; float4 main(float4 p : TEXCOORD0) : $OUT { float2 s = 0; for (int i = 0; i < 3; i++) s += mul(off[i], float2x2(d.x, d.y, d.z, d.w)); return float4(s, p.x * s.y, 1); }", "vp"},
        {"offsets with zero lanes", "float4 k; float4 main(float4 p : TEXCOORD0) : $OUT { float4 s = 0; for (int i = 1; i < 4; i++) s.xy += p.xy + float2(k.x * i, 0) + float2(0, -k.y); return s + float4(p.zw, 0, 0) + float4(0, k.w, 0, p.x); }", "vp"},
        {"saturated matrix product", "float4x4 m; float4 main(float4 p : TEXCOORD0) : $OUT { return float4(saturate(mul(float4(p.rgb, 1), m).rgb), 1); }", "vp"},
        {"lanes of wider values regathered", "float2 d; float4 main(float4 p : TEXCOORD0) : $OUT { float2 a = p.xy, b = p.zw; float4 s = 0; for (int i = 0; i < 3; i++) { a.x += d.x; a.y -= d.y; b.x -= d.x; b.y += d.y; s += float4(a.x, b.y, b.x, a.y) * (i + 1); } return s; }", "vp"},
        {"dot products and normalize", "float4 a; float4 main(float4 p : TEXCOORD0) : $OUT { float3 n = normalize(p.xyz + 0.5); return float4(n * dot(a.xyz, n), dot(p.xy, a.zw) + dot(p, a)); }", "vp"},
        {"lerp and clamp", "float4 a, b; float4 main(float4 p : TEXCOORD0) : $OUT { return lerp(a, b, frac(p)) + clamp(p, -1, 1) + step(a, p) + smoothstep(0, 1, p.x); }", "vp"},
        {"texture taps", "sampler s; float4 w; float4 main(float2 uv : TEXCOORD0) : COLOR { float4 c = 0; for (int i = -2; i <= 2; i++) c += tex2D(s, uv + float2(i * 0.01, i * -0.02)) * (w.x + i); return c; }", "p"},
        {"dependent read", "sampler s, t; float4 main(float2 uv : TEXCOORD0) : COLOR { float4 a = tex2D(s, uv); return tex2D(t, a.xy * 0.5 + uv) * a.w; }", "p"},
        {"discard", "float4 a; float4 main(float4 p : TEXCOORD0) : COLOR { clip(p.xy - a.xy); return p * 2; }", "p"},
    };
    for (const Row& row : rows)
        for (bool ps : {false, true}) {
            if (std::string(row.profiles).find(ps ? 'p' : 'v') == std::string::npos) continue;
            expect_same(row.name, rows_source(row, ps), ps ? "ps_2_0" : "vs_2_0");
            // The strict pass finds what the first one forgives. Without the flag, equivalent
            // accepts a difference of 0.001 even between tiny values, because its scale is at
            // least 1: for p.x = 2 the "nearby literals" outputs are 2e-7 and 4e-7, and swapping
            // them would go unnoticed. With the flag finite values must be equal, unless the
            // unoptimised program contains an lrp.
            expect_same(row.name, rows_source(row, ps), ps ? "ps_2_0" : "vs_2_0", "main", hlsl::kFlagIeeeStrict);
        }
}

TEST(Differential, WholeShadersAgree) {
    struct File {
        const char* name;
        const char* entry;
        const char* profile;
    } files[] = {
        {"vs_pass.cg", "main", "vs_2_0"},   {"ps_pass.cg", "main", "ps_2_0"},    {"vs_torus.cg", "main", "vs_2_0"},
        {"ps_torus.cg", "main", "ps_2_0"},  {"blinn_phong.fx", "VS", "vs_2_0"}, {"blinn_phong.fx", "PS", "ps_2_0"},
        {"skinning.vsh", "main", "vs_2_0"}, {"particles.vsh", "main", "vs_2_0"}, {"postfx.psh", "main", "ps_2_0"},
        {"envmap.fx", "vs_main", "vs_2_0"}, {"envmap.fx", "ps_main", "ps_2_0"}, {"shadow.psh", "main", "ps_2_0"},
        {"water.vsh", "main", "vs_2_0"},    {"vertex_lights.vsh", "main", "vs_2_0"},
        {"filters/sharpen9.psh", "main", "ps_2_0"}, {"filters/gauss15.psh", "main", "ps_2_0"},
        {"filters/gauss13.psh", "main", "ps_2_0"},  {"filters/chroma.psh", "main", "ps_2_0"},
        {"filters/procamp.psh", "main", "ps_2_0"},  {"filters/luminance.psh", "main", "ps_2_0"},
        {"filters/sharpen17.psh", "main", "ps_2_0"}, {"filters/rotated_blur.psh", "main", "ps_2_0"},
    };
    for (const File& f : files) {
        std::string src = read(f.name);
        // Stops at an unreadable file and names it. An empty source would otherwise reach check,
        // whose report for a program that does not compile carries no text.
        ASSERT_FALSE(src.empty()) << f.name;
        // f.name is passed with its directory, since expect_same looks for the "filters/" prefix.
        // The flags stay 0, so whole shaders are compared with the loose tolerance.
        expect_same(f.name, src, f.profile, f.entry);
    }
}

// The collision of nearby literals as a value: two multiplications, two results.
TEST(Differential, NearbyLiteralsKeepTheirOwnProducts) {
    Compiled c = compile("float4 main(float4 p : POSITION) : POSITION { return float4(p.x*0.0000001, p.x*0.0000002, 0, 1); }",
                         "vs_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    sm2::Inputs in;
    in.v[0] = sm2::Vec4{{1000.0f, 0, 0, 1}};
    F4 got = f4(run(c, in).pos);
    // Both literals print as 0.000000 to six decimals, so a compiler that told constants apart by
    // that text would give both lanes the same product. The results should be about 0.0001 and
    // 0.0002, and they are compared exactly because the gap is smaller than the loose tolerance of
    // check.
    EXPECT_EQ(got[0], 1000.0f * 0.0000001f) << listing(c);
    EXPECT_EQ(got[1], 1000.0f * 0.0000002f) << listing(c);
}

// The IR printed after each stage: every pass when optimising, only lowering's IR when not.
TEST(Differential, DumpsTheIrAfterEachStage) {
    const char* src = "float4 a, b; float4 main(float4 p : POSITION) : POSITION { return p * a + b; }";
    for (uint32_t flags : {0u, hlsl::kFlagSkipOptimization}) {
        hlsl::Options o;
        o.profile = "vs_2_0";
        o.flags = flags;
        o.dump_ir = true;
        hlsl::Result r = hlsl::compile(src, "dump.hlsl", o);
        ASSERT_TRUE(r.ok) << r.messages;
        EXPECT_NE(r.ir.find("; after lower\n%0 = input:4 POSITION\n"), std::string::npos) << r.ir;
        // Holds for both flag values: r.ir collects the dumps of successive stages, so the mul
        // from lowering is still in the text after a later stage has fused it with the add.
        EXPECT_NE(r.ir.find("= mul:4 %0.xyzw, %"), std::string::npos) << r.ir;
        // Comparing two booleans tests both directions: the fuse stage must appear when flags is 0
        // and must be absent when optimisation is skipped.
        EXPECT_EQ(r.ir.find("; after fuse\n") != std::string::npos, flags == 0) << r.ir;
        EXPECT_EQ(r.ir.find("= mad:4 ") != std::string::npos, flags == 0) << r.ir;  // fused only when optimising
    }
}

// A literal index that no int holds (found by the differential fuzz target) is out of bounds,
// not a conversion with no defined result.
TEST(Differential, AnInfiniteLiteralIndexIsOutOfBounds) {
    // 3 / -0.0 is minus infinity, while 1e30 and -1e30 are finite but far outside the range of
    // int, on either side. Each must be rejected with X3504.
    for (const char* index : {"3 / -0.0", "1e30", "-1e30"}) {
        SCOPED_TRACE(index);
        Compiled c = compile(std::string("float4 a[2]; float4 main() : POSITION { return a[") + index + "]; }", "vs_2_0");
        EXPECT_FALSE(c.ok);
        EXPECT_NE(c.result.messages.find("X3504"), std::string::npos) << c.result.messages;
    }
}

}  // namespace
