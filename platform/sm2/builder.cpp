// The Builder: instructions checked against the opcode table as they are added, then
// encoded and validated as a whole by finish(), so a malformed stream never leaves it.
#include "sm2_internal.h"

namespace sm2 {

// Collects instructions, comments and declarations into a Program and turns it into a token
// stream. The helpers fill in an Instruction and pass it to emit, which checks it and appends it.
// Errors are not returned by these calls: the first one is kept in error_, later instructions are
// then dropped, and finish returns an empty vector. A caller can therefore make a whole series of
// calls and test once at the end. The order of calls is the order of the instructions in the
// stream.
Builder::Builder(Version version) { program_.version = version; }

// The first message wins, as later failures are often only consequences of it.
void Builder::fail(const std::string& message) {
    if (error_.empty()) error_ = message;
}

void Builder::comment(std::span<const uint32_t> words) {
    if (words.size() > 0x7FFF) return fail("a comment block holds at most 32767 words");
    Comment c;
    // Records the number of instructions so far, which places the comment ahead of the next one to
    // be added.
    c.before = program_.instructions.size();
    c.words.assign(words.begin(), words.end());
    program_.comments.push_back(std::move(c));
}

void Builder::constant_table(const ConstantTable& table) {
    // The tag word goes first, so that find_constant_table can recognise the block. It counts
    // towards the limit in comment, which leaves 32766 words for the table itself.
    std::vector<uint32_t> words{kCtabFourcc};
    std::vector<uint32_t> body = write_constant_table(table);
    words.insert(words.end(), body.begin(), body.end());
    comment(words);
}

void Builder::dcl(DeclUsage usage, uint8_t usage_index, const Dst& reg) {
    Instruction ins;
    ins.op = Opcode::Dcl;
    ins.has_dst = true;
    ins.dst = reg;
    ins.decl.usage = usage;
    ins.decl.usage_index = usage_index;
    // Tested here because emit checks registers and modifiers but not the declaration fields.
    if (usage_index > 15) return fail("a usage index is at most 15");
    emit(ins);
}

// Declares with usage Position and index 0; a register that needs another usage has to go through
// dcl.
void Builder::dcl_input(const Dst& reg) { dcl(DeclUsage::Position, 0, reg); }

void Builder::dcl_sampler(uint32_t sampler_index, TextureType type) {
    Instruction ins;
    ins.op = Opcode::Dcl;
    ins.has_dst = true;
    ins.dst = dst(sampler(sampler_index));
    ins.decl.texture = type;
    emit(ins);
}

void Builder::def(uint32_t const_index, float x, float y, float z, float w) {
    Instruction ins;
    ins.op = Opcode::Def;
    ins.has_dst = true;
    ins.dst = dst(cf(const_index));
    float values[4] = {x, y, z, w};
    // The constants travel as bit patterns in literal, not as source operands, so num_src stays 0.
    for (int i = 0; i < 4; i++) ins.literal[i] = float_bits(values[i]);
    emit(ins);
}

void Builder::defi(uint32_t int_index, int32_t x, int32_t y, int32_t z, int32_t w) {
    Instruction ins;
    ins.op = Opcode::Defi;
    ins.has_dst = true;
    ins.dst = dst(ci(int_index));
    int32_t values[4] = {x, y, z, w};
    for (int i = 0; i < 4; i++) ins.literal[i] = uint32_t(values[i]);
    emit(ins);
}

void Builder::defb(uint32_t bool_index, bool value) {
    Instruction ins;
    ins.op = Opcode::Defb;
    ins.has_dst = true;
    ins.dst = dst(cb(bool_index));
    ins.literal[0] = value ? 1 : 0;
    emit(ins);
}

void Builder::op(Opcode op, const Dst& d, std::initializer_list<Src> srcs, uint8_t control) {
    Instruction ins;
    ins.op = op;
    ins.control = control;
    ins.has_dst = true;
    ins.dst = d;
    // Refused before the copy starts, so num_src never goes beyond 4.
    if (srcs.size() > 4) return fail("too many source operands");
    for (const Src& s : srcs) ins.src[ins.num_src++] = s;
    emit(ins);
}

// For instructions without a destination. has_dst is left alone, and emit compares it with the
// opcode table, so using the wrong overload is reported.
void Builder::op(Opcode op, std::initializer_list<Src> srcs, uint8_t control) {
    Instruction ins;
    ins.op = op;
    ins.control = control;
    if (srcs.size() > 4) return fail("too many source operands");
    for (const Src& s : srcs) ins.src[ins.num_src++] = s;
    emit(ins);
}

// Checks from the general to the particular: known opcode, valid in this version, operand counts,
// then the range of each field. The program is changed only after all have passed.
void Builder::emit(const Instruction& ins) {
    const OpcodeInfo* info = opcode_info(ins.op);
    if (!info) return fail("unknown opcode " + std::to_string(int(ins.op)));
    const Version& v = program_.version;
    std::string where = std::string(info->name) + ": ";
    if (!valid_in(ins.op, v)) return fail(where + "not valid in " + v.name());
    int dsts, srcs;
    operand_counts(ins.op, v, &dsts, &srcs);
    // Declarations and constant definitions carry their data in decl or literal, so the source
    // count of the table is not applied to them.
    bool special = ins.op == Opcode::Dcl || ins.op == Opcode::Def || ins.op == Opcode::Defi || ins.op == Opcode::Defb;
    if (!special && (ins.has_dst != (dsts == 1) || ins.num_src != srcs)) {
        return fail(where + "takes " + std::to_string(dsts) + " destination and " + std::to_string(srcs) +
                    " source operands");
    }
    // A return in here leaves only the lambda, so a bad register is merely recorded, and the test
    // of error_ before the append is what stops the instruction.
    auto check_reg = [&](Reg r) {
        if (r.index > tok::kRegNumMask || uint32_t(r.type) > uint32_t(RegType::Predicate)) {
            fail(where + "register out of the encodable range");
        }
    };
    if (ins.has_dst) check_reg(ins.dst.reg);
    // The limits are those of the encoded fields: a signed four-bit shift from -8 to 7, three
    // modifier flags and four mask bits.
    if (ins.dst.shift < -8 || ins.dst.shift > 7 || (ins.dst.mods & ~7) || (ins.dst.mask & ~15)) {
        return fail(where + "bad destination modifier");
    }
    for (int i = 0; i < ins.num_src; i++) {
        check_reg(ins.src[i].reg);
        if (ins.src[i].mod > SrcMod::Not) return fail(where + "bad source modifier");
        if (ins.src[i].rel.used) check_reg(ins.src[i].rel.reg);
    }
    if (!error_.empty()) return;
    Instruction copy = ins;
    if (special) copy.num_src = 0;
    program_.instructions.push_back(copy);
}

std::vector<uint32_t> Builder::finish() {
    if (!error_.empty()) return {};
    std::vector<uint32_t> tokens = encode(program_);
    const Version& v = program_.version;
    std::string reason;
    // These versions go through the full validate. The others are only decoded again, with no
    // Program wanted, which proves that the stream can be read but not that it keeps the version's
    // rules. Sizes are passed in bytes, hence the factor 4.
    if (v == kVS_2_0 || v == kPS_2_0 || (v.major == 2 && v.minor == 1)) {
        if (validate(tokens.data(), tokens.size() * 4, &reason) != S_OK) {
            fail(reason);
            return {};
        }
    } else if (!decode(tokens.data(), tokens.size() * 4, nullptr, &reason)) {
        fail(reason);
        return {};
    }
    return tokens;
}

}  // namespace sm2
