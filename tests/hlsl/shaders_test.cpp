// Whole shaders: the four the demo loads, written in its style, and typical SM2 shaders of
// other projects (effect files with techniques, skinning, particles, post-processing,
// environment and shadow mapping, waves). Each compiles, validates, and the demo's run.
#include <fstream>
#include <sstream>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

std::string read(const std::string& name) {
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/hlsl/shaders/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Shaders, TypicalProgramsCompileAndValidate) {
    struct File {
        const char* name;
        const char* entry;
        const char* profile;
    } files[] = {
        {"vs_pass.cg", "main", "vs_2_0"},      {"ps_pass.cg", "main", "ps_2_0"},
        {"vs_torus.cg", "main", "vs_2_0"},     {"ps_torus.cg", "main", "ps_2_0"},
        {"blinn_phong.fx", "VS", "vs_2_0"},    {"blinn_phong.fx", "PS", "ps_2_0"},
        {"skinning.vsh", "main", "vs_2_0"},    {"particles.vsh", "main", "vs_2_0"},
        {"postfx.psh", "main", "ps_2_0"},      {"envmap.fx", "vs_main", "vs_2_0"},
        {"envmap.fx", "ps_main", "ps_2_0"},    {"shadow.psh", "main", "ps_2_0"},
        {"water.vsh", "main", "vs_2_0"},      {"vertex_lights.vsh", "main", "vs_2_0"},
    };
    for (const File& f : files) {
        SCOPED_TRACE(std::string(f.name) + " " + f.entry);
        std::string src = read(f.name);
        ASSERT_FALSE(src.empty());
        Compiled c = compile(src, f.profile, {}, f.entry);
        EXPECT_TRUE(c.ok) << c.result.messages;
        EXPECT_EQ(c.result.messages, "");
    }
}

// The demo's own shader files, where the tree has them, compile as the program compiles them.
TEST(Shaders, TheDemosFilesCompile) {
    struct File {
        const char* name;
        const char* profile;
    } files[] = {{"vs_pass.cg", "vs_2_0"}, {"ps_pass.cg", "ps_2_0"}, {"vs_torus.cg", "vs_2_0"}, {"ps_torus.cg", "ps_2_0"}};
    int found = 0;
    for (const File& f : files) {
        std::ifstream in(std::string(ORV_SOURCE_DIR) + "/data/" + f.name, std::ios::binary);
        if (!in) continue;
        ++found;
        std::ostringstream text;
        text << in.rdbuf();
        SCOPED_TRACE(f.name);
        hlsl::Options o;
        o.profile = f.profile;
        o.flags = 1;  // D3DXSHADER_DEBUG
        hlsl::Result r = hlsl::compile(text.str(), f.name, o);
        EXPECT_TRUE(r.ok) << r.messages;
        std::string why;
        EXPECT_EQ(sm2::validate(r.code.data(), r.code.size() * 4, &why), S_OK) << why;
    }
    if (found == 0) GTEST_SKIP() << "no data/ folder in this tree";
}

// The room pass: the clip position is the matrix times the position, and the lighting of a
// pixel whose normal faces the light is the decal times the attenuated diffuse term.
TEST(Shaders, DemoRoomPassComputesItsLighting) {
    Compiled vs = compile(read("vs_pass.cg"), "vs_2_0");
    ASSERT_TRUE(vs.ok) << vs.result.messages;
    const float m[16] = {1, 0, 0, 0.5f, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1};  // logical rows
    sm2::Inputs in;
    set(in, vs.table, "modelViewProj", std::vector<float>(m, m + 16));
    set(in, vs.table, "lightPos", {0.5f, 0.9f, 0.5f, 1});
    // v0 position, v1 normal, v2 tangent, v3 and v4 the coordinate sets, in declaration order.
    in.v[0] = {0.25f, 0.0f, 0.75f, 1};
    in.v[1] = {0, 1, 0, 0};
    in.v[2] = {1, 0, 0, 0};
    in.v[3] = {0.1f, 0.2f, 0, 1};
    in.v[4] = {0.3f, 0.4f, 0, 1};
    sm2::Outputs out = run(vs, in);
    EXPECT_TRUE(near4(f4(out.pos), {0.25f + 0.5f, 0, 0.75f, 1.75f}));
    EXPECT_FLOAT_EQ(out.t[0][0], 0.1f);
    EXPECT_FLOAT_EQ(out.t[1][1], 0.4f);
    // The light is above: in the tangent frame (t, b = n x t, n) it lies along +n.
    float lx = 0.25f, ly = 0.9f, lz = -0.25f;
    EXPECT_NEAR(out.t[2][0], lx, 1e-5);
    EXPECT_NEAR(out.t[2][2], ly, 1e-5);
    EXPECT_NEAR(out.t[2][1], -lz, 1e-5);

    Compiled ps = compile(read("ps_pass.cg"), "ps_2_0");
    ASSERT_TRUE(ps.ok) << ps.result.messages;
    EXPECT_EQ(find(ps.table, "decal")->index, 0);
    EXPECT_EQ(find(ps.table, "bump")->index, 1);
    sm2::Inputs pin;
    set(pin, ps.table, "kC", {0.1f});
    set(pin, ps.table, "kL", {0.5f});
    set(pin, ps.table, "kQ", {1.0f});
    set(pin, ps.table, "kD", {1.0f});
    set(pin, ps.table, "kA", {0.0f});
    pin.t[0] = {0.1f, 0.2f, 0, 0};
    pin.t[1] = {0.3f, 0.4f, 0, 0};
    pin.t[2] = {0, 0, 0.5f, 0};  // light straight along the normal
    pin.t[3] = {0, 0.5f, 0, 0};  // half a unit away
    pin.sample = [](uint32_t s, sm2::TextureType, const sm2::Vec4&, float) {
        return s == 1 ? sm2::Vec4{0.5f, 0.5f, 1.0f, 1} : sm2::Vec4{0.8f, 0.6f, 0.4f, 1};
    };
    sm2::Outputs pout = run(ps, pin);
    float att = 1 / (0.1f + 0.5f * 0.5f + 0.25f);
    float lit = std::min(1.0f, att);
    EXPECT_TRUE(near4(f4(pout.color[0]), {0.8f * lit, 0.6f * lit, 0.4f * lit, 1}));
}

// The torus: a closed surface, so s = 0 and s = 1 (and t = 0 and t = 1) meet.
TEST(Shaders, DemoTorusCloses) {
    Compiled vs = compile(read("vs_torus.cg"), "vs_2_0");
    ASSERT_TRUE(vs.ok) << vs.result.messages;
    sm2::Inputs in;
    const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    set(in, vs.table, "modelViewProj", std::vector<float>(id, id + 16));
    auto at = [&](float s, float t) {
        in.v[0] = {s, t, 0, 1};
        return f4(run(vs, in).pos);
    };
    EXPECT_TRUE(near4(at(0, 0.3f), at(1, 0.3f), 1e-4f));
    EXPECT_TRUE(near4(at(0.6f, 0), at(0.6f, 1), 1e-4f));
    F4 p = at(0, 0);  // outermost point on +x
    EXPECT_NEAR(p[0], 0.27f, 1e-4);
    EXPECT_NEAR(p[3], 1, 1e-6);
}

}  // namespace
