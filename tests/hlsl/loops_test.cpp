// Loops whose count is a uniform int, in vs_2_0: `rep` on the integer register that the
// constant table gives the count, run in the interpreter for several counts with the register
// set as SetInt sets it (the count in x, the rest 0), against values computed here; the same
// programs optimised and unoptimised; and the loops that stay "unable to unroll".
#include <functional>

#include "differential.h"
#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

// The inputs every row reads from: a vertex, its blend indices and weights, and uniform
// arrays of lights, bones and scales.
const F4 kPos = {0.5f, -1.0f, 2.0f, 1.0f};
// Already of unit length (0.36 + 0.64 = 1), so the lights shader can use it in a dot product
// without normalising it.
const F4 kNormal = {0.0f, 0.6f, 0.8f, 0.0f};
// A permutation of the four bones in which no slot holds its own number, so indexing the palette
// with the loop counter instead of the blend index gives a different sum.
const F4 kIndices = {2.0f, 0.0f, 3.0f, 1.0f};
// All four differ, so a weight paired with the wrong bone shows in the result. They add up to 1
// only when all four bones are counted.
const F4 kWeights = {0.4f, 0.3f, 0.2f, 0.1f};

// The fourth component is padding: LightPos is a float3 array, and set_inputs copies only the
// first three.
F4 light_pos(int k) { return {k + 1.0f, 2.0f - k, 3.0f, 0.0f}; }
F4 light_color(int k) { return {0.1f * (k + 1), 0.2f, 0.3f * k, 1.0f}; }
// Bone b as a float4x3, row r, column c.
float bone(int b, int r, int c) { return (r == c ? 0.1f * (b + 1) : 0.0f) + 0.01f * (r * 3 + c + b); }
// The quarter is exact in binary, so sums of scales bring in no rounding of their own.
float scale(int k) { return k + 0.25f; }

// Loads one set of values for every row's shader. Uniforms a shader does not have are skipped by
// set, which lets the rows share it.
void set_inputs(sm2::Inputs& in, const Compiled& compiled) {
    const sm2::ConstantTable& t = compiled.table;
    for (const sm2::Instruction& ins : compiled.program.instructions) {
        // The compiler chooses the input registers, so each one is found through its dcl and
        // matched by usage rather than by a fixed number.
        if (ins.op != sm2::Opcode::Dcl || ins.dst.reg.type != sm2::RegType::Input) continue;
        const F4* v = ins.decl.usage == sm2::DeclUsage::Position       ? &kPos
                      : ins.decl.usage == sm2::DeclUsage::Normal       ? &kNormal
                      : ins.decl.usage == sm2::DeclUsage::BlendIndices ? &kIndices
                      : ins.decl.usage == sm2::DeclUsage::BlendWeight  ? &kWeights
                                                                       : nullptr;
        // An input with any other usage keeps the value that Inputs started with.
        if (v)
            for (int k = 0; k < 4; ++k) in.v[ins.dst.reg.index][k] = (*v)[k];
    }
    std::vector<float> pos, color, bones, scales;
    for (int k = 0; k < 4; ++k) {
        F4 p = light_pos(k), c = light_color(k);
        // set takes exactly three values per float3 element. A fourth would slide into the x of
        // the next light and shift all that follow.
        pos.insert(pos.end(), p.begin(), p.begin() + 3);
        color.insert(color.end(), c.begin(), c.end());
        scales.push_back(scale(k));
    }
    // Bone, then row, then column: the order in which set consumes a matrix array, whichever way
    // the registers hold it.
    for (int b = 0; b < 4; ++b)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) bones.push_back(bone(b, r, c));
    set(in, t, "LightPos", pos);
    set(in, t, "LightColor", color);
    set(in, t, "Bones", bones);
    set(in, t, "Scale", scales);
    set(in, t, "Ambient", {0.1f, 0.1f, 0.1f, 1.0f});
}

// An int in an integer register, as ID3DXConstantTable::SetInt leaves it.
void set_int(sm2::Inputs& in, const sm2::ConstantTable& t, const std::string& name, int n) {
    // ASSERT leaves only this helper. The failure is recorded, but the calling test carries on
    // with the register unset.
    const sm2::ConstantInfo* c = find(t, name);
    ASSERT_TRUE(c) << name << " is not in the constant table";
    ASSERT_EQ(c->set, sm2::RegisterSet::Int4) << name << " is not in an integer register";
    ASSERT_EQ(c->count, 1u);
    // The count goes in x and the other three words are zero, the same form that defi gives a
    // literal count.
    int32_t words[4] = {n, 0, 0, 0};
    std::memcpy(in.i[c->index], words, sizeof words);
}

// One shader and the C++ function that computes its position output for a given count. want works
// from kPos and the helpers above, so the expected values do not depend on the compiler.
struct LoopRow {
    const char* name;
    const char* source;
    const char* count;  // the constant the loop counts to, as the table names it
    // A std::function takes both the named functions and the lambdas written in the rows.
    std::function<F4(int)> want;
};

// Only rgb is accumulated, so alpha must come through the loop unchanged from Ambient, as 1.
const char* const kLights = R"(
float3 LightPos[4];
float4 LightColor[4];
float4 Ambient;
int iNumLights;
float4 main(float4 p : POSITION, float3 n : NORMAL) : POSITION {
    float4 acc = Ambient;
    for (int i = 0; i < iNumLights; i++) {
        float3 L = normalize(LightPos[i] - p.xyz);
        acc.rgb += LightColor[i].rgb * max(dot(n, L), 0);
    }
    return acc;
}
)";

// The same sum as kLights in plain C++. With a count of 0 it is Ambient alone.
F4 want_lights(int count) {
    F4 acc = {0.1f, 0.1f, 0.1f, 1.0f};
    for (int i = 0; i < count; ++i) {
        F4 lp = light_pos(i), lc = light_color(i);
        float L[3], len = 0;
        for (int k = 0; k < 3; ++k) {
            L[k] = lp[k] - kPos[k];
            len += L[k] * L[k];
        }
        float d = 0;
        // Light 0: L is (0.5, 3, 1) with squared length 10.25, so d is 2.6 / 3.2016, about 0.812,
        // and red rises from 0.1 to about 0.181.
        for (int k = 0; k < 3; ++k) d += kNormal[k] * L[k] / std::sqrt(len);
        for (int k = 0; k < 3; ++k) acc[k] += lc[k] * std::max(d, 0.0f);
    }
    return acc;
}

// Here the count is a uniform parameter of main rather than a global, and the table lists it with
// a leading $. The palette index is itself picked by the counter, out of the components of v.idx.
const char* const kSkinning = R"(
float4x3 Bones[4];
struct VS_INPUT {
    float4 pos : POSITION;
    float4 idx : BLENDINDICES;
    float4 w : BLENDWEIGHT;
};
float4 main(VS_INPUT v, uniform int NumBones) : POSITION {
    float3 skinned = 0;
    for (int i = 0; i < NumBones; ++i)
        skinned += mul(v.pos, Bones[v.idx[i]]) * v.w[i];
    return float4(skinned, 1);
}
)";

// Weights are not rescaled when fewer than four bones are counted, and a count of 0 gives (0, 0,
// 0, 1).
F4 want_skinning(int count) {
    F4 s = {0, 0, 0, 1};
    for (int i = 0; i < count; ++i) {
        // The bone comes from the blend index, so a count of 1 uses bone 2 alone, with weight 0.4.
        int b = static_cast<int>(kIndices[i]);
        for (int c = 0; c < 3; ++c) {
            float d = 0;
            // A row vector times the matrix: each output is the position dotted with a column, and
            // w = 1 brings in row 3 as the translation. For bone 2, column 0, this gives 0.38,
            // which the weight turns into 0.152.
            for (int r = 0; r < 4; ++r) d += kPos[r] * bone(b, r, c);
            s[c] += d * kWeights[i];
        }
    }
    return s;
}

// The order matters to a test further down, which takes the shader with the count at register i3
// as kRows[4]. New rows belong after it, or that index has to move too.
const LoopRow kRows[] = {
    {"VertexLightsOverAUniformGlobal", kLights, "iNumLights", want_lights},
    {"SkinningOverAUniformParameter", kSkinning, "$NumBones", want_skinning},
    // A float4 and a float carried, the counter read as a value, the bound as n - 1.
    {"AccumulatesWithTheCounterAsAValue", R"(
int n;
float4 main(float4 p : POSITION) : POSITION {
    float4 s = p;
    float t = 1;
    for (int i = 0; i <= n - 1; ++i) {
        s += float4(i, i * i, 1, t);
        t *= 0.5;
    }
    return s + t;
}
)",
     "n",
     [](int count) {
         // A count of 3 adds 3, 5, 3 and 1.75 to the position and leaves t at 0.125, so the result
         // is (3.625, 4.125, 5.125, 2.875).
         F4 s = kPos;
         float t = 1;
         for (int i = 0; i < count; ++i) {
             s[0] += i;
             s[1] += i * i;
             s[2] += 1;
             // t is added before it is halved, so the first iteration contributes a full 1, as in
             // the shader.
             s[3] += t;
             t *= 0.5f;
         }
         return F4{s[0] + t, s[1] + t, s[2] + t, s[3] + t};
     }},
    // A loop of known count inside one of uniform count unrolls inside the rep.
    {"AnUnrolledLoopInsideARep", R"(
float Scale[4];
int n;
float4 main(float4 p : POSITION) : POSITION {
    float4 s = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < 2; j++) s[j] += Scale[i] * (j + 1);
    return s + p;
}
)",
     "n",
     [](int count) {
         // The shader starts from zero and adds p at the end; starting from the position gives the
         // same sum. One iteration adds 0.25 to x and 0.5 to y.
         F4 s = kPos;
         for (int i = 0; i < count; ++i)
             for (int j = 0; j < 2; ++j) s[j] += scale(i) * (j + 1);
         return s;
     }},
    // The counter of a while loop is the count after it.
    {"WhileWithACounterKeepsItsFinalValue", R"(
float Scale[4];
int count : register(i3);
float4 main(float4 p : POSITION) : POSITION {
    int i = 0;
    float a = p.x;
    while (i < count) {
        a += Scale[i];
        i++;
    }
    return float4(a, i, p.y, 1);
}
)",
     "count",
     [](int count) {
         float a = kPos[0];
         // A count of 3 gives 0.5 + 0.25 + 1.25 + 2.25 = 4.25, with the counter itself expected at
         // 3 in y.
         for (int i = 0; i < count; ++i) a += scale(i);
         return F4{a, static_cast<float>(count), kPos[1], 1};
     }},
    // After a break the counter keeps the value of the iteration that broke.
    {"TheCounterStopsAtABreak", R"(
int n;
float4 main(float4 p : POSITION) : POSITION {
    int i;
    for (i = 0; i < n; i++)
        if (i == p.w + 1) break;
    return float4(i, p.w, 0, 1);
}
)",
     "n",
     [](int count) { return F4{static_cast<float>(std::min(count, 2)), kPos[3], 0, 1}; }},
    // Two variables that swap each iteration: each takes the other's value from before.
    {"LoopAttributeAndAParallelSwap", R"(
int n;
float4 main(float4 p : POSITION) : POSITION {
    float a = p.x, b = p.y;
    float4 before = p * 2;
    [loop] for (int i = 0; i < n; i += 1) {
        float t = a;
        a = b + i;
        b = t;
    }
    return float4(a, b, before.z, before.w);
}
)",
     "n",
     [](int count) {
         // For a count of 3 the pair goes from (0.5, -1) through (-1, 0.5) and (1.5, -1) to (1,
         // 1.5). Writing one carried value before the other had been read would lose half of the
         // swap.
         float a = kPos[0], b = kPos[1];
         for (int i = 0; i < count; ++i) {
             float t = a;
             a = b + i;
             b = t;
         }
         // z and w come from before, computed ahead of the loop and read after it, so its register
         // must survive every iteration.
         return F4{a, b, kPos[2] * 2, kPos[3] * 2};
     }},
};

// Each program is compiled once and run for several counts, so the count has to be taken from the
// register at run time.
TEST(Loops, UniformIntCountsRunAsRep) {
    for (const LoopRow& row : kRows) {
        SCOPED_TRACE(row.name);
        Compiled c = compile(row.source, "vs_2_0");
        ASSERT_TRUE(c.ok) << c.result.messages;
        bool rep = false;
        // Right values alone would not show that a loop was emitted, so the instruction itself is
        // looked for.
        for (const sm2::Instruction& ins : c.program.instructions) rep = rep || ins.op == sm2::Opcode::Rep;
        EXPECT_TRUE(rep) << listing(c);
        // Zero iterations, one, an odd number above one, and four, which is the length of the
        // uniform arrays and so the highest count they allow.
        for (int count : {0, 1, 3, 4}) {
            SCOPED_TRACE("count " + std::to_string(count));
            sm2::Inputs in;
            set_inputs(in, c);
            // The count is set apart from set_inputs because it lives in an integer register,
            // under the name the row gives.
            set_int(in, c.table, row.count, count);
            sm2::Outputs out = run(c, in);
            EXPECT_TRUE(near4(f4(out.pos), row.want(count), 1e-3f)) << listing(c);
        }
        // A negative count runs no iteration, as `i < n` says.
        sm2::Inputs in;
        set_inputs(in, c);
        // The expected value is want(0), not want(-2): the while and break rows return the
        // counter, which stays at 0 here, while their formulas would give -2.
        set_int(in, c.table, row.count, -2);
        EXPECT_TRUE(near4(f4(run(c, in).pos), row.want(0), 1e-3f));
    }
}

// Shapes of loop bodies, each written with COUNT as its bound: compiled once with COUNT the
// uniform int n (a rep) and once with COUNT a literal (unrolled), the two must agree for that
// count on the same inputs.
const char* const kShapes[][2] = {
    {"ACarriedMatrix", R"(
float3x3 Rot;
int n;
float4 main(float4 p : POSITION) : POSITION {
    float3x3 m = float3x3(1, 0, 0, 0, 1, 0, 0, 0, 1);
    for (int i = 0; i < COUNT; i++) m = mul(m, Rot);
    return float4(mul(p.xyz, m), 1);
}
)"},
    {"ALocalArrayWrittenAtTheCounter", R"(
float Scale[4];
int n;
float4 main(float4 p : POSITION) : POSITION {
    float a[4] = {p.w, p.z, p.y, p.x};
    for (int i = 0; i < COUNT; i++) a[i] = Scale[i] * p.x + a[3 - i];
    return float4(a[0], a[1], a[2], a[3]);
}
)"},
    {"ARunTimeIfInTheBody", R"(
float Scale[4];
int n;
float4 main(float4 p : POSITION) : POSITION {
    float4 s = p;
    for (int i = 0; i < COUNT; i++) {
        if (p.x > Scale[i]) s.x += 1;
        else s.y -= 0.5 * i;
        s.zw = s.wz;
    }
    return s;
}
)"},
    {"AFunctionWithAnEarlyReturnInTheBody", R"(
float4 LightColor[4];
int n;
float3 shade(float3 c, float k) {
    if (k < 0.5) return c * 0.25;
    return c;
}
float4 main(float4 p : POSITION) : POSITION {
    float3 s = 0;
    for (int i = 0; i < COUNT; i++) s += shade(LightColor[i].rgb, p.x + i * 0.3);
    return float4(s, p.w);
}
)"},
    {"TwoLoopsInARowAndValuesAroundThem", R"(
float4 LightColor[4];
int n;
float4 main(float4 p : POSITION) : POSITION {
    float4 q = p * 3;
    float4 s = 0;
    for (int i = 0; i < COUNT; i++) s += q * LightColor[i];
    float4 t = s;
    for (int j = 0; j < COUNT; ++j) t = t * 0.5 + s.yzwx + j;
    return t + q * 2;
}
)"},
    {"AnOutParameterWrittenInTheLoop", R"(
float4 LightColor[4];
int n;
float4 main(float4 p : POSITION, out float4 c : COLOR0, out float4 t : TEXCOORD0) : POSITION {
    c = 0.5;
    t = p;
    for (int i = 0; i < COUNT; i++) {
        c = c * LightColor[i];
        t.xy = t.yx + c.xy;
    }
    return p;
}
)"},
    {"ALoopInAFunctionCalledTwice", R"(
float Scale[4];
int n;
float4 accum(float4 x) {
    for (int i = 0; i < COUNT; i++) x = x * 0.5 + Scale[i];
    return x;
}
float4 main(float4 p : POSITION) : POSITION { return accum(p) + accum(p.wzyx * 2); }
)"},
    {"ALoopInsideARunTimeIf", R"(
float4 LightColor[4];
int n;
float4 main(float4 p : POSITION) : POSITION {
    float4 s = p;
    if (p.x > 0.5) {
        for (int i = 0; i < COUNT; i++) s += LightColor[i];
    } else {
        s *= 2;
    }
    return s;
}
)"},
    {"ABreakOnARunTimeCondition", R"(
float4 LightColor[4];
int n;
float4 main(float4 p : POSITION) : POSITION {
    float4 s = p;
    for (int i = 0; i < COUNT; i++) {
        if (i == 1 + (p.x > 0.5)) break;
        s += LightColor[i];
    }
    return s;
}
)"},
    {"AContinueSkipsTheRestOfItsIteration", R"(
float4 LightColor[4];
int n;
float4 main(float4 p : POSITION) : POSITION {
    float4 s = p;
    for (int i = 0; i < COUNT; ++i) {
        if (LightColor[i].x < 0 || i == 1) continue;
        s = s * 0.5 + LightColor[i];
    }
    return s;
}
)"},
    {"AReturnFromInsideTheLoop", R"(
float4 LightColor[4];
int n;
float4 find(float4 p) {
    for (int i = 0; i < COUNT; i++)
        if (LightColor[i].x > p.x) return LightColor[i] + i;
    return p;
}
float4 main(float4 p : POSITION) : POSITION {
    float4 f = find(p);
    float4 s = 0;
    for (int i = 0; i < COUNT; i++) {
        s += LightColor[i];
        if (s.y > 1) return s * 2 + f;
    }
    return s - f;
}
)"},
    // The unrolled loop and the rep alike leave the counter where the break was.
    {"TheCounterAfterABreak", R"(
int n;
float4 main(float4 p : POSITION) : POSITION {
    int i, j = 0;
    for (i = 0; i < COUNT; i++) {
        if (i == 1 + (p.x > 0.5)) break;
        j += 2;
    }
    return float4(i, j, p.x, 1);
}
)"},
    {"SaturatedAndNegatedCarries", R"(
float4 LightColor[4];
int n;
float4 main(float4 p : POSITION, out float4 c : COLOR0) : POSITION {
    float4 a = p, b = -p;
    for (int i = 0; i < COUNT; i++) {
        float4 t = a;
        a = saturate(-b + LightColor[i]);
        b = -t.yzwx;
    }
    c = saturate(a);
    return a + b;
}
)"},
};

// The same tolerance rule as near4, but on interpreter registers and with a bool result, so that
// three outputs can be joined in one check.
bool close(const sm2::Vec4& a, const sm2::Vec4& b) {
    for (int k = 0; k < 4; ++k)
        if (!(std::fabs(a[k] - b[k]) <= 1e-4f * std::max(1.0f, std::fabs(b[k])))) return false;
    return true;
}

TEST(Loops, RepAgreesWithTheUnrolledLoop) {
    for (const auto& shape : kShapes) {
        SCOPED_TRACE(shape[0]);
        // With COUNT defined as n, this one program serves all the counts below.
        Compiled rep = compile(shape[1], "vs_2_0", {{"COUNT", "n"}});
        ASSERT_TRUE(rep.ok) << rep.result.messages;
        bool has_rep = false;
        for (const sm2::Instruction& ins : rep.program.instructions) has_rep = has_rep || ins.op == sm2::Opcode::Rep;
        EXPECT_TRUE(has_rep) << listing(rep);
        for (int count : {0, 1, 3, 4}) {
            SCOPED_TRACE("count " + std::to_string(count));
            // A literal count is part of the source, so this side has to be compiled again for
            // each count, 0 included.
            Compiled unrolled = compile(shape[1], "vs_2_0", {{"COUNT", std::to_string(count)}});
            ASSERT_TRUE(unrolled.ok) << unrolled.result.messages;
            // The seed follows the count, so each count gets its own uniforms. b starts as a full
            // copy, then both get the same vertex: component x of register 0 is 0.15 for counts 0
            // and 4, and 0.75 for 1 and 3.
            sm2::Inputs a = differential::inputs(rep.table, static_cast<uint64_t>(count) + 1), b = a;
            // Odd counts on a vertex right of 0.5, even ones left of it: both sides of a branch.
            for (int r = 0; r < 16; ++r)
                for (int k = 0; k < 4; ++k) a.v[r][k] = b.v[r][k] = 0.3f * r - 0.2f * k + 0.15f + (count % 2) * 0.6f;
            // The two programs may place a uniform in different registers, so values are carried
            // over by name. The shorter of the two register counts is the limit, since either
            // table may list fewer registers of an array.
            for (const sm2::ConstantInfo& cb : unrolled.table.constants)
                if (const sm2::ConstantInfo* ca = find(rep.table, cb.name); ca && cb.set == sm2::RegisterSet::Float4)
                    for (unsigned k = 0; k < cb.count && k < ca->count; ++k) b.c[cb.index + k] = a.c[ca->index + k];
            // Set after the copy, replacing whatever value the generated inputs had for n; only
            // the rep program reads it.
            set_int(a, rep.table, "n", count);
            sm2::Outputs oa = run(rep, a), ob = run(unrolled, b);
            // Position, first colour and first texture coordinate cover every output that the
            // shapes write.
            EXPECT_TRUE(close(oa.pos, ob.pos) && close(oa.d[0], ob.d[0]) && close(oa.t[0], ob.t[0]))
                << "rep: " << differential::show(oa.pos) << " " << differential::show(oa.d[0]) << " "
                << differential::show(oa.t[0]) << "\nunrolled: " << differential::show(ob.pos) << " "
                << differential::show(ob.d[0]) << " " << differential::show(ob.t[0]) << "\n"
                << listing(rep);
        }
        hlsl::Options o;
        o.profile = "vs_2_0";
        o.entry = "main";
        o.macros = {{"COUNT", "n"}};
        // Beyond matching the unrolled form, the rep program has to give the same values with and
        // without optimisation.
        differential::Report r = differential::check(shape[1], o);
        EXPECT_EQ(r.verdict, differential::Verdict::Same) << r.text;
    }
}

// An unrolled loop that a run-time break leaves: the counter is where the break was.
TEST(Loops, AnUnrolledCounterStopsAtABreak) {
    // The count is a literal 4 and only the break depends on the input, so this also applies to
    // ps_2_0, which has no loop instruction.
    for (const char* profile : {"vs_2_0", "ps_2_0"}) {
        SCOPED_TRACE(profile);
        // The profile decides the semantics and the registers used: t0 and the colour output for a
        // pixel shader, v0 and the position for a vertex shader.
        const bool ps = profile[0] == 'p';
        std::string source = std::string("float4 main(float4 p : ") + (ps ? "TEXCOORD0) : COLOR" : "POSITION) : POSITION") +
                             " {\n  int i;\n  for (i = 0; i < 4; i++)\n    if (i == 1 + (p.x > 0.5)) break;\n"
                             "  return float4(i, 0, 0, 1);\n}";
        Compiled c = compile(source, profile);
        ASSERT_TRUE(c.ok) << c.result.messages;
        // One value on each side of 0.5. The comparison yields 0 or 1, so the break comes at i = 1
        // for 0.25 and at i = 2 for 0.75; without it the counter would end at 4.
        for (float x : {0.25f, 0.75f}) {
            sm2::Inputs in;
            (ps ? in.t[0] : in.v[0]) = {x, 0, 0, 1};
            sm2::Outputs out = run(c, in);
            EXPECT_TRUE(near4(f4(ps ? out.color[0] : out.pos), {x > 0.5f ? 2.0f : 1.0f, 0, 0, 1})) << listing(c);
        }
    }
}

// The body is lowered more than once; what it warns of is said once, as for any statement.
TEST(Loops, TheBodysWarningsAreGivenOnce) {
    Compiled c = compile("int n;\nfloat4 main(float4 p : POSITION) : POSITION {\n"
                         "  float4 s = p;\n  for (int i = 0; i < n; i++) { float2 t = s; s.xy += t; }\n  return s; }",
                         "vs_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    // The whole text is compared, so a second copy of the warning fails too. Column 44 is the s
    // that initialises t, where the float4 is cut to a float2.
    EXPECT_EQ(c.result.messages, "test.hlsl(4,44): warning X3206: implicit truncation of vector type\n");
}

TEST(Loops, TheCountIsAnIntegerRegisterOfTheTable) {
    // Taken by position: this is the while row, whose source binds count to register i3.
    Compiled c = compile(kRows[4].source, "vs_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    const sm2::ConstantInfo* count = find(c.table, "count");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->set, sm2::RegisterSet::Int4);
    // Integer registers are numbered apart from the float ones, so the 3 is that of i3 as the
    // shader asks, not the next free register.
    EXPECT_EQ(count->index, 3u);
    EXPECT_EQ(count->count, 1u);
    EXPECT_EQ(count->type.type, sm2::ParamType::Int);
    EXPECT_EQ(count->type.cls, sm2::ParamClass::Scalar);
}

TEST(Loops, OptimisedAndUnoptimisedAgree) {
    for (const LoopRow& row : kRows) {
        SCOPED_TRACE(row.name);
        hlsl::Options o;
        o.profile = "vs_2_0";
        o.entry = "main";
        // No macros are needed, since these sources name their uniform counts directly.
        differential::Report r = differential::check(row.source, o);
        EXPECT_EQ(r.verdict, differential::Verdict::Same) << r.text;
    }
}

// A source that must be rejected, with the exact error expected, position included.
struct Bad {
    const char* name;
    const char* profile;
    const char* source;
    const char* message;  // the first line of the messages
};

TEST(Loops, LoopsThatStayUnableToUnroll) {
    // Each case breaks one condition for a rep. A start of 1 would need n - 1 iterations, a
    // continue in the while skips its i++ so n no longer gives the count, and arithmetic in vs_2_0
    // cannot read n from an integer register. Positions name the for or while keyword, hence
    // column 12 after [unroll].
    const Bad cases[] = {
        {"PixelShadersHaveNoLoops", "ps_2_0",
         "int n;\nfloat4 main() : COLOR { float4 r = 0; for (int i = 0; i < n; i++) r += 1; return r; }",
         "test.hlsl(2,39): error X3511: unable to unroll loop, the loop condition is not known at compile time"},
        // rep nests one deep in vs_2_0; which loop the message names is a choice: the outer.
        {"LoopsNestOneDeepAndTheOuterIsNamed", "vs_2_0",
         "int n, m;\nfloat4 main(float4 p : POSITION) : POSITION {\n"
         "  for (int i = 0; i < n; i++)\n    for (int j = 0; j < m; j++) p += 1;\n  return p; }",
         "test.hlsl(3,3): error X3511: unable to unroll loop, the loop condition is not known at compile time"},
        {"AContinueInAWhile", "vs_2_0",
         "int n;\nfloat4 main(float4 p : POSITION) : POSITION {\n"
         "  int i = 0;\n  while (i < n) { if (p.x > 3) continue; p += 1; i++; }\n  return p; }",
         "test.hlsl(4,3): error X3511: unable to unroll loop, the loop condition is not known at compile time"},
        {"UnrollAsked", "vs_2_0",
         "int n;\nfloat4 main(float4 p : POSITION) : POSITION {\n"
         "  [unroll] for (int i = 0; i < n; i++) p += 1;\n  return p; }",
         "test.hlsl(3,12): error X3511: unable to unroll loop, the loop condition is not known at compile time"},
        {"AStartOtherThanZero", "vs_2_0",
         "int n;\nfloat4 main(float4 p : POSITION) : POSITION {\n"
         "  for (int i = 1; i < n; i++) p += 1;\n  return p; }",
         "test.hlsl(3,3): error X3511: unable to unroll loop, the loop condition is not known at compile time"},
        {"TheCountReadAsAValueToo", "vs_2_0",
         "int n;\nfloat4 main(float4 p : POSITION) : POSITION {\n"
         "  for (int i = 0; i < n; i++) p += 1;\n  return p * n; }",
         "test.hlsl(3,3): error X3511: unable to unroll loop, the loop condition is not known at compile time "
         "('n' is read as a value as well as counting the loop)"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.name);
        Compiled c = compile(b.source, b.profile);
        // This stops the whole test at the first source that compiles, as there would be no error
        // text to compare.
        ASSERT_FALSE(c.ok);
        // Only the first line is compared, so further messages may follow. If there is no newline,
        // find returns npos and substr keeps the whole text.
        std::string first = c.result.messages.substr(0, c.result.messages.find('\n'));
        EXPECT_EQ(first, b.message);
    }
}

}  // namespace
