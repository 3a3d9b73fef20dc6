// What compiled programs compute, run in the reference interpreter in both profiles against
// values computed here: integer arithmetic (which lives in float registers and must still be
// exact), comparisons, selections, compound assignments through masks, and the intrinsics'
// edge values. Then the programs the reference rejects in these areas, with code and place.
#include <cmath>
#include <cstdint>
#include <functional>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

const char* const kPrelude = R"(
uniform float4 a;
uniform float4 b;
uniform int4 n;
uniform int4 d;
uniform int k;
)";

struct Uniforms {
    F4 a{0.5f, -1.25f, 2.0f, 3.0f};
    F4 b{1.5f, 0.25f, -0.75f, 2.0f};
    F4 n{0, 0, 0, 0};
    F4 d{1, 1, 1, 1};
    float k = 3;
};

struct Case {
    const char* name;
    const char* code;  // an expression of the result, or statements with a return
    F4 want;
    float tol = 0;     // integer results are exact
    bool vs = true, ps = true;
};

std::string program(const std::string& code, bool ps, const std::string& helpers) {
    std::string body = code.find("return") != std::string::npos ? code : "return " + code + ";";
    return std::string(kPrelude) + helpers + "\nfloat4 main() : " + (ps ? "COLOR" : "POSITION") + " {\n" + body +
           "\n}\n";
}

F4 run_in(const std::string& source, bool ps, const Uniforms& u, bool* ok) {
    Compiled c = compile(source, ps ? "ps_2_0" : "vs_2_0");
    *ok = c.ok;
    EXPECT_TRUE(c.ok) << c.result.messages;
    if (!c.ok) return {};
    sm2::Inputs in;
    set(in, c.table, "a", {u.a[0], u.a[1], u.a[2], u.a[3]});
    set(in, c.table, "b", {u.b[0], u.b[1], u.b[2], u.b[3]});
    set(in, c.table, "n", {u.n[0], u.n[1], u.n[2], u.n[3]});
    set(in, c.table, "d", {u.d[0], u.d[1], u.d[2], u.d[3]});
    set(in, c.table, "k", {u.k});
    sm2::Outputs out = run(c, in);
    return f4(ps ? out.color[0] : out.pos);
}

void check_cases(const std::vector<Case>& cases, const Uniforms& u = {}, const std::string& helpers = "") {
    for (const Case& c : cases)
        for (bool ps : {false, true}) {
            if (ps ? !c.ps : !c.vs) continue;
            SCOPED_TRACE(std::string(c.name) + (ps ? " (ps_2_0)" : " (vs_2_0)"));
            bool ok;
            std::string source = program(c.code, ps, helpers);
            F4 got = run_in(source, ps, u, &ok);
            if (ok) EXPECT_TRUE(near4(got, c.want, c.tol)) << listing(compile(source, ps ? "ps_2_0" : "vs_2_0"));
        }
}

struct Pair {
    int32_t n, d;
};

// Dividends and divisors of every sign, zero dividends, quotients whose float reciprocal
// lands just below them (49 / 49), and magnitudes up to the last integer a float holds.
const Pair kDivisions[] = {
    {7, 2},        {-7, 2},       {7, -2},        {-7, -2},      {0, 5},       {0, -3},
    {6, 3},        {49, 49},      {-49, 49},      {1, 3},        {2, 3},       {98, 49},
    {1000000, 7},  {16777215, 3}, {-16777215, 7}, {12345678, 1}, {16777215, 16777215},
    {5, 16777215}, {100, 10},     {99, 100},      {-99, 100},    {2147, -1},   {10, 5},
    {16777214, 2}, {8388607, 8388607}, {14000000, 1000}, {-3, 7},   {9999999, 37},
};

TEST(Values, IntegerDivisionAndModuloAreExact) {
    const size_t count = sizeof kDivisions / sizeof kDivisions[0];
    for (size_t i = 0; i < count; i += 4) {
        Uniforms u;
        F4 q{}, r{};
        for (size_t j = 0; j < 4; ++j) {
            const Pair& p = kDivisions[std::min(i + j, count - 1)];
            u.n[j] = static_cast<float>(p.n);
            u.d[j] = static_cast<float>(p.d);
            q[j] = static_cast<float>(p.n / p.d);
            r[j] = static_cast<float>(p.n % p.d);
        }
        check_cases({{"n / d", "n / d", q}, {"n % d", "n % d", r}}, u);
    }
}

}  // namespace
