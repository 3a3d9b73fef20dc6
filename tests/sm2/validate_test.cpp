// The validator: a table of malformed streams, each with the reason it must give, the limits
// at their edges, and truncated or corrupted streams that must be rejected without reading
// past the buffer.
#include <random>

#include "sm2_test_util.h"

namespace {

using namespace sm2;

// Programs reach the validator as text put through the assembler, as words written by hand, or as
// valid streams cut short or corrupted. Nearly all verdicts pass through one helper that turns
// them into a string, so a test compares either with "(accepted)" or with a part of the expected
// reason. Programs of an exact slot count are built by repeating a line, which puts them at a
// limit or one past it. Corrupted streams that still pass go on to the disassembler and the
// interpreter, and the last test checks that the Builder reports the same kinds of error.
std::string repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += line + "\n";
    return s;
}

// Gives the reason, or "(accepted)" when there is none, so that one string carries both outcomes.
// On the way it checks that a refusal always has the code kInvalidCall and a text that is not
// empty.
std::string reason_of(const std::vector<uint32_t>& tokens) {
    // An exact-size heap copy, so that a read past the end is a read past the allocation.
    std::vector<uint32_t> copy(tokens);
    std::string why;
    HRESULT hr = validate(copy.data(), copy.size() * 4, &why);
    if (hr == S_OK) return "(accepted)";
    EXPECT_EQ(hr, kInvalidCall);
    EXPECT_FALSE(why.empty());
    return why;
}

// Declares the input that the cases read, so that a case fails for its own reason and not for an
// undeclared v0.
const char* kVsHead = "vs_2_0\ndcl_position v0\n";
// Holds declarations but no instruction, so a case may still add a declaration of its own right
// after it.
const char* kPsHead = "ps_2_0\ndcl t0\ndcl_2d s0\n";

// The vertex program calls l0 before the label appears, so a label may be defined after its use.
// The subroutine stands behind the ret that ends the main part.
TEST(Validate, AcceptsWellFormedPrograms) {
    const char* programs[] = {
        "vs_2_0\ndcl_position v0\ndcl_normal v1\ndef c10, 1, 2, 3, 4\ndefi i0, 3, 0, 1, 0\ndefb b0, true\n"
        "m4x4 oPos, v0, c0\nmova a0.x, c10.x\nmov r0, c20[a0.x]\nloop aL, i0\nadd r0, r0, c30[aL]\nendloop\n"
        "if b0\nmov oD0, r0\nelse\nmov oD0, v1\nendif\ncall l0\nret\nlabel l0\nmov oT0, c1\nret\n",
        "ps_2_0\ndef c0, 1, 0, 0, 1\ndcl t0.xy\ndcl v0\ndcl_2d s0\ndcl_cube s1\ntexld r0, t0, s0\n"
        "texldp r1, t0, s0\ntexkill t0\nmad_pp r0, r0, v0, c0\ncmp r2, r0, r1, c0\nmov oC0, r2\nmov oDepth, r0.x\n",
    };
    for (const char* text : programs) EXPECT_EQ(reason_of(must_assemble(text)), "(accepted)") << text;
}

TEST(Validate, RejectsMalformedTextWithAReason) {
    struct Case {
        std::string text;
        const char* reason;  // a part of the reason
    };
    // The counts at the end of the table show what an instruction costs. 64 m4x4 and one mov make
    // 257 slots, so m4x4 takes 4; 8 sincos and one mov make 65, so sincos takes 8. Eight
    // if/else/endif blocks use up all 16 flow-control instructions, two for each block, and the
    // ninth if is one too many.
    const Case cases[] = {
        {"vs_3_0\nmov r0, r1\n", "vs_3_0 is not a supported shader version"},
        {"ps_1_4\nmov r0, r1\n", "r1 is read before it is written"},
        {std::string(kVsHead) + "texkill r0\n", "not valid in vs_2_0"},
        {std::string(kPsHead) + "slt r0, r1, r2\n", "not valid in ps_2_0"},
        {std::string(kVsHead) + "mov r12, v0\n", "r12 is out of range"},
        {std::string(kVsHead) + "mov r0, c256\n", "c256 is out of range"},
        {std::string(kVsHead) + "mov oT8, v0\n", "oT8 is out of range"},
        {std::string(kPsHead) + "mov r0, c32\n", "c32 is out of range"},
        {std::string(kPsHead) + "mov r0, v2\n", "v2 is out of range"},
        {std::string(kPsHead) + "mov oC4, t0\n", "oC4 is out of range"},
        {std::string(kVsHead) + "mov v0, r0\n", "v0 cannot be written"},
        {std::string(kVsHead) + "mov c0, r0\n", "c0 cannot be written"},
        {std::string(kVsHead) + "mov a0, r0\n", "a0 cannot be written"},
        {std::string(kVsHead) + "mova r0, c0\n", "mova must write a0"},
        {std::string(kPsHead) + "mov t0, r0\n", "t0 cannot be written"},
        {std::string(kVsHead) + "mov r0, i0\n", "i0 cannot be read"},
        {std::string(kPsHead) + "mov r0, s0\n", "s0 cannot be read"},
        {std::string(kPsHead) + "mov r0, r1.xzyw\n", "does not allow this swizzle"},
        {std::string(kPsHead) + "mov r0, r1_abs\n", "source modifier 11 is not available"},
        {std::string(kPsHead) + "mov r0, 1-r1\n", "source modifier 6 is not available"},
        {std::string(kVsHead) + "add_sat r0, v0, c0\n", "result modifiers are not available in vs_2_0"},
        {std::string(kPsHead) + "mov_sat oC0, t0\n", "_sat cannot be used when writing an output"},
        {std::string(kPsHead) + "frc_sat r0, t0\n", "_sat cannot be used with this instruction"},
        {std::string(kPsHead) + "mov_x2 r0, t0\n", "result shifts are not available"},
        {std::string(kPsHead) + "mov_centroid r0, t0\n", "_centroid is only allowed on dcl"},
        {"ps_2_0\ndcl t0\ntexld r0, t0, s0\n", "s0 is used but not declared"},
        {"ps_2_0\ndcl_2d s0\ntexld r0, t1, s0\n", "t1 is used but not declared"},
        {"ps_2_0\nmov r0, v1\n", "v1 is used but not declared"},
        {"vs_2_0\nmov oPos, v0\n", "v0 is used but not declared"},
        {"ps_2_0\ntexkill t3\n", "t3 is used but not declared"},
        {std::string(kPsHead) + "mov r0, t0\ndcl t1\n", "must come before the first instruction"},
        {std::string(kVsHead) + "mov r0, v0\ndef c0, 1, 1, 1, 1\n", "must come before the first instruction"},
        {std::string(kPsHead) + "dcl_cube s0\n", "s0 is declared twice"},
        {std::string(kVsHead) + "dcl_normal v0\n", "v0 is declared twice"},
        {"ps_2_0\ndcl s0\n", "must be declared 2d, cube or volume"},
        {"vs_2_0\ndcl_2d s0\n", "not available in vs_2_0"},
        {"ps_2_0\ndcl oC0\n", "cannot be declared"},
        {std::string(kPsHead) + "texld r0, t0.xyzz, s0\n", "no swizzle or modifier"},
        {std::string(kPsHead) + "texld r0, -t0, s0\n", "no swizzle or modifier"},
        {std::string(kPsHead) + "texld r0.xy, t0, s0\n", "texld writes a whole r# register"},
        {std::string(kPsHead) + "texld r0, c0, s0\n", "texld reads its coordinate from t# or r#"},
        {std::string(kPsHead) + "texld r0, t0, t0\n", "operand must be a sampler"},
        {std::string(kPsHead) + "texkill c0\n", "texkill takes r# or t#"},
        {std::string(kPsHead) + "sincos r0.xyz, t0.x, c0, c1\n", "sincos writes .x, .y or .xy"},
        {std::string(kPsHead) + "sincos r0.xy, t0, c0, c1\n", "replicate swizzle"},
        {std::string(kVsHead) + "sincos r0.xy, v0.x, c0, c0\n", "two different c# registers"},
        {std::string(kPsHead) + "rcp r0, t0\n", "replicate swizzle in ps_2_0"},
        {std::string(kVsHead) + "m4x4 r0, r0, c0\n", "cannot write its first source"},
        {std::string(kVsHead) + "crs r0, r1, r2\n", "crs writes only x, y and z"},
        {std::string(kVsHead) + "crs r1.xyz, r1, r2\n", "crs cannot write one of its sources"},
        {std::string(kVsHead) + "crs oT0.xyz, r1, r2\n", "crs writes an r# register"},
        {std::string(kVsHead) + "crs r0.xyz, r1.yzxw, r2\n", "crs takes its sources unswizzled"},
        {std::string(kVsHead) + "m4x4 r1, r0, -c0\n", "takes no swizzle or modifier"},
        {std::string(kVsHead) + "mov r0, r1[a0.x]\n", "only constant registers can be addressed relatively"},
        {std::string(kPsHead) + "mov r0, c0[a0.x]\n", "unknown register"},  // a0 does not exist in ps
        {std::string(kVsHead) + "if b0\nmov r0, v0\n", "a flow-control block is not closed"},
        {std::string(kVsHead) + "endloop\n", "end of a block that is not open"},
        {std::string(kVsHead) + "else\n", "else without if"},
        {std::string(kVsHead) + "if c0\nendif\n", "operand must be a b# register"},
        {std::string(kVsHead) + "rep b0\nendrep\n", "operand must be an i# register"},
        {std::string(kVsHead) + "loop aL, b0\nendloop\n", "operand must be an i# register"},
        {std::string(kVsHead) + "call l3\nret\n", "names a label that is not defined"},
        {std::string(kVsHead) + "ret\nlabel l0\nret\nlabel l0\nret\n", "label defined twice"},
        {std::string(kVsHead) + "rep i0\nloop aL, i1\nendloop\nendrep\n", "nest only one deep"},
        {std::string(kVsHead) + "call l0\nret\nlabel l0\ncall l1\nret\nlabel l1\nret\n",
         "a subroutine cannot call another"},
        {std::string(kVsHead) + repeat("if b0\nelse\nendif", 8) + "if b0\nendif\n",
         "more than 16 static flow-control instructions"},
        {std::string(kVsHead) + repeat("mov r0, v0", 257), "257 instruction slots; vs_2_0 allows 256"},
        {std::string(kVsHead) + repeat("m4x4 r0, v0, c0", 64) + "mov r0, v0\n", "257 instruction slots"},
        {std::string(kPsHead) + repeat("mov r0, t0", 65), "65 arithmetic slots; ps_2_0 allows 64"},
        {std::string(kPsHead) + repeat("sincos r0.xy, t0.x, c0, c1", 8) + "mov r0, t0\n", "65 arithmetic slots"},
        {std::string(kPsHead) + repeat("texkill t0", 33), "33 texture slots; ps_2_0 allows 32"},
    };
    for (const Case& c : cases) {
        // Called directly and not through must_assemble, which would record a failure for text
        // that the assembler refuses.
        AsmResult r = assemble(c.text, "case.asm");
        // A case may be stopped at either stage. For example, c0[a0.x] in a pixel shader is an
        // unknown register to the assembler and never becomes tokens, while r12 out of range is a
        // matter for the validator. The table does not say which stage is meant.
        std::string why = r.ok() ? reason_of(r.tokens) : r.messages;
        // Only a part of the text is compared, so a message may say more around it, such as the
        // position of the token.
        EXPECT_NE(why.find(c.reason), std::string::npos) << "expected: " << c.reason << "\ngot: " << why << "\nfor:\n"
                                                         << c.text;
    }
}

// The counterpart of the cases with 257, 65 and 33 slots in the table above: together they fix
// each limit from both sides. The declarations in the heads cost nothing, or 256 movs after a dcl
// would already be too many.
TEST(Validate, LimitsAreInclusive) {
    // Exactly at each limit is accepted.
    EXPECT_EQ(reason_of(must_assemble(std::string(kVsHead) + repeat("mov r0, v0", 256))), "(accepted)");
    EXPECT_EQ(reason_of(must_assemble(std::string(kPsHead) + repeat("mov r0, t0", 64))), "(accepted)");
    EXPECT_EQ(reason_of(must_assemble(std::string(kPsHead) + repeat("texkill t0", 32))), "(accepted)");
    // Eight blocks at two flow-control instructions each make exactly 16; the endif is not
    // charged.
    EXPECT_EQ(reason_of(must_assemble(std::string(kVsHead) + repeat("if b0\nelse\nendif", 8))), "(accepted)");
}

TEST(Validate, DependentReadsStopAtTheFourthLevel) {
    // texld from t# is not dependent; each texld reading the previous result is one order
    // higher. Orders 0..3 (four levels) are accepted, a fifth level is not.
    std::string chain = std::string(kPsHead) + "texld r0, t0, s0\n";
    // Adds texld r1 from r0, r2 from r1 and r3 from r2, so r3 ends at order 3, the highest that is
    // accepted.
    for (int i = 0; i < 3; i++) chain += "texld r" + std::to_string(i + 1) + ", r" + std::to_string(i) + ", s0\n";
    EXPECT_EQ(reason_of(must_assemble(chain + "mov oC0, r3\n")), "(accepted)");
    // The add shows that arithmetic hands the order on: r3 is still at order 3 after it, so the
    // texld into r4 would be the fifth level.
    std::string five = chain + "add r3, r3, c0\ntexld r4, r3, s0\nmov oC0, r4\n";
    EXPECT_NE(reason_of(must_assemble(five)).find("more than four levels of dependent texture reads"),
              std::string::npos);
    // Overwriting a register that a texture read wrote counts too.
    std::string overwrite = std::string(kPsHead) +
                            "texld r0, t0, s0\ntexld r1, r0, s0\ntexld r2, r1, s0\n"
                            "texld r3, r2, s0\ntexld r3, t0, s0\nmov oC0, r3\n";
    // The last texld takes its coordinate from t0, which is not dependent. It is the destination
    // r3, already at order 3, that makes this read one level too deep.
    EXPECT_NE(reason_of(must_assemble(overwrite)).find("dependent"), std::string::npos);
}

// Works on raw words because the assembler would not write most of these streams. Each case breaks
// one thing in an otherwise plausible stream, so that the reason can be matched to it.
TEST(Validate, RejectsMalformedStreams) {
    std::vector<uint32_t> ok = must_assemble("vs_2_0\ndcl_position v0\nmov oPos, v0\n");
    // ok = version, dcl(3 words), mov(3 words), end
    ASSERT_EQ(ok.size(), 8u);
    struct Case {
        const char* what;
        std::vector<uint32_t> tokens;
        const char* reason;
    };
    // Replaces one word and keeps the length. In the valid stream, index 2 is the usage word of
    // the dcl, 4 the instruction token of the mov, 5 its destination and 6 its source.
    auto with = [&](size_t i, uint32_t word) {
        std::vector<uint32_t> t = ok;
        t[i] = word;
        return t;
    };
    // Adds words before index i and moves the rest back. With i = 7 the extra operand lands
    // between the mov and the end token, where the validator expects the next instruction.
    auto inserted = [&](size_t i, std::vector<uint32_t> words) {
        std::vector<uint32_t> t = ok;
        t.insert(t.begin() + long(i), words.begin(), words.end());
        return t;
    };
    // The reasons follow from the fields of the words. The opcode is in the low 16 bits, so
    // 0x0200003F is opcode 63 and 0x0200004B is 75. The register type is split: in 0xC00F1800 bits
    // 28-30 give 4 and bits 11-12 give 3, and 4 + 3 * 8 = 28. A source modifier sits in bits
    // 24-27, so 0x9EE40000 carries 14.
    const Case cases[] = {
        {"empty", {}, "the stream is empty"},
        {"not a version", {0x12345678, 0x0000FFFF}, "is not a shader version token"},
        {"unknown version", {0xFFFE0400, 0x0000FFFF}, "is not a shader version token"},
        {"no end token", std::vector<uint32_t>(ok.begin(), ok.end() - 1), "ends without an end token"},
        {"only a version", {0xFFFE0200}, "ends without an end token"},
        {"length past the end", {0xFFFE0200, 0x05000001, 0x800F0000}, "runs past the end of the stream"},
        {"comment past the end", {0xFFFE0200, 0x0010FFFE, 0, 0x0000FFFF}, "comment block at token 1 runs past"},
        {"unknown opcode", with(4, 0x0200003F), "unknown opcode 63"},
        {"reserved opcode 75", with(4, 0x0200004B), "unknown opcode 75"},
        {"bit 31 on an instruction", with(4, 0x82000001), "reserved bits"},
        {"a stray operand", inserted(7, {0x90E40000}), "instruction token 7 has reserved bits set"},
        {"length disagrees",
         {0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000, 0x03000001, 0xC00F0000, 0x90E40000, 0x90E40000, 0x0000FFFF},
         "its length field says 3 tokens"},
        {"length too short", with(4, 0x01000001), "too few operand tokens"},
        {"operand without bit 31", with(6, 0x10E40000), "lacks bit 31"},
        {"unknown source modifier", with(6, 0x9EE40000), "unknown modifier 14"},
        {"unknown result modifier", with(5, 0xC08F0000), "unknown result modifier"},
        {"unknown usage", with(2, 0x8000001F), "unknown usage 31"},
        {"predicated", with(4, 0x12000001), "too few operand tokens"},
        {"coissue", with(4, 0x42000001), "co-issue is not available"},
        {"control on mov", with(4, 0x02010001), "takes no controls"},
        {"empty write mask", with(5, 0xC0000000), "the write mask is empty"},
        {"unknown register type", with(5, 0xC00F1800), "register type 28 is not available"},
        {"relative destination",
         {0xFFFE0200, 0x0200001F, 0x80000000, 0x900F0000, 0x03000001, 0xC00F2000, 0xB0000000, 0x90E40000, 0x0000FFFF},
         "cannot be addressed relatively"},
        {"relative through a temp",
         {0xFFFE0200, 0x03000001, 0x800F0000, 0xA0E42000, 0x80000000, 0x0000FFFF},
         "relative addressing must use a0 or aL"},
    };
    for (const Case& c : cases) {
        // The copy made in there has exactly the size of the case, so a length field or comment
        // size that points past the end cannot land in spare memory unnoticed.
        std::string why = reason_of(c.tokens);
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << "\nexpected: " << c.reason << "\ngot: " << why;
    }
    std::string why;
    // The pointer has to be checked as well as the size: 100 bytes are claimed here, but there is
    // nothing to read.
    EXPECT_EQ(validate(nullptr, 100, &why), kInvalidCall);
    EXPECT_EQ(validate(ok.data(), 3, &why), kInvalidCall);  // less than one token
}

TEST(Validate, TruncatedAndCorruptedStreamsAreRejectedSafely) {
    // Every prefix of a valid stream lacks its end token; random corruption never crashes
    // and never reads past the (exactly sized) buffer.
    std::vector<std::vector<uint32_t>> programs = {
        must_assemble("vs_2_0\ndcl_position v0\ndef c4, 1, 2, 3, 4\nm4x4 oPos, v0, c0\nmov oT0, c4[a0.x]\n"),
        must_assemble("ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, c0\nmov oC0, r0\n"),
    };
    // A fixed seed gives the same corruptions on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (const std::vector<uint32_t>& full : programs) {
        // Makes sure that the uncut program passes; otherwise the refusals below would prove
        // nothing about the cut.
        ASSERT_EQ(reason_of(full), "(accepted)");
        // Starts at 0, the empty stream, and stops one short of the full size, so the end token is
        // missing from each prefix.
        for (size_t n = 0; n < full.size(); n++) {
            std::vector<uint32_t> cut(full.begin(), full.begin() + long(n));
            EXPECT_NE(reason_of(cut), "(accepted)") << n;
            // A byte count that is not a whole number of tokens drops the partial token.
            std::string why;
            // Reads from the full program, and even for the largest n the count stays one byte
            // short of its size. In that last case three of the four bytes of the end token are
            // there, and the stream must still count as unfinished.
            EXPECT_EQ(validate(full.data(), n * 4 + 3, &why), kInvalidCall);
        }
        for (int round = 0; round < 3000; round++) {
            std::vector<uint32_t> t = full;
            // Leaves out index 0: with the version token intact, the damage reaches the checks
            // behind the version check. The end token can be hit too.
            size_t at = 1 + random() % (t.size() - 1);
            // Flipping a single bit gives streams that are almost right, which get further into
            // the validator than random words would.
            t[at] ^= 1u << (random() % 32);
            // Every second round also overwrites a whole word, possibly the one just changed.
            if (round % 2) t[1 + random() % (t.size() - 1)] = random();
            std::vector<uint32_t> copy(t);
            std::string reason;
            Program p;
            // Passing is not a failure here, since some changes are harmless, such as another
            // value for a constant in a def. The decoded program is taken along for execute below.
            if (validate(copy.data(), copy.size() * 4, &reason, &p) != S_OK) {
                EXPECT_FALSE(reason.empty());
                continue;
            }
            // What passes must also list and run.
            std::string listing;
            // The validator's acceptance is a promise to the later stages: what it lets through,
            // the disassembler must be able to list.
            EXPECT_TRUE(disassemble(copy.data(), copy.size() * 4, &listing, &reason)) << reason;
            Outputs out;
            // Neither the result nor the outputs are looked at; the point is that the run comes
            // back at all, whatever the corruption made of the program.
            execute(p, Inputs{}, &out, &reason);
        }
    }
}

// The size is in bytes and includes the end token.
TEST(Validate, StreamSizeFindsTheEndToken) {
    std::vector<uint32_t> t = must_assemble("ps_2_0\nmov r0, c0\n");
    t.push_back(0xDEADBEEF);  // whatever follows the end token is not part of the shader
    // The shader has 5 tokens: the version, three for the mov and the end token. With the extra
    // word 24 bytes are offered and 20 are the answer.
    EXPECT_EQ(stream_size(t.data(), t.size() * 4), (t.size() - 1) * 4);
    // 16 bytes stop just before the end token, and a stream without one has size 0.
    EXPECT_EQ(stream_size(t.data(), (t.size() - 2) * 4), 0u);
}

TEST(Validate, BuilderRefusesWhatTheValidatorWould) {
    Builder b(kPS_2_0);
    // The opcode is checked against the version as soon as op is called, so the error is there
    // before finish.
    b.op(Opcode::Slt, dst(temp(0)), {src(temp(1)), src(temp(2))});
    EXPECT_FALSE(b.ok());
    EXPECT_NE(b.error().find("not valid in ps_2_0"), std::string::npos);
    // After an error finish returns no tokens, so a caller can tell failure by the empty vector.
    EXPECT_TRUE(b.finish().empty());

    Builder wrong_count(kVS_2_0);
    // Mad takes three sources and gets one; the count is checked in op as well.
    wrong_count.op(Opcode::Mad, dst(temp(0)), {src(temp(1))});
    EXPECT_NE(wrong_count.error().find("takes 1 destination and 3 source operands"), std::string::npos);

    Builder undeclared(kPS_2_0);
    undeclared.op(Opcode::Mov, dst(out_color(0)), {src(tex(0))});
    // A missing declaration does not show in op, which still leaves the builder ok. It comes out
    // in finish, so ok() before finish does not yet mean that the program is valid.
    EXPECT_TRUE(undeclared.ok());
    EXPECT_TRUE(undeclared.finish().empty());
    EXPECT_NE(undeclared.error().find("t0 is used but not declared"), std::string::npos);
}

}  // namespace
