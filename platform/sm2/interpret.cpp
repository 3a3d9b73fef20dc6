// The reference interpreter. Each instruction reads its sources through the swizzle and
// source modifier, computes all four components in single precision, and writes the
// components of the write mask after the result modifiers. Where the documentation gives
// an instruction's edge results by its code fragment (rcp and rsq of 0 give FLT_MAX, log
// of 0 gives -FLT_MAX, rsq and log take the absolute value) that fragment is followed, so
// nrm of a zero vector is zero rather than NaN.
#include <cfloat>
#include <cmath>
#include <memory>

#include "sm2_internal.h"

namespace sm2 {

namespace {

// 4194304 steps. Loops run at most 255 times each, but nested loops and calls multiply, so the run
// as a whole needs its own bound.
constexpr long kMaxSteps = 1 << 22;  // executed instructions before a run is given up

// Zero, infinities and NaN come back unchanged, the sign of zero included.
float half_round(float f) {
    // Round to the nearest value of s10e5 (10 explicit mantissa bits), keeping range
    // beyond it as infinity, as a partial-precision unit would.
    if (!std::isfinite(f) || f == 0) return f;
    int e;
    // frexp writes f as m * 2^e with |m| from 0.5 up to but not including 1, so 1.0 has e = 1 and
    // the test below for e > 16 means |f| >= 65536.
    std::frexp(f, &e);
    if (e > 16) return f > 0 ? INFINITY : -INFINITY;
    // The smallest normal half, 2^-14, has e = -13. Each step below costs one bit: e = -14 keeps
    // 9, e = -23 keeps 0.
    int bits = e < -13 ? 10 - (-13 - e) : 10;  // subnormal halves keep fewer bits
    // Too small for even the lowest subnormal bit. Multiplying by f keeps the sign of the zero.
    if (bits < 0) return 0.0f * f;
    // The scale moves the last kept bit to the units place. For 1.0005, e is 1 and the scale 1024;
    // 1024.512 rounds to 1025, and dividing back gives 1.0009766.
    float scale = std::ldexp(1.0f, bits + 1 - e);
    return std::nearbyint(f * scale) / scale;
}

// Negative zero compares equal to 0 as well, so it also gives positive FLT_MAX.
float rcp(float f) {
    if (f == 0) return FLT_MAX;
    return f == 1 ? 1 : 1 / f;
}

float rsq(float f) {
    f = std::fabs(f);
    if (f == 0) return FLT_MAX;
    return f == 1 ? 1 : 1 / std::sqrt(f);
}

float log2_abs(float f) {
    f = std::fabs(f);
    return f == 0 ? -FLT_MAX : std::log2(f);
}

// mova's rounding: to the nearest integer, halves away from zero. Values too large for any
// register (NaN included) become an index that reads zero.
int32_t address_of(float f) {
    // The comparison is negated on purpose: every ordering with NaN is false, so NaN takes this
    // branch too, and the int32_t cast below sees only values it can hold.
    if (!(std::fabs(f) < 1e6f)) return 1 << 20;
    // 2.5 becomes 3 and -2.5 becomes -3, while -2.4 becomes -2. The negative side is mirrored
    // because floor(f + 0.5) alone would turn -2.5 into -2.
    return int32_t(f < 0 ? -std::floor(-f + 0.5f) : std::floor(f + 0.5f));
}

float saturate(float f) {
    if (!(f > 0)) return 0;  // NaN saturates to 0
    return f < 1 ? f : 1;
}

// The program, inputs, outputs and reason are referred to, not copied, so all must outlive the
// Machine. run() loads the input registers but does not reset r, a0, aL or last_pad_, so each
// Machine serves for one run.
struct Machine {
    Machine(const Program& program, const Inputs& inputs, Outputs* outputs, std::string* why)
        : p(program),
          in(inputs),
          out(outputs),
          vs(program.version.is_vertex()),
          v11(vs && program.version.major == 1),
          ps1x(!vs && program.version.major == 1),
          ps14(ps1x && program.version.minor >= 4),
          reason(why) {}

    const Program& p;
    const Inputs& in;
    Outputs* out;
    // Members are initialised in the order they are declared, so vs must come before v11 and ps1x,
    // and ps1x before ps14, whose values are computed from them.
    bool vs;
    bool v11;   // vs_1_1
    bool ps1x;  // ps_1_1 to ps_1_4
    bool ps14;
    Vec4 r[kMaxTemps];
    bool p0[4] = {};                       // the predicate register of 2_x
    // write() takes the predicate from here rather than as an argument, so step must set it before
    // any case writes.
    const Instruction* current = nullptr;  // the instruction being run, for its predicate
    Vec4 v[16];
    Vec4 t[8];
    Vec4 c[256];
    int32_t i[16][4];
    bool b[16];
    int32_t a0[4] = {};
    int32_t aL = 0;
    std::vector<size_t> match;  // index of the matching else/endif/endloop/…; for label: itself
    std::string* reason;
    float pad[2] = {};  // the rows of a texm3x2 / texm3x3 matrix computed so far

    // Returns false so that a caller can stop and report in a single return statement.
    bool fail(const std::string& why) {
        *reason = why;
        return false;
    }

    // Gives what to add to the register number: 0 for a direct operand, aL for a loop-relative
    // one, otherwise the chosen component of a0. The result is 64 bits wide so that the sum in
    // reg_value cannot overflow.
    int64_t relative_offset(const Relative& rel) const {
        if (!rel.used) return 0;
        if (rel.reg.type == RegType::Loop) return aL;
        return a0[rel.component & 3];
    }

    // Reads never leave the register arrays: an index outside its file, and a register type
    // without a case here, give zero.
    Vec4 reg_value(Reg reg, int64_t offset) const {
        Vec4 zero;
        // Added in 64 bits. aL may lie anywhere in the int32_t range, and a sum that wrapped could
        // land on a valid register.
        int64_t index = int64_t(reg.index) + offset;
        switch (reg.type) {
        case RegType::Temp: return index >= 0 && index < kMaxTemps ? r[index] : zero;
        case RegType::Input:
            // The two colour inputs of ps_1_x are limited to 0..1 when read; v itself keeps the
            // value that was passed in.
            if (ps1x && index >= 0 && index < 2) return clamped(v[index], 0, 1);
            return index >= 0 && index < 16 ? v[index] : zero;
        case RegType::Const:
            // ps_1_x constants are in [-1, 1], whatever was set or defined.
            if (ps1x && index >= 0 && index < 256) return clamped(c[index], -1, 1);
            return index >= 0 && index < 256 ? c[index] : zero;  // out of range reads 0
        // Direct3D uses one register type number for both a# and t#, so the shader kind decides
        // which is meant; in a vertex shader this must not read t.
        case RegType::Texture: return !vs && index >= 0 && index < 8 ? t[index] : zero;
        default: return zero;
        }
    }

    // extra is added to the register number, which lets the matrix instructions read consecutive
    // rows from one operand. The swizzle is applied first and the modifier second.
    Vec4 read(const Src& s, int extra = 0) const {
        Vec4 raw = reg_value(s.reg, relative_offset(s.rel) + extra);
        Vec4 v;
        for (int k = 0; k < 4; k++) v[k] = raw[swizzle_component(s.swizzle, k)];
        for (int k = 0; k < 4; k++) {
            float x = v[k];
            switch (s.mod) {
            case SrcMod::None: break;
            case SrcMod::Neg: x = -x; break;
            case SrcMod::Bias: x = x - 0.5f; break;
            case SrcMod::BiasNeg: x = -(x - 0.5f); break;
            case SrcMod::Sign: x = 2 * x - 1; break;
            case SrcMod::SignNeg: x = -(2 * x - 1); break;
            case SrcMod::Comp: x = 1 - x; break;
            case SrcMod::X2: x = 2 * x; break;
            case SrcMod::X2Neg: x = -2 * x; break;
            // The divisor is the register's own z, or w for Dw, taken before the swizzle, so it
            // stays the same whichever components are selected.
            case SrcMod::Dz: x = x / raw[2]; break;
            case SrcMod::Dw: x = x / raw[3]; break;
            case SrcMod::Abs: x = std::fabs(x); break;
            case SrcMod::AbsNeg: x = -std::fabs(x); break;
            case SrcMod::Not: x = x == 0 ? 1.0f : 0.0f; break;
            }
            v[k] = x;
        }
        return v;
    }

    // The scalar a one-component instruction reads: the first component of its swizzle.
    float scalar(const Src& s) const { return read(s)[0]; }

    static Vec4 clamped(Vec4 x, float lo, float hi) {
        for (int k = 0; k < 4; k++) x[k] = std::fmin(std::fmax(x[k], lo), hi);  // NaN gives lo
        return x;
    }

    // The order is fixed: result shift, ps_1_x range, saturation, partial precision, then the
    // masked copy. produced names the components an instruction computes at all, so crs and sincos
    // leave the others as they were.
    void write(const Dst& d, Vec4 v, uint8_t produced = kMaskAll) {
        uint8_t mask = d.mask & produced;
        if (current && current->predicated) mask &= predicate_mask(current->predicate);
        // shift is a power of two exponent: 1 doubles, 2 makes _x4 and -1 halves.
        if (d.shift) {
            for (int k = 0; k < 4; k++) v[k] = std::ldexp(v[k], d.shift);
        }
        // Every ps_1_x result stays within the range of its registers.
        if (ps1x && !(d.mods & kSaturate)) v = clamped(v, -in.max_value_1x, in.max_value_1x);
        // Works on the local copy and on all four components; which of them count is decided at
        // the copy at the end. Saturation precedes the rounding, so half_round sees a value
        // already within 0..1.
        for (int k = 0; k < 4; k++) {
            if (d.mods & kSaturate) v[k] = saturate(v[k]);
            if ((d.mods & kPartialPrecision) && in.emulate_partial_precision) v[k] = half_round(v[k]);
        }
        // Stays null for a register outside its file or of a type that is not handled, and the
        // write is then dropped.
        Vec4* target = nullptr;
        uint32_t n = d.reg.index;
        switch (d.reg.type) {
        case RegType::Temp:
            if (n < kMaxTemps) target = &r[n];
            break;
        case RegType::RastOut:
            // The written flags are kept per register, not per component.
            if (n == kRastPosition) target = &out->pos, out->written_pos = 1;
            if (n == kRastFog) target = &out->fog;
            if (n == kRastPointSize) target = &out->point_size;
            break;
        case RegType::AttrOut:
            if (n < 2) target = &out->d[n], out->written_d |= 1u << n;
            break;
        case RegType::TexCrdOut:
            if (vs && n < 8) target = &out->t[n], out->written_t |= 1u << n;
            break;
        case RegType::ColorOut:
            if (n < 4) target = &out->color[n], out->written_color |= 1u << n;
            break;
        case RegType::DepthOut:
            // Depth is a single float and not a Vec4, so it takes v[0] and leaves before the
            // masked copy.
            out->depth = v[0];
            out->depth_written = true;
            return;
        case RegType::Addr:
            if (vs) {
                // vs_1_1's mov to a0.x rounds to the nearest, as mova does.
                for (int k = 0; k < 4; k++) {
                    // Address registers hold integers, so they cannot go through target; the mask
                    // is applied here instead.
                    if (mask & (1 << k)) a0[k] = address_of(v[k]);
                }
            } else if (n < 8) {
                // In a pixel shader the same type number means a t# register.
                target = &t[n];
            }
            break;
        default: break;
        }
        if (!target) return;
        for (int k = 0; k < 4; k++) {
            if (mask & (1 << k)) (*target)[k] = v[k];
        }
    }

    // The components a predicate lets through: p0 through its swizzle, negated by its !.
    uint8_t predicate_mask(const Src& pred) const {
        uint8_t m = 0;
        for (int k = 0; k < 4; k++) {
            bool on = p0[swizzle_component(pred.swizzle, k)];
            if (pred.mod == SrcMod::Not) on = !on;
            if (on) m |= uint8_t(1 << k);
        }
        return m;
    }
    // Flow control needs a single answer and takes the first lane: p0.y puts p0[1] in lane 0, so
    // that is the one tested.
    bool predicate_true(const Src& pred) const { return predicate_mask(pred) & 1; }

    // Ordinary float comparison: with a NaN on either side only Ne is true. A comparison code
    // outside the six is never true.
    static bool compare(Comparison c, float a, float b) {
        switch (c) {
        case Comparison::Gt: return a > b;
        case Comparison::Eq: return a == b;
        case Comparison::Ge: return a >= b;
        case Comparison::Lt: return a < b;
        case Comparison::Ne: return a != b;
        case Comparison::Le: return a <= b;
        default: return false;
        }
    }

    static Vec4 splat(float f) { return Vec4{{f, f, f, f}}; }

    static float dot(const Vec4& x, const Vec4& y, int n) {
        float s = 0;
        for (int k = 0; k < n; k++) s += x[k] * y[k];
        return s;
    }

    // Pairs each block opener with its closer so flow control can jump.
    bool link_blocks() {
        // For an if at 2, else at 5 and endif at 8 the result is match[2] = 5, match[5] = 8 and
        // match[8] = 5. Without the else, match[2] is 8.
        match.assign(p.instructions.size(), 0);
        std::vector<size_t> open;
        for (size_t k = 0; k < p.instructions.size(); k++) {
            Opcode op = p.instructions[k].op;
            if (op == Opcode::If || op == Opcode::Ifc || op == Opcode::Loop || op == Opcode::Rep) open.push_back(k);
            if (op == Opcode::Else) {
                if (open.empty()) return fail("else without if");
                match[open.back()] = k;
                // The else takes the place of its if on the stack, so the endif is paired with the
                // else, and a false if lands on the else part.
                open.back() = k;
            }
            if (op == Opcode::Endif || op == Opcode::Endloop || op == Opcode::Endrep) {
                if (open.empty()) return fail("unbalanced flow control");
                match[open.back()] = k;
                match[k] = open.back();
                open.pop_back();
            }
        }
        if (!open.empty()) return fail("unbalanced flow control");
        return true;
    }

    // Scans the whole program at each call; the first label with the number wins, and SIZE_MAX
    // means there is none.
    size_t find_label(uint32_t n) const {
        for (size_t k = 0; k < p.instructions.size(); k++) {
            const Instruction& ins = p.instructions[k];
            if (ins.op == Opcode::Label && ins.src[0].reg.index == n) return k;
        }
        return SIZE_MAX;
    }

    // One per running loop or rep, innermost last. It is pushed at the start and popped by the
    // closing instruction or a break; saved_aL gives the enclosing loop its counter back.
    struct Frame {
        size_t start;  // the loop/rep instruction
        int32_t left;  // iterations still to run after this one
        int32_t step;
        int32_t saved_aL;
    };

    // Loads the inputs, lets the shader's own definitions override them, pairs the blocks and then
    // steps until the program ends, kills the pixel or fails. Returning false means that reason
    // has been set.
    bool run() {
        for (int k = 0; k < 256; k++) c[k] = in.c[k];
        for (int k = 0; k < 16; k++) v[k] = in.v[k];
        for (int k = 0; k < 8; k++) t[k] = in.t[k];
        for (int k = 0; k < 16; k++) {
            for (int j = 0; j < 4; j++) i[k][j] = in.i[k][j];
            b[k] = in.b[k];
        }
        // Definitions take effect before the first instruction, wherever they stand. They come
        // after the copies above, so a def wins over a constant set by the caller; step later
        // passes over them.
        for (const Instruction& ins : p.instructions) {
            // Read for every instruction, but used only where the opcode gives it a meaning, and
            // checked against the size of the file it indexes.
            uint32_t n = ins.dst.reg.index;
            if (ins.op == Opcode::Def && n < 256) {
                for (int k = 0; k < 4; k++) c[n][k] = ins.def_float(k);
            } else if (ins.op == Opcode::Defi && n < 16) {
                for (int k = 0; k < 4; k++) i[n][k] = ins.def_int(k);
            } else if (ins.op == Opcode::Defb && n < 16) {
                b[n] = ins.def_bool();
            } else if (ins.op == Opcode::Dcl && (ins.dst.mods & kPartialPrecision) && in.emulate_partial_precision) {
                // dcl_pp: the input arrives at partial precision.
                Vec4* input = ins.dst.reg.type == RegType::Texture && n < 8  ? &t[n]
                              : ins.dst.reg.type == RegType::Input && n < 16 ? &v[n]
                                                                             : nullptr;
                if (input) {
                    for (int k = 0; k < 4; k++) (*input)[k] = half_round((*input)[k]);
                }
            }
        }
        // Must come before the first step: branches and loops jump through match.
        if (!link_blocks()) return false;
        std::vector<Frame> loops;
        std::vector<size_t> calls;
        long steps = 0;
        size_t pc = 0;
        while (pc < p.instructions.size()) {
            // Counts executed instructions, dcl and def included, not lines of the program.
            if (++steps > kMaxSteps) return fail("the program runs too long");
            const Instruction& ins = p.instructions[pc];
            // The default is to go on in sequence; step changes next only to jump.
            size_t next = pc + 1;
            if (!step(ins, pc, &next, loops, calls)) return false;
            // A killed pixel ends the run at once and counts as success. What was written before
            // stays in out, but the copy of r0 below no longer happens.
            if (out->killed) return true;
            pc = next;
        }
        // ps_1_x has no colour output register: whatever r0 holds at the end is the colour.
        if (ps1x) {
            out->color[0] = r[0];
            out->written_color |= 1;
        }
        return true;
    }

    // ps_1_x declares no samplers, so the texture type is passed as Unknown and the bias as 0.
    // Without a sample callback the result is opaque black.
    Vec4 sample(uint32_t stage, const Vec4& coord) const {
        if (!in.sample) return Vec4{{0, 0, 0, 1}};
        return in.sample(stage, TextureType::Unknown, coord, 0);
    }

    // The texture instructions of ps_1_x. A t# register's texture coordinate is in.t: the
    // instructions of ps_1_1 to ps_1_3 overwrite the register, never the coordinate.
    bool texture_1x(const Instruction& ins) {
        // The destination number is also the number of the texture stage and coordinate set; & 7
        // keeps it within the eight of each.
        const uint32_t m = ins.dst.reg.index & 7;
        const Vec4 coord = in.t[m];
        // One row of a matrix product: the xyz of this stage's coordinate dotted with the source
        // value.
        auto row = [&](const Vec4& n) { return coord[0] * n[0] + coord[1] * n[1] + coord[2] * n[2]; };
        switch (ins.op) {
        case Opcode::Tex:
            // In ps_1_4 the coordinate comes from the source operand, and the destination still
            // names the stage: texld r3, t0 samples stage 3 at t0.
            if (ps14) {
                write(ins.dst, sample(m, read(ins.src[0])));
            } else {
                Vec4 c = coord;
                // Projection is a setting of the stage here, not a flag of the instruction.
                if (in.stage[m].projected) {
                    for (int k = 0; k < 3; k++) c[k] /= c[3];
                }
                write(ins.dst, sample(m, c));
            }
            return true;
        case Opcode::Texcoord:
            if (ps14) {
                write(ins.dst, read(ins.src[0]));
            } else {
                write(ins.dst, Vec4{{saturate(coord[0]), saturate(coord[1]), saturate(coord[2]), 1}});
            }
            return true;
        case Opcode::Texbem:
        case Opcode::Texbeml: {
            Vec4 n = read(ins.src[0]);
            const Inputs::Stage& st = in.stage[m];
            Vec4 c = coord;
            // The bump matrix is used by columns: entries 0 and 2 feed u, entries 1 and 3 feed v.
            // With {0.5, 0, 0, 0.5} and an offset of (0.2, 0.4), u grows by 0.1 and v by 0.2.
            c[0] = coord[0] + st.bump[0] * n[0] + st.bump[2] * n[1];
            c[1] = coord[1] + st.bump[1] * n[0] + st.bump[3] * n[1];
            Vec4 color = sample(m, c);
            if (ins.op == Opcode::Texbeml) {
                // The third component of the bump value sets the luminance, which scales all four
                // colour components, alpha included.
                float l = n[2] * st.lscale + st.loffset;
                for (int k = 0; k < 4; k++) color[k] *= l;
            }
            write(ins.dst, color);
            return true;
        }
        case Opcode::Texreg2ar:
        case Opcode::Texreg2gb:
        case Opcode::Texreg2rgb: {
            Vec4 n = read(ins.src[0]);
            // The letters name the source components used as coordinates: ar takes w and x, gb
            // takes y and z, rgb takes x, y and z.
            Vec4 c = ins.op == Opcode::Texreg2ar   ? Vec4{{n[3], n[0], 0, 1}}
                     : ins.op == Opcode::Texreg2gb ? Vec4{{n[1], n[2], 0, 1}}
                                                   : Vec4{{n[0], n[1], n[2], 1}};
            write(ins.dst, sample(m, c));
            return true;
        }
        // Nothing is written to a register: the row waits in pad until texm3x2tex or texm3x2depth
        // adds the second one.
        case Opcode::Texm3x2pad: pad[0] = row(read(ins.src[0])); return true;
        case Opcode::Texm3x3pad: {
            // The first of the pair is the one whose next instruction is the second.
            bool first = !(ins.dst.reg.index > 0 && last_pad_ == ins.dst.reg.index - 1);
            // For pads on t1 and then t2, the first finds no pad pending, fills pad[0] and records
            // 1. The second sees 1 == 2 - 1, fills pad[1] and clears the record.
            pad[first ? 0 : 1] = row(read(ins.src[0]));
            last_pad_ = first ? ins.dst.reg.index : UINT32_MAX;
            return true;
        }
        case Opcode::Texm3x2tex: write(ins.dst, sample(m, Vec4{{pad[0], row(read(ins.src[0])), 0, 1}})); return true;
        case Opcode::Texm3x2depth: {
            // pad[0] is the numerator from the first row and this row the denominator. A zero
            // denominator gives the far depth 1 instead of a division.
            float z = pad[0], w = row(read(ins.src[0]));
            out->depth = w == 0 ? 1.0f : saturate(z / w);
            out->depth_written = true;
            return true;
        }
        case Opcode::Texm3x3:
        case Opcode::Texm3x3tex:
        case Opcode::Texm3x3spec:
        case Opcode::Texm3x3vspec: {
            // The matrix is complete, so the next texm3x3pad must begin a new one.
            last_pad_ = UINT32_MAX;
            Vec4 n{{pad[0], pad[1], row(read(ins.src[0])), 1}};
            if (ins.op == Opcode::Texm3x3) {
                write(ins.dst, n);
                return true;
            }
            if (ins.op == Opcode::Texm3x3tex) {
                write(ins.dst, sample(m, n));
                return true;
            }
            // The eye ray: a constant, or the q of the three rows' coordinates.
            Vec4 e = ins.op == Opcode::Texm3x3spec ? read(ins.src[1])
                                                   : Vec4{{in.t[(m - 2) & 7][3], in.t[(m - 1) & 7][3], coord[3], 0}};
            // Reflects e about n without needing n normalised, hence the division by n.n. For n =
            // (0, 0, 2) and e = (0, 1, 1), ne is 2 and nn is 4, which gives (0, -1, 1).
            float ne = dot(n, e, 3), nn = dot(n, n, 3);
            Vec4 reflected{{0, 0, 0, 1}};
            for (int k = 0; k < 3; k++) reflected[k] = 2 * n[k] * ne / nn - e[k];
            write(ins.dst, sample(m, reflected));
            return true;
        }
        case Opcode::Texdp3tex:
        case Opcode::Texdp3: {
            float u = row(read(ins.src[0]));
            write(ins.dst, ins.op == Opcode::Texdp3 ? splat(u) : sample(m, Vec4{{u, 0, 0, 1}}));
            return true;
        }
        case Opcode::Texdepth: {
            // texdepth works on r5 by definition, x over y, whatever the operand says.
            float z = r[5][0], w = r[5][1];
            out->depth = w == 0 ? 1.0f : saturate(z / w);
            out->depth_written = true;
            return true;
        }
        default: break;
        }
        return fail("the interpreter does not run this texture instruction");
    }
    // The destination number of a texm3x3pad still waiting for its second, or UINT32_MAX when none
    // is pending.
    uint32_t last_pad_ = UINT32_MAX;

    // Runs one instruction. next already points at the following one, so cases without a jump
    // leave it alone; false comes from fail, with the reason set.
    bool step(const Instruction& ins, size_t pc, size_t* next, std::vector<Frame>& loops, std::vector<size_t>& calls) {
        const Src* s = ins.src;
        auto src = [&](int k) { return read(s[k]); };
        current = &ins;
        switch (ins.op) {
        case Opcode::Nop:
        case Opcode::Dcl:
        case Opcode::Def:
        case Opcode::Defi:
        case Opcode::Defb:
        case Opcode::Phase:
        case Opcode::Endif: return true;
        case Opcode::Mov: write(ins.dst, src(0)); return true;
        // The same as mov here: the rounding belongs to the destination and happens in write()
        // when that is an address register.
        case Opcode::Mova: write(ins.dst, src(0)); return true;
        case Opcode::Add:
        case Opcode::Sub:
        case Opcode::Mul:
        case Opcode::Min:
        case Opcode::Max:
        case Opcode::Slt:
        case Opcode::Sge: {
            // All sources are read into locals before the write, so the destination may also be a
            // source, as in add r0, r0.yxzw, c0.
            Vec4 x = src(0), y = src(1), v;
            for (int k = 0; k < 4; k++) {
                switch (ins.op) {
                case Opcode::Add: v[k] = x[k] + y[k]; break;
                case Opcode::Sub: v[k] = x[k] - y[k]; break;
                case Opcode::Mul: v[k] = x[k] * y[k]; break;
                // When either value is NaN the comparison is false and the second operand is
                // taken; max below behaves the same way.
                case Opcode::Min: v[k] = x[k] < y[k] ? x[k] : y[k]; break;
                case Opcode::Max: v[k] = x[k] >= y[k] ? x[k] : y[k]; break;
                case Opcode::Slt: v[k] = x[k] < y[k] ? 1.0f : 0.0f; break;
                default: v[k] = x[k] >= y[k] ? 1.0f : 0.0f; break;
                }
            }
            write(ins.dst, v);
            return true;
        }
        case Opcode::Mad:
        case Opcode::Lrp:
        case Opcode::Cmp: {
            Vec4 x = src(0), y = src(1), z = src(2), v;
            // With factor 0.25, y = 8 and z = 4, lrp gives 0.25 * 4 + 4 = 5. cmp picks per
            // component; -0.0 counts as >= 0, and NaN takes z.
            for (int k = 0; k < 4; k++) {
                if (ins.op == Opcode::Mad) v[k] = x[k] * y[k] + z[k];
                if (ins.op == Opcode::Lrp) v[k] = x[k] * (y[k] - z[k]) + z[k];
                if (ins.op == Opcode::Cmp) v[k] = x[k] >= 0 ? y[k] : z[k];
            }
            write(ins.dst, v);
            return true;
        }
        case Opcode::Rcp: write(ins.dst, splat(rcp(scalar(s[0])))); return true;
        case Opcode::Rsq: write(ins.dst, splat(rsq(scalar(s[0])))); return true;
        case Opcode::Expp:
            // In vs_1_1 expp returns parts: for 2.5 these are 2^2 = 4, the fraction 0.5, the full
            // result 5.657, and 1. Later versions fall through and behave like exp.
            if (v11) {
                float x = scalar(s[0]), whole = std::floor(x);
                write(ins.dst, Vec4{{std::exp2(whole), x - whole, std::exp2(x), 1}});
                return true;
            }
            [[fallthrough]];
        case Opcode::Exp: write(ins.dst, splat(std::exp2(scalar(s[0])))); return true;
        case Opcode::Logp:
            if (v11) {
                float x = std::fabs(scalar(s[0]));
                // Zero is handled apart, as its logarithm is minus infinity and the mantissa could
                // not be worked out from that.
                if (x == 0) {
                    write(ins.dst, Vec4{{-FLT_MAX, 1, -FLT_MAX, 1}});
                } else {
                    // Splits x into exponent and mantissa: 12 gives e = 3, mantissa 12 / 8 = 1.5
                    // and the full logarithm 3.585.
                    float e = std::floor(std::log2(x));
                    write(ins.dst, Vec4{{e, x / std::exp2(e), std::log2(x), 1}});
                }
                return true;
            }
            [[fallthrough]];
        case Opcode::Log: write(ins.dst, splat(log2_abs(scalar(s[0])))); return true;
        // The base is taken as its absolute value, so a negative base with a fractional exponent
        // does not give NaN.
        case Opcode::Pow: write(ins.dst, splat(std::pow(std::fabs(scalar(s[0])), scalar(s[1])))); return true;
        case Opcode::Frc: {
            Vec4 x = src(0), v;
            // floor rounds down, so the result is not negative for negative input either: -1.25
            // gives 0.75.
            for (int k = 0; k < 4; k++) v[k] = x[k] - std::floor(x[k]);
            write(ins.dst, v);
            return true;
        }
        case Opcode::Abs: {
            Vec4 x = src(0), v;
            for (int k = 0; k < 4; k++) v[k] = std::fabs(x[k]);
            write(ins.dst, v);
            return true;
        }
        case Opcode::Sgn: {
            Vec4 x = src(0), v;
            for (int k = 0; k < 4; k++) v[k] = x[k] < 0 ? -1.0f : x[k] > 0 ? 1.0f : 0.0f;
            write(ins.dst, v);
            return true;
        }
        case Opcode::Dp3: write(ins.dst, splat(dot(src(0), src(1), 3))); return true;
        case Opcode::Dp4: write(ins.dst, splat(dot(src(0), src(1), 4))); return true;
        case Opcode::Dp2add: {
            Vec4 x = src(0), y = src(1);
            // The third operand is a scalar, read through the first lane of its swizzle and added
            // to the two-component dot product.
            write(ins.dst, splat(x[0] * y[0] + x[1] * y[1] + scalar(s[2])));
            return true;
        }
        case Opcode::Nrm: {
            Vec4 x = src(0), v;
            // The length comes from xyz, yet w is scaled too: (3, 0, 4, 10) has scale 1/5 and
            // becomes (0.6, 0, 0.8, 2).
            float scale = rsq(dot(x, x, 3));
            for (int k = 0; k < 4; k++) v[k] = x[k] * scale;
            write(ins.dst, v);
            return true;
        }
        case Opcode::Crs: {
            Vec4 x = src(0), y = src(1), v;
            v[0] = x[1] * y[2] - x[2] * y[1];
            v[1] = x[2] * y[0] - x[0] * y[2];
            v[2] = x[0] * y[1] - x[1] * y[0];
            write(ins.dst, v, kMaskX | kMaskY | kMaskZ);
            return true;
        }
        case Opcode::Sincos: {
            float a = scalar(s[0]);
            Vec4 v;
            v[0] = std::cos(a);
            v[1] = std::sin(a);
            write(ins.dst, v, kMaskX | kMaskY);  // z is left as it was (undefined in Direct3D)
            return true;
        }
        case Opcode::Lit: {
            Vec4 x = src(0), v{{1, 0, 0, 1}};
            // The specular exponent is held within the range of an 8.8 fixed-point number before
            // pow sees it.
            float power = std::fmin(std::fmax(x[3], -127.9961f), 127.9961f);
            // A surface facing away, x <= 0, gets neither diffuse nor specular. The specular term
            // also needs y > 0, which keeps pow away from a zero or negative base.
            if (x[0] > 0) {
                v[1] = x[0];
                if (x[1] > 0) v[2] = std::pow(x[1], power);
            }
            write(ins.dst, v);
            return true;
        }
        case Opcode::Dst: {
            Vec4 x = src(0), y = src(1);
            // Builds a distance vector: from (_, d*d, d*d, _) and (_, 1/d, _, 1/d) it makes (1, d,
            // d*d, 1/d).
            write(ins.dst, Vec4{{1, x[1] * y[1], x[2], y[3]}});
            return true;
        }
        case Opcode::M4x4:
        case Opcode::M4x3:
        case Opcode::M3x4:
        case Opcode::M3x3:
        case Opcode::M3x2: {
            // The first digit of the name is the vector size and the second the number of rows:
            // m4x3 makes three dot products of four components.
            int n = ins.op == Opcode::M4x4 || ins.op == Opcode::M4x3 ? 4 : 3;
            int rows = ins.op == Opcode::M4x4 || ins.op == Opcode::M3x4 ? 4 : ins.op == Opcode::M3x2 ? 2 : 3;
            Vec4 x = src(0), v;
            // Row k is the register k places after the one named in the operand. x was read
            // beforehand, and v is written only when all rows are done.
            for (int row = 0; row < rows; row++) v[row] = dot(x, read(s[1], row), n);
            // Only as many components as there are rows are produced: 3 rows give mask 7, so w
            // keeps its value.
            write(ins.dst, v, uint8_t((1 << rows) - 1));
            return true;
        }
        case Opcode::Cnd: {
            Vec4 x = src(0), y = src(1), z = src(2), v;
            // Before ps_1_4 one value decides for all components, the first lane of the condition;
            // with r0.a that lane holds alpha. The test is strict, so exactly 0.5 picks z.
            for (int k = 0; k < 4; k++) v[k] = (ps14 ? x[k] : x[0]) > 0.5f ? y[k] : z[k];
            write(ins.dst, v);
            return true;
        }
        case Opcode::Bem: {
            Vec4 x = src(0), y = src(1), v = x;
            // As with texbem, the destination number selects the stage whose bump matrix is used.
            const float* m = in.stage[ins.dst.reg.index & 7].bump;
            v[0] = x[0] + m[0] * y[0] + m[2] * y[1];
            v[1] = x[1] + m[1] * y[0] + m[3] * y[1];
            write(ins.dst, v, kMaskX | kMaskY);
            return true;
        }
        case Opcode::Setp: {
            Vec4 x = src(0), y = src(1);
            for (int k = 0; k < 4; k++) {
                // p0 holds bools and is not reached through write(), so the write mask and the
                // instruction's own predicate are applied here.
                if ((ins.dst.mask & (1 << k)) && (!ins.predicated || (predicate_mask(ins.predicate) & (1 << k))))
                    p0[k] = compare(ins.comparison(), x[k], y[k]);
            }
            return true;
        }
        case Opcode::Texldd:
            // The sampler model has no level of detail but texldb's bias: the gradients,
            // which choose the level, are read and left unused.
        case Opcode::Tex:
            // ps_1_x has its own addressing rules for tex; later versions fall through the list
            // below to the common sampling code.
            if (ps1x) return texture_1x(ins);
            [[fallthrough]];
        case Opcode::Texcoord:
        case Opcode::Texbem:
        case Opcode::Texbeml:
        case Opcode::Texreg2ar:
        case Opcode::Texreg2gb:
        case Opcode::Texreg2rgb:
        case Opcode::Texm3x2pad:
        case Opcode::Texm3x2tex:
        case Opcode::Texm3x2depth:
        case Opcode::Texm3x3pad:
        case Opcode::Texm3x3tex:
        case Opcode::Texm3x3spec:
        case Opcode::Texm3x3vspec:
        case Opcode::Texm3x3:
        case Opcode::Texdp3tex:
        case Opcode::Texdp3:
        case Opcode::Texdepth:
            // The opcodes in the list above belong to ps_1_x; only tex and texldd go on from here.
            if (ins.op != Opcode::Tex && ins.op != Opcode::Texldd) return texture_1x(ins);
            {
            Vec4 coord = read(Src{s[0].reg, kNoSwizzle, SrcMod::None, {}});
            float bias = 0;
            // For texldp, (2, 4, 0, 2) is sampled at (1, 2, 0). w is saved in a local, and
            // coord[3] itself is not divided.
            if (ins.control & kTexProject) {
                float w = coord[3];
                for (int k = 0; k < 3; k++) coord[k] /= w;
            } else if ((ins.control & kTexBias) && ins.op == Opcode::Tex) {
                // texldb carries its level bias in w of the coordinate.
                bias = coord[3];
            }
            TextureType type = TextureType::Unknown;
            // The texture type comes from the sampler's dcl, looked up at each sample. It stays
            // Unknown without one, and the last declaration counts if there are several.
            for (const Instruction& d : p.instructions) {
                if (d.op == Opcode::Dcl && d.dst.reg.type == RegType::Sampler && d.dst.reg.index == s[1].reg.index) {
                    type = d.decl.texture;
                }
            }
            Vec4 color{{0, 0, 0, 1}};
            if (in.sample) color = in.sample(s[1].reg.index, type, coord, bias);
            write(ins.dst, color);
            return true;
            }
        // The register tested is in the destination slot, though it is read and not written.
        // Killing just sets a flag; run() stops after this step.
        case Opcode::Texkill: {
            if (ps1x) {
                // The first models test x, y and z; a t# names its texture coordinate.
                Vec4 x = ins.dst.reg.type == RegType::Texture ? in.t[ins.dst.reg.index & 7] : reg_value(ins.dst.reg, 0);
                if (x[0] < 0 || x[1] < 0 || x[2] < 0) out->killed = true;
                return true;
            }
            Vec4 x = reg_value(ins.dst.reg, 0);
            // From ps_2_0 on, all four components count (ps_1_x tested only xyz); a predicate
            // leaves out the components it is off for.
            uint8_t tested = ins.predicated ? predicate_mask(ins.predicate) : uint8_t(kMaskAll);
            for (int k = 0; k < 4; k++)
                if ((tested & (1 << k)) && x[k] < 0) out->killed = true;
            return true;
        }
        // Static flow control.
        case Opcode::If: {
            // The condition is either the predicate register or a bool constant; & 15 keeps the
            // latter within its sixteen.
            bool taken = s[0].reg.type == RegType::Predicate ? predicate_true(s[0]) : b[s[0].reg.index & 15];
            // match leads to the else if there is one, otherwise to the endif. One past it is the
            // first instruction of the else part or the one after the block.
            if (!taken) *next = match[pc] + 1;
            return true;
        }
        case Opcode::Ifc:
            if (!compare(ins.comparison(), scalar(s[0]), scalar(s[1]))) *next = match[pc] + 1;
            return true;
        case Opcode::Break:
        case Opcode::Breakc:
        case Opcode::Breakp: {
            bool taken = ins.op == Opcode::Break    ? true
                         : ins.op == Opcode::Breakp ? predicate_true(s[0])
                                                    : compare(ins.comparison(), scalar(s[0]), scalar(s[1]));
            if (!taken) return true;
            if (loops.empty()) return fail("break outside a loop");
            // Copied before pop_back, since a reference would dangle and the frame is still needed
            // for the jump.
            const Frame f = loops.back();
            loops.pop_back();
            // rep does not touch aL, so only a real loop has a value to give back.
            if (p.instructions[f.start].op == Opcode::Loop) aL = f.saved_aL;
            *next = match[f.start] + 1;
            return true;
        }
        case Opcode::Else: *next = match[pc] + 1; return true;  // the then-part ran: skip to endif
        case Opcode::Rep:
        case Opcode::Loop: {
            // loop names aL first and its integer constant second, while rep has the constant
            // alone.
            const int32_t* iv = i[s[ins.op == Opcode::Loop ? 1 : 0].reg.index & 15];
            // The constant's x is the iteration count, capped at 255. Zero or less skips the body
            // altogether.
            int32_t count = std::min(iv[0], 255);
            if (count <= 0) {
                *next = match[pc] + 1;
                return true;
            }
            // The frame must take the old aL before the next line replaces it. With i0 = (3, 10,
            // 2), left starts at 2 and aL runs through 10, 12 and 14.
            loops.push_back(Frame{pc, count - 1, iv[2], aL});
            if (ins.op == Opcode::Loop) aL = iv[1];
            return true;
        }
        case Opcode::Endloop:
        case Opcode::Endrep: {
            if (loops.empty()) return fail("end of a loop that is not running");
            Frame& f = loops.back();
            // Goes back to the instruction after the loop's start, so the start is not run again
            // and no second frame is pushed.
            if (f.left > 0) {
                f.left--;
                if (ins.op == Opcode::Endloop) aL = int32_t(uint32_t(aL) + uint32_t(f.step));  // wraps, never traps
                *next = f.start + 1;
            } else {
                // The last round is over: the outer loop's aL returns, and execution goes on
                // behind the closing instruction.
                if (ins.op == Opcode::Endloop) aL = f.saved_aL;
                loops.pop_back();
            }
            return true;
        }
        case Opcode::Call:
        case Opcode::Callnz: {
            // The condition is the second source, the label the first. A call not taken simply
            // goes on with the next instruction.
            if (ins.op == Opcode::Callnz &&
                !(s[1].reg.type == RegType::Predicate ? predicate_true(s[1]) : b[s[1].reg.index & 15]))
                return true;
            size_t target = find_label(s[0].reg.index);
            if (target == SIZE_MAX) return fail("call of an undefined label");
            // The limit also ends recursion, which would otherwise add a return address with each
            // call.
            if (calls.size() >= 16) return fail("calls nest too deeply");
            calls.push_back(pc + 1);
            *next = target + 1;
            return true;
        }
        case Opcode::Ret:
            if (calls.empty()) {
                *next = p.instructions.size();  // the main program's ret ends the run
            } else {
                *next = calls.back();
                calls.pop_back();
            }
            return true;
        case Opcode::Label:
            // Falling into a subroutine ends the main program.
            if (calls.empty()) *next = p.instructions.size();
            return true;
        default: break;
        }
        // opcode_info may know no entry for the opcode, so the name has a fallback.
        const OpcodeInfo* info = opcode_info(ins.op);
        return fail(std::string("the interpreter does not run ") + (info ? info->name : "this opcode"));
    }
};

}  // namespace

// out must not be null, though reason may be. The version is checked before out is reset, so a
// refused program leaves the caller's outputs alone, while a run that fails later may leave them
// partly filled.
bool execute(const Program& program, const Inputs& in, Outputs* out, std::string* reason) {
    std::string scratch;
    if (!reason) reason = &scratch;
    const Version& v = program.version;
    if (!(v == kVS_2_0) && !(v == kPS_2_0) && v.major != 1 && !(v.major == 2 && v.minor == 1)) {
        *reason = "the interpreter runs vs_1_1, ps_1_1 to ps_1_4, vs_2_0, ps_2_0, vs_2_x and ps_2_x only";
        return false;
    }
    *out = Outputs{};
    // The constant registers alone take 256 vectors of four floats, 4 KB, so the Machine is put on
    // the heap rather than on the caller's stack.
    auto m = std::make_unique<Machine>(program, in, out, reason);
    return m->run();
}

}  // namespace sm2
