// The scene's four shader files as the program compiles them: each compiles for its profile,
// passes the device's validation and names the constants the program sets, at the registers
// it relies on; and the compiled code, run on the reference interpreter, computes what the
// shaders promise: the torus closes at its seams with the frame of the C++ model, the room's
// light arrives in (T, B, N), and the pixel shader lights with 1 / (kC + kL d + kQ d^2).
#include <gtest/gtest.h>

#include <optional>

#include "hlsl.h"
#include "sm2.h"
#include "torus_model.h"

namespace {

using namespace torus_model;

constexpr uint32_t kShaderDebug = 1;  // D3DXSHADER_DEBUG, as the program compiles them

struct Compiled {
    sm2::Program program;
    sm2::ConstantTable table;
};

std::optional<Compiled> compile(const char* file, const char* profile) {
    hlsl::Options options;
    options.profile = profile;
    options.flags = kShaderDebug;
    hlsl::Result r = hlsl::compile(shader_source(file), file, options);
    EXPECT_TRUE(r.ok) << r.messages;
    if (!r.ok) return std::nullopt;
    Compiled c;
    std::string why;
    EXPECT_EQ(sm2::validate(r.code.data(), r.code.size() * 4, &why, &c.program), S_OK) << why;
    const uint32_t* table = nullptr;
    size_t bytes = 0;
    EXPECT_TRUE(sm2::find_constant_table(r.code.data(), r.code.size() * 4, &table, &bytes));
    if (!table || !sm2::read_constant_table(table, bytes, &c.table, &why)) {
        ADD_FAILURE() << "no constant table: " << why;
        return std::nullopt;
    }
    return c;
}

const sm2::ConstantInfo* constant(const Compiled& c, const std::string& name) {
    for (const sm2::ConstantInfo& info : c.table.constants) {
        if (info.name == name) return &info;
    }
    return nullptr;
}

// The input register a vertex shader declared for a semantic.
int input(const Compiled& c, sm2::DeclUsage usage, int index) {
    for (const sm2::Instruction& ins : c.program.instructions) {
        if (ins.op == sm2::Opcode::Dcl && ins.dst.reg.type == sm2::RegType::Input && ins.decl.usage == usage &&
            ins.decl.usage_index == index) {
            return static_cast<int>(ins.dst.reg.index);
        }
    }
    ADD_FAILURE() << "no input declared for usage " << static_cast<int>(usage) << index;
    return 15;
}

void set(sm2::Inputs& in, const Compiled& c, const std::string& name, sm2::Vec4 value) {
    const sm2::ConstantInfo* info = constant(c, name);
    ASSERT_NE(info, nullptr) << name;
    in.c[info->index] = value;
}

// An identity "modelViewProj", so that oPos is the object-space point.
void set_identity(sm2::Inputs& in, const Compiled& c) {
    const sm2::ConstantInfo* info = constant(c, "modelViewProj");
    ASSERT_NE(info, nullptr);
    for (int i = 0; i < 4; ++i) {
        in.c[info->index + i] = sm2::Vec4{};
        in.c[info->index + i][i] = 1;
    }
}

sm2::Outputs run(const Compiled& c, const sm2::Inputs& in) {
    sm2::Outputs out;
    std::string why;
    EXPECT_TRUE(sm2::execute(c.program, in, &out, &why)) << why;
    return out;
}

V3 xyz(const sm2::Vec4& v) { return {v[0], v[1], v[2]}; }

TEST(SceneShaders, CompileValidateAndNameTheirConstants) {
    using Set = sm2::RegisterSet;
    struct Expected {
        const char* name;
        Set set;
        int index;  // -1: any register
    };
    struct Case {
        const char* file;
        const char* profile;
        std::vector<Expected> constants;
    };
    const Case cases[] = {
        {"vs_pass.cg", "vs_2_0", {{"modelViewProj", Set::Float4, -1}, {"lightPos", Set::Float4, -1}}},
        {"ps_pass.cg",
         "ps_2_0",
         {{"decal", Set::Sampler, 0},
          {"bump", Set::Sampler, 1},
          {"lightPos", Set::Float4, -1},
          {"kC", Set::Float4, -1},
          {"kL", Set::Float4, -1},
          {"kQ", Set::Float4, -1},
          {"kD", Set::Float4, -1},
          {"kA", Set::Float4, -1}}},
        {"vs_torus.cg", "vs_2_0", {{"modelViewProj", Set::Float4, -1}, {"objectLightPosition", Set::Float4, -1}}},
        {"ps_torus.cg", "ps_2_0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::optional<Compiled> compiled = compile(c.file, c.profile);
        ASSERT_TRUE(compiled);
        for (const Expected& e : c.constants) {
            SCOPED_TRACE(e.name);
            const sm2::ConstantInfo* info = constant(*compiled, e.name);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->set, e.set);
            if (e.index >= 0) {
                EXPECT_EQ(info->index, e.index);
            }
        }
        if (std::string(c.file) != "ps_torus.cg") {
            EXPECT_EQ(compiled->table.constants.size(), c.constants.size());
        }
    }
}

TEST(SceneShaders, TorusClosesAtItsSeamsAsTheModelSays) {
    std::optional<Compiled> vs = compile("vs_torus.cg", "vs_2_0");
    ASSERT_TRUE(vs);
    Torus torus = shader_torus();
    sm2::Inputs in;
    set_identity(in, *vs);
    const V3 light{0.3, 0.4, -0.2};
    set(in, *vs, "objectLightPosition", {0.3f, 0.4f, -0.2f, 1});
    const int grid = input(*vs, sm2::DeclUsage::Position, 0);

    auto at = [&](float s, float t) {
        in.v[grid] = {s, t, 0, 1};
        return run(*vs, in);
    };
    for (float k : {0.0f, 0.05f, 0.35f, 0.5f, 0.8f}) {
        SCOPED_TRACE(k);
        sm2::Outputs a = at(0, k), b = at(1, k), c = at(k, 0), d = at(k, 1);
        expect_near(xyz(a.pos), xyz(b.pos), 1e-5);
        expect_near(xyz(a.t[2]), xyz(b.t[2]), 1e-5);
        EXPECT_FLOAT_EQ(b.t[0][0] - a.t[0][0], torus.repeat_u);
        expect_near(xyz(c.pos), xyz(d.pos), 1e-5);
        expect_near(xyz(c.t[2]), xyz(d.t[2]), 1e-5);
        EXPECT_FLOAT_EQ(d.t[0][1] - c.t[0][1], torus.repeat_v);
        for (const sm2::Outputs* o : {&a, &c}) EXPECT_EQ(o->t[0], o->t[1]);
    }
    // Anywhere on the grid: the point and the tangent-space light of the model.
    for (float s : {0.1f, 0.45f, 0.7f}) {
        for (float t : {0.15f, 0.6f, 0.9f}) {
            SCOPED_TRACE(testing::Message() << "s=" << s << " t=" << t);
            sm2::Outputs o = at(s, t);
            TorusPoint p = torus.at(s, t);
            expect_near(xyz(o.pos), p.position, 1e-4);
            EXPECT_FLOAT_EQ(o.pos[3], 1);
            V3 to_light = light - p.position;
            expect_near(xyz(o.t[2]), {dot(to_light, p.tangent), dot(to_light, p.binormal), dot(to_light, p.normal)},
                        1e-4);
        }
    }
}

TEST(SceneShaders, RoomLightArrivesInTheFaceFrame) {
    std::optional<Compiled> vs = compile("vs_pass.cg", "vs_2_0");
    ASSERT_TRUE(vs);
    sm2::Inputs in;
    set_identity(in, *vs);
    set(in, *vs, "lightPos", {0.5f, 0.8f, 0.2f, 1});
    // A point of the left wall: N = +x, T = +z, so B = -y.
    in.v[input(*vs, sm2::DeclUsage::Position, 0)] = {0, 0.5f, 0.5f, 1};
    in.v[input(*vs, sm2::DeclUsage::Normal, 0)] = {1, 0, 0, 1};
    in.v[input(*vs, sm2::DeclUsage::Texcoord, 0)] = {0, 0, 1, 1};
    in.v[input(*vs, sm2::DeclUsage::Texcoord, 1)] = {0.5f, 0.5f, 0, 1};
    in.v[input(*vs, sm2::DeclUsage::Texcoord, 2)] = {0.25f, 0.75f, 0, 1};
    sm2::Outputs o = run(*vs, in);
    expect_near(xyz(o.pos), {0, 0.5, 0.5}, 1e-6);
    // To the light: (0.5, 0.3, -0.3); along T -0.3, along B -0.3, along N 0.5.
    expect_near(xyz(o.t[2]), {-0.3, -0.3, 0.5}, 1e-6);
    EXPECT_FLOAT_EQ(o.t[0][0], 0.5f);
    EXPECT_FLOAT_EQ(o.t[1][1], 0.75f);
}

TEST(SceneShaders, PixelShaderLightsTheDecalThroughTheNormalMap) {
    std::optional<Compiled> ps = compile("ps_pass.cg", "ps_2_0");
    ASSERT_TRUE(ps);
    const float decal[3] = {0.8f, 0.6f, 0.4f};
    struct Case {
        const char* name;
        V3 normal;       // decoded from "bump"
        V3 light;        // the tangent-space light vector from the vertex shader
        float kD, kA;
        double lit;      // the factor the decal is multiplied by
    };
    const Case cases[] = {
        // Straight above at distance 0.5: 1 / (0.1 + 0.25 + 0.25).
        {"room, light above", {0, 0, 1}, {0, 0, 0.5}, 1, 0, 1 / 0.6},
        {"torus, light above", {0, 0, 1}, {0, 0, 0.5}, 5, 0.5, 0.5 + 5 / 0.6},
        // A texel leaning towards +x at distance 1 along x: cos = 0.6, 1 / (0.1 + 0.5 + 1).
        {"leaning texel", {0.6, 0, 0.8}, {1, 0, 0}, 1, 0, 0.6 / 1.6},
        // Leaning along v (B): the y channel counts as much as x.
        {"leaning along v", {0, -0.6, 0.8}, {0, -2, 0}, 1, 0, 0.6 / (0.1 + 1 + 4)},
        {"light behind the surface", {0, 0, 1}, {0, 0, -1}, 5, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sm2::Inputs in;
        set(in, *ps, "kC", {0.1f, 0, 0, 0});
        set(in, *ps, "kL", {0.5f, 0, 0, 0});
        set(in, *ps, "kQ", {1, 0, 0, 0});
        set(in, *ps, "kD", {c.kD, 0, 0, 0});
        set(in, *ps, "kA", {c.kA, 0, 0, 0});
        set(in, *ps, "lightPos", {0.5f, 0.8f, 0.5f, 1});
        in.t[0] = {0.25f, 0.5f, 0, 0};
        in.t[1] = {0.25f, 0.5f, 0, 0};
        in.t[2] = {static_cast<float>(c.light.x), static_cast<float>(c.light.y), static_cast<float>(c.light.z), 0};
        const uint32_t decal_sampler = constant(*ps, "decal")->index;
        in.sample = [&](uint32_t sampler, sm2::TextureType, const sm2::Vec4&, float) {
            if (sampler == decal_sampler) return sm2::Vec4{decal[0], decal[1], decal[2], 0.75f};
            auto encode = [](double n) { return static_cast<float>(n * 0.5 + 0.5); };
            return sm2::Vec4{encode(c.normal.x), encode(c.normal.y), encode(c.normal.z), 1};
        };
        sm2::Outputs o = run(*ps, in);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(o.color[0][i], decal[i] * c.lit, 1e-4) << "channel " << i;
        EXPECT_FLOAT_EQ(o.color[0][3], 0.75f);
    }
}

}  // namespace
