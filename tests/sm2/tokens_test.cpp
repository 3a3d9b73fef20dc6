// The exact words of short programs, computed by hand from the token format, against what
// the assembler and the builder produce.
#include "sm2_test_util.h"

namespace {

using namespace sm2;

// vs_2_0: a declaration, a definition, a matrix transform, a masked negated swizzle, mova
// and a relative read.
const char* kVertexText = R"(vs_2_0
dcl_position v0
def c4, 0.5, 1, 0, 0
m4x4 oPos, v0, c0
mov oD0.xy, -c4.yzxw
mova a0.x, c4.x
mov oT0, c0[a0.x]
)";
const std::vector<uint32_t> kVertexWords = {
    0xFFFE0200,                                            // vs_2_0
    0x0200001F, 0x80000000, 0x900F0000,                    // dcl_position v0
    0x05000051, 0xA00F0004, 0x3F000000, 0x3F800000, 0, 0,  // def c4, 0.5, 1, 0, 0
    0x03000014, 0xC00F0000, 0x90E40000, 0xA0E40000,        // m4x4 oPos, v0, c0
    0x02000001, 0xD0030000, 0xA1C90004,                    // mov oD0.xy, -c4.yzxw
    0x0200002E, 0xB0010000, 0xA0000004,                    // mova a0.x, c4.x
    0x03000001, 0xE00F0000, 0xA0E42000, 0xB0000000,        // mov oT0, c0[a0.x]
    0x0000FFFF,
};

// ps_2_0: sampler and texture-coordinate declarations, texld, _pp, an output colour.
const char* kPixelText = R"(ps_2_0
def c0, 1, 0, 0, 1
dcl t0.xy
dcl_2d s0
texld r0, t0, s0
mul_pp r0, r0, c0
mov oC0, r0
)";
const std::vector<uint32_t> kPixelWords = {
    0xFFFF0200,                                                     // ps_2_0
    0x05000051, 0xA00F0000, 0x3F800000, 0,          0, 0x3F800000,  // def c0, 1, 0, 0, 1
    0x0200001F, 0x80000000, 0xB0030000,                             // dcl t0.xy
    0x0200001F, 0x90000000, 0xA00F0800,                             // dcl_2d s0
    0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800,                 // texld r0, t0, s0
    0x03000005, 0x802F0000, 0x80E40000, 0xA0E40000,                 // mul_pp r0, r0, c0
    0x02000001, 0x800F0800, 0x80E40000,                             // mov oC0, r0
    0x0000FFFF,
};

TEST(Tokens, AssemblerWritesTheFormat) {
    EXPECT_EQ(must_assemble(kVertexText), kVertexWords);
    EXPECT_EQ(must_assemble(kPixelText), kPixelWords);
}

TEST(Tokens, BuilderWritesTheFormat) {
    Builder vs(kVS_2_0);
    vs.dcl(DeclUsage::Position, 0, dst(in(0)));
    vs.def(4, 0.5f, 1, 0, 0);
    vs.op(Opcode::M4x4, dst(rast(kRastPosition)), {src(in(0)), src(cf(0))});
    vs.op(Opcode::Mov, dst(attr_out(0), kMaskX | kMaskY), {src(cf(4), swizzle(1, 2, 0, 3), SrcMod::Neg)});
    vs.op(Opcode::Mova, dst(addr(), kMaskX), {src(cf(4), replicate(0))});
    vs.op(Opcode::Mov, dst(tex_out(0)), {src_relative(cf(0), 0)});
    EXPECT_EQ(vs.finish(), kVertexWords) << vs.error();

    Builder ps(kPS_2_0);
    ps.def(0, 1, 0, 0, 1);
    ps.dcl_input(dst(tex(0), kMaskX | kMaskY));
    ps.dcl_sampler(0, TextureType::Tex2D);
    ps.op(Opcode::Tex, dst(temp(0)), {src(tex(0)), src(sampler(0))});
    ps.op(Opcode::Mul, dst(temp(0), kMaskAll, kPartialPrecision), {src(temp(0)), src(cf(0))});
    ps.op(Opcode::Mov, dst(out_color(0)), {src(temp(0))});
    EXPECT_EQ(ps.finish(), kPixelWords) << ps.error();
}

TEST(Tokens, ControlsCommentsAndDecodedFields) {
    // texldp and texldb set bits 16 and 17 of the instruction token; a comment block is its
    // size in bits 16-30 over the opcode 0xFFFE.
    Builder ps(kPS_2_0);
    uint32_t words[2] = {0x12345678, 0x9ABCDEF0};
    ps.comment(words);
    ps.dcl_input(dst(tex(1)));
    ps.dcl_sampler(2, TextureType::Cube);
    ps.op(Opcode::Tex, dst(temp(1)), {src(tex(1)), src(sampler(2))}, kTexProject);
    ps.op(Opcode::Tex, dst(temp(2)), {src(tex(1)), src(sampler(2))}, kTexBias);
    ps.op(Opcode::Mov, dst(out_color(0)), {src(temp(1))});
    std::vector<uint32_t> t = ps.finish();
    ASSERT_FALSE(t.empty()) << ps.error();
    EXPECT_EQ(t[1], 0x0002FFFEu);
    EXPECT_EQ(t[2], 0x12345678u);
    EXPECT_EQ(t[8], 0x98000000u);  // dcl_cube: texture type 3 in bits 27-30
    EXPECT_EQ(t[10], 0x03010042u);
    EXPECT_EQ(t[14], 0x03020042u);

    Program p = must_decode(t);
    ASSERT_EQ(p.comments.size(), 1u);
    EXPECT_EQ(p.comments[0].before, 0u);
    EXPECT_EQ(p.comments[0].words, std::vector<uint32_t>(words, words + 2));
    ASSERT_EQ(p.instructions.size(), 5u);
    EXPECT_EQ(p.instructions[1].decl.texture, TextureType::Cube);
    EXPECT_EQ(p.instructions[2].control, kTexProject);
    EXPECT_EQ(p.instructions[2].src[1].reg, sampler(2));
    EXPECT_EQ(p.token_count, t.size());
    EXPECT_EQ(encode(p), t);
}

TEST(Tokens, VersionsAreDecodedAndNamed) {
    struct Case {
        uint32_t token;
        const char* name;
    };
    const Case cases[] = {
        {0xFFFE0101, "vs_1_1"}, {0xFFFE0200, "vs_2_0"}, {0xFFFE0201, "vs_2_x"}, {0xFFFE02FF, "vs_2_sw"},
        {0xFFFE0300, "vs_3_0"}, {0xFFFF0101, "ps_1_1"}, {0xFFFF0104, "ps_1_4"}, {0xFFFF0200, "ps_2_0"},
        {0xFFFF0201, "ps_2_x"}, {0xFFFF0300, "ps_3_0"},
    };
    for (const Case& c : cases) {
        Version v;
        ASSERT_TRUE(version_from_token(c.token, &v)) << c.name;
        EXPECT_EQ(v.name(), c.name);
        EXPECT_EQ(v.token(), c.token);
        Version back;
        ASSERT_TRUE(version_from_name(c.name, &back));
        EXPECT_EQ(back, v);
    }
    Version v;
    EXPECT_FALSE(version_from_token(0xFFFE0400, &v));
    EXPECT_FALSE(version_from_token(0xFFFF0105, &v));
    EXPECT_FALSE(version_from_token(0x00000200, &v));
}

TEST(Tokens, OtherProfilesDecode) {
    // Streams of versions that are decoded but not run: vs_1_1 has no length field and an
    // implicit a0.x in relative addressing; ps_1_x tex takes a destination only; vs_3_0
    // sincos has one source.
    std::vector<uint32_t> vs11 = {0xFFFE0101, 0x00000001, 0x800F0000, 0xA0E42003, 0x0000FFFF};
    Program p = must_decode(vs11);
    ASSERT_EQ(p.instructions.size(), 1u);
    EXPECT_TRUE(p.instructions[0].src[0].rel.used);
    EXPECT_EQ(p.instructions[0].src[0].reg, cf(3));
    EXPECT_EQ(encode(p), vs11);

    std::vector<uint32_t> ps11 = {0xFFFF0101, 0x00000042, 0xB00F0000, 0x0000FFFF};
    p = must_decode(ps11);
    ASSERT_EQ(p.instructions.size(), 1u);
    EXPECT_EQ(p.instructions[0].num_src, 0);
    EXPECT_EQ(format_instruction(p.instructions[0], p.version), "tex t0");

    std::vector<uint32_t> vs30 = must_assemble("vs_3_0\nsincos r0.xy, r1.x\n");
    EXPECT_EQ(vs30[1], 0x02000025u);
}

}  // namespace
