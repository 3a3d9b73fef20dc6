// The vs_2_0, ps_2_0, vs_2_x and ps_2_x rules: what CreateVertexShader and CreatePixelShader
// accept, 2_x code within the caps of the device. The
// stream is decoded first (structure, bounds, end token), then each instruction is checked
// against its version: opcode, register files and ranges, operand kinds, modifiers, masks
// and swizzles, declarations, flow-control nesting, slot limits and dependent reads. The
// first broken rule is the reason.
#include <algorithm>
#include <cstdio>

#include "sm2_internal.h"

namespace sm2 {

// Gives how many registers of a type a version has, numbered from 0, and 0 when the version lacks
// the type, which check_range reports as a different error from an index that is too high. Types
// without a case count as missing. The integer, boolean and label files exist for pixel shaders
// only in 2_x: i0 passes in ps_2_x and is refused in ps_2_0.
uint32_t register_count(RegType type, const Version& v) {
    bool vs = v.is_vertex();
    bool x = v.major == 2 && v.minor == 1;
    switch (type) {
    case RegType::Temp: return x ? kMaxTemps : kTemps20;  // a 2_x device's caps narrow it
    case RegType::Predicate: return x ? 1 : 0;
    case RegType::Input: return vs ? 16 : 2;
    case RegType::Const: return vs ? kVsConsts20 : kPsConsts20;
    // Address and texture registers share one type number in the token format, so the shader type
    // decides which is meant. This is why there is no separate case for RegType::Texture.
    case RegType::Addr: return vs ? 1 : 8;  // a0, or t0-t7 in a pixel shader
    case RegType::RastOut: return vs ? 3 : 0;
    case RegType::AttrOut: return vs ? 2 : 0;
    case RegType::TexCrdOut: return vs ? 8 : 0;
    case RegType::ConstInt: return vs || x ? 16 : 0;
    case RegType::ConstBool: return vs || x ? 16 : 0;
    case RegType::Loop: return vs ? 1 : 0;
    case RegType::Label: return vs || x ? 16 : 0;
    case RegType::ColorOut: return vs ? 0 : 4;
    case RegType::DepthOut: return vs ? 0 : 1;
    case RegType::Sampler: return vs ? 0 : kSamplers20;
    default: return 0;
    }
}

namespace {

// The state of one validation run and the checks that several opcodes share. Each check returns
// true, or writes the reason through fail() and returns false, after which the caller must stop at
// once so that a later check does not replace the first reason. It holds references to the program
// and its version, so both must outlive it. validate() fills the leading fields by position, so
// their order matters.
struct Checker {
    const Program& p;
    const Version& v;
    std::string* reason;
    size_t at = 0;  // the instruction being checked
    bool vs;
    const Caps2x* x = nullptr;  // the device's caps for 2_x code; null for 2_0
    // Temps that may be used: 12 for 2_0, replaced by the clamped device value for 2_x code.
    int temps = kTemps20;

    // False for 2_0 code whatever the bit, because x is null there. The optional 2_x features are
    // therefore off in 2_0 without a version test at each use.
    bool has(uint32_t bit) const { return x && (x->caps & bit); }
    // The flag sits at a different bit for each shader type: bit 0 for vertex, bit 2 for pixel.
    // Bit 0 of the pixel caps means arbitrary swizzles, so testing the wrong constant would read
    // another feature.
    bool predication() const { return has(vs ? kVs2xPredication : kPs2xPredication); }

    // Returns false in every case, so a check can end with `return fail(...)`. validate() calls it
    // as `return c.fail(...), kInvalidCall`, where the comma runs it for the message and yields
    // the error code. It indexes the instruction list with `at`, so it needs a valid current
    // instruction; the checks on the whole program after the loop write the reason directly.
    bool fail(const std::string& what) {
        const Instruction& ins = p.instructions[at];
        const OpcodeInfo* info = opcode_info(ins.op);
        char where[96];
        // The instruction number shown counts from 1, while the token number is the index in the
        // stream, where 0 is the version token.
        std::snprintf(where, sizeof where, "instruction %zu (%s, token %u): ", at + 1, info ? info->name : "?",
                      ins.offset);
        *reason = where + what;
        return false;
    }
    std::string name(Reg r) const { return register_name(r.type, r.index, v); }

    bool check_range(Reg r) {
        uint32_t count = register_count(r.type, v);
        if (count == 0)
            return fail("register type " + std::to_string(int(r.type)) + " is not available in " + v.name());
        // The register count for temps in 2_x is the ceiling of 32, so the device's own number is
        // compared as well. With caps of 22 temps, r22 passes the first test (22 < 32) and fails
        // the second (22 >= 22).
        if (r.index >= count || (r.type == RegType::Temp && r.index >= uint32_t(temps))) {
            return fail(name(r) + " is out of range in " + v.name());
        }
        return true;
    }

    // Checks the address part of an operand; the base index has already been through check_range
    // in check_src. Only the register forms are judged, since the value of a0 or aL is known only
    // when the shader runs.
    bool check_relative(const Relative& rel, Reg base) {
        if (!rel.used) return true;
        if (!vs) return fail("relative addressing is not available in " + v.name());
        if (base.type != RegType::Const) return fail("only constant registers can be addressed relatively");
        if (rel.reg.type != RegType::Addr && rel.reg.type != RegType::Loop) {
            return fail("relative addressing must use a0 or aL");
        }
        if (rel.reg.type == RegType::Loop && rel.component != 0) return fail("aL has only an x component");
        return check_range(rel.reg);
    }

    // A source of an arithmetic or texture instruction.
    bool check_src(const Src& s) {
        // The range comes first, so that a register type the version lacks is reported as such.
        // Callers also rely on it: once this check passes, the index is small enough to be used as
        // a bit number in the declaration masks.
        if (!check_range(s.reg)) return false;
        RegType t = s.reg.type;
        // Samplers, i#, b#, p0, labels and output registers are not values an arithmetic
        // instruction can read; those that are legal operands somewhere go through check_plain or
        // check_predicate instead.
        bool readable =
            vs ? (t == RegType::Temp || t == RegType::Input || t == RegType::Const)
               : (t == RegType::Temp || t == RegType::Input || t == RegType::Const || t == RegType::Texture);
        if (!readable) return fail(name(s.reg) + " cannot be read here");
        if (s.mod != SrcMod::None && s.mod != SrcMod::Neg) {
            return fail("source modifier " + std::to_string(int(s.mod)) + " is not available in " + v.name());
        }
        // Without the arbitrary swizzle cap, a pixel shader may use the identity, the four
        // replicates, and .yzxw, .zxyw and .wzyx. So r0.yyyy and r0.wzyx pass and r0.xxyy fails.
        // Vertex shaders skip this test.
        if (!vs && !has(kPs2xArbitrarySwizzle)) {
            uint8_t z = s.swizzle;
            bool allowed = z == kNoSwizzle || z == replicate(0) || z == replicate(1) || z == replicate(2) ||
                           z == replicate(3) || z == swizzle(1, 2, 0, 3) || z == swizzle(2, 0, 1, 3) ||
                           z == swizzle(3, 2, 1, 0);
            if (!allowed) return fail(v.name() + " does not allow this swizzle of " + name(s.reg) + " here");
        }
        return check_relative(s.rel, s.reg);
    }

    // A source that must be a bare register of one type (flow control, samplers).
    bool check_plain(const Src& s, RegType type, const char* what) {
        // The swizzle is not looked at here, so a caller that must refuse one, as texld does for
        // its sampler, tests it separately.
        if (s.reg.type != type) return fail(std::string("operand must be ") + what);
        if (!check_range(s.reg)) return false;
        if (s.mod != SrcMod::None || s.rel.used) return fail(std::string(what) + " takes no modifier");
        return true;
    }

    // Checks the destination of an arithmetic or texture instruction. dcl, the definitions and
    // texkill do not come through here: they also keep their register in dst, but do not write it
    // as a result, and have their own rules in validate().
    bool check_dst(const Instruction& ins) {
        const Dst& d = ins.dst;
        if (!check_range(d.reg)) return false;
        RegType t = d.reg.type;
        bool writable = vs ? (t == RegType::Temp || t == RegType::RastOut || t == RegType::AttrOut ||
                              t == RegType::TexCrdOut || (t == RegType::Addr && ins.op == Opcode::Mova))
                           : (t == RegType::Temp || t == RegType::ColorOut || t == RegType::DepthOut);
        // For setp this replaces the whole set of writable registers, so setp can write nothing
        // but p0 and no other opcode can write p0.
        if (ins.op == Opcode::Setp) writable = t == RegType::Predicate;
        if (!writable) return fail(name(d.reg) + " cannot be written here");
        // The set above lets mova write a0 but does not stop it from writing a temp, so the
        // opposite direction is tested here.
        if (ins.op == Opcode::Mova && t != RegType::Addr) return fail("mova must write a0");
        if (d.mask == 0) return fail("the write mask is empty");
        if (d.shift != 0) return fail("result shifts are not available in " + v.name());
        if (d.rel.used) return fail("a destination cannot be addressed relatively in " + v.name());
        if (d.mods & kCentroid) return fail("_centroid is only allowed on dcl");
        // Past this line a destination with modifiers belongs to a pixel shader, so the saturate
        // rules below need no test of the shader type.
        if (vs && d.mods) return fail("result modifiers are not available in " + v.name());
        if (t == RegType::Predicate && d.mods) return fail("p0 takes no result modifier");
        if (d.mods & kSaturate) {
            if (ins.op == Opcode::Frc || ins.op == Opcode::Sincos || ins.op == Opcode::Tex) {
                return fail("_sat cannot be used with this instruction");
            }
            if (t == RegType::ColorOut || t == RegType::DepthOut) {
                return fail("_sat cannot be used when writing an output register in " + v.name());
            }
        }
        return true;
    }

    // The p0 operand of a predicated instruction, if, callnz or breakp: a replicate swizzle
    // for the flow-control forms, and at most a not.
    bool check_predicate(const Src& s, bool replicated) {
        // Shared by predicated instructions, which may select p0 per component, and by the
        // flow-control forms, which need a single condition and pass `replicated`.
        if (!predication()) return fail("predication is not available with these caps");
        if (s.reg.type != RegType::Predicate || s.reg.index != 0) return fail("the predicate must be p0");
        if (s.rel.used || (s.mod != SrcMod::None && s.mod != SrcMod::Not)) return fail("p0 takes only the ! modifier");
        // Takes the first selected component, replicates it and compares. With .yyyy the first is
        // y and the replicate equals the swizzle, so it passes; .yxyy also gives .yyyy, which
        // differs, so it fails. The same test is used below wherever an operand must name one
        // component.
        if (replicated && s.swizzle != replicate(swizzle_component(s.swizzle, 0))) {
            return fail("p0 needs a replicate swizzle here");
        }
        return true;
    }
};

// The opcodes that must stand before all others; validate() sets seen_code at the first opcode
// outside this set.
bool is_setup(Opcode op) { return op == Opcode::Dcl || op == Opcode::Def || op == Opcode::Defi || op == Opcode::Defb; }

}  // namespace

// Reads the state left by the earlier instructions and changes nothing, so it must be asked before
// record() has taken in the same instruction; afterwards the destination would count as already
// written.
int DependentReads::order_of(const Instruction& ins) const {
    if (ins.op != Opcode::Tex || !ins.has_dst || ins.dst.reg.type != RegType::Temp) return -1;
    const Src& coord = ins.src[0];
    int order = 0;
    // A temp coordinate gives at least order 1, even if no texture result reached it: temp_order
    // is then -1 and max(1, 0) is 1. If `texld r0, t0, s0` had order 0, `texld r1, r0, s0` gets
    // max(1, 0 + 1) = 1.
    if (coord.reg.type == RegType::Temp) order = std::max(1, temp_order(coord.reg.index) + 1);
    // Overwriting a temp counts like reading it. If r2 was last written by a mov from a constant,
    // its order is -1, and a texld into r2 from t0 rises from 0 to max(0, 1, 0) = 1.
    if (written(ins.dst.reg.index)) order = std::max({order, 1, temp_order(ins.dst.reg.index) + 1});
    return order;
}

void DependentReads::record(const Instruction& ins) {
    if (!ins.has_dst || ins.dst.reg.type != RegType::Temp || ins.dst.reg.index >= kTemps20) return;
    const uint32_t d = ins.dst.reg.index;
    if (ins.op == Opcode::Tex) {
        order_[d] = order_of(ins);
    } else {
        // Other instructions hand on the highest order among their temp sources without raising
        // it. With r0 of order 0, `mul r1, r0, c0` leaves r1 at 0, and a texld that reads r1 is
        // then of order 1. Sources that are not temps add nothing, so a result made only of
        // constants has order -1.
        int order = -1;
        for (int s = 0; s < ins.num_src; s++)
            if (ins.src[s].reg.type == RegType::Temp) order = std::max(order, temp_order(ins.src[s].reg.index));
        // A partial write keeps what the other components depended on.
        order_[d] = ins.dst.mask == kMaskAll ? order : std::max(order, order_[d]);
    }
    // Set last, because order_of() above must still see whether the register was written before
    // this instruction.
    written_[d] = true;
}

// Adds up the slot costs from the opcode table. Flow control lands in the arithmetic count, as
// only the texture and setup kinds are set apart. Setup opcodes add their table cost to the total
// alone, so the total need not equal arithmetic plus texture.
SlotCount count_slots(const Program& program) {
    SlotCount c;
    for (const Instruction& ins : program.instructions) {
        const OpcodeInfo* info = opcode_info(ins.op);
        if (!info) continue;
        c.total += info->slots;
        if (info->kind == OpKind::Texture) {
            c.texture += info->slots;
        } else if (info->kind != OpKind::Setup) {
            c.arithmetic += info->slots;
        }
    }
    return c;
}

HRESULT validate(const Program& p, std::string* reason) { return validate(p, kRuntimePs2x, kRuntimeVs2x, reason); }

// Walks the instructions once in stream order. Each passes the tests common to all opcodes
// (version, predication, caps, controls, setup before code), then goes to one of three branches:
// setup, flow control, or arithmetic and texture. The first two end with `continue`, so the code
// at the bottom of the loop sees only instructions that compute. What cannot be known until the
// end, such as open blocks, undefined labels and slot totals, is checked after the loop.
HRESULT validate(const Program& p, const Caps2x& pixel, const Caps2x& vertex, std::string* reason) {
    // Stands in when the caller wants no reason, so the code below can write through the pointer
    // without testing it.
    std::string scratch;
    if (!reason) reason = &scratch;
    const Version& v = p.version;
    // All of major version 1 goes to its own validator, which also has to answer for minor
    // versions that do not exist.
    if (v.major == 1) return validate_1x(p, reason);
    const bool is2x = v.major == 2 && v.minor == 1;
    if (!(v == kVS_2_0) && !(v == kPS_2_0) && !is2x) {
        *reason = v.name() +
                  " is not a supported shader version (vs_1_1, ps_1_1 to ps_1_4, vs_2_0, ps_2_0, vs_2_x and ps_2_x are)";
        return kInvalidCall;
    }
    Checker c{p, v, reason, 0, v.is_vertex()};
    bool vs = c.vs;
    if (is2x) {
        // Only the caps of the program's own shader type are attached. For 2_0 the pointer stays
        // null, and the tests of x below rely on that to tell the two rule sets apart.
        c.x = vs ? &vertex : &pixel;
        // Keeps odd caps within what 2_x guarantees and the most it can offer: 0 temps is treated
        // as 12, and 40 as 32.
        c.temps = std::clamp(c.x->temps, kTemps20, kMaxTemps);
    }
    const Caps2x* x = c.x;
    // Nesting of rep/loop (and calls, in 2_0) against the static depth; of if_comp and if p0
    // against the dynamic depth.
    const int static_depth = x ? x->static_flow_depth : vs ? 1 : 0;
    // if_depth counts every open if; dynamic_depth counts only those that test p0 or compare
    // values, so it never exceeds if_depth.
    int dynamic_depth = 0, if_depth = 0;
    // Declarations and definitions seen so far, per register.
    uint32_t declared_inputs = 0, declared_textures = 0, declared_samplers = 0;
    bool seen_code = false;
    // A stack that uses opcodes as block states. If is a static if and Else the same block past
    // its else; Ifc is a dynamic if (if_comp or if p0) and Breakc that block past its else. Breakc
    // is only a marker here and does not stand for a break_comp instruction. Loop and Rep stand
    // for themselves.
    std::vector<Opcode> blocks;  // open if / loop / rep
    // One bit per label. A call normally comes before the label it names, so the two sets can be
    // compared only after the last instruction.
    uint32_t labels_defined = 0, labels_called = 0;
    // vs_2_0 nesting: loop/rep one deep, one call level, at most 16 static flow instructions.
    int loop_depth = 0, static_flow = 0;
    // Set at the first label and never cleared: all code from there on is treated as subroutine
    // code, since the main program comes first.
    bool in_subroutine = false;
    DependentReads dependent;

    // The loop counter is the checker's own field, so that fail() names the instruction being
    // looked at.
    for (c.at = 0; c.at < p.instructions.size(); c.at++) {
        const Instruction& ins = p.instructions[c.at];
        const OpcodeInfo* info = opcode_info(ins.op);
        // This must come before the uses of info below, which dereference the table entry without
        // a null test.
        if (!valid_in(ins.op, v)) {
            return c.fail(std::string("the opcode is not valid in ") + v.name()), kInvalidCall;
        }
        if (ins.coissue) return c.fail("co-issue is not available in " + v.name()), kInvalidCall;
        if (ins.predicated) {
            if (!x) return c.fail("predication is not available in " + v.name()), kInvalidCall;
            if (info->kind == OpKind::Setup || info->kind == OpKind::Flow) {
                return c.fail("this instruction cannot be predicated"), kInvalidCall;
            }
            // An ordinary predicated instruction may use any swizzle of p0, as each component
            // written has its own condition.
            if (!c.check_predicate(ins.predicate, false)) return kInvalidCall;
        }
        switch (ins.op) {
        case Opcode::Dsx:
        case Opcode::Dsy:
        case Opcode::Texldd:
            if (!c.has(kPs2xGradients)) return c.fail("gradient instructions are not available with these caps"), kInvalidCall;
            break;
        case Opcode::Setp:
        case Opcode::Breakp:
            // setp and breakp use p0 without being predicated themselves, so the test above does
            // not cover them.
            if (!c.predication()) return c.fail("predication is not available with these caps"), kInvalidCall;
            break;
        default: break;
        }
        // What the control bits mean depends on the opcode: a kind of texld, a comparison from 1
        // to 6, or nothing. The whole field is tested because comparison() keeps only the low
        // three bits: a control of 9 would read as comparison 1 there, but is refused here.
        if (ins.op == Opcode::Tex) {
            if (ins.control > kTexBias) return c.fail("unknown texld control"), kInvalidCall;
        } else if (ins.op == Opcode::Ifc || ins.op == Opcode::Breakc || ins.op == Opcode::Setp) {
            if (ins.control < 1 || ins.control > 6) return c.fail("unknown comparison"), kInvalidCall;
        } else if (ins.control) {
            return c.fail("the instruction takes no controls"), kInvalidCall;
        }
        if (is_setup(ins.op)) {
            if (seen_code)
                return c.fail("declarations and definitions must come before the first instruction"), kInvalidCall;
        } else {
            seen_code = true;
        }
        // Collects the result of the operand checks in the flow-control switch, which is tested
        // once after it.
        bool ok = true;
        switch (ins.op) {
        case Opcode::Dcl: {
            const Dst& d = ins.dst;
            // Must precede the masks below: the index is used as a shift count, and the range
            // check keeps it under 16.
            if (!c.check_range(d.reg)) return kInvalidCall;
            if (d.rel.used || d.shift) return c.fail("dcl takes a plain register"), kInvalidCall;
            if (d.mask == 0) return c.fail("the write mask is empty"), kInvalidCall;
            if (vs) {
                if (d.reg.type != RegType::Input) return c.fail(v.name() + " declares only input registers"), kInvalidCall;
                if (d.mods) return c.fail("dcl of a vertex input takes no modifier"), kInvalidCall;
                if (declared_inputs & (1u << d.reg.index))
                    return c.fail(c.name(d.reg) + " is declared twice"), kInvalidCall;
                declared_inputs |= 1u << d.reg.index;
            } else if (d.reg.type == RegType::Sampler) {
                TextureType t = ins.decl.texture;
                // The type must be stated, since the default Unknown matches none of the three.
                if (t != TextureType::Tex2D && t != TextureType::Cube && t != TextureType::Volume) {
                    return c.fail("a sampler must be declared 2d, cube or volume"), kInvalidCall;
                }
                if (d.mask != kMaskAll || d.mods)
                    return c.fail("dcl of a sampler takes no mask or modifier"), kInvalidCall;
                if (declared_samplers & (1u << d.reg.index))
                    return c.fail(c.name(d.reg) + " is declared twice"), kInvalidCall;
                declared_samplers |= 1u << d.reg.index;
            } else if (d.reg.type == RegType::Texture || d.reg.type == RegType::Input) {
                // Only _sat is refused for t# and v#; _centroid is legal here, which is why
                // check_dst refuses it everywhere else.
                if (d.mods & kSaturate) return c.fail("dcl takes no _sat"), kInvalidCall;
                // t# and v# need separate masks because their numbers overlap: t0 and v0 would
                // both be bit 0. The reference lets the duplicate test and the update serve both.
                uint32_t& set = d.reg.type == RegType::Texture ? declared_textures : declared_inputs;
                if (set & (1u << d.reg.index)) return c.fail(c.name(d.reg) + " is declared twice"), kInvalidCall;
                set |= 1u << d.reg.index;
            } else {
                return c.fail(c.name(d.reg) + " cannot be declared in " + v.name()), kInvalidCall;
            }
            continue;
        }
        case Opcode::Def:
        case Opcode::Defi:
        case Opcode::Defb:
            // The rule common to all three definitions. Control then passes to the second switch,
            // which checks the register file that each of them needs.
            if (ins.dst.mask != kMaskAll || ins.dst.mods || ins.dst.shift || ins.dst.rel.used) {
                return c.fail("a definition takes a plain register"), kInvalidCall;
            }
            break;
        default: break;
        }
        switch (ins.op) {
        case Opcode::Def:
            if (ins.dst.reg.type != RegType::Const) return c.fail("def must define a c# register"), kInvalidCall;
            if (!c.check_range(ins.dst.reg)) return kInvalidCall;
            continue;
        case Opcode::Defi:
            if (ins.dst.reg.type != RegType::ConstInt) return c.fail("defi must define an i# register"), kInvalidCall;
            if (!c.check_range(ins.dst.reg)) return kInvalidCall;
            continue;
        case Opcode::Defb:
            // def_bool() takes any nonzero literal as true, so other values are stopped here.
            if (ins.literal[0] > 1) return c.fail("defb takes 0 or 1"), kInvalidCall;
            if (ins.dst.reg.type != RegType::ConstBool) return c.fail("defb must define a b# register"), kInvalidCall;
            if (!c.check_range(ins.dst.reg)) return kInvalidCall;
            continue;
        default: break;
        }

        // Flow control (vs_2_0, and 2_x as its caps allow: the table keeps it out of ps_2_0).
        if (info->kind == OpKind::Flow) {
            // The forms that test a value computed by the shader, and those that name p0.
            const bool on_predicate = (ins.op == Opcode::If && ins.src[0].reg.type == RegType::Predicate) ||
                                      (ins.op == Opcode::Callnz && ins.src[1].reg.type == RegType::Predicate);
            const bool dynamic = on_predicate || ins.op == Opcode::Ifc || ins.op == Opcode::Break ||
                                 ins.op == Opcode::Breakc || ins.op == Opcode::Breakp;
            // Past this test a dynamic form implies that x is not null, which the depth comparison
            // below relies on.
            if (dynamic && (!x || x->dynamic_flow_depth <= 0)) {
                return c.fail("dynamic flow control is not available with these caps"), kInvalidCall;
            }
            // else and endif are exempt because they may belong to a dynamic if. With a static
            // depth of 0 and a dynamic depth of 24, an if_comp block would otherwise be refused at
            // its endif.
            if (!dynamic && static_depth <= 0 && ins.op != Opcode::Else && ins.op != Opcode::Endif) {
                return c.fail("static flow control is not available with these caps"), kInvalidCall;
            }
            if (!x) {
                switch (ins.op) {
                case Opcode::If:
                case Opcode::Else:
                case Opcode::Rep:
                case Opcode::Loop:
                case Opcode::Call:
                case Opcode::Callnz:
                    // Counts instructions in the text, not nesting, and only for 2_0. The
                    // sixteenth passes and the seventeenth fails; the closing instructions are not
                    // counted.
                    if (++static_flow > 16) return c.fail("more than 16 static flow-control instructions"), kInvalidCall;
                    break;
                default: break;
                }
            }
            if (ins.op == Opcode::Loop || ins.op == Opcode::Rep) {
                // Compared before the increment: with a depth of 1, the first rep sees 0 >= 1 and
                // opens, and a rep inside it sees 1 >= 1 and fails.
                if (loop_depth >= static_depth) {
                    return c.fail(static_depth == 1 ? "loop and rep nest only one deep in " + v.name()
                                                    : "loop and rep nest at most " + std::to_string(static_depth) +
                                                          " deep in " + v.name()),
                           kInvalidCall;
                }
                loop_depth++;
            }
            // Runs before the block stack is consulted, so a stray end may arrive with the count
            // at 0; the clamp keeps it from going negative until the switch below rejects the
            // instruction.
            if (ins.op == Opcode::Endloop || ins.op == Opcode::Endrep) loop_depth = std::max(0, loop_depth - 1);
            if ((ins.op == Opcode::Call || ins.op == Opcode::Callnz) && in_subroutine && !x) {
                return c.fail("a subroutine cannot call another in vs_2_0"), kInvalidCall;
            }
            // Uses the loop count and not the top of the block stack, so a break inside an if
            // inside a loop is accepted.
            if ((ins.op == Opcode::Break || ins.op == Opcode::Breakc || ins.op == Opcode::Breakp) && loop_depth == 0) {
                return c.fail("break outside a loop or rep"), kInvalidCall;
            }
            if (ins.op == Opcode::If || ins.op == Opcode::Ifc) {
                // This limit covers static and dynamic ifs together; the one below is the device's
                // limit for the dynamic ones alone.
                if (++if_depth > 24) return c.fail("if blocks nest more than 24 deep"), kInvalidCall;
                if (ins.op == Opcode::Ifc || on_predicate) {
                    if (++dynamic_depth > x->dynamic_flow_depth)
                        return c.fail("dynamic flow control nests too deep for these caps"), kInvalidCall;
                }
            }
            switch (ins.op) {
            case Opcode::If:
                ok = on_predicate ? c.check_predicate(ins.src[0], true)
                                  : c.check_plain(ins.src[0], RegType::ConstBool, "a b# register");
                // `if p0` is stored as Ifc so that its endif lowers dynamic_depth again.
                blocks.push_back(on_predicate ? Opcode::Ifc : Opcode::If);
                break;
            case Opcode::Ifc:
                ok = c.check_src(ins.src[0]) && c.check_src(ins.src[1]);
                // The loop runs only while ok holds, so a reason already written by check_src is
                // not replaced. A plain r0 fails here: its swizzle is .xyzw, and the replicate of
                // its first component is .xxxx.
                for (int k = 0; ok && k < 2; k++) {
                    uint8_t z = ins.src[k].swizzle;
                    if (z != replicate(swizzle_component(z, 0))) ok = c.fail("if_comp compares one component each");
                }
                blocks.push_back(Opcode::Ifc);
                break;
            case Opcode::Breakc:
                ok = c.check_src(ins.src[0]) && c.check_src(ins.src[1]);
                for (int k = 0; ok && k < 2; k++) {
                    uint8_t z = ins.src[k].swizzle;
                    if (z != replicate(swizzle_component(z, 0))) ok = c.fail("break_comp compares one component each");
                }
                break;
            case Opcode::Breakp: ok = c.check_predicate(ins.src[0], true); break;
            case Opcode::Break: break;
            case Opcode::Else:
                // A block already past its else is in state Else or Breakc, so a second else is
                // refused here too.
                if (blocks.empty() || (blocks.back() != Opcode::If && blocks.back() != Opcode::Ifc)) {
                    return c.fail("else without if"), kInvalidCall;
                }
                // The block stays dynamic or static; else marks it as past its else.
                blocks.back() = blocks.back() == Opcode::Ifc ? Opcode::Breakc : Opcode::Else;
                break;
            case Opcode::Endif:
                if (blocks.empty() || (blocks.back() != Opcode::If && blocks.back() != Opcode::Else &&
                                       blocks.back() != Opcode::Ifc && blocks.back() != Opcode::Breakc)) {
                    return c.fail("endif without if"), kInvalidCall;
                }
                // Undoes exactly what the opening did. For if_comp, else, endif the top goes Ifc,
                // Breakc, popped, and dynamic_depth goes 1, 1, 0. A static if leaves dynamic_depth
                // untouched.
                if (blocks.back() == Opcode::Ifc || blocks.back() == Opcode::Breakc) dynamic_depth--;
                if_depth--;
                blocks.pop_back();
                break;
            case Opcode::Loop:
                ok = c.check_plain(ins.src[0], RegType::Loop, "aL") &&
                     c.check_plain(ins.src[1], RegType::ConstInt, "an i# register");
                blocks.push_back(Opcode::Loop);
                break;
            case Opcode::Rep:
                ok = c.check_plain(ins.src[0], RegType::ConstInt, "an i# register");
                blocks.push_back(Opcode::Rep);
                break;
            case Opcode::Endloop:
            case Opcode::Endrep: {
                // The end must match the kind of the innermost block: endrep does not close a
                // loop, and neither closes across an open if.
                Opcode open = ins.op == Opcode::Endloop ? Opcode::Loop : Opcode::Rep;
                if (blocks.empty() || blocks.back() != open)
                    return c.fail("end of a block that is not open"), kInvalidCall;
                blocks.pop_back();
                break;
            }
            case Opcode::Call:
                ok = c.check_plain(ins.src[0], RegType::Label, "a label");
                // Only after the check is the index known to be below 16 and fit for a shift.
                if (ok) labels_called |= 1u << ins.src[0].reg.index;
                break;
            case Opcode::Callnz:
                ok = c.check_plain(ins.src[0], RegType::Label, "a label") &&
                     (on_predicate ? c.check_predicate(ins.src[1], true)
                                   : c.check_plain(ins.src[1], RegType::ConstBool, "a b# register"));
                if (ok) labels_called |= 1u << ins.src[0].reg.index;
                break;
            case Opcode::Label:
                ok = c.check_plain(ins.src[0], RegType::Label, "a label");
                // A subroutine must start at the outer level, so a label while an if, loop or rep
                // is open would split that block between two routines.
                if (!blocks.empty()) return c.fail("label inside a block"), kInvalidCall;
                if (ok && (labels_defined & (1u << ins.src[0].reg.index)))
                    return c.fail("label defined twice"), kInvalidCall;
                if (ok) labels_defined |= 1u << ins.src[0].reg.index;
                in_subroutine = true;
                break;
            case Opcode::Ret:
                if (!blocks.empty()) return c.fail("ret inside a block"), kInvalidCall;
                break;
            default: break;
            }
            // A false here means that fail() has already written the reason.
            if (!ok) return kInvalidCall;
            continue;
        }

        // Arithmetic and texture instructions.
        if (!ins.has_dst) {
            // nop is the one opcode in this branch that has nothing to write; texkill, too,
            // arrives with a destination.
            if (ins.op != Opcode::Nop) return c.fail("missing destination"), kInvalidCall;
            continue;
        }
        // texkill keeps its operand in the destination field although it reads it. check_dst would
        // refuse t# as not writable, so the rules are spelled out here, and a t# must be declared
        // as for any read.
        if (ins.op == Opcode::Texkill) {
            RegType t = ins.dst.reg.type;
            if (t != RegType::Temp && t != RegType::Texture) return c.fail("texkill takes r# or t#"), kInvalidCall;
            if (!c.check_range(ins.dst.reg)) return kInvalidCall;
            if (ins.dst.mods || ins.dst.shift || ins.dst.rel.used)
                return c.fail("texkill takes no modifier"), kInvalidCall;
            if (ins.dst.mask == 0) return c.fail("the write mask is empty"), kInvalidCall;
            if (t == RegType::Texture && !(declared_textures & (1u << ins.dst.reg.index))) {
                return c.fail(c.name(ins.dst.reg) + " is used but not declared"), kInvalidCall;
            }
            continue;
        }
        if (!c.check_dst(ins)) return kInvalidCall;
        if (ins.op == Opcode::Setp && ins.dst.reg.type != RegType::Predicate) {
            return c.fail("setp writes p0"), kInvalidCall;
        }
        // Number of leading operands the source loop treats as values. For texld and texldd it
        // drops to 1: operand 0 is the coordinate and operand 1 the sampler. The loop lets texldd
        // go on to its gradients in operands 2 and 3.
        int sources = ins.num_src;
        if (ins.op == Opcode::Tex || ins.op == Opcode::Texldd) {
            const Src& coord = ins.src[0];
            if (ins.dst.reg.type != RegType::Temp || ins.dst.mask != kMaskAll) {
                return c.fail("texld writes a whole r# register"), kInvalidCall;
            }
            if (coord.reg.type != RegType::Texture && coord.reg.type != RegType::Temp) {
                return c.fail("texld reads its coordinate from t# or r#"), kInvalidCall;
            }
            // Stricter than check_src, which would let a negated coordinate or a replicate swizzle
            // through.
            if (coord.swizzle != kNoSwizzle || coord.mod != SrcMod::None) {
                return c.fail("the texld coordinate takes no swizzle or modifier"), kInvalidCall;
            }
            if (!c.check_plain(ins.src[1], RegType::Sampler, "a sampler")) return kInvalidCall;
            if (ins.src[1].swizzle != kNoSwizzle) return c.fail("a sampler takes no swizzle"), kInvalidCall;
            // The preceding check_plain has bounded the sampler index, so the shift is in range.
            if (!(declared_samplers & (1u << ins.src[1].reg.index))) {
                return c.fail(c.name(ins.src[1].reg) + " is used but not declared"), kInvalidCall;
            }
            sources = 1;
        }
        for (int s = 0; s < ins.num_src; s++) {
            // texld's coordinate was checked above and its sampler is no value; texldd's
            // gradients are ordinary sources.
            if ((ins.op == Opcode::Tex || ins.op == Opcode::Texldd) && s == 1) continue;
            if (s >= sources && ins.op != Opcode::Texldd) continue;
            const Src& src = ins.src[s];
            if (!c.check_src(src)) return kInvalidCall;
            // Applies to v# in both shader types. Temps and constants need no declaration and are
            // not tracked.
            if (src.reg.type == RegType::Input && !(declared_inputs & (1u << src.reg.index))) {
                return c.fail(c.name(src.reg) + " is used but not declared"), kInvalidCall;
            }
            if (!vs && src.reg.type == RegType::Texture && !(declared_textures & (1u << src.reg.index))) {
                return c.fail(c.name(src.reg) + " is used but not declared"), kInvalidCall;
            }
        }
        switch (ins.op) {
        case Opcode::Sincos: {
            uint8_t m = ins.dst.mask;
            if (ins.dst.reg.type != RegType::Temp) return c.fail("sincos writes an r# register"), kInvalidCall;
            // Allows .x, .y and .xy; a mask that includes z or w is refused.
            if (m != kMaskX && m != kMaskY && m != (kMaskX | kMaskY))
                return c.fail("sincos writes .x, .y or .xy"), kInvalidCall;
            uint8_t z = ins.src[0].swizzle;
            if (z != replicate(swizzle_component(z, 0)))
                return c.fail("sincos needs a replicate swizzle"), kInvalidCall;
            if (ins.src[1].reg.type != RegType::Const || ins.src[2].reg.type != RegType::Const ||
                ins.src[1].reg.index == ins.src[2].reg.index) {
                return c.fail("sincos takes its two constants from two different c# registers"), kInvalidCall;
            }
            break;
        }
        case Opcode::Crs:
            if (ins.dst.reg.type != RegType::Temp) return c.fail("crs writes an r# register"), kInvalidCall;
            if (ins.dst.mask & kMaskW) return c.fail("crs writes only x, y and z"), kInvalidCall;
            // Registers are compared by type and number only, so a different mask or modifier does
            // not make them distinct. crs expands to more than one operation, and a partly written
            // result would spoil the source for the next.
            if (ins.src[0].reg == ins.dst.reg || ins.src[1].reg == ins.dst.reg) {
                return c.fail("crs cannot write one of its sources"), kInvalidCall;
            }
            if (ins.src[0].swizzle != kNoSwizzle || ins.src[1].swizzle != kNoSwizzle) {
                return c.fail("crs takes its sources unswizzled"), kInvalidCall;
            }
            break;
        case Opcode::M4x4:
        case Opcode::M4x3:
        case Opcode::M3x4:
        case Opcode::M3x3:
        case Opcode::M3x2:
            // The instruction is a series of dot products, one per result component, all reading
            // the first source. Writing into that source would change it before the later rows are
            // computed.
            if (ins.src[0].reg == ins.dst.reg)
                return c.fail("a matrix instruction cannot write its first source"), kInvalidCall;
            // The inner test decides: a matrix addressed relatively, such as c[a0.x + 4], is
            // allowed as long as it has no swizzle and no modifier.
            if (ins.src[1].rel.used || ins.src[1].swizzle != kNoSwizzle || ins.src[1].mod != SrcMod::None) {
                if (ins.src[1].swizzle != kNoSwizzle || ins.src[1].mod != SrcMod::None) {
                    return c.fail("the matrix of a matrix instruction takes no swizzle or modifier"), kInvalidCall;
                }
            }
            break;
        case Opcode::Rcp:
        case Opcode::Rsq:
        case Opcode::Exp:
        case Opcode::Log:
        case Opcode::Expp:
        case Opcode::Logp:
        case Opcode::Pow: {
            // Scalar instructions read one component.
            for (int s = 0; s < ins.num_src; s++) {
                uint8_t z = ins.src[s].swizzle;
                // Enforced for pixel shaders only. There `rcp r0, r1` fails, because .xyzw is not
                // a replicate, while `rcp r0, r1.x` passes. pow has both of its sources tested.
                if (z != replicate(swizzle_component(z, 0)) && !vs) {
                    return c.fail("a scalar instruction needs a replicate swizzle in " + v.name()), kInvalidCall;
                }
            }
            break;
        }
        default: break;
        }

        // ps_2_0 always enters, since has() is false without caps; ps_2_x enters only when the
        // device keeps the limit.
        if (!vs && !c.has(kPs2xNoDependentReadLimit)) {
            // Orders 0 to 3 are allowed. If r0 is read with t0 and each of r1 to r4 with the temp
            // before it, the orders are 0, 1, 2, 3 and 4, and the fifth texld is refused. The test
            // comes before record() for the reason given at order_of.
            if (dependent.order_of(ins) >= kPsDependentOrders20)
                return c.fail("more than four levels of dependent texture reads"), kInvalidCall;
            dependent.record(ins);
        }
    }
    c.at = p.instructions.empty() ? 0 : p.instructions.size() - 1;
    if (!blocks.empty()) {
        *reason = "a flow-control block is not closed";
        return kInvalidCall;
    }
    // Leaves the labels that are called but not defined. Calls to l0 and l1 with only l0 defined
    // give binary 11 & ~01 = 10, which is not zero. A label that is never called is no error.
    if (labels_called & ~labels_defined) {
        *reason = "a call names a label that is not defined";
        return kInvalidCall;
    }
    SlotCount slots = count_slots(p);
    char buf[128];
    // 2_x has one budget for arithmetic and texture slots together. Vertex code always gets 256,
    // whatever its caps say; pixel code gets the device's number held within 96 to 512.
    if (x) {
        const int total = slots.arithmetic + slots.texture;
        const int allowed = vs ? kVsSlots20 : std::clamp(x->instruction_slots, 96, 512);
        if (total > allowed) {
            std::snprintf(buf, sizeof buf, "the shader uses %d instruction slots; %s allows %d here", total,
                          v.name().c_str(), allowed);
            *reason = buf;
            return kInvalidCall;
        }
        if (!vs && !c.has(kPs2xNoTextureLimit) && slots.texture > kTextureSlots2x) {
            std::snprintf(buf, sizeof buf, "the shader uses %d texture slots; %s allows %d here", slots.texture,
                          v.name().c_str(), kTextureSlots2x);
            *reason = buf;
            return kInvalidCall;
        }
        // Success leaves the reason empty, so text from an earlier call does not linger in the
        // caller's string.
        reason->clear();
        return S_OK;
    }
    if (vs && slots.total > kVsSlots20) {
        std::snprintf(buf, sizeof buf, "the shader uses %d instruction slots; vs_2_0 allows %d", slots.total,
                      kVsSlots20);
        *reason = buf;
        return kInvalidCall;
    }
    // ps_2_0 has two separate budgets: 64 arithmetic and 32 texture slots pass together, while 65
    // arithmetic slots fail even with no texture instruction.
    if (!vs && slots.arithmetic > kPsArithmeticSlots20) {
        std::snprintf(buf, sizeof buf, "the shader uses %d arithmetic slots; ps_2_0 allows %d", slots.arithmetic,
                      kPsArithmeticSlots20);
        *reason = buf;
        return kInvalidCall;
    }
    if (!vs && slots.texture > kPsTextureSlots20) {
        std::snprintf(buf, sizeof buf, "the shader uses %d texture slots; ps_2_0 allows %d", slots.texture,
                      kPsTextureSlots20);
        *reason = buf;
        return kInvalidCall;
    }
    reason->clear();
    return S_OK;
}

// Decodes into a local program first, so the caller's `out` is written only on S_OK and keeps its
// old contents after a failure. 2_x code is held to this runtime's caps, through the two-argument
// overload.
HRESULT validate(const uint32_t* tokens, size_t bytes, std::string* reason, Program* out) {
    std::string scratch;
    if (!reason) reason = &scratch;
    Program p;
    if (!decode(tokens, bytes, &p, reason)) return kInvalidCall;
    HRESULT hr = validate(p, reason);
    if (hr == S_OK && out) *out = std::move(p);
    return hr;
}

}  // namespace sm2
