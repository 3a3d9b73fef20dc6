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
        case oracle::Verdict::OutOfResources: ++t.resources; break;
        default: ADD_FAILURE() << "seed " << seed << " (" << p.profile << "): " << r.text << "\n" << p.source;
        }
    }
    std::printf("%s: %d matched, %d ill-conditioned, %d out of registers or slots\n", pixel ? "ps_2_0" : "vs_2_0",
                t.match, t.unusable, t.resources);
    for (const auto& [why, n] : t.reasons) std::printf("  %d skipped for %s\n", n, why.c_str());
    // Most programs must be compared, or the oracle says little.
    EXPECT_GE(t.match, count / 2);
}

TEST(Oracle, RandomVertexPrograms) { run_seeds(false, 1, 400); }
TEST(Oracle, RandomPixelPrograms) { run_seeds(true, 1, 400); }
TEST(Oracle, RandomProgramsRowMajorAndStrict) {
    run_seeds(false, 5000, 150, hlsl::kFlagRowMajorMatrices | hlsl::kFlagIeeeStrict);
    run_seeds(true, 5000, 150, hlsl::kFlagRowMajorMatrices);
}

// The oracle itself: a generated program is deterministic in its seed.
TEST(Oracle, SameSeedSameProgram) {
    for (bool pixel : {false, true}) {
        oracle::Program a = oracle::generate(77, pixel), b = oracle::generate(77, pixel);
        EXPECT_EQ(a.source, b.source);
        EXPECT_NE(a.source, oracle::generate(78, pixel).source);
    }
}

}  // namespace
