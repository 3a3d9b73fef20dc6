// Token stream <-> Program. decode() walks the stream one token at a time behind a bounds
// check, so a truncated or lying stream ends in a reason, never in a read past the buffer;
// encode() is its exact inverse for every stream decode() accepts.
#include <cstdio>

#include "sm2_internal.h"

namespace sm2 {

// The literal stays the raw token word that read_operands stored, so encode can write it back bit
// for bit; it is turned into a float on request.
float Instruction::def_float(int i) const { return bits_float(literal[i]); }

// Compares meaning, not position: offset is left out, so an instruction that merely moved in the
// stream still compares equal. Operands count only where they are in use: dst with has_dst, the
// first num_src sources, the predicate with predicated, decl for a dcl.
bool Instruction::operator==(const Instruction& o) const {
    if (op != o.op || control != o.control || predicated != o.predicated || coissue != o.coissue ||
        has_dst != o.has_dst || num_src != o.num_src) {
        return false;
    }
    if (has_dst && !(dst == o.dst)) return false;
    for (int i = 0; i < num_src; i++) {
        if (!(src[i] == o.src[i])) return false;
    }
    if (predicated && !(predicate == o.predicate)) return false;
    if (op == Opcode::Dcl && !(decl == o.decl)) return false;
    // Literals are compared for every opcode, and as bits: 0.0 and -0.0 differ, while two NaNs
    // with the same bits match. A defb fills literal[0] alone, so its other three words take part
    // with whatever the instruction was built with.
    for (int i = 0; i < 4; i++) {
        if (literal[i] != o.literal[i]) return false;
    }
    return true;
}

// The first match in stream order wins. The result points into comments, so it is good only while
// the Program lives and that list is not changed.
const Comment* Program::find_comment(uint32_t fourcc) const {
    for (const Comment& c : comments) {
        if (c.fourcc() == fourcc) return &c;
    }
    return nullptr;
}

namespace {

// Both arguments are unsigned long, so the formats must use %lu or %lx. A format that names fewer
// arguments ignores the rest, and snprintf cuts a long message to fit the buffer.
std::string format(const char* fmt, unsigned long a = 0, unsigned long b = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// A cursor over the operand tokens of one instruction; every read is bounded by `end`.
struct Reader {
    // The order of the fields matters: decode fills the struct by position, with start last.
    const uint32_t* tokens;
    size_t pos;
    // One past the last readable token: the end of the stream at first, then the end of the
    // instruction once a 2_0 or later length field is known.
    size_t end;
    std::string* reason;

    // Takes any word as it is. Literals of def, defi and defb come through here, because their bit
    // 31 is data and not a marker.
    bool next(uint32_t* t) {
        if (pos >= end) {
            *reason = format("instruction at token %lu has too few operand tokens", start);
            return false;
        }
        *t = tokens[pos++];
        return true;
    }
    // Like next, but for register and dcl tokens, which must have bit 31 set. The message uses pos
    // - 1 because next has already moved on.
    bool param(uint32_t* t) {
        if (!next(t)) return false;
        if (!(*t & tok::kParam)) {
            *reason = format("operand token %lu lacks bit 31", pos - 1);
            return false;
        }
        return true;
    }
    size_t start = 0;
};

// Called after an operand with the relative bit set. Versions without an address token imply a0.x,
// so nothing is consumed there; the others take exactly one more token.
bool read_relative(Reader& r, const Version& v, Relative* rel) {
    rel->used = true;
    if (!has_relative_token(v)) {
        rel->reg = Reg{RegType::Addr, 0};
        rel->component = 0;
        return true;
    }
    uint32_t t;
    if (!r.param(&t)) return false;
    rel->reg = token_reg(t);
    // Only the first swizzle lane is kept; the comparison below makes sure that the other three
    // agree with it.
    rel->component = uint8_t(swizzle_component(uint8_t(t >> tok::kSwizzleShift), 0));
    // The address token is a register and one replicated component, nothing else.
    if (t != (reg_token(rel->reg) | uint32_t(replicate(rel->component)) << tok::kSwizzleShift)) {
        *r.reason = format("address token %lu is more than a register and one component", r.pos - 1);
        return false;
    }
    return true;
}

// On failure s may be half filled; decode then gives up the whole program, so the partial operand
// is never seen by a caller.
bool read_src(Reader& r, const Version& v, Src* s) {
    uint32_t t;
    if (!r.param(&t)) return false;
    s->reg = token_reg(t);
    s->swizzle = uint8_t(t >> tok::kSwizzleShift);
    uint32_t mod = (t >> tok::kSrcModShift) & 0xF;
    // The field is four bits wide and can hold more than the enum names, so the range is checked
    // before the cast; Not is the highest value accepted.
    if (mod > uint32_t(SrcMod::Not)) {
        *r.reason = format("source token %lu has the unknown modifier %lu", r.pos - 1, mod);
        return false;
    }
    s->mod = SrcMod(mod);
    // Bits 14 and 15 have no place in Src, so accepting them would lose them when encode writes
    // the token again.
    if (t & 0x0000C000) {
        *r.reason = format("source token %lu has reserved bits set", r.pos - 1);
        return false;
    }
    if (t & tok::kRelative) return read_relative(r, v, &s->rel);
    return true;
}

bool read_dst(Reader& r, const Version& v, Dst* d) {
    uint32_t t;
    if (!r.param(&t)) return false;
    d->reg = token_reg(t);
    d->mask = uint8_t((t >> tok::kWriteMaskShift) & 0xF);
    d->mods = uint8_t((t >> tok::kDstModShift) & 0xF);
    // Three modifier bits are known. encode masks with 7, so a fourth would vanish on the way
    // back.
    if (d->mods & 8) {
        *r.reason = format("destination token %lu has an unknown result modifier", r.pos - 1);
        return false;
    }
    int shift = int((t >> tok::kDstShiftShift) & 0xF);
    // The shift is a four-bit two's complement number: 1 stays 1, 15 becomes -1 and 8 becomes -8.
    // put_dst undoes this with & 0xF.
    d->shift = int8_t(shift >= 8 ? shift - 16 : shift);
    if (t & 0x0000C000) {
        *r.reason = format("destination token %lu has reserved bits set", r.pos - 1);
        return false;
    }
    if (t & tok::kRelative) return read_relative(r, v, &d->rel);
    return true;
}

// Reads the operands of one instruction whose token is at r.start.
bool read_operands(Reader& r, const Version& v, const OpcodeInfo& info, Instruction* ins) {
    // dcl and the def family do not have the usual layout of destination, predicate, sources, so
    // they are read and returned from inside the switch; the rest break out to the common code.
    switch (info.op) {
    case Opcode::Dcl: {
        uint32_t t;
        // The usage token comes first, but which of its bits are legal depends on the register
        // type in the destination token after it. So t is held back until the destination has been
        // read.
        if (!r.param(&t)) return false;
        ins->has_dst = true;
        if (!read_dst(r, v, &ins->dst)) return false;
        uint32_t fields =
            ins->dst.reg.type == RegType::Sampler ? tok::kTextureTypeMask : tok::kUsageMask | tok::kUsageIndexMask;
        if (t & ~(tok::kParam | fields)) {
            *r.reason = format("dcl at token %lu has reserved bits set", r.start);
            return false;
        }
        if (ins->dst.reg.type == RegType::Sampler) {
            uint32_t type = (t & tok::kTextureTypeMask) >> tok::kTextureTypeShift;
            ins->decl.texture = TextureType(type);
        } else {
            uint32_t usage = t & tok::kUsageMask;
            // Checked before the cast, since the mask lets through more values than DeclUsage
            // names.
            if (usage > uint32_t(DeclUsage::Sample)) {
                *r.reason = format("dcl at token %lu has the unknown usage %lu", r.start, usage);
                return false;
            }
            ins->decl.usage = DeclUsage(usage);
            ins->decl.usage_index = uint8_t((t & tok::kUsageIndexMask) >> tok::kUsageIndexShift);
        }
        return true;
    }
    case Opcode::Def:
    case Opcode::Defi:
    case Opcode::Defb: {
        ins->has_dst = true;
        if (!read_dst(r, v, &ins->dst)) return false;
        // A defb carries one word, def and defi four. They are read with next, not param: 1.0f is
        // 0x3F800000, whose bit 31 is clear, and param would refuse it.
        int words = info.op == Opcode::Defb ? 1 : 4;
        for (int i = 0; i < words; i++) {
            if (!r.next(&ins->literal[i])) return false;
        }
        return true;
    }
    default: break;
    }
    int dsts, srcs;
    // The counts depend on the version as well as the opcode, so the same opcode can be read with
    // different operands in different shader models.
    operand_counts(info.op, v, &dsts, &srcs);
    if (dsts) {
        ins->has_dst = true;
        if (!read_dst(r, v, &ins->dst)) return false;
    }
    // The predicate token sits between the destination and the first source; encode writes it in
    // the same place.
    if (ins->predicated && !read_src(r, v, &ins->predicate)) return false;
    ins->num_src = uint8_t(srcs);
    for (int i = 0; i < srcs; i++) {
        if (!read_src(r, v, &ins->src[i])) return false;
    }
    return true;
}

}  // namespace

// The program is built in a local and moved to out at the very end, so a failed decode leaves out
// untouched. reason may be null. Bytes beyond the last whole token are ignored: 10 bytes count as
// 2 tokens.
bool decode(const uint32_t* tokens, size_t bytes, Program* out, std::string* reason) {
    std::string scratch;
    if (!reason) reason = &scratch;
    size_t n = tokens ? bytes / 4 : 0;
    if (n == 0) {
        *reason = "the stream is empty";
        return false;
    }
    Program p;
    if (!version_from_token(tokens[0], &p.version)) {
        *reason = format("0x%08lx is not a shader version token", tokens[0]);
        return false;
    }
    const Version& v = p.version;
    size_t pos = 1;
    // At the top of each round pos stands on the first token of a comment, an instruction or the
    // end, never in the middle of one.
    for (;;) {
        if (pos >= n) {
            *reason = "the stream ends without an end token";
            return false;
        }
        uint32_t t = tokens[pos];
        if (t == tok::kEnd) break;
        uint32_t code = t & tok::kOpcodeMask;
        if (code == tok::kCommentOpcode) {
            size_t size = (t & tok::kCommentSizeMask) >> tok::kCommentSizeShift;
            if (t & 0x80000000u) {
                *reason = format("comment token %lu has bit 31 set", pos);
                return false;
            }
            // pos < n holds here, so n - pos - 1 cannot wrap. With n = 10 and pos = 7 two tokens
            // remain, and a size of 3 is refused.
            if (size > n - pos - 1) {
                *reason = format("comment block at token %lu runs past the end of the stream", pos);
                return false;
            }
            Comment c;
            // The index of the instruction the comment precedes. After the last instruction it
            // equals the instruction count, which encode's final flush relies on.
            c.before = p.instructions.size();
            c.offset = uint32_t(pos);
            c.words.assign(tokens + pos + 1, tokens + pos + 1 + size);
            p.comments.push_back(std::move(c));
            pos += 1 + size;
            continue;
        }
        const OpcodeInfo* info = opcode_info(code);
        // A clean end token has left the loop already. An end opcode that still arrives here has
        // other bits set, and is refused like an unknown one.
        if (!info || code == tok::kEnd) {
            *reason = format("unknown opcode %lu at token %lu", code, pos);
            return false;
        }
        // Bits 31 and 29. Bits 30 and 28 are skipped by this mask, as they carry the co-issue and
        // predicate flags read below.
        if (t & 0xA0000000u) {
            *reason = format("instruction token %lu has reserved bits set", pos);
            return false;
        }
        Instruction ins;
        ins.op = info->op;
        ins.offset = uint32_t(pos);
        ins.control = uint8_t((t & tok::kControlMask) >> tok::kControlShift);
        ins.predicated = t & tok::kPredicated;
        ins.coissue = t & tok::kCoissue;
        // The operands may run to the end of the stream for now. In 1_x that stays the bound, and
        // the operand counts alone decide where the instruction stops.
        Reader r{tokens, pos + 1, n, reason, pos};
        size_t length = 0;
        if (v.major >= 2) {
            length = (t & tok::kLengthMask) >> tok::kLengthShift;
            if (length > n - pos - 1) {
                *reason = format("instruction at token %lu runs past the end of the stream", pos);
                return false;
            }
            // With the narrower end, a length field that is too small makes Reader::next fail
            // instead of letting operands spill into the next instruction.
            r.end = pos + 1 + length;
        } else if (t & tok::kLengthMask) {
            *reason = format("instruction token %lu has a length field in a 1_x shader", pos);
            return false;
        }
        if (!read_operands(r, v, *info, &ins)) return false;
        // Catches the opposite case, a length that is too large: a mov that reads 2 tokens under a
        // length of 4 would leave 2 unexplained.
        if (v.major >= 2 && r.pos != r.end) {
            *reason = format("instruction at token %lu: its length field says %lu tokens", pos, length);
            return false;
        }
        pos = r.pos;
        p.instructions.push_back(ins);
    }
    // Counts the version token and the end token too. Words after the end token are not looked at,
    // and stream_size depends on this count for 1_x.
    p.token_count = pos + 1;
    // A null out turns decode into a pure check of the stream.
    if (out) *out = std::move(p);
    return true;
}

// Returns the size in bytes including the end token, or 0 if no end is found within max_bytes. For
// 2_0 and later opcodes and operands are not checked, so a nonzero result does not promise that
// decode will accept the stream.
size_t stream_size(const uint32_t* tokens, size_t max_bytes) {
    // 2_0 and later give every instruction's length, so the end token is found by stepping over
    // them, without decoding (and keeping) a program that may be megabytes of garbage.
    const size_t n = tokens ? max_bytes / 4 : 0;
    Version v;
    if (n == 0 || !version_from_token(tokens[0], &v)) return 0;
    // 1_x instructions have no length field, so their extent is known only by decoding their
    // operands.
    if (v.major < 2) {
        Program p;
        std::string reason;
        return decode(tokens, max_bytes, &p, &reason) ? p.token_count * 4 : 0;
    }
    // Each step moves on by at least one token, so the walk ends. A length that leads past n fails
    // the loop condition before anything is read there, and the result is 0.
    for (size_t pos = 1; pos < n;) {
        const uint32_t t = tokens[pos];
        if (t == tok::kEnd) return (pos + 1) * 4;
        const size_t words = (t & tok::kOpcodeMask) == tok::kCommentOpcode
                                 ? (t & tok::kCommentSizeMask) >> tok::kCommentSizeShift
                                 : (t & tok::kLengthMask) >> tok::kLengthShift;
        pos += 1 + words;
    }
    return 0;
}

namespace {

// Mirrors read_relative: where the version implies a0.x, no token is written, although the operand
// before it still carries the relative bit.
void put_relative(std::vector<uint32_t>& out, const Version& v, const Relative& rel) {
    if (!has_relative_token(v)) return;
    out.push_back(reg_token(rel.reg) | uint32_t(replicate(rel.component)) << tok::kSwizzleShift);
}

void put_src(std::vector<uint32_t>& out, const Version& v, const Src& s) {
    out.push_back(reg_token(s.reg) | uint32_t(s.swizzle) << tok::kSwizzleShift | uint32_t(s.mod) << tok::kSrcModShift |
                  (s.rel.used ? tok::kRelative : 0));
    if (s.rel.used) put_relative(out, v, s.rel);
}

// The mask & 0xF folds a negative shift back into its four-bit field: -1 becomes 15, which
// read_dst turns into -1 again.
void put_dst(std::vector<uint32_t>& out, const Version& v, const Dst& d) {
    out.push_back(reg_token(d.reg) | uint32_t(d.mask & 0xF) << tok::kWriteMaskShift |
                  uint32_t(d.mods & 7) << tok::kDstModShift | uint32_t(d.shift & 0xF) << tok::kDstShiftShift |
                  (d.rel.used ? tok::kRelative : 0));
    if (d.rel.used) put_relative(out, v, d.rel);
}

}  // namespace

// Makes no checks of its own. It expects what decode guarantees: fields within their bit widths,
// comments sorted by before, and at most 15 operand tokens per instruction.
std::vector<uint32_t> encode(const Program& program) {
    const Version& v = program.version;
    std::vector<uint32_t> out{v.token()};
    size_t next_comment = 0;
    // Writes the comments due in front of instruction `before`. next_comment moves forward only,
    // so the list must be in ascending order of before, the order in which decode appends it.
    auto flush_comments = [&](size_t before) {
        while (next_comment < program.comments.size() && program.comments[next_comment].before <= before) {
            const Comment& c = program.comments[next_comment++];
            out.push_back(tok::kCommentOpcode | uint32_t(c.words.size()) << tok::kCommentSizeShift);
            out.insert(out.end(), c.words.begin(), c.words.end());
        }
    };
    // Operands are gathered here first, because the instruction token that precedes them must
    // state how many there are.
    std::vector<uint32_t> ops;
    for (size_t i = 0; i < program.instructions.size(); i++) {
        flush_comments(i);
        const Instruction& ins = program.instructions[i];
        ops.clear();
        // The same three layouts as in read_operands; a change to one must be made in the other,
        // or the round trip breaks.
        if (ins.op == Opcode::Dcl) {
            uint32_t t = tok::kParam;
            if (ins.dst.reg.type == RegType::Sampler) {
                t |= uint32_t(ins.decl.texture) << tok::kTextureTypeShift;
            } else {
                t |= uint32_t(ins.decl.usage) | uint32_t(ins.decl.usage_index & 0xF) << tok::kUsageIndexShift;
            }
            ops.push_back(t);
            put_dst(ops, v, ins.dst);
        } else if (ins.op == Opcode::Def || ins.op == Opcode::Defi || ins.op == Opcode::Defb) {
            put_dst(ops, v, ins.dst);
            int words = ins.op == Opcode::Defb ? 1 : 4;
            ops.insert(ops.end(), ins.literal, ins.literal + words);
        } else {
            if (ins.has_dst) put_dst(ops, v, ins.dst);
            if (ins.predicated) put_src(ops, v, ins.predicate);
            for (int s = 0; s < ins.num_src; s++) put_src(ops, v, ins.src[s]);
        }
        uint32_t t = uint32_t(ins.op) | uint32_t(ins.control) << tok::kControlShift |
                     (ins.predicated ? tok::kPredicated : 0) | (ins.coissue ? tok::kCoissue : 0);
        // The count includes address tokens: a destination, one relative source and its address
        // token make a length of 3. In 1_x the field stays zero, as decode demands.
        if (v.major >= 2) t |= uint32_t(ops.size() & 0xF) << tok::kLengthShift;
        out.push_back(t);
        out.insert(out.end(), ops.begin(), ops.end());
    }
    // Comments that stood after the last instruction have before equal to the count, so the loop
    // has not written them yet.
    flush_comments(program.instructions.size());
    out.push_back(tok::kEnd);
    return out;
}

}  // namespace sm2
