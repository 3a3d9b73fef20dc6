// What compiled programs compute, run in the reference interpreter in both profiles, optimised
// and not, against values computed here: integer arithmetic (which lives in float registers
// and must still be exact), comparisons, selections, compound assignments through masks, and
// the intrinsics' edge values. Then the programs the reference rejects in these areas, with
// code and place.
#include <cmath>
#include <cstdint>
#include <functional>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

// These names match the fields of Uniforms, and run_in hands the values over by name, so a uniform
// added here needs a field there and a set call as well. The int uniforms are fed floats like the
// rest, because integers live in float registers in these profiles.
const char* const kPrelude = R"(
uniform float4 a;
uniform float4 b;
uniform int4 n;
uniform int4 d;
uniform int k;
uniform float4 c;
uniform float4 h;
uniform float4 z;
uniform float4x4 m;
)";

// Default inputs for the test programs. A test copies this, changes what it needs and computes its
// expected values from the same object, so a changed default moves both sides where the
// expectation is computed, but not where it is written out as numbers.
struct Uniforms {
    F4 a{0.5f, -1.25f, 2.0f, 3.0f};
    F4 b{1.5f, 0.25f, -0.75f, 2.0f};
    F4 n{0, 0, 0, 0};
    F4 d{1, 1, 1, 1};
    // Integer tests divide by this 3. A test that uses k as an array index has to lower it first,
    // as the comparisons test does.
    float k = 3;
    // Against a this gives equality, less and greater in one vector: 0.5 with 0.5, -1.25 with 1, 2
    // with 2 and 3 with -3, so a < c is {0, 1, 0, 0} and a <= c is {1, 1, 1, 0}.
    F4 c{0.5f, 1.0f, 2.0f, -3.0f};   // equal to a in x and z
    F4 h{0.5f, 1.5f, 2.5f, -2.5f};   // halfway cases
    // Zero, a whole negative and a fraction of each sign, which tells the roundings apart: -3.75
    // truncates to -3 but floors to -4.
    F4 z{0, -2.0f, 3.75f, -3.75f};
    // Stored row by row: elements 4 to 7 are m[1] in the shader, which the row assignment case and
    // det both rely on.
    float m[16] = {2, -1, 0, 3, 1, 4, 2, -2, 0.5f, 1, 3, 1, -1, 2, 0, 5};
};

// One program fragment and the four components it must return. The same expectation holds for both
// profiles, with and without optimisation.
struct Case {
    const char* name;
    // The word "return" anywhere in the text makes program take it as statements; otherwise it is
    // wrapped as a single expression.
    const char* code;  // an expression of the result, or statements with a return
    F4 want;
    // Handed to near4 as the tolerance, so cases that go through approximated functions such as
    // atan2 or sqrt give their own, typically 1e-5.
    float tol = 0;     // integer results are exact
};

// Builds a whole shader from a fragment: "n / d" becomes "return n / d;" inside a main without
// parameters, so its inputs come from the uniforms alone. The helpers stand before main so that
// the fragment can call them. Only the output semantic differs between the profiles, which keeps
// the computed value comparable.
std::string program(const std::string& code, bool ps, const std::string& helpers) {
    std::string body = code.find("return") != std::string::npos ? code : "return " + code + ";";
    return std::string(kPrelude) + helpers + "\nfloat4 main() : " + (ps ? "COLOR" : "POSITION") + " {\n" + body +
           "\n}\n";
}

// Compiles the source for one profile, loads the uniforms and returns the output that main wrote.
// The caller must look at *ok before using the result, since a failed compile returns zeros, which
// could pass for a real answer.
F4 run_in(const std::string& source, bool ps, uint32_t flags, const Uniforms& u, bool* ok) {
    // The constant table of this very compile is used below to place the uniforms, because
    // registers may be assigned differently for each profile and flag setting.
    Compiled c = compile(source, ps ? "ps_2_0" : "vs_2_0", {}, "main", flags);
    *ok = c.ok;
    // Unoptimised code may run out of the profile's slots: then there is nothing to compare.
    bool out_of_slots = c.result.messages.find("X5608") != std::string::npos;
    // The excuse needs both a nonzero flag and X5608. An optimised build that runs out of slots
    // still fails the test, as does an unoptimised one with a different error.
    EXPECT_TRUE(c.ok || (flags && out_of_slots)) << c.result.messages;
    // *ok is already false here, so the caller skips the comparison and a compile failure is not
    // reported a second time as a wrong value.
    if (!c.ok) return {};
    sm2::Inputs in;
    set(in, c.table, "a", {u.a[0], u.a[1], u.a[2], u.a[3]});
    set(in, c.table, "b", {u.b[0], u.b[1], u.b[2], u.b[3]});
    set(in, c.table, "n", {u.n[0], u.n[1], u.n[2], u.n[3]});
    set(in, c.table, "d", {u.d[0], u.d[1], u.d[2], u.d[3]});
    set(in, c.table, "k", {u.k});
    set(in, c.table, "c", {u.c[0], u.c[1], u.c[2], u.c[3]});
    set(in, c.table, "h", {u.h[0], u.h[1], u.h[2], u.h[3]});
    set(in, c.table, "z", {u.z[0], u.z[1], u.z[2], u.z[3]});
    set(in, c.table, "m", std::vector<float>(u.m, u.m + 16));
    sm2::Outputs out = run(c, in);
    // The semantic chosen in program decides where the result lands: COLOR in the first colour
    // output, POSITION in the position.
    return f4(ps ? out.color[0] : out.pos);
}

// Runs each case four times, in two profiles with two flag settings, against one expected value.
// The uniforms and helpers are shared by all the cases of a call, so cases that need different
// inputs need separate calls.
void check_cases(const std::vector<Case>& cases, const Uniforms& u = {}, const std::string& helpers = "") {
    for (const Case& c : cases)
        for (bool ps : {false, true})
            for (uint32_t flags : {0u, hlsl::kFlagSkipOptimization}) {
                // The trace names the case, profile and mode, for example "n / d (ps_2_0,
                // unoptimised)", since a failure below would otherwise not tell which of the four
                // runs it came from.
                SCOPED_TRACE(std::string(c.name) + (ps ? " (ps_2_0" : " (vs_2_0") + (flags ? ", unoptimised)" : ")"));
                bool ok;
                std::string source = program(c.code, ps, helpers);
                F4 got = run_in(source, ps, flags, u, &ok);
                if (ok) {
                    // The second compile only serves the failure message: the streamed operands of
                    // a gtest assertion are evaluated only when it fails, so passing cases don't
                    // pay for it.
                    EXPECT_TRUE(near4(got, c.want, c.tol))
                        << listing(compile(source, ps ? "ps_2_0" : "vs_2_0", {}, "main", flags));
                }
            }
}

// Both numbers must convert to float exactly, which holds for integers up to 2^24 in magnitude,
// and d must not be zero because the test divides by it in C++ too.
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

// Packs four pairs at a time into the vectors n and d, so one program checks four divisions. The
// expected values come from C++ integer division, which truncates toward zero and gives the
// remainder the sign of the dividend: -7 / 2 is -3 and -7 % 2 is -1.
TEST(Values, IntegerDivisionAndModuloAreExact) {
    const size_t count = sizeof kDivisions / sizeof kDivisions[0];
    for (size_t i = 0; i < count; i += 4) {
        Uniforms u;
        F4 q{}, r{}, q49{}, r3{};
        for (size_t j = 0; j < 4; ++j) {
            // If the table's length is not a multiple of four, the last pair is repeated to fill
            // the vector, so no lane reads past the end or divides by zero.
            const Pair& p = kDivisions[std::min(i + j, count - 1)];
            u.n[j] = static_cast<float>(p.n);
            u.d[j] = static_cast<float>(p.d);
            // The division is done on int32_t and only the result is converted, so the expected
            // value carries no float rounding of its own.
            q[j] = static_cast<float>(p.n / p.d);
            r[j] = static_cast<float>(p.n % p.d);
            // The same dividends over a literal divisor, which the compiler knows in advance,
            // unlike the uniform d. 49 is one of the divisors whose float reciprocal falls short:
            // 49 / 49 must give 1, not 0.
            q49[j] = static_cast<float>(p.n / 49);
            // The sign of the divisor must not show in the remainder: 7 % -3 is 1 and -7 % -3 is
            // -1.
            r3[j] = static_cast<float>(p.n % -3);
        }
        check_cases({{"n / d", "n / d", q}, {"n % d", "n % d", r}, {"n / 49", "n / 49", q49}, {"n % -3", "n % -3", r3}}, u);
    }
}

// map and zip work out expected vectors one component at a time in C++, so those expectations
// follow the values in Uniforms instead of repeating them as numbers.
F4 map(const F4& x, const std::function<float(float)>& f) { return {f(x[0]), f(x[1]), f(x[2]), f(x[3])}; }
F4 zip(const F4& x, const F4& y, const std::function<float(float, float)>& f) {
    return {f(x[0], y[0]), f(x[1], y[1]), f(x[2], y[2]), f(x[3], y[3])};
}
// A comparison in the shader yields 1 or 0 in a float, so the expected value is given in that
// form.
float b2f(bool v) { return v ? 1.0f : 0.0f; }

// Covers integers computed at run time from n and k, and literals and constants folded by the
// compiler. Folding has to keep 32-bit rules although the result is returned as a float: 0u - 1u
// wraps to 4294967295, and 0x7FFFFFFF + 1 wraps to -2147483648.
TEST(Values, IntegerTypesLiteralsAndConversions) {
    // A float has 24 significant bits, so 4294967295 cannot be held and rounds to 2^32. The cases
    // that yield 0xFFFFFFFF therefore expect this value.
    const float two32 = 4294967296.0f;
    // With n = {7, -7, 0, 16} and k = 3, n / 2 is {3, -3, 0, 8} and n / k is {2, -2, 0, 5}. The
    // expected 2147483647.0f and 2147483648.0f + 3 both round to 2^31, just as the shader's
    // results do when they are returned as floats.
    check_cases({
        {"int division by a literal", "int4 q = n / 2; return q;", {3, -3, 0, 8}},
        {"int division by a uniform", "return n / k;", {2, -2, 0, 5}},
        {"division of constants folds exactly", "int i = 49; int j = 49; int4 v = int4(98, -98, 6, 0); return v / j + i % j;",
         {2, -2, 0, 0}},
        {"literal division folds exactly", "return float4(7 / 2, -7 / 2, 7 % -2, -7 % 2);", {3, -3, 1, -1}},
        {"float to int truncates toward zero", "int4 i = (int4)z; return i;", {0, -2, 3, -3}},
        {"int to float and back", "float f = n.x; int i = f * 0.5; return float4(f, i, (float)n.y, 0);", {7, 3, -7, 0}},
        {"int comparisons", "return float4(n.x > k, n.y < -k, n.z == 0, n.w >= 16);", {1, 1, 1, 1}},
        {"int vectors", "int2 p = n.xy + int2(1, 2); int3 t = int3(n.xyz) * 2; return float4(p, t.xy);", {8, -5, 14, -14}},
        {"uint, dword, DWORD and unsigned int", "uint a1 = 7; dword a2 = 8; DWORD a3 = 9; unsigned int a4 = 10; return float4(a1, a2, a3, a4);",
         {7, 8, 9, 10}},
        {"unsigned int in a cast and a struct", "struct S { unsigned int count; unsigned int2 pair; }; S s; s.count = (unsigned int)-1; s.pair = uint2(5, 6); return float4(s.count, s.pair, 0);",
         {two32, 5, 6, 0}},
        {"uint vectors and bool2", "uint2 u2 = uint2(3, 4); bool2 b2 = bool2(true, false); return float4(u2, b2);", {3, 4, 1, 0}},
        {"half and min16float spellings", "half h1 = 0.5; min16float2 h2 = min16float2(1, 2); min10float h3 = 3; return float4(h1, h2, h3);",
         {0.5f, 1, 2, 3}},
        {"unsigned literals", "return float4(4u, 0xFFFFFFFF, 0x80000000, 10U);", {4, two32, 2147483648.0f, 10}},
        {"unsigned folding wraps at 2^32", "return float4(0u - 1u, 0xFFFFFFFF + 1, 3u * 0x80000001, (uint)-1);",
         {two32, 0, 2147483648.0f + 3, two32}},
        {"signed folding wraps at 2^31", "return float4(0x7FFFFFFF + 1, 2147483647 * 2, -2147483647 - 2, 65536 * 65536);",
         {-2147483648.0f, -2, 2147483647.0f, 0}},
        {"constants fold like literals", "static const uint M = 0xFFFFFFFF; const int big = 0x7FFFFFFF; return float4(M + 1, big + 1, -M, 0);",
         {0, -2147483648.0f, 1, 0}},
        {"literal comparisons follow C's unsigned rule", "return float4(0xFFFFFFFF > 1, -1 < 0u, 1u == 1, -1 < 0);", {1, 0, 1, 1}},
        {"int modulo takes the sign of the dividend", "return n % int4(3, 3, 5, -5);", {1, -1, 0, 1}},
    }, [] {
        // The lambda builds the uniforms in place as the second argument. The temporary lives
        // until the call has returned, which is long enough for the reference that check_cases
        // takes. k keeps its default of 3.
        Uniforms u;
        u.n = {7, -7, 0, 16};
        return u;
    }());
}

// Most expectations are computed from u. Those written as plain numbers depend on the default
// values, so changing a, b or c means working them out again.
TEST(Values, ComparisonsSelectionsAndMaskedAssignments) {
    Uniforms u;
    // The case with a uniform index writes r[k] and then reads r[1], so k has to be 1. The default
    // of 3 would lie outside its three-element array.
    u.k = 1;
    // A mask pairs components in the order written: v.zx *= b.xy multiplies z by b.x and x by b.y,
    // giving 2 * 1.5 = 3 and 0.5 * 0.25 = 0.125. In the saturated update v.z * b.x is 3 and clamps
    // to 1, so y is unchanged, while v.x * b.x is 0.75 and scales w. The reordered returns make a
    // result left in the wrong lane visible.
    check_cases({
        {"<", "return a < c;", zip(u.a, u.c, [](float x, float y) { return b2f(x < y); })},
        {"<=", "return a <= c;", zip(u.a, u.c, [](float x, float y) { return b2f(x <= y); })},
        {"==", "return a == c;", zip(u.a, u.c, [](float x, float y) { return b2f(x == y); })},
        {"!=", "return a != c;", zip(u.a, u.c, [](float x, float y) { return b2f(x != y); })},
        {">", "return a > c;", zip(u.a, u.c, [](float x, float y) { return b2f(x > y); })},
        {">=", "return a >= c;", zip(u.a, u.c, [](float x, float y) { return b2f(x >= y); })},
        {"scalar comparisons", "return float4(a.x < c.x, a.x <= c.x, a.x == c.x, a.y != c.y);", {0, 1, 1, 1}},
        {"?: with a vector condition picks per component", "return a < c ? a : c;",
         zip(u.a, u.c, [](float x, float y) { return x < y ? x : y; })},
        {"?: with a scalar condition and vector arms", "return a.y > 0 ? a : c;", u.c},
        {"?: with a vector condition and scalar arms", "return a >= c ? 1 : -1;",
         zip(u.a, u.c, [](float x, float y) { return x >= y ? 1.0f : -1.0f; })},
        {"?: keeps a small value beside a large one", "return (a > 0 ? 0.001 : 1000) * c.y;", {0.001f, 1000, 0.001f, 0.001f}},
        {"?: of large integers of both signs", "int4 i = a > 0 ? int4(16777215, 3, -16777214, 0) : int4(-16777214, 5, 16777215, 1); return i;",
         {16777215, 5, -16777214, 0}},
        {"v.yz += through the mask", "float4 v = a; v.yz += b.xy; return v;", {u.a[0], u.a[1] + u.b[0], u.a[2] + u.b[1], u.a[3]}},
        {"v.zx *= through a reordering mask", "float4 v = a; v.zx *= b.xy; return v;",
         {u.a[0] * u.b[1], u.a[1], u.a[2] * u.b[0], u.a[3]}},
        {"v.w -= a scalar", "float4 v = a; v.w -= 1; return v;", {u.a[0], u.a[1], u.a[2], u.a[3] - 1}},
        {"m[1] += a row", "float4x4 t = m; t[1] += a; return t[1];",
         {u.m[4] + u.a[0], u.m[5] + u.a[1], u.m[6] + u.a[2], u.m[7] + u.a[3]}},
        {"a[i].y -= with a constant index", "float4 r[3] = {a, b, c}; r[1].y -= 5; return r[1];",
         {u.b[0], u.b[1] - 5, u.b[2], u.b[3]}},
        {"a[i].y -= with a uniform index", "float4 r[3] = {a, b, c}; r[k].y -= 5; return r[1] + r[0];",
         {u.b[0] + u.a[0], u.b[1] - 5 + u.a[1], u.b[2] + u.a[2], u.b[3] + u.a[3]}},
        {"a value read back with its components reversed", "float2 t = a.zx * b.xy; return float4(t.y, 7, t.x, 8);",
         {u.a[0] * u.b[1], 7, u.a[2] * u.b[0], 8}},
        {"int vector /= through a mask", "int4 v = int4(7, -7, 9, 4); v.xw /= 2; return v;", {3, -7, 9, 2}},
        {"a masked update by its own lanes, returned reordered", "float4 v = a; v.yw *= v.zx * b.x; return v.zywx;",
         {u.a[2], u.a[1] * u.a[2] * u.b[0], u.a[3] * u.a[0] * u.b[0], u.a[0]}},
        {"a saturated masked update, returned reordered", "float4 v = a; v.yw *= saturate(v.zx * b.x); return v.zywx;",
         {u.a[2], u.a[1], u.a[3] * 0.75f, u.a[0]}},
        {"a masked update from a selection, returned reordered",
         "float4 v = b; v.zw += saturate(a.yx >= b.yy ? c.yz : a.zw); return v.xzwx;",
         {u.b[0], u.b[2] + 1.0f, u.b[3] + 1.0f, u.b[0]}},
    }, u);
}

// Determinant by expansion along the first row, as the reference for the shader's intrinsic. n is
// the size wanted and stride the length of a stored row, so the upper left 2x2 of the 4x4 matrix
// is det(m, 2, 4): 2 * 4 - (-1) * 1 = 9.
float det(const float* m, int n, int stride) {
    if (n == 1) return m[0];
    float sum = 0;
    for (int j = 0; j < n; ++j) {
        // Room for the largest minor, the 3x3 one of a 4x4 matrix; n must not exceed 4.
        float minor[9];
        int w = 0;
        for (int r = 1; r < n; ++r)
            for (int col = 0; col < n; ++col)
                if (col != j) minor[w++] = m[r * stride + col];
        // The minor was packed without gaps, so its stride is n - 1 and no longer the caller's.
        // Signs alternate from plus at column 0: the 3x3 corner gives 2 * 10 + 1 * 2 + 0 = 22.
        sum += (j % 2 ? -1.0f : 1.0f) * m[j] * det(minor, n - 1, n - 1);
    }
    return sum;
}

// Each case sits where an implementation is likely to go wrong: zeros, halfway points, negative
// bases, the axes of atan2, reversed edges and large arguments.
TEST(Values, IntrinsicsAtTheirEdges) {
    Uniforms u;
    const float pi = 3.14159265f;
    // c.y is 1, so multiplying by it leaves a value unchanged but makes it depend on a uniform,
    // and the compiler cannot fold the call away. Reversed smoothstep as an example: with edges 1
    // and 0, 0.25 gives t = 0.75 and 0.75 * 0.75 * (3 - 1.5) = 0.84375. The rcp helper passed at
    // the end is part of every program in this list.
    check_cases({
        {"sign of zero is zero", "return sign(z);", {0, -1, 1, -1}},
        {"inverse trigonometry of literals folds exactly", "return float4(atan(1) * 4, acos(0.3), asin(-0.9), atan2(-1, -1));",
         {pi, 1.2661037f, -1.1197695f, -0.75f * pi}, 1e-7f},
        {"sign of ints", "return sign(int4(0, -3, 5, 0));", {0, -1, 1, 0}},
        {"round halfway upward, as the classic compiler's floor(x + 0.5)", "return round(h);", {1, 2, 3, -2}},
        {"round halfway upward, folded", "return round(float4(0.5, 1.5, 2.5, -2.5));", {1, 2, 3, -2}},
        {"round of a negative halfway point goes up", "return round(z + 0.25);", {0, -2, 4, -3}},
        {"fmod takes the sign of the dividend", "return fmod(z, 1.5);", {0, -0.5f, 0.75f, -0.75f}, 1e-5f},
        {"frac of negatives", "return frac(z);", {0, 0, 0.75f, 0.25f}},
        {"modf splits toward zero", "float4 ip; float4 f = modf(z, ip); return f + ip * 10;", {0, -20, 30.75f, -30.75f}},
        {"floor and ceil of negatives", "return float4(floor(z.w), ceil(z.w), floor(z.y), ceil(z.y));", {-4, -3, -2, -2}},
        {"pow with a small whole exponent multiplies, negative bases too",
         "return float4(pow(a.y, 3), pow(a.x, 2), pow(a.w, 4.0), pow(a.z, 1));", {-1.953125f, 0.25f, 81, 2}},
        {"pow of a negative base takes its magnitude", "return pow(b.z, float4(2, 1, 0.5, 0));",
         {0.5625f, 0.75f, std::sqrt(0.75f), 1}, 1e-5f},
        {"atan2 in the four quadrants", "return atan2(float4(1, 1, -1, -1) * c.y, float4(1, -1, -1, 1) * c.y);",
         {pi / 4, 3 * pi / 4, -3 * pi / 4, -pi / 4}, 1e-5f},
        {"atan2 on the axes", "return atan2(float4(0, 1, 0, -1) * c.y, float4(1, 0, -1, 0) * c.y);",
         {0, pi / 2, pi, -pi / 2}, 1e-5f},
        {"smoothstep clamps outside its edges", "return smoothstep(0, 1, float4(z.xzw, 0.25 * c.y));", {0, 1, 0, 0.15625f}, 1e-6f},
        {"smoothstep with the edges reversed", "return smoothstep(c.y, 0, float4(0.25, 0, 1, 2));",
         {0.84375f, 1, 0, 0}, 1e-6f},
        {"normalize of an int vector", "int3 v = int3(3, 0, 4) * k; return float4(normalize(v), 0);", {0.6f, 0, 0.8f, 0}, 1e-6f},
        {"saturate", "return saturate(z);", {0, 0, 1, 0}},
        {"tanh saturates instead of overflowing", "return tanh(float4(100, -100, 0.5, 0) * c.y);",
         {1, -1, std::tanh(0.5f), 0}, 1e-5f},
        {"step at its edge", "return step(z, float4(0, -2, 3, 3.75));", {1, 1, 0, 1}},
        {"clamp of ints stays int", "return clamp(int4(-5, 0, 5, 9), -2, 4);", {-2, 0, 4, 4}},
        {"dst as the instruction defines it", "return dst(float4(9, 0.5, 0.25, 9) * c.y, float4(9, 0.5, 9, 0.75) * c.y);",
         {1, 0.25f, 0.25f, 0.75f}},
        {"dst of distance terms", "float d2 = dot(a.xyz, a.xyz); return dst(d2, 1 / sqrt(d2));",
         [&] {
             float d2 = u.a[0] * u.a[0] + u.a[1] * u.a[1] + u.a[2] * u.a[2];
             // dst returns {1, x.y * y.y, x.z, y.w}. Both arguments are scalars spread over all
             // components, so with d2 = 5.8125 the second component is d2 / sqrt(d2), the distance
             // itself.
             return F4{1, d2 / std::sqrt(d2), d2, 1 / std::sqrt(d2)};
         }(), 1e-5f},
        {"sincos into ints truncates", "int s, co; sincos(a.x - 0.5 + 4 * c.y, s, co); int s0, c0; sincos(a.x - 0.5, s0, c0); return float4(s, co, s0, c0);",
         {0, 0, 0, 1}},
        {"sincos into int2", "int2 s, co; sincos(float2(4, 0) * c.y, s, co); return float4(s, co);", {0, 0, 0, 1}},
        {"sincos into floats", "float s, co; sincos(a.x, s, co); return float4(s, co, 0, 0);",
         {std::sin(0.5f), std::cos(0.5f), 0, 0}, 1e-4f},
        {"determinant 1x1", "return determinant((float1x1)m);", F4{u.m[0], u.m[0], u.m[0], u.m[0]}, 1e-5f},
        {"determinant 2x2", "return determinant((float2x2)m);",
         [&] { float d = det(u.m, 2, 4); return F4{d, d, d, d}; }(), 1e-5f},
        {"determinant 3x3", "return determinant((float3x3)m);",
         [&] { float d = det(u.m, 3, 4); return F4{d, d, d, d}; }(), 1e-5f},
        {"determinant 4x4", "return determinant(m);",
         [&] { float d = det(u.m, 4, 4); return F4{d, d, d, d}; }(), 1e-4f},
        {"lit on scalars", "return lit(c.x, c.y, 2);", {1, 0.5f, 1, 1}},
        {"lit with the light behind", "return lit(-c.x, c.y, 2);", {1, 0, 0, 1}},
        {"refract on vectors", "return float4(refract(float3(0, -1, 0) * c.y, float3(0, 1, 0), 0.5), 0);", {0, -1, 0, 0}, 1e-5f},
        {"a user function named rcp", "return rcp(c);", map(u.c, [](float x) { return 1 / x; }), 1e-6f},
    }, u, "float4 rcp(float4 x) { return 1 / x; }\n");
}

// clip() tests what it is given: a float3 with a negative w beside it keeps the pixel now that
// texkill looks at all four components.
TEST(Values, ClipTestsTheComponentsItIsGiven) {
    // A statement to run before the pixel returns, and whether the pixel must be discarded by it.
    struct Clip {
        const char* code;
        bool killed;
    };
    // c is {0.5, 1, 2, -3}, so only a clip that includes w sees a negative number. c.xyzz - 0.75
    // kills through x, which becomes -0.25. Zero is not negative, so setting w to 0 keeps the
    // pixel, and the clip(-1) under c.x > 1 must not take effect.
    const Clip cases[] = {
        {"clip(c.xyz);", false}, {"clip(c);", true},           {"clip(c.w);", true},
        {"clip(c.xy);", false},  {"clip(c.xyzz - 0.75);", true}, {"if (c.x > 1) clip(-1);", false},
        {"float4 t = c; t.w = 0; clip(t);", false},
    };
    for (const Clip& k : cases) {
        SCOPED_TRACE(k.code);
        Uniforms u;
        // Only the pixel profile is used, since a vertex shader has no pixel to discard.
        Compiled c = compile(std::string(kPrelude) + "float4 main() : COLOR { " + k.code + " return 1; }", "ps_2_0");
        EXPECT_TRUE(c.ok) << c.result.messages;
        // The failed EXPECT has already been recorded; moving on lets the remaining cases still
        // run.
        if (!c.ok) continue;
        sm2::Inputs in;
        set(in, c.table, "c", {u.c[0], u.c[1], u.c[2], u.c[3]});
        EXPECT_EQ(run(c, in).killed, k.killed) << listing(c);
    }
}

// A program that must not compile, with the profile it is rejected in. Some are refused because of
// the profile, others because of their types or syntax.
struct Rejected {
    const char* name;
    const char* profile;
    const char* source;
    const char* message;  // the first line of the messages
};

// No helper is added here, so rcp is undeclared, while the intrinsics test defines its own
// function of that name and may call it.
TEST(Values, RejectedProgramsGetTheReferencesCodeAndPlace) {
    const Rejected cases[] = {
        {"rcp is a shader model 5 intrinsic", "ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { return rcp(t); }",
         "test.hlsl(1,52): error X3004: undeclared identifier 'rcp'"},
        {"ddx needs ps_2_x", "ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { return ddx(t) + 1; }",
         "test.hlsl(1,52): error X4532: cannot map expression to ps_2_0 instruction set"},
        {"fwidth needs ps_2_x", "ps_2_0", "float4 main(float2 t : TEXCOORD0) : COLOR { return fwidth(t).x; }",
         "test.hlsl(1,52): error X4532: cannot map expression to ps_2_0 instruction set"},
        {"tex2Dlod needs shader model 3", "vs_2_0",
         "sampler2D s;\nfloat4 main(float4 p : POSITION) : POSITION { return tex2Dlod(s, float4(p.xy, 0, 0)); }",
         "test.hlsl(2,54): error X4532: cannot map expression to vs_2_0 instruction set"},
        {"tex2Dgrad needs ps_2_x", "ps_2_0",
         "sampler2D s;\nfloat4 main(float2 t : TEXCOORD0) : COLOR { return tex2Dgrad(s, t, 0, 0); }",
         "test.hlsl(2,52): error X4532: cannot map expression to ps_2_0 instruction set"},
        {"tex2D with gradients needs ps_2_x", "ps_2_0",
         "sampler2D s;\nfloat4 main(float2 t : TEXCOORD0) : COLOR { return tex2D(s, t, ddx(t), ddy(t)); }",
         "test.hlsl(2,52): error X4532: cannot map expression to ps_2_0 instruction set"},
        {"noise is for texture shaders", "ps_2_0", "float4 main(float2 t : TEXCOORD0) : COLOR { return noise(t); }",
         "test.hlsl(1,52): error X4532: cannot map expression to ps_2_0 instruction set"},
        {"lit takes scalars only", "vs_2_0", "float4 main(float4 p : POSITION) : POSITION { return lit(p.xy, p.z, p.w); }",
         "test.hlsl(1,54): error X3013: 'lit': no matching 3 parameter intrinsic function (float2, float, float)"},
        {"refract takes vectors only", "ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { return refract(t.x, t.y, t.z); }",
         "test.hlsl(1,52): error X3013: 'refract': no matching 3 parameter intrinsic function (float, float, float)"},
        {"?: between matrices of different shapes", "vs_2_0",
         "float3x3 a; float4x4 b; bool s;\nfloat4 main(float4 p : POSITION) : POSITION { float3x3 r = s ? a : b; return p; }",
         "test.hlsl(2,62): error X3020: type mismatch between conditional values"},
        {"dst of a float3", "vs_2_0", "float4 main(float4 p : POSITION) : POSITION { return dst(p.xyz, p); }",
         "test.hlsl(1,54): error X3013: 'dst': no matching 2 parameter intrinsic function (float3, float4)"},
        {"unsigned alone is no type", "ps_2_0", "float4 main() : COLOR { unsigned x = 1; return x; }",
         "test.hlsl(1,34): error X3000: syntax error: unexpected token 'x'"},
        {"vector<uint, 2> names itself uint2", "ps_2_0",
         "float4 main() : COLOR { vector<uint, 2> v = float3x3(0, 0, 0, 0, 0, 0, 0, 0, 0); return v.x; }",
         "test.hlsl(1,45): error X3017: cannot implicitly convert from 'float3x3' to 'uint2'"},
        {"sincos into outputs of another shape", "ps_2_0",
         "float4 main(float4 t : TEXCOORD0) : COLOR { float2 s, c; sincos(t.x, s, c); return s.x; }",
         "test.hlsl(1,58): error X3013: 'sincos': no matching 3 parameter intrinsic function (float, float2, float2)"},
    };
    for (const Rejected& r : cases) {
        SCOPED_TRACE(r.name);
        hlsl::Options o;
        o.profile = r.profile;
        o.entry = "main";
        // Calls the compiler directly with a fixed file name, because that name begins each
        // expected message.
        hlsl::Result res = hlsl::compile(r.source, "test.hlsl", o);
        EXPECT_FALSE(res.ok);
        // Only the first line is compared, so later messages may vary. If there is no newline,
        // find returns npos and substr keeps the whole text.
        EXPECT_EQ(res.messages.substr(0, res.messages.find('\n')), r.message);
    }
}

}  // namespace
