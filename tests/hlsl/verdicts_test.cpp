// What the compiler accepts and what it refuses, as shaders written against Microsoft's
// compiler rely on: each accepted program is run in both profiles with the warnings it must
// give, each refused one is checked for its code and position; then the registers that
// uniforms without a binding land in, which programs set by number.
#include <cstring>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

// The input every accepted program reads as `t`.
const F4 kIn{0.25f, 0.5f, 0.75f, 1.0f};

// `globals`, then the entry on two lines of its own, so that a message in `body` has the same
// column in both profiles; `after` follows the entry.
std::string entry_program(const char* globals, const char* body, const char* after, bool ps) {
    return std::string(globals) + "\nfloat4 main(float4 t : " + (ps ? "TEXCOORD0" : "POSITION") + ") : " +
           (ps ? "COLOR" : "POSITION") + "\n{\n" + body + "\n}\n" + after;
}

// A case names only what differs from the defaults: left alone, `messages` demands that the
// compiler say nothing, and the program runs in both profiles. The fields are filled by position,
// so a case that sets `vs` has to spell out `messages` and `after` first.
struct Accepted {
    const char* name;
    const char* globals;
    const char* body;
    F4 want;
    const char* messages = "";  // the warnings, in full; null: not compared
    const char* after = "";
    bool vs = true;  // legal in vs_2_0 too
};

// Puts the same kIn where each profile's entry reads `t`: texture coordinate 0 for a pixel shader,
// input register 0 for a vertex shader. No constants are set, and the expected values count on
// unset uniforms reading as zero: `t * k + g + u + e + sh + vo` must give 0.25 * 2 + 3 = 3.5 in x.
sm2::Outputs run_entry(const Compiled& c, bool ps) {
    sm2::Inputs in;
    for (int i = 0; i < 4; ++i) (ps ? in.t[0] : in.v[0])[i] = kIn[i];
    return run(c, in);
}

// Compiles and runs one case, vertex profile first, then pixel. A failed ASSERT returns from this
// function alone, so the pixel pass of that case is skipped but the caller goes on to the next
// case.
void check_accepted(const Accepted& a) {
    for (bool ps : {false, true}) {
        if (!ps && !a.vs) continue;
        SCOPED_TRACE(std::string(a.name) + (ps ? " (ps_2_0)" : " (vs_2_0)"));
        Compiled c = compile(entry_program(a.globals, a.body, a.after, ps), ps ? "ps_2_0" : "vs_2_0");
        ASSERT_TRUE(c.ok) << c.result.messages;
        // The comparison is with the whole text, so an extra warning fails a case as surely as a
        // missing one.
        if (a.messages) {
            EXPECT_EQ(c.result.messages, a.messages);
        }
        // The result is the position register in a vertex shader and the first colour in a pixel
        // shader, matching the semantic entry_program gave the return value.
        sm2::Outputs out = run_entry(c, ps);
        EXPECT_TRUE(near4(f4(ps ? out.color[0] : out.pos), a.want)) << listing(c);
    }
}

TEST(Verdicts, ConversionsWindowsTakesWithAtMostAWarning) {
    // The results are worked out from kIn = (0.25, 0.5, 0.75, 1). In the do/while case three
    // passes add 3 to each component and leave i at 3; the second loop then adds 10 to x at i = 4
    // and i = 6, skips 5 and breaks at 7, so x is 0.25 + 3 + 20 = 23.25. In the attribute case x
    // is 0.25 * 2 + 3 + 2 = 5.5, and w stays 2 + 3 = 5 because t.y is not above 2.
    const Accepted cases[] = {
        {"implicit truncation of vectors", "", "float3 v = t;\nfloat2 uv = t;\nreturn float4(v.x, uv.y, v.z, 1);",
         {0.25f, 0.5f, 0.75f, 1},
         "test.hlsl(4,12): warning X3206: implicit truncation of vector type\n"
         "test.hlsl(5,13): warning X3206: implicit truncation of vector type\n"},
        {"a float4 passed for a float3 parameter", "float sum3(float3 v) { return v.x + v.y + v.z; }",
         "return sum3(t);", {1.5f, 1.5f, 1.5f, 1.5f}, "test.hlsl(4,13): warning X3206: implicit truncation of vector type\n"},
        {"a scalar promoted to a vector", "", "float4 c = 0;\nc.x = t.x;\nreturn c;", {0.25f, 0, 0, 0}},
        {"constructors of mixed sizes", "", "float2 h = float2(t.w, 2);\nreturn float4(t.xy, h) + float4(0, float2(1, 2).yx, 0);",
         {0.25f, 2.5f, 2, 2}},
        {"int, half, double and bool mixed", "", "int i = 3;\nhalf h = 0.5;\ndouble d = 1.5;\nbool b = true;\nreturn i * h + d * b + t.x;",
         {3.25f, 3.25f, 3.25f, 3.25f}},
        {"int division and modulo truncate toward zero", "", "int i = 7;\nint j = -7;\nreturn float4(i / 2, j / 2, i % 3, j % 3);",
         {3, -3, 1, -1}},
        {"float modulo keeps the dividend's sign", "", "float f = 5.5;\nreturn float4(f % 2, -f % 2, t.z % 0.5, 0);",
         {1.5f, -1.5f, 0.25f, 0}},
        {"vector<> and matrix<> through typedefs", "typedef vector<float, 3> vec3;\ntypedef matrix<float, 2, 2> mat2;",
         "vec3 v = t.xyz;\nmat2 m = { 1, 2, 3, 4 };\nreturn float4(v, mul(t.xy, m).y);", {0.25f, 0.5f, 0.75f, 2.5f}},
        {"storage classes and modifiers on globals",
         "static const float k = 2;\nstatic float g = 3;\nuniform float u;\nextern float e;\nshared float sh;\nvolatile float vo;",
         "return t * k + g + u + e + sh + vo;", {3.5f, 4, 4.5f, 5}},
        {"arrays with initialisers, nested structs and struct assignment",
         "static const float w[3] = { 0.25, 0.5, 0.25 };\nstruct Inner { float4 c; };\nstruct Outer { Inner i; float2 d; };",
         "Outer o;\no.i.c = t;\no.d = float2(w[0], w[1]);\nOuter p = o;\nreturn p.i.c * p.d.y + w[2];",
         {0.375f, 0.5f, 0.625f, 0.75f}},
        {"semantics and annotations on globals",
         "float4x4 WVP : WORLDVIEWPROJECTION;\nfloat4 tint : DIFFUSE < string UIName = \"Tint\"; float UIMin = 0; > = float4(1, 1, 1, 1);\n"
         "string Description = \"plain\";",
         "return mul(t, WVP) + t;", {0.25f, 0.5f, 0.75f, 1}},
        {"loop and branch attributes, [loop] unrolled where the profile has no loops",
         "",
         "float4 r = 0;\n[unroll] for (int i = 0; i < 2; i++) r += t;\n[unroll(4)] for (int j = 0; j < 3; j++) r += 1;\n"
         "[loop] for (int k = 0; k < 2; k++) r.x += 1;\n[fastopt] for (int n = 0; n < 1; n++) r.y += 1;\n"
         "[flatten] if (t.x > 0) r.z += 1;\n[branch] if (t.y > 2) r.w += 10;\nreturn r;",
         {5.5f, 5, 5.5f, 5}},
        {"pragmas, token pasting, continuations, __LINE__ and defined()",
         "#pragma warning(disable: 3206)\n#pragma pack_matrix(row_major)\n#define CAT(a, b) a##b\n#define TWICE(x) \\\n    ((x) * 2)\n"
         "#if defined(CAT) && __LINE__ == 6\nstatic const float CAT(sc, ale) = 3;\n#endif",
         "float3 v = t;\nreturn float4(TWICE(v), scale);", {0.5f, 1, 1.5f, 3}},
        {"do, while, break and continue", "",
         "float4 r = t;\nint i = 0;\ndo { r += 1; i++; } while (i < 3);\n"
         "while (i < 8) { i++; if (i == 5) continue; if (i == 7) break; r.x += 10; }\nreturn r;",
         {23.25f, 3.5f, 3.75f, 4}},
        {"returns in the middle of functions", "float pick(float x) { if (x > 0.5) return 1; float y = x * 2; return y; }",
         "if (t.w > 2) return 0;\nreturn float4(pick(t.x), pick(t.z), 0, 1);", {0.5f, 1, 0, 1}},
        {"a function used before its definition, through a prototype",
         "float twice(float x);\nfloat4 twice4(float4 x) { return float4(twice(x.x), x.yzw); }", "return twice4(t);",
         {0.5f, 0.5f, 0.75f, 1}, "", "float twice(float x) { return x * 2; }\n"},
        {"a variable written on one path only compiles with a warning", "",
         "float4 r;\nif (t.x > 0) r = t;\nreturn r;", {0.25f, 0.5f, 0.75f, 1},
         "test.hlsl(2,8): warning X4000: use of potentially uninitialized variable (r)\n"},
        {"a variable written only on the path not taken, with the value it would have", "",
         "float4 r;\nif (t.x > 2) {} else r = 0;\nr.w = 1;\nreturn r;", {0, 0, 0, 1},
         "test.hlsl(2,8): warning X4000: use of potentially uninitialized variable (r)\n"},
        {"no warning where every path writes it", "",
         "float4 r;\nif (t.x > 0.5) return 1;\nif (t.y > 0) r = t; else r = 0;\nreturn r;", {0.25f, 0.5f, 0.75f, 1}},
        {"attributes before a function, which these profiles ignore",
         "[fastopt] float half_of(float x) { return x / 2; }\n[numthreads(8, 8, 1)]\nvoid later_profiles_entry() {}",
         "return half_of(t.w);", {0.5f, 0.5f, 0.5f, 0.5f}},
        {"register bindings for one profile and for both",
         "float4 a : register(c4);\nfloat4 b : register(vs, c2) : register(ps, c3);\nfloat4 k : packoffset(c6);",
         "return t + a + b + k;", {0.25f, 0.5f, 0.75f, 1}},
    };
    for (const Accepted& a : cases) check_accepted(a);
}

TEST(Verdicts, PixelOnlyConstructsWindowsTakes) {
    // In the sampler case w is 4: 1 from `t` and 1 from each of the three lookups, which with no
    // texture supplied must give (0, 0, 0, 1). In the other case neither clip(0.25) nor the test
    // t.y < 0 drops the pixel, so `t` comes through unchanged.
    const Accepted cases[] = {
        {"samplers of every kind, a texture and a sampler_state block",
         "texture diffuseMap < string ResourceName = \"wood.dds\"; >;\n"
         "sampler2D diffuse = sampler_state { Texture = <diffuseMap>; MinFilter = Linear; AddressU = Wrap; };\n"
         "samplerCUBE sky;\nsampler plain : register(s3);",
         "return tex2D(diffuse, t.xy) + texCUBE(sky, t.xyz) + tex2D(plain, t.xy) + t;", {0.25f, 0.5f, 0.75f, 4}, "", "",
         false},
        {"clip and discard", "", "clip(t.x);\nif (t.y < 0) discard;\nreturn t;", {0.25f, 0.5f, 0.75f, 1}, "", "", false},
    };
    for (const Accepted& a : cases) check_accepted(a);

    // Every colour output name of the pixel profile writes oC0.
    for (const char* semantic : {"COLOR", "COLOR0", "SV_Target", "SV_Target0"}) {
        SCOPED_TRACE(semantic);
        // The source is built here and not by entry_program, which always writes COLOR for the
        // pixel profile.
        Compiled c = compile(std::string("float4 main(float4 t : TEXCOORD0) : ") + semantic + " { return t * 2; }", "ps_2_0");
        ASSERT_TRUE(c.ok) << c.result.messages;
        EXPECT_TRUE(near4(f4(run_entry(c, true).color[0]), {0.5f, 1, 1.5f, 2}));
    }
    // t.x is 0.25, below 0.5, so this pixel must be discarded; the run reports that in `killed`,
    // and the colour is not looked at.
    Compiled killed = compile("float4 main(float4 t : TEXCOORD0) : COLOR { if (t.x < 0.5) discard; return t; }", "ps_2_0");
    ASSERT_TRUE(killed.ok) << killed.result.messages;
    EXPECT_TRUE(run_entry(killed, true).killed);
}

// A case is a whole program for one profile, compiled as it stands without entry_program, so its
// positions count from the first character of `source`.
struct Refused {
    const char* profile;
    const char* source;
    const char* message;  // the first line of the messages
};

TEST(Verdicts, ProgramsWindowsRefuses) {
    // Columns are counted from 1 and point at the offending part: in `return t.xr` column 54 is
    // the `xr` after the dot, refused for mixing the xyzw and rgba names. The #line case numbers
    // the line after the directive 40, so the `return` one line further is reported at 41, under
    // the name lit.fx. The last case is the counterpart of the X4000 warnings above: a variable
    // written on some path only warns, one never written is an error.
    const Refused cases[] = {
        {"ps_2_0", "float f(float a) { return a; }\nfloat4 main() : COLOR { return f(1, 2); }",
         "test.hlsl(2,32): error X3013: 'f': no matching 2 parameter function (int, int)"},
        {"ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { return t.xr; }", "test.hlsl(1,54): error X3018: invalid subscript 'xr'"},
        {"ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { return t.xyzwx; }",
         "test.hlsl(1,54): error X3018: invalid subscript 'xyzwx'"},
        {"ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { float a = 1; float a = 2; return a; }",
         "test.hlsl(1,64): error X3003: redefinition of 'a'"},
        {"ps_2_0", "float4 main(uniform float4 u, float4 t : TEXCOORD0) : COLOR { u = 1; return t; }",
         "test.hlsl(1,63): error X3025: assignment requires an l-value"},
        {"ps_2_0", "float4 main(float2 p : VPOS) : COLOR { return p.xyxy; }",
         "test.hlsl(1,20): error X4502: invalid ps_2_0 input semantic 'VPOS'"},
        {"ps_2_0", "float4 main(float f : VFACE) : COLOR { return f; }",
         "test.hlsl(1,19): error X4502: invalid ps_2_0 input semantic 'VFACE'"},
        {"ps_2_0", "sampler2D s;\nfloat4 main(float4 t : TEXCOORD0) : COLOR { return tex2Dlod(s, t); }",
         "test.hlsl(2,52): error X4532: cannot map expression to ps_2_0 instruction set"},
        {"ps_2_0", "sampler2D s;\nfloat4 main(float4 t : TEXCOORD0) : COLOR { return tex2Dgrad(s, t.xy, t.zw, t.zw); }",
         "test.hlsl(2,52): error X4532: cannot map expression to ps_2_0 instruction set"},
        {"ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { return ddx(t) + ddy(t); }",
         "test.hlsl(1,52): error X4532: cannot map expression to ps_2_0 instruction set"},
        {"ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { int i = (int)t.x; return i << 2; }",
         "test.hlsl(1,72): error X3535: Bitwise operations not supported on legacy targets."},
        {"vs_2_0", "float4 main(float4 t : POSITION) : POSITION { int i = (int)t.x; return ~i; }",
         "test.hlsl(1,72): error X3535: Bitwise operations not supported on legacy targets."},
        {"ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { int i = 3; i |= 1; return i; }",
         "test.hlsl(1,58): error X3535: Bitwise operations not supported on legacy targets."},
        {"ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { float4 r = 0; while (r.x < t.x) r += 1; return r; }",
         "test.hlsl(1,59): error X3511: unable to unroll loop, the loop condition is not known at compile time"},
        {"ps_2_0", "#line 40 \"lit.fx\"\nfloat4 main() : COLOR {\n  return shade(1);\n}",
         "lit.fx(41,10): error X3004: undeclared identifier 'shade'"},
        {"ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { float4 r; return r; }",
         "test.hlsl(1,8): error X4000: variable 'r' used without having been completely initialized"},
    };
    for (const Refused& r : cases) {
        SCOPED_TRACE(r.source);
        Compiled c = compile(r.source, r.profile);
        EXPECT_FALSE(c.result.ok);
        // Only the text before the first line break is compared, so messages that follow from the
        // first error do not matter; with no line break at all, the whole text is compared. On a
        // mismatch the full messages are printed.
        EXPECT_EQ(c.result.messages.substr(0, c.result.messages.find('\n')), r.message) << c.result.messages;
    }
}

// Programs set constants by register number, relying on where Microsoft's compiler puts the
// used uniforms without a binding: in declaration order, each taking the registers up to the
// last one it reads, the next one straight after.
TEST(Verdicts, UnboundUniformsTakeTheRegistersTheyReadInDeclarationOrder) {
    // How much of each uniform is read decides its size: three columns of World, all of ViewProj,
    // and `lights` up to element 2, so three registers of its eight. Reading lights[3] as well
    // would push ambient from c10 to c11.
    const char* src = R"(
        float4x4 World;
        float4x4 ViewProj;
        float4 lights[8];
        float4 unusedTint;
        float4 ambient;
        float4 fixedSlot : register(c20);
        float4 main(float4 p : POSITION, float3 n : NORMAL) : POSITION {
            float3 wn = mul(n, (float3x3)World);
            return mul(p, ViewProj) + float4(wn, 0) + lights[0] + lights[2] + ambient + fixedSlot;
        }
    )";
    Compiled c = compile(src, "vs_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    // The unbound uniforms follow one another: 0 + 3 = 3, 3 + 4 = 7, 7 + 3 = 10. unusedTint is
    // declared between lights and ambient but takes no register, and fixedSlot stays at its bound
    // c20.
    struct Where {
        const char* name;
        unsigned index, count;
    } want[] = {{"World", 0, 3}, {"ViewProj", 3, 4}, {"lights", 7, 3}, {"ambient", 10, 1}, {"fixedSlot", 20, 1}};
    // Exactly five entries, so the unread uniform must be left out of the table and not listed
    // with a count of zero.
    ASSERT_EQ(c.table.constants.size(), 5u);
    for (const Where& w : want) {
        SCOPED_TRACE(w.name);
        const sm2::ConstantInfo* info = find(c.table, w.name);
        // An ASSERT, since the next lines dereference `info`; it also lets the check of lights'
        // element count after the loop use its lookup directly.
        ASSERT_TRUE(info);
        EXPECT_EQ(info->index, w.index);
        EXPECT_EQ(info->count, w.count);
    }
    EXPECT_FALSE(find(c.table, "unusedTint"));
    EXPECT_EQ(find(c.table, "lights")->type.elements, 8u);  // the type stays whole

    // Registers set by number, as SetVertexShaderConstantF(0, …) sets them.
    sm2::Inputs in;
    // The inputs take registers in the order main declares them: position in v0, normal in v1. The
    // normal is (1, 0, 0), so only the first entry of each World column can reach the result.
    in.v[0] = {1, 2, 3, 1};
    in.v[1] = {1, 0, 0, 0};
    in.c[0] = {0.5f, 0, 0, 0};  // World's first column: wn.x = n.x * 0.5
    // Writes an identity matrix into c3 to c6, ViewProj's registers, so that mul(p, ViewProj)
    // returns p as it is.
    for (int r = 3; r < 7; ++r) in.c[r] = {r == 3 ? 1.0f : 0, r == 4 ? 1.0f : 0, r == 5 ? 1.0f : 0, r == 6 ? 1.0f : 0};
    // Each of these values goes to a component of its own, so the one that comes out wrong tells
    // which register was misplaced. c7 and c9 are lights[0] and lights[2]; c8 belongs to
    // lights[1], which the shader does not read.
    in.c[7] = {10, 0, 0, 0};
    in.c[9] = {0, 20, 0, 0};
    in.c[10] = {0, 0, 30, 0};
    in.c[20] = {0, 0, 0, 40};
    // The sum by component is 11.5, 22, 33 and 41.
    EXPECT_TRUE(near4(f4(run(c, in).pos), {1 + 0.5f + 10, 2 + 20, 3 + 30, 1 + 40}));
}

// An array read through a computed index takes all its registers, and defaults cover just the
// registers a uniform takes.
TEST(Verdicts, IndexedArraysTakeAllTheirRegisters) {
    // The index into palette is known only at run time, so all six elements must be present and
    // tint starts at c6. shade is read as a float2x2, which needs its first two columns, c7 and
    // c8.
    Compiled c = compile(R"(
        float4 palette[6];
        float4 tint = float4(1, 2, 3, 4);
        float4x4 shade = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
        float4 main(float4 p : POSITION, float4 i : BLENDINDICES) : POSITION {
            return palette[(int)i.x] + tint + float4(mul(p.xy, (float2x2)shade), 0, 0);
        }
    )", "vs_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    EXPECT_EQ(find(c.table, "palette")->count, 6u);
    EXPECT_EQ(find(c.table, "tint")->index, 6u);
    const sm2::ConstantInfo* shade = find(c.table, "shade");
    ASSERT_TRUE(shade);
    EXPECT_EQ(shade->index, 7u);
    EXPECT_EQ(shade->count, 2u);
    // The defaults are copied as raw four-byte values and read back as floats. Two registers of
    // four components make eight values; a default for the whole matrix would make sixteen and
    // fail the comparison.
    std::vector<float> f(shade->default_value.size());
    std::memcpy(f.data(), shade->default_value.data(), f.size() * 4);
    // The initialiser lists the matrix by rows but the registers hold columns, so the first
    // register takes every fourth number: 1, 5, 9, 13.
    EXPECT_EQ(f, (std::vector<float>{1, 5, 9, 13, 2, 6, 10, 14}));  // its first two columns
}

}  // namespace
