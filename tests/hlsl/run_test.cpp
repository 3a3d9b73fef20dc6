// Compiled HLSL run in the reference interpreter, in both profiles, against values computed
// here: operators, conversions, swizzles, every intrinsic, user functions, loops, branches.
#include <cmath>
#include <functional>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

// These constants are both the uniforms the shaders read and the operands of the expected values,
// so changing one moves both sides together, except in cases whose wanted numbers are written out.
// A mixes signs and fractions: -1.25 tells truncation (-1) from floor (-2).
const F4 A{0.5f, -1.25f, 2.0f, 3.0f};
// Against A this gives both outcomes of a comparison: a < b is {1, 1, 0, 0}. No component is zero,
// so a / b and a % b stay defined.
const F4 B{1.5f, 0.25f, -0.75f, 2.0f};
// The magnitudes of A, all positive, for log, pow, sqrt and rsqrt, which need positive operands
// here.
const F4 P{0.5f, 1.25f, 2.0f, 3.0f};
// Also the source of run-time indices: s * 4 and s * 5 truncate to 1 and s * 7 to 2. The branch
// cases need it above 0.2 and not above 0.5, so another value here can change which element or
// branch is expected.
const float S = 0.3f;
// Not symmetric, so a mix-up of rows and columns changes the results: mul(m, a).x is 16 while
// mul(a, m).x is 9.25.
const float M[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12.5f}, {-1, 0.5f, 2, 1}};
const float M3[3][3] = {{2, 0, 1}, {1, 3, 2}, {1, 1, 1}};
// Two matrices of four rows by three columns. The first is an identity with a zero last row, so
// reading element 0 in place of element 1 gives a visibly different product.
const float BONES[2][4][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}},
                              {{0.5f, 1, 2}, {-1, 0.25f, 3}, {2, 2, -0.5f}, {1, 2, 3}}};

// Put in front of each generated program. The names and sizes have to agree with the set() calls
// in check_cases, which fill these uniforms by name.
const char* const kPrelude = R"(
uniform float4 a;
uniform float4 b;
uniform float4 p;
uniform float s;
uniform float4x4 m;
uniform float3x3 m3;
uniform float4 pal[3];
uniform float4x3 bones[2];
)";

// Applies f to each component. Taking std::function lets callers pass lambdas that capture, such
// as a length worked out beforehand.
F4 map(const F4& x, const std::function<float(float)>& f) { return {f(x[0]), f(x[1]), f(x[2]), f(x[3])}; }
// The two-operand form. The order of x and y matters to callers: step(b, a) is checked with zip(B,
// A), the edge first.
F4 zip(const F4& x, const F4& y, const std::function<float(float, float)>& f) {
    return {f(x[0], y[0]), f(x[1], y[1]), f(x[2], y[2]), f(x[3], y[3])};
}
float dot4(const F4& x, const F4& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2] + x[3] * y[3]; }
F4 splat(float v) { return {v, v, v, v}; }
// A comparison in HLSL yields a bool per component, which becomes 1 or 0 when returned as float4;
// this gives the expected side the same numbers.
float b2f(bool v) { return v ? 1.0f : 0.0f; }

// Filled in by position from brace lists, so the order of the fields is part of how the tables
// below are written.
struct Case {
    const char* name;
    const char* code;  // an expression of the result, or statements with a return
    // Always four components, since the generated main returns float4; cases with a narrower
    // result pad it or let a scalar spread to all four.
    F4 want;
    // The default suits plain arithmetic. Cases for functions such as sin, sinh or refract pass a
    // wider one, up to 1e-3.
    float tol = 1e-4f;
};

// Builds the whole source: uniforms, then helpers, then main. Helpers come after the uniforms so
// that they may read them, as the static global g = a + 1 does.
std::string program(const Case& c, bool ps, const std::string& helpers) {
    // The word "return" anywhere in the code marks it as statements and leaves it untouched;
    // otherwise it is wrapped, so "a + b" becomes "return a + b;". Statements without a return
    // would be wrapped too and fail to compile.
    std::string body = std::string(c.code).find("return") != std::string::npos
                           ? std::string(c.code)
                           : "return " + std::string(c.code) + ";";
    // Only the semantic of the result differs between the profiles: a vertex shader has to write
    // POSITION, a pixel shader COLOR.
    return std::string(kPrelude) + helpers + "\nfloat4 main() : " + (ps ? "COLOR" : "POSITION") + " {\n" + body + "\n}\n";
}

// Compiles and runs each case once per profile. Expected values are the same for both, so a
// difference between the two shows as a failure in one of them, named by the trace.
void check_cases(const std::vector<Case>& cases, const std::string& helpers = "") {
    for (const Case& c : cases) {
        for (bool ps : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ps ? " (ps_2_0)" : " (vs_2_0)"));
            Compiled k = compile(program(c, ps, helpers), ps ? "ps_2_0" : "vs_2_0");
            // Expect rather than assert: a case that does not compile is reported and skipped, and
            // the rest of the table still runs.
            EXPECT_TRUE(k.ok) << k.result.messages;
            if (!k.ok) continue;
            // Filled anew for each compilation, because the constants are placed through that
            // program's own table. Matrices are handed over row by row, as C++ lays the arrays
            // out: 16 floats for m, 9 for m3, 2 * 4 * 3 = 24 for bones.
            sm2::Inputs in;
            set(in, k.table, "a", {A[0], A[1], A[2], A[3]});
            set(in, k.table, "b", {B[0], B[1], B[2], B[3]});
            set(in, k.table, "p", {P[0], P[1], P[2], P[3]});
            set(in, k.table, "s", {S});
            set(in, k.table, "m", std::vector<float>(&M[0][0], &M[0][0] + 16));
            set(in, k.table, "m3", std::vector<float>(&M3[0][0], &M3[0][0] + 9));
            set(in, k.table, "pal", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
            set(in, k.table, "bones", std::vector<float>(&BONES[0][0][0], &BONES[0][0][0] + 24));
            sm2::Outputs out = run(k, in);
            // The result has to be read from the output that matches the semantic chosen in
            // program().
            F4 got = f4(ps ? out.color[0] : out.pos);
            EXPECT_TRUE(near4(got, c.want, c.tol)) << listing(k);
        }
    }
}

// Operators work per component, with scalars spread to the vector's width. The last cases index
// arrays by a value known only when the shader runs, for reading and for writing.
TEST(Run, Operators) {
    // In "increments" r is s + 2 after q = r++ has taken s + 1, then ++r makes r and t s + 3. The
    // constructor's arguments go left to right, so its first takes s + 3 before --r leaves s + 2.
    // In "literals fold" 010 is octal, 8, and doubles to 16.
    check_cases({
        {"add", "a + b", zip(A, B, [](float x, float y) { return x + y; })},
        {"sub", "a - b", zip(A, B, [](float x, float y) { return x - y; })},
        {"mul", "a * b", zip(A, B, [](float x, float y) { return x * y; })},
        {"div", "a / b", zip(A, B, [](float x, float y) { return x / y; })},
        {"neg", "-a", map(A, [](float x) { return -x; })},
        {"scalar promotion", "a * 2 + s", map(A, [](float x) { return x * 2 + S; })},
        {"float modulo", "a % b", zip(A, B, [](float x, float y) { return std::fmod(x, y); })},
        {"less", "a < b", zip(A, B, [](float x, float y) { return b2f(x < y); })},
        {"greater", "a > b", zip(A, B, [](float x, float y) { return b2f(x > y); })},
        {"less or equal", "a <= float4(0.5, 0, 2, 4)", {1, 1, 1, 1}},
        {"greater or equal", "a >= float4(0.5, 0, 2, 4)", {1, 0, 1, 0}},
        {"equal", "a == float4(0.5, 0, 2, 4)", {1, 0, 1, 0}},
        {"not equal", "a != float4(0.5, 0, 2, 4)", {0, 1, 0, 1}},
        {"and", "a > 0 && b > 0", {1, 0, 0, 1}},
        {"or", "a > 0 || b > 0", {1, 1, 1, 1}},
        {"not", "!(a > 0)", {0, 1, 0, 0}},
        {"ternary per component", "a > b ? a : b", zip(A, B, [](float x, float y) { return x > y ? x : y; })},
        {"ternary on a scalar", "s > 0.5 ? a : b", B},
        {"comma", "(s, a)", A},
        {"compound", "float4 r = a; r *= b; r -= 1; r /= 2; r += s; return r;",
         zip(A, B, [](float x, float y) { return (x * y - 1) / 2 + S; })},
        {"increments", "float r = s; r++; ++r; r--; float q = r++; float t = ++r; return float4(r, q, t, --r);",
         {S + 3, S + 1, S + 3, S + 2}},
        {"literals fold", "float4(1.5e1, .5, 0x10, 010) * 2", {30, 1, 32, 16}},
        {"write at a run-time index", "float4 r[3] = { a, b, p }; r[(int)(s * 5)].yz = 7; r[(int)(s * 5) + 1] *= 2; return r[1] + r[2];",
         {B[0] + P[0] * 2, 7 + P[1] * 2, 7 + P[2] * 2, B[3] + P[3] * 2}},
        {"index known at run time", "pal[(int)(s * 5)] + pal[(int)(s * 7)].x", {5 + 9, 6 + 9, 7 + 9, 8 + 9}},
        {"matrix from an array at run time", "float4(mul(a, bones[(int)(s * 4)]), 0)",
         {A[0] * BONES[1][0][0] + A[1] * BONES[1][1][0] + A[2] * BONES[1][2][0] + A[3] * BONES[1][3][0],
          A[0] * BONES[1][0][1] + A[1] * BONES[1][1][1] + A[2] * BONES[1][2][1] + A[3] * BONES[1][3][1],
          A[0] * BONES[1][0][2] + A[1] * BONES[1][1][2] + A[2] * BONES[1][2][2] + A[3] * BONES[1][3][2], 0}},
    });
}

// Covers reordering, write masks, and conversions between types and widths. The string after the
// table holds the typedef, struct and function that the last case calls.
TEST(Run, SwizzlesAndConstructors) {
    // Conversion to bool asks only for non-zero: a - 0.5 is {0, -1.75, 1.5, 2.5} and gives {0, 1,
    // 1, 1}. Conversion to int truncates toward zero, so -1.875 becomes -1. In "int arithmetic" p
    // * 4 is {2, 5, 8, 12}, and i / 3 + i % 3 gives {2, 3, 4, 4}.
    check_cases({
        {"reverse", "a.wzyx", {A[3], A[2], A[1], A[0]}},
        {"repeat", "a.xxyy + b.rrgg", {A[0] + B[0], A[0] + B[0], A[1] + B[1], A[1] + B[1]}},
        {"construct", "float4(a.zw, b.xy)", {A[2], A[3], B[0], B[1]}},
        {"scalar swizzle", "s.xxxx", splat(S)},
        {"scalar to vector", "return a.y;", splat(A[1])},
        {"write mask", "float4 r = 0; r.yw = a.xz; r.x += 1; r.z = b.w; return r;", {1, A[0], B[3], A[2]}},
        {"vector template", "vector<float, 4> v = a; vector<float, 2> w = b.xy; return float4(w, v.zw);",
         {B[0], B[1], A[2], A[3]}},
        {"array", "float3 v[2] = { a.xyz, b.xyz }; v[1].y = 7; return float4(v[0].x, v[1].yz, v[1][0]);",
         {A[0], 7, B[2], B[0]}},
        {"cast to int", "(float4)(int4)(a * 1.5)", map(A, [](float x) { return std::trunc(x * 1.5f); })},
        {"bool conversion", "float4((bool4)(a - 0.5))", {0, 1, 1, 1}},
        {"int arithmetic", "int4 i = (int4)(p * 4); return i / 3 + i % 3;",
         map(P, [](float x) { int i = int(x * 4); return float(i / 3 + i % 3); })},
        {"truncation", "float4(float3(a.xyz), 1)", {A[0], A[1], A[2], 1}},
        {"half and double", "half2 h = a.xy; double d = s; return float4(h, d, 1);", {A[0], A[1], S, 1}},
        {"typedef and struct", "return f(a);", {A[0] + 1, A[1], A[2], A[3]}},
    }, "typedef float4 col; struct W { col v; float k; }; float4 f(col c) { W w; w.v = c; w.k = 1; w.v.x += w.k; return w.v; }");
}

TEST(Run, Matrices) {
    // With left set, component i is row i of M times A as a column; otherwise it is A as a row
    // times column i. The sums start from zero, hence the braces on r.
    auto mv = [](bool left) {
        F4 r{};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k) r[i] += left ? M[i][k] * A[k] : A[k] * M[k][i];
        return r;
    };
    // Row 1 of M times M, which is what indexing the product with [1] selects.
    F4 mm1{};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) mm1[c] += M[1][k] * M[k][c];
    // Expansion along the first row: 2 * (3 - 2) - 0 + 1 * (1 - 3) = 0.
    float det3 = M3[0][0] * (M3[1][1] * M3[2][2] - M3[1][2] * M3[2][1]) - M3[0][1] * (M3[1][0] * M3[2][2] - M3[1][2] * M3[2][0]) +
                 M3[0][2] * (M3[1][0] * M3[2][1] - M3[1][1] * M3[2][0]);
    // The fourth component is never added to and stays 0, matching the 0 the shader appends to its
    // float3.
    F4 m3v{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) m3v[i] += M3[i][k] * A[k];
    // Members named _m01 count from zero and those named _11 from one, so _m00 and _11 are the
    // same element. The cast to float3x4 drops the last row of m, so the float3 multiplies three
    // rows and yields four components. An initializer list fills a matrix row by row: {1, 2, 3, 4}
    // makes its second row {3, 4}.
    check_cases({
        {"matrix times vector", "mul(m, a)", mv(true)},
        {"vector times matrix", "mul(a, m)", mv(false)},
        {"matrix times matrix", "mul(m, m)[1]", mm1},
        {"3x3", "float4(mul(m3, a.xyz), 0)", {m3v[0], m3v[1], m3v[2], 0}},
        {"row", "m[2]", {M[2][0], M[2][1], M[2][2], M[2][3]}},
        {"members", "m._m01_m10_m22_m33", {M[0][1], M[1][0], M[2][2], M[3][3]}},
        {"one-based members", "m._11_21_31_41", {M[0][0], M[1][0], M[2][0], M[3][0]}},
        {"transpose", "transpose(m)[0]", {M[0][0], M[1][0], M[2][0], M[3][0]}},
        {"determinant", "determinant(m3)", splat(det3)},
        {"scalar times matrix", "(m * 2)[3]", {M[3][0] * 2, M[3][1] * 2, M[3][2] * 2, M[3][3] * 2}},
        {"float3 times 4x4 truncates", "mul(a.xyz, (float3x4)m)",
         {A[0] * M[0][0] + A[1] * M[1][0] + A[2] * M[2][0], A[0] * M[0][1] + A[1] * M[1][1] + A[2] * M[2][1],
          A[0] * M[0][2] + A[1] * M[1][2] + A[2] * M[2][2], A[0] * M[0][3] + A[1] * M[1][3] + A[2] * M[2][3]}},
        {"local matrix", "float2x2 q = float2x2(a.x, a.y, b.x, b.y); return float4(mul(q, float2(1, 2)), q[1]);",
         {A[0] + 2 * A[1], B[0] + 2 * B[1], B[0], B[1]}},
        {"matrix template", "matrix<float, 2, 2> q = { 1, 2, 3, 4 }; return float4(q._m00_m01, q[1]);", {1, 2, 3, 4}},
    });
}

// Expected values come from the C++ math library or from the defining formulas, worked out first
// where they take several steps.
TEST(Run, Intrinsics) {
    // The function pointer parameter picks the float overload of names such as std::fabs; passed
    // to map directly, an overloaded name would be ambiguous.
    auto f = [](float (*fn)(float), const F4& x) { return map(x, [fn](float v) { return fn(v); }); };
    // Scaled to {0.15, -0.375, 0.6, 0.9}, inside the -1 to 1 that asin and acos accept.
    F4 q = map(A, [](float x) { return x * 0.3f; });
    // Length over all four components; the float3 cases work out their own without w.
    float la = std::sqrt(dot4(A, A));
    F4 n = map(A, [la](float x) { return x / la; });
    F4 crs{A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2], A[0] * B[1] - A[1] * B[0], 0};
    float d3 = A[0] * B[0] + A[1] * B[1] + A[2] * B[2];
    F4 refl{};
    float nb = std::sqrt(B[0] * B[0] + B[1] * B[1] + B[2] * B[2]);
    // The unit normal for reflect and refract, the same as normalize(b.xyz) in the shader.
    F4 nn{B[0] / nb, B[1] / nb, B[2] / nb, 0};
    // Negative here, about -0.63: a.xyz runs against the normal, the usual arrangement for an
    // incident ray.
    float dni = nn[0] * A[0] + nn[1] * A[1] + nn[2] * A[2];
    for (int i = 0; i < 3; ++i) refl[i] = A[i] - 2 * dni * nn[i];
    // Dividing by the four-component length only scales the vector. The division by li below makes
    // it unit length, so the result equals normalize(a.xyz).
    F4 ia{A[0] / la, A[1] / la, A[2] / la, 0};
    float li = std::sqrt(ia[0] * ia[0] + ia[1] * ia[1] + ia[2] * ia[2]);
    for (int i = 0; i < 3; ++i) ia[i] /= li;
    float eta = 0.5f, ci = -(ia[0] * nn[0] + ia[1] * nn[1] + ia[2] * nn[2]);
    // With eta at 0.5 this cannot fall below 0.75, so the root in refr is real and the case of
    // total internal reflection, where refract returns zero, does not arise.
    float k2 = 1 - eta * eta * (1 - ci * ci);
    F4 refr{};
    for (int i = 0; i < 3; ++i) refr[i] = eta * ia[i] + (eta * ci - std::sqrt(k2)) * nn[i];
    // The fraction is clamped before the cubic, which would otherwise leave 0 to 1. With edges -1
    // and 2.5 the components of a reach both ends: -1.25 gives 0 and 3 gives 1.
    auto smooth = [](float e0, float e1, float x) {
        float t = std::fmin(std::fmax((x - e0) / (e1 - e0), 0.0f), 1.0f);
        return t * t * (3 - 2 * t);
    };
    // Functions with two results are combined with different weights, so swapped outputs would
    // show: frexp of 3 gives 0.75 and 2, hence 9.5. In "lit" the second call has a negative first
    // argument, which zeroes diffuse and specular: {1, 0.5, 0.4096, 1} + {1, 0, 0, 1} * 10.
    check_cases({
        {"abs", "abs(a)", f(std::fabs, A)},
        {"acos", "acos(a * 0.3)", f(std::acos, q), 2e-4f},
        {"asin", "asin(a * 0.3)", f(std::asin, q), 2e-4f},
        {"atan", "atan(a)", f(std::atan, A), 2e-4f},
        {"atan2", "atan2(a, b)", zip(A, B, [](float y, float x) { return std::atan2(y, x); }), 2e-4f},
        {"all and any", "float4(all(a), all(a > 0), any(a < 0), any(p < 0))", {1, 0, 1, 0}},
        {"ceil", "ceil(a)", f(std::ceil, A)},
        {"floor", "floor(a)", f(std::floor, A)},
        {"round", "round(a + 0.25)", map(A, [](float x) { return std::floor(x + 0.25f + 0.5f); })},
        {"trunc", "trunc(a * 1.5)", map(A, [](float x) { return std::trunc(x * 1.5f); })},
        {"frac", "frac(a)", map(A, [](float x) { return x - std::floor(x); })},
        {"clamp", "clamp(a, -1, 1)", map(A, [](float x) { return std::fmin(std::fmax(x, -1.0f), 1.0f); })},
        {"saturate", "saturate(a)", map(A, [](float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); })},
        {"sin", "sin(a * 3)", map(A, [](float x) { return std::sin(x * 3); }), 1e-3f},
        {"cos", "cos(a * 3)", map(A, [](float x) { return std::cos(x * 3); }), 1e-3f},
        {"tan", "tan(a * 0.4)", map(A, [](float x) { return std::tan(x * 0.4f); }), 1e-3f},
        {"sincos", "float4 sn, cs; sincos(a, sn, cs); return sn * 2 + cs;",
         map(A, [](float x) { return std::sin(x) * 2 + std::cos(x); }), 1e-3f},
        {"sinh", "sinh(a)", f(std::sinh, A), 1e-3f},
        {"cosh", "cosh(a)", f(std::cosh, A), 1e-3f},
        {"tanh", "tanh(a)", f(std::tanh, A), 1e-3f},
        {"cross", "float4(cross(a.xyz, b.xyz), 0)", crs},
        {"degrees and radians", "float4(degrees(a.xy), radians(a.zw))",
         {A[0] * 57.2957795f, A[1] * 57.2957795f, A[2] * 0.0174532925f, A[3] * 0.0174532925f}},
        {"dot", "float4(dot(a, b), dot(a.xyz, b.xyz), dot(a.xy, b.xy), dot(a.x, b.x))",
         {dot4(A, B), d3, A[0] * B[0] + A[1] * B[1], A[0] * B[0]}},
        {"length and distance", "float4(length(a), length(a.xy), distance(a, b), distance(a.xyz, b.xyz))",
         {la, std::hypot(A[0], A[1]), std::sqrt(dot4(zip(A, B, [](float x, float y) { return x - y; }), zip(A, B, [](float x, float y) { return x - y; }))),
          std::sqrt((A[0] - B[0]) * (A[0] - B[0]) + (A[1] - B[1]) * (A[1] - B[1]) + (A[2] - B[2]) * (A[2] - B[2]))}},
        {"normalize", "normalize(a)", n},
        {"normalize float3", "float4(normalize(a.xyz), 1)",
         {A[0] / std::sqrt(A[0] * A[0] + A[1] * A[1] + A[2] * A[2]), A[1] / std::sqrt(A[0] * A[0] + A[1] * A[1] + A[2] * A[2]),
          A[2] / std::sqrt(A[0] * A[0] + A[1] * A[1] + A[2] * A[2]), 1}},
        {"exp", "exp(a)", f(std::exp, A), 1e-3f},
        {"exp2", "exp2(a)", f(std::exp2, A), 1e-4f},
        {"log", "log(p)", f(std::log, P), 1e-4f},
        {"log2", "log2(p)", f(std::log2, P), 1e-4f},
        {"log10", "log10(p)", f(std::log10, P), 1e-4f},
        {"pow", "pow(p, b)", zip(P, B, [](float x, float y) { return std::pow(x, y); }), 1e-4f},
        {"sqrt and rsqrt", "float4(sqrt(p.xy), rsqrt(p.zw))", {std::sqrt(P[0]), std::sqrt(P[1]), 1 / std::sqrt(P[2]), 1 / std::sqrt(P[3])}},
        {"max and min", "max(a, b) + min(a, b) * 10", zip(A, B, [](float x, float y) { return std::fmax(x, y) + std::fmin(x, y) * 10; })},
        {"fmod", "fmod(a, b)", zip(A, B, [](float x, float y) { return std::fmod(x, y); })},
        {"lerp", "lerp(a, b, 0.25)", zip(A, B, [](float x, float y) { return x + (y - x) * 0.25f; })},
        {"lerp per component", "lerp(a, b, p * 0.2)", {A[0] + (B[0] - A[0]) * P[0] * 0.2f, A[1] + (B[1] - A[1]) * P[1] * 0.2f,
                                                        A[2] + (B[2] - A[2]) * P[2] * 0.2f, A[3] + (B[3] - A[3]) * P[3] * 0.2f}},
        {"step", "step(b, a)", zip(B, A, [](float e, float x) { return b2f(x >= e); })},
        {"smoothstep", "smoothstep(-1, 2.5, a)", map(A, [&](float x) { return smooth(-1, 2.5f, x); })},
        {"sign", "float4(sign(a - 0.5))", {0, -1, 1, 1}},
        {"reflect", "float4(reflect(a.xyz, normalize(b.xyz)), 0)", refl},
        {"refract", "float4(refract(normalize(a.xyz), normalize(b.xyz), 0.5), 0)", refr, 1e-3f},
        {"faceforward", "faceforward(a, b, p)", dot4(P, B) < 0 ? A : map(A, [](float x) { return -x; })},
        {"lit", "lit(0.5, 0.8, 4) + lit(-0.5, 0.8, 4) * 10", {11, 0.5f, std::pow(0.8f, 4.0f), 11}},
        {"frexp", "float4 e; float4 mant = frexp(p, e); return mant * 10 + e;",
         map(P, [](float x) { int e; float mm = std::frexp(x, &e); return mm * 10 + e; })},
        {"modf", "float4 ip; float4 fr = modf(a * 1.5, ip); return fr * 10 + ip;",
         map(A, [](float x) { float ip; float fr = std::modf(x * 1.5f, &ip); return fr * 10 + ip; })},
        {"ldexp", "ldexp(a, float4(1, 2, -1, 0))", {A[0] * 2, A[1] * 4, A[2] / 2, A[3]}},
        {"isfinite isinf isnan", "float4(isfinite(a.x), isinf(a.y), isnan(a.z), isfinite(s))", {1, 0, 0, 1}},
    });
}

TEST(Run, Functions) {
    // The two overloads of twice multiply by different factors, 2 and 3, so the result tells which
    // one was chosen. declared_later has a prototype and a later definition, which must count as
    // one function.
    const char* helpers = R"(
        float twice(float x) { return x * 2; }
        float2 twice(float2 x) { return x * 3; }
        void split(float4 v, out float2 lo, out float2 hi) { lo = v.xy; hi = v.zw; }
        void bump(inout float4 v, uniform float k = 1) { v += k; }
        float early(float x) { if (x > 1) return 1; return x; }
        float declared_later(float x);
        float user_abs(float x) { return x < 0 ? -x : x; }
        float declared_later(float x) { return x + 100; }
    )";
    // bump(v) uses the default of 1 and bump(v, 2) adds 2 more to the same variable, so v ends 3
    // higher. early takes both paths: 0.5 and 0.3 come back unchanged, 3 and 2 return 1.
    check_cases({
        {"overloads by argument type", "return float4(twice(a.x), twice(a.yz), twice(s));", {A[0] * 2, A[1] * 3, A[2] * 3, S * 2}},
        {"out parameters", "float2 l, h; split(a, l, h); return float4(h, l);", {A[2], A[3], A[0], A[1]}},
        {"inout and defaults", "float4 v = a; bump(v); bump(v, 2); return v;", map(A, [](float x) { return x + 3; })},
        {"early return", "return float4(early(a.x), early(a.w), early(s), early(b.w));", {A[0], 1, S, 1}},
        {"prototype", "return declared_later(s);", splat(S + 100)},
        {"ternary in a function", "return float4(user_abs(a.x), user_abs(a.y), user_abs(b.z), 0);", {A[0], -A[1], -B[2], 0}},
    }, helpers);
}

// Covers loops with a fixed number of turns, loops left by a condition on computed values, and
// branches on uniforms.
TEST(Run, LoopsAndBranches) {
    // In "break on a runtime condition" r.x grows by 0.5 a turn. It is exactly 2 at the fifth
    // test, which is not above 2, so a fifth p is added; at 2.5 the sixth test leaves the loop. In
    // "attributes" continue skips i == 1, so r[1] keeps its 0.
    check_cases({
        {"for", "float4 r = 0; for (int i = 0; i < 4; i++) r += a * i; return r;", map(A, [](float x) { return x * 6; })},
        {"attributes", "float4 r = 0; [unroll] for (int i = 0; i < 3; ++i) { [flatten] if (i == 1) continue; r[i] = i + 1; } return r;",
         {1, 0, 3, 0}},
        {"while and break", "float r = 0; int i = 0; [loop] while (true) { r += s; if (++i == 5) break; } return r;", splat(S * 5)},
        {"do", "float r = 1; int i = 0; do { r *= 2; i++; } while (i < 3); return r;", splat(8)},
        {"break on a runtime condition", "float4 r = 0; for (int i = 0; i < 8; i++) { if (r.x > 2) break; r += p; } return r;",
         map(P, [](float x) { return x * 5; })},
        {"if else on uniforms", "float4 r; [branch] if (s > 0.5) r = a; else if (s > 0.2) r = b; else r = p; return r;", B},
        {"nested ifs", "float4 r = a; if (a.x > 0) { if (a.y > 0) r = 1; else r.y = 7; } return r;", {A[0], 7, A[2], A[3]}},
        {"return in a branch", "if (a.y < 0) return b; return a;", B},
        {"static global", "return g * 2;", map(A, [](float x) { return (x + 1) * 2; })},
    }, "static float4 g = a + 1;");
}

// The entry point's other forms: void with out parameters, inout, struct results.
TEST(Run, EntryForms) {
    // Nothing is returned: results leave through the out and inout parameters. POSITION appears on
    // both an input and an output, which are separate registers, and the annotation block after
    // offset has to be parsed without affecting the code.
    Compiled vs = compile(R"(
        extern float4 offset < string UIName = "offset"; float UIMin = 0; >;
        void main(in float4 p : POSITION, inout float4 c : COLOR0, out float4 o : POSITION, out float2 t : TEXCOORD3) {
            o = p + offset; c *= 2; t = p.yx;
        })", "vs_2_0");
    ASSERT_TRUE(vs.ok) << vs.result.messages;
    sm2::Inputs in;
    set(in, vs.table, "offset", {1, 1, 1, 0});
    // Input registers follow the order of the parameters that are read: v[0] feeds p and v[1]
    // feeds c.
    in.v[0] = {1, 2, 3, 1};
    in.v[1] = {0.25f, 0.5f, 0, 1};
    sm2::Outputs out = run(vs, in);
    EXPECT_TRUE(near4(f4(out.pos), {2, 3, 4, 1}));
    // c is read from an input register and written to a colour output, doubled on the way.
    EXPECT_TRUE(near4(f4(out.d[0]), {0.5f, 1, 0, 2}));
    // The semantic's index picks the output, so TEXCOORD3 lands in t[3]. The swizzle p.yx makes it
    // {2, 1}.
    EXPECT_FLOAT_EQ(out.t[3][0], 2);
    EXPECT_FLOAT_EQ(out.t[3][1], 1);

    // Here the semantics sit on the members of the returned struct, so one return writes two
    // colours and the depth.
    Compiled ps = compile(R"(
        struct Out { float4 c0 : COLOR0; float4 c1 : COLOR1; float d : DEPTH; };
        Out main(float4 t : TEXCOORD0) { Out o; o.c0 = t; o.c1 = t.wzyx; o.d = t.z * 0.5; return o; })", "ps_2_0");
    ASSERT_TRUE(ps.ok) << ps.result.messages;
    sm2::Inputs pin;
    pin.t[0] = {0.1f, 0.2f, 0.4f, 0.8f};
    sm2::Outputs pout = run(ps, pin);
    EXPECT_TRUE(near4(f4(pout.color[1]), {0.8f, 0.4f, 0.2f, 0.1f}));
    // Checked apart from the value, since depth is an optional output; the value is 0.4 * 0.5.
    EXPECT_TRUE(pout.depth_written);
    EXPECT_FLOAT_EQ(pout.depth, 0.2f);
}

TEST(Run, PixelShaderFeatures) {
    // Textures sample to their coordinate, so every lookup shows what it was given.
    const char* src = R"(
        sampler1D s1; sampler2D s2; sampler3D s3; samplerCUBE sc;
        sampler2D st = sampler_state { MinFilter = Linear; };
        float4 main(float4 t : TEXCOORD0, float4 col : COLOR0) : COLOR {
            float4 r = tex1D(s1, t.x) + tex2D(s2, t.xy) * 10 + tex3D(s3, t.xyz) * 100;
            r += texCUBE(sc, t.zyx) * 1000 + tex2Dproj(st, t) * 10000 + tex2Dbias(s2, t) * 100000;
            clip(col.a - 0.5);
            return r + col * 0;
        }
    )";
    Compiled k = compile(src, "ps_2_0");
    ASSERT_TRUE(k.ok) << k.result.messages;
    sm2::Inputs in;
    // w is 2 so that the projective lookup is visible: it must see x / w = 0.125, not 0.25.
    in.t[0] = {0.25f, 0.5f, 0.75f, 2.0f};
    // Alpha of 1 makes the clip argument 0.5, which is not negative, so the pixel survives.
    in.v[0] = {0, 0, 0, 1};
    // Returns the coordinate itself and ignores the sampler's number, its type and the bias. Each
    // lookup in the shader has its own power of ten, so the sum shows which of them got a wrong
    // coordinate.
    in.sample = [](uint32_t, sm2::TextureType, const sm2::Vec4& c, float) { return sm2::Vec4{c[0], c[1], c[2], 1}; };
    sm2::Outputs out = run(k, in);
    EXPECT_FALSE(out.killed);
    // texldp divides by w before the lookup; a 1D lookup passes the register whole, so its
    // unused y is the coordinate's y.
    EXPECT_NEAR(out.color[0][0], 0.25f + 2.5f + 25 + 750 + 0.125f * 10000 + 25000, 1e-2);
    // The cube lookup is given t.zyx, whose y is still 0.5, hence 500. The projective one adds 0.5
    // / 2 * 10000 = 2500.
    EXPECT_NEAR(out.color[0][1], 0.5f + 5 + 50 + 500 + 0.25f * 10000 + 50000, 1e-2);
    // Only the colour changes; the coordinates and the sample function stay set. Now alpha - 0.5
    // is -0.25, and a negative argument to clip kills the pixel.
    in.v[0] = {0, 0, 0, 0.25f};
    EXPECT_TRUE(run(k, in).killed);

    // discard under a condition known only at run time: the same program has to keep red at 0.25
    // and kill it at 0.75.
    Compiled d = compile("float4 main(float4 c : COLOR0) : COLOR { if (c.r > 0.5) discard; return c; }", "ps_2_0");
    ASSERT_TRUE(d.ok) << d.result.messages;
    sm2::Inputs di;
    di.v[0] = {0.25f, 0, 0, 1};
    EXPECT_FALSE(run(d, di).killed);
    di.v[0] = {0.75f, 0, 0, 1};
    EXPECT_TRUE(run(d, di).killed);
}

// Dividing by a length computed with rsq and rcp must not take the reciprocal twice: the
// quotient reads the rsq, as a hand-written normalisation would. With strict IEEE results
// asked for, the two reciprocals stay.
TEST(Run, DividingByALengthTakesOneReciprocal) {
    // Both operands of the division are negated, so the signs cancel and the reciprocal has to be
    // recognised through the minus on d. Returning d as well keeps the length itself needed.
    const std::string src = std::string(kPrelude) +
                            "float4 main() : COLOR { float d = length(a.xyz); return float4(-a.xyz / -d, d); }";
    const float length = std::sqrt(A[0] * A[0] + A[1] * A[1] + A[2] * A[2]);
    const F4 want{A[0] / length, A[1] / length, A[2] / length, length};
    // Each pair is the flags and the number of rcp instructions wanted. By default the single rcp
    // turns the rsq into d; in strict mode a second one inverts d for the quotient. Both pairs
    // need the same type for the list to be deduced, hence 0u.
    for (auto [flags, reciprocals] : {std::pair{0u, 1}, std::pair{hlsl::kFlagIeeeStrict, 2}}) {
        SCOPED_TRACE(flags);
        Compiled k = compile(src, "ps_2_0", {}, "main", flags);
        ASSERT_TRUE(k.ok) << k.result.messages;
        int rcp = 0;
        // The comparison adds 1 for each rcp in the program and 0 for other instructions.
        for (const sm2::Instruction& ins : k.program.instructions) rcp += ins.op == sm2::Opcode::Rcp;
        EXPECT_EQ(rcp, reciprocals) << listing(k);
        sm2::Inputs in;
        set(in, k.table, "a", {A[0], A[1], A[2], A[3]});
        // Checked for both settings, since the shorter form has to give the same quotient and
        // length as the strict one.
        EXPECT_TRUE(near4(f4(run(k, in).color[0]), want)) << listing(k);
    }
}

}  // namespace
