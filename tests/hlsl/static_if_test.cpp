// vs_2_0 ifs on bool uniforms: `if b#` on the bool register the constant table gives the
// bool, run in the interpreter with the register true and false, against the same program
// flattened with [flatten] (the bool then in a float register); the bools that stay in float
// registers; and what the table says of them.
#include <string>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

Compiled build(const std::string& body, const char* attr) {
    const std::string src = R"(
bool bFog;
#ifdef FLAT
bool bTint;
#else
bool bTint : register(b3);
#endif
bool bWave = true;
float4x4 WorldViewProj;
float4 FogParams;
float4 Tint;
float4 Offsets[4];
float Time;
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; float fog : FOG; float4 tc : TEXCOORD0; };
float3 wave(float3 p) { return p + float3(0, sin(p.x * 3 + Time) * 0.2, 0); }
VS_OUT main(float4 p : POSITION, float4 c : COLOR0, float2 uv : TEXCOORD0) {
    VS_OUT o;
    o.pos = mul(p, WorldViewProj);
    o.col = c;
    o.fog = 1;
    o.tc = float4(uv, 0, 1);
)" + body + R"(
    return o;
}
)";
    std::vector<hlsl::Macro> macros = {{"ATTR", attr}};
    if (!*attr) macros[0].value = " ";  // an empty definition reads as 1
    else macros.push_back({"FLAT", "1"});  // a value cannot be read from a b register
    return compile(src, "vs_2_0", macros);
}

bool has(const Compiled& c, sm2::Opcode op) {
    for (const sm2::Instruction& ins : c.program.instructions)
        if (ins.op == op) return true;
    return false;
}

// Every float uniform from its name, the bools as given, in whichever registers they are.
sm2::Inputs inputs_for(const Compiled& c, unsigned bools) {
    sm2::Inputs in;
    for (int r = 0; r < 16; ++r)
        for (int k = 0; k < 4; ++k) in.v[r][k] = 0.25f * r - 0.3f * k + 0.6f;
    const char* const names[] = {"bFog", "bTint", "bWave"};
    for (const sm2::ConstantInfo& k : c.table.constants) {
        int flag = -1;
        for (int j = 0; j < 3; ++j)
            if (k.name == names[j]) flag = j;
        const bool on = flag >= 0 && (bools >> flag & 1);
        if (k.set == sm2::RegisterSet::Bool) {
            in.b[k.index] = on;
            continue;
        }
        for (unsigned r = 0; r < k.count; ++r)
            for (int j = 0; j < 4; ++j)
                in.c[k.index + r][j] = flag >= 0 ? (j == 0 && on ? 1.0f : 0.0f) : 0.2f + 0.1f * ((k.name.size() + r * 4 + j) % 7);
    }
    return in;
}

const char* const kArms[][2] = {
    {"fog", "ATTR if (bFog) o.fog = saturate((FogParams.y - o.pos.z) * FogParams.z);"},
    {"else", "ATTR if (bTint) o.col *= Tint; else o.col.rgb = 1 - o.col.rgb;"},
    {"negated", "ATTR if (!bWave) o.tc.zw = o.pos.xy; else o.pos.xyz = wave(o.pos.xyz);"},
    {"two", "ATTR if (bFog) o.fog = FogParams.x;\n ATTR if (bTint) { o.col.a = 0.5; o.tc.x += Tint.y; }"},
    {"nested", "ATTR if (bFog) { o.fog = FogParams.w; ATTR if (bTint) o.fog *= Tint.x; else o.col = Tint; }"},
    {"nested in an else", "ATTR if (bFog) o.col = 0; else { o.col.g = 1; ATTR if (!bWave) o.col.r = Tint.z; }"},
    {"in an unrolled loop", "for (int i = 0; i < 3; i++) { ATTR if (bWave) o.pos += Offsets[i]; o.tc.y += Offsets[i].x; }"},
    {"counter loop inside", "ATTR if (bTint) { for (int i = 0; i < 4; i++) o.col += Offsets[i] * Tint; }"},
};

TEST(StaticIf, BoolUniformsBranchOnTheirBoolRegisters) {
    for (const auto& arm : kArms) {
        SCOPED_TRACE(arm[0]);
        Compiled branched = build(arm[1], "");
        Compiled flat = build(arm[1], "[flatten]");
        ASSERT_TRUE(branched.ok) << branched.result.messages;
        ASSERT_TRUE(flat.ok) << flat.result.messages;
        EXPECT_TRUE(has(branched, sm2::Opcode::If)) << listing(branched);
        EXPECT_FALSE(has(flat, sm2::Opcode::If));
        for (unsigned bools = 0; bools < 8; ++bools) {
            SCOPED_TRACE("bools " + std::to_string(bools));
            sm2::Outputs a = run(branched, inputs_for(branched, bools)), b = run(flat, inputs_for(flat, bools));
            EXPECT_TRUE(near4(f4(a.pos), f4(b.pos)));
            EXPECT_TRUE(near4(f4(a.d[0]), f4(b.d[0])));
            EXPECT_TRUE(near4(f4(a.fog), f4(b.fog)));
            EXPECT_TRUE(near4(f4(a.t[0]), f4(b.t[0]))) << listing(branched);
        }
    }
}

// The table puts each bool in its b register (register(b3) as given, the rest from b0) with
// its default; the listing branches on those registers.
TEST(StaticIf, TheTableGivesBoolRegisters) {
    Compiled c = build("if (bFog) o.fog = 0; if (bTint) o.col = Tint; if (bWave) o.pos.y += 1;", "");
    ASSERT_TRUE(c.ok) << c.result.messages;
    struct Want {
        const char* name;
        unsigned reg;
    } wants[] = {{"bFog", 0}, {"bTint", 3}, {"bWave", 1}};
    for (const Want& w : wants) {
        const sm2::ConstantInfo* k = find(c.table, w.name);
        ASSERT_TRUE(k) << w.name;
        EXPECT_EQ(k->set, sm2::RegisterSet::Bool) << w.name;
        EXPECT_EQ(k->index, w.reg) << w.name;
        EXPECT_EQ(k->count, 1u);
        EXPECT_EQ(k->type.type, sm2::ParamType::Bool);
    }
    ASSERT_FALSE(find(c.table, "bWave")->default_value.empty());
    EXPECT_EQ(find(c.table, "bWave")->default_value[0], 1u);
    EXPECT_TRUE(find(c.table, "bFog")->default_value.empty());
    const std::string text = listing(c);
    for (const char* line : {"if b0\n", "if b3\n", "if b1\n"}) EXPECT_NE(text.find(line), std::string::npos) << text;
}

// A bool read as a value anywhere, in a condition with more than itself, in ps_2_0, under
// [flatten], or in an if that cannot branch (inside a rep loop, an arm that returns) stays in
// a float register, and every if on it flattens.
TEST(StaticIf, BoolsReadAsValuesStayInFloatRegisters) {
    const char* const kValues[][2] = {
        {"a value as well", "if (bFog) o.fog = 0; o.col.a = bFog ? 0.5 : 1;"},
        {"a condition with more", "if (bFog && o.pos.x > 0) o.fog = 0;"},
        {"flatten", "[flatten] if (bFog) o.fog = 0;"},
        {"an if inside a rep loop", "if (bFog) o.fog = 0; [loop] for (int i = 0; i < 4; i++) { if (bFog) o.col += Offsets[i]; }"},
        {"an arm that returns", "if (bFog) return o; o.col = 0;"},
    };
    for (const auto& v : kValues) {
        SCOPED_TRACE(v[0]);
        Compiled c = build(v[1], "");
        ASSERT_TRUE(c.ok) << c.result.messages;
        EXPECT_FALSE(has(c, sm2::Opcode::If)) << listing(c);
        const sm2::ConstantInfo* k = find(c.table, "bFog");
        ASSERT_TRUE(k);
        EXPECT_EQ(k->set, sm2::RegisterSet::Float4);
    }
    Compiled ps = compile("bool bOn; float4 main(float4 c : COLOR0) : COLOR { if (bOn) c *= 0.5; return c; }", "ps_2_0");
    ASSERT_TRUE(ps.ok) << ps.result.messages;
    EXPECT_FALSE(has(ps, sm2::Opcode::If));
    EXPECT_EQ(find(ps.table, "bOn")->set, sm2::RegisterSet::Float4);
}

}  // namespace
