// The constant table: every class of constant written and read back unchanged, the block
// found inside a shader and listed by the disassembler, and tables that lie about their
// size rejected.
#include <cstring>

#include "sm2_test_util.h"

namespace {

using namespace sm2;

// Copies the representation with memcpy, since reading a float through a uint32_t pointer would
// break the aliasing rules. Default values are held as raw 32-bit words, so 0.5f goes in as
// 0x3F000000.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The order of the add calls matters to the tests below. They reach into the written words by
// position and expect modelViewProj to be the first record and light the sixth. A new constant
// therefore belongs at the end, or those word indices must move with it. The Float4 registers are
// packed without gaps: 0+4=4, 4+3=7, 7+1=8, 8+1=9, 9+3=12.
ConstantTable sample_table() {
    ConstantTable t;
    t.creator = "Orvantis HLSL compiler";
    t.version = kVS_2_0.token();
    t.target = "vs_2_0";
    t.flags = 0;
    // Returns a pointer into t.constants so that the caller can add a default value. The next
    // push_back may reallocate the vector and leave that pointer dangling, so it must be used
    // before add is called again.
    auto add = [&](std::string name, RegisterSet set, uint16_t index, uint16_t count, TypeInfo type) {
        ConstantInfo c;
        c.name = std::move(name);
        c.set = set;
        c.index = index;
        c.count = count;
        c.type = std::move(type);
        t.constants.push_back(c);
        return &t.constants.back();
    };
    // The three numbers in each type are rows, columns and elements, in that order: 1, 4, 3 for
    // palette is listed as float4 palette[3].
    add("modelViewProj", RegisterSet::Float4, 0, 4, {ParamClass::MatrixColumns, ParamType::Float, 4, 4, 1, {}});
    add("world", RegisterSet::Float4, 4, 3, {ParamClass::MatrixRows, ParamType::Float, 4, 3, 1, {}});
    add("lightPos", RegisterSet::Float4, 7, 1, {ParamClass::Vector, ParamType::Float, 1, 3, 1, {}});
    ConstantInfo* scale = add("scale", RegisterSet::Float4, 8, 1, {ParamClass::Scalar, ParamType::Float, 1, 1, 1, {}});
    // The default fills a whole four-component register even for a scalar, with the unused
    // components left at zero.
    scale->default_value = {bits(0.5f), 0, 0, 0};
    add("palette", RegisterSet::Float4, 9, 3, {ParamClass::Vector, ParamType::Float, 1, 4, 3, {}});
    // A struct that holds an array of structs makes the writer and reader recurse through two
    // levels of type records. The three registers leave one for color and one for each of the two
    // falloff elements.
    TypeInfo light{ParamClass::Struct, ParamType::Void, 1, 5, 1, {}};
    light.members.push_back({"color", {ParamClass::Vector, ParamType::Float, 1, 4, 1, {}}});
    TypeInfo inner{ParamClass::Struct, ParamType::Void, 1, 1, 2, {}};
    inner.members.push_back({"range", {ParamClass::Scalar, ParamType::Float, 1, 1, 1, {}}});
    light.members.push_back({"falloff", inner});
    add("light", RegisterSet::Float4, 12, 3, light);
    add("useFog", RegisterSet::Bool, 0, 1, {ParamClass::Scalar, ParamType::Bool, 1, 1, 1, {}});
    ConstantInfo* counts = add("counts", RegisterSet::Int4, 0, 1, {ParamClass::Vector, ParamType::Int, 1, 4, 1, {}});
    // Int4 defaults are plain integers, not float bit patterns as for scale above.
    counts->default_value = {4, 0, 1, 0};
    add("decal", RegisterSet::Sampler, 0, 1, {ParamClass::Object, ParamType::Sampler2D, 1, 1, 1, {}});
    add("sky", RegisterSet::Sampler, 1, 1, {ParamClass::Object, ParamType::SamplerCube, 1, 1, 1, {}});
    return t;
}

TEST(ConstantTable, EveryClassRoundTrips) {
    ConstantTable t = sample_table();
    // The raw words are checked before the table is read back, because a writer and a reader that
    // shared the same layout mistake would still round-trip.
    std::vector<uint32_t> words = write_constant_table(t);
    ASSERT_GE(words.size(), 7u);
    EXPECT_EQ(words[0], 28u);                 // the header's own size
    EXPECT_EQ(words[2], 0xFFFE0200u);         // the version
    EXPECT_EQ(words[3], t.constants.size());  // the constant count
    EXPECT_EQ(words[4], 28u);                 // the records follow the header
    // The first record: name offset, then register set Float4 (2) and index 0, count 4.
    EXPECT_EQ(words[7 + 1], 0x00000002u);
    // The comparison takes in the whole word, so the half above the 16-bit count must be zero as
    // well.
    EXPECT_EQ(words[7 + 2], 4u);
    ConstantTable back;
    std::string why;
    // The reader takes its size in bytes, hence the factor of 4 on a count of words.
    ASSERT_TRUE(read_constant_table(words.data(), words.size() * 4, &back, &why)) << why;
    EXPECT_EQ(back, t);
}

TEST(ConstantTable, InsideAShaderAndInItsListing) {
    Builder b(kVS_2_0);
    b.constant_table(sample_table());
    b.dcl(DeclUsage::Position, 0, dst(in(0)));
    b.op(Opcode::M4x4, dst(rast(kRastPosition)), {src(in(0)), src(cf(0))});
    std::vector<uint32_t> code = b.finish();
    ASSERT_FALSE(code.empty()) << b.error();
    // Token 0 is the version and token 1 opens a comment, whose low 16 bits are 0xFFFE. The tag
    // follows as token 2, so the table itself starts at token 3.
    EXPECT_EQ(code[1] & 0xFFFF, 0xFFFEu);
    EXPECT_EQ(code[2], kCtabFourcc);

    const uint32_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(find_constant_table(code.data(), code.size() * 4, &data, &size));
    // The result points into code rather than at a copy, so code must stay alive and unmodified
    // while data is in use.
    EXPECT_EQ(data, code.data() + 3);
    ConstantTable back;
    std::string why;
    ASSERT_TRUE(read_constant_table(data, size, &back, &why)) << why;
    EXPECT_EQ(back, sample_table());

    std::string listing;
    ASSERT_TRUE(disassemble(code.data(), code.size() * 4, &listing, &why)) << why;
    // Each fragment is searched for separately, so lines of the listing that are absent here, such
    // as those for light, are not checked. The name column is as wide as the longest name, the 13
    // letters of modelViewProj. The last fragment spans several lines and so also fixes the order
    // of the instructions.
    const char* expected[] = {
        "// Parameters:\n",
        "//   float4x4 modelViewProj;\n",
        "//   row_major float4x3 world;\n",
        "//   float3 lightPos;\n",
        "//   float scale;\n",
        "//   float4 palette[3];\n",
        "//   sampler2D decal;\n",
        "//   samplerCUBE sky;\n",
        "// Registers:\n",
        "//   Name          Reg   Size\n",
        "//   ------------- ----- ----\n",
        "//   modelViewProj c0       4\n",
        "//   useFog        b0       1\n",
        "//   counts        i0       1\n",
        "//   sky           s1       1\n",
        "    vs_2_0\n    dcl_position v0\n    m4x4 oPos, v0, c0\n",
    };
    for (const char* line : expected) EXPECT_NE(listing.find(line), std::string::npos) << line << "\nin:\n" << listing;
    EXPECT_LT(listing.find("// Parameters:"), listing.find("vs_2_0"));
    // The listing assembles back to the instructions (the table itself is only a comment).
    Program with_table = must_decode(code);
    Program listed = must_decode(must_assemble(listing));
    EXPECT_EQ(listed.instructions, with_table.instructions);
}

TEST(ConstantTable, RejectsTablesThatPointOutside) {
    std::vector<uint32_t> words = write_constant_table(sample_table());
    ConstantTable back;
    std::string why;
    // Every truncation either still reads (if nothing beyond is referenced) or fails with a
    // reason; none reads past the copy.
    int rejected = 0;
    // A step of 3 gives lengths such as 3, 6 and 9 that end inside a word as well as lengths such
    // as 12 that end between words.
    for (size_t n = 0; n < words.size() * 4; n += 3) {
        // The bytes are copied into a vector of just n bytes. Passing a shorter size over the full
        // table would let an overrun land on valid words and go unnoticed.
        std::vector<uint8_t> cut(reinterpret_cast<const uint8_t*>(words.data()),
                                 reinterpret_cast<const uint8_t*>(words.data()) + n);
        if (!read_constant_table(cut.data(), cut.size(), &back, &why)) {
            rejected++;
            // With a start position of 0, rfind can match only at the beginning, so this is a test
            // for the prefix.
            EXPECT_EQ(why.rfind("constant table: ", 0), 0u);
        }
    }
    EXPECT_GT(rejected, 0);

    struct Case {
        size_t word;
        uint32_t value;
        const char* reason;
    };
    // The large values are ones that would wrap in 32-bit arithmetic. With 20-byte records,
    // 0x7FFFFFFF * 20 + 28 wraps to 8, and 0xFFFFFFF0 plus the 200 bytes of ten records wraps to
    // 184. Both would look as if they fit.
    const Case cases[] = {
        {0, 32, "header size"},
        {1, 0x10000, "outside the table"},
        {3, 0x7FFFFFFF, "constant records run past the end"},
        {4, 0xFFFFFFF0, "constant records run past the end"},
        {7 + 3, 0x10000, "a record runs past the end"},  // the first constant's type record
    };
    for (const Case& c : cases) {
        // Starting from a fresh copy leaves one wrong word per case, so the reason reported can
        // come from that word alone.
        std::vector<uint32_t> bad = words;
        bad[c.word] = c.value;
        EXPECT_FALSE(read_constant_table(bad.data(), bad.size() * 4, &back, &why)) << c.reason;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    // A struct whose member is itself: refused, not followed for ever.
    std::vector<uint32_t> loop = words;
    // The header is 7 words and a record is 5, so the sixth record starts at word 7 + 25 = 32 and
    // its type offset is word 35. Offsets in the table are in bytes from its start, which is why
    // they are divided by 4 before indexing.
    uint32_t light_type = loop[7 + 5 * 5 + 3];    // the sixth constant's type record
    uint32_t members = loop[light_type / 4 + 3];  // its member records
    loop[members / 4 + 1] = light_type;           // first member's type: the struct again
    EXPECT_FALSE(read_constant_table(loop.data(), loop.size() * 4, &back, &why));
    EXPECT_NE(why.find("nest too deeply"), std::string::npos) << why;
}

}  // namespace
