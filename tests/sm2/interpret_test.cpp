// The reference interpreter: the result of each instruction on ordinary and edge values,
// static flow control, texture sampling through the callback, texkill, and the result
// modifiers.
#include <cfloat>
#include <cmath>

#include "sm2_test_util.h"

namespace {

using namespace sm2;

Vec4 v4(float x, float y, float z, float w) { return Vec4{{x, y, z, w}}; }
Vec4 all(float f) { return v4(f, f, f, f); }

// The constants every case may read.
Inputs constants() {
    // The expected values in the tests below are worked out from these registers, so changing one
    // means recomputing the cases that read it.
    Inputs in;
    in.c[0] = v4(1.5f, -2, 0, 4);
    in.c[1] = v4(0.5f, 3, -1, 2);
    in.c[2] = v4(-1.25f, 2.5f, 8, -8);
    // The xyz part has length 5, which gives nrm the round results 0.6 and 0.8. For lit, y = 4 and
    // the exponent w = 2 give 16.
    in.c[3] = v4(3, 4, 0, 2);
    // Holds the edge values 0, -0, 1 and -1. Its x component also serves as the zero that clears
    // r0 before the loops.
    in.c[4] = v4(0, -0.0f, 1, -1);
    in.c[5] = v4(-0.5f, 0.25f, 1.5f, NAN);
    // c6 and c7 are passed as the two constant operands that sincos takes in this profile.
    in.c[6] = v4(-1.5500992e-006f, -2.1701389e-005f, 0.0026041667f, 0.00026041668f);
    in.c[7] = v4(-0.020833334f, -0.12500000f, 1.0f, 0.50000000f);
    in.c[8] = v4(1, 2, 0, 200);
    // The exponent in w is far outside the range lit accepts, so the case that reads it shows the
    // clamp.
    in.c[9] = v4(1.5f, -1.5f, 0.49f, 2.5f);
    // The values at a half show the rounding direction: 1.5 goes to 2, -1.5 to -2 and 2.5 to 3,
    // while 0.49 goes to 0.
    in.c[10] = v4(300, 0, 0, 0);
    in.c[11] = v4(1.0f / 3, 131008, 1e-8f, 1);
    // The rows count from 1 to 16, so a matrix product that picks the wrong row or component gives
    // a different sum. The first row with c3 is 3*1 + 4*2 + 0*3 + 2*4 = 19.
    for (int k = 0; k < 4; k++) in.c[20 + k] = v4(1 + 4 * k, 2 + 4 * k, 3 + 4 * k, 4 + 4 * k);
    // Each of these registers holds its own number, so a relative read shows which register it
    // reached: c40[a0.x] with a0.x = 2 gives 42.
    for (int k = 30; k < 50; k++) in.c[k] = all(float(k));
    in.b[2] = true;
    // This is the repeat count that rep i1 uses.
    in.i[1][0] = 4;
    return in;
}

// Takes the source through the assembler, then validate, which also fills in the decoded program
// that execute runs. The checks are EXPECT because the fatal ASSERT forms need a function
// returning void. After a failure the caller therefore still gets an Outputs and goes on to
// compare it.
Outputs run(const std::string& text, const Inputs& in) {
    std::vector<uint32_t> t = must_assemble(text);
    Program p;
    std::string why;
    EXPECT_EQ(validate(t.data(), t.size() * 4, &why, &p), S_OK) << why << "\n" << text;
    Outputs out;
    EXPECT_TRUE(execute(p, in, &out, &why)) << why;
    return out;
}

// Exact where the instruction is exact; within a few ulps where it is a transcendental.
void expect_near(const Vec4& got, const Vec4& want, const std::string& what) {
    for (int k = 0; k < 4; k++) {
        float g = got[k], w = want[k];
        // NaN compares unequal to itself, so it needs its own branch.
        if (std::isnan(w)) {
            EXPECT_TRUE(std::isnan(g)) << what << " [" << k << "]";
        } else if (std::isinf(w) || std::fabs(w) == FLT_MAX) {
            // Compared exactly, because the tolerance below would be infinite for an infinity and
            // about 1.4e32 for FLT_MAX, which would accept many wrong results.
            EXPECT_EQ(g, w) << what << " [" << k << "]";
        } else {
            // The tolerance is relative above 1 and a fixed 4e-7 below it. A result of 127 may be
            // off by about 5e-5.
            EXPECT_NEAR(g, w, 4e-7f * std::max(1.0f, std::fabs(w))) << what << " [" << k << "]";
        }
    }
}

TEST(Interpret, VertexInstructions) {
    struct Case {
        const char* body;  // writes oT0
        Vec4 want;
    };
    // The sincos cases take their angle from c1.x, which is 0.5.
    const float s = std::sin(0.5f), c = std::cos(0.5f);
    // Where an instruction writes only some components, r0 is first loaded with c2, so untouched
    // components must still read -1.25, 2.5, 8 or -8. For example, crs to r0.xyz leaves -8 in w.
    // The last case expects 0 in the components of an output that no instruction wrote. For dst
    // the result is (1, -2*3, c0.z, c1.w) = (1, -6, 0, 2).
    const Case cases[] = {
        {"add oT0, c0, c1", v4(2, 1, -1, 6)},
        {"sub oT0, c0, c1", v4(1, -5, 1, 2)},
        {"mul oT0, c0, c1", v4(0.75f, -6, 0, 8)},
        {"mad oT0, c0, c1, c3", v4(3.75f, -2, 0, 10)},
        {"mov oT0, -c0.wzyx", v4(-4, 0, 2, -1.5f)},
        {"rcp oT0, c0.x", all(1 / 1.5f)},
        {"rcp oT0, c4.z", all(1)},
        {"rcp oT0, c4.x", all(FLT_MAX)},              // rcp of 0
        {"rcp oT0, c4.y", all(FLT_MAX)},              // rcp of -0
        {"rsq oT0, c2.w", all(1 / std::sqrt(8.0f))},  // of |-8|
        {"rsq oT0, c4.x", all(FLT_MAX)},
        {"log oT0, c2.z", all(3)},
        {"log oT0, c2.w", all(3)},  // of |-8|
        {"log oT0, c4.x", all(-FLT_MAX)},
        {"logp oT0, c0.w", all(2)},
        {"exp oT0, c1.y", all(8)},
        {"exp oT0, c4.w", all(0.5f)},
        {"expp oT0, c1.w", all(4)},
        {"pow oT0, c0.y, c1.w", all(4)},  // |-2|^2
        {"pow oT0, c1.w, c1.x", all(std::sqrt(2.0f))},
        {"frc oT0, c2", v4(0.75f, 0.5f, 0, 0)},
        {"min oT0, c0, c1", v4(0.5f, -2, -1, 2)},
        {"max oT0, c0, c1", v4(1.5f, 3, 0, 4)},
        {"slt oT0, c0, c1", v4(0, 1, 0, 0)},
        {"slt oT0, c0, c0", all(0)},
        {"sge oT0, c0, c0", all(1)},
        {"sge oT0, c4.x, c4.y", all(1)},  // 0 >= -0
        {"dp3 oT0, c0, c1", all(-5.25f)},
        {"dp4 oT0, c0, c1", all(2.75f)},
        {"lrp oT0, c1.x, c0, c1", v4(1, 0.5f, -0.5f, 3)},
        {"lit oT0, c3", v4(1, 3, 16, 1)},
        {"lit oT0, c0", v4(1, 1.5f, 0, 1)},                       // y <= 0: no specular
        {"lit oT0, c4.wzzz", v4(1, 0, 0, 1)},                     // x <= 0: nothing
        {"lit oT0, c8", v4(1, 1, std::pow(2.0f, 127.9961f), 1)},  // the power is clamped
        {"dst oT0, c0, c1", v4(1, -6, 0, 2)},
        {"sgn oT0, c4.wxzy, r0, r1", v4(-1, 0, 1, 0)},
        {"abs oT0, c2", v4(1.25f, 2.5f, 8, 8)},
        {"nrm r0, c3\nmov oT0, r0", v4(0.6f, 0.8f, 0, 0.4f)},
        {"nrm r0, c4.xyxx\nmov oT0, r0", all(0)},  // a zero vector normalises to zero
        {"mov r0, c2\ncrs r0.xyz, c3, c1\nmov oT0, r0", v4(-4, 3, 7, -8)},
        {"mov r0, c2\nsincos r0.xy, c1.x, c6, c7\nmov oT0, r0", v4(c, s, 8, -8)},
        {"mov r0, c2\nsincos r0.y, c1.x, c6, c7\nmov oT0, r0", v4(-1.25f, s, 8, -8)},
        {"m4x4 oT0, c3, c20", v4(19, 55, 91, 127)},
        {"mov r0, c2\nm4x3 r0.xyz, c3, c20\nmov oT0, r0", v4(19, 55, 91, -8)},
        {"m3x4 oT0, c3, c20", v4(11, 39, 67, 95)},
        {"mov r0, c2\nm3x3 r0.xyz, c3, c20\nmov oT0, r0", v4(11, 39, 67, -8)},
        {"mov r0, c2\nm3x2 r0.xy, c3, c20\nmov oT0, r0", v4(11, 39, 8, -8)},
        // mova rounds halves away from zero: a0 = (2, -2, 0, 3)
        {"mova a0, c9\nmov r0.x, c40[a0.x]\nmov r0.y, c40[a0.y]\nmov r0.z, c40[a0.z]\n"
         "mov r0.w, c40[a0.w]\nmov oT0, r0",
         v4(42, 38, 40, 43)},
        {"mova a0.x, c10.x\nmov oT0, c0[a0.x]", all(0)},  // past the last constant reads 0
        {"mov oT0.yw, c0\n", v4(0, -2, 0, 4)},
    };
    Inputs in = constants();
    for (const Case& k : cases) {
        // Each case is a program of its own with fresh outputs, so no register value carries over
        // from one case to the next.
        Outputs out = run(std::string("vs_2_0\n") + k.body + "\n", in);
        expect_near(out.t[0], k.want, k.body);
    }
}

TEST(Interpret, VertexFlowControlAndDefinitions) {
    struct Case {
        const char* text;
        Vec4 want;
    };
    // The integer constant of a loop is count, start and step: 3, 30, 2 visits c30, c32 and c34,
    // while a count of 0 skips the body. Four rounds of rep add c1 four times, giving (2, 12, -4,
    // 8). In the last case call l0 leaves c0 + c1, and callnz must not run l1, because b3 is not
    // set in the inputs and reads as false.
    const Case cases[] = {
        {"def c0, 7, 7, 7, 7\nmov oT0, c0", all(7)},  // def overrides the constant
        {"defi i0, 3, 30, 2, 0\nmov r0, c4.x\nloop aL, i0\nadd r0, r0, c0[aL]\nendloop\nmov oT0, r0",
         all(30 + 32 + 34)},
        {"defi i0, 0, 30, 2, 0\nmov r0, c4.x\nloop aL, i0\nadd r0, r0, c0[aL]\nendloop\nmov oT0, r0", all(0)},
        {"mov r0, c4.x\nrep i1\nadd r0, r0, c1\nendrep\nmov oT0, r0", v4(2, 12, -4, 8)},
        {"defb b0, true\ndefb b1, false\nif b0\nmov r0, c0\nelse\nmov r0, c1\nendif\n"
         "if b1\nadd r0, r0, c1\nendif\nmov oT0, r0",
         v4(1.5f, -2, 0, 4)},
        {"if b2\nmov r0, c3\nelse\nmov r0, c1\nendif\nmov oT0, r0", v4(3, 4, 0, 2)},  // b2 from the inputs
        {"if b3\nmov r0, c3\nelse\nmov r0, c1\nendif\nmov oT0, r0", v4(0.5f, 3, -1, 2)},
        {"mov r0, c0\ncall l0\ncallnz l1, b3\nmov oT0, r0\nret\nlabel l0\nadd r0, r0, c1\nret\n"
         "label l1\nmov r0, c2\nret",
         v4(2, 1, -1, 6)},
    };
    Inputs in = constants();
    for (const Case& k : cases) {
        Outputs out = run(std::string("vs_2_0\n") + k.text + "\n", in);
        expect_near(out.t[0], k.want, k.text);
    }
}

TEST(Interpret, VertexOutputs) {
    Inputs in = constants();
    // With w = 1 the first row of c20 gives 1*1 + 2*2 + 3*3 + 1*4 = 18, and the second gives 46.
    in.v[0] = v4(1, 2, 3, 1);
    Outputs out =
        run("vs_2_0\ndcl_position v0\nm4x4 oPos, v0, c20\nmov oD1, v0\nmov oFog, c0.x\n"
            "mov oPts, c0.w\nmov oT5.xy, c1\n",
            in);
    expect_near(out.pos, v4(18, 46, 74, 102), "oPos");
    expect_near(out.d[1], v4(1, 2, 3, 1), "oD1");
    EXPECT_EQ(out.fog[0], 1.5f);
    EXPECT_EQ(out.point_size[0], 4);
    // Only x and y were written, so z and w come back as 0.
    expect_near(out.t[5], v4(0.5f, 3, 0, 0), "oT5");
    EXPECT_EQ(out.written_pos, 1u);
    // The masks have one bit per register, not per component: oD1 sets bit 1, which is 2, and oT5
    // sets bit 5 although just two of its components were written.
    EXPECT_EQ(out.written_d, 2u);
    EXPECT_EQ(out.written_t, 1u << 5);
}

TEST(Interpret, PixelInstructionsAndModifiers) {
    struct Case {
        const char* body;  // writes oC0
        Vec4 want;
        bool emulate_pp;
    };
    // For cmp, c4 is (0, -0, 1, -1), so the first three components come from c0 and the last from
    // c1. For dp2add the sum is 0.75 - 6 + 4 = -1.25. The mov_pp line appears twice to show that
    // _pp changes nothing until emulation is switched on.
    const Case cases[] = {
        {"cmp r0, c4, c0, c1\nmov oC0, r0", v4(1.5f, -2, 0, 2), false},  // -0 >= 0 holds
        {"dp2add r0, c0, c1, c3.y\nmov oC0, r0", all(-1.25f), false},
        {"mov_sat r0, c5\nmov oC0, r0", v4(0, 0.25f, 1, 0), false},  // NaN saturates to 0
        {"add_sat r0, c0, c1\nmov oC0, r0", v4(1, 1, 0, 1), false},
        {"mov_pp r0, c11\nmov oC0, r0", v4(1.0f / 3, 131008, 1e-8f, 1), false},
        // emulated half precision: 1/3 rounds to 0x3555, 131008 overflows, 1e-8 underflows
        {"mov_pp r0, c11\nmov oC0, r0", v4(0.333251953125f, INFINITY, 0, 1), true},
        {"mov oC0, v0", v4(0.25f, 0.5f, 0.75f, 1), false},
        {"mov oC0, t1", v4(-1, 2, -3, 4), false},
    };
    // dcl_pp t2: with partial precision emulated the coordinate arrives rounded.
    for (bool emulate : {false, true}) {
        Inputs in = constants();
        in.t[2] = v4(1.0f / 3, 1, 2, 3);
        in.emulate_partial_precision = emulate;
        Outputs out = run("ps_2_0\ndcl_pp t2\nmov oC0, t2\n", in);
        // The gap between the two expected values is about 8e-5, so exact equality tells the
        // rounded coordinate from the full one.
        EXPECT_EQ(out.color[0][0], emulate ? 0.333251953125f : 1.0f / 3);
    }
    for (const Case& k : cases) {
        Inputs in = constants();
        // v0 and t1 are declared in each program here, including the ones that do not read them,
        // so both are filled for every case.
        in.v[0] = v4(0.25f, 0.5f, 0.75f, 1);
        in.t[1] = v4(-1, 2, -3, 4);
        in.emulate_partial_precision = k.emulate_pp;
        Outputs out = run(std::string("ps_2_0\ndcl v0\ndcl t1\n") + k.body + "\n", in);
        expect_near(out.color[0], k.want, k.body);
        EXPECT_FALSE(out.killed);
    }
}

TEST(Interpret, PixelTextureReadsAndKill) {
    struct Sample {
        uint32_t sampler;
        TextureType type;
        Vec4 coord;
        float bias;
    };
    std::vector<Sample> samples;
    Inputs in = constants();
    in.t[0] = v4(0.25f, 0.75f, 0.5f, 2);
    // The callback records its arguments in samples, captured by reference, so samples must
    // outlive the runs that use in. It returns the coordinate and sampler number as a colour, so
    // the check on oC0 also shows that the sampled value reached the destination register.
    in.sample = [&](uint32_t s, TextureType type, const Vec4& coord, float bias) {
        samples.push_back({s, type, coord, bias});
        return v4(coord[0], coord[1], float(s), 1);
    };
    const char* head = "ps_2_0\ndcl t0\ndcl_2d s0\ndcl_cube s1\n";
    struct Case {
        const char* body;
        Vec4 coord;
        float bias;
        uint32_t sampler;
        TextureType type;
    };
    // t0.w is 2. texldp divides xyz by it, so 0.25 becomes 0.125, and leaves w alone. texldb
    // passes the coordinate on unchanged and hands w over as the bias.
    const Case cases[] = {
        {"texld r0, t0, s0", v4(0.25f, 0.75f, 0.5f, 2), 0, 0, TextureType::Tex2D},
        {"texldp r0, t0, s0", v4(0.125f, 0.375f, 0.25f, 2), 0, 0, TextureType::Tex2D},
        {"texldb r0, t0, s1", v4(0.25f, 0.75f, 0.5f, 2), 2, 1, TextureType::Cube},
    };
    for (const Case& k : cases) {
        // The vector is shared by all the cases, so without this the count below would include
        // earlier reads.
        samples.clear();
        Outputs out = run(std::string(head) + k.body + "\nmov oC0, r0\n", in);
        // A fatal check, because the lines after it index the first element.
        ASSERT_EQ(samples.size(), 1u) << k.body;
        EXPECT_EQ(samples[0].sampler, k.sampler);
        EXPECT_EQ(samples[0].type, k.type);
        expect_near(samples[0].coord, k.coord, k.body);
        EXPECT_EQ(samples[0].bias, k.bias);
        expect_near(out.color[0], v4(k.coord[0], k.coord[1], float(k.sampler), 1), k.body);
    }

    // texkill in ps_2_0 looks at all four components; -0 is not below zero.
    struct Kill {
        Vec4 t0;
        bool killed;
    };
    // Each of the four components is negative in some case or holds -0 in another, so a test
    // limited to xyz would miss (0, 0, 0, -1).
    const Kill kills[] = {
        {v4(0.5f, -0.1f, 0, 0), true}, {v4(0, 0, -0.0f, 0), false}, {v4(0, 0, 0, -1), true},
        {v4(0, 0, 0, -0.0f), false},   {v4(1, 1, 1, 1), false},     {v4(1, 1, -2, 1), true},
    };
    for (const Kill& k : kills) {
        in.t[0] = k.t0;
        Outputs out = run(std::string(head) + "texkill t0\nmov oC0, t0\n", in);
        EXPECT_EQ(out.killed, k.killed) << k.t0[0] << " " << k.t0[1] << " " << k.t0[2] << " " << k.t0[3];
    }

    Outputs out = run("ps_2_0\nmov oDepth, c0.y\nmov oC0, c0\n", in);
    EXPECT_TRUE(out.depth_written);
    // The depth comes back as written: -2 is not clamped to the range 0 to 1.
    EXPECT_EQ(out.depth, -2);
    EXPECT_EQ(out.written_color, 1u);
}

TEST(Interpret, RefusesWhatItCannotRun) {
    // The program is decoded directly instead of going through run, which expects execution to
    // succeed. The refusal must come from execute itself, along with a reason.
    Program p = must_decode(must_assemble("vs_3_0\nmov r0, r1\n"));
    Outputs out;
    std::string why;
    EXPECT_FALSE(execute(p, Inputs{}, &out, &why));
    EXPECT_NE(why.find("vs_2_x and ps_2_x only"), std::string::npos);
}

}  // namespace
