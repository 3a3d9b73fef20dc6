// Assemble -> disassemble -> assemble over every opcode of vs_2_0 and ps_2_0: each line is
// written in the listing's own form, so the disassembly of its tokens must give the line
// back, and the listing of a whole program must assemble into the same tokens.
#include <set>

#include "sm2_test_util.h"

namespace {

using namespace sm2;

// One instruction and the profile it is assembled under. A lone endloop or else is fine here,
// since these tests assemble and decode but do not call validate.
struct Line {
    const char* profile;
    const char* text;
};

// The text must match the disassembler character for character, including the spelling of numbers
// such as 1e+30 and -0. An opcode added to either profile needs a line here, or the coverage test
// below fails. The lines of a profile are also joined in table order into one program, so new
// lines must assemble together with the rest.
const Line kLines[] = {
    {"vs_2_0", "nop"},
    {"vs_2_0", "mov r0, v0"},
    {"vs_2_0", "add r0.xy, r1, -c2.x"},
    {"vs_2_0", "sub r1, r2.yzxw, c3"},
    {"vs_2_0", "mad r0, v0, c0, c1.wzyx"},
    {"vs_2_0", "mul r2.w, r1.xyzz, c4"},
    {"vs_2_0", "rcp r0.x, r1.w"},
    {"vs_2_0", "rsq r0.y, c2.z"},
    {"vs_2_0", "dp3 r0.x, v1, c2"},
    {"vs_2_0", "dp4 oPos.z, v0, c3"},
    {"vs_2_0", "min r0, r1, c0"},
    {"vs_2_0", "max r0, r1, c255"},
    {"vs_2_0", "slt r0, r1, c0"},
    {"vs_2_0", "sge r0, r1, c0"},
    {"vs_2_0", "exp r0, r1.x"},
    {"vs_2_0", "log r0.w, r1.y"},
    {"vs_2_0", "lit r0, r1"},
    {"vs_2_0", "dst r0, r1, r2"},
    {"vs_2_0", "lrp r0, r1, r2, r3"},
    {"vs_2_0", "frc r0.xy, r1"},
    {"vs_2_0", "m4x4 oPos, v0, c0"},
    {"vs_2_0", "m4x3 r0.xyz, v0, c4"},
    {"vs_2_0", "m3x4 r0, v1, c8"},
    {"vs_2_0", "m3x3 r1.xyz, v1, c12"},
    {"vs_2_0", "m3x2 r1.xy, v1, c16"},
    {"vs_2_0", "call l0"},
    {"vs_2_0", "callnz l1, b2"},
    {"vs_2_0", "loop aL, i0"},
    {"vs_2_0", "ret"},
    {"vs_2_0", "endloop"},
    {"vs_2_0", "label l1"},
    {"vs_2_0", "dcl_position v0"},
    {"vs_2_0", "dcl_texcoord1 v3"},
    {"vs_2_0", "dcl_blendindices v4"},
    {"vs_2_0", "pow r0, r1.x, c2.y"},
    {"vs_2_0", "crs r0.xyz, r1, r2"},
    {"vs_2_0", "sgn r0, r1, r2, r3"},
    {"vs_2_0", "abs r0, -r1"},
    {"vs_2_0", "nrm r0.xyz, r1"},
    {"vs_2_0", "sincos r0.xy, r1.x, c0, c1"},
    {"vs_2_0", "rep i1"},
    {"vs_2_0", "endrep"},
    {"vs_2_0", "if b3"},
    {"vs_2_0", "else"},
    {"vs_2_0", "endif"},
    {"vs_2_0", "mova a0.x, c4.x"},
    {"vs_2_0", "defb b0, true"},
    {"vs_2_0", "defi i0, 4, 0, 1, -7"},
    {"vs_2_0", "expp r0, r1.x"},
    {"vs_2_0", "logp r0, r1.x"},
    {"vs_2_0", "def c4, 0.5, 1, -0, 1e+30"},
    {"vs_2_0", "def c5, 0.1, -3.25, 1e-07, 16777216"},
    {"vs_2_0", "mov oD1, c5[a0.x]"},
    {"vs_2_0", "mov oFog, c5[aL]"},
    {"vs_2_0", "mov oPts, r0.x"},
    {"vs_2_0", "mov oT7.zw, -r11"},
    {"ps_2_0", "nop"},
    {"ps_2_0", "mov r0, t0"},
    {"ps_2_0", "add r0, r1, -c2"},
    {"ps_2_0", "sub_pp r0, v0, c1"},
    {"ps_2_0", "mad_sat r0, r1, r2, r3"},
    {"ps_2_0", "mul r0.w, r1, c31"},
    {"ps_2_0", "rcp_pp r0.x, r1.w"},
    {"ps_2_0", "rsq r0, r1.x"},
    {"ps_2_0", "dp3 r0, t0, c0"},
    {"ps_2_0", "dp4 r0, r1, c0"},
    {"ps_2_0", "min r0, r1, r2"},
    {"ps_2_0", "max r0, r1, r2"},
    {"ps_2_0", "exp r0, r1.y"},
    {"ps_2_0", "log r0, r1.z"},
    {"ps_2_0", "lrp r0, r1, r2, r3"},
    {"ps_2_0", "frc r0, r1"},
    {"ps_2_0", "m4x4 r0, r1, c0"},
    {"ps_2_0", "m4x3 r0.xyz, r1, c0"},
    {"ps_2_0", "m3x4 r0, r1, c0"},
    {"ps_2_0", "m3x3 r0.xyz, r1, c0"},
    {"ps_2_0", "m3x2 r0.xy, r1, c0"},
    {"ps_2_0", "dcl t0.xy"},
    {"ps_2_0", "dcl v1"},
    {"ps_2_0", "dcl_pp t1"},
    {"ps_2_0", "dcl_centroid t2.xyz"},
    {"ps_2_0", "dcl_2d s0"},
    {"ps_2_0", "dcl_cube s1"},
    {"ps_2_0", "dcl_volume s15"},
    {"ps_2_0", "pow r0, r1.x, r2.x"},
    {"ps_2_0", "crs r0.xyz, r1, r2"},
    {"ps_2_0", "abs r0, r1"},
    {"ps_2_0", "nrm_pp r0.xyz, r1"},
    {"ps_2_0", "sincos r0.xy, r1.x, c0, c1"},
    {"ps_2_0", "texkill r0"},
    {"ps_2_0", "texkill t1"},
    {"ps_2_0", "texld r0, t0, s0"},
    {"ps_2_0", "texldp r1, t1, s2"},
    {"ps_2_0", "texldb r2, r0, s3"},
    {"ps_2_0", "cmp r0, r1, r2, r3"},
    {"ps_2_0", "dp2add r0, r1, r2, r3.x"},
    {"ps_2_0", "def c0, 1, 0.25, -2, 3.5"},
    {"ps_2_0", "mov oC0, r0"},
    {"ps_2_0", "mov oC3, r0"},
    {"ps_2_0", "mov oDepth, r0.x"},
};

std::string line_of(const std::vector<uint32_t>& tokens) {
    Program p = must_decode(tokens);
    EXPECT_EQ(p.instructions.size(), 1u);
    // The count is tested again after the EXPECT, which does not stop the function, so that an
    // empty program is not indexed. The empty string then shows up as a mismatch in the caller.
    if (p.instructions.size() != 1) return "";
    return format_instruction(p.instructions[0], p.version);
}

TEST(RoundTrip, EachLineDisassemblesToItself) {
    for (const Line& line : kLines) {
        // The version line is put in front of each instruction, because the assembler needs it to
        // know which opcodes and registers are valid.
        std::vector<uint32_t> tokens = must_assemble(std::string(line.profile) + "\n" + line.text + "\n");
        EXPECT_EQ(line_of(tokens), line.text) << line.profile;
    }
}

TEST(RoundTrip, TheLinesCoverEveryOpcodeOfBothProfiles) {
    for (const char* profile : {"vs_2_0", "ps_2_0"}) {
        Version v;
        ASSERT_TRUE(version_from_name(profile, &v));
        // Collects opcodes from the decoded tokens rather than from the text, so a line counts for
        // the instruction it really assembles into.
        std::set<Opcode> seen;
        for (const Line& line : kLines) {
            // One side is made a std::string so that the characters are compared. Comparing two
            // const char pointers would compare addresses.
            if (std::string(line.profile) != profile) continue;
            Program p = must_decode(must_assemble(std::string(profile) + "\n" + line.text));
            for (const Instruction& ins : p.instructions) seen.insert(ins.op);
        }
// Expanded once for each row of the opcode list, so a new opcode is checked without touching this
// test. The macro must accept all the columns of a row, though it uses just id and name. Opcodes
// that are not valid in the profile are skipped.
#define SM2_CHECK_COVERED(id, name, code, dsts, srcs, profiles, slots, kind) \
    if (valid_in(Opcode::id, v)) {                                           \
        EXPECT_TRUE(seen.count(Opcode::id)) << profile << " " << name;       \
    }
        SM2_OPCODES(SM2_CHECK_COVERED)
#undef SM2_CHECK_COVERED
    }
}

TEST(RoundTrip, WholeListingsAssembleToTheSameTokens) {
    for (const char* profile : {"vs_2_0", "ps_2_0"}) {
        std::string text = std::string(profile) + "\n";
        for (const Line& line : kLines) {
            // The trailing comment makes the assembler skip one on each line. It must leave no
            // trace in the tokens.
            if (std::string(line.profile) == profile) text += std::string(line.text) + "  // comment\n";
        }
        std::vector<uint32_t> tokens = must_assemble(text);
        std::string listing, why;
        ASSERT_TRUE(disassemble(tokens.data(), tokens.size() * 4, &listing, &why)) << why;
        // Tokens are compared rather than text, since the listing drops the comments and indents
        // the instructions.
        EXPECT_EQ(must_assemble(listing), tokens) << listing;
    }
}

TEST(RoundTrip, OtherProfilesRoundTripToo) {
    // Decoded and listed though not run: the 1_x forms (no length field, shifts, source
    // modifiers, co-issue, phase), 2_x predication and comparisons, 3_0 outputs and sincos.
    const char* programs[] = {
        "vs_1_1\ndcl_position v0\ndef c0, 1, 2, 3, 4\nmov r0, c0[a0.x]\nm4x4 oPos, v0, c1\nmov oD0, v0\n",
        "ps_1_1\ntex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3spec t3, t0, c0\nmov r0, t0\n",
        "ps_1_4\ntexld r0, t0\ntexcrd r1.xyz, t1\nphase\nmad_x2_sat r0, r0_bx2, 1-r1, c0\n"
        "+mov r1.w, -r0_bias\ncnd_d2 r2, r0.w, r1, r0\n",
        "vs_2_x\nrep i0\nsetp_le p0, r0, c0\n(!p0.x) mov r0, r1\nbreak_ne r0.x, c0.x\nendrep\n",
        "ps_2_x\ndsx r0, t0\ntexldd r0, t0, s0, r1, r2\ncallnz l0, p0.x\nret\nlabel l0\nret\n",
        "vs_3_0\ndcl_position v0\ndcl_texcoord3 o1\ndcl_2d s0\nsincos r0.xy, r1.x\ntexldl r0, r1, s0\n"
        "if_lt r0.x, r1.y\nmov o1[aL], r0\nendif\n",
        "ps_3_0\ndcl_texcoord0_centroid v0\ndcl vFace\ntexldd r0, v0, s0, r1, r2\nmov oC0, r0_abs\n",
    };
    for (const char* text : programs) {
        std::vector<uint32_t> tokens = must_assemble(text);
        std::string listing, why;
        // Stops the whole test at the first program that cannot be listed, whereas the comparison
        // after it lets the remaining programs run.
        ASSERT_TRUE(disassemble(tokens.data(), tokens.size() * 4, &listing, &why)) << why;
        EXPECT_EQ(must_assemble(listing), tokens) << text << "\nlisted as:\n" << listing;
    }
}

TEST(RoundTrip, AssemblerAcceptsTheUsualSpellings) {
    // Other spellings of the same tokens: colour component names, short swizzles that repeat
    // their last component, upper case, dcl indices written out, a bracketed offset or number.
    struct Case {
        const char* a;
        const char* b;
    };
    // In each pair the first text is the variant and the second the plain form. For example, .bgra
    // means .zyxw, .xy is filled out to .xyyy, and the 7 in c[a0.x + 7] becomes the register
    // number in c7[a0.x].
    const Case cases[] = {
        {"vs_2_0\nmov r0.rgb, c1.bgra", "vs_2_0\nmov r0.xyz, c1.zyxw"},
        {"vs_2_0\nmov r0, c1.xy", "vs_2_0\nmov r0, c1.xyyy"},
        {"VS_2_0\nMOV R0, C1", "vs_2_0\nmov r0, c1"},
        {"vs_2_0\ndcl_position0 v0", "vs_2_0\ndcl_position v0"},
        {"vs_2_0\nmov r0, c[a0.x + 7]", "vs_2_0\nmov r0, c7[a0.x]"},
        {"vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c[4]", "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c4"},
        {"ps_2_0 ; a version\n\n   texld r0,t0,s0", "ps_2_0\ntexld r0, t0, s0"},
        {"/* a\nblock */ ps_2_0 /* x */\nmov /* y */ r0, c1 // z", "ps_2_0\nmov r0, c1"},
    };
    // Both sides go through the assembler, so this shows that the spellings agree with each other.
    // Whether the plain form is listed back correctly is left to the tests above.
    for (const Case& c : cases) EXPECT_EQ(must_assemble(c.a), must_assemble(c.b)) << c.a;
}

TEST(RoundTrip, AssemblerReportsEveryBadLine) {
    AsmResult r =
        assemble("vs_2_0\nfoo r0\nmov r0, q1\nmov r0\nmov r0, v0\nmov r0.yx, v0\ntexld r0, t0, s0\n", "bad.asm");
    EXPECT_FALSE(r.ok());
    // One bad line is enough to withhold all the tokens, so a caller cannot pick up a partial
    // program.
    EXPECT_TRUE(r.tokens.empty());
    EXPECT_EQ(r.errors, 5);
    // Comparing the complete text fixes the order, the line numbers and the wording, and rules out
    // a second message for the same line.
    EXPECT_EQ(r.messages,
              "bad.asm(2): error X2000: unknown instruction 'foo'\n"
              "bad.asm(3): error X2000: unknown register 'q1'\n"
              "bad.asm(4): error X2000: 'mov' takes 2 operands, not 1\n"
              "bad.asm(6): error X2000: write mask components must be in order xyzw\n"
              "bad.asm(7): error X2000: 'texld' is not valid in vs_2_0\n");

    r = assemble("mov r0, v0\n", "noversion.asm");
    // Just the file name, line and error code are checked here, so the wording after them is free
    // to change.
    EXPECT_EQ(r.messages.rfind("noversion.asm(1): error X2000: ", 0), 0u) << r.messages;
    // Line numbers count the lines inside block comments.
    r = assemble("vs_2_0\n/* one\ntwo */\nbad\n", "block.asm");
    EXPECT_EQ(r.messages, "block.asm(4): error X2000: unknown instruction 'bad'\n");
    r = assemble("", "empty.asm");
    // Empty input is an error in its own right, because there is no version line.
    EXPECT_EQ(r.errors, 1);
    // The compare forms written without their comparison have no listing to give back.
    r = assemble("ps_3_0\nbreakc oC0, c1\nifc r0.x, c0.x\nsetp p0, r0, c0\n", "bare.asm");
    EXPECT_EQ(r.messages,
              "bare.asm(2): error X2000: breakc needs a comparison\n"
              "bare.asm(3): error X2000: ifc needs a comparison\n"
              "bare.asm(4): error X2000: setp needs a comparison\n");
}

}  // namespace
