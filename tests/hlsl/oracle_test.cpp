// The compiler's values against an independent oracle: random programs of tests/hlsl/oracle.h,
// each with the outputs its generator computed, compiled and run in the reference interpreter.
// Then the programs that once compiled to a wrong value, reduced, as a table.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "hlsl_test_util.h"
#include "oracle.h"

namespace {

struct Tally {
    int match = 0, unusable = 0, resources = 0;
    std::map<std::string, int> reasons;
};

void run_seeds(bool pixel, uint64_t first, int count, uint32_t flags = 0) {
    Tally t;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        oracle::Program p = oracle::generate(seed, pixel);
        oracle::Report r = oracle::check(p, flags);
        switch (r.verdict) {
        case oracle::Verdict::Match: ++t.match; break;
        case oracle::Verdict::Unusable: ++t.unusable, ++t.reasons[p.why]; break;
        case oracle::Verdict::OutOfResources: ++t.resources, ++t.reasons[r.text.substr(r.text.find("error X"), 12)]; break;
        default: ADD_FAILURE() << "seed " << seed << " (" << p.profile << "): " << r.text << "\n" << p.source;
        }
    }
    std::printf("%s: %d matched, %d ill-conditioned, %d out of registers or slots\n", pixel ? "ps_2_0" : "vs_2_0",
                t.match, t.unusable, t.resources);
    for (const auto& [why, n] : t.reasons) std::printf("  %d skipped for %s\n", n, why.c_str());
    // Enough programs must be compared, or the oracle says little.
    EXPECT_GE(t.match, count / 5);
}

TEST(Oracle, RandomVertexPrograms) { run_seeds(false, 1, 1000); }
TEST(Oracle, RandomPixelPrograms) { run_seeds(true, 1, 1000); }
TEST(Oracle, RandomProgramsRowMajorAndStrict) {
    run_seeds(false, 5000, 150, hlsl::kFlagRowMajorMatrices | hlsl::kFlagIeeeStrict);
    run_seeds(true, 5000, 150, hlsl::kFlagRowMajorMatrices);
}

// Unoptimised, the code is what lowering left: a fault there shows in both runs of the
// differential check alike, but not here.
TEST(Oracle, RandomProgramsUnoptimised) {
    run_seeds(false, 9000, 150, hlsl::kFlagSkipOptimization);
    run_seeds(true, 9000, 150, hlsl::kFlagSkipOptimization);
}

// The oracle itself: a generated program is deterministic in its seed.
TEST(Oracle, SameSeedSameProgram) {
    for (bool pixel : {false, true}) {
        oracle::Program a = oracle::generate(77, pixel), b = oracle::generate(77, pixel);
        EXPECT_EQ(a.source, b.source);
        EXPECT_NE(a.source, oracle::generate(78, pixel).source);
    }
}

// The generator reaches every construct it knows within a few hundred programs, or the
// random tests above say nothing of it.
TEST(Oracle, ReachesEveryConstruct) {
    std::string all;
    for (uint64_t seed = 1; seed <= 300; ++seed)
        for (bool pixel : {false, true}) all += oracle::generate(seed, pixel).source;
    for (const char* construct :
         {"for (int", "if (", "else", " ? ", " && ", " || ", "!", "any(", "all(", "inout ", ", out ", "tex2D(", "mul(",
          "transpose(", "determinant(", "(float3x3)", "float4x4 m", "float3x3(", "cross(", "normalize(", "lerp(",
          "smoothstep(", "fmod(", "pow(", "exp2(", "log2(", "rsqrt(", "sqrt(", "sin(", "cos(", "frac(", "floor(",
          "ceil(", "sign(", "step(", "saturate(", "clamp(", "min(", "max(", "abs(", "dot(", "length(", "distance(",
          "gPalette[i", "._m", "return result;", "result.out", " += ", " -= ", " *= ", " /= ", "((float", "float(i"})
        EXPECT_NE(all.find(construct), std::string::npos) << construct;
}

// Programs that once compiled to a wrong value, reduced. Each reads a : TEXCOORD0 and
// b : TEXCOORD1 and returns its value, run in both profiles.
struct Row {
    const char* name;
    const char* body;
    hlsl_test::F4 want;
};

const hlsl_test::F4 kA{1.5f, 2.0f, 0.25f, 3.0f}, kB{1.0f, -1.0f, 0.5f, -0.75f};

void check_rows(const std::vector<Row>& rows) {
    for (const Row& row : rows)
        for (bool ps : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (ps ? " (ps_2_0)" : " (vs_2_0)"));
            std::string source = std::string("float4 main(float4 a : TEXCOORD0, float4 b : TEXCOORD1) : ") +
                                 (ps ? "COLOR" : "POSITION") + "\n{\n" + row.body + "\n}\n";
            hlsl_test::Compiled k = hlsl_test::compile(source, ps ? "ps_2_0" : "vs_2_0");
            ASSERT_TRUE(k.ok) << k.result.messages;
            sm2::Inputs in;
            for (const sm2::Instruction& ins : k.program.instructions) {
                if (ins.op != sm2::Opcode::Dcl) continue;
                const unsigned which = ps ? ins.dst.reg.index : ins.decl.usage_index;
                sm2::Vec4& reg = ps ? in.t[ins.dst.reg.index] : in.v[ins.dst.reg.index];
                if (ins.dst.reg.type == (ps ? sm2::RegType::Texture : sm2::RegType::Input) && which < 2)
                    for (int c = 0; c < 4; ++c) reg[c] = (which ? kB : kA)[c];
            }
            sm2::Outputs out = hlsl_test::run(k, in);
            EXPECT_TRUE(hlsl_test::near4(hlsl_test::f4(ps ? out.color[0] : out.pos), row.want)) << hlsl_test::listing(k);
        }
}

TEST(Oracle, ReducedPrograms) {
    check_rows({
        // A select with a zero side is -c * v + v, which reads v twice; an addend after it
        // must not be fused into v.
        {"sum after a select of zero", "return ((b.x > 0) ? 0 : a.x * a.y) + a.z;", {0.25f, 0.25f, 0.25f, 0.25f}},
        {"sum after a select of zero, other side",
         "return ((b.y > 0) ? 0 : a.x * a.y) + a.z;", {3.25f, 3.25f, 3.25f, 3.25f}},
    });
}

}  // namespace
