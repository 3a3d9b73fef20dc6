// Loops counted to a literal in vs_2_0 that run as loops: `defi` and `rep` on its integer
// register, the arrays the counter indexes read through a0. Engine-style vertex shaders, each
// compiled with [loop] and with [unroll] (or as it is, when it fits unrolled), must give the
// same values in the interpreter; without an attribute a loop is unrolled when it fits and a
// loop only when it does not.
#include <functional>
#include <string>

#include "differential.h"
#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

// Eight point lights with range and attenuation: unrolled, over vs_2_0's 256 slots.
const char* const kPointLights = R"(
#ifndef ATTR
#define ATTR
#endif
#ifndef COUNT
#define COUNT 8
#endif
struct PointLight {
    float3 Position;
    float Range;
    float4 Color;
    float3 Attenuation;
};
PointLight Lights[COUNT];
float4x4 WorldViewProj;
float4x4 World;
float4 Ambient;
float3 EyePos;
float Shininess;
struct VS_IN { float4 pos : POSITION; float3 normal : NORMAL; float2 uv : TEXCOORD0; };
struct VS_OUT { float4 pos : POSITION; float4 diffuse : COLOR0; float4 specular : COLOR1; float2 uv : TEXCOORD0; };
VS_OUT main(VS_IN i) {
    VS_OUT o;
    o.pos = mul(i.pos, WorldViewProj);
    float3 wp = mul(i.pos, World).xyz;
    float3 n = normalize(mul(i.normal, (float3x3)World));
    float3 v = normalize(EyePos - wp);
    float4 diffuse = Ambient;
    float3 specular = 0;
    ATTR for (int k = 0; k < COUNT; k++) {
        float3 L = Lights[k].Position - wp;
        float d = length(L);
        L /= d;
        float att = saturate(1 - d / Lights[k].Range) / dot(Lights[k].Attenuation, float3(1, d, d * d));
        float ndl = saturate(dot(n, L));
        float3 h = normalize(L + v);
        diffuse.rgb += Lights[k].Color.rgb * ndl * att;
        specular += Lights[k].Color.rgb * pow(saturate(dot(n, h)), Shininess) * att;
    }
    o.diffuse = diffuse;
    o.specular = float4(specular, 1);
    o.uv = i.uv;
    return o;
}
)";

// Four bones from a palette of 26 matrices, indexed by the vertex's blend indices.
const char* const kSkinning = R"(
#ifndef ATTR
#define ATTR
#endif
#ifndef COUNT
#define COUNT 4
#endif
float4x3 Palette[26];
float4x4 ViewProj;
float3 LightDir;
struct VS_IN {
    float4 pos : POSITION;
    float3 normal : NORMAL;
    float4 weights : BLENDWEIGHT;
    float4 indices : BLENDINDICES;
    float2 uv : TEXCOORD0;
};
struct VS_OUT { float4 pos : POSITION; float4 color : COLOR0; float2 uv : TEXCOORD0; };
VS_OUT main(VS_IN i) {
    VS_OUT o;
    int4 bones = (int4)i.indices;
    float3 p = 0;
    float3 n = 0;
    ATTR for (int b = 0; b < COUNT; b++) {
        float w = i.weights[b];
        p += mul(i.pos, Palette[bones[b]]) * w;
        n += mul(i.normal, (float3x3)Palette[bones[b]]) * w;
    }
    o.pos = mul(float4(p, 1), ViewProj);
    o.color = float4(saturate(dot(normalize(n), -LightDir)).xxx, 1);
    o.uv = i.uv;
    return o;
}
)";

// A sum of six Gerstner waves.
const char* const kGerstner = R"(
#ifndef ATTR
#define ATTR
#endif
#ifndef COUNT
#define COUNT 6
#endif
// Each wave: direction in xy, steepness in z, amplitude in w; frequency and phase speed.
float4 Waves[6];
float2 WaveSpeed[6];
float Time;
float4x4 WorldViewProj;
struct VS_OUT { float4 pos : POSITION; float3 normal : TEXCOORD0; float3 world : TEXCOORD1; };
VS_OUT main(float4 pos : POSITION) {
    VS_OUT o;
    float3 p = pos.xyz;
    float3 n = float3(0, 1, 0);
    ATTR for (int w = 0; w < COUNT; w++) {
        float2 d = Waves[w].xy;
        float q = Waves[w].z, a = Waves[w].w;
        float f = WaveSpeed[w].x;
        float phase = f * dot(d, pos.xz) + WaveSpeed[w].y * Time;
        float s, c;
        sincos(phase, s, c);
        p.xz += q * a * d * c;
        p.y += a * s;
        n.xz -= d * f * a * c;
        n.y -= q * f * a * s;
    }
    o.pos = mul(float4(p, 1), WorldViewProj);
    o.normal = normalize(n);
    o.world = p;
    return o;
}
)";

// Twelve morph taps, the count a static const.
const char* const kMorph = R"(
#ifndef ATTR
#define ATTR
#endif
#ifndef COUNT
#define COUNT 12
#endif
static const int kTaps = COUNT;
float4 TargetOffset[12];
float TargetWeight[12];
float4x4 WorldViewProj;
struct VS_OUT { float4 pos : POSITION; float4 color : COLOR0; };
VS_OUT main(float4 pos : POSITION, float4 blend : TEXCOORD1) {
    VS_OUT o;
    float3 p = pos.xyz;
    float total = 0;
    ATTR for (int t = 0; t < kTaps; t++) {
        // Each tap fades in around its own place along the blend coordinate.
        float k = saturate(1 - abs(blend.x * 11 - t)) * TargetWeight[t];
        p += TargetOffset[t].xyz * k;
        total += k;
    }
    o.pos = mul(float4(p, 1), WorldViewProj);
    o.color = float4(total.xxx, 1);
    return o;
}
)";

struct Shader {
    const char* name;
    const char* source;
    int count;  // the loop's count as written
};

const Shader kShaders[] = {
    {"point lights", kPointLights, 8},
    {"skinning", kSkinning, 4},
    {"gerstner", kGerstner, 6},
    {"morph", kMorph, 12},
};

Compiled build(const char* source, const char* attr, int count) {
    std::vector<hlsl::Macro> macros = {{"COUNT", std::to_string(count)}};
    if (*attr) macros.push_back({"ATTR", attr});
    return compile(source, "vs_2_0", macros);
}

bool has(const Compiled& c, sm2::Opcode op) {
    for (const sm2::Instruction& ins : c.program.instructions)
        if (ins.op == op) return true;
    return false;
}

// The same values for a uniform of the same name whatever registers a program gave it, and
// vertex inputs by their semantic (blend indices that are palette entries).
sm2::Inputs inputs_for(const Compiled& c) {
    sm2::Inputs in;
    for (const sm2::ConstantInfo& k : c.table.constants) {
        if (k.set != sm2::RegisterSet::Float4) continue;
        uint32_t h = 2166136261u;
        for (char ch : k.name) h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
        for (unsigned r = 0; r < k.count; ++r)
            for (int j = 0; j < 4; ++j) {
                uint32_t x = (h + r * 4 + static_cast<uint32_t>(j)) * 2654435761u;
                in.c[k.index + r][j] = 0.3f + 0.6f * static_cast<float>((x >> 8) & 0xffff) / 65536.0f;
            }
    }
    for (const sm2::Instruction& ins : c.program.instructions) {
        if (ins.op != sm2::Opcode::Dcl || ins.dst.reg.type != sm2::RegType::Input) continue;
        F4 v = {0.5f, -0.25f, 0.75f, 1.0f};
        switch (ins.decl.usage) {
        case sm2::DeclUsage::Normal: v = {0.2f, 0.9f, -0.3f, 0.0f}; break;
        case sm2::DeclUsage::BlendWeight: v = {0.4f, 0.3f, 0.2f, 0.1f}; break;
        case sm2::DeclUsage::BlendIndices: v = {3.0f, 17.0f, 25.0f, 0.0f}; break;
        case sm2::DeclUsage::Texcoord: v = {0.4f + 0.1f * ins.decl.usage_index, 0.5f, 0.0f, 0.0f}; break;
        default: break;
        }
        for (int j = 0; j < 4; ++j) in.v[ins.dst.reg.index][j] = v[j];
    }
    return in;
}

::testing::AssertionResult same_outputs(const Compiled& a, const Compiled& b) {
    sm2::Outputs oa = run(a, inputs_for(a)), ob = run(b, inputs_for(b));
    const sm2::Vec4* pa[] = {&oa.pos, &oa.d[0], &oa.d[1], &oa.t[0], &oa.t[1]};
    const sm2::Vec4* pb[] = {&ob.pos, &ob.d[0], &ob.d[1], &ob.t[0], &ob.t[1]};
    for (int k = 0; k < 5; ++k) {
        ::testing::AssertionResult r = near4(f4(*pa[k]), f4(*pb[k]), 1e-4f);
        if (!r) return r << " at output " << k;
    }
    return ::testing::AssertionSuccess();
}

// [loop] runs each as rep on a defi register, with the values of the unrolled loop, for the
// count written and for others (the point lights fit unrolled up to five).
TEST(LiteralLoops, LoopAttributeRunsAsRepWithTheUnrolledValues) {
    for (const Shader& s : kShaders) {
        for (int count : {1, 3, s.count == 8 ? 5 : s.count}) {
            SCOPED_TRACE(std::string(s.name) + ", count " + std::to_string(count));
            Compiled looped = build(s.source, "[loop]", count);
            Compiled unrolled = build(s.source, "[unroll]", count);
            ASSERT_TRUE(looped.ok) << looped.result.messages;
            ASSERT_TRUE(unrolled.ok) << unrolled.result.messages;
            EXPECT_TRUE(has(looped, sm2::Opcode::Rep)) << listing(looped);
            EXPECT_FALSE(has(unrolled, sm2::Opcode::Rep));
            EXPECT_NE(listing(looped).find("defi i0, " + std::to_string(count) + ", 0, 0, 0"), std::string::npos)
                << listing(looped);
            EXPECT_TRUE(same_outputs(looped, unrolled)) << listing(looped);
        }
    }
}

// With no attribute a loop is unrolled where the unrolled program fits, and runs as a loop
// only where it does not, with the values [loop] gives; [unroll] keeps the slot error.
TEST(LiteralLoops, NoAttributeUnrollsWhatFitsAndLoopsWhatDoesNot) {
    for (const Shader& s : kShaders) {
        SCOPED_TRACE(s.name);
        Compiled plain = build(s.source, "", s.count);
        Compiled unrolled = build(s.source, "[unroll]", s.count);
        Compiled looped = build(s.source, "[loop]", s.count);
        ASSERT_TRUE(plain.ok) << plain.result.messages;
        ASSERT_TRUE(looped.ok) << looped.result.messages;
        if (unrolled.ok) {
            EXPECT_EQ(plain.result.code, unrolled.result.code);
        } else {
            EXPECT_NE(unrolled.result.messages.find("error X5608: Compiled shader code uses too many instruction slots"),
                      std::string::npos)
                << unrolled.result.messages;
            EXPECT_TRUE(has(plain, sm2::Opcode::Rep)) << listing(plain);
            EXPECT_TRUE(same_outputs(plain, looped));
            EXPECT_EQ(plain.result.messages.find("X5608"), std::string::npos) << plain.result.messages;
        }
    }
    // The eight lights are the one that does not fit.
    EXPECT_FALSE(build(kPointLights, "[unroll]", 8).ok);
}

// Optimised and unoptimised, each as a loop, give the same values.
TEST(LiteralLoops, OptimisedAndUnoptimisedAgree) {
    for (const Shader& s : kShaders) {
        SCOPED_TRACE(s.name);
        hlsl::Options o;
        o.profile = "vs_2_0";
        o.entry = "main";
        o.macros = {{"ATTR", "[loop]"}, {"COUNT", std::to_string(s.count)}};
        differential::Report r = differential::check(s.source, o);
        EXPECT_EQ(r.verdict, differential::Verdict::Same) << r.text;
    }
}

// The eight lights against the same sum computed here, light by light, from the registers
// the table gives (each member of a light starts a register).
TEST(LiteralLoops, EightLightsSumEveryLight) {
    Compiled c = build(kPointLights, "", 8);
    ASSERT_TRUE(c.ok) << c.result.messages;
    sm2::Inputs in = inputs_for(c);
    const sm2::ConstantInfo* lights = find(c.table, "Lights");
    const sm2::ConstantInfo* world = find(c.table, "World");
    const sm2::ConstantInfo* ambient = find(c.table, "Ambient");
    ASSERT_TRUE(lights && world && ambient);
    ASSERT_EQ(lights->count, 32u);
    // World is column-major: register r holds column r; position and normal are inputs 0, 1.
    const sm2::Vec4& p = in.v[0];
    float wp[3];
    for (int r = 0; r < 3; ++r) {
        const sm2::Vec4& col = in.c[world->index + r];
        wp[r] = p[0] * col[0] + p[1] * col[1] + p[2] * col[2] + p[3] * col[3];
    }
    float n[3], len = 0;
    for (int r = 0; r < 3; ++r) {
        const sm2::Vec4& col = in.c[world->index + r];
        n[r] = in.v[1][0] * col[0] + in.v[1][1] * col[1] + in.v[1][2] * col[2];
        len += n[r] * n[r];
    }
    for (float& x : n) x /= std::sqrt(len);
    F4 want = f4(in.c[ambient->index]);
    for (int k = 0; k < 8; ++k) {
        const sm2::Vec4* l = &in.c[lights->index + 4 * k];
        float L[3], d = 0;
        for (int r = 0; r < 3; ++r) {
            L[r] = l[0][r] - wp[r];
            d += L[r] * L[r];
        }
        d = std::sqrt(d);
        float ndl = 0;
        for (int r = 0; r < 3; ++r) ndl += n[r] * L[r] / d;
        ndl = std::min(1.0f, std::max(0.0f, ndl));
        float att = std::min(1.0f, std::max(0.0f, 1 - d / l[1][0])) / (l[3][0] + l[3][1] * d + l[3][2] * d * d);
        for (int r = 0; r < 3; ++r) want[r] += l[2][r] * ndl * att;
    }
    sm2::Outputs out = run(c, in);
    EXPECT_TRUE(near4(f4(out.d[0]), want, 1e-3f));
}

// Loop shapes other than 0 to n: another start, <=, a bound that is a constant expression, a
// break and a continue, a loop inside, a local array, a run-time if around, a call, a while, a float counter;
// each against the same loop unrolled.
TEST(LiteralLoops, ShapesAgreeWithTheUnrolledLoop) {
    const char* const kShapes[][2] = {
        {"from two", "ATTR for (int i = 2; i < 7; i++) acc += K[i] * p.x;"},
        {"inclusive", "ATTR for (int i = 1; i <= 5; ++i) acc += K[i] * i;"},
        {"greater than", "ATTR for (int i = 0; 9 > i; i += 1) acc = acc * 0.5 + K[i];"},
        {"constant bound", "ATTR for (int i = 0; i < kLast - 1; i = i + 1) acc += K[i + 1] - K[i];"},
        {"break", "ATTR for (int i = 0; i < 10; i++) { if (acc.x > p.z * 2) break; acc += K[i]; }"},
        {"continue", "ATTR for (int i = 0; i < 10; i++) { if (K[i].y > 0.6) continue; acc += K[i]; }"},
        {"counter after", "int i; ATTR for (i = 0; i < 6; i++) acc += K[i]; acc.w = i;"},
        {"inner loop unrolled", "ATTR for (int i = 0; i < 4; i++) for (int j = 0; j < 3; j++) acc += K[i * 3 + j] * (j + 1);"},
        {"local array", "float w[4] = {p.x, p.y, 0.5, 2}; ATTR for (int i = 0; i < 4; i++) acc += K[i] * w[i];"},
        {"inside a run-time if", "if (p.x > 0.25) { ATTR for (int i = 0; i < 5; i++) acc += K[i].wzyx; } else acc = p;"},
        {"a call with out", "ATTR for (int i = 0; i < 4; i++) { float4 a, b; split(K[i], a, b); acc += a - b * i; }"},
        {"while", "int i = 0; ATTR while (i < 7) { acc = max(acc, K[i] * p.z); i++; }"},
        {"float counter", "ATTR for (float f = 0.5; f < 6; f += 1) acc += K[(int)f] * f;"},
    };
    for (const auto& shape : kShapes) {
        SCOPED_TRACE(shape[0]);
        std::string src = std::string("float4 K[12];\nstatic const int kLast = 11;\n") +
                          "void split(float4 v, out float4 a, out float4 b) { a = v * v; b = frac(v * 3); }\n" +
                          "float4 main(float4 p : POSITION, out float4 c : COLOR0) : POSITION {\n"
                          "    float4 acc = 0;\n    " +
                          shape[1] + "\n    c = acc;\n    return p;\n}\n";
        Compiled looped = build(src.c_str(), "[loop]", 0);
        Compiled unrolled = build(src.c_str(), "[unroll]", 0);
        ASSERT_TRUE(looped.ok) << looped.result.messages;
        ASSERT_TRUE(unrolled.ok) << unrolled.result.messages;
        EXPECT_TRUE(has(looped, sm2::Opcode::Rep)) << listing(looped);
        EXPECT_TRUE(same_outputs(looped, unrolled)) << listing(looped);
    }
}

// A literal count takes the integer register after the uniform counts, in the order the loops
// come; loops of one count share their defi.
TEST(LiteralLoops, DefiRegistersFollowTheUniformCounts) {
    Compiled c = compile(R"(
float4 K[8];
int n;
float4 main(float4 p : POSITION, out float4 c : COLOR0) : POSITION {
    float4 a = 0;
    for (int i = 0; i < n; i++) a += K[i];
    [loop] for (int j = 0; j < 8; j++) a = a * 0.5 + K[j];
    [loop] for (int k = 0; k < 8; k++) a += K[k].yzwx;
    [loop] for (int m = 0; m < 3; m++) a -= K[m];
    c = a;
    return p;
}
)",
                         "vs_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    const std::string text = listing(c);
    const sm2::ConstantInfo* count = find(c.table, "n");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->index, 0u);
    EXPECT_NE(text.find("defi i1, 8, 0, 0, 0\n    defi i2, 3, 0, 0, 0"), std::string::npos) << text;
    EXPECT_EQ(text.find("defi i3"), std::string::npos) << text;
}

// What stays unrolled under [loop]: a pixel shader (ps_2_0 has no loops), a counter the body
// writes; and more than the 255 iterations a vs_2_0 loop counts, which unrolled is too long.
TEST(LiteralLoops, LoopsThatStayUnrolled) {
    const char* const kCases[][3] = {
        {"ps_2_0", "pixel", "float4 K[4]; float4 main(float4 p : TEXCOORD0) : COLOR { float4 a = 0; [loop] for (int i = 0; i < 4; i++) a += K[i] * p; return a; }"},
        {"vs_2_0", "counter written", "float4 K[8]; float4 main(float4 p : POSITION) : POSITION { [loop] for (int i = 0; i < 8; i++) { p += K[i]; i++; } return p; }"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c[1]);
        Compiled r = compile(c[2], c[0]);
        ASSERT_TRUE(r.ok) << r.result.messages;
        EXPECT_FALSE(has(r, sm2::Opcode::Rep)) << listing(r);
    }
    Compiled r = compile(
        "float4 main(float4 p : POSITION) : POSITION { [loop] for (int i = 0; i < 300; i++) p.x = p.x * 0.5 + 1; return p; }",
        "vs_2_0");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.result.messages.find("error X5608"), std::string::npos) << r.result.messages;
}

}  // namespace
