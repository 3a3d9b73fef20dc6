// Bad programs against their messages and positions, the preprocessor against the values
// its output computes, and a program with warnings only.
#include <fstream>
#include <sstream>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

// Source strings go through the compiler and its message text is compared, in part or in full, so
// a reworded diagnostic or a shifted column fails here. Preprocessor cases with a wanted value are
// wrapped in a small pixel program, compiled and run in the interpreter, and the first colour
// component carries the answer. The include tests pass their own handler to hlsl::compile, since
// they must see which files are asked for. The last test mutates shader files found under
// ORV_SOURCE_DIR with a fixed random sequence. No state passes from one test to another.
struct Bad {
    const char* profile;
    const char* source;
    const char* message;  // the whole first line of the messages
};

// Lines and columns count from 1. In the first case the second line is two spaces, "return" in
// columns 3 to 8, a space, then foo at column 10. The cases for an entry point that is not found
// and an unsupported profile expect no file or position, since no source text is to blame.
TEST(Messages, ErrorsCarryFileLineColumnAndCode) {
    // Two position rules are worth knowing when adding a case. An unexpected end of file is placed
    // one past the last character: the 33 characters ending in "return 1;" give column 34. A bad
    // subscript is placed at the member name, so v.xyzq with v at column 46 reports column 48.
    const Bad cases[] = {
        {"ps_2_0", "float4 main() : COLOR {\n  return foo;\n}", "test.hlsl(2,10): error X3004: undeclared identifier 'foo'"},
        {"ps_2_0", "float4 main() : COLOR { return 1 }", "test.hlsl(1,34): error X3000: syntax error: unexpected token '}'"},
        {"ps_2_0", "float4 main() : COLOR { return 1;", "test.hlsl(1,34): error X3000: syntax error: unexpected end of file"},
        {"vs_2_0", "float4 main() : POSITION { float4x4 m = float3(1, 2, 3); return 1; }",
         "test.hlsl(1,41): error X3017: cannot implicitly convert from 'float3' to 'float4x4'"},
        {"ps_2_0", "float4 main() : COLOR { float3 v = 1; return v.xyzq; }", "test.hlsl(1,48): error X3018: invalid subscript 'xyzq'"},
        {"ps_2_0", "float4 main() : COLOR { return dot(1); }",
         "test.hlsl(1,32): error X3013: 'dot': no matching 1 parameter intrinsic function (int)"},
        {"ps_2_0", "float f(float2 x) { return 1; }\nfloat4 main() : COLOR { return f(float3x3(0,0,0,0,0,0,0,0,0)); }",
         "test.hlsl(2,32): error X3013: 'f': no matching 1 parameter function (float3x3)"},
        {"ps_2_0", "float4 f() : COLOR { return 1; }", "error X3501: 'main': entrypoint not found"},
        {"vs_2_0", "float4 main() : NORMAL { return 1; }", "test.hlsl(1,8): error X4502: invalid vs_2_0 output semantic 'NORMAL'"},
        {"ps_2_0", "float4 main(float4 p : POSITION) : COLOR { return p; }",
         "test.hlsl(1,20): error X4502: invalid ps_2_0 input semantic 'POSITION'"},
        {"ps_2_0", "#include \"common.h\"\nfloat4 main() : COLOR { return 1; }",
         "test.hlsl(1,1): error X1507: failed to open source file: 'common.h'"},
        {"ps_2_0", "#if 1\n#error not for this target\n#endif", "test.hlsl(2,1): error X1003: #error: not for this target"},
        {"ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { return t & 1; }",
         "test.hlsl(1,54): error X3535: Bitwise operations not supported on legacy targets."},
        {"ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { const float k = 1; k = 2; return t; }",
         "test.hlsl(1,64): error X3025: l-value specifies const object"},
        {"ps_2_0", "float4 main() : COLOR { return 1; }\nfloat4 main() : COLOR { return 0; }",
         "test.hlsl(2,8): error X3003: redefinition of 'main'"},
        {"vs_2_0", "float4 main(float4 p : POSITION) : POSITION { return tex2D(s, p.xy); } sampler2D s;",
         "test.hlsl(1,60): error X3004: undeclared identifier 's'"},
        {"vs_2_0", "sampler2D s;\nfloat4 main(float4 p : POSITION) : POSITION { return tex2D(s, p.xy); }",
         "test.hlsl(2,54): error X4532: cannot map expression to vs_2_0 instruction set"},
        {"ps_2_0", "uniform float n;\nfloat4 main() : COLOR { float4 r = 0; for (int i = 0; i < n; i++) r += 1; return r; }",
         "test.hlsl(2,39): error X3511: unable to unroll loop, the loop condition is not known at compile time"},
        {"ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { return 1; } float4 x = 1 +;",
         "test.hlsl(1,71): error X3000: syntax error: unexpected token ';'"},
        {"ps_2_0", "float4 k;\nfloat4 main() : COLOR { k.x = 1; return k; }",
         "test.hlsl(2,25): error X3025: global variables are implicitly constant, enable compatibility mode to allow modification"},
        {"ps_2_0", "float f(float x) { return f(x); } float4 main() : COLOR { return f(1); }",
         "test.hlsl(1,27): error X3500: 'f': recursive functions are not allowed"},
        {"ps_2_0", "float f(float x) { if (x > 0) return 1; }\nfloat4 main() : COLOR { return f(1); }",
         "test.hlsl(1,7): error X3507: 'f': Not all control paths return a value"},
        {"ps_2_0", "void f(out float x) { x = 1; } float4 main() : COLOR { f(2); return 1; }",
         "test.hlsl(1,58): error X3025: out parameter requires an l-value"},
        {"ps_2_0", "float f(float2 x) { return 1; } float f(float3 x) { return 2; } float4 main() : COLOR { return f(1); }",
         "test.hlsl(1,96): error X3067: 'f': ambiguous function call"},
        {"ps_2_0", "float4 main() : COLOR { return float4(1, 2); }",
         "test.hlsl(1,32): error X3014: incorrect number of arguments to numeric-type constructor"},
        {"ps_2_0", "float4 main() : COLOR { colour c = 1; return c; }",
         "test.hlsl(1,25): error X3000: unrecognized identifier 'colour'"},
        {"ps_2_0", "vec4 tint;\nfloat4 main() : COLOR { return tint; }", "test.hlsl(1,1): error X3000: unrecognized identifier 'vec4'"},
        {"ps_3_0", "float4 main() : COLOR { return 1; }", "error X3504: 'ps_3_0': invalid or unsupported target profile"},
    };
    for (const Bad& b : cases) {
        // The source string is the only thing that identifies a table row in a failure report.
        SCOPED_TRACE(b.source);
        Compiled c = compile(b.source, b.profile);
        EXPECT_FALSE(c.result.ok);
        // A failed compile must leave no code behind, or a caller that looks only at the code
        // could run a half-made program.
        EXPECT_TRUE(c.result.code.empty());
        // Follow-on errors after the first line are ignored. When the messages hold no newline,
        // find returns npos and substr keeps the whole string.
        std::string first = c.result.messages.substr(0, c.result.messages.find('\n'));
        EXPECT_EQ(first, b.message) << c.result.messages;
    }
}

// Analysis goes on after the first undeclared name, and the variables with bad initialisers must
// not raise further errors at "return a + b". Comparing the complete text checks both points.
TEST(Messages, SeveralErrorsInOneText) {
    Compiled c = compile("float4 main() : COLOR {\n  float a = x;\n  float b = y;\n  return a + b;\n}", "ps_2_0");
    EXPECT_FALSE(c.result.ok);
    EXPECT_EQ(c.result.messages,
              "test.hlsl(2,13): error X3004: undeclared identifier 'x'\n"
              "test.hlsl(3,13): error X3004: undeclared identifier 'y'\n");
}

// Each program is well formed but needs more than its profile offers, for example 40 texture reads
// against the 32 of ps_2_0, or constant c[39] against 32 registers.
TEST(Messages, LimitsOfTheProfileAreNamed) {
    struct Limit {
        const char* profile;
        const char* source;
        // A fragment searched for anywhere in the messages, not a whole line, because the slot
        // count the compiler reports for arithmetic depends on the code it generates.
        const char* text;
    } cases[] = {
        {"ps_2_0", "float4 main(float4 t : TEXCOORD0) : COLOR { float4 r = t; for (int i = 0; i < 30; i++) r = sin(r); return r; }",
         "error X5608: Compiled shader code uses too many arithmetic instruction slots"},
        {"vs_2_0", "float4 main(float4 t : POSITION) : POSITION { float4 r = t; [unroll] for (int i = 0; i < 40; i++) r = sin(r); return r; }",
         "Max. allowed by the target (vs_2_0) is 256."},
        {"ps_2_0", "uniform float4 c[40]; float4 main() : COLOR { return c[0] + c[39]; }",
         "error X4550: too many constants: ps_2_0 has 32 constant registers"},
        {"ps_2_0",
         "sampler2D s; float4 main(float2 t : TEXCOORD0) : COLOR { float4 r = tex2D(s, t); for (int i = 0; i < 5; i++) r = tex2D(s, r.xy); return r; }",
         "error X4521: too many dependent texture reads"},
        {"ps_2_0",
         "sampler2D s; float4 main(float2 t : TEXCOORD0) : COLOR { float4 r = 0; for (int i = 0; i < 40; i++) r += tex2D(s, t + i); return r; }",
         "error X5609: Compiled shader code uses too many texture instruction slots (40). Max. allowed by the target (ps_2_0) is 32."},
        // Nested loops that would unroll into a million operations stop early.
        {"vs_2_0", "float4 main(float4 p : POSITION) : POSITION { float4 r = p; for (int i = 0; i < 1000; i++) for (int j = 0; j < 1000; j++) r.x += 1; return r; }",
         "operations, far beyond the instruction slots of the target"},
    };
    for (const Limit& l : cases) {
        SCOPED_TRACE(l.source);
        Compiled c = compile(l.source, l.profile);
        EXPECT_FALSE(c.result.ok);
        EXPECT_NE(c.result.messages.find(l.text), std::string::npos) << c.result.messages;
    }
}

TEST(Messages, WarningsAloneStillCompile) {
    Compiled c = compile("#pragma optimize_everything\nfloat4 main(float4 p : POSITION) : POSITION { float3 v = p; return v.xyzz; }", "vs_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    EXPECT_EQ(c.result.messages,
              "test.hlsl(1,9): warning X3568: 'optimize_everything' : unknown pragma ignored\n"
              "test.hlsl(2,58): warning X3206: implicit truncation of vector type\n");
}

// The column is that of the member name: p stands at 55, the dot at 56 and x at 57. The way back
// from int to float4 in the return must stay silent, as the messages are compared in full.
TEST(Messages, NarrowingToIntWarns) {
    Compiled c = compile("float4 main(float4 p : POSITION) : POSITION { int i = p.x; return i; }", "vs_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    EXPECT_EQ(c.result.messages, "test.hlsl(1,57): warning X3205: conversion from larger type to smaller, possible loss of data\n");
}

TEST(Messages, PragmaDisablesAWarning) {
    Compiled c = compile("#pragma warning(disable: 3206)\nfloat4 main(float4 p : POSITION) : POSITION { float3 v = p; return v.xyzz; }", "vs_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    EXPECT_EQ(c.result.messages, "");
}

// The preprocessor, seen through what the program computes.
TEST(Preprocessor, DirectivesAndMacros) {
    struct Case {
        const char* source;
        float want;
    } cases[] = {
        {"#define K 2.5\nreturn K;", 2.5f},
        {"#define SQ(x) ((x) * (x))\nreturn SQ(1 + 2);", 9},
        {"#define CAT(a, b) a##b\nfloat xy = 4; return CAT(x, y);", 4},
        {"#define STR(x) #x\n#define LEN(s) 3\nreturn LEN(STR(abc));", 3},
        {"#define A B\n#define B A\nfloat A = 1; return A;", 1},
        {"#define F(x) x + 1\n#define G F(F(1))\nreturn G;", 3},
        {"#define ONE 1\n#if ONE == 1 && defined(ONE) && !defined TWO\nreturn 1;\n#else\nreturn 0;\n#endif", 1},
        {"#ifdef NOPE\nreturn 1;\n#elif 2 > 3\nreturn 2;\n#elif (4 * 2) % 3 == 2\nreturn 3;\n#else\nreturn 4;\n#endif", 3},
        {"#ifndef NOPE\n#if 0\n#error skipped\n#endif\nreturn 5;\n#endif", 5},
        {"#define X 1\n#undef X\n#ifdef X\nreturn 1;\n#endif\nreturn 2;", 2},
        {"#define LONG 1 + \\\n 2\nreturn LONG;", 3},
        {"#if (1 << 70) == 0 && (-8 >> 70) == -1 && (1 << -1) == 0 && (8 >> -1) == 16\nreturn 6;\n#endif", 6},
        {"#if 9223372036854775807 + 1 < 0 && (-9223372036854775807 - 1) / -1 < 0 && 5 % -1 == 0\nreturn 7;\n#endif", 7},
        {"#line 100\nreturn __LINE__;", 100},
        {"#line 50\n\n#line 60\n\nreturn __LINE__;", 61},
        {"#define L __LINE__\n#line 70\nreturn L;", 70},
        {"#line 99999999999\nreturn __LINE__ == 2147483647;", 1},
        {"return FROM_CALLER + FLAG;", 8},
        {"#define V(...) float2(__VA_ARGS__)\nreturn V(1, 2).y;", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // The line breaks around the body matter: a directive must start its own line, and a
        // closing #endif must not share its line with the brace.
        std::string src = std::string("float4 main() : COLOR {\n") + c.source + "\n}\n";
        // The two macros are defined for every case, though only the one that returns their sum
        // reads them.
        Compiled k = compile(src, "ps_2_0", {{"FROM_CALLER", "7"}, {"FLAG", ""}});
        ASSERT_TRUE(k.ok) << k.result.messages;
        sm2::Outputs out = run(k, sm2::Inputs{});
        // The scalar result is repeated over the four colour components, so reading the first is
        // enough. The listing is printed on failure to show what the compiler made of the text.
        EXPECT_FLOAT_EQ(out.color[0][0], c.want) << listing(k);
    }
}

TEST(Preprocessor, LineDirectiveRenamesTheFile) {
    Compiled c = compile("#line 20 \"effect.fx\"\nfloat4 main() : COLOR { return nope; }", "ps_2_0");
    EXPECT_EQ(c.result.messages, "effect.fx(20,32): error X3004: undeclared identifier 'nope'\n");
}

TEST(Preprocessor, IncludeHandler) {
    struct Files : hlsl::IncludeHandler {
        std::vector<std::string> asked;
        // The first argument is ignored, so quoted and angle-bracket includes are answered alike.
        // Returning false is how the handler says that it has no such file, and the compiler turns
        // that into error X1507.
        bool open(bool, const std::string& name, const std::string& from, std::string* text) override {
            // Recorded before the lookup, so a request for an unknown file is logged as well.
            asked.push_back(name + " from " + from);
            if (name == "a.h") *text = "#include \"b.h\"\nfloat fa() { return fb() + 1; }\n";
            else if (name == "b.h") *text = "float fb() { return 2; }\n";
            else return false;
            return true;
        }
    } files;
    hlsl::Options o;
    o.profile = "ps_2_0";
    // The options point at a local object, which must stay alive through both compile calls below.
    o.include = &files;
    hlsl::Result r = hlsl::compile("#include \"a.h\"\nfloat4 main() : COLOR { return fa(); }", "main.fx", o);
    ASSERT_TRUE(r.ok) << r.messages;
    // This checks order and origin: b.h is asked for by a.h, the file that names it, and not by
    // main.fx.
    EXPECT_EQ(files.asked, (std::vector<std::string>{"a.h from main.fx", "b.h from a.h"}));
    r = hlsl::compile("#include <missing.h>\n", "main.fx", o);
    EXPECT_EQ(r.messages, "main.fx(1,1): error X1507: failed to open source file: 'missing.h'\n");
}

// The nesting limit counts includes inside includes, not includes one after another.
TEST(Preprocessor, IncludeDepthIsNestingNotCount) {
    struct Files : hlsl::IncludeHandler {
        int opened = 0;
        // deep.h includes itself without end, so only the nesting limit can stop it. Any other
        // name gives a file with just a comment.
        bool open(bool, const std::string& name, const std::string&, std::string* text) override {
            ++opened;
            *text = name == "deep.h" ? "#include \"deep.h\"\n" : "// nothing\n";
            return true;
        }
    } files;
    hlsl::Options o;
    o.profile = "ps_2_0";
    o.include = &files;
    std::string many;
    // 2000 is well above the limit of 1024, so a limit that counted includes in total would fail
    // this program.
    for (int i = 0; i < 2000; ++i) many += "#include \"piece.h\"\n";
    hlsl::Result r = hlsl::compile(many + "float4 main() : COLOR { return 1; }", "main.fx", o);
    EXPECT_TRUE(r.ok) << r.messages;
    EXPECT_EQ(files.opened, 2000);

    files.opened = 0;
    r = hlsl::compile("#include \"deep.h\"\nfloat4 main() : COLOR { return 1; }", "main.fx", o);
    // The first deep.h is at depth 1, and the one at depth 1024 is the last to be opened. Its own
    // include is refused before the handler is asked, hence exactly 1024 calls and an error placed
    // in deep.h.
    EXPECT_EQ(files.opened, 1024);
    EXPECT_EQ(r.messages, "deep.h(1,1): error X1507: 'deep.h': #include nested more than 1024 deep\n");
}

}  // namespace

namespace {

// Broken versions of real shaders (cut short, characters dropped, tokens inserted): each
// compiles or fails with at least one message, and never both.
TEST(Messages, DamagedProgramsFailWithMessages) {
    const char* names[] = {"vs_pass.cg", "ps_pass.cg", "blinn_phong.fx", "skinning.vsh", "postfx.psh", "water.vsh"};
    const char* junk[] = {"(", ")", "{", "}", ";", ".", "x", "1", "[", "]", ",", "=", "+", "float4", "return",
                          "struct", "<", ">", "?", ":", "#", "\n", "#define", "\"", "/*", "0x", "1e"};
    // A fixed start makes every run damage the files in the same way, so a failure can be
    // repeated.
    uint32_t seed = 12345;
    // A linear congruential generator in wrapping 32-bit arithmetic. The low 8 bits are dropped
    // because the low bits of such a generator repeat after short periods.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const char* name : names) {
        std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/hlsl/shaders/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string src = text.str();
        // A file that cannot be opened reads as empty text, and the edits below take a remainder
        // by the text's length.
        ASSERT_FALSE(src.empty()) << name;
        for (int k = 0; k < 150; ++k) {
            // The first 30 variants are prefixes of k/30 of the file, starting with the empty text
            // at k = 0. The other 120 start from the whole file and get one to three edits.
            std::string s = k < 30 ? src.substr(0, src.size() * k / 30) : src;
            // The edit count is drawn for prefixes too, so the random sequence advances even where
            // no edit follows.
            for (int e = 0, edits = 1 + next() % 3; k >= 30 && e < edits; ++e) {
                size_t at = next() % s.size();
                // erase stops at the end of the string, so a length of up to 6 may run past it.
                if (next() % 2) s.erase(at, 1 + next() % 6);
                else s.insert(at, junk[next() % (sizeof junk / sizeof junk[0])]);
            }
            for (const char* profile : {"vs_2_0", "ps_2_0"}) {
                hlsl::Options o;
                o.profile = profile;
                // About one compile in four asks for the entry VS, in both profiles, so that
                // absent entries and entries of the wrong kind are tried on damaged text as well.
                o.entry = next() % 4 ? "main" : "VS";
                hlsl::Result r = hlsl::compile(s, "damaged.fx", o);
                // Exactly one of the two must hold: success with code, or failure without it.
                EXPECT_NE(r.ok, r.code.empty()) << s;
                if (!r.ok) {
                    EXPECT_NE(r.messages.find("error X"), std::string::npos) << s;
                }
            }
        }
    }
}

}  // namespace
