// Declarations, statements and the entry point's inputs and outputs: arrays sized by their
// initialisers and by constants, register bindings, default parameters, struct inheritance,
// switch and statement attributes, run in the reference interpreter in both profiles; then
// the programs of these kinds that the compiler refuses, with their codes and positions.
#include <cstring>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

// Compiles small shaders and checks either what they compute in the interpreter or the message
// they are refused with. check_cases wraps a body in a main for both profiles, loads the uniforms
// a and s with A and S, runs the program and compares its one output with the case's value.
// Because a and s are uniforms, the compiler cannot work out a branch on them beforehand. Tests of
// bindings, default values or entry structs write out their whole source and find registers
// through the table or input_register. The refused programs are a table too, compared by the first
// line of their messages.
const F4 A{0.5f, -1.25f, 2.0f, 3.0f};
// 0.3f is slightly more than 0.3, so s * 10 does not fall below 3 before the cast cuts off the
// fraction.
const float S = 0.3f;  // (int)(s * 10) is 3 in the snippets

// The names here have to match those check_cases sets, and helpers and bodies rely on them without
// declaring them.
const char* const kPrelude = "uniform float4 a;\nuniform float s;\n";

// One body with its expected output, the same for both profiles. A body that returns a scalar
// gives four equal components, so want then repeats one value four times.
struct Case {
    const char* name;
    const char* code;  // the body of main, ending in a return
    F4 want;
};

// Each case as the body of main after `helpers`, in vs_2_0 (to oPos) and ps_2_0 (to oC0).
void check_cases(const std::vector<Case>& cases, const std::string& helpers = "") {
    for (const Case& c : cases) {
        // Both profiles run the same body, since the vertex and pixel targets differ in
        // instructions and output registers; the trace names the profile that failed.
        for (bool ps : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ps ? " (ps_2_0)" : " (vs_2_0)"));
            // The helpers come after the uniforms and before main, so they may use a and s, as
            // pick does in the switch test, and main may call them.
            std::string source = std::string(kPrelude) + helpers + "\nfloat4 main() : " + (ps ? "COLOR" : "POSITION") +
                                 " {\n" + c.code + "\n}\n";
            Compiled k = compile(source, ps ? "ps_2_0" : "vs_2_0");
            EXPECT_TRUE(k.ok) << k.result.messages;
            // Without a program there is nothing to run, but the failure is already noted, so the
            // loop goes on to the other profile and the remaining cases.
            if (!k.ok) continue;
            sm2::Inputs in;
            set(in, k.table, "a", {A[0], A[1], A[2], A[3]});
            set(in, k.table, "s", {S});
            sm2::Outputs out = run(k, in);
            // The result is in oC0 for the pixel profile and in oPos for the vertex profile. The
            // comparison allows a small difference, and a failure prints the listing.
            EXPECT_TRUE(near4(f4(ps ? out.color[0] : out.pos), c.want)) << listing(k);
        }
    }
}

// The input register a vertex shader declared for a semantic.
int input_register(const Compiled& c, sm2::DeclUsage usage, int index) {
    // A vertex shader names its inputs in dcl instructions, and the compiler is free to choose the
    // registers. So the test searches for the dcl with this usage and index and takes its register
    // number instead of assuming an order.
    for (const sm2::Instruction& ins : c.program.instructions)
        if (ins.op == sm2::Opcode::Dcl && ins.dst.reg.type == sm2::RegType::Input && ins.decl.usage == usage &&
            ins.decl.usage_index == index)
            return static_cast<int>(ins.dst.reg.index);
    // ADD_FAILURE marks the test as failed but does not leave the function, so a value is still
    // needed. Callers index in.v with it, and 0 keeps that within the array.
    ADD_FAILURE() << "no input declared for usage " << static_cast<int>(usage) << " index " << index;
    return 0;
}

// The table keeps default values as raw 32-bit words. Copying the bytes reads one as a float
// without breaking the aliasing rules; the word 0x41400000, for example, gives 12.0. A plain
// conversion would turn the bit pattern into a huge number instead.
float word_float(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

TEST(Decl, ArraySizes) {
    // These stand at global scope so that the cases can use sizes known only after a macro is
    // expanded or a static const is evaluated. The two unsized arrays get their length, four each,
    // from their lists.
    const char* helpers = R"(
        #define TAPS 2
        static const int K = 3;
        static const float2 offsets[] = { float2(-1, 0), float2(1, 0), float2(0, -1), float2(0, 1) };
        static const float weights[] = { 0.1, 0.2, 0.3, 0.4 };
    )";
    // A flat list is divided by the size of the element: 1, 2, 3, 4 fills two float2, so p[1] is
    // 3, 4. In the filter case the weighted offsets add up to -0.1 + 0.2 in x and -0.3 + 0.4 in y,
    // 0.1 each. In the last case TAPS * 2 + 1 is 5 and K % 2 + 1 is 2, so w[4], v[2] and u[1] are
    // the last elements of their arrays.
    check_cases({
        {"implicit size from a list", "float w[] = { 1, 2, 3 }; return float4(w[0], w[1], w[2], w[0] + w[2]);", {1, 2, 3, 4}},
        {"filter offsets and weights",
         "float2 sum = 0; for (int i = 0; i < 4; i++) sum += offsets[i] * weights[i]; return float4(sum, 0, 1);",
         {0.1f, 0.1f, 0, 1}},
        {"implicit size from a flattened list", "float2 p[] = { 1, 2, 3, 4 }; return float4(p[1], p[0]);", {3, 4, 1, 2}},
        {"implicit size from nested lists", "float3 q[] = { { 1, 2, 3 }, { 4, 5, 6 } }; return float4(q[1], q[0].z);",
         {4, 5, 6, 3}},
        {"implicit size of run-time values", "float4 v[] = { a, a * 2 }; return v[1] - v[0];", A},
        {"sizes from macros and constants",
         "float w[TAPS * 2 + 1] = { 1, 2, 3, 4, 5 }; float v[K] = { 6, 7, 8 }; float u[K % 2 + 1] = { 9, 10 };"
         " return float4(w[4], v[2], u[1], 0);",
         {5, 8, 10, 0}},
    }, helpers);
}

// A uniform array sized by its initialiser has that many elements in the constant table,
// with the initialiser as their default values.
TEST(Decl, ImplicitSizeOfAUniformArray) {
    for (const char* profile : {"vs_2_0", "ps_2_0"}) {
        SCOPED_TRACE(profile);
        // The first letter of the profile tells pixel from vertex, which decides both the semantic
        // in the source and the output to read.
        bool ps = profile[0] == 'p';
        Compiled c = compile(std::string("float4 kernel[] = { float4(1, 2, 3, 4), float4(5, 6, 7, 8), float4(9, 10, 11, 12) };\n"
                                         "float4 main() : ") + (ps ? "COLOR" : "POSITION") +
                                 " { return kernel[0] + kernel[1] + kernel[2]; }",
                             profile);
        ASSERT_TRUE(c.ok) << c.result.messages;
        const sm2::ConstantInfo* k = find(c.table, "kernel");
        ASSERT_NE(k, nullptr);
        // elements is the length of the array and count the number of registers; they agree here
        // because each float4 takes one register.
        EXPECT_EQ(k->type.elements, 3u);
        EXPECT_EQ(k->count, 3u);
        // Three elements of four components make twelve words, and the last one is the w of
        // kernel[2], 12.
        ASSERT_EQ(k->default_value.size(), 12u);
        EXPECT_EQ(word_float(k->default_value[11]), 12.0f);
        sm2::Inputs in;
        set(in, c.table, "kernel", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        sm2::Outputs out = run(c, in);
        // The sum is taken by component: x is 1 + 5 + 9 = 15, and each later component is 3 more.
        EXPECT_TRUE(near4(f4(ps ? out.color[0] : out.pos), {15, 18, 21, 24}));
    }
}

TEST(Decl, RegisterBindings) {
    // One source serves both compiles. tint is bound alike for both, fade has a register for each
    // kind of shader, and glow is bound only for ps_2_0, so the vertex compile may put it where it
    // likes.
    const char* globals = R"(
        float4 tint : register(c10);
        float4 fade : register(vs, c4) : register(ps, c7);
        float4 glow : register(ps_2_0, c12);
        sampler2D detail : register(s2);
    )";
    Compiled vs = compile(std::string(globals) + "float4 main() : POSITION { return tint + fade + glow; }", "vs_2_0");
    // An unused binding takes no register, so it overlaps nothing.
    Compiled unused = compile("float4 a : register(c0); float4 b : register(c0); float4 main() : POSITION { return a; }", "vs_2_0");
    EXPECT_TRUE(unused.ok) << unused.result.messages;
    Compiled ps = compile(std::string(globals) +
                              "float4 main(float2 uv : TEXCOORD0) : COLOR { return tint + fade + glow + tex2D(detail, uv); }",
                          "ps_2_0");
    ASSERT_TRUE(vs.ok) << vs.result.messages;
    ASSERT_TRUE(ps.ok) << ps.result.messages;
    // One expected register, with a pointer to the compile it belongs to, so that a single loop
    // checks both tables. The pointers refer to the locals vs and ps above.
    struct Want {
        const Compiled* c;
        const char* name;
        int index;  // -1: anywhere but the other profile's register
    } wants[] = {{&vs, "tint", 10}, {&vs, "fade", 4}, {&vs, "glow", -1}, {&ps, "tint", 10},
                 {&ps, "fade", 7},  {&ps, "glow", 12}, {&ps, "detail", 2}};
    for (const Want& w : wants) {
        SCOPED_TRACE(w.name);
        const sm2::ConstantInfo* info = find(w.c->table, w.name);
        ASSERT_NE(info, nullptr);
        // A register of 0 or more has to match exactly. For glow in the vertex shader the only
        // demand is that the pixel binding c12 was not taken over.
        if (w.index >= 0) EXPECT_EQ(info->index, w.index);
        else EXPECT_NE(info->index, 12);
    }
    // Each uniform is non-zero in a component of its own, so the sum 1, 2, 3, 0 comes out only if
    // each one is read from the register the table names, and a mix-up shows in the component
    // concerned.
    sm2::Inputs in;
    set(in, vs.table, "tint", {1, 0, 0, 0});
    set(in, vs.table, "fade", {0, 2, 0, 0});
    set(in, vs.table, "glow", {0, 0, 3, 0});
    EXPECT_TRUE(near4(f4(run(vs, in).pos), {1, 2, 3, 0}));
}

TEST(Decl, DefaultParameters) {
    // With the default amount 0.5 and tint 1, 0, 0, fog takes the middle between them and a.xyz:
    // 0.75, -0.625, 1. An amount of 0 gives a.xyz back, so its x is A[0], and an amount of 1 gives
    // the tint alone. scale has its default only on the prototype; the definition that follows
    // does not repeat it, yet the call with one argument still multiplies by 2.
    check_cases({
        {"defaults fill the missing arguments", "return float4(fog(a.xyz), fog(a.xyz, 0).x);", {0.75f, -0.625f, 1, A[0]}},
        {"an explicit argument replaces a default", "return float4(fog(a.xyz, 1, float3(0, 0, 9)), 0);", {0, 0, 9, 0}},
        {"a default given with the prototype", "return scale(a);", {A[0] * 2, A[1] * 2, A[2] * 2, A[3] * 2}},
    }, "float3 fog(float3 c, float amount = 0.5, float3 tint = float3(1, 0, 0)) { return lerp(c, tint, amount); }\n"
       "float4 scale(float4 v, float k = 2);\n"
       "float4 scale(float4 v, float k) { return v * k; }");

    // A uniform parameter of the entry with a default: a constant with that default value.
    Compiled c = compile("float4 main(float4 t : TEXCOORD0, uniform float4 tint = float4(1, 2, 3, 4)) : COLOR { return t * tint; }",
                         "ps_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    const sm2::ConstantInfo* tint = find(c.table, "$tint");  // parameters are named with a $
    ASSERT_NE(tint, nullptr);
    // One word for each component of the float4; the first and the last are checked, so a reversed
    // or shifted default would show.
    ASSERT_EQ(tint->default_value.size(), 4u);
    EXPECT_EQ(word_float(tint->default_value[0]), 1.0f);
    EXPECT_EQ(word_float(tint->default_value[3]), 4.0f);
}

// A derived struct holds its base's members first; one of the same name hides the base's.
TEST(Decl, StructInheritance) {
    // The value 2 is spread over all four components of ambient, and shade takes the whole struct
    // as a parameter, so the inherited member has to survive the copy into the call.
    check_cases({
        {"members of the base and the derived struct",
         "Lit l; l.color = a; l.ambient = 2; return shade(l);", {A[0] + 2, A[1] + 2, A[2] + 2, A[3] + 2}},
    }, "struct Material { float4 color; }; struct Lit : Material { float4 ambient; };\n"
       "float4 shade(Lit l) { return l.color + l.ambient; }");

    // Both structs have a tint, but with different semantics, so the input register that reaches
    // the output tells which of the two i.tint means.
    Compiled vs = compile(R"(
        struct Base { float4 pos : POSITION; float4 tint : COLOR0; };
        struct In : Base { float4 tint : COLOR1; };
        void main(In i, out float4 p : POSITION, out float4 t : TEXCOORD0) { p = i.pos; t = i.tint; })", "vs_2_0");
    ASSERT_TRUE(vs.ok) << vs.result.messages;
    sm2::Inputs in;
    in.v[input_register(vs, sm2::DeclUsage::Position, 0)] = {1, 2, 3, 4};
    // Only COLOR1, the derived struct's tint, is given a value. Getting 5, 6, 7, 8 back shows that
    // the name resolves to it and not to the base's COLOR0.
    in.v[input_register(vs, sm2::DeclUsage::Color, 1)] = {5, 6, 7, 8};
    sm2::Outputs out = run(vs, in);
    EXPECT_TRUE(near4(f4(out.pos), {1, 2, 3, 4}));
    EXPECT_TRUE(near4(f4(out.t[0]), {5, 6, 7, 8}));
}

// The selector is mostly (int)(s * 10), which is 3 at run time but unknown to the compiler, so the
// cases have to become real comparisons. The literal selectors cover the other path, where the
// case can be chosen beforehand.
TEST(Decl, Switch) {
    // MODE_BLUR is computed from another constant and comes to 3, so it matches the usual
    // selector. pick returns from each of its labels, default included, and has no return after
    // the switch.
    const char* helpers = R"(
        static const int MODE_COPY = 0;
        static const int MODE_BLUR = MODE_COPY + 3;
        float pick(int k) {
            switch (k) {
            case 0: return 1;
            case 3: return a.w;
            default: return -1;
            }
        }
    )";
    // With k = 3, k + 5 is 8 and falls to the default in the middle, while k + 6 is 9 and matches
    // the label after it. k - 5 is -2, and adding 1 gives -1, which has the same bits as
    // 4294967295u. In the switch inside a loop the selector equals i: 0 adds to x and z, 1
    // continues and so skips z, and 2 adds 10 to y, leaves only the switch and still reaches z,
    // giving 1, 10, 2. pick(3) is a.w and pick(0) * 10 is 10.
    check_cases({
        {"case, shared labels and break",
         "float4 r = 0; switch ((int)(s * 10)) { case 0: r = 1; break; case 2: case 3: r = a; break; default: r = -1; break; }"
         " return r;",
         A},
        {"default in the middle",
         "float4 r = 0; int k = (int)(s * 10);"
         " switch (k + 5) { case 1: r.x = 1; break; default: r.x = 7; break; case 9: r.x = 9; break; }"
         " switch (k + 6) { case 1: r.y = 1; break; default: r.y = 7; break; case 9: r.y = 9; break; }"
         " switch (k) { default: r.z = 5; }"
         " return r;",
         {7, 9, 5, 0}},
        {"no value matches and there is no default",
         "float4 r = a; switch ((int)(s * 10)) { case 1: r = 0; break; case 2: r = 1; } return r;", A},
        {"the last case needs no break", "float4 r = 0; switch ((int)(s * 10)) { case 4: r.y = 2; break; case 3: r.x = 1; } return r;",
         {1, 0, 0, 0}},
        {"negative and unsigned case values",
         "float4 r = 0; int k = (int)(s * 10) - 5;"
         " switch (k) { case -2: r.x = 1; break; case 2: r.x = 2; break; }"
         " switch (k + 1) { case 4294967295u: r.y = 3; break; case 0: r.y = 4; break; }"
         " return r;",
         {1, 3, 0, 0}},
        {"a break in a loop inside a case ends the loop only",
         "float4 r = 0; switch ((int)(s * 10)) { case 3: for (int i = 0; i < 4; i++) { if (i == 2) break; r.x += 1; }"
         " r.y = 5; break; default: r.y = -1; break; } return r;",
         {2, 5, 0, 0}},
        {"continue and break in a switch inside a loop",
         "float4 r = 0; int k = (int)(s * 10);"
         " for (int i = 0; i < 3; i++) { switch (i + k - 3) { case 1: continue; case 2: r.y += 10; break; default: r.x += 1; break; }"
         " r.z += 1; } return r;",
         {1, 10, 2, 0}},
        {"a switch after a break in the loop around it",
         "float4 r = 0; for (int i = 0; i < 4; i++) { if (a[i] > 1) break; switch (i) { case 0: r.x += 1; break; default: r.y += 1; break; } }"
         " return r;",
         {1, 1, 0, 0}},
        {"returns in every case", "return pick((int)(s * 10)) + pick(0) * 10;", {A[3] + 10, A[3] + 10, A[3] + 10, A[3] + 10}},
        {"named constants as case values",
         "float4 r = 0; switch ((int)(s * 10)) { case MODE_COPY: r = 1; break; case MODE_BLUR: r = a; break; } return r;", A},
        {"a literal selector", "float4 r = 0; switch (2) { case 2: r = a; break; default: r = 1; } return r;", A},
        {"nested switches",
         "float4 r = 0; int k = (int)(s * 10); switch (k) { case 3: switch (k - 3) { case 0: r.x = 1; break; default: r.x = 2; break; }"
         " r.y = 3; break; default: r.y = -1; break; } return r;",
         {1, 3, 0, 0}},
        {"branch attributes on a switch",
         "float4 r = 0; [branch] switch ((int)(s * 10)) { case 3: r.x = 1; break; } [flatten] switch (1) { case 1: r.y = 2; break; }"
         " return r;",
         {1, 2, 0, 0}},
    }, helpers);
}

TEST(Decl, LoopsAndAttributes) {
    // The first two cases depend on A being 0.5, -1.25, 2, 3. The break at a[i] > 1 comes at i =
    // 2, after two inner loops of two steps, so x is 4. The continue at a[i] < 0 skips only i = 1,
    // which also leaves two inner loops and 4 in y. walk(a) returns a at once because a.x is
    // positive; walk(-a) counts to 3, and times 10 that adds 30. unroll(4) allows exactly the four
    // iterations the loop makes.
    check_cases({
        {"a loop after a break in the loop around it",
         "float4 r = 0; for (int i = 0; i < 3; i++) { if (a[i] > 1) break; for (int j = 0; j < 2; j++) r.x += 1; } return r;",
         {4, 0, 0, 0}},
        {"a loop after a continue in the loop around it",
         "float4 r = 0; for (int i = 0; i < 3; i++) { if (a[i] < 0) continue; int j = 0; while (j < 2) { r.y += 1; j++; } } return r;",
         {0, 4, 0, 0}},
        {"a while loop after a return that depends on a uniform", "return walk(a) + walk(-a) * 10;",
         {A[0] + 30, A[1] + 30, A[2] + 30, A[3] + 30}},
        {"unroll with exactly its count", "float r = 0; [unroll(4)] for (int i = 0; i < 4; i++) r += a[i]; return r;",
         {A[0] + A[1] + A[2] + A[3], A[0] + A[1] + A[2] + A[3], A[0] + A[1] + A[2] + A[3], A[0] + A[1] + A[2] + A[3]}},
        {"unroll raises the iteration limit", "float r = 0; [unroll(1500)] for (int i = 0; i < 1500; i++) r += 1; return r;",
         {1500, 1500, 1500, 1500}},
        {"loop attributes together", "float4 r = 0; [fastopt] [allow_uav_condition] [loop] for (int i = 0; i < 2; i++) r += a; return r;",
         {A[0] * 2, A[1] * 2, A[2] * 2, A[3] * 2}},
        {"known attributes where they mean nothing", "float4 r = 0; [unroll] if (s > 0) r = a; [flatten] for (int i = 0; i < 1; i++) r.x += 1; return r;",
         {A[0] + 1, A[1], A[2], A[3]}},
    }, "float4 walk(float4 v) { if (v.x > 0) return v; float4 r = 0; int j = 0; while (j < 3) { r += 1; j++; } return r; }");
}

// Struct inputs and outputs with semantics on their members (nested and inherited too), and
// arrays that take one register per element from their semantic on.
// A for loop's counter lives on after the loop, in the scope around it, as HLSL has always had
// it; a second loop's counter of the same name takes its place.
TEST(Decl, ForCountersBelongToTheEnclosingScope) {
    // After three iterations i is 3, the value that ended the loop, so each component is a * 3 +
    // 3. In the second case r is 3 + 2 = 5 and the newer i is 2, which makes 7; the first loop's i
    // would have given 8.
    check_cases({
        {"the counter after the loop", "float4 r = 0; for (int i = 0; i < 3; i++) r += a; return r + i;",
         {A[0] * 3 + 3, A[1] * 3 + 3, A[2] * 3 + 3, A[3] * 3 + 3}},
        {"a second loop's counter", "float4 r = 0; for (int i = 0; i < 3; i++) r += 1; for (int i = 0; i < 2; i++) r += 1;\n"
                                    "return r + i;",
         {7, 7, 7, 7}},
    });
    Compiled k = compile("float4 main() : COLOR { float r = 0; for (int i = 0; i < 3; i++) r += i;\n"
                         "for (int i = 0; i < 2; i++) r += i; return r; }", "ps_2_0");
    EXPECT_NE(k.result.messages.find("test.hlsl(2,10): warning X3078: 'i': loop control variable conflicts"), std::string::npos)
        << k.result.messages;
}

// The later profiles' modifier words stay names, at the start of a statement too.
TEST(Decl, ModifierWordsAsNames) {
    // sample ends as a * 2 and linear.x as 0.5 * 2 = 1, so each component is twice that of a, plus
    // 1. precise is a static global from the helpers, and assigning to it puts the word at the
    // start of a statement, where a modifier could also stand.
    check_cases({
        {"sample and linear", "float4 sample = 0; for (int i = 0; i < 2; i++) sample += a;\n"
                              "float3 linear = a.xyz; linear *= 2; precise = 1; return sample + linear.x;",
         {0.5f * 2 + 1, -1.25f * 2 + 1, 2 * 2 + 1, 3 * 2 + 1}},
    }, "static float precise;");
    // A written-out modifier still qualifies what follows it.
    Compiled k = compile("float4 main(linear float4 t : TEXCOORD0_centroid) : COLOR { return t; }", "ps_2_0");
    EXPECT_TRUE(k.ok) << k.result.messages;
}

TEST(Decl, EntryStructsAndArrays) {
    // Covers each way an entry point can take or give a register: inherited, plain and array
    // members, a nested struct, and an array parameter with a semantic of its own. Elements are
    // swapped or crossed between input and output, so a register assigned to the wrong element
    // changes the result.
    Compiled vs = compile(R"(
        struct VSBase { float4 pos : POSITION; };
        struct VSIn : VSBase { float3 normal : NORMAL; float2 uv[2] : TEXCOORD0; };
        struct Lighting { float4 diffuse : COLOR0; float4 specular : COLOR1; };
        struct VSOut { float4 pos : POSITION; Lighting light; float2 uv[2] : TEXCOORD0; float4 extra[2] : TEXCOORD2; };
        VSOut main(VSIn i, float4 weights[2] : BLENDWEIGHT0) {
            VSOut o;
            o.pos = i.pos * 2;
            o.light.diffuse = float4(i.normal, 1);
            o.light.specular = weights[1];
            o.uv[0] = i.uv[1];
            o.uv[1] = i.uv[0];
            o.extra[0] = weights[0];
            o.extra[1] = 2;
            return o;
        })", "vs_2_0");
    ASSERT_TRUE(vs.ok) << vs.result.messages;
    sm2::Inputs in;
    // The inputs are placed by semantic. An array counts its index up from the one written, so
    // uv[1] is TEXCOORD1 and weights[1] is BLENDWEIGHT1.
    in.v[input_register(vs, sm2::DeclUsage::Position, 0)] = {1, 2, 3, 1};
    in.v[input_register(vs, sm2::DeclUsage::Normal, 0)] = {0, 1, 0, 0};
    in.v[input_register(vs, sm2::DeclUsage::Texcoord, 0)] = {0.25f, 0.5f, 0, 0};
    in.v[input_register(vs, sm2::DeclUsage::Texcoord, 1)] = {0.75f, 1, 0, 0};
    in.v[input_register(vs, sm2::DeclUsage::BlendWeight, 0)] = {5, 6, 7, 8};
    in.v[input_register(vs, sm2::DeclUsage::BlendWeight, 1)] = {9, 10, 11, 12};
    sm2::Outputs out = run(vs, in);
    EXPECT_TRUE(near4(f4(out.pos), {2, 4, 6, 2}));
    EXPECT_TRUE(near4(f4(out.d[0]), {0, 1, 0, 1}));
    EXPECT_TRUE(near4(f4(out.d[1]), {9, 10, 11, 12}));
    // uv is swapped, so output 0 carries the 0.75 of TEXCOORD1 and output 1 the 0.5 in y of
    // TEXCOORD0. uv has only two components, so single values are compared and not whole
    // registers.
    EXPECT_NEAR(out.t[0][0], 0.75f, 1e-6f);
    EXPECT_NEAR(out.t[1][1], 0.5f, 1e-6f);
    // extra starts at TEXCOORD2, just behind the two registers of uv, so its elements are outputs
    // 2 and 3.
    EXPECT_TRUE(near4(f4(out.t[2]), {5, 6, 7, 8}));
    EXPECT_TRUE(near4(f4(out.t[3]), {2, 2, 2, 2}));

    // In a pixel shader an out array on COLOR0 spreads over the colour outputs, col[1] going to
    // the second. The inputs are crossed again, and only one is doubled, so the two outputs cannot
    // be mistaken for each other.
    Compiled ps = compile(R"(
        void main(float4 t[2] : TEXCOORD0, out float4 col[2] : COLOR0) { col[0] = t[1]; col[1] = t[0] * 2; })", "ps_2_0");
    ASSERT_TRUE(ps.ok) << ps.result.messages;
    sm2::Inputs pin;
    pin.t[0] = {0.1f, 0.2f, 0.3f, 0.4f};
    pin.t[1] = {0.5f, 0.6f, 0.7f, 0.8f};
    sm2::Outputs pout = run(ps, pin);
    EXPECT_TRUE(near4(f4(pout.color[0]), {0.5f, 0.6f, 0.7f, 0.8f}));
    EXPECT_TRUE(near4(f4(pout.color[1]), {0.2f, 0.4f, 0.6f, 0.8f}));
}

// Unknown attributes, and attributes before a statement they cannot apply to, are warnings.
TEST(Decl, UnknownAttributesWarn) {
    // The first attribute is no known name; the second is known but stands before a return, and
    // gets the same warning. The newlines put each attribute on its own line, and column 4 is the
    // name just after the bracket.
    Compiled c = compile("float4 main(float4 t : TEXCOORD0) : COLOR {\n  [isolate] { t *= 2; }\n  [unroll] return t;\n}", "ps_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    EXPECT_NE(c.result.messages.find("test.hlsl(2,4): warning X3554: unknown attribute isolate"), std::string::npos)
        << c.result.messages;
    EXPECT_NE(c.result.messages.find("test.hlsl(3,4): warning X3554: unknown attribute unroll"), std::string::npos)
        << c.result.messages;
}

// One program the compiler has to refuse. The position in the message is part of the expectation,
// so changing the source text, even its spaces, can mean changing the message too.
struct Bad {
    const char* name;
    const char* profile;
    const char* source;
    const char* message;  // the first error line
};

TEST(Decl, Refused) {
    // Limits are tried just beyond their edge: 65537 elements against 65536, and four iterations
    // against unroll(3). Where two things clash, the position is usually that of the later one,
    // such as the second case 1. fog[2] bound to c2 also covers c3, where tint already is, so the
    // message names c3 and not c2. The newlines inside a source decide the line number, which is
    // how an error in main can be told from one in the declaration before it.
    const Bad cases[] = {
        {"a default followed by no default", "ps_2_0",
         "float f(float x, float k = 2, float y) { return x * k + y; }\nfloat4 main() : COLOR { return f(1, 2, 3); }",
         "test.hlsl(1,37): error X3044: 'f': missing default value for parameter 'y'"},
        {"an out parameter with a default", "ps_2_0",
         "void f(out float x = 1) { x = 2; }\nfloat4 main() : COLOR { float y; f(y); return y; }",
         "test.hlsl(1,18): error X3045: 'x': output parameters cannot have default values"},
        {"a void function with a semantic", "ps_2_0", "void main(out float4 c : COLOR) : COLOR { c = 1; }",
         "test.hlsl(1,35): error X3076: 'main': void function cannot have semantic"},
        {"an array of more than 65536 elements", "ps_2_0", "float4 main() : COLOR { float big[65537]; return 1; }",
         "test.hlsl(1,34): error X3059: array dimension must be between 1 and 65536"},
        {"an array of no elements", "ps_2_0", "static const int N = 0;\nfloat4 main() : COLOR { float w[N]; return 1; }",
         "test.hlsl(2,32): error X3059: array dimension must be between 1 and 65536"},
        {"a size that is not constant", "ps_2_0", "int n;\nfloat4 main() : COLOR { float w[n]; return 1; }",
         "test.hlsl(2,33): error X3058: array dimensions must be literal scalar expressions"},
        {"an implicit size without an initialiser", "ps_2_0", "float4 main() : COLOR { float w[]; return 1; }",
         "test.hlsl(1,31): error X3074: 'w': implicit array missing initial value"},
        {"an implicit size the initialiser does not fill", "ps_2_0",
         "float4 main() : COLOR { float2 w[] = { 1, 2, 3 }; return 1; }",
         "test.hlsl(1,32): error X3075: 'w': implicit array initializer does not match the element type 'float2'"},
        {"an implicit size of a parameter", "ps_2_0", "float f(float w[]) { return w[0]; }\nfloat4 main() : COLOR { return 1; }",
         "test.hlsl(1,16): error X3072: array dimensions of this type must be explicit"},
        {"an implicit second dimension", "ps_2_0", "float4 main() : COLOR { float w[2][] = { 1, 2 }; return 1; }",
         "test.hlsl(1,35): error X3073: secondary array dimensions must be explicit"},
        {"loop and unroll together", "ps_2_0",
         "float4 main() : COLOR { float r = 0; [loop] [unroll] for (int i = 0; i < 2; i++) r += 1; return r; }",
         "test.hlsl(1,46): error X3524: can't use loop and unroll attributes together"},
        {"branch and flatten together", "ps_2_0",
         "float4 main(float4 t : TEXCOORD0) : COLOR { [flatten] [branch] if (t.x > 0) t = 1; return t; }",
         "test.hlsl(1,56): error X3524: can't use branch and flatten attributes together"},
        {"an attribute twice", "ps_2_0",
         "float4 main() : COLOR { float r = 0; [unroll] [unroll] for (int i = 0; i < 2; i++) r += 1; return r; }",
         "test.hlsl(1,48): error X3524: duplicate attribute unroll"},
        {"a negative unroll count", "ps_2_0",
         "float4 main() : COLOR { float r = 0; [unroll(-1)] for (int i = 0; i < 2; i++) r += 1; return r; }",
         "test.hlsl(1,39): error X3084: cannot match attribute unroll, non-uint parameters found"},
        {"an unroll count of a uniform", "ps_2_0",
         "int n;\nfloat4 main() : COLOR { float r = 0; [unroll(n)] for (int i = 0; i < 2; i++) r += 1; return r; }",
         "test.hlsl(2,39): error X3084: non-literal parameter(s) found for attribute unroll"},
        {"more iterations than the unroll count", "vs_2_0",
         "float4 main() : POSITION { float r = 0; [unroll(3)] for (int i = 0; i < 4; i++) r += 1; return r; }",
         "test.hlsl(1,53): error X3511: unable to unroll loop, loop does not appear to terminate in a timely manner (3 iterations)"},
        {"forcecase on a legacy target", "ps_2_0",
         "float4 main(float4 t : TEXCOORD0) : COLOR { [forcecase] switch ((int)t.x) { case 0: t = 1; break; } return t; }",
         "test.hlsl(1,46): error X3112: can't use call or forcecase attributes on switch statements in ps_2_0 programs"},
        {"call on a legacy target", "vs_2_0",
         "float4 main(float4 p : POSITION) : POSITION { [call] switch ((int)p.x) { case 0: p = 1; break; } return p; }",
         "test.hlsl(1,48): error X3112: can't use call or forcecase attributes on switch statements in vs_2_0 programs"},
        {"a case value twice", "ps_2_0",
         "float4 main(float4 t : TEXCOORD0) : COLOR { switch ((int)t.x) { case 1: t = 1; break; case 1: t = 2; break; } return t; }",
         "test.hlsl(1,87): error X3532: duplicate case 1"},
        {"default twice", "ps_2_0",
         "float4 main(float4 t : TEXCOORD0) : COLOR { switch ((int)t.x) { default: t = 1; break; default: t = 2; break; } return t; }",
         "test.hlsl(1,88): error X3532: duplicate default statement"},
        {"chosen: a case value that is not constant", "ps_2_0",
         "int n;\nfloat4 main(float4 t : TEXCOORD0) : COLOR { switch ((int)t.x) { case n: t = 1; break; } return t; }",
         "test.hlsl(2,70): error X3000: syntax error: a case value must be a literal integer expression"},
        {"chosen: a case value that is not an integer", "ps_2_0",
         "float4 main(float4 t : TEXCOORD0) : COLOR { switch ((int)t.x) { case 1.5: t = 1; break; } return t; }",
         "test.hlsl(1,70): error X3000: syntax error: a case value must be a literal integer expression"},
        {"a case that runs into the next", "ps_2_0",
         "float4 main(float4 t : TEXCOORD0) : COLOR { switch ((int)t.x) { case 0: t = 1; case 1: t += 2; break; } return t; }",
         "test.hlsl(1,65): error X3533: non-empty case statements must have break or return"},
        {"a switch on a vector", "ps_2_0",
         "float4 main(float4 t : TEXCOORD0) : COLOR { switch (t) { case 0: t = 1; break; } return t; }",
         "test.hlsl(1,53): error X3022: scalar expected in the switch condition"},
        {"a case outside a switch", "ps_2_0", "float4 main() : COLOR { case 0: return 1; }",
         "test.hlsl(1,25): error X3000: syntax error: unexpected token 'case'"},
        {"break outside a loop or switch", "ps_2_0", "float4 main() : COLOR { break; return 1; }",
         "test.hlsl(1,25): error X3518: break must be inside a loop or a switch"},
        {"continue in a switch outside a loop", "ps_2_0",
         "float4 main(float4 t : TEXCOORD0) : COLOR { switch ((int)t.x) { case 0: continue; } return t; }",
         "test.hlsl(1,73): error X3519: continue must be inside a loop"},
        {"a switch whose cases do not all return", "ps_2_0",
         "float f(int k) { switch (k) { case 0: return 1; case 1: break; default: return 2; } }\n"
         "float4 main() : COLOR { return f(1); }",
         "test.hlsl(1,7): error X3507: 'f': Not all control paths return a value"},
        {"two bindings of one register", "vs_2_0",
         "float4 tint : register(c3);\nfloat4 fog[2] : register(c2);\nfloat4 main() : POSITION { return tint + fog[0]; }",
         "test.hlsl(2,8): error X4500: overlapping register semantics not yet implemented 'c3'"},
        {"two bindings of one sampler", "ps_2_0",
         "sampler2D base : register(s1);\nsampler2D detail : register(s1);\n"
         "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(base, uv) * tex2D(detail, uv); }",
         "test.hlsl(2,11): error X4500: overlapping register semantics not yet implemented 's1'"},
        {"a base that is not a struct", "ps_2_0", "struct S : float4 { float k; };\nfloat4 main() : COLOR { return 1; }",
         "test.hlsl(1,12): error X3094: base type is not a struct, class or interface"},
        {"an input struct member without a semantic", "vs_2_0",
         "struct VSIn { float4 pos : POSITION; float3 normal; };\nfloat4 main(VSIn i) : POSITION { return i.pos; }",
         "test.hlsl(2,18): error X3502: 'i.normal': input parameter missing semantics"},
        {"an output struct member without a semantic", "vs_2_0",
         "struct VSOut { float4 pos : POSITION; float2 uv; };\nVSOut main() { VSOut o; o.pos = 1; o.uv = 0; return o; }",
         "test.hlsl(2,7): error X3503: 'main.uv': output missing semantics"},
        {"an output struct member never written", "ps_2_0",
         "struct PO { float4 c : COLOR0; float4 d : COLOR1; };\nPO main() { PO o; o.c = 1; return o; }",
         "test.hlsl(2,4): error X4000: variable 'o' used without having been completely initialized"},
        {"an output component never written", "ps_2_0", "float4 main() : COLOR { float4 c; c.xyz = 1; return c; }",
         "test.hlsl(1,8): error X4000: variable 'c' used without having been completely initialized"},
        {"an out parameter of the entry never written", "ps_2_0", "float4 main(out float4 o : COLOR1) : COLOR { return 1; }",
         "test.hlsl(1,24): error X4000: variable 'o' used without having been completely initialized"},
        {"a position of three components", "vs_2_0", "float3 main(float4 p : POSITION) : POSITION { return p.xyz; }",
         "test.hlsl(1,8): error X4541: vertex shader must minimally write all four components of POSITION"},
        {"two outputs on one semantic", "ps_2_0",
         "void main(out float4 a : COLOR0, out float4 b : SV_Target0) { a = 1; b = 2; }",
         "test.hlsl(1,45): error X4504: overlapping output semantics"},
        {"a vertex shader that writes no position", "vs_2_0", "float4 main(float4 p : POSITION) : COLOR { return p; }",
         "test.hlsl(1,8): error X4541: vertex shader must minimally write all four components of POSITION"},
    };
    // The trace names the case, and the checks are EXPECT, so one mismatch does not keep the
    // remaining programs from being tried.
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.name);
        Compiled c = compile(b.source, b.profile);
        EXPECT_FALSE(c.result.ok);
        // Only the text up to the first newline is compared, so messages that follow from the
        // first error do not matter. If there is no newline, find gives npos and the whole text is
        // taken. A warning printed before the error would make the comparison fail.
        std::string first = c.result.messages.substr(0, c.result.messages.find('\n'));
        EXPECT_EQ(first, b.message) << c.result.messages;
    }
}

}  // namespace
