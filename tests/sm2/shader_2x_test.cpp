// vs_2_x and ps_2_x code: what the validator accepts under the caps of this runtime and under
// narrower devices' caps, and what the interpreter computes for the instructions 2_x adds
// (setp and predication, if_comp, break, rep in a pixel shader, arbitrary swizzles, r12-r31).
#include "sm2_test_util.h"

namespace {

using namespace sm2;

// A ps_2_b device: 32 temporaries and no texture instruction limit, nothing else.
constexpr Caps2x kPs2bDevice{kPs2xNoTextureLimit, 0, 32, 0, 512};
// A ps_2_a device: 22 temporaries and every pixel cap bit, flow control included.
constexpr Caps2x kPs2aDevice{kPs2xArbitrarySwizzle | kPs2xGradients | kPs2xPredication | kPs2xNoDependentReadLimit |
                                 kPs2xNoTextureLimit,
                             24, 22, 4, 512};

std::string verdict(const std::string& text, const Caps2x& pixel = kRuntimePs2x,
                    const Caps2x& vertex = kRuntimeVs2x) {
    Program p = must_decode(must_assemble(text));
    std::string why;
    return validate(p, pixel, vertex, &why) == S_OK ? "(accepted)" : why;
}

std::string repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += line;
    return s;
}

// n independent reads, each into a register of its own as far as there are registers.
std::string reads(int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += "texld r" + std::to_string(i % 32) + ", t0, s0\n";
    return s;
}

const char* kPs = "ps_2_x\ndcl t0\ndcl_2d s0\n";
const char* kVs = "vs_2_x\ndcl_position v0\n";

TEST(Shader2x, VerdictsUnderEachDevicesCaps) {
    struct Case {
        std::string text;
        Caps2x pixel;
        const char* want;  // "(accepted)" or a part of the reason
    };
    const std::string ps = kPs;
    const Case cases[] = {
        {ps + "mov r31, t0\nmov oC0, r31.yxwz\n", kRuntimePs2x, "(accepted)"},
        {ps + "mov r22, t0\nmov oC0, r22\n", kPs2aDevice, "r22 is out of range"},
        {ps + "mov r21, t0\nmov oC0, r21.yxwz\n", kPs2aDevice, "(accepted)"},
        {ps + "mov oC0, t0.yxwz\n", kPs2bDevice, "does not allow this swizzle"},
        {ps + "dsx r0, t0\nmov oC0, r0\n", kPs2aDevice, "(accepted)"},
        {ps + "dsx r0, t0\nmov oC0, r0\n", kPs2bDevice, "gradient instructions are not available"},
        {ps + "setp_gt p0, t0, c0\n(p0) mov r0, t0\n(!p0.x) mov r0, c1\nmov oC0, r0\n", kPs2aDevice, "(accepted)"},
        {ps + "setp_gt p0, t0, c0\nmov oC0, t0\n", kPs2bDevice, "predication is not available"},
        {ps + "defi i0, 3, 0, 0, 0\nmov r0, c0\nrep i0\nadd r0, r0, t0\nbreak_gt r0.x, c1.x\nendrep\nmov oC0, r0\n",
         kPs2aDevice, "(accepted)"},
        {ps + "defi i0, 3, 0, 0, 0\nmov r0, c0\nrep i0\nadd r0, r0, t0\nendrep\nmov oC0, r0\n", kPs2bDevice,
         "static flow control is not available"},
        {ps + "if_gt t0.x, c0.x\nmov r0, t0\nelse\nmov r0, c0\nendif\nmov oC0, r0\n", kPs2aDevice, "(accepted)"},
        {ps + "if_gt t0.x, c0.x\nmov r0, t0\nendif\nmov oC0, r0\n", kPs2bDevice, "dynamic flow control"},
        {ps + "if_gt t0.xy, c0.x\nmov r0, t0\nendif\nmov oC0, r0\n", kPs2aDevice, "compares one component"},
        {ps + "mov r0, t0\nbreak\nmov oC0, r0\n", kPs2aDevice, "break outside a loop"},
        {ps + "setp_gt p0, t0, c0\nif p0.x\nmov r0, t0\nendif\nmov oC0, r0\n", kPs2aDevice, "(accepted)"},
        {ps + "setp_gt p0, t0, c0\nif p0.xy\nmov r0, t0\nendif\nmov oC0, r0\n", kPs2aDevice, "replicate swizzle"},
        {ps + "mov r0, t0\n(p0) if_gt r0.x, c0.x\nendif\nmov oC0, r0\n", kPs2aDevice, "cannot be predicated"},
        {ps + "mov p0, t0\nmov oC0, t0\n", kPs2aDevice, "p0 cannot be written"},
        // Dependent reads past the fourth level: only a device without the limit takes them.
        {ps + repeat("texld r0, r0, s0\n", 1) + "texld r0, t0, s0\n" + repeat("texld r0, r0, s0\n", 4) +
             "mov oC0, r0\n",
         kPs2bDevice, "four levels of dependent"},
        {ps + "texld r0, t0, s0\n" + repeat("texld r0, r0, s0\n", 4) + "mov oC0, r0\n", kPs2aDevice, "(accepted)"},
        // Slots: the device's count for arithmetic and texture together, 32 texture slots
        // without kPs2xNoTextureLimit.
        {ps + repeat("add r0, t0, t0\n", 511) + "mov oC0, r0\n", kPs2bDevice, "(accepted)"},
        {ps + repeat("add r0, t0, t0\n", 512) + "mov oC0, r0\n", kPs2bDevice, "513 instruction slots"},
        {ps + reads(33) + "mov oC0, r0\n", kPs2bDevice, "(accepted)"},
        {ps + reads(33) + "mov oC0, r0\n", Caps2x{0, 0, 32, 0, 512}, "33 texture slots"},
    };
    for (const Case& c : cases) {
        std::string got = verdict(c.text, c.pixel);
        EXPECT_NE(got.find(c.want), std::string::npos) << c.text << "gave: " << got;
    }
}

TEST(Shader2x, VertexVerdicts) {
    const std::string vs = kVs;
    const Caps2x plain{0, 0, 13, 1, 256};
    struct Case {
        std::string text;
        Caps2x vertex;
        const char* want;
    };
    const Case cases[] = {
        {vs + "mov r31, v0\nmov oPos, r31\n", kRuntimeVs2x, "(accepted)"},
        {vs + "mov r13, v0\nmov oPos, r13\n", plain, "r13 is out of range"},
        {vs + "defi i0, 2, 0, 0, 0\nrep i0\nrep i0\nadd r0, r0, v0\nendrep\nendrep\nmov oPos, r0\n", kRuntimeVs2x,
         "(accepted)"},
        {vs + "defi i0, 2, 0, 0, 0\nrep i0\nrep i0\nadd r0, r0, v0\nendrep\nendrep\nmov oPos, r0\n", plain,
         "nest only one deep"},
        {vs + "setp_ge p0, v0, c0\n(p0) mov r0, v0\nmov oPos, r0\n", plain, "predication is not available"},
        {vs + "if_lt v0.x, c0.x\nmov r0, v0\nendif\nmov oPos, r0\n", plain, "dynamic flow control"},
        {vs + repeat("add r0, v0, v0\n", 256) + "mov oPos, r0\n", kRuntimeVs2x, "257 instruction slots"},
    };
    for (const Case& c : cases) {
        std::string got = verdict(c.text, kRuntimePs2x, c.vertex);
        EXPECT_NE(got.find(c.want), std::string::npos) << c.text << "gave: " << got;
    }
}

// The reader without caps checks 2_x against what this runtime reports.
TEST(Shader2x, PlainValidateUsesTheRuntimesCaps) {
    std::vector<uint32_t> t = must_assemble(std::string(kPs) + "dsx r30, t0.yzwx\nmov oC0, r30\n");
    std::string why;
    EXPECT_EQ(validate(t.data(), t.size() * 4, &why), S_OK) << why;
}

Outputs run(const std::string& text, const Inputs& in) {
    Program p = must_decode(must_assemble(text));
    std::string why;
    EXPECT_EQ(validate(p, &why), S_OK) << why << "\n" << text;
    Outputs out;
    EXPECT_TRUE(execute(p, in, &out, &why)) << why;
    return out;
}

TEST(Shader2x, InterpreterRunsThe2xInstructions) {
    Inputs in;
    in.t[0] = Vec4{{0.25f, 0.75f, -1, 2}};
    in.c[0] = Vec4{{0.5f, 0.5f, 0.5f, 0.5f}};
    in.c[1] = Vec4{{10, 20, 30, 40}};
    in.c[2] = Vec4{{1, 1, 1, 1}};
    struct Case {
        std::string body;
        Vec4 want;
    };
    const Case cases[] = {
        // setp per component, then a predicated write and its negation.
        {"setp_gt p0, t0, c0\nmov r0, c1\n(p0) mov r0, t0\nmov oC0, r0\n", Vec4{{10, 0.75f, 30, 2}}},
        {"setp_gt p0, t0, c0\nmov r0, c1\n(!p0) mov r0, t0\nmov oC0, r0\n", Vec4{{0.25f, 20, -1, 40}}},
        {"setp_gt p0, t0, c0\nmov r0, c1\n(p0.wwww) mov r0, t0\nmov oC0, r0\n", Vec4{{0.25f, 0.75f, -1, 2}}},
        // A write mask narrows setp; the predicate then selects within the destination's mask.
        {"setp_lt p0.xy, t0, c0\nmov r0, c1\n(p0) mov r0.xz, c2\nmov oC0, r0\n", Vec4{{1, 20, 30, 40}}},
        // Arbitrary swizzles and the upper temporaries.
        {"mov r27, t0.wzxy\nmov r31, r27.yyxw\nmov oC0, r31\n", Vec4{{-1, -1, 2, 0.75f}}},
        // if_comp with its else, and if on the predicate.
        {"if_lt t0.z, c0.x\nmov r0, c1\nelse\nmov r0, c2\nendif\nmov oC0, r0\n", Vec4{{10, 20, 30, 40}}},
        {"if_ge t0.z, c0.x\nmov r0, c1\nelse\nmov r0, c2\nendif\nmov oC0, r0\n", Vec4{{1, 1, 1, 1}}},
        {"setp_eq p0, t0, t0\nmov r0, c2\nif !p0.y\nmov r0, c1\nendif\nmov oC0, r0\n", Vec4{{1, 1, 1, 1}}},
        // A rep left by break_comp after three of its eight passes, and by breakp after two.
        {"defi i0, 8, 0, 0, 0\nmov r0, t0\nrep i0\nadd r0, r0, c2\nbreak_ge r0.x, c1.y\n"
         "mul r0.y, r0.y, c1.x\nendrep\nmov oC0, r0\n",
         Vec4{{0, 0, 0, 0}}},
        {"defi i0, 8, 0, 0, 0\nmov r0, c0\nrep i0\nadd r0, r0, c2\nsetp_gt p0, r0, c2\nbreakp p0.x\nendrep\n"
         "mov oC0, r0\n",
         Vec4{{1.5f, 1.5f, 1.5f, 1.5f}}},
        {"defi i0, 4, 0, 0, 0\nmov r0, c0\nrep i0\nadd r0, r0, c2\nbreak\nendrep\nmov oC0, r0\n",
         Vec4{{1.5f, 1.5f, 1.5f, 1.5f}}},
    };
    // The case whose expectation is computed: r0.x steps 0.25, 1.25 … and leaves at 20.25
    // (the break) while y has been multiplied by 10 for each pass that did not leave.
    Vec4 stepped = in.t[0];
    for (int pass = 0; pass < 8; pass++) {
        for (int k = 0; k < 4; k++) stepped[k] += 1;
        if (stepped[0] >= 20) break;
        stepped[1] *= 10;
    }
    for (const Case& c : cases) {
        Vec4 want = c.want == Vec4{{0, 0, 0, 0}} ? stepped : c.want;
        Outputs out = run(std::string(kPs) + c.body, in);
        for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(out.color[0][k], want[k]) << c.body << " [" << k << "]";
    }
}

TEST(Shader2x, PredicatedTexkillTestsOnlyTheComponentsLetThrough) {
    Inputs in;
    in.t[0] = Vec4{{1, 1, -1, 1}};
    in.c[0] = Vec4{{0, 0, 0, 0}};
    Outputs kept = run(std::string(kPs) + "setp_lt p0, t0, c0\n(!p0) texkill t0\nmov oC0, t0\n", in);
    EXPECT_FALSE(kept.killed);
    Outputs killed = run(std::string(kPs) + "setp_lt p0, t0, c0\n(p0) texkill t0\nmov oC0, t0\n", in);
    EXPECT_TRUE(killed.killed);
}

// The listing of 2_x code assembles back to the same tokens: predicates, comparisons,
// p0 and the gradient instructions included.
TEST(Shader2x, ListingsAssembleBackToTheSameCode) {
    const char* programs[] = {
        "ps_2_x\ndefi i0, 4, 0, 0, 0\ndcl t0.xy\ndcl_2d s0\nsetp_le p0.xy, t0, c0\n(!p0.yxzw) mov r25, t0.wzyx\n"
        "if_ne t0.x, c1.y\nrep i0\nbreak_lt r25.x, c0.x\nbreakp !p0.y\nendrep\nendif\nif p0.x\ndsx_pp r1, t0\n"
        "dsy r2, t0\ntexldd r3, t0, s0, r1, r2\nendif\ncallnz l1, !p0.w\nmov oC0, r3\nret\nlabel l1\nret\n",
        "vs_2_x\ndcl_position v0\nsetp_eq p0, v0, c0\n(p0) mov r14, v0\nif_ge v0.w, c1.x\nmov oPos, r14\nendif\n",
    };
    for (const char* text : programs) {
        std::vector<uint32_t> tokens = must_assemble(text);
        std::string why;
        ASSERT_EQ(validate(tokens.data(), tokens.size() * 4, &why), S_OK) << why << "\n" << text;
        std::string listing;
        ASSERT_TRUE(disassemble(tokens.data(), tokens.size() * 4, &listing, &why)) << why;
        EXPECT_EQ(must_assemble(listing), tokens) << listing;
    }
}

TEST(Shader2x, InterpreterRefusesGradientsOfOnePixel) {
    Program p = must_decode(must_assemble(std::string(kPs) + "dsx r0, t0\nmov oC0, r0\n"));
    Outputs out;
    std::string why;
    EXPECT_FALSE(execute(p, Inputs{}, &out, &why));
    EXPECT_NE(why.find("dsx"), std::string::npos) << why;
}

}  // namespace
