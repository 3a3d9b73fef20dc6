// The first shader models, vs_1_1 and ps_1_1 to ps_1_4: their assembly headers, what the
// validator accepts and refuses of them, and their programs run in the interpreter against
// values worked out by hand.
#include <cfloat>
#include <cmath>

#include "sm2_test_util.h"

namespace {

using namespace sm2;

Vec4 v4(float x, float y, float z, float w) { return Vec4{{x, y, z, w}}; }

std::string verdict(const std::string& text) {
    std::vector<uint32_t> tokens = must_assemble(text);
    std::string why;
    HRESULT hr = validate(tokens.data(), tokens.size() * 4, &why);
    if (hr == S_OK) return "(accepted)";
    EXPECT_EQ(hr, kInvalidCall);
    return why;
}

TEST(Shader1x, DottedHeadersAssembleAsTheUnderscoredOnes) {
    const char* pairs[][2] = {
        {"vs.1.1\ndcl_position v0\nmov oPos, v0\n", "vs_1_1\ndcl_position v0\nmov oPos, v0\n"},
        {"ps.1.1\ntex t0\nmov r0, t0\n", "ps_1_1\ntex t0\nmov r0, t0\n"},
        {"PS.1.4\ntexld r0, t0\n", "ps_1_4\ntexld r0, t0\n"},
    };
    for (const auto& pair : pairs) {
        std::vector<uint32_t> a = must_assemble(pair[0]);
        EXPECT_EQ(a, must_assemble(pair[1])) << pair[0];
    }
    // The tokens: version, and no length field in an instruction token before 2_0.
    EXPECT_EQ(must_assemble("ps.1.3\ntex t0\nmov r0, t0\n"),
              (std::vector<uint32_t>{0xFFFF0103, 0x42, 0xB00F0000, 0x1, 0x800F0000, 0xB0E40000, 0xFFFF}));
}

TEST(Shader1x, AcceptsProgramsOfEachVersion) {
    const char* programs[] = {
        // A transform and a directional light, a palette entry picked through a0.x.
        "vs.1.1\ndcl_position v0\ndcl_normal v3\ndcl_texcoord0 v7\ndef c20, 0, 0.5, 1, 2\n"
        "m4x4 oPos, v0, c0\ndp3 r0.x, v3, c4\nmax r0.x, r0.x, c20.x\nmul oD0, r0.x, c5\nmov oT0.xy, v7\n"
        "mov a0.x, c20.z\nmov oD1, c[a0.x + 10]\nexpp r1, c20.w\nlogp r2, r1.x\nfrc r3.xy, c20\nmov oFog, r3.x\n",
        // Dot3 bump mapping with a co-issued alpha.
        "ps.1.1\ndef c0, 0.5, 0.5, 0.5, 1\ntex t0\ntex t1\ndp3_sat r1, t0_bx2, v0_bx2\nmul r0.rgb, t1, r1\n"
        "+mov r0.a, c0.a\n",
        "ps_1_1\ntex t0\ntexbem t1, t0\ntexbeml t2, t0\nmov r0, t1\nlrp r0, c0, r0, t2\nmov r1.a, t2.b\n"
        "cnd r0, r0.a, r0, t1\n",
        "ps_1_1\ntex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3spec t3, t0_bx2, c0\nmov r0, t3\n",
        "ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\nmov r0, t3\n",
        "ps_1_1\ntexcoord t0\ntexkill t1\ntex t2\ntexreg2ar t3, t2\nmul_x2 r0, t0, t3\nsub_d2 r1.rgb, 1-r0, -t2_bias\n"
        "+mad r1.a, r0.b, r0, t0\nadd_sat r0, r0, r1\n",
        "ps_1_2\ntex t0\ntexreg2gb t1, t0\ntexreg2rgb t2, t0\ntexdp3tex t3, t0\ncmp r0, t0, t1, t2\ndp4 r1, r0, t3\n"
        "mov r0.a, r1.b\n",
        "ps_1_3\ntex t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\ntexdp3 t3, t0\nmov r0, t3\n",
        "ps_1_2\ntex t0\ntexbem t1, t0_bx2\ntexbeml t2, t0_bx2\nadd r0, t1, t2\n",
        // Two phases: a bump offset in the first, the dependent read in the second.
        "ps.1.4\ndef c0, 1, 0.5, 0.25, 1\ntexld r0, t0\ntexcrd r1.rgb, t1\nbem r1.rg, r1, r0\nphase\ntexld r1, r1\n"
        "texld r2, t2_dz.xyz\ntexld r3, t3_dw.xyw\nmul_x2 r0.rgb, r1, v0\n+mov_sat r0.a, c0.b\n"
        "cnd r0, r2, r0_x2, -r3_bx2\nadd_d8 r4, r0.g, c0\nmad_x8 r0, r4.r, r0, c0\n",
        "ps_1_4\ntexcrd r5.rgb, t0\ntexcrd r4.rgb, t1\nphase\ntexdepth r5\ntexkill r4\nmov r0, r4.b\n",
    };
    for (const char* text : programs) EXPECT_EQ(verdict(text), "(accepted)") << text;
}

TEST(Shader1x, RefusesWhatItsVersionsForbid) {
    struct Case {
        const char* text;
        const char* reason;  // a part of the reason
    };
    const Case cases[] = {
        // Register files and their order of writing.
        {"ps_1_1\nmov r0, r2\n", "r2 is out of range in ps_1_1"},
        {"ps_1_3\nmov r0, c8\n", "c8 is out of range"},
        {"ps_1_1\ntex t4\nmov r0, t4\n", "t4 is out of range"},
        {"ps_1_4\ntexld r6, t0\n", "r6 is out of range"},
        {"ps_1_1\nmov r0, r1\n", "r1 is read before it is written"},
        {"ps_1_1\nmov r0.rgb, c0\nmov r0, r0\n", "r0 is read before it is written"},
        {"ps_1_1\nmov r0, t0\n", "t0 is read before a texture instruction wrote it"},
        {"ps_1_1\nmov r0, c0\ntex t0\n", "texture instructions must come before the arithmetic ones"},
        {"ps_1_1\nmov r1, c0\n", "the shader leaves its colour, r0, unwritten"},
        {"ps_1_1\ntex t0\ntex t0\nmov r0, t0\n", "t0 is written twice"},
        {"ps_1_1\ntex t0\ntex t1\ntex t2\ntex t3\ntexkill t0\nmov r0, t0\n", "more than 4 texture instructions"},
        {"ps_1_1\nmov r0, c0\nmov r0, c0\nmov r0, c0\nmov r0, c0\nmov r0, c0\nmov r0, c0\nmov r0, c0\nmov r0, c0\n"
         "mov r0, c0\n",
         "more than 8 arithmetic instructions"},
        // Opcodes of other versions.
        {"ps_1_1\ncmp r0, c0, c1, c2\n", "not valid in ps_1_1"},
        {"ps_1_3\nbem r0.rg, c0, c1\n", "not valid in ps_1_3"},
        {"ps_1_4\ntexbem t1, t0\n", "not valid in ps_1_4"},
        {"ps_1_2\ntex t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, t0\n", "not valid in ps_1_2"},
        // Modifiers, masks and swizzles.
        {"ps_1_1\nmov r0.rg, c0\n", "writes .rgb, .a or all four components"},
        {"ps_1_1\nmov r0, c0.b\n", "does not allow this swizzle"},  // blue only into alpha
        {"ps_1_1\nmov r0, c0.xzyw\n", "does not allow this swizzle"},
        {"ps_1_2\ndp3 r0.a, c0, c1\nmov r0.rgb, c0\n", "dp3 writes .rgb or .rgba"},
        {"ps_1_4\nmov r0, c0.yxzw\n", "does not allow this swizzle"},
        {"ps_1_3\nmov_x8 r0, c0\n", "this result shift is not available"},
        {"ps_1_1\nmov r0, c0_x2\n", "source modifier 7 is not available in ps_1_1"},
        {"ps_1_4\nmov r0, c0_abs\n", "source modifier 11 is not available"},
        {"ps_1_1\nmov_pp r0, c0\n", "_pp and _centroid are not available"},
        {"ps_1_1\ncnd r0, c0.a, c0, c1\n", "cnd takes its condition from r0.a"},
        {"ps_1_1\ntex t0\ntexbem t1, t0_bias\nmov r0, t1\n", "takes only _bx2"},
        {"ps_1_1\ntex t0\ntexbem t1, t0_bx2\nmov r0, t1\n", "take no _bx2 in ps_1_1"},
        {"ps_1_1\ntex t0\ntexbem t1, t0\nmul r0, t1, t0\n", "only they may read it again"},
        {"ps_1_1\ntex t0\ntexbem t1, t0\ntexreg2ar t2, t0\nmov r0, t1\n", "only they may read it again"},
        // Co-issue.
        {"ps_1_1\n+mov r0, c0\n", "co-issue pairs two arithmetic instructions"},
        {"ps_1_1\nmov r0, c0\n+mov r0.a, c1\n", "writes the colour in one instruction and the alpha in the other"},
        {"ps_1_1\ntex t0\n+mov r0.a, t0\n", "co-issue pairs two arithmetic instructions"},
        // The texture matrices.
        {"ps_1_1\ntex t0\ntexm3x2pad t1, t0\nmov r0, t0\n", "texm3x2pad must be followed by texm3x2tex"},
        {"ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3tex t2, t0\nmov r0, t2\n", "consecutive t# registers"},
        {"ps_1_1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t3, t0\nmov r0, t3\n", "texm3x2pad must be followed"},
        {"ps_1_1\ntex t1\ntexbem t0, t1\nmov r0, t0\n", "reads a lower t# than it writes"},
        {"ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0, t1\nmov r0, t3\n",
         "eye ray from a c# register"},
        // ps_1_4's phases.
        {"ps_1_4\nmov r1, v0\nphase\nmov r0, r1\n", "colour registers are read in the second phase only"},
        {"ps_1_4\ntexcrd r1, t0\ntexld r0, r1\nphase\nmov r0, c0\n", "the first phase reads texture coordinates from t#"},
        {"ps_1_4\ntexld r0, t0\nphase\nmov r0, r0\n", "r0 is read before it is written"},  // alpha is lost
        {"ps_1_4\ntexld r0, t0\nbem r0.rg, r0, r0\nmov r0, c0\n", "bem is available in the first phase only"},
        {"ps_1_4\nmov r0, t0\n", "t0 cannot be read here"},
        {"ps_1_4\ntexld r0, t0\nphase\nphase\nmov r0, r0\n", "one phase instruction"},
        {"ps_1_4\ntexld r0, t0\nphase\nbem r0.rg, r0, r0\n", "bem is available in the first phase only"},
        {"ps_1_4\nmov r0, c0\ntexld r1, t0\n", "come before the arithmetic ones of their phase"},
        {"ps_1_4\ntexld r0, t0\ntexld r1, t1\ntexld r2, t2\ntexld r3, t3\ntexld r4, t4\ntexld r5, t5\n"
         "texcrd r0.rgb, t0\n",
         "more than 6 texture instructions in a phase"},
        {"ps_1_4\ntexld r0.xy, t0\n", "texld writes a whole register"},
        {"ps_1_4\ntexld r0, t0_dz.xyw\n", "_dz goes with .xyz"},
        {"ps_1_4\ntexcrd r0.rgb, c0\n", "the coordinate comes from t# or r#"},
        {"ps_1_4\nmov r5, c0\nphase\ntexdepth r4\n", "texdepth writes r5"},
        {"ps_1_4\ntexdepth r5\nphase\nmov r0, c0\n", "texdepth is available in the second phase only"},
        {"ps_1_4\nmov r5, c0\nphase\ntexdepth r5\nmov r0, r5\n", "r5 is read before it is written"},
        {"ps_1_3\ntex t0\ntexm3x2pad t1, t0\ntexm3x2depth t2, t0\nmov r0, t2\n", "t2 is read before a texture"},
        // vs_1_1.
        {"vs_1_1\ndcl_position v0\nadd r0, c0, c1\n", "vs_1_1 reads one constant register per instruction"},
        {"vs_1_1\ndcl_position v0\ndcl_normal v1\nadd r0, v0, v1\n", "vs_1_1 reads one input register"},
        {"vs_1_1\nmov oPos, v0\n", "v0 is used but not declared"},
        {"vs_1_1\ndcl_position v0\nmov oPos, r0\n", "r0 is read before it is written"},
        {"vs_1_1\ndcl_position v0\nmov r0.xy, v0\nmov oPos, r0.xyzz\n", "r0 is read before it is written"},
        {"vs_1_1\ndcl_position v0\nmov a0, v0\n", "vs_1_1 writes only a0.x"},
        {"vs_1_1\ndcl_position v0\nadd a0.x, v0, c0\n", "a0 cannot be written here"},
        {"vs_1_1\ndcl_position v0\nmov_sat oD0, v0\n", "result modifiers are not available in vs_1_1"},
        {"vs_1_1\ndcl_position v0\nmov oPos, v0_bx2\n", "source modifier 4 is not available"},
        {"vs_1_1\ndcl_position v0\nfrc r0, v0\n", "frc writes .y or .xy in vs_1_1"},
        {"vs_1_1\ndcl_position v0\nrcp r0, v0\n", "a scalar instruction needs a replicate swizzle"},
        {"vs_1_1\ndcl_position v0\nexpp r0, v0.xy\n", "a scalar instruction needs a replicate swizzle"},
        {"vs_1_1\ndcl_position v0\nmov oPos, v0[a0.x]\n", "only constant registers can be addressed relatively"},
        {"vs_1_1\ndcl_position v0\nm4x4 r0, v0, c0\nm4x4 r0, r0, c0\n", "cannot write its first source"},
        {"vs_1_1\ndcl_position v0\nmov oPos, v0\ndcl_normal v1\n", "must come before the first instruction"},
        {"vs_1_1\ndcl_position v16\n", "v16 is out of range"},
        {"vs_1_1\ndcl_position v0\nmov oT8, v0\n", "oT8 is out of range"},
    };
    for (const Case& c : cases) EXPECT_NE(verdict(c.text).find(c.reason), std::string::npos) << c.text << "\ngave: "
                                                                                             << verdict(c.text);
}

TEST(Shader1x, RefusesAProgramOverTheSlotLimit) {
    // 128 slots: 31 four-slot m4x4 and four movs.
    std::string text = "vs_1_1\ndcl_position v0\n";
    for (int i = 0; i < 31; i++) text += "m4x4 r0, v0, c0\n";
    text += "mov r1, v0\nmov r1, v0\nmov r1, v0\nmov oPos, r0\n";
    EXPECT_EQ(verdict(text), "(accepted)");
    EXPECT_NE(verdict(text + "mov r1, v0\n").find("the shader uses 129 instruction slots; vs_1_1 allows 128"),
              std::string::npos);
}

// The inputs every pixel case reads; each sample returns its coordinate with the stage in
// alpha, so a case shows both where it sampled and which stage.
Inputs pixel_inputs() {
    Inputs in;
    in.c[0] = v4(0.5f, 0.25f, 1, 0.75f);
    in.c[1] = v4(2, -3, 0.5f, -0.5f);  // read as (1, -1, 0.5, -0.5)
    in.v[0] = v4(0.2f, 0.4f, 0.6f, 0.8f);
    in.v[1] = v4(1.5f, -0.5f, 0.5f, 1);  // read as (1, 0, 0.5, 1)
    in.t[0] = v4(0.25f, 0.5f, 0.75f, 2);
    in.t[1] = v4(-0.5f, 1.5f, 0.5f, 0.5f);
    in.t[2] = v4(1, 0, 0, 0.25f);
    in.t[3] = v4(0, 0, 1, 0.75f);
    in.sample = [](uint32_t stage, TextureType, const Vec4& c, float) {
        return v4(c[0], c[1], c[2], 0.1f * float(stage + 1));
    };
    in.stage[1].bump[0] = 0.5f;  // u from the red of the bump map
    in.stage[1].bump[3] = 0.25f;  // v from its green
    in.stage[1].lscale = 0.5f;
    in.stage[1].loffset = 0.25f;
    return in;
}

Outputs run(const std::string& text, const Inputs& in) {
    std::vector<uint32_t> tokens = must_assemble(text);
    Program p;
    std::string why;
    EXPECT_EQ(validate(tokens.data(), tokens.size() * 4, &why, &p), S_OK) << why << "\n" << text;
    Outputs out;
    EXPECT_TRUE(execute(p, in, &out, &why)) << why << "\n" << text;
    return out;
}

void expect_near(const Vec4& got, const Vec4& want, const std::string& what) {
    for (int k = 0; k < 4; k++) {
        if (std::fabs(want[k]) == FLT_MAX) {
            EXPECT_EQ(got[k], want[k]) << what << " [" << k << "]";
        } else {
            EXPECT_NEAR(got[k], want[k], 1e-6f * std::max(1.0f, std::fabs(want[k]))) << what << " [" << k << "]";
        }
    }
}

TEST(Shader1x, PixelProgramsGiveTheirColourInR0) {
    struct Case {
        const char* text;
        Vec4 want;
    };
    const Case cases[] = {
        // Ranges: constants in [-1, 1], colours in [0, 1], results in [-8, 8].
        {"ps_1_1\nmov r0, c1\n", v4(1, -1, 0.5f, -0.5f)},
        {"ps_1_1\nmov r0, v1\n", v4(1, 0, 0.5f, 1)},
        {"ps_1_1\nadd_x4 r0, c0, c0\n", v4(4, 2, 8, 6)},
        {"ps_1_1\nadd_x4 r0, c0, c0\nadd r0, r0, r0\n", v4(8, 4, 8, 8)},
        {"ps_1_4\nmul_x8 r0, c0, c0\nadd r0, r0, r0\n", v4(4, 1, 8, 8)},
        {"ps_1_1\nadd_sat r0, c0, c0\n", v4(1, 0.5f, 1, 1)},
        {"ps_1_1\nsub_d2 r0, c0, c1\n", v4(-0.25f, 0.625f, 0.25f, 0.625f)},
        {"ps_1_4\nmul_d8 r0, c0, c1\n", v4(0.0625f, -0.03125f, 0.0625f, -0.046875f)},
        // Source modifiers and the replicate swizzles.
        {"ps_1_1\nmov r0, c0_bx2\n", v4(0, -0.5f, 1, 0.5f)},
        {"ps_1_1\nmov r0, 1-c0\n", v4(0.5f, 0.75f, 0, 0.25f)},
        {"ps_1_1\nmov r0, -c0_bias\n", v4(0, 0.25f, -0.5f, -0.25f)},
        {"ps_1_1\nmov r0, -c0_bx2\n", v4(0, 0.5f, -1, -0.5f)},
        {"ps_1_4\nmov r0, c0_x2\n", v4(1, 0.5f, 2, 1.5f)},
        {"ps_1_1\nmov r0, c0.a\n", v4(0.75f, 0.75f, 0.75f, 0.75f)},
        {"ps_1_1\nmov r0.rgb, c0\n+mov r0.a, c0.b\n", v4(0.5f, 0.25f, 1, 1)},
        {"ps_1_1\nmov r0, c0.yzxw\n", v4(0.25f, 1, 0.5f, 0.75f)},
        {"ps_1_4\nmov r0, c0.g\n", v4(0.25f, 0.25f, 0.25f, 0.25f)},
        // Co-issue, cnd (on r0.a before 1_4, per component in it), cmp, lrp, dp3, dp4.
        {"ps_1_1\nmov r0.rgb, c0\n+mov r0.a, c1.b\n", v4(0.5f, 0.25f, 1, 0.5f)},
        {"ps_1_1\ndef c2, 0.5, 0.5, 0.5, 0.5\nmov r0, c2\ncnd r0, r0.a, c0, c1\n", v4(1, -1, 0.5f, -0.5f)},
        {"ps_1_1\nmov r0, c0\ncnd r0, r0.a, c0, c1\n", v4(0.5f, 0.25f, 1, 0.75f)},
        {"ps_1_4\ndef c2, 0.6, 0.5, 0.4, 1\ncnd r0, c2, c0, c1\n", v4(0.5f, -1, 0.5f, 0.75f)},
        {"ps_1_2\ndef c2, 0, -0.5, 0.5, -1\ncmp r0, c2, c0, c1\n", v4(0.5f, -1, 1, -0.5f)},
        {"ps_1_1\nlrp r0, c0, v0, c1\n", v4(0.6f, -0.65f, 0.6f, 0.475f)},
        {"ps_1_1\ndp3 r0, c0, v0\n", v4(0.8f, 0.8f, 0.8f, 0.8f)},
        {"ps_1_2\ndp4 r0, c0, v0\n", v4(1.4f, 1.4f, 1.4f, 1.4f)},
        // Texture instructions: a stage is its register's number.
        {"ps_1_1\ntex t0\nmov r0, t0\n", v4(0.25f, 0.5f, 0.75f, 0.1f)},
        {"ps_1_1\ntexcoord t1\nmov r0, t1\n", v4(0, 1, 0.5f, 1)},
        {"ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1\n", v4(-0.375f, 1.625f, 0.5f, 0.2f)},
        {"ps_1_1\ntex t0\ntexbeml t1, t0\nmov r0, t1\n", v4(-0.234375f, 1.015625f, 0.3125f, 0.125f)},
        {"ps_1_1\ntex t0\ntexreg2ar t1, t0\nmov r0, t1\n", v4(0.1f, 0.25f, 0, 0.2f)},
        {"ps_1_1\ntex t0\ntexreg2gb t1, t0\nmov r0, t1\n", v4(0.5f, 0.75f, 0, 0.2f)},
        {"ps_1_2\ntex t0\ntexreg2rgb t1, t0\nmov r0, t1\n", v4(0.25f, 0.5f, 0.75f, 0.2f)},
        {"ps_1_1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2\n", v4(1, 0.25f, 0, 0.3f)},
        {"ps_1_2\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0\nmov r0, t3\n", v4(1, 0.25f, 0.75f, 1)},
        {"ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3tex t3, t0\nmov r0, t3\n",
         v4(1, 0.25f, 0.75f, 0.4f)},
        // Reflections of the eye ray about the normal (1, 0.25, 0.75): 2 N (N.E) / (N.N) - E.
        {"ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3spec t3, t0, c0\nmov r0, t3\n",
         v4(29.0f / 26, 2.0f / 13, 11.0f / 52, 0.4f)},
        {"ps_1_1\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3vspec t3, t0\nmov r0, t3\n",
         v4(23.0f / 26, 5.0f / 52, 15.0f / 52, 0.4f)},
        {"ps_1_2\ntex t0\ntexdp3tex t1, t0\nmov r0, t1\n", v4(1, 0, 0, 0.2f)},
        {"ps_1_2\ntex t0\ntexdp3 t1, t0\nmov r0, t1\n", v4(1, 1, 1, 1)},
        // ps_1_4: texld samples the stage of its destination; texcrd copies, unclamped.
        {"ps_1_4\ntexld r2, t1\nmov r0, r2\n", v4(-0.5f, 1.5f, 0.5f, 0.3f)},
        {"ps_1_4\ntexld r0, t0_dz.xyz\n", v4(1.0f / 3, 2.0f / 3, 1, 0.1f)},
        {"ps_1_4\ntexld r0, t1_dw.xyw\n", v4(-1, 3, 1, 0.1f)},
        {"ps_1_4\ntexcrd r0.rgb, t1\nmov r0.a, c0\n", v4(-0.5f, 1.5f, 0.5f, 0.75f)},
        {"ps_1_4\ndef c2, 0.5, 0.25, 0, 0\ntexcrd r1.rgb, t0\nbem r1.rg, c2, r1\nphase\ntexld r1, r1\nmov r0, r1\n",
         v4(0.625f, 0.375f, 0.75f, 0.2f)},
        {"ps_1_4\ntexld r0, t0\nmov r1, r0\nphase\ntexld r0, t2\nadd r0.rgb, r0, r1\n+mov r0.a, c0\n",
         v4(1.25f, 0.5f, 0.75f, 0.75f)},
        // Without a phase instruction the whole shader is its second phase.
        {"ps_1_4\ntexld r1, t0\ntexld r0, r1\nmul r0, r0, v1\n", v4(0.25f, 0, 0.375f, 0.1f)},
    };
    const Inputs in = pixel_inputs();
    for (const Case& c : cases) {
        Outputs out = run(c.text, in);
        EXPECT_FALSE(out.killed) << c.text;
        expect_near(out.color[0], c.want, c.text);
    }
}

TEST(Shader1x, PixelDepthKillAndProjection) {
    Inputs in = pixel_inputs();
    // texkill tests x, y and z of the texture coordinate (t1.x < 0; t3's w is not looked at).
    EXPECT_TRUE(run("ps_1_1\ntexkill t1\nmov r0, c0\n", in).killed);
    in.t[3] = v4(0.5f, 0.5f, 0.5f, -1);
    EXPECT_FALSE(run("ps_1_1\ntexkill t3\nmov r0, c0\n", in).killed);
    EXPECT_TRUE(run("ps_1_4\ntexcrd r1.rgb, t0\nsub r1.rgb, c0, r1\nphase\ntexkill r1\nmov r0, c0\n", in).killed);
    in.t[3] = v4(0, 0, 1, 0.75f);

    // Depth as z / w: texdepth from r5's red and green, texm3x2depth from its two rows.
    Outputs out = run("ps_1_4\ndef c1, 0.25, 0.5, 0, 0\nmov r5.rg, c1\nphase\ntexdepth r5\nmov r0, c0\n", in);
    EXPECT_TRUE(out.depth_written);
    EXPECT_FLOAT_EQ(out.depth, 0.5f);
    out = run("ps_1_3\ntex t0\ntexm3x2pad t2, t0\ntexm3x2depth t3, t0\nmov r0, t0\n", in);
    EXPECT_TRUE(out.depth_written);
    EXPECT_FLOAT_EQ(out.depth, 1.0f / 3);

    // D3DTTFF_PROJECTED divides the coordinate of tex by its w before 1_4.
    in.stage[0].projected = true;
    expect_near(run("ps_1_1\ntex t0\nmov r0, t0\n", in).color[0], v4(0.125f, 0.25f, 0.375f, 0.1f), "projected");
}

TEST(Shader1x, VertexProgramsOfVs11) {
    struct Case {
        const char* text;
        Vec4 want;
    };
    const Case cases[] = {
        // mov to a0.x rounds to the nearest in vs_1_1 (1.7 -> 2: c[2 + 4]; -1.3 -> -1: c[-1 + 8]).
        {"vs_1_1\ndef c1, 1.7, -1.3, 0, 0\nmov a0.x, c1.x\nmov oPos, c[a0.x + 4]\n", v4(6, 6, 6, 6)},
        {"vs_1_1\ndef c1, 1.7, -1.3, 0, 0\nmov a0.x, c1.y\nmov oPos, c[a0.x + 8]\n", v4(7, 7, 7, 7)},
        // expp and logp give the exponent and fraction forms, then the full result.
        {"vs_1_1\ndef c0, 2.5, 0, 0, 0\nexpp oPos, c0.x\n", v4(4, 0.5f, 5.656854249f, 1)},
        {"vs_1_1\ndef c0, 10, 0, 0, 0\nlogp oPos, c0.x\n", v4(3, 1.25f, 3.321928095f, 1)},
        {"vs_1_1\ndef c0, -0.375, 0, 0, 0\nlogp oPos, c0.x\n", v4(-2, 1.5f, -1.415037499f, 1)},
        {"vs_1_1\ndef c0, 0, 0, 0, 0\nlogp oPos, c0.x\n", v4(-FLT_MAX, 1, -FLT_MAX, 1)},
        {"vs_1_1\ndef c0, 2.5, 0, 0, 0\nexp oPos, c0.x\n", v4(5.656854249f, 5.656854249f, 5.656854249f, 5.656854249f)},
        {"vs_1_1\ndef c0, 2.25, -0.75, 7, 7\nmov r0, c9\nfrc r0.xy, c0\nmov oPos, r0\n", v4(0.25f, 0.25f, 9, 9)},
        {"vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c20\n", v4(30, 70, 110, 150)},
        {"vs_1_1\ndcl_position v0\nmul r0, v0, v0.w\nadd oPos, r0, -c9\n", v4(-5, -1, 3, 7)},
    };
    Inputs in;
    in.v[0] = v4(1, 2, 3, 4);
    in.c[5] = v4(5, 5, 5, 5);
    in.c[6] = v4(6, 6, 6, 6);
    in.c[7] = v4(7, 7, 7, 7);
    in.c[9] = v4(9, 9, 9, 9);
    for (int k = 0; k < 4; k++) in.c[20 + k] = v4(1 + 4 * k, 2 + 4 * k, 3 + 4 * k, 4 + 4 * k);
    for (const Case& c : cases) expect_near(run(c.text, in).pos, c.want, c.text);
}

}  // namespace
