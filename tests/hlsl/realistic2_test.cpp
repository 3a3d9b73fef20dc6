// More shaders in the shapes real projects write them: control flow that leaves loops early,
// overloads and aggregates through functions, preprocessing as engines do it, and the numeric
// edges of the instructions; each compiled, run in the reference interpreter and compared with
// the value worked out here from what the language says.
#include <cmath>
#include <cstring>
#include <functional>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

// These operators let an expected value be written in the shape of the shader's own expression,
// such as ARR[3] + ARR[1] * 10.0f beside arr[3] + arr[1] * 10.
F4 operator+(F4 a, F4 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}; }
F4 operator*(F4 a, float k) { return {a[0] * k, a[1] * k, a[2] * k, a[3] * k}; }
// Multiplies component by component, as HLSL's * does on two float4 values; it is not a dot
// product.
F4 operator*(F4 a, F4 b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]}; }

const char* const kPrelude = R"(
float4 a;
float4 b;
float s;
int n;
int d;
float neg;
float4x4 m;
float4 arr[4];
)";

// The signs and sizes steer the control-flow cases: A[1] is the only negative in A and B[2] the
// only one in B, so loops that stop at a negative component stop at index 1 for a and 2 for b.
// A[2] is the first component of A above 1. Changing a value here changes many hand-worked results
// below.
const F4 A{0.5f, -1.25f, 2.0f, 3.0f};
const F4 B{1.5f, 0.25f, -0.75f, 2.0f};
// S doubles as a source of run-time indices: (int)(s * 4) is 1, and (int)(s * 10) is 3, or 2 after
// subtracting 1. NEG is negative with a fraction, so truncation (-1), floor (-2) and frac (0.3)
// give different answers.
const float S = 0.3f, NEG = -1.7f;
// N is negative so that int-to-float comparisons and saturate see a value below zero; D serves as
// a loop count, an exponent and a switch selector.
const int N = -7, D = 2;
// Stored row by row: element (r, c) of the shader's m is M[r * 4 + c], which mr computes. The
// entries 12.5, -1 and 0.5 break the run of consecutive integers.
const float M[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5f, -1, 0.5f, 2, 1};
// The x components go 1, -1, 0.5, 9, so a loop that runs while arr[i].x > 0 ends at index 1
// although later rows are positive again.
const F4 ARR[4] = {{1, 2, 3, 4}, {-1, -2, -3, -4}, {0.5f, 0.25f, 0.125f, 0}, {9, 8, 7, 6}};

// One shader together with its expected result. The pointers are not owned, so strings built at
// run time must outlive the run_snippets call that reads them.
struct Snippet {
    const char* name;
    // Pasted at file scope between the prelude and main, so it can hold functions, structs, static
    // globals and preprocessor lines; empty when the body needs none.
    const char* helpers;
    const char* body;  // the entry's statements, ending in a return
    // Compared with all four components of the output. A body that returns a scalar fills all four
    // with it, hence all4 in those rows.
    F4 want;
    // Rows that leave this out get 1e-4; rows built on functions such as atan2, exp or sincos give
    // a looser value as their last initializer.
    float tol = 1e-4f;
};

// Writes a uniform into whichever register file the compiled shader assigned it. The constant
// table decides this for each shader, so an int such as n or d may be in integer, bool or float
// registers. A name the table lacks is passed over, which lets run_snippets offer the whole
// prelude to a shader that reads only part of it.
void set_uniform(sm2::Inputs& in, const sm2::ConstantTable& t, const std::string& name, const std::vector<float>& v) {
    const sm2::ConstantInfo* c = find(t, name);
    if (!c) return;
    if (c->set == sm2::RegisterSet::Int4) {
        // Integer registers hold four components, so value 5 of a list goes to register index + 1,
        // component 1. The cast drops any fraction.
        for (size_t i = 0; i < v.size(); ++i) in.i[c->index + i / 4][i % 4] = int32_t(v[i]);
    } else if (c->set == sm2::RegisterSet::Bool) {
        // A bool register holds one value, so the register number advances with each element
        // instead of every fourth.
        for (size_t i = 0; i < v.size(); ++i) in.b[c->index + i] = v[i] != 0;
    } else {
        set(in, t, name, v);
    }
}

// Builds, compiles and runs each case once as a vertex shader and once as a pixel shader, against
// the same expected value. The two flags let a caller leave out one of the profiles. Each pass
// compiles its own source, so macros and static globals of one snippet cannot reach another.
void run_snippets(const std::vector<Snippet>& cases, bool vs = true, bool ps = true) {
    for (const Snippet& c : cases)
        for (bool pixel : {false, true}) {
            // Skips the pass whose flag is off before anything is compiled.
            if ((pixel && !ps) || (!pixel && !vs)) continue;
            // The trace lasts until the end of this iteration, so a failure below reports both the
            // case and the profile.
            SCOPED_TRACE(std::string(c.name) + (pixel ? " (ps_2_0)" : " (vs_2_0)"));
            // Only the return semantic differs between the two profiles. The body is inserted as
            // plain text, so a row may close main itself and open another function whose end is
            // the brace added here, as the prototype case does.
            std::string src = std::string(kPrelude) + c.helpers + "\nfloat4 main() : " +
                              (pixel ? "COLOR" : "POSITION") + " {\n" + c.body + "\n}\n";
            Compiled k = compile(src, pixel ? "ps_2_0" : "vs_2_0");
            EXPECT_TRUE(k.ok) << k.result.messages;
            // A failed compile has no program to run; going on to the next pass keeps the other
            // rows tested, where an ASSERT would end the function.
            if (!k.ok) continue;
            sm2::Inputs in;
            set_uniform(in, k.table, "a", {A[0], A[1], A[2], A[3]});
            set_uniform(in, k.table, "b", {B[0], B[1], B[2], B[3]});
            set_uniform(in, k.table, "s", {S});
            // Integers travel as floats through the common vector<float> parameter; -7 and 2 are
            // exact in float, so converting back for an integer register loses nothing.
            set_uniform(in, k.table, "n", {float(N)});
            set_uniform(in, k.table, "d", {float(D)});
            set_uniform(in, k.table, "neg", {NEG});
            set_uniform(in, k.table, "m", std::vector<float>(M, M + 16));
            // The array uniform is flattened to 16 floats, element after element, so arr[1].x is
            // value 4.
            std::vector<float> flat;
            for (const F4& r : ARR) flat.insert(flat.end(), r.begin(), r.end());
            set_uniform(in, k.table, "arr", flat);
            sm2::Outputs out = run(k, in);
            // A vertex shader's answer is read from the position and a pixel shader's from colour
            // 0. The program listing is printed only when the comparison fails.
            EXPECT_TRUE(near4(f4(pixel ? out.color[0] : out.pos), c.want, c.tol)) << listing(k);
        }
}

// Mirrors HLSL's conversion of a scalar return value to float4, which copies it to every
// component.
F4 all4(float x) { return {x, x, x, x}; }

// Covers loops and branches that leave early, through both constant conditions and conditions on
// uniforms. The results encode which iterations ran, so a skipped or an extra iteration changes
// the number.
TEST(Realistic2, ControlFlow) {
    // In the first row i = 0 adds 1 + 2, i = 1 adds 10 + 12 and i = 2 adds 20 + 21, which makes
    // 66; the outer break stops i = 3. The array row sums a * i * (i + 1), that is 0 + 2 + 6 + 12
    // = 20 times a. In the row about a value set before a break, the running sum is 0.5, -0.75,
    // then 1.25, so the break comes at i = 2.
    run_snippets({
        {"nested loops with break and continue", "",
         "float r = 0; for (int i = 0; i < 4; i++) { if (i == 3) break; for (int j = 0; j < 4; j++) { if (j == i) "
         "continue; if (j > 2) break; r += i * 10 + j; } } return r;",
         all4(66)},
        {"early returns inside a loop and an if",
         "float find(float4 v) { for (int i = 0; i < 4; i++) { if (v[i] < 0) { if (i == 1) return 100 + i; return i; } "
         "} return -1; }",
         "return float4(find(a), find(b), 0, 0);", {101, 2, 0, 0}},
        {"bounds from a static const and a define", "static const int COUNT = 3;\n#define TAPS 2\n",
         "float r = 0; for (int i = 0; i < COUNT; i++) r += a[i]; float q = 0; for (int j = 0; j < TAPS * 2; j++) q += "
         "b[j]; return float4(r, q, COUNT, TAPS);",
         {A[0] + A[1] + A[2], B[0] + B[1] + B[2] + B[3], 3, 2}},
        {"while true with a break", "",
         "int i = 0; float r = 0; while (true) { r += a[i]; if (++i >= 3) break; } return float4(r, i, 0, 0);",
         {A[0] + A[1] + A[2], 3, 0, 0}},
        {"continue in a do while goes to the condition", "",
         "int i = 0; float r = 0; do { i++; if (i == 2) continue; r += i; } while (i < 4); return float4(r, i, 0, 0);",
         {8, 4, 0, 0}},
        {"an array written in one loop and read in another", "",
         "float4 t[4]; for (int i = 0; i < 4; i++) t[i] = a * i; float4 r = 0; for (int j = 3; j >= 0; j--) r += t[j] "
         "* (j + 1); return r;",
         A * 20.0f},
        {"attributes on loops and branches", "",
         "float4 r = 0; [unroll] for (int i = 0; i < 4; i++) r[i] = a[3 - i]; [unroll(2)] for (int j = 0; j < 2; j++) "
         "r.x += 1; [branch] if (s > 0.2) r.y += 10; [flatten] if (s > 0.5) r.z += 10; else r.z -= 10; return r;",
         {A[3] + 2, A[2] + 10, A[1] - 10, A[0]}},
        {"nested ternaries in a loop", "",
         "float4 r = 0; for (int i = 0; i < 4; i++) r[i] = a[i] > 0 ? (a[i] > 1 ? 2 : 1) : -1; return r;",
         {1, -1, 2, 2}},
        {"a break out of an inner loop leaves the outer one running", "",
         "float r = 0; for (int i = 0; i < 3; i++) { for (int j = 0; j < 3; j++) { if (j == 1) break; r += 1; } r += "
         "10; } return r;",
         all4(33)},
        {"return from a nested loop", "float f(float k) { for (int i = 0; i < 3; i++) for (int j = 0; j < 3; j++) if "
                                      "(i * 3 + j >= k) return i * 10 + j; return -1; }",
         "return float4(f(4), f(0), f(100), f(s * 10 - 0.5));", {11, 0, -1, 10}},
        {"a value set before a break survives it", "",
         "float r = -1; float t = 0; for (int i = 0; i < 4; i++) { t += a[i]; if (t > 1) { r = i; break; } } return "
         "float4(r, t, 0, 0);",
         {2, A[0] + A[1] + A[2], 0, 0}},
    });
}

// Covers overload choice, default arguments and how structs, arrays and matrices pass through in,
// out and inout parameters.
TEST(Realistic2, Functions) {
    // The overload rows return a different constant from each candidate, so the result names the
    // function chosen. In the row with a helper called length, the two-argument call returns its k
    // of 5, while length(float2(3, 4)) must still reach the intrinsic and also gives 5. The inout
    // array becomes a + 1 and 2 * (a + 1), whose sum is 3 * (a + 1).
    run_snippets({
        {"overloads on vector width",
         "float w(float x) { return 1; } float w(float2 x) { return 2; } float w(float3 x) { return 3; } float w(float4 "
         "x) { return 4; }",
         "return float4(w(s), w(a.xy), w(a.xyz), w(a));", {1, 2, 3, 4}},
        {"overloads on int and float",
         "float g(int x) { return 1; } float g(float x) { return 2; }",
         "return float4(g(n), g(s), g(3), g(3.0));", {1, 2, 1, 2}},
        {"a struct out parameter", "struct Surf { float3 n; float k; }; void get(float4 v, out Surf o) { o.n = v.xyz; "
                                   "o.k = v.w * 2; }",
         "Surf x; get(a, x); return float4(x.n, x.k);", {A[0], A[1], A[2], A[3] * 2}},
        {"an array inout parameter", "void bump(inout float4 t[2]) { t[0] += 1; t[1] = t[0] * 2; }",
         "float4 t[2] = { a, b }; bump(t); return t[1] + t[0];", (A + all4(1)) * 3.0f},
        {"a struct returned through a chain",
         "struct P { float4 c; float2 uv; }; P mk(float4 c) { P p; p.c = c; p.uv = c.zw; return p; } P twice(P p) { "
         "p.c *= 2; return p; }",
         "P p = twice(mk(a)); return float4(p.c.xy, p.uv);", {A[0] * 2, A[1] * 2, A[2], A[3]}},
        {"default arguments", "float h(float x, float k = 2, float j = 1) { return x * k + j; }",
         "return float4(h(s), h(s, 3), h(s, 3, 0), 0);", {S * 2 + 1, S * 3 + 1, S * 3, 0}},
        {"a prototype before the use", "float4 later(float4 v);",
         "return later(a);\n}\nfloat4 later(float4 v) { return v.wzyx;", {A[3], A[2], A[1], A[0]}},
        {"semantics on parameters and returns of a helper",
         "float4 tint(float4 c : COLOR0, float k : TEXCOORD0) : COLOR0 { return c * k; }",
         "return tint(a, 2);", A * 2.0f},
        {"an intrinsic's name as a helper with other parameters",
         "float length(float2 v, float k) { return k; }",
         "return float4(length(a.xy, 5), length(float2(3, 4)), 0, 0);", {5, 5, 0, 0}},
        {"a matrix out parameter",
         "void basis(float3 n, out float3x3 t) { t[0] = n; t[1] = n * 2; t[2] = float3(0, 0, 1); }",
         "float3x3 t; basis(a.xyz, t); return float4(mul(t, float3(1, 1, 1)), t._m12);",
         {A[0] + A[1] + A[2], 2 * (A[0] + A[1] + A[2]), 1, A[2] * 2}},
    });
}

// Row and column count from zero, like HLSL's _m names: _m32 is mr(3, 2). The names without the m
// count from one, so _43 is that same element, with value 2.
float mr(int r, int c) { return M[r * 4 + c]; }

// Covers matrices of several shapes, structs and arrays read at run-time indices, and conversions
// between int, bool and float.
TEST(Realistic2, Data) {
    // The four products are worked out by plain loops that add into these arrays, so they must
    // start at zero. A product with only three components leaves its fourth at zero.
    F4 m34a{}, a3m34{}, m43a3{}, a4m43{};
    // A 3x4 matrix times a column vector: component r is row r dotted with all of A, giving three
    // components.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m34a[r] += mr(r, c) * A[c];
    // A.xyz as a row vector times the same 3x4: component c is a column dotted with A.xyz, giving
    // four components.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) a3m34[c] += A[r] * mr(r, c);
    // A 4x3 matrix times A.xyz uses only the first three columns of m and gives four components.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) m43a3[r] += mr(r, c) * A[c];
    // A as a row vector times the 4x3 gives three components, one for each remaining column.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r) a4m43[c] += A[r] * mr(r, c);
    // Rows that test two things at once scale one of them by 10, so an error in either part shows
    // in the sum. In the int vector row a * 2 is (1, -2.5, 4, 6), which truncates to (1, -2, 4,
    // 6); halving gives (0, -1, 2, 3), and adding int4(1.7, -1.7, 0, 0) as (1, -1, 0, 0) gives (1,
    // -2, 2, 3). In the mixed comparisons (int)neg is -1, which does not equal -1.7.
    run_snippets({
        {"matrix swizzles", "", "return float4(m._m00_m11, m._12_43);", {mr(0, 0), mr(1, 1), mr(0, 1), mr(3, 2)}},
        {"a longer matrix swizzle", "", "return m._m01_m32_m23_m10;", {mr(0, 1), mr(3, 2), mr(2, 3), mr(1, 0)}},
        {"a 3x4 both ways", "", "float3x4 q = (float3x4)m; return float4(mul(q, a), 0) + mul(a.xyz, q) * 10;",
         F4{m34a[0], m34a[1], m34a[2], 0} + a3m34 * 10.0f},
        {"a 4x3 both ways", "", "float4x3 q = (float4x3)m; return mul(q, a.xyz) + float4(mul(a, q), 0) * 10;",
         m43a3 + F4{a4m43[0], a4m43[1], a4m43[2], 0} * 10.0f},
        {"a 3x3 of a 4x3", "", "float4x3 q = (float4x3)m; float3x3 t = (float3x3)q; return float4(t[2], t._m01);",
         {mr(2, 0), mr(2, 1), mr(2, 2), mr(0, 1)}},
        {"a struct array with matrices inside",
         "struct Bone { float2x2 r; float2 t; };",
         "Bone bs[2]; bs[0].r = float2x2(1, 0, 0, 1); bs[0].t = a.xy; bs[1].r = float2x2(0, -1, 1, 0); bs[1].t = b.xy; "
         "int i = (int)(s * 4); float2 p = mul(bs[i].r, a.zw) + bs[i].t; float2 q = mul(bs[0].r, a.zw) + bs[0].t; "
         "return float4(p, q);",
         {-A[3] + B[0], A[2] + B[1], A[2] + A[0], A[3] + A[1]}},
        {"a static const table of structs with matrices",
         "struct K { float2x2 m; float w; }; static const K ks[2] = { { 1, 2, 3, 4, 0.5 }, { 0, 1, 1, 0, 2 } };",
         "int i = (int)(s * 4); return float4(mul(ks[i].m, a.xy) * ks[i].w, mul(ks[0].m, a.xy) * ks[0].w);",
         {A[1] * 2, A[0] * 2, (A[0] + 2 * A[1]) * 0.5f, (3 * A[0] + 4 * A[1]) * 0.5f}},
        {"a uniform array at an int of a uniform", "", "return arr[int(-neg * 2)] + arr[(int)s + 1] * 10;",
         ARR[3] + ARR[1] * 10.0f},
        {"a static const matrix array at a run-time index",
         "static const float2x2 rots[3] = { { 1, 0, 0, 1 }, { 0, -1, 1, 0 }, { -1, 0, 0, -1 } };",
         "int i = (int)(s * 10) - 1; return float4(mul(rots[i], a.xy), mul(a.xy, rots[1]));",
         {-A[0], -A[1], A[1], -A[0]}},
        {"bool vectors", "",
         "bool4 bv = a > b; bool2 bw = bool2(s, 0); return float4(any(bv), all(bv.zw), bv.x || bw.x, all(bw));",
         {1, 1, 1, 0}},
        {"int vectors of negatives", "", "int4 iv = int4(a * 2); int4 r = iv / 2; return r + int4(-neg, neg, 0, 0);",
         {0 + 1, -1 - 1, 2, 3}},
        {"comparisons of mixed types", "",
         "return float4(n < s, d == 2.0, n > -7.5, (int)neg == -1.7);", {1, 1, 1, 0}},
        {"?: with a scalar condition and vector arms", "",
         "float4 r = s > 0.5 ? a : b * 2; float3 q = n < 0 ? a.xyz : 0; return r + float4(q, 0);",
         {B[0] * 2 + A[0], B[1] * 2 + A[1], B[2] * 2 + A[2], B[3] * 2}},
        {"truncation in assignments and arguments", "float first(float2 v) { return v.x * 10 + v.y; }",
         "float3 v = a; float2 w = v; float x = b; return float4(w, x, first(b));", {A[0], A[1], B[0], B[0] * 10 + B[1]}},
        {"a row of a matrix at a run-time index written", "",
         "float4x4 q = m; int i = (int)(s * 10); q[i] = a; q[i - 1].x = 7; return q[3] + q[2];",
         {A[0] + 7, A[1] + mr(2, 1), A[2] + mr(2, 2), A[3] + mr(2, 3)}},
    });
}

// Covers macro expansion, pasting, conditionals and line numbers; the macros live in helpers,
// where a directive can have a line to itself.
TEST(Realistic2, Preprocessing) {
    run_snippets({
        {"pasted operands are not expanded first", "\n#define X 3\n#define X1 10\n#define CAT(p, q) p##q\n",
         "return float4(CAT(X, 1), CAT(1, 2), CAT(0., 5), X);", {10, 12, 0.5f, 3}},
        {"pasting through a second level expands", "\n#define X 3\n#define CAT_(p, q) p##q\n#define CAT(p, q) CAT_(p, q)\n",
         "return float4(CAT(X, 1), 0, 0, 0);", {31, 0, 0, 0}},
        {"nested function-like macros", "\n#define SQ(x) ((x) * (x))\n#define B2(x) (SQ(x) + 1)\n#define APPLY(f, x) f(x)\n",
         "return float4(SQ(SQ(s)), B2(s), APPLY(SQ, 3), APPLY(B2, 2));", {S * S * S * S, S * S + 1, 9, 5}},
        {"undef and redefine", "\n#define K 2\nstatic const float k1 = K;\n#undef K\n#define K 5\n",
         "return float4(k1, K, 0, 0);", {2, 5, 0, 0}},
        {"a macro that makes a loop",
         "\n#define SUM(v, count, out) out = 0; for (int i_##out = 0; i_##out < count; i_##out++) out += v[i_##out];\n",
         "float r; float q; SUM(a, 3, r) SUM(b, 2, q) return float4(r, q, 0, 0);",
         {A[0] + A[1] + A[2], B[0] + B[1], 0, 0}},
        {"an object-like macro naming a function-like one", "\n#define SQ(x) ((x) * (x))\n#define F SQ\n",
         "return F(3) + F(s);", all4(9 + S * S)},
        {"the line number", "", "\n\nreturn __LINE__;", all4(14)},
        {"line moved by a directive", "", "\n#line 100\nreturn __LINE__;", all4(100)},
        {"conditions on defined and values", "\n#define A_ON\n#define B 3\n#if defined(A_ON) && B > 2 && !defined(C)\n#define R 1\n#else\n#define R 0\n#endif\n#if (B << 1) == 6 && B % 2\n#define Q 1\n#else\n#define Q 0\n#endif\n",
         "return float4(R, Q, 0, 0);", {1, 1, 0, 0}},
    });
}

// Covers intrinsics where the answer is easy to get wrong: negative input, zero, halves, edges of
// a range and quadrant changes.
TEST(Realistic2, NumericEdges) {
    const float pi = 3.14159265f;
    // fmod keeps the sign of its first argument: fmod(-1.7, 0.5) is -0.2 and fmod(1.7, -0.5) is
    // 0.2. modf truncates, so -2.7 splits into -0.7 and -2. frexp(6) gives 0.75 and 3.
    // D3DCOLORtoUBYTE4 swaps x and z, so 0.5 comes out first as 127 and 0.3 third as 76. The lit
    // row weights three calls by 1, 10 and 100: y is 0.3 + 0 + 30 and z is 0 + 0 + 36, as a
    // negative second argument gives no z term and a negative first one clears both.
    run_snippets(
        {
            {"saturate, frac and fmod of negatives", "",
             "return float4(saturate(neg), frac(neg), fmod(neg, 0.5), fmod(-neg, -0.5));",
             {0, NEG - std::floor(NEG), std::fmod(NEG, 0.5f), std::fmod(-NEG, -0.5f)}},
            {"floor, ceil, round and trunc", "",
             "float x = neg; return float4(floor(x), ceil(x), round(x), trunc(x));", {-2, -1, -2, -1}},
            {"floor, ceil and trunc at halves", "",
             "float h = s - 0.8; return float4(floor(h), ceil(h), trunc(h), trunc(-h));", {-1, 0, 0, 0}},
            {"sign of zero and of negatives", "", "return float4(sign(s - s), sign(neg), sign(-neg), sign(0));",
             {0, -1, 1, 0}},
            {"normalize of a large vector", "", "return float4(normalize(float3(s * 1e18, s, 0)), 0);",
             {1, 1e-18f, 0, 0}},
            {"length of a zero vector", "", "return float4(length(a.xyz * 0), length(s - s), 0, 1);", {0, 0, 0, 1}},
            {"rsqrt, exp2 and log2", "", "return float4(rsqrt(s * 40 / 3), exp2(d + 1), log2(d * 4), exp2(-d));",
             {0.5f, 8, 3, 0.25f}},
            {"exp and log", "", "return float4(exp(s), log(s), log10(100 * s), exp(0));",
             {std::exp(S), std::log(S), std::log10(100 * S), 1}, 1e-3f},
            {"atan2 in the upper quadrants", "", "return float4(atan2(s, s), atan2(s, -s), 0, 0);",
             {pi / 4, 3 * pi / 4, 0, 0}, 1e-3f},
            {"atan2 in the lower quadrants", "", "return float4(atan2(-s, -s), atan2(-s, s), 0, 0);",
             {-3 * pi / 4, -pi / 4, 0, 0}, 1e-3f},
            {"atan2 on the vertical axis", "", "return float4(atan2(s, 0), atan2(-s, 0), 0, 0);",
             {pi / 2, -pi / 2, 0, 0}, 1e-3f},
            {"atan2 on the horizontal axis", "", "return float4(atan2(0, s), atan2(0, -s), 0, 0);", {0, pi, 0, 0},
             1e-3f},
            {"reflect", "", "float3 i = normalize(float3(1, -1, 0)); return float4(reflect(i, float3(0, 1, 0)), 0);",
             {0.70710678f, 0.70710678f, 0, 0}},
            {"refract past total internal reflection", "",
             "float3 i = normalize(float3(s * 3, -0.1, 0)); return float4(refract(i, float3(0, 1, 0), 1.5), 1);",
             {0, 0, 0, 1}},
            {"refract into a denser medium", "",
             "float3 i = float3(0.6, -0.8, 0); return float4(refract(i, float3(0, 1, 0), 1 / 1.5), 0);",
             {0.4f, -std::sqrt(1 - 0.16f), 0, 0}},
            {"faceforward", "",
             "float3 n = float3(0, 0, 1); return float4(faceforward(n, a.xyz, n).z, faceforward(n, b.xyz, n).z, "
             "faceforward(n, -a.xyz, n).z, 0);",
             {-1, 1, 1, 0}},
            {"lit", "", "return lit(s, neg, 2) + lit(-s, s, 2) * 10 + lit(s, s * 2, 2) * 100;",
             {111, S + 0 + S * 100, 0 + 0 + (2 * S) * (2 * S) * 100, 111}},
            {"dst", "", "return dst(a, b);", {1, A[1] * B[1], A[2], B[3]}},
            {"degrees and radians", "", "return float4(degrees(s), radians(s * 600), degrees(0.78539816), 0);",
             {S * 180 / pi, S * 600 * pi / 180, 45, 0}, 1e-3f},
            {"modf of a negative: both parts keep the sign", "",
             "float ip; float f = modf(neg, ip); float2 ip2; float2 f2 = modf(float2(-neg, neg - 1), ip2); return "
             "float4(f, ip, f2.y, ip2.y);",
             {NEG + 1, -1, (NEG - 1) + 2, -2}},
            {"ldexp and frexp", "", "float e; float mant = frexp(s * 20, e); return float4(ldexp(s, d), mant, e, 0);",
             {S * 4, 0.75f, 3, 0}},
            {"lerp outside the range", "", "return float4(lerp(1, 3, -s), lerp(1, 3, 1 + s), 0, 0);",
             {1 - 2 * S, 3 + 2 * S, 0, 0}},
            {"step and smoothstep at the edges", "",
             "return float4(step(s, s), step(s, s - 1e-3), smoothstep(s, 1, s), smoothstep(0, 1, s));",
             {1, 0, 0, S * S * (3 - 2 * S)}},
            {"pow of zero and of integers", "", "return float4(pow(s * 0, 2), pow(d, 3), pow(s, 1), pow(4 * d, 0.5));",
             {0, 8, S, std::sqrt(8.0f)}},
            {"D3DCOLORtoUBYTE4", "", "return D3DCOLORtoUBYTE4(float4(s, 1, 0.5, 0));",
             {std::floor(0.5f * 255.001953f), 255, std::floor(S * 255.001953f), 0}},
            {"isnan, isinf and isfinite of ordinary values", "",
             "return float4(isnan(s), isinf(neg), isfinite(s), isfinite(neg));", {0, 0, 1, 1}},
            {"values folded at compile time agree with run time", "",
             "return float4(frac(-1.7) - frac(neg), fmod(-1.7, 0.5) - fmod(neg, 0.5), round(-1.7) - round(neg), "
             "atan2(-0.3, -0.3) - atan2(-s, -s));",
             {0, 0, 0, 0}, 1e-3f},
        });
}

// discard and clip under branches: the pixel is killed exactly when the language says.
TEST(Realistic2, KillsUnderBranches) {
    // The kills sit at three depths: a nested branch, a clip in the else arm and a clip inside a
    // loop. clip kills when any component is negative, so the constant 1 in the float2 must not
    // mask a negative uv.y - cutoff. The loop tests c.x and c.y only.
    const char* src = R"(
sampler2D s0;
float cutoff;
float4 main(float2 uv : TEXCOORD0, float4 c : COLOR0) : COLOR
{
    float4 r = c;
    if (uv.x > 0.5) {
        if (uv.y > 0.5) discard;
        r.x = 1;
    } else {
        clip(float2(uv.y - cutoff, 1));
        r.y = 0;
    }
    for (int i = 0; i < 2; i++)
        if (c[i] < 0.1) clip(-1);
    return r;
}
)";
    Compiled k = compile(src, "ps_2_0");
    // Everything after this needs the compiled program, so the test stops here on failure, unlike
    // the snippet loop.
    ASSERT_TRUE(k.ok) << k.result.messages;
    // With cutoff at 0.3 the rows go, in order, through the discard, the live side of that branch,
    // the failing clip (0.2 - 0.3 is negative), the passing clip that zeroes y, and last the loop,
    // where c.y = 0.05 is below 0.1.
    struct Row {
        F4 uv, c;
        bool killed;
        // Left zero in the rows that kill, where it is not read.
        F4 want;
    } rows[] = {
        {{0.7f, 0.7f, 0, 0}, {0.5f, 0.5f, 0.5f, 1}, true, {}},
        {{0.7f, 0.2f, 0, 0}, {0.5f, 0.5f, 0.5f, 1}, false, {1, 0.5f, 0.5f, 1}},
        {{0.2f, 0.2f, 0, 0}, {0.5f, 0.5f, 0.5f, 1}, true, {}},
        {{0.2f, 0.4f, 0, 0}, {0.5f, 0.5f, 0.5f, 1}, false, {0.5f, 0, 0.5f, 1}},
        {{0.7f, 0.2f, 0, 0}, {0.5f, 0.05f, 0.5f, 1}, true, {}},
    };
    for (const Row& r : rows) {
        sm2::Inputs in;
        set(in, k.table, "cutoff", {0.3f});
        // Texture coordinates and vertex colours are separate input files in pixel shader 2.0, so
        // uv goes to t[0] and the colour to v[0].
        for (int i = 0; i < 4; ++i) {
            in.t[0][i] = r.uv[i];
            in.v[0][i] = r.c[i];
        }
        sm2::Outputs o = run(k, in);
        EXPECT_EQ(o.killed, r.killed) << r.uv[0] << "," << r.uv[1];
        // A killed pixel has no colour to compare, so the output is checked only for pixels that
        // survive.
        if (!r.killed) {
            EXPECT_TRUE(near4(f4(o.color[0]), r.want)) << listing(k);
        }
    }
}

// A program and what the compiler must say about it: a successful compile, or one exact first line
// of messages.
struct Verdict {
    const char* name;
    const char* profile;
    const char* source;
    const char* message;  // the first line of the messages; empty when the program compiles
};

// Checks compile results without running anything. Both outcomes share the table, so a rule can be
// listed beside the nearest program that keeps it.
void check_verdicts(const std::vector<Verdict>& rows) {
    for (const Verdict& v : rows) {
        SCOPED_TRACE(v.name);
        Compiled c = compile(v.source, v.profile);
        // Tests for an empty string by its first character; message must therefore be a valid
        // string, not null.
        if (!*v.message) {
            EXPECT_TRUE(c.ok) << c.result.messages;
            continue;
        }
        EXPECT_FALSE(c.result.ok);
        // Only the text before the first newline is compared, so further messages may follow. If
        // there is no newline, find returns npos and substr takes the whole text. The full
        // messages are printed on failure.
        EXPECT_EQ(c.result.messages.substr(0, c.result.messages.find('\n')), v.message) << c.result.messages;
    }
}

// Fixes the file, line, column, error number and wording of each diagnostic, so a change to any
// message text has to be matched here.
TEST(Realistic2, Verdicts) {
    check_verdicts({
        {"direct recursion", "ps_2_0",
         "float f(float x) { return x > 0 ? f(x - 1) : 0; }\nfloat4 main(float4 c : COLOR0) : COLOR { return f(c.x); }",
         "test.hlsl(1,35): error X3500: 'f': recursive functions are not allowed"},
        {"recursion through a prototype", "vs_2_0",
         "float g(float x);\nfloat f(float x) { return g(x) + 1; }\nfloat g(float x) { return x < 0 ? x : f(x - 1); "
         "}\nfloat4 main(float4 p : POSITION) : POSITION { return f(p.x); }",
         "test.hlsl(3,39): error X3500: 'f': recursive functions are not allowed"},
        {"a recursive function never called", "ps_2_0",
         "float f(float x) { return f(x); }\nfloat4 main(float4 c : COLOR0) : COLOR { return c; }", ""},
        {"too few arguments", "ps_2_0",
         "float h(float x, float y) { return x * y; }\nfloat4 main(float4 c : COLOR0) : COLOR { return h(c.x); }", "test.hlsl(2,49): error X3013: 'h': no matching 1 parameter function (float)"},
        {"a second definition of the same signature", "ps_2_0",
         "float h(float x) { return x; }\nfloat h(float x) { return -x; }\nfloat4 main(float4 c : COLOR0) : COLOR { "
         "return h(c.x); }",
         "test.hlsl(2,7): error X3003: redefinition of 'h'"},
        {"a missing return value", "ps_2_0",
         "float h(float x) { if (x > 0) return 1; }\nfloat4 main(float4 c : COLOR0) : COLOR { return h(c.x); }", "test.hlsl(1,7): error X3507: 'h': Not all control paths return a value"},
        {"an error after #line names the new line and file", "ps_2_0",
         "#line 40 \"water.fx\"\nfloat4 main(float4 c : COLOR0) : COLOR { return c * undefined_thing; }", "water.fx(40,53): error X3004: undeclared identifier 'undefined_thing'"},
        {"an ambiguous overload", "ps_2_0",
         "float f(float2 x) { return 2; }\nfloat f(float3 x) { return 3; }\nfloat4 main(float4 c : COLOR0) : COLOR { "
         "return f(c); }",
         "test.hlsl(3,49): error X3067: 'f': ambiguous function call"},
        {"a helper's out parameter left unwritten", "ps_2_0",
         "void f(out float o) { }\nfloat4 main(float4 c : COLOR0) : COLOR { float x; f(x); return c * x; }",
         "test.hlsl(2,8): error X4000: variable 'o' used without having been completely initialized"},
        {"a helper's out parameter written in part", "ps_2_0",
         "void f(out float4 o) { o.xyz = 1; }\nfloat4 main(float4 c : COLOR0) : COLOR { float4 x; f(x); return c * x; }",
         "test.hlsl(2,8): error X4000: variable 'o' used without having been completely initialized"},
        {"a helper's out parameter written on every path", "ps_2_0",
         "void f(float k, out float4 o) { if (k > 0) o = 1; else o = k; }\nfloat4 main(float4 c : COLOR0) : COLOR { "
         "float4 x; f(c.x, x); return c * x; }",
         ""},
        {"the unwritten part of an out parameter unused", "ps_2_0",
         "void f(out float4 o) { o.xyz = 1; }\nfloat4 main(float4 c : COLOR0) : COLOR { float4 x; f(x); return "
         "float4(c.xyz * x.xyz, 1); }",
         ""},
        {"discard in a vertex shader", "vs_2_0", "float4 main(float4 p : POSITION) : POSITION { if (p.x < 0) discard; return p; }", "test.hlsl(1,60): error X4532: cannot map expression to vs_2_0 instruction set"},
    });
}

// A loop bounded by a literal beside a run-time count, as engines cap their light loops, and
// loops whose counter steps in the body after a run-time break: the bound ends the unrolling and
// the run-time part stops the iterations when the shader runs.
void check_verdicts(const std::vector<struct Verdict>& rows);

// Each row checks both the accumulated value and the final counter, since a counter that kept
// stepping after the loop had ended at run time would leave the sum right and the count wrong.
TEST(Realistic2, LoopConditionsWithARunTimePart) {
    // The first row adds arr[0].y, then stops because arr[1].x is -1, leaving i at 1. With d = 2,
    // i < 4 && i < d runs twice, while j < 3 && j <= d runs three times and adds 30. In the row
    // with writes before the break, two full passes add 11 each and the third adds 1 before it
    // breaks at a[2], giving 23 with i at 2.
    run_snippets({
        {"a loop condition with a run-time part", "",
         "float r = 0; int i; for (i = 0; i < 3 && arr[i].x > 0; i++) r += arr[i].y; return float4(r, i, 0, 0);",
         {ARR[0][1], 1, 0, 0}},
        {"a bound and a uniform count", "",
         "float4 r = 0; for (int i = 0; i < 4 && i < d; i++) r += arr[i]; for (int j = 0; j < 3 && j <= d; j++) r.w += 10; return r;",
         ARR[0] + ARR[1] + F4{0, 0, 0, 30}},
        {"a counter stepped in the body after a run-time break", "",
         "int i = 0; float r = 0; while (i < 4) { if (a[i] < 0) break; r += a[i]; i++; } int j = 0; float q = 0; while "
         "(j < 4) { if (b[j] < 0) break; q += b[j]; j++; } return float4(r, i, q, j);",
         {A[0], 1, B[0] + B[1], 2}},
        {"writes before a run-time break in the same iteration", "",
         "int i = 0; float r = 0; while (i < 4) { r += 1; if (a[i] > 1) break; r += 10; i++; } return float4(r, i, 0, "
         "0);",
         {23, 2, 0, 0}},
        {"a do while with a run-time part and the counter in its body", "",
         "int j = 0; float q = 0; do { q += b[j]; j++; } while (j < 4 && b[j] > 0); return float4(q, j, 0, 0);",
         {B[0] + B[1], 2, 0, 0}},
        {"a return from a while whose counter is in its body",
         "float f(float4 v) { int i = 0; while (i < 4) { if (v[i] > 1) return i * 10 + v[i]; i++; } return -1; }",
         "return float4(f(a), f(-abs(b)), 0, 0);", {20 + A[2], -1, 0, 0}},
        {"a uniform count beside a bound, the counter in the body", "",
         "int k = 0; float r = 0; while (k < 4 && k < d) { r += arr[k].x * (k + 1); k++; } return float4(r, k, 0, 0);",
         {ARR[0][0] + ARR[1][0] * 2, 2, 0, 0}},
        {"a static global first written after a run-time break",
         "static float seen; static float4 last = 0; void note(float v) { seen = v; last.y = v; }",
         "int i = 0; while (i < 4) { if (a[i] > 2.5) break; note(a[i]); i++; } return float4(seen, last.y, i, 0);",
         {A[2], A[2], 3, 0}},
        {"a continue after the counter's step", "",
         "int i = 0; float r = 0; while (i < 4) { i++; if (a[i - 1] < 0) continue; r += a[i - 1]; } int j = 0; while (j "
         "< 4) { j++; if (a[j - 1] > 1) break; } return float4(r, i, j, 0);",
         {A[0] + A[2] + A[3], 4, 3, 0}},
    });
    // The pair shows what makes such a loop legal: a uniform count alone gives the unroller no
    // end, while the same count beside a literal limit compiles.
    check_verdicts({
        {"a count alone is not known", "ps_2_0",
         "int count;\nfloat4 main(float4 c : COLOR0) : COLOR {\n  float4 r = 0;\n  for (int i = 0; i < count; i++) r "
         "+= c;\n  return r;\n}",
         "test.hlsl(4,3): error X3511: unable to unroll loop, the loop condition is not known at compile time"},
        {"a count beside a bound", "ps_2_0",
         "#define MAX_LIGHTS 3\nint count;\nfloat4 lightColor[MAX_LIGHTS];\nfloat4 main(float4 c : COLOR0) : COLOR "
         "{\n  float4 r = 0;\n  for (int i = 0; i < MAX_LIGHTS && i < count; i++) r += c * lightColor[i];\n  return "
         "r;\n}",
         ""},
    });
}

// A wider mix of the same themes: switch inside loops, early returns, more matrix shapes, further
// intrinsics and macro corner cases.
TEST(Realistic2, MoreEngineShapes) {
    const float pi = 3.14159265f;
    F4 m23x32{};  // float2x3 (rows 0-1, cols 0-2 of m) times float3x2 (rows 0-2, cols 0-1 of m)
    // Element (r, c) of the 2x2 product is stored at r * 2 + c, the order in which the shader
    // returns r[0] and r[1]. The first is 1 * 1 + 2 * 5 + 3 * 9 = 38.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 3; ++k) m23x32[r * 2 + c] += mr(r, k) * mr(k, c);
    // In the switch row the arms add 1, 10, 100 and 1, and the 1000 after the switch is added in
    // all four passes, so the total is 4112; a break that left the loop would lose some of it.
    // f(g) must copy g before the callee stores 5, so r stays 1. clamp(s, 1, 0) takes the maximum
    // with 1 and then the minimum with 0, so the upper bound wins. The row on halves checks only
    // that folded and run-time rounding agree.
    run_snippets({
        {"break in a switch in a loop leaves only the switch", "",
         "float r = 0; for (int i = 0; i < 4; i++) { switch (i) { case 1: r += 10; break; case 2: r += 100; break; "
         "default: r += 1; break; } r += 1000; } return r;",
         all4(4112)},
        {"return inside a switch", "float pick(int k) { switch (k) { case 0: return 5; case 1: return 6; default: return 7; } }",
         "return float4(pick(d - 2), pick(d - 1), pick(d), 0);", {5, 6, 7, 0}},
        {"a return from inside the entry's loop", "",
         "for (int i = 0; i < 4; i++) if (a[i] < 0) return float4(i, a[i], 0, 0); return 0;", {1, A[1], 0, 0}},
        {"a void helper returning early", "void fix(inout float x) { if (x > 0) return; x = -x * 10; }",
         "float4 v = a; fix(v.x); fix(v.y); return v;", {A[0], -A[1] * 10, A[2], A[3]}},
        {"an argument read before the callee writes its global",
         "static float g = 1; float f(float x) { g = 5; return x; }", "float r = f(g); return float4(r, g, 0, 0);",
         {1, 5, 0, 0}},
        {"overload picks truncation over promotion", "float f(float x) { return 1; } float f(float4 x) { return 4; }",
         "return float4(f(a.xy), f(a), f(s), 0);", {1, 4, 1, 0}},
        {"a struct with an array at a run-time index", "struct S { float4 v[3]; float k; };",
         "S x; x.v[0] = a; x.v[1] = b; x.v[2] = a * b; x.k = 2; int i = (int)(s * 10) - 1; return x.v[i] * x.k;",
         (A * B) * 2.0f},
        {"a static const int table indexing a vector", "static const int order[4] = { 3, 1, 2, 0 };",
         "float4 r; for (int i = 0; i < 4; i++) r[i] = a[order[i]]; return r;", {A[3], A[1], A[2], A[0]}},
        {"non-square matrix products", "",
         "float2x3 p = (float2x3)m; float3x2 q = (float3x2)m; float2x2 r = mul(p, q); return float4(r[0], r[1]);",
         m23x32},
        {"matrix arithmetic with scalars", "",
         "float2x2 q = (float2x2)m; float2x2 r = -q * 2 + 1; return float4(r[0], r[1]);",
         {-mr(0, 0) * 2 + 1, -mr(0, 1) * 2 + 1, -mr(1, 0) * 2 + 1, -mr(1, 1) * 2 + 1}},
        {"transpose of a 3x4", "", "float4x3 t = transpose((float3x4)m); return float4(t[3], t._m01);",
         {mr(0, 3), mr(1, 3), mr(2, 3), mr(1, 0)}},
        {"any of a matrix comparison", "", "return float4(any((float2x2)m > 5), all((float2x2)m > 0), any((float2x2)m > 6), 0);", {1, 1, 0, 0}},
        {"a matrix row written through a run-time index and a swizzle", "",
         "float4x4 q = 0; int i = (int)(s * 10) - 1; q[i].yx += a.xy; return q[2];", {A[1], A[0], 0, 0}},
        {"round at halves folded and at run time", "",
         "float h = s + 0.2; return float4(round(h) - round(0.5), round(-h) - round(-0.5), round(h + 1) - round(1.5), "
         "round(h + 2) - round(2.5));",
         {0, 0, 0, 0}},
        {"frexp of a negative and of zero", "",
         "float e1, e2; float m1 = frexp(neg * 4, e1); float m2 = frexp(s - s, e2); return float4(m1, e1, m2, e2);",
         {NEG * 4 / 8, 3, 0, 0}},
        {"ldexp with a negative exponent", "", "return float4(ldexp(s, -d), ldexp(a.xy, float2(1, d)), 0);",
         {S / 4, A[0] * 2, A[1] * 4, 0}},
        {"tanh, sinh and cosh", "", "return float4(tanh(s * 200), tanh(-s * 200), sinh(s), cosh(s));",
         {1, -1, std::sinh(S), std::cosh(S)}, 1e-3f},
        {"atan of large values", "", "return float4(atan(s * 1e6), atan(-s * 1e6), atan(s), 0);",
         {pi / 2, -pi / 2, std::atan(S), 0}, 1e-3f},
        {"clamp with crossed bounds and mixed types", "",
         "return float4(clamp(s, 1, 0), max(n, s), min(d, s), saturate(n));", {0, S, S, 0}},
        {"exp and log at the extremes", "", "return float4(exp(-s * 1000), exp2(s * 0), log2(d * 0.5), 0);",
         {0, 1, 0, 0}},
        {"step and degrees on vectors", "", "return step(0.5, a) + degrees(float4(0, 0.78539816, 0, 0));",
         {1, 0 + 45, 1, 1}, 1e-3f},
        {"sincos both outputs", "", "float sn, cs; sincos(s * 10, sn, cs); return float4(sn, cs, sn * sn + cs * cs, 0);",
         {std::sin(S * 10), std::cos(S * 10), 1, 0}, 2e-3f},
        {"normalize of a float2 and cross", "", "return float4(normalize(float2(s * 3, s * 4)), cross(float3(1, 0, 0), float3(0, 1, 0)).zx);",
         {0.6f, 0.8f, 1, 0}},
        {"comments inside macros", "\n#define K 2 // two\n#define L (3 /* three */ + 1)\n", "return float4(K * 3, L, 0, 0);",
         {6, 4, 0, 0}},
        {"a function-like macro name used alone", "\n#define F(x) ((x) * 2)\n", "float F = 3; return float4(F, F(F), 0, 0);",
         {3, 6, 0, 0}},
        {"a macro call across lines", "\n#define ADD(x, y) ((x) + (y))\n", "return ADD(\n  a,\n  b\n);", A + B},
        {"pasting a swizzle", "\n#define SW(v, c) v.c##c\n", "return float4(SW(a, x), SW(b, w));", {A[0], A[0], B[3], B[3]}},
        {"conditions with hex, defined without parentheses and skipped groups",
         "\n#define Q 16\n#if 0x10 == Q && defined Q\n#define R 1\n#else\n#define R 0\n#endif\n#if 0\n#ifdef Q\n#define R2 "
         "5\n#else\n#define R2 6\n#endif\n#else\n#define R2 7\n#endif\n#if UNDEFINED_NAME == 0\n#define R3 1\n#endif\n",
         "return float4(R, R2, R3, 0);", {1, 7, 1, 0}},
    });
}

// Covers declaration syntax, literals, casts, copies of aggregates and parameter qualifiers.
TEST(Realistic2, DeclarationsAndConversions) {
    // a.xyz * -1.5 is (-0.75, 1.875, -3), which casts to (0, 1, -3). With i at 1, i++ * 10 + i
    // reads the old value, then the new one: 10 + 2 = 12. The six put calls add 0 + 3, 1 + 4 and 2
    // + 5 to the three slots. In the clamp row the y bounds are crossed, 0.75 below and 0.25
    // above, so the expected value must take fmax first and fmin second, which gives 0.25. A lerp
    // weight of -1 extrapolates to 2a - b.
    run_snippets({
        {"template vector and matrix types", "",
         "vector<float, 3> v = a.xyz; matrix<float, 2, 2> q = { 1, 2, 3, 4 }; vector<int, 2> iv = int2(-neg, 2); return "
         "float4(mul(q, v.xy), iv);",
         {A[0] + 2 * A[1], 3 * A[0] + 4 * A[1], 1, 2}},
        {"typedefs", "typedef float4 color; typedef float3x3 basis; struct T { color c; }; typedef T Tint;",
         "color c = a; basis b3 = (basis)m; Tint t; t.c = c * 2; return t.c + float4(b3[2], 0);",
         {A[0] * 2 + mr(2, 0), A[1] * 2 + mr(2, 1), A[2] * 2 + mr(2, 2), A[3] * 2}},
        {"several declarators with arrays", "",
         "float x = s, y[2] = { 2, 3 }, z = y[1] * 2; return float4(x, y[0], y[1], z);", {S, 2, 3, 6}},
        {"static consts computed from each other", "static const float K = 1.5; static const float K2 = K * 2 + 1; "
                                                   "static const float3 V = float3(K, K2, K * K2);",
         "return float4(V, K2);", {1.5f, 4, 6, 4}},
        {"octal, hexadecimal and exponent literals", "", "return float4(010, 0x10, .5e1, 5.);", {8, 16, 5, 5}},
        {"casts between shapes", "",
         "float3 v = (float3)a; float4 w = (float4)s; int3 iv = (int3)(a.xyz * -1.5); bool2 bv = (bool2)a.xy; return "
         "float4(v.z + w.w, iv.x + iv.y * 10, iv.z, bv.x + bv.y);",
         {A[2] + S, float(int(A[0] * -1.5f) + int(A[1] * -1.5f) * 10), float(int(A[2] * -1.5f)), 2}},
        {"braces mixing vectors and scalars", "", "float4 v = { a.xy, s, 1 }; float4 w = s; return v + w;",
         {A[0] + S, A[1] + S, 2 * S, 1 + S}},
        {"swizzles of calls, constructors and rows", "float4 f() { return a; }",
         "return float4(f().zy, float4(a.xy, b.zw).wx) + float4(m[1].zx, 0, 0);",
         {A[2] + mr(1, 2), A[1] + mr(1, 0), B[3], A[0]}},
        {"an increment inside an expression", "",
         "float4 v = a; float r = v.x++ + v.x; int i = 1; float q = i++ * 10 + i; return float4(r, v.x, q, i);",
         {A[0] * 2 + 1, A[0] + 1, 12, 2}},
        {"a struct holding an array copied and changed", "struct S { float4 v[2]; float k; };",
         "S p; p.v[0] = a; p.v[1] = b; p.k = 1; S q = p; q.v[1] = 0; q.k = 5; return p.v[1] + q.v[0] * q.k + p.k;",
         B + A * 5.0f + all4(1)},
        {"an inout struct member and array element", "struct S { float4 v; float t[2]; }; void dbl(inout float x) { x *= 2; }",
         "S p; p.v = a; p.t[0] = 1; p.t[1] = s; dbl(p.v.y); dbl(p.t[1]); return float4(p.v.xy, p.t[0], p.t[1]);",
         {A[0], A[1] * 2, 1, S * 2}},
        {"vector bounds for clamp and lerp", "", "return clamp(a, b.wzyx * -1, b) + lerp(a, b, float4(0, 1, 0.5, -1));",
         {std::fmin(std::fmax(A[0], -B[3]), B[0]) + A[0], std::fmin(std::fmax(A[1], -B[2]), B[1]) + B[1],
          std::fmin(std::fmax(A[2], -B[1]), B[2]) + (A[2] + B[2]) / 2, std::fmin(std::fmax(A[3], -B[0]), B[3]) + 2 * A[3] - B[3]}},
        {"a static array changed by a helper called in a loop",
         "static float hist[3] = { 0, 0, 0 }; void put(int i, float v) { hist[i] += v; }",
         "for (int i = 0; i < 6; i++) put(i % 3, i); return float4(hist[0], hist[1], hist[2], 0);", {3, 5, 7, 0}},
        {"uniform and in qualifiers on parameters", "float4 f(in float4 x, uniform float k) { return x * k; }",
         "return f(a, 3);", A * 3.0f},
        {"half and double compute as float", "", "half h = s; double g = neg; half3 v = a.xyz; return float4(h + g, v);",
         {S + NEG, A[0], A[1], A[2]}},
        {"comparison results compared", "", "return float4((a.x < b.x) == true, (a.y > b.y) != false, (a > b).zw);",
         {1, 0, 1, 1}},
    });
}

// Headers as engines lay them out: one guarded by #pragma once, one by #ifndef, both included
// twice, and a line number and a message from inside one of them.
class Headers : public hlsl::IncludeHandler {
public:
    bool open(bool, const std::string& name, const std::string&, std::string* text) override {
        if (name == "common.fxh")
            *text = "#pragma once\nstatic const float kScale = 2;\nfloat4 scaled(float4 v) { return v * kScale; }\n";
        else if (name == "lights.fxh")
            *text = "#ifndef LIGHTS_FXH\n#define LIGHTS_FXH\n#include \"common.fxh\"\nstatic const float kLine = "
                    "__LINE__;\nfloat4 lit_by(float4 v) { return scaled(v) + 1; }\n#endif\n";
        else if (name == "broken.fxh")
            *text = "float4 broken(float4 v)\n{\n  return v * missing;\n}\n";
        else
            return false;
        return true;
    }
};

// Calls hlsl::compile directly because the include handler has to be passed in the options.
TEST(Realistic2, IncludedHeaders) {
    // The options keep a pointer to this object, so it must stay alive through both compiles
    // below.
    Headers headers;
    hlsl::Options o;
    o.profile = "ps_2_0";
    o.include = &headers;
    const char* src =
        "#include \"common.fxh\"\n#include \"lights.fxh\"\n#include \"common.fxh\"\n#include \"lights.fxh\"\n"
        "float4 main(float4 c : COLOR0) : COLOR { return float4(lit_by(c).xy, kLine, __LINE__); }\n";
    hlsl::Result r = hlsl::compile(src, "test.hlsl", o);
    ASSERT_TRUE(r.ok) << r.messages;
    // The helper's result type is filled in by hand so that run and listing style helpers can take
    // it. No constant table is set, as this shader has no uniforms to look up.
    Compiled k;
    k.result = r;
    std::string why;
    // The length is passed in bytes, four for each word of code. Validation also fills k.program,
    // so it has to come before run.
    ASSERT_EQ(sm2::validate(r.code.data(), r.code.size() * 4, &why, &k.program), S_OK) << why;
    sm2::Inputs in;
    in.v[0] = {0.25f, 0.5f, 0, 0};
    sm2::Outputs out = run(k, in);
    // Both headers take part in the result: 0.25 * 2 + 1 = 1.5 and 0.5 * 2 + 1 = 2. The 4 is the
    // line inside lights.fxh, and the 5 shows that numbering returns to the including file
    // afterwards.
    EXPECT_TRUE(near4(f4(out.color[0]), {1.5f, 2, 4, 5}));

    // An error inside a header must carry the header's name and its own line, not the position of
    // the #include.
    hlsl::Result bad = hlsl::compile(
        "#include \"broken.fxh\"\nfloat4 main(float4 c : COLOR0) : COLOR { return broken(c); }\n", "test.hlsl", o);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.messages.substr(0, bad.messages.find('\n')), "broken.fxh(3,14): error X3004: undeclared identifier 'missing'");
}

// Each intrinsic on a literal, which the compiler folds, and on the same value from a uniform,
// which runs as instructions: both give what the language defines.
TEST(Realistic2, FoldedAndRunTimeIntrinsicsAgree) {
    // Pairs an HLSL expression with a C++ function that gives the expected value. The function is
    // evaluated on the CPU, apart from both the folded and the run-time result.
    struct Fn {
        // May hold the mark several times, as the faceforward row does; all of them receive the
        // same argument.
        const char* hlsl;  // $ is the argument
        std::function<float(float)> want;
    } fns[] = {
        {"frac($)", [](float x) { return x - std::floor(x); }},
        {"floor($)", [](float x) { return std::floor(x); }},
        {"ceil($)", [](float x) { return std::ceil(x); }},
        {"trunc($)", [](float x) { return std::trunc(x); }},
        {"sign($)", [](float x) { return float((x > 0) - (x < 0)); }},
        {"abs($)", [](float x) { return std::fabs(x); }},
        {"saturate($)", [](float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); }},
        {"sqrt(abs($))", [](float x) { return std::sqrt(std::fabs(x)); }},
        {"rsqrt(abs($))", [](float x) { return 1 / std::sqrt(std::fabs(x)); }},
        {"exp($)", [](float x) { return std::exp(x); }},
        {"exp2($)", [](float x) { return std::exp2(x); }},
        {"log(abs($))", [](float x) { return std::log(std::fabs(x)); }},
        {"log2(abs($))", [](float x) { return std::log2(std::fabs(x)); }},
        {"log10(abs($))", [](float x) { return std::log10(std::fabs(x)); }},
        {"sin($)", [](float x) { return std::sin(x); }},
        {"cos($)", [](float x) { return std::cos(x); }},
        {"tan($)", [](float x) { return std::tan(x); }},
        {"asin($ / 4.0)", [](float x) { return std::asin(x / 4); }},
        {"acos($ / 4.0)", [](float x) { return std::acos(x / 4); }},
        {"atan($)", [](float x) { return std::atan(x); }},
        {"sinh($)", [](float x) { return std::sinh(x); }},
        {"cosh($)", [](float x) { return std::cosh(x); }},
        {"tanh($)", [](float x) { return std::tanh(x); }},
        {"degrees($)", [](float x) { return x * 57.29577951f; }},
        {"radians($)", [](float x) { return x * 0.01745329252f; }},
        {"fmod($, 0.4)", [](float x) { return std::fmod(x, 0.4f); }},
        {"fmod(0.9, $)", [](float x) { return std::fmod(0.9f, x); }},
        {"$ % 0.4", [](float x) { return std::fmod(x, 0.4f); }},
        {"pow(abs($), 1.5)", [](float x) { return std::pow(std::fabs(x), 1.5f); }},
        {"atan2($, 0.3)", [](float x) { return std::atan2(x, 0.3f); }},
        {"atan2(0.3, $)", [](float x) { return std::atan2(0.3f, x); }},
        {"step($, -1)", [](float x) { return -1 >= x ? 1.0f : 0.0f; }},
        {"smoothstep(-2, 0.5, $)", [](float x) {
             // The position of x between the edges -2 and 0.5, limited to 0..1 before the cubic is
             // applied; x = -3.4 gives 0 and x = 3 gives 1.
             float u = std::fmin(std::fmax((x + 2) / 2.5f, 0.0f), 1.0f);
             return u * u * (3 - 2 * u);
         }},
        {"lerp(1, 3, $)", [](float x) { return 1 + 2 * x; }},
        {"ldexp($, 3)", [](float x) { return x * 8; }},
        {"modf($, ip) + ip * 10", [](float x) { return std::fmod(x, 1.0f) + std::trunc(x) * 10; }},
        {"frexp($, ip) + ip * 10", [](float x) {
             // std::frexp returns a mantissa whose size is in [0.5, 1) and carries the sign; the
             // exponent is weighted by 10 to fit both into one number.
             int e;
             float m = std::frexp(x, &e);
             return m + e * 10.0f;
         }},
        {"lit($, 0.5, 2).y + lit($, 0.5, 2).z * 10", [](float x) { return std::fmax(x, 0.0f) + (x < 0 ? 0 : 2.5f); }},
        {"length(float2($, 1))", [](float x) { return std::sqrt(x * x + 1); }},
        {"normalize(float2($, 1)).x", [](float x) { return x / std::sqrt(x * x + 1); }},
        {"distance($, 2)", [](float x) { return std::fabs(x - 2); }},
        {"reflect(float2($, 1), float2(0, 1)).y", [](float) { return -1.0f; }},
        {"refract(float2(0.6, -0.8), float2(0, 1), abs($)).y", [](float x) {
             // The refraction formula for the incident vector (0.6, -0.8) and normal (0, 1): their
             // dot product is -0.8 and its square 0.64. With a ratio of 1, k is 0.64 and y comes
             // back as -0.8, the ray unbent.
             float eta = std::fabs(x), k = 1 - eta * eta * (1 - 0.64f);
             // A negative k is total internal reflection, where refract returns zero; this also
             // keeps the square root away from negative input.
             return k < 0 ? 0.0f : eta * -0.8f - (eta * -0.8f + std::sqrt(k));
         }},
        {"faceforward(float2(0, 1), float2($, $), float2(1, 0)).y", [](float x) { return x < 0 ? 1.0f : -1.0f; }},
        {"round($)", [](float x) { return std::floor(x + 0.5f); }},
        {"(float)(int)$", [](float x) { return std::trunc(x); }},
        {"(int)$ / 2", [](float x) { return float(int(x) / 2); }},
        {"(int)$ % 2", [](float x) { return float(int(x) % 2); }},
    };
    // Uniform expressions beside the literal values they hold.
    const std::pair<const char*, float> values[] = {
        {"neg", NEG}, {"s", S}, {"a.y", A[1]}, {"b.z", B[2]}, {"(neg * 2)", NEG * 2}, {"a.w", A[3]},
        {"a.x", A[0]}, {"-b.x", -B[0]}, {"(b.x + 1)", B[0] + 1}, {"-a.x", -A[0]}};
    // Collects one Snippet for each pairing of a function and a value, to be run together at the
    // end.
    std::vector<Snippet> rows;
    std::vector<std::string> text;
    // The rows keep c_str() pointers into these strings. Growing the vector would move the
    // strings, and a short one holds its characters inside the object, so its pointer would
    // dangle. Reserving two strings for each pairing, a name and a body, rules out any
    // reallocation; pushing more strings per pairing means raising this figure.
    text.reserve(std::size(fns) * std::size(values) * 2);
    for (const Fn& f : fns)
        for (const auto& [uniform, v] : values) {
            // Replaces each mark by the argument in parentheses, so a cast or an operator applies
            // to the whole of it: (int)$ with neg * 2 must truncate the product, and a literal
            // -1.7 keeps its sign together.
            auto with = [&](const std::string& arg) {
                std::string s = f.hlsl, out;
                for (char c : s) out += c == '$' ? "(" + arg + ")" : std::string(1, c);
                return out;
            };
            char lit[32];
            // Nine significant digits are enough to read back the same float, so the literal and
            // the uniform hold equal values. A whole number such as 3 prints without a point and
            // so also enters the expression as an integer literal.
            snprintf(lit, sizeof lit, "%.9g", v);
            text.push_back(std::string(f.hlsl) + " of " + lit);
            // x takes the literal and y the uniform expression, so one shader gives both results.
            // ip is declared in every body because the modf and frexp rows write to it.
            text.push_back("float ip; float x = " + with(lit) + "; float y = " + with(uniform) +
                           "; return float4(x, y, 0, 0);");
            // One expected value stands for both components, so folded and run-time results are
            // each held to it and thereby to each other.
            float w = f.want(v);
            // The name was pushed second to last and the body last. The tolerance of 2e-3 is
            // shared by all functions in the table.
            rows.push_back({text[text.size() - 2].c_str(), "", text.back().c_str(), {w, w, 0, 0}, 2e-3f});
        }
    // Runs while text is still in scope, as the rows point into it.
    run_snippets(rows);
}

// A break or continue of the outer loop reaches the loops nested after it in the same
// iteration.
TEST(Realistic2, InnerLoopsAfterAnOuterBreak) {
    // a[1] is the first negative component. The break lets only i = 0 reach the inner loop, for 2;
    // the continue skips i = 1 alone and lets i = 0 and i = 2 through, for 4. In the array row
    // a[2] is the first above 1, so each element of t is raised twice.
    run_snippets({
        {"an inner loop after a run-time break", "",
         "float r = 0; for (int i = 0; i < 3; i++) { if (a[i] < 0) break; for (int j = 0; j < 2; j++) r += 1; } return r;",
         all4(2)},
        {"an inner loop after a run-time continue", "",
         "float r = 0; for (int i = 0; i < 3; i++) { if (a[i] < 0) continue; for (int j = 0; j < 2; j++) r += 1; } return r;",
         all4(4)},
        {"an inner loop after a run-time return", "float f() { float r = 0; for (int i = 0; i < 3; i++) { if (a[i] < 0) return r; for (int j = 0; j < 2; j++) r += 1; } return -1; }",
         "return f();", all4(2)},
        {"a discard-free inner loop writing an array after a break", "",
         "float4 t = 0; for (int i = 0; i < 4; i++) { if (a[i] > 1) break; for (int j = 0; j < 4; j++) t[j] += 1; } return t;",
         all4(2)},
    });
}

// A uniform array of structs holding a matrix, read at run-time indices in a vertex shader as
// skinning code does, and through index arithmetic on an int uniform.
TEST(Realistic2, UniformStructArrayWithMatrices) {
    // Each bone takes four registers: three for the columns of the 4x3 and one for the tint. The
    // weights 1, 10 and 100 on the tints show which element each index expression picked.
    const char* src = R"(
struct Bone { float4x3 m; float4 tint; };
Bone bones[3];
int base;
float4 main(float4 p : POSITION, float4 w : BLENDWEIGHT) : POSITION
{
    int i = (int)(w.x * 3);
    float3 q = mul(float4(p.xyz, 1), bones[i].m);
    return float4(q, 0) + bones[base + 1].tint + bones[2 - base].tint * 10 + bones[i].tint * 100;
}
)";
    Compiled k = compile(src, "vs_2_0");
    ASSERT_TRUE(k.ok) << k.result.messages;
    // The bones are written to registers directly below, so the test needs their start index and
    // stops if the table lacks the name.
    const sm2::ConstantInfo* c = find(k.table, "bones");
    ASSERT_TRUE(c != nullptr);
    const sm2::ConstantInfo* bc = find(k.table, "base");
    ASSERT_TRUE(bc != nullptr);
    // Indexed by element, row and column; the registers are filled from it in column order and the
    // expected product is computed from it.
    float mat[3][4][3];
    F4 tint[3];
    sm2::Inputs in;
    for (int e = 0; e < 3; ++e) {
        // Bones differ from one another by 1.75 in each entry, so reading a matrix from the wrong
        // element changes the transformed position.
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 3; ++col) mat[e][r][col] = float(e * 7 + r * 3 + col) * 0.25f - 2;
        // x, y and z vary with the element while w stays 1, so the expected w is 1 + 10 + 100 =
        // 111 for each index.
        tint[e] = {float(e + 1), float(e * 2), 0.5f * e, 1};
        // Column-major: each column of the 4x3 in a register, then the tint.
        for (int col = 0; col < 3; ++col)
            for (int r = 0; r < 4; ++r) in.c[c->index + e * 4 + col][r] = mat[e][r][col];
        // The tint follows the three matrix columns; for element 2 it is register index + 11.
        for (int x = 0; x < 4; ++x) in.c[c->index + e * 4 + 3][x] = tint[e][x];
    }
    // An int uniform used in index arithmetic may be assigned a float register, so the table's
    // register set decides where the 1 goes. With base = 1 the shader reads bones[2] and bones[1].
    if (bc->set == sm2::RegisterSet::Int4)
        in.i[bc->index][0] = 1;
    else
        in.c[bc->index][0] = 1;
    // w is 1 because the shader replaces it by a literal 1, while the expected product below uses
    // p[3].
    const F4 p{0.5f, -1, 2, 1};
    in.v[0] = {p[0], p[1], p[2], p[3]};
    // The three weights give 0.3, 1.5 and 2.7 after the multiplication, which truncate to bones 0,
    // 1 and 2.
    for (float wx : {0.1f, 0.5f, 0.9f}) {
        int bi = int(wx * 3);
        SCOPED_TRACE(bi);
        // BLENDWEIGHT's register: whichever input the declaration gives it.
        for (int r = 1; r < 16; ++r) in.v[r] = {wx, 0, 0, 0};
        // Starts at zero for the summing; the w component stays zero here, as the shader appends 0
        // to the three-component product.
        F4 want{};
        for (int col = 0; col < 3; ++col)
            for (int r = 0; r < 4; ++r) want[col] += p[r] * mat[bi][r][col];
        // Same order as the shader with base = 1: bones[base + 1], then bones[2 - base] times 10,
        // then the bone chosen by the weight times 100.
        want = want + tint[2] + tint[1] * 10 + tint[bi] * 100;
        sm2::Outputs o = run(k, in);
        EXPECT_TRUE(near4(f4(o.pos), want, 1e-4f)) << listing(k);
    }
}

// A discard in the iterations after a run-time break kills only pixels that had not broken.
TEST(Realistic2, KillsAfterARunTimeBreak) {
    // The counter steps before the kill test, so t.w is compared with 1, 2 and 3, not with 0, 1
    // and 2.
    Compiled k = compile(
        "float4 main(float4 t : TEXCOORD0) : COLOR {\n  int i = 0;\n  while (i < 3) {\n    if (t[i] > 0.5) break;\n"
        "    i++;\n    if (t.w < i) discard;\n  }\n  return float4(i, 0, 0, 1);\n}\n",
        "ps_2_0");
    ASSERT_TRUE(k.ok) << k.result.messages;
    // The first pixel breaks at once, so its t.w of 0 is not tested. The second reaches i = 1 and
    // dies, as 0.5 < 1. The third breaks at i = 2 with a t.w too large to kill. The last passes
    // 1.5 < 1 and breaks at i = 1; had the next iteration still acted, 1.5 < 2 would have killed
    // it.
    struct Row {
        F4 t;
        bool killed;
        // The counter's value at the break, returned in red; not compared for a killed pixel.
        float i;
    } rows[] = {
        {{0.7f, 0, 0, 0}, false, 0},
        {{0.1f, 0.7f, 0, 0.5f}, true, 0},
        {{0.1f, 0.2f, 0.9f, 5}, false, 2},
        {{0.1f, 0.9f, 0, 1.5f}, false, 1},
    };
    for (const Row& r : rows) {
        // t.w is different in each row, so it identifies the row in a failure message.
        SCOPED_TRACE(r.t[3]);
        sm2::Inputs in;
        for (int c = 0; c < 4; ++c) in.t[0][c] = r.t[c];
        sm2::Outputs o = run(k, in);
        EXPECT_EQ(o.killed, r.killed) << listing(k);
        if (!r.killed) {
            EXPECT_TRUE(near4(f4(o.color[0]), {r.i, 0, 0, 1}));
        }
    }
}

}  // namespace
