// The vs_1_1 and ps_1_1 to ps_1_4 rules: what CreateVertexShader and CreatePixelShader
// accept of the first shader models. Their register files are small and fixed, a temp may
// not be read before an earlier instruction wrote the components read, and a pixel shader
// has a fixed shape: texture instructions first (in ps_1_4, first in each of its two
// phases), then at most eight arithmetic ones, the colour left in r0. The first broken rule
// is the reason.
#include <cstdio>
#include <initializer_list>

#include "sm2_internal.h"

namespace sm2 {

namespace {

// Set only for pixel shaders, so a vertex version never takes the ps_1_4 branches. ps_1_4 has its
// own register counts, coordinate rules and phases, which is why nearly every pixel check below
// splits on this test.
bool is_ps14(const Version& v) { return v.is_pixel() && v.minor >= 4; }

// Gives how many registers of a type the version has, with 0 meaning the type does not exist
// there. check_range turns the two cases into different messages. The counts also bound the state
// kept in Checker1x: 12 temps at most fit temp_written, and 16 inputs or 6 textures fit a 32-bit
// mask.
uint32_t count_1x(RegType type, const Version& v) {
    if (v.is_vertex()) {
        switch (type) {
        case RegType::Temp: return 12;
        case RegType::Input: return 16;
        case RegType::Const: return 256;  // D3DCAPS9.MaxVertexShaderConst of this device
        case RegType::Addr: return 1;
        case RegType::RastOut: return 3;
        case RegType::AttrOut: return 2;
        case RegType::TexCrdOut: return 8;
        default: return 0;
        }
    }
    bool ps14 = is_ps14(v);
    switch (type) {
    case RegType::Temp: return ps14 ? 6 : 2;
    case RegType::Input: return 2;
    case RegType::Const: return 8;
    case RegType::Texture: return ps14 ? 6 : 4;
    default: return 0;
    }
}

// The components of a source register that an instruction reads (after the swizzle has
// picked them).
uint8_t components_read(const Instruction& ins, int s, const Version& v) {
    // This works in two stages. First it finds which positions of the swizzled value the opcode
    // uses, then it maps each position back through the swizzle to the register's own component.
    // For mov r0.xy, r1.zwxx the used positions are x and y, which pick z and w, so the result is
    // 4 | 8 = 12.
    const Src& src = ins.src[s];
    uint8_t used = 0;  // components of the swizzled value
    switch (ins.op) {
    case Opcode::Dp3:
    case Opcode::M3x4:
    case Opcode::M3x3:
    case Opcode::M3x2: used = kMaskX | kMaskY | kMaskZ; break;
    case Opcode::Dp4:
    case Opcode::M4x4:
    case Opcode::M4x3: used = kMaskAll; break;
    // Scalar instructions take a single value. In vertex shaders check_vs demands a replicate
    // swizzle, so position x stands for whichever component was replicated.
    case Opcode::Rcp:
    case Opcode::Rsq:
    case Opcode::Exp:
    case Opcode::Log:
    case Opcode::Expp:
    case Opcode::Logp: used = kMaskX; break;
    case Opcode::Lit: used = kMaskX | kMaskY | kMaskW; break;
    // dst builds a distance vector from two partial ones: the first source gives y and z, the
    // second y and w. The other components may stay unwritten without an error.
    case Opcode::Dst: used = s == 0 ? kMaskY | kMaskZ : kMaskY | kMaskW; break;
    case Opcode::Tex:
    case Opcode::Texcoord: used = kMaskX | kMaskY | kMaskZ; break;
    case Opcode::Bem: used = kMaskX | kMaskY; break;
    case Opcode::Cnd:
        // ps_1_1 to ps_1_3 read the condition from r0.a for every component.
        used = s == 0 && !is_ps14(v) ? uint8_t(kMaskX) : ins.dst.mask;
        break;
    // Componentwise instructions read just the positions they write, so a temp with only .xyz
    // written may feed an instruction that writes .xyz. With no destination there is no mask to
    // narrow the read, and all four count.
    default: used = ins.has_dst ? ins.dst.mask : uint8_t(kMaskAll); break;
    }
    uint8_t read = 0;
    for (int k = 0; k < 4; k++) {
        // Several positions may select the same component, and the OR folds them: a .yyyy swizzle
        // read by dp3 gives only the y bit, 2.
        if (used & (1 << k)) read |= uint8_t(1 << swizzle_component(src.swizzle, k));
    }
    return read;
}

// The versions each pixel instruction came in (the opcode table gives them all of ps_1_x).
bool ps_version_has(Opcode op, const Version& v) {
    const int minor = v.minor;
    switch (op) {
    case Opcode::Nop:
    case Opcode::Mov:
    case Opcode::Add:
    case Opcode::Sub:
    case Opcode::Mad:
    case Opcode::Mul:
    case Opcode::Dp3:
    case Opcode::Lrp:
    case Opcode::Cnd:
    case Opcode::Def:
    case Opcode::Texcoord:
    case Opcode::Tex:
    case Opcode::Texkill: return true;
    case Opcode::Texbem:
    case Opcode::Texbeml:
    case Opcode::Texreg2ar:
    case Opcode::Texreg2gb:
    case Opcode::Texm3x2pad:
    case Opcode::Texm3x2tex:
    case Opcode::Texm3x3pad:
    case Opcode::Texm3x3tex:
    case Opcode::Texm3x3spec:
    case Opcode::Texm3x3vspec: return minor <= 3;
    case Opcode::Texreg2rgb:
    case Opcode::Texdp3tex:
    case Opcode::Texdp3:
    case Opcode::Texm3x3: return minor == 2 || minor == 3;
    case Opcode::Texm3x2depth: return minor == 3;
    case Opcode::Cmp:
    case Opcode::Dp4: return minor >= 2;
    case Opcode::Texdepth:
    case Opcode::Bem:
    case Opcode::Phase: return minor == 4;
    // Anything not listed is refused, even when the opcode table lets it into ps_1_x. A pixel
    // opcode added to that table also needs a case here.
    default: return false;
    }
}

// Holds the state that carries over from one instruction to the next while validate_1x walks the
// program. validate_1x moves `at`, handles declarations and phases and records temp writes; the
// check functions judge one instruction against that state. p and v are references, so the program
// must outlive the checker.
struct Checker1x {
    const Program& p;
    const Version& v;
    std::string* reason;
    bool vs;
    bool ps14;
    // Index of the instruction under check. fail names this instruction and the matrix checks look
    // at its neighbours through it, so the loop in validate_1x uses it as its counter.
    size_t at = 0;
    // One mask per temp, bit k for component k. It is sized for the 12 temps of a vertex shader,
    // which also covers the 2 or 6 of a pixel shader.
    uint8_t temp_written[12] = {};
    uint32_t textures_written = 0;  // ps_1_1 to ps_1_3: t# loaded by a texture instruction
    uint32_t bump_read = 0;         // t# read by texbem or texbeml, which nothing else may read
    uint32_t inputs_declared = 0;   // vs_1_1

    // Writes the reason and returns false, so a check can end with `return fail(...)`. It reads
    // the instruction at `at`, so it works only while the loop is inside the program; failures
    // found after the loop set the reason themselves. The position shown counts from 1.
    bool fail(const std::string& what) {
        const Instruction& ins = p.instructions[at];
        const OpcodeInfo* info = opcode_info(ins.op);
        char where[96];
        std::snprintf(where, sizeof where, "instruction %zu (%s, token %u): ", at + 1, info ? info->name : "?",
                      ins.offset);
        *reason = where + what;
        return false;
    }
    std::string name(Reg r) const { return register_name(r.type, r.index, v); }

    // Must pass before a register index is used further: the other checks index temp_written and
    // shift 1u by the index without testing it again.
    bool check_range(Reg r) {
        uint32_t count = count_1x(r.type, v);
        if (count == 0) return fail("register type " + std::to_string(int(r.type)) + " is not available in " + v.name());
        if (r.index >= count) return fail(name(r) + " is out of range in " + v.name());
        return true;
    }

    bool check_temp_read(const Instruction& ins, int s) {
        const Src& src = ins.src[s];
        if (src.reg.type != RegType::Temp) return true;
        uint8_t read = components_read(ins, s, v);
        // Any component read but not yet written leaves a bit standing. If r1 has .xyz written (7)
        // and the instruction reads .a (8), then 8 & ~7 is 8 and the read fails.
        if (read & ~temp_written[src.reg.index]) return fail(name(src.reg) + " is read before it is written");
        return true;
    }

    // The modifier and swizzle of a pixel shader's arithmetic source, whose instruction
    // writes `mask`.
    bool check_ps_src(const Src& s, uint8_t mask) {
        // The divide modifiers _dz and _dw end in the default case too: they belong to ps_1_4
        // texture coordinates, which check_ps14_texture judges without coming here.
        switch (s.mod) {
        case SrcMod::None:
        case SrcMod::Neg:
        case SrcMod::Bias:
        case SrcMod::BiasNeg:
        case SrcMod::Sign:
        case SrcMod::SignNeg:
        case SrcMod::Comp: break;
        case SrcMod::X2:
        case SrcMod::X2Neg:
            if (ps14) break;
            [[fallthrough]];
        default: return fail("source modifier " + std::to_string(int(s.mod)) + " is not available in " + v.name());
        }
        // Before 1_4 the blue replicate feeds the alpha pipeline only.
        uint8_t z = s.swizzle;
        bool allowed = z == kNoSwizzle || z == replicate(0) || z == replicate(1) || z == replicate(3) ||
                       z == swizzle(1, 2, 0, 3) || z == swizzle(2, 0, 1, 3) || z == swizzle(3, 2, 1, 0) ||
                       (z == replicate(2) && (ps14 || mask == kMaskW));
        if (!allowed) return fail(v.name() + " does not allow this swizzle of " + name(s.reg));
        return true;
    }

    bool is_op(size_t k, std::initializer_list<Opcode> ops) const {
        // An index past the end is simply no match, so callers may ask about at + 1 or at + 2 near
        // the end of the program.
        if (k >= p.instructions.size()) return false;
        for (Opcode op : ops) {
            if (p.instructions[k].op == op) return true;
        }
        return false;
    }
    // Whether instruction k is the row of the matrix begun at `first` that it should be:
    // the next stage's t#, the same source.
    bool next_row(size_t first, size_t k) const {
        // Neither index is tested here, so callers first make sure that both instructions exist,
        // through is_op or a test on `at`. For a matrix begun on t1, the row two instructions
        // later must be on t3.
        const Instruction& a = p.instructions[first];
        const Instruction& b = p.instructions[k];
        return b.dst.reg.index == a.dst.reg.index + uint32_t(k - first) && b.src[0].reg == a.src[0].reg;
    }

    bool check_vs(const Instruction& ins);
    bool check_ps(const Instruction& ins);
    bool check_ps_texture(const Instruction& ins);
    bool check_ps14_texture(const Instruction& ins);
};

// Checks one vertex instruction: first the destination, then each source, then the demands of
// particular opcodes. It changes no state; validate_1x records the write afterwards, so a source
// that is also the destination is judged by what earlier instructions wrote.
bool Checker1x::check_vs(const Instruction& ins) {
    const Dst& d = ins.dst;
    if (!check_range(d.reg)) return false;
    RegType t = d.reg.type;
    // The address register is open to mov alone, and the result registers can be written but, by
    // the source test below, not read back.
    bool writable = t == RegType::Temp || t == RegType::RastOut || t == RegType::AttrOut ||
                    t == RegType::TexCrdOut || (t == RegType::Addr && ins.op == Opcode::Mov);
    if (!writable) return fail(name(d.reg) + " cannot be written here");
    if (d.mask == 0) return fail("the write mask is empty");
    if (t == RegType::Addr && d.mask != kMaskX) return fail("vs_1_1 writes only a0.x");
    if (d.mods || d.shift) return fail("result modifiers are not available in vs_1_1");
    if (d.rel.used) return fail("a destination cannot be addressed relatively in vs_1_1");
    if (ins.op == Opcode::Frc && d.mask != kMaskY && d.mask != (kMaskX | kMaskY)) {
        return fail("frc writes .y or .xy in vs_1_1");
    }
    const Src* constant = nullptr;
    const Src* input = nullptr;
    for (int s = 0; s < ins.num_src; s++) {
        const Src& src = ins.src[s];
        if (!check_range(src.reg)) return false;
        RegType st = src.reg.type;
        if (st != RegType::Temp && st != RegType::Input && st != RegType::Const) {
            return fail(name(src.reg) + " cannot be read here");
        }
        if (src.mod != SrcMod::None && src.mod != SrcMod::Neg) {
            return fail("source modifier " + std::to_string(int(src.mod)) + " is not available in vs_1_1");
        }
        if (src.rel.used && st != RegType::Const) return fail("only constant registers can be addressed relatively");
        if (st == RegType::Input && !(inputs_declared & (1u << src.reg.index))) {
            return fail(name(src.reg) + " is used but not declared");
        }
        // One read port each for constants and inputs: one register, though it may be read twice.
        if (st == RegType::Const) {
            // The relative part is compared as well, so c1 and c[a0.x + 1] count as two registers.
            // Swizzle and modifier are left out: add r0, c0, -c0.yxzw passes, while add r0, c0, c1
            // fails.
            if (constant && (constant->reg != src.reg || !(constant->rel == src.rel))) {
                return fail("vs_1_1 reads one constant register per instruction");
            }
            constant = &src;
        }
        if (st == RegType::Input) {
            if (input && input->reg != src.reg) return fail("vs_1_1 reads one input register per instruction");
            input = &src;
        }
        if (!check_temp_read(ins, s)) return false;
    }
    switch (ins.op) {
    case Opcode::Rcp:
    case Opcode::Rsq:
    case Opcode::Exp:
    case Opcode::Log:
    case Opcode::Expp:
    case Opcode::Logp: {
        const uint8_t z = ins.src[0].swizzle;
        // The swizzle must equal the replicate of its own first component. .yyyy passes, but a
        // source with no swizzle selects x, y, z, w, which differs from .xxxx, so even a read of x
        // has to be spelled out.
        if (z != replicate(swizzle_component(z, 0))) return fail("a scalar instruction needs a replicate swizzle");
        break;
    }
    case Opcode::M4x4:
    case Opcode::M4x3:
    case Opcode::M3x4:
    case Opcode::M3x3:
    case Opcode::M3x2:
        // A matrix instruction stands for a row of dot products, each writing one component. If
        // the destination were the vector itself, the first row would overwrite what the later
        // rows still need.
        if (ins.src[0].reg == d.reg) return fail("a matrix instruction cannot write its first source");
        if (ins.src[1].swizzle != kNoSwizzle || ins.src[1].mod != SrcMod::None) {
            return fail("the matrix of a matrix instruction takes no swizzle or modifier");
        }
        break;
    default: break;
    }
    return true;
}

// Covers the four texture opcodes that ps_version_has leaves to ps_1_4: texkill and texdepth,
// whose destination is really an operand they read, then texld (Tex) and texcrd (Texcoord), which
// share the coordinate rules. check_ps has already checked the register ranges.
bool Checker1x::check_ps14_texture(const Instruction& ins) {
    const Dst& d = ins.dst;
    if (d.mods) return fail("a texture instruction takes no result modifier in ps_1_4");
    if (ins.op == Opcode::Texkill) {
        if (d.reg.type != RegType::Temp && d.reg.type != RegType::Texture) return fail("texkill takes r# or t#");
        // 7 is the x, y and z bits, the components texkill tests. With only .xy written, ~3 & 7
        // leaves 4, so the temp is refused; alpha does not matter.
        if (d.reg.type == RegType::Temp && (~temp_written[d.reg.index] & 7)) {
            return fail(name(d.reg) + " is read before it is written");
        }
        return true;
    }
    if (d.reg.type != RegType::Temp) return fail("a ps_1_4 texture instruction writes an r# register");
    if (ins.op == Opcode::Texdepth) {
        if (d.reg.index != 5) return fail("texdepth writes r5");
        // texdepth takes its depth from the first two components of r5, so both bits of 3 must be
        // set. validate_1x then clears r5, and a later read fails until something writes it again.
        if ((temp_written[5] & 3) != 3) return fail("r5 is read before it is written");
        return true;
    }
    const Src& c = ins.src[0];
    if (c.reg.type != RegType::Texture && c.reg.type != RegType::Temp) return fail("the coordinate comes from t# or r#");
    // The selectors are stored as full swizzles with the last component repeated: .xyz is x, y, z,
    // z and .xyw is x, y, w, w.
    bool xyz = c.swizzle == swizzle(0, 1, 2, 2), xyw = c.swizzle == swizzle(0, 1, 3, 3);
    if (c.swizzle != kNoSwizzle && !xyz && !xyw) return fail("the coordinate takes .xyz or .xyw");
    if (c.mod != SrcMod::None && c.mod != SrcMod::Dz && c.mod != SrcMod::Dw) {
        return fail("the coordinate takes only _dz or _dw");
    }
    if ((c.mod == SrcMod::Dz && xyw) || (c.mod == SrcMod::Dw && xyz)) return fail("_dz goes with .xyz, _dw with .xyw");
    if (ins.op == Opcode::Tex) {
        if (d.mask != kMaskAll) return fail("texld writes a whole register");
        if (c.reg.type == RegType::Temp && c.mod == SrcMod::Dw) return fail("_dw cannot divide an r# coordinate");
        if (c.reg.type == RegType::Temp && c.mod == SrcMod::Dz && (~temp_written[c.reg.index] & 7)) {
            return fail(name(c.reg) + " is read before it is written");
        }
        return check_temp_read(ins, 0);
    }
    // Only texcrd gets this far. It copies a coordinate without sampling, so unlike texld it may
    // write part of a register.
    uint8_t m = d.mask;
    if (m != kMaskAll && m != (kMaskX | kMaskY | kMaskZ) && m != (kMaskX | kMaskY)) {
        return fail("texcrd writes .xy, .xyz or all four components");
    }
    if (c.reg.type != RegType::Texture) return fail("texcrd reads a t# register");
    if ((c.mod != SrcMod::None || xyz || xyw) && m == kMaskAll) {
        return fail("a coordinate of three components cannot fill a whole register");
    }
    return true;
}

// Checks a texture instruction of ps_1_1 to ps_1_3, where the t# number is also the stage. It
// updates textures_written and bump_read as it goes, and reads the instructions before and after
// this one to check that matrix rows stand together.
bool Checker1x::check_ps_texture(const Instruction& ins) {
    const Dst& d = ins.dst;
    if (d.reg.type != RegType::Texture) return fail("a texture instruction writes a t# register in " + v.name());
    if (d.mask != kMaskAll) return fail("a texture instruction writes a whole register");
    if (d.mods || d.shift) return fail("a texture instruction takes no result modifier in " + v.name());
    // texkill is exempt because its t# is an operand, not a result, so it may name a register that
    // is already loaded.
    if (ins.op != Opcode::Texkill && (textures_written & (1u << d.reg.index))) {
        return fail(name(d.reg) + " is written twice");
    }
    for (int s = 0; s < ins.num_src; s++) {
        const Src& src = ins.src[s];
        if (ins.op == Opcode::Texm3x3spec && s == 1) {
            if (src.reg.type != RegType::Const) return fail("texm3x3spec takes its eye ray from a c# register");
            continue;
        }
        if (src.reg.type != RegType::Texture) return fail("a texture instruction reads a t# register");
        // Stages run in rising order, so a source has to come from a lower stage: texreg2ar t1, t0
        // passes this test, and t1 reading t1 or t2 does not.
        if (src.reg.index >= d.reg.index) return fail("a texture instruction reads a lower t# than it writes");
        if (!(textures_written & (1u << src.reg.index))) return fail(name(src.reg) + " is read before it is written");
        if (src.swizzle != kNoSwizzle) return fail("a texture instruction's source takes no swizzle");
        if (src.mod != SrcMod::None && src.mod != SrcMod::Sign) return fail("a texture instruction's source takes only _bx2");
        const bool bump = ins.op == Opcode::Texbem || ins.op == Opcode::Texbeml;
        if (bump && src.mod == SrcMod::Sign && v.minor <= 1) return fail("texbem and texbeml take no _bx2 in ps_1_1");
        // The mark is tested before it is set, and only for other instructions, so several texbem
        // may share one source while a texreg2ar after them is refused.
        if (!bump && (bump_read & (1u << src.reg.index))) {
            return fail(name(src.reg) + " was read by texbem or texbeml, and only they may read it again");
        }
        if (bump) bump_read |= 1u << src.reg.index;
    }
    // The matrix forms take their rows from consecutive stages, in consecutive instructions.
    switch (ins.op) {
    case Opcode::Texm3x2pad:
        if (!is_op(at + 1, {Opcode::Texm3x2tex, Opcode::Texm3x2depth}) || !next_row(at, at + 1)) {
            return fail("texm3x2pad must be followed by texm3x2tex or texm3x2depth on the next t#");
        }
        break;
    case Opcode::Texm3x2tex:
    case Opcode::Texm3x2depth:
        if (at == 0 || p.instructions[at - 1].op != Opcode::Texm3x2pad) return fail("the matrix lacks its texm3x2pad");
        break;
    case Opcode::Texm3x3pad: {
        // Tells whether this pad is the second row: the one before must be a pad that it
        // continues, with no pad before that. The whole triple is then checked from its first row.
        // Pads on t1 and t2 followed by texm3x3tex on t3 pass from either pad; three pads in a row
        // fail at the first, which finds no final row.
        bool second = at > 0 && p.instructions[at - 1].op == Opcode::Texm3x3pad && next_row(at - 1, at) &&
                      !(at > 1 && p.instructions[at - 2].op == Opcode::Texm3x3pad);
        size_t first = second ? at - 1 : at;
        // is_op comes before next_row in each pair because it also proves that the instruction
        // exists; swapping them would read past the end of a program that stops at a pad.
        if (!is_op(first + 1, {Opcode::Texm3x3pad}) || !next_row(first, first + 1) ||
            !is_op(first + 2, {Opcode::Texm3x3tex, Opcode::Texm3x3spec, Opcode::Texm3x3vspec, Opcode::Texm3x3}) ||
            !next_row(first, first + 2)) {
            return fail("two texm3x3pad rows and the matrix's last row go on consecutive t# registers");
        }
        break;
    }
    case Opcode::Texm3x3tex:
    case Opcode::Texm3x3spec:
    case Opcode::Texm3x3vspec:
    case Opcode::Texm3x3:
        // The opcodes alone are enough here, since each pad has already checked the stages and the
        // source of its whole matrix, this row included.
        if (at < 2 || p.instructions[at - 1].op != Opcode::Texm3x3pad || p.instructions[at - 2].op != Opcode::Texm3x3pad) {
            return fail("the matrix lacks its two texm3x3pad rows");
        }
        break;
    default: break;
    }
    // A pad row leaves its register without a value to read, and so does the depth row.
    if (ins.op != Opcode::Texkill && ins.op != Opcode::Texm3x2pad && ins.op != Opcode::Texm3x3pad &&
        ins.op != Opcode::Texm3x2depth) {
        textures_written |= 1u << d.reg.index;
    }
    return true;
}

// Checks one pixel instruction. Destination and range rules common to both kinds come first, then
// texture instructions go to the checker for their version and arithmetic ones carry on below. All
// sources are range-checked before that split, so both branches can use register indices directly.
bool Checker1x::check_ps(const Instruction& ins) {
    const Dst& d = ins.dst;
    if (!check_range(d.reg)) return false;
    if (d.rel.used) return fail("a destination cannot be addressed relatively in " + v.name());
    if (d.mods & (kPartialPrecision | kCentroid)) return fail("_pp and _centroid are not available in " + v.name());
    // The shift is a power of two: 2 is _x4 and -3 is _d8. ps_1_4 thus runs from _d8 to _x8, the
    // earlier versions from _d2 to _x4.
    if (ps14 ? (d.shift < -3 || d.shift > 3) : (d.shift < -1 || d.shift > 2)) {
        return fail("this result shift is not available in " + v.name());
    }
    if (d.mask == 0) return fail("the write mask is empty");
    for (int s = 0; s < ins.num_src; s++) {
        if (!check_range(ins.src[s].reg)) return false;
        if (ins.src[s].rel.used) return fail("relative addressing is not available in " + v.name());
    }
    if (opcode_info(ins.op)->kind == OpKind::Texture) return ps14 ? check_ps14_texture(ins) : check_ps_texture(ins);

    if (d.reg.type != RegType::Temp && !(d.reg.type == RegType::Texture && !ps14)) {
        return fail(name(d.reg) + " cannot be written here");
    }
    if (!ps14 && d.mask != kMaskAll && d.mask != (kMaskX | kMaskY | kMaskZ) && d.mask != kMaskW) {
        return fail(v.name() + " writes .rgb, .a or all four components");
    }
    if (ins.op == Opcode::Bem && d.mask != (kMaskX | kMaskY)) return fail("bem writes .rg");
    if (ins.op == Opcode::Dp3 && !ps14 && d.mask == kMaskW) return fail("dp3 writes .rgb or .rgba in " + v.name());
    for (int s = 0; s < ins.num_src; s++) {
        const Src& src = ins.src[s];
        RegType t = src.reg.type;
        bool readable = t == RegType::Temp || t == RegType::Const || t == RegType::Input ||
                        (t == RegType::Texture && !ps14);
        if (!readable) return fail(name(src.reg) + " cannot be read here");
        if (!check_ps_src(src, d.mask)) return false;
        if (t == RegType::Texture && !(textures_written & (1u << src.reg.index))) {
            return fail(name(src.reg) + " is read before a texture instruction wrote it");
        }
        if (t == RegType::Texture && (bump_read & (1u << src.reg.index))) {
            return fail(name(src.reg) + " was read by texbem or texbeml, and only they may read it again");
        }
        if (!check_temp_read(ins, s)) return false;
    }
    if (ins.op == Opcode::Cnd && !ps14) {
        const Src& c = ins.src[0];
        if (c.reg != Reg{RegType::Temp, 0} || c.swizzle != replicate(3) || c.mod != SrcMod::None) {
            return fail("cnd takes its condition from r0.a in " + v.name());
        }
    }
    // Before ps_1_4 arithmetic may write a t# as well, and later instructions may then read it
    // like one that was loaded.
    if (d.reg.type == RegType::Texture) textures_written |= 1u << d.reg.index;
    return true;
}

}  // namespace

// Walks the program once, keeping the order, phase, co-issue and count rules itself and passing
// each instruction to check_vs or check_ps. It stops at the first failure with the reason set, and
// on success clears the reason. `reason` must not be null, as it is written on either path.
HRESULT validate_1x(const Program& p, std::string* reason) {
    const Version& v = p.version;
    Checker1x c{p, v, reason, v.is_vertex(), is_ps14(v)};
    bool seen_code = false, phase_seen = false;
    // Without a phase instruction a ps_1_4 shader is all second phase.
    bool has_phase = false;
    // Needs its own pass: whether the opening instructions belong to a first phase depends on a
    // phase instruction that may come much later.
    for (const Instruction& ins : p.instructions) has_phase = has_phase || ins.op == Opcode::Phase;
    bool arithmetic_seen = false;  // in this phase
    int texture = 0, arithmetic = 0, slots = 0;
    for (c.at = 0; c.at < p.instructions.size(); c.at++) {
        const Instruction& ins = p.instructions[c.at];
        const OpcodeInfo* info = opcode_info(ins.op);
        if (!valid_in(ins.op, v) || (!c.vs && !ps_version_has(ins.op, v))) {
            // The comma runs fail for its message, drops its false and returns the error code. The
            // failures below use the same form.
            return c.fail("the opcode is not valid in " + v.name()), kInvalidCall;
        }
        if (ins.predicated) return c.fail("predication is not available in " + v.name()), kInvalidCall;
        if (ins.control) return c.fail("the instruction takes no controls"), kInvalidCall;
        if (ins.op == Opcode::Def || ins.op == Opcode::Dcl) {
            if (seen_code) {
                return c.fail("declarations and definitions must come before the first instruction"), kInvalidCall;
            }
        } else {
            // A nop or a phase counts as code too, so a def after either is refused.
            seen_code = true;
        }
        if (ins.coissue) {
            if (c.vs) return c.fail("co-issue is not available in vs_1_1"), kInvalidCall;
            const Instruction* prev = c.at > 0 ? &p.instructions[c.at - 1] : nullptr;
            // A pair is exactly two instructions: prev->coissue stops a third from joining. The
            // null test on prev comes first because a shader may open with a co-issued
            // instruction.
            if (!prev || prev->coissue || info->kind != OpKind::Arith || opcode_info(prev->op)->kind != OpKind::Arith ||
                !prev->has_dst || !ins.has_dst || ins.op == Opcode::Nop || prev->op == Opcode::Nop) {
                return c.fail("co-issue pairs two arithmetic instructions"), kInvalidCall;
            }
            uint8_t a = prev->dst.mask, b = ins.dst.mask;
            // One side must write alpha alone and the other no alpha. Masks 7 and 8 pass
            // everywhere and add up to 15; .r with .a gives 9, which only ps_1_4 accepts, because
            // earlier versions need all four components covered.
            bool split = (a == kMaskW && !(b & kMaskW)) || (b == kMaskW && !(a & kMaskW));
            if (!split || (!c.ps14 && (a | b) != kMaskAll)) {
                return c.fail("a co-issued pair writes the colour in one instruction and the alpha in the other"),
                       kInvalidCall;
            }
        }
        switch (ins.op) {
        case Opcode::Nop: continue;
        case Opcode::Dcl: {
            const Dst& d = ins.dst;
            if (d.reg.type != RegType::Input) return c.fail("vs_1_1 declares only input registers"), kInvalidCall;
            if (!c.check_range(d.reg)) return kInvalidCall;
            if (d.mods || d.shift || d.rel.used || d.mask != kMaskAll) {
                return c.fail("dcl of a vertex input takes a plain register"), kInvalidCall;
            }
            if (c.inputs_declared & (1u << d.reg.index)) return c.fail(c.name(d.reg) + " is declared twice"), kInvalidCall;
            c.inputs_declared |= 1u << d.reg.index;
            continue;
        }
        case Opcode::Def:
            if (ins.dst.reg.type != RegType::Const) return c.fail("def must define a c# register"), kInvalidCall;
            if (ins.dst.mask != kMaskAll || ins.dst.mods || ins.dst.shift || ins.dst.rel.used) {
                return c.fail("a definition takes a plain register"), kInvalidCall;
            }
            if (!c.check_range(ins.dst.reg)) return kInvalidCall;
            continue;
        case Opcode::Phase:
            if (phase_seen) return c.fail("a shader has one phase instruction"), kInvalidCall;
            phase_seen = true;
            arithmetic_seen = false;
            // Each phase has its own allowance, so a two-phase ps_1_4 shader may hold 12 texture
            // and 16 arithmetic instructions in all.
            texture = arithmetic = 0;
            // The temps' alpha does not last across the phase.
            for (uint8_t& written : c.temp_written) written &= uint8_t(~kMaskW);
            continue;
        default: break;
        }
        if (!ins.has_dst) return c.fail("missing destination"), kInvalidCall;
        if (c.vs) {
            if (!c.check_vs(ins)) return kInvalidCall;
            // Vertex length is counted in the slots the opcode table gives, not in instructions,
            // and the total is compared with the limit after the loop.
            slots += info->slots;
        } else {
            const bool first_phase = c.ps14 && has_phase && !phase_seen;
            if (info->kind == OpKind::Texture) {
                if (arithmetic_seen) {
                    return c.fail(std::string("texture instructions must come before the arithmetic ones") +
                                  (c.ps14 ? " of their phase" : "")),
                           kInvalidCall;
                }
                if (ins.op == Opcode::Texdepth && first_phase) {
                    return c.fail("texdepth is available in the second phase only"), kInvalidCall;
                }
                if (ins.op == Opcode::Tex && first_phase && ins.src[0].reg.type == RegType::Temp) {
                    return c.fail("the first phase reads texture coordinates from t# only"), kInvalidCall;
                }
                texture++;
            } else {
                arithmetic_seen = true;
                // A co-issued instruction shares its partner's slot.
                if (!ins.coissue) arithmetic += ins.op == Opcode::Bem ? 2 : 1;
                if (ins.op == Opcode::Bem && !first_phase) {
                    return c.fail("bem is available in the first phase only"), kInvalidCall;
                }
                for (int s = 0; s < ins.num_src; s++) {
                    if (first_phase && ins.src[s].reg.type == RegType::Input) {
                        return c.fail("colour registers are read in the second phase only"), kInvalidCall;
                    }
                }
            }
            if (!c.check_ps(ins)) return kInvalidCall;
            const int max_texture = c.ps14 ? 6 : 4;
            if (texture > max_texture) {
                return c.fail("more than " + std::to_string(max_texture) + " texture instructions" +
                              (c.ps14 ? " in a phase" : "")),
                       kInvalidCall;
            }
            if (arithmetic > 8) {
                return c.fail(std::string("more than 8 arithmetic instructions") + (c.ps14 ? " in a phase" : "")),
                       kInvalidCall;
            }
        }
        // Writes are recorded only after the instruction has passed, so add r0, r0, c0 as the
        // first use of r0 fails on its own source. texkill is left out because its destination is
        // a register it reads.
        if (ins.op == Opcode::Texdepth) {
            c.temp_written[5] = 0;  // r5 is spent
        } else if (ins.dst.reg.type == RegType::Temp && ins.dst.reg.index < 12 && ins.op != Opcode::Texkill) {
            c.temp_written[ins.dst.reg.index] |= ins.dst.mask;
        }
    }
    if (c.vs && slots > 128) {
        *reason = "the shader uses " + std::to_string(slots) + " instruction slots; vs_1_1 allows 128";
        return kInvalidCall;
    }
    // Alpha written before the phase does not count, since the phase cleared it: a shader that
    // writes only r0.a in its first phase and never touches r0 again is refused here.
    if (!c.vs && !c.temp_written[0]) {
        *reason = "the shader leaves its colour, r0, unwritten";
        return kInvalidCall;
    }
    reason->clear();
    return S_OK;
}

}  // namespace sm2
