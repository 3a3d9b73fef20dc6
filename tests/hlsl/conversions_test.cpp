// Conversions, initialiser lists, overloads, out arguments and matrix packing, run in the
// reference interpreter in both profiles; the constant table that packing gives; and the
// programs of this area that the classic compiler rejects, with its code and position.
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "hlsl_test_util.h"
#include "scratch.h"

namespace {

using namespace hlsl_test;

// a = (1, 2, 3, 4), b = (5, 6, 7, 8); m is 1..16 row by row (m[r][c] = 4r + c + 1).
const char* const kPrelude = R"(
uniform float4 a;
uniform float4 b;
uniform float4x4 m;
)";

// One row of a table that check_cases runs as a vertex and as a pixel shader. The last two members
// have defaults, so a row can stop after want, but a row that needs flags must also fill helpers
// because the list is positional.
struct Case {
    const char* name;
    // The choice between the two forms is a plain text search in program(). A bare "a.x" becomes
    // "return a.x;", while text with "return" anywhere in it is pasted as it stands and must bring
    // its own semicolons.
    const char* code;     // an expression of the result, or statements with a return
    F4 want;
    const char* helpers = "";  // declarations before the entry
    // Handed to compile() unchanged. A flag that alters packing or const rules therefore applies
    // to the whole program, the shared uniforms included.
    uint32_t flags = 0;
};

// Builds the whole source text for one profile. The two versions of a case differ only in the
// semantic of the result, so a difference between their outcomes comes from the profile and not
// from the program.
std::string program(const Case& c, bool ps) {
    // The search does not parse: a helper containing "return" has no influence, because only
    // c.code is looked at.
    std::string body = std::string(c.code).find("return") != std::string::npos ? std::string(c.code)
                                                                              : "return " + std::string(c.code) + ";";
    // The newline before main ends the helpers' last line, which keeps main apart from a directive
    // or a line comment that might stand there. The semantic picked here must agree with the
    // output that check_cases reads, COLOR for color[0] and POSITION for pos.
    return std::string(kPrelude) + c.helpers + "\nfloat4 main() : " + (ps ? "COLOR" : "POSITION") + " {\n" + body +
           "\n}\n";
}

// Compiles and runs each case in both profiles with the same uniform values, so the expected
// vectors in the tables can be worked out by hand from a, b and m. A failure is reported with the
// case name and profile and does not stop the cases after it.
void check_cases(const std::vector<Case>& cases) {
    // Sixteen values in row order: element 4r + c holds 4r + c + 1, so m[2] reads (9, 10, 11, 12).
    // Being unsymmetric, the matrix shows up a mix-up of rows and columns.
    std::vector<float> mv(16);
    for (int i = 0; i < 16; ++i) mv[i] = float(i + 1);
    for (const Case& c : cases) {
        for (bool ps : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ps ? " (ps_2_0)" : " (vs_2_0)"));
            Compiled k = compile(program(c, ps), ps ? "ps_2_0" : "vs_2_0", {}, "main", c.flags);
            EXPECT_TRUE(k.ok) << k.result.messages;
            // Without a compiled program there is nothing to run. Going on to the next profile,
            // where an ASSERT would leave the function, keeps one bad case from hiding the others.
            if (!k.ok) continue;
            // A new set of inputs for each run, so nothing carries over from the case or profile
            // before. This matters most for the programs that write to their uniforms.
            sm2::Inputs in;
            set(in, k.table, "a", {1, 2, 3, 4});
            set(in, k.table, "b", {5, 6, 7, 8});
            set(in, k.table, "m", mv);
            sm2::Outputs out = run(k, in);
            // The result sits in a different output for each profile. The listing is added to a
            // failure so that the generated instructions can be read beside the wrong value.
            EXPECT_TRUE(near4(f4(ps ? out.color[0] : out.pos), c.want)) << listing(k);
        }
    }
}

// A cast lines up the components of source and target in order, matrices row by row and structs
// member by member, and drops the surplus. Matrix to smaller matrix is different: it keeps the
// upper-left corner. So (float3x3)m has t[2] = (9, 10, 11) and t[1].z = 7, where taking the first
// nine values in order would give t[2] = (7, 8, 9).
TEST(Conversions, CastsGoComponentByComponent) {
    // S splits its four components 1 + 3 and P its three 2 + 1, so a cast between them has to
    // cross member borders. (S)b is x = 5, y = (6, 7, 8); casting that to P gives p = (5, 6), q =
    // 7 and drops the 8.
    const char* st = "struct S { float x; float3 y; }; struct P { float2 p; float q; };";
    // Components going into an int are cut toward zero, each by the type of the place it lands in.
    // With b.x * 0.3 = 1.5 and -b.y * 0.3 = -1.8 the int array holds 1 and -1. For struct I, a *
    // 1.75 = (1.75, 3.5, 5.25, 7) gives n = 1 while f and b keep 3.5 and 5.25. Negative values are
    // there to tell truncation from rounding down.
    check_cases({
        {"matrix to vector", "float2x2 q = float2x2(a); return (float4)q;", {1, 2, 3, 4}},
        {"vector to matrix, by rows", "float2x2 q = (float2x2)a; return float4(q[0], q[1]);", {1, 2, 3, 4}},
        {"vector to matrix without a cast", "float2x2 q = a; return float4(q[1], q[0]);", {3, 4, 1, 2}},
        {"matrix to vector without a cast", "float2x2 q = float2x2(a); float4 v = q; return v;", {1, 2, 3, 4}},
        {"one-row matrix and vector", "float1x4 r = a; float4x1 c = b; return (float4)r + (float4)c;", {6, 8, 10, 12}},
        {"one-row matrix to a shorter vector (chosen)", "float1x4 r = a; float3 v = r; float4x1 c = b; float2 w = c; return float4(v.zy, w);",
         {3, 2, 5, 6}},
        {"vector to a shorter one-column matrix (chosen)", "float3x1 c = a; float1x2 r = b; return float4(c._m20, c._m00, r._m01, 0);",
         {3, 1, 6, 0}},
        {"one-component conditions", "float1 f = a.x; float1x1 g = 8; float r = 0; if (f) r += 1; while (g > 6) g -= 1; return float4(r, g, 0, 0);",
         {1, 6, 0, 0}},
        {"vector to a matrix parameter", "return f(a);", {1, 2, 3, 4}, "float4 f(float2x2 q) { return float4(q[0], q[1]); }"},
        {"upper-left corner of a matrix", "float3x3 t = (float3x3)m; return float4(t[2], t[1].z);", {9, 10, 11, 7}},
        {"struct from zero", "S s = (S)0; return float4(s.x, s.y);", {0, 0, 0, 0}, st},
        {"struct from a scalar", "S s = (S)a.y; return float4(s.y, s.x);", {2, 2, 2, 2}, st},
        {"struct from a vector", "S s = (S)b; return float4(s.y, s.x);", {6, 7, 8, 5}, st},
        {"vector from a struct", "S s = {a.x, a.yzw}; return (float4)s;", {1, 2, 3, 4}, st},
        {"struct to a struct of the same layout", "S s = {a.w, b.xyz}; P t = (P)s; return float4(t.p, t.q, 0);",
         {4, 5, 6, 0}, st},
        {"struct into a struct of fewer components", "S s = (S)b; P t = (P)s; return float4(t.q, t.p, 1);",
         {7, 5, 6, 1}, st},
        {"struct from a matrix", "S s = (S)(float2x2)m; return float4(s.y, s.x);", {2, 5, 6, 1}, st},
        {"array to vector", "float r[4] = {b.w, 2, 3, 4}; return (float4)r;", {8, 2, 3, 4}},
        {"int array from a float array", "float r[2] = {b.x * 0.3, -b.y * 0.3}; int i[2] = r; return float4(i[0], i[1], 0, 0);",
         {1, -1, 0, 0}},
        {"array cast flattens", "float2 r[2] = {a.xy, b.xy}; float q[2] = (float[2])r; return float4(q[0], q[1], 0, 0);",
         {1, 2, 0, 0}},
        {"vector to array", "float r[3] = (float[3])b; return float4(r[2], r[1], r[0], 0);", {7, 6, 5, 0}},
        {"struct members take their own types", "I i = (I)(a * 1.75); return float4(i.n, i.f, i.b, 0);",
         {1, 3.5f, 5.25f, 0}, "struct I { int n; float f; float b; };"},
        {"struct with an int member from a struct", "P p = {a.xy * 1.5, 2.5}; J j = (J)p; return float4(j.n, j.v, 0);",
         {1, 3, 2.5f, 0}, "struct P { float2 p; float q; }; struct J { int n; float2 v; };"},
    });
}

// The items of a list are spread into single components and dealt out to the target in order;
// inner braces do not change the order. For {{1, a.xy}, {b.w, 5, 6}} the first struct gets 1 and
// (1, 2), the second 8 and (5, 6). The returns often swap members or rows so that a wrong split
// cannot pass unnoticed.
TEST(Conversions, InitialiserListsFlatten) {
    // Two kinds of row need arithmetic. In the 3x3 the eighth item, a.w * 2 = 8, lands in row 2,
    // column 1, which q[2][1] and the zero-based _m21 both name, while the one-based _33 names the
    // last element. For int targets -a.z * 1.5 = -4.5 becomes -4 and a.y * 4.1 = 8.2 becomes 8;
    // for bool any nonzero value such as 0.25 becomes 1.
    check_cases({
        {"struct", "S s = {1, 2, float2(3, a.w)}; return float4(s.x, s.y, s.z);", {1, 2, 3, 4},
         "struct S { float x; float y; float2 z; };"},
        {"matrix from vectors", "float2x2 q = {a.xy, a.zw}; return float4(q[1], q[0]);", {3, 4, 1, 2}},
        {"nested braces", "float2 r[2] = {{1, 2}, {3, a.w}}; return float4(r[1], r[0]);", {3, 4, 1, 2}},
        {"multi-level", "float4 v = {{1, 2}, {3, {a.w}}}; return v;", {1, 2, 3, 4}},
        {"array of structs", "S s[2] = {{1, a.xy}, {b.w, 5, 6}}; return float4(s[1].y, s[0].x, s[1].x);",
         {5, 6, 1, 8}, "struct S { float x; float2 y; };"},
        {"structs and matrices as items", "S s = {b.x, b.yz}; S t[2] = {s, {a.x, (float2)(float2x1)a.zw}};"
                                         "return float4(t[0].y, t[1].y);", {6, 7, 3, 4}, "struct S { float x; float2 y; };"},
        {"the eighth element of a 3x3", "float3x3 q = {1, 2, 3, 4, 5, 6, 7, a.w * 2, 9}; return float4(q[2][1], q._m21, q[1].x, q._33);",
         {8, 8, 4, 9}},
        {"int components truncate", "int2 i = {2.7, a.y * 4.1}; return float4(i, -1.5 * a.x, 0);", {2, 8, -1.5f, 0}},
        {"int array truncates", "int r[3] = {1.5, -a.z * 1.5, 3.9}; return float4(r[0], r[1], r[2], 0);", {1, -4, 3, 0}},
        {"int member of a struct", "K k = {a.y * 1.6, a.y * 1.6}; return float4(k.n, k.f, 0, 0);", {3, 3.2f, 0, 0},
         "struct K { int n; float f; };"},
        {"bools", "bool3 t = {a.x - 1, 0.25, b.y}; return float4(t, 0);", {0, 1, 1, 0}},
        {"static const table", "return float4(kTaps[1], kWeights[2], kCount);", {3, 4, 2, 2},
         "static const float2 kTaps[2] = {{1, 2}, {3, 4}}; static const float kWeights[3] = {0.5, 0.25, 2}; static const int kCount = 2.9;"},
    });
}

// The candidate overloads give different results for the same argument, mostly plain constants, so
// the returned number tells which one was called. Rows marked as chosen fix a ranking this
// compiler settled on; changing the ranking means changing them knowingly.
TEST(Conversions, CallsPickTheClosestOverload) {
    // The lerp row calls both functions in one expression. The user's version returns x + y, so
    // the float3 call gives (6, 8, 10); the scalar call fits the intrinsic as it is and gives (1 +
    // 5) / 2 = 3, where the user's version would have given 6. The nine taps sum a * i for i from
    // 0 to 8, which is a * 36.
    check_cases({
        {"exact shape first", "return f(a.x) + f(a.xy).xyxy;", {11, 21, 11, 21},
         "float4 f(float x) { return x; } float2 f(float2 x) { return x * 10; }"},
        {"int literal prefers the int overload", "return float4(f(2), f(2.0), f(a.x), f(2u));", {1, 2, 2, 1},
         "float f(int x) { return 1; } float f(float x) { return 2; }"},
        {"a shape change beats a truncation (chosen ranking)", "return f(b.xyz);", {1, 1, 1, 1},
         "float4 f(float3x1 x) { return 1; } float4 f(float2 x) { return 2; }"},
        {"same count beats a broadcast (chosen ranking)", "return f(a.x);", {3, 3, 3, 3},
         "float4 f(float1 x) { return 3; } float4 f(float2 x) { return 4; }"},
        {"user lerp hides the intrinsic unless only the intrinsic takes the arguments as they are (chosen)", "return float4(lerp(a.xyz, b.xyz, 0.5), lerp(a.x, b.x, 0.5));",
         {6, 8, 10, 3}, "float3 lerp(float3 x, float3 y, float s) { return x + y; }"},
        {"a helper named tex2D", "return tex2D(a.xy);", {1, 2, 0, 1}, "float4 tex2D(float2 uv) { return float4(uv, 0, 1); }"},
        {"a tex2D of the intrinsic's own form", "return tex2D(img, a.xy);", {1, 2, 1, 1},
         "sampler2D img; float4 tex2D(sampler2D s, float2 uv) { return float4(uv, 1, 1); }"},
        {"array parameter", "float4 t[3] = {a, b, a}; return f(t);", {7, 10, 13, 16},
         "float4 f(float4 taps[3]) { return taps[0] + taps[1] + taps[2]; }"},
        {"nine taps", "float4 t[9]; for (int i = 0; i < 9; i++) t[i] = a * i; return blur(t);", {36, 72, 108, 144},
         "float4 blur(float4 taps[9]) { float4 s = 0; for (int i = 0; i < 9; i++) s += taps[i]; return s; }"},
    });
}

// The parameter is a variable of its own type; on return its value is converted to the type of the
// argument and stored through the argument's mask or index. Components outside the mask must keep
// their old values, which is why r starts as b or a in the masked rows.
TEST(Conversions, OutArgumentsConvertOnTheWayOut) {
    // The conversion back truncates: a.y * 1.4 = 2.8 is stored in the int as 2, and 3 * 1.5 = 4.5
    // as 4. With r.zyx the order has to be honoured both ways: o starts as (3, 2, 1), becomes (4,
    // 3, 2) and is written to z, y and x, leaving r = (2, 3, 4, 4).
    check_cases({
        {"out float2 into a mask", "float4 r = b; f(r.xy); return r;", {1, 2, 7, 8}, "void f(out float2 o) { o = float2(1, 2); }"},
        {"out float2 into the middle", "float4 r = b; f(r.yz); return r;", {5, 1, 2, 8}, "void f(out float2 o) { o = float2(1, 2); }"},
        {"out float4 into a float3", "float3 r = 9; f(r); return float4(r, 0);", {1, 2, 3, 0},
         "void f(out float4 o) { o = float4(a.xyz, 4); }"},
        {"out float into an int", "int n = 0; f(n); return float4(n, 0, 0, 0);", {2, 0, 0, 0}, "void f(out float o) { o = a.y * 1.4; }"},
        {"inout float into an int", "int n = 3; f(n); return float4(n, 0, 0, 0);", {4, 0, 0, 0}, "void f(inout float o) { o = o * 1.5; }"},
        {"inout float3 into a mask", "float4 r = a; f(r.zyx); return r;", {2, 3, 4, 4}, "void f(inout float3 o) { o += 1; }"},
        {"out float into an array element", "float r[2] = {b.x, b.y}; f(r[1]); return float4(r[0], r[1], 0, 0);", {5, 9, 0, 0},
         "void f(out float o) { o = 9; }"},
    });
}

// Matrix packing decides the constant table's class for a matrix and which registers hold
// which of its components; the code must read what the table says.
TEST(Conversions, MatrixPackingFollowsPragmaTypedefAndQualifiers) {
    using sm2::ParamClass;
    // One way of declaring w and the class the table must then report. The product itself does not
    // depend on the packing, so no expected vector is stored here.
    struct Row {
        const char* name;
        const char* source;  // declares a float4x4 uniform w used by mul(a, w)
        // MatrixRows means a register holds a row of the matrix, MatrixColumns that it holds a
        // column.
        ParamClass cls;
        // Bit 3, set in some rows, makes row-major the default for matrices that say nothing else.
        uint32_t flags = 0;
    };
    const Row rows[] = {
        {"default", "float4x4 w;", ParamClass::MatrixColumns},
        {"pragma row_major", "#pragma pack_matrix(row_major)\nfloat4x4 w;", ParamClass::MatrixRows},
        {"pragma back to column_major", "#pragma pack_matrix(row_major)\n#pragma pack_matrix(column_major)\nfloat4x4 w;",
         ParamClass::MatrixColumns},
        {"flag", "float4x4 w;", ParamClass::MatrixRows, 1u << 3},
        {"pragma over the flag", "#pragma pack_matrix(column_major)\nfloat4x4 w;", ParamClass::MatrixColumns, 1u << 3},
        {"qualifier over the pragma", "#pragma pack_matrix(row_major)\ncolumn_major float4x4 w;", ParamClass::MatrixColumns},
        {"qualifier over the typedef (chosen)", "typedef row_major float4x4 RMat;\ncolumn_major RMat w;", ParamClass::MatrixColumns},
        {"typedef", "typedef row_major float4x4 RMat;\nRMat w;", ParamClass::MatrixRows},
        {"typedef over the flag", "typedef column_major float4x4 CMat;\nCMat w;", ParamClass::MatrixColumns, 1u << 3},
        {"typedef of a typedef", "typedef row_major float4x4 RMat;\ntypedef RMat World;\nWorld w;", ParamClass::MatrixRows},
        {"typedef keeps its packing after the pragma", "typedef row_major float4x4 RMat;\n#pragma pack_matrix(column_major)\nRMat w;",
         ParamClass::MatrixRows},
        {"entry parameter", "#pragma pack_matrix(row_major)\n", ParamClass::MatrixRows},
    };
    std::vector<float> w(16);
    // The integer division i / 4 is the row number. The values make w differ from its transpose:
    // w[0][1] is 1 and w[1][0] is 4 - 1.5 = 2.5. The first component of mul(a, w) is -5, but 20 if
    // rows and columns were swapped, so code that disagrees with the table is caught.
    for (int i = 0; i < 16; ++i) w[i] = float(i % 5) - 1.5f * float(i / 4);
    for (const Row& r : rows) {
        for (bool ps : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (ps ? " (ps_2_0)" : " (vs_2_0)"));
            // The row is recognised by its name, so renaming it in the table without changing this
            // text would leave w undeclared.
            bool param = std::string(r.name) == "entry parameter";
            std::string src = std::string(r.source) + "\nuniform float4 a;\nfloat4 main(" + (param ? "uniform float4x4 w" : "") +
                              ") : " + (ps ? "COLOR" : "POSITION") + " { return mul(a, w); }\n";
            Compiled c = compile(src, ps ? "ps_2_0" : "vs_2_0", {}, "main", r.flags);
            // An ASSERT leaves the whole test, so the rows after a failing one are not run.
            ASSERT_TRUE(c.ok) << c.result.messages;
            const char* name = param ? "$w" : "w";  // the table names entry parameters with a '$'
            const sm2::ConstantInfo* info = find(c.table, name);
            // The lookup gives a null pointer for a name the table lacks, and the next line reads
            // through it, so the test has to stop here.
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->type.cls, r.cls);
            sm2::Inputs in;
            set(in, c.table, "a", {1, 2, 3, 4});
            set(in, c.table, name, w);
            // The row vector (1, 2, 3, 4) times w, worked out from the row-ordered values alone:
            // want[col] is the sum of (k + 1) * w[k][col]. It is the same for all packings, since
            // packing moves components between registers and leaves the value of the matrix
            // unchanged.
            F4 want{};
            for (int col = 0; col < 4; ++col)
                for (int k = 0; k < 4; ++k) want[col] += float(k + 1) * w[k * 4 + col];
            sm2::Outputs out = run(c, in);
            EXPECT_TRUE(near4(f4(ps ? out.color[0] : out.pos), want)) << listing(c);
        }
    }
}

// Struct members keep the packing in force where the struct is defined; arrays of a
// typedef'd matrix take a register per row of each element.
TEST(Conversions, MatrixPackingOfMembersAndArrays) {
    // Here the registers are given and the matrix follows from them, the reverse of the test
    // above. This pins down which register holds which components, even if the table and the code
    // were wrong in the same way.
    struct Row {
        const char* name;
        const char* source;
        // Loaded as they are, with no help from the table. Unused components are written as 0.
        std::vector<F4> regs;  // c0, c1, ...
        F4 want;
    };
    // The same register contents mean different matrices. In the second row c0 and c1 are the rows
    // of m, but c2 and c3 are the columns of n, so n[0] = (1, 3) and n[1] = (2, 4); m plus ten
    // times n gives (11, 32, 23, 44). Likewise bones[1] in c2 and c3 reads (5, 6, 7, 8) as rows
    // and (5, 7, 6, 8) as columns.
    const Row rows[] = {
        {"member keeps the pragma of its struct (chosen)",
         "#pragma pack_matrix(row_major)\nstruct L { float2x2 m; float4 c; };\n#pragma pack_matrix(column_major)\nL l;\n"
         "float4 f() { return float4(l.m[0], l.m[1]) + l.c; }",
         {{1, 2, 0, 0}, {3, 4, 0, 0}, {10, 20, 30, 40}}, {11, 22, 33, 44}},
        {"qualified member",
         "struct L { row_major float2x2 m; column_major float2x2 n; };\nL l;\n"
         "float4 f() { return float4(l.m[0], l.m[1]) + float4(l.n[0], l.n[1]) * 10; }",
         {{1, 2, 0, 0}, {3, 4, 0, 0}, {1, 2, 0, 0}, {3, 4, 0, 0}}, {11, 32, 23, 44}},
        {"typedef'd member", "typedef row_major float2x3 M23;\nstruct L { M23 m; };\nL l;\nfloat4 f() { return float4(l.m[1], l.m[0].z); }",
         {{1, 2, 3, 0}, {4, 5, 6, 0}}, {4, 5, 6, 3}},
        {"array of a typedef'd matrix",
         "typedef row_major float2x2 R;\nR bones[2];\nfloat4 f() { return float4(bones[1][0], bones[1][1]); }",
         {{1, 2, 0, 0}, {3, 4, 0, 0}, {5, 6, 0, 0}, {7, 8, 0, 0}}, {5, 6, 7, 8}},
        {"column-major array", "float2x2 bones[2];\nfloat4 f() { return float4(bones[1][0], bones[1][1]); }",
         {{1, 2, 0, 0}, {3, 4, 0, 0}, {5, 6, 0, 0}, {7, 8, 0, 0}}, {5, 7, 6, 8}},
    };
    for (const Row& r : rows) {
        for (bool ps : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (ps ? " (ps_2_0)" : " (vs_2_0)"));
            // Each row supplies f and its own uniform; only the entry is shared. f must return a
            // float4 and take no arguments.
            std::string src = std::string(r.source) + "\nfloat4 main() : " + (ps ? "COLOR" : "POSITION") + " { return f(); }\n";
            Compiled c = compile(src, ps ? "ps_2_0" : "vs_2_0");
            ASSERT_TRUE(c.ok) << c.result.messages;
            // The loop below counts registers from c0, which is right only if the single uniform
            // starts there. The size is asserted first because the next line indexes the first
            // entry.
            ASSERT_EQ(c.table.constants.size(), 1u);
            EXPECT_EQ(c.table.constants[0].index, 0u);
            sm2::Inputs in;
            // Registers beyond those listed are left as Inputs starts them, so a row has to list
            // each register its function reads.
            for (size_t i = 0; i < r.regs.size(); ++i)
                for (int k = 0; k < 4; ++k) in.c[i][k] = r.regs[i][k];
            sm2::Outputs out = run(c, in);
            EXPECT_TRUE(near4(f4(ps ? out.color[0] : out.pos), r.want)) << listing(c);
        }
    }
}

// Defaults in the table take the layout of their packing and the types of their places.
TEST(Conversions, DefaultsFollowPackingAndTypes) {
    // Only the table is examined here; the program is not run. The entry reads all five uniforms,
    // so that none of them is idle.
    Compiled c = compile(R"(
        typedef row_major float2x2 R;
        R r = {1, 2, 3, 4};
        float2x2 col = {1, 2, 3, 4};
        int k = 8.1;
        int2 k2 = {8.9, -2.5};
        struct S { int n; float2 v; } s = {7.9, 1.5, 2.5};
        float4 main() : COLOR { return float4(r[0], col[1]) + r[1].xyxy + k + k2.xyxy + s.n + s.v.xyxy; }
    )", "ps_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    // Copies the stored default bit for bit into floats, four bytes an element, without
    // converting. An integer default passes the checks below only if the table stores it as a
    // float: the bit pattern of the int 8 would not read back as 8.0. A name that is not found
    // gives an empty vector, which fails the comparison and avoids a null read.
    auto floats = [&](const char* name) {
        const sm2::ConstantInfo* info = find(c.table, name);
        std::vector<float> f(info ? info->default_value.size() : 0);
        if (info) std::memcpy(f.data(), info->default_value.data(), f.size() * 4);
        return f;
    };
    // Row-major: a register takes one row and is filled up with zeros to four components.
    EXPECT_EQ(floats("r"), (std::vector<float>{1, 2, 0, 0, 3, 4, 0, 0}));
    // The same initialiser in column-major order: the list is still read by rows, so the matrix is
    // (1, 2), (3, 4), and its registers hold the columns (1, 3) and (2, 4).
    EXPECT_EQ(floats("col"), (std::vector<float>{1, 3, 0, 0, 2, 4, 0, 0}));
    // The initialiser is cut to the declared int type before it is stored, so 8.1 is kept as 8.
    EXPECT_EQ(floats("k"), (std::vector<float>{8, 0, 0, 0}));
    // Truncation goes toward zero, so -2.5 becomes -2 and not -3.
    EXPECT_EQ(floats("k2"), (std::vector<float>{8, -2, 0, 0}));
    // A struct member starts a new register: n fills the first one alone, with 7.9 cut to 7, and v
    // begins the second with its fractions kept.
    EXPECT_EQ(floats("s"), (std::vector<float>{7, 0, 0, 0, 1.5f, 2.5f, 0, 0}));
}

// Local and static matrices accept a packing, which changes nothing in their values.
TEST(Conversions, PackingOfLocalsChangesNoValue) {
    check_cases({
        {"local", "row_major float2x2 q = {a}; column_major float2x2 p = {b}; return float4(q[1], p[0]);", {3, 4, 5, 6}},
        {"static const", "return float4(kR[1], kC[0]);", {3, 4, 5, 6},
         "static const row_major float2x2 kR = {1, 2, 3, 4}; static const column_major float2x2 kC = {5, 6, 7, 8};"},
        {"static under the pragma", "return float4(mul(float2(1, 1), kR), kR._m01, kR._m10);", {4, 6, 2, 3},
         "#pragma pack_matrix(row_major)\nstatic float2x2 kR = {1, 2, 3, 4};"},
    });
}

// Under D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY the entry may write its globals: each run
// starts from the registers, and the writes are its own.
TEST(Conversions, CompatibilityModeLetsTheShaderWriteGlobals) {
    // The bit of the option named above. It goes in as the flags of a row, after the helpers, and
    // also to the last compile call of this test.
    const uint32_t compat = 1u << 12;
    // The rows cover where a write can occur: in the entry, in a helper, under a condition, to a
    // matrix row and to an indexed element. The branch not taken must leave b at its register
    // value. In the array row a.y = 2 selects k[2]; k[0] is neither set nor written and must read
    // as zero for the sum to be a.
    check_cases({
        {"write then read", "a.x = 10; return a + 1;", {11, 3, 4, 5}, "", compat},
        {"write in a helper", "bump(); return b;", {5, 7, 7, 8}, "void bump() { b.y += 1; }", compat},
        {"write in a branch", "if (a.x > 0.5) b = 0; return b;", {0, 0, 0, 0}, "", compat},
        {"write in a branch not taken", "if (a.x > 5) b = 0; return b;", {5, 6, 7, 8}, "", compat},
        {"matrix row", "m[0] = b; return mul(float4(1, 0, 0, 0), m);", {5, 6, 7, 8}, "", compat},
        {"array element at a run-time index", "k[(int)a.y] = a; return k[(int)a.y] + k[0];", {1, 2, 3, 4}, "float4 k[3];", compat},
    });
    // The counterpart without the flag: the same kind of write is an error, placed at the start of
    // k.x on the second line.
    Compiled c = compile("float4 k;\nfloat4 main() : COLOR { k.x = 1; return k; }", "ps_2_0");
    EXPECT_FALSE(c.ok);
    EXPECT_NE(c.result.messages.find("test.hlsl(2,25): error X3025: global variables are implicitly constant"),
              std::string::npos) << c.result.messages;
    // The flag lifts only the implicit const of globals. A global declared const stays read-only,
    // with the same error number but its own wording.
    Compiled s = compile("static const float4 k = 1;\nfloat4 main() : COLOR { k.x = 1; return k; }", "ps_2_0", {}, "main", compat);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.result.messages.find("test.hlsl(2,25): error X3025: l-value specifies const object"), std::string::npos)
        << s.result.messages;
}

// shaderc's -Gec and -Zpr set the same flags.
TEST(Conversions, ShadercFlagsForCompatibilityAndPacking) {
    // This test runs the built command-line tool, so the shaderc binary has to exist under the
    // build directory before the test starts.
    const std::string shaderc = std::string(ORV_BINARY_DIR) + "/bin/shaderc";
    Scratch dir;
    // Runs in the scratch directory, so old.fx can be given without a path and messages show the
    // bare file name. Both output files are overwritten by each run; read them before starting the
    // next one. The result is the exit code, or -1 if the shell did not end normally.
    auto run_shaderc = [&](const std::string& args) {
        int status = std::system(("cd '" + dir.root() + "' && " + shaderc + " " + args + " >out.txt 2>err.txt").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // A file that cannot be opened reads as empty text, so the search on it fails and the test
    // reports it.
    auto read = [&](const char* name) {
        std::ifstream in(dir.path(name));
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    dir.write("old.fx", "float4 tint;\nfloat4x4 w;\n"
                        "float4 main(float4 p : POSITION) : POSITION { tint *= 2; return mul(p, w) + tint; }\n");
    // Without -Gec the write to a uniform is refused, and the tool reports the failed compile with
    // exit code 1 and the message on the error stream.
    EXPECT_EQ(run_shaderc("-T vs_2_0 old.fx -l"), 1);
    EXPECT_NE(read("err.txt").find("old.fx(3,47): error X3025"), std::string::npos) << read("err.txt");
    EXPECT_EQ(run_shaderc("-T vs_2_0 -Gec old.fx -l"), 0) << read("err.txt");
    // The declaration is echoed as a comment in the listing. The spaces in the searched text
    // matter: with row_major before the type this string would no longer match.
    EXPECT_NE(read("out.txt").find("//   float4x4 w;"), std::string::npos) << read("out.txt");
    EXPECT_EQ(run_shaderc("-T vs_2_0 -Gec -Zpr old.fx -l"), 0) << read("err.txt");
    // With the default packing switched, the listing has to spell out row_major, although the
    // source declares w without a qualifier.
    EXPECT_NE(read("out.txt").find("//   row_major float4x4 w;"), std::string::npos) << read("out.txt");
}

// Shared by the two tests below, which use message differently: the errors test compares it with
// the first line only, the warnings test takes it plus a newline as the complete output.
struct Bad {
    const char* name;
    const char* source;   // compiled for ps_2_0
    const char* message;  // the whole first line of the messages
};

TEST(Conversions, RejectedPrograms) {
    // The columns are part of what is tested, so the spacing in the sources must not be changed
    // freely. A bad cast is reported at its opening parenthesis, a list at its brace, a condition
    // at the expression, a call at the function name, and a redefinition or a misplaced packing
    // qualifier at the declared name. A type used as a value is reported at the token after it.
    const Bad cases[] = {
        // Casts between shapes the reference will not convert.
        {"vector to a larger matrix", "float4 main(float4 v : TEXCOORD0) : COLOR { float3x3 m = (float3x3)v; return 1; }",
         "test.hlsl(1,58): error X3017: cannot convert from 'float4' to 'float3x3'"},
        {"vector to a longer vector", "float4 main(float4 v : TEXCOORD0) : COLOR { return (float4)v.xyz; }",
         "test.hlsl(1,52): error X3017: cannot convert from 'float3' to 'float4'"},
        {"vector to a matrix of another count", "float4 main(float4 v : TEXCOORD0) : COLOR { float2x2 m = (float2x2)v.xyz; return 1; }",
         "test.hlsl(1,58): error X3017: cannot convert from 'float3' to 'float2x2'"},
        {"matrix to a matrix with a larger dimension",
         "float4 main() : COLOR { float3x2 m = 0; float2x3 n = (float2x3)m; return 1; }",
         "test.hlsl(1,54): error X3017: cannot convert from 'float3x2' to 'float2x3'"},
        {"vector to a larger struct", "struct S { float a, b, c; }; float4 main(float4 v : TEXCOORD0) : COLOR { S s = (S)v.xy; return s.a; }",
         "test.hlsl(1,80): error X3017: cannot convert from 'float2' to 'struct S'"},
        {"matrix to a struct of another size", "struct S { float a; float3 b; }; float4x4 m; float4 main() : COLOR { S s = (S)m; return s.a; }",
         "test.hlsl(1,76): error X3017: cannot convert from 'float4x4' to 'struct S'"},
        {"struct to a larger struct",
         "struct S { float a; }; struct T { float a, b; }; float4 main() : COLOR { S s = (S)0; T t = (T)s; return t.a; }",
         "test.hlsl(1,92): error X3017: cannot convert from 'struct S' to 'struct T'"},
        {"struct without a cast (chosen: aggregates convert only by a cast)", "struct S { float4 a; }; float4 main() : COLOR { S s = (S)0; float4 v = s; return v; }",
         "test.hlsl(1,72): error X3017: cannot implicitly convert from 'struct S' to 'float4'"},
        {"struct holding a sampler from zero (chosen)", "struct S { float a; sampler2D s; }; float4 main() : COLOR { S x = (S)0; return 1; }",
         "test.hlsl(1,67): error X3017: cannot convert from 'int' to 'struct S'"},
        {"initialiser one short", "float4 main() : COLOR { float4 a[2] = {1, 2, 3, 4, 5, 6, 7}; return a[0]; }",
         "test.hlsl(1,39): error X3017: initializer does not match type 'float4[2]'"},
        {"initialiser one long", "struct S { float a; float2 b; }; float4 main() : COLOR { S s = {1, float3(2, 3, 4)}; return s.a; }",
         "test.hlsl(1,64): error X3017: initializer does not match type 'struct S'"},
        // Type names are not values.
        {"vector type as a value", "float4 main() : COLOR { float4 x = float4; return x; }",
         "test.hlsl(1,42): error X3000: syntax error: unexpected token ';'"},
        {"struct type as a value", "struct S { float a; }; float4 main() : COLOR { S s = S; return 1; }",
         "test.hlsl(1,55): error X3000: syntax error: unexpected token ';'"},
        // Conditions need a truth value.
        {"struct in if", "struct S { float a; }; float4 main() : COLOR { S s = (S)0; if (s) return 1; return 0; }",
         "test.hlsl(1,64): error X3019: if statement conditional expressions must evaluate to a scalar"},
        {"sampler in if", "sampler2D t; float4 main() : COLOR { if (t) return 1; return 0; }",
         "test.hlsl(1,42): error X3019: if statement conditional expressions must evaluate to a scalar"},
        {"vector in if (chosen: the condition must be one number)",
         "float4 main(float4 t : TEXCOORD0) : COLOR { if (t.xy) return 1; return 0; }",
         "test.hlsl(1,51): error X3019: if statement conditional expressions must evaluate to a scalar"},
        {"struct in while", "struct S { float a; }; float4 main() : COLOR { S s = (S)0; while (s) { return 1; } return 0; }",
         "test.hlsl(1,67): error X3019: while statement conditional expressions must evaluate to a scalar"},
        {"array in for", "float4 main() : COLOR { float k[2] = {1, 0}; for (int i = 0; k; i++) return 1; return 0; }",
         "test.hlsl(1,62): error X3019: for statement conditional expressions must evaluate to a scalar"},
        {"struct in ?:", "struct S { float a; }; float4 main() : COLOR { S s = (S)0; return s ? 1 : 0; }",
         "test.hlsl(1,67): error X3022: scalar, vector, or matrix expected"},
        {"sampler in ?:", "sampler2D t; float4 main() : COLOR { return t ? 1 : 0; }",
         "test.hlsl(1,45): error X3022: scalar, vector, or matrix expected"},
        // Overload sets that cannot be told apart, and calls that cannot choose.
        {"only the result type differs (chosen: X3003)",
         "float f(float x) { return 1; } int f(float x) { return 1; } float4 main() : COLOR { return f(1); }",
         "test.hlsl(1,36): error X3003: redefinition of 'f'"},
        {"a prototype with another result type (chosen: X3003)",
         "float f(float x); int f(float x) { return 1; } float4 main() : COLOR { return f(1); }",
         "test.hlsl(1,23): error X3003: redefinition of 'f'"},
        {"only in and out differ", "void f(in float x) { } void f(out float x) { x = 1; } float4 main() : COLOR { return 1; }",
         "test.hlsl(1,29): error X3003: redefinition of 'f'"},
        {"a prototype with another direction (chosen: X3003)",
         "void f(float x); void f(inout float x) { x = 1; } float4 main() : COLOR { return 1; }",
         "test.hlsl(1,23): error X3003: redefinition of 'f'"},
        {"broadcast to either", "float f(float2 x) { return 1; } float f(float3 x) { return 2; } float4 main() : COLOR { return f(1); }",
         "test.hlsl(1,96): error X3067: 'f': ambiguous function call"},
        {"each better in one argument",
         "float f(float x, int y) { return 1; } float f(int x, float y) { return 2; } float4 main() : COLOR { return f(1, 1); }",
         "test.hlsl(1,108): error X3067: 'f': ambiguous function call"},
        {"inout cannot widen on the way in (chosen)",
         "void f(inout float4 v) { v += 1; } float4 main(float4 t : TEXCOORD0) : COLOR { float3 r = t.xyz; f(r); return r.x; }",
         "test.hlsl(1,98): error X3013: 'f': no matching 1 parameter function (float3)"},
        {"out cannot widen on the way out",
         "void f(out float2 v) { v = 1; } float4 main(float4 t : TEXCOORD0) : COLOR { float3 r = t.xyz; f(r); return r.x; }",
         "test.hlsl(1,95): error X3013: 'f': no matching 1 parameter function (float3)"},
        // Packing qualifiers apply to matrices only.
        {"row_major on a vector global (chosen code)", "row_major float4 k; float4 main() : COLOR { return k; }",
         "test.hlsl(1,18): error X3048: 'k': row_major and column_major apply only to matrices"},
        {"row_major on a function (chosen code)", "row_major float4x4 f() { return 0; } float4 main() : COLOR { return f()[0]; }",
         "test.hlsl(1,20): error X3048: 'f': row_major and column_major apply only to matrices"},
        {"row_major in a typedef of a vector (chosen code)", "typedef row_major float4 V; float4 main() : COLOR { return 1; }",
         "test.hlsl(1,26): error X3048: 'V': row_major and column_major apply only to matrices"},
        {"column_major on a member vector (chosen code)", "struct S { column_major float2 a; }; float4 main() : COLOR { return 1; }",
         "test.hlsl(1,32): error X3048: 'a': row_major and column_major apply only to matrices"},
        {"row_major on a parameter vector (chosen code)", "float4 main(row_major float4 v : TEXCOORD0) : COLOR { return v; }",
         "test.hlsl(1,30): error X3048: 'v': row_major and column_major apply only to matrices"},
        {"row_major on a local vector (chosen code)", "float4 main() : COLOR { row_major float3 v = 1; return v.x; }",
         "test.hlsl(1,42): error X3048: 'v': row_major and column_major apply only to matrices"},
        {"both packings (chosen code)", "row_major column_major float4x4 k; float4 main() : COLOR { return k[0]; }",
         "test.hlsl(1,33): error X3048: 'k': row_major and column_major cannot both be given"},
    };
    // Each program is compiled even after a mismatch, since only EXPECT checks are used; the trace
    // names the case.
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.name);
        Compiled c = compile(b.source, "ps_2_0");
        EXPECT_FALSE(c.result.ok);
        // Later lines may hold errors that follow from the first, so they are not compared. If
        // there is no newline, find gives npos and substr takes the whole text.
        std::string first = c.result.messages.substr(0, c.result.messages.find('\n'));
        EXPECT_EQ(first, b.message) << c.result.messages;
    }
}

// X3206 where a value loses components without a cast: at the expression that is cut.
TEST(Conversions, ImplicitTruncationWarnsWhereItHappens) {
    // The column points at the value that is cut, such as the argument r in f(r). When mul
    // shortens one of its own operands, the warning stands at the mul call. In the last row
    // mul(t.xyz, W) cuts W to three rows and its float4 result is cut again for m[0]; both fall on
    // the same column and give one warning. The .xyzz endings widen the result again, so that the
    // return adds no conversion of its own.
    const Bad cases[] = {
        {"returned value", "float3 f(float4 v) { return v; }\nfloat4 main(float4 t : TEXCOORD0) : COLOR { return f(t).xyzz; }",
         "test.hlsl(1,29): warning X3206: implicit truncation of vector type"},
        {"mul result", "float4x4 m;\nfloat4 main(float4 t : TEXCOORD0) : COLOR { float3 r = mul(t, m); return r.xyzz; }",
         "test.hlsl(2,56): warning X3206: implicit truncation of vector type"},
        {"mul operands", "float4x4 m;\nfloat4 main(float4 t : TEXCOORD0) : COLOR { return mul(t.xyz, m); }",
         "test.hlsl(2,52): warning X3206: implicit truncation of vector type"},
        {"mul of a matrix and a longer vector", "float4x3 m;\nfloat4 main(float4 t : TEXCOORD0) : COLOR { return mul(m, t).xyzz; }",
         "test.hlsl(2,52): warning X3206: implicit truncation of vector type"},
        {"dot of a mul", "float4 main(float4 t : TEXCOORD0) : COLOR { return mul(t, t.xyz); }",
         "test.hlsl(1,52): warning X3206: implicit truncation of vector type"},
        {"out argument", "void f(out float4 o) { o = 1; }\nfloat4 main() : COLOR { float3 r; f(r); return r.xyzz; }",
         "test.hlsl(2,37): warning X3206: implicit truncation of vector type"},
        {"initialiser", "float4 main(float4 t : TEXCOORD0) : COLOR { float2 r = t; return r.xyxy; }",
         "test.hlsl(1,56): warning X3206: implicit truncation of vector type"},
        {"one-row matrix to a vector", "float1x4 m;\nfloat4 main() : COLOR { float3 v = m; return v.xyzz; }",
         "test.hlsl(2,36): warning X3206: implicit truncation of vector type"},
        {"matrix corner", "float4x4 m;\nfloat4 main() : COLOR { float3x3 r = m; return r[0].xyzz; }",
         "test.hlsl(2,38): warning X3206: implicit truncation of vector type"},
        {"a mul cut twice at one place", "float4x4 W;\nfloat4 main(float4 t : TEXCOORD0) : COLOR { float3x3 m; "
                                         "m[0] = mul(t.xyz, W); m[1] = 0; m[2] = 0; return m[0].xyzz; }",
         "test.hlsl(2,64): warning X3206: implicit truncation of vector type"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.name);
        Compiled c = compile(b.source, "ps_2_0");
        // A truncation is only a warning: the program must still compile, in contrast to the
        // widening conversions rejected in the test above.
        EXPECT_TRUE(c.ok) << c.result.messages;
        EXPECT_EQ(c.result.messages, std::string(b.message) + "\n");  // one warning, no more
    }
}

}  // namespace
