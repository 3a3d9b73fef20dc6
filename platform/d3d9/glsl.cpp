// SM2 → GLSL 3.30, one emitter per opcode, chosen through the sm2 opcode table.
//
// Registers are global GLSL variables so that subroutines (label … ret) can be GLSL
// functions. Every instruction computes a vec4 and writes the components of its write
// mask; the orv_ functions give the documented edge results (rcp and rsq of 0, log of 0, lit's
// clamped power) exactly as the reference interpreter does.
#include "glsl.h"

#include <cstdio>
#include <cstring>

namespace d3d9 {

// Turns a parsed shader program of model 1.x or 2.x into the text of one GLSL shader. translate()
// builds a Translator, whose run() first collects the definitions, inputs, samplers and labels,
// then calls an emitter per instruction, which appends statements to a shared body. Declarations
// are put together after that, because the emitters find out which uniform blocks and helpers are
// needed. A generated main() moves values between OpenGL's interface and the register variables
// around the call of orv_main(). The with_ functions edit the finished text to switch on optional
// sections, and so depend on its exact wording.
const char* const kUniformBlockNames[kUniformBlockCount] = {
    "OrvVertexFloat", "OrvVertexInt", "OrvPixelFloat", "OrvPixelInt", "OrvParameters", "OrvFixed",
};

namespace {

using sm2::Instruction;
using sm2::Opcode;
using sm2::RegType;
using sm2::Src;

// The #version line has to stay first, as with_define() inserts after it. The block is std140, so
// a buffer behind it must match byte for byte: orv_pixel at 0, orv_flags at 16, orv_point at 32,
// orv_clip at 48, orv_point_scale at 144, orv_bump at 160 and orv_stage at 288, 416 bytes in
// total. Reciprocals of 0 give the largest finite float instead of infinity, so that a later
// product with 0 is 0 and not NaN.
const char kHeader[] = R"(#version 330 core
layout(std140) uniform OrvParameters {
    vec4 orv_pixel;
    ivec4 orv_flags;
    vec4 orv_point;
    vec4 orv_clip[6];
    vec4 orv_point_scale;
    vec4 orv_bump[8];
    vec4 orv_stage[8];
};
const float ORV_FLT_MAX = 3.402823466e38;
float orv_rcp(float x) { return x == 0.0 ? ORV_FLT_MAX : (x == 1.0 ? 1.0 : 1.0 / x); }
float orv_rsq(float x) { x = abs(x); return x == 0.0 ? ORV_FLT_MAX : (x == 1.0 ? 1.0 : 1.0 / sqrt(x)); }
float orv_log(float x) { x = abs(x); return x == 0.0 ? -ORV_FLT_MAX : log2(x); }
float orv_pow(float x, float y) {
    x = abs(x);
    if (y == 0.0) return 1.0;
    if (x == 0.0) return y > 0.0 ? 0.0 : uintBitsToFloat(0x7f800000u);
    return pow(x, y);
}
vec4 orv_lit(vec4 s) {
    vec4 r = vec4(1.0, 0.0, 0.0, 1.0);
    float power = clamp(s.w, -127.9961, 127.9961);
    if (s.x > 0.0) {
        r.y = s.x;
        if (s.y > 0.0) r.z = pow(s.y, power);
    }
    return r;
}
vec4 orv_round(vec4 v) { return sign(v) * floor(abs(v) + 0.5); }
vec4 orv_logp(float x) {
    x = abs(x);
    if (x == 0.0) return vec4(-ORV_FLT_MAX, 1.0, -ORV_FLT_MAX, 1.0);
    float e = floor(log2(x));
    return vec4(e, x / exp2(e), log2(x), 1.0);
}
)";

// orv_flags.y holds a D3DCMP value, or 0 for no test. Alpha is rounded to a whole step of 255
// before the comparison, so 0.5 becomes 128 and the equality tests have exact numbers to work on;
// the reference in orv_pixel.z is therefore on the scale of 0 to 255. The last statement writes
// the output, which run() repeats in its #else branch.
const char kAlphaTest[] = R"(    int orv_func = orv_flags.y;
    if (orv_func != 0) {
        float a = floor(clamp(oC0.a, 0.0, 1.0) * 255.0 + 0.5);
        float ref = orv_pixel.z;
        bool pass = orv_func == 1 ? false : orv_func == 2 ? a < ref : orv_func == 3 ? a == ref :
                    orv_func == 4 ? a <= ref : orv_func == 5 ? a > ref : orv_func == 6 ? a != ref :
                    orv_func == 7 ? a >= ref : true;
        if (!pass) discard;
    }
    orv_color = oC0;
)";

// Gives an integer without a decimal point; where GLSL needs a float, the caller appends ".0" as
// assign() does.
std::string num(long value) { return std::to_string(value); }

// Float constants are written as bit patterns because decimal text could round them or lose a NaN:
// 1.0 becomes 0x3f800000u. The suffix makes the literal unsigned, as uintBitsToFloat requires.
std::string hex(uint32_t bits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08xu", bits);
    return text;
}

// Bit k of the mask selects the k-th of x, y, z and w, so 0x5 gives ".xz". The full mask needs no
// suffix. A mask of 0 would leave a lone dot, which assign() avoids by returning first.
std::string mask_suffix(uint8_t mask) {
    if (mask == sm2::kMaskAll) return "";
    std::string s = ".";
    for (int k = 0; k < 4; ++k)
        if (mask & (1 << k)) s += "xyzw"[k];
    return s;
}

struct Translator;
using Emitter = void (*)(Translator&, const Instruction&);

// The state of one translation. It keeps a reference to the program and pointers to the caller's
// results, so those must outlive it, and it serves for a single run(), as the body, labels and
// flags accumulate.
struct Translator {
    const sm2::Program& p;
    bool vs;
    Translation* out;
    std::string* reason;
    // Once set it stays set; run() looks at it after each instruction.
    bool failed = false;
    const Instruction* current = nullptr;  // the instruction being translated, for its predicate

    // Literal constants of def, defi and defb, which override the registers they name.
    bool def_f[256] = {};
    // Kept as raw bits, not floats, so that the constant reaches the shader unchanged.
    uint32_t def_f_bits[256][4] = {};
    bool def_i[16] = {};
    int32_t def_i_values[16][4] = {};
    bool def_b[16] = {};
    bool def_b_values[16] = {};
    sm2::TextureType sampler_type[16] = {};
    // Set by reg() when a constant is indexed through a0 or aL; run() then writes the lookup
    // function orv_c().
    bool relative_const = false;

    std::string body;  // the functions, in order
    // Subroutines in order of appearance. run() declares prototypes from this list, so a call can
    // come before the label it names.
    std::vector<uint32_t> labels;
    // Starts at 1 because the body opens inside the braces of orv_main().
    int indent = 1;
    // The current nesting depth of loops, which also numbers their variables. open_loop() raises
    // it and close_loop() lowers it, so the two must stay paired.
    int loops = 0;

    // The first models: vs_1_1, and ps_1_x with its register ranges, its texture stages named
    // by register numbers and its colour in r0.
    bool v11 = false, ps1x = false, ps14 = false;
    uint32_t last_pad = UINT32_MAX;  // the first texm3x3pad of a pair just translated

    // ps14 implies ps1x: code that treats the two differently has to test ps14 first or inside the
    // ps1x case.
    Translator(const sm2::Program& program, Translation* translation, std::string* why)
        : p(program), vs(program.version.is_vertex()), out(translation), reason(why) {
        v11 = vs && program.version.major == 1;
        ps1x = !vs && program.version.major == 1;
        ps14 = ps1x && program.version.minor >= 4;
    }

    // Keeps the first reason, since later ones may just follow from it. It does not stop the
    // emitter that called it; whatever text that still adds is dropped when run() returns false.
    void fail(const std::string& why) {
        if (!failed) *reason = why;
        failed = true;
    }

    void line(const std::string& text) {
        body.append(static_cast<size_t>(indent) * 4, ' ');
        body += text;
        body += '\n';
    }

    // A defi constant wins over the uniform of the same number. The block is marked as used only
    // on the path that reads it, and an index past the sixteen registers gives zeros instead of
    // GLSL that cannot compile.
    std::string int_const(uint32_t n) {
        if (n >= 16) return "ivec4(0)";
        if (def_i[n]) {
            const int32_t* v = def_i_values[n];
            return "ivec4(" + num(v[0]) + ", " + num(v[1]) + ", " + num(v[2]) + ", " + num(v[3]) + ")";
        }
        uses_int_block = true;
        return std::string(vs ? "vi[" : "pi[") + num(n) + "]";
    }

    // The sixteen booleans are packed four to an ivec4, so b6 is read as vb[1][2] in a vertex
    // shader. A defb value becomes a literal and needs no block.
    std::string bool_const(uint32_t n) {
        if (n >= 16) return "false";
        if (def_b[n]) return def_b_values[n] ? "true" : "false";
        uses_int_block = true;
        return std::string("(") + (vs ? "vb[" : "pb[") + num(n / 4) + "][" + num(n % 4) + "] != 0)";
    }

    // An int expression to add to a constant's index; the & 3 keeps the component within "xyzw".
    std::string relative(const sm2::Relative& rel) {
        if (rel.reg.type == RegType::Loop) return "aL";
        return std::string("a0.") + "xyzw"[rel.component & 3];
    }

    // The value of a register as a vec4, before swizzle and modifier.
    std::string reg(sm2::Reg r, const sm2::Relative& rel, uint32_t extra = 0) {
        // The extra offset lets the matrix instructions step through consecutive registers from
        // one source operand.
        const uint32_t n = r.index + extra;
        switch (r.type) {
        case RegType::Temp:
            return "r" + num(n);
        case RegType::Input:
            // Colour inputs of the first pixel shaders are read within [0, 1].
            return ps1x ? "clamp(v" + num(n) + ", 0.0, 1.0)" : "v" + num(n);
        case RegType::Const:
            if (rel.used) {
                // The final index is known only when the shader runs, so orv_c() does the range
                // check and the search for def constants that the lines below do here for fixed
                // indices.
                relative_const = true;
                return "orv_c(" + num(n) + " + " + relative(rel) + ")";
            }
            // ps_1_x reads its constants within [-1, 1].
            if (ps1x) return "clamp(" + (def_f[n] ? "d" + num(n) : "pc[" + num(n) + "]") + ", -1.0, 1.0)";
            // A def must be looked for before the uniform, since it overrides it. The limits after
            // it are the array sizes declared in run(): a constant index beyond them would be a
            // compile error in GLSL, so zero is given instead.
            if (n < 256 && def_f[n]) return "d" + num(n);
            if (n >= (vs ? 256u : 224u)) return "vec4(0.0)";
            return std::string(vs ? "vc[" : "pc[") + num(n) + "]";
        case RegType::Texture:  // a0 in a vertex shader
            return vs ? "vec4(a0)" : "t" + num(n);
        case RegType::ConstInt:
            // Operands are vec4 throughout, so integers, booleans and the loop counter are
            // converted for use in float expressions.
            return "vec4(" + int_const(n) + ")";
        case RegType::ConstBool:
            return "vec4(float(" + bool_const(n) + "))";
        case RegType::Loop:
            return "vec4(float(aL))";
        default:
            fail("a source register of type " + num(static_cast<int>(r.type)) + " is not translated");
            return "vec4(0.0)";
        }
    }

    // Builds the operand as text: register, then swizzle, then modifier. A negated r1 with its x
    // replicated becomes "(-r1.xxxx)". The outer parentheses keep the result whole when an emitter
    // appends a swizzle or an operator.
    std::string src(const Src& s, uint32_t extra = 0) {
        const std::string raw = reg(s.reg, s.rel, extra);
        std::string v = raw;
        if (s.swizzle != sm2::kNoSwizzle) {
            v += '.';
            for (int k = 0; k < 4; ++k) v += "xyzw"[sm2::swizzle_component(s.swizzle, k)];
        }
        switch (s.mod) {
        case sm2::SrcMod::None: return v;
        case sm2::SrcMod::Neg: return "(-" + v + ")";
        case sm2::SrcMod::Bias: return "(" + v + " - 0.5)";
        case sm2::SrcMod::BiasNeg: return "(-(" + v + " - 0.5))";
        case sm2::SrcMod::Sign: return "(2.0 * " + v + " - 1.0)";
        case sm2::SrcMod::SignNeg: return "(-(2.0 * " + v + " - 1.0))";
        case sm2::SrcMod::Comp: return "(1.0 - " + v + ")";
        case sm2::SrcMod::X2: return "(2.0 * " + v + ")";
        case sm2::SrcMod::X2Neg: return "(-2.0 * " + v + ")";
        // The divisor comes from the unswizzled register: with a swizzle of .xyww, the division is
        // still by the register's own z.
        case sm2::SrcMod::Dz: return "(" + v + " / " + raw + ".z)";
        case sm2::SrcMod::Dw: return "(" + v + " / " + raw + ".w)";
        case sm2::SrcMod::Abs: return "abs(" + v + ")";
        case sm2::SrcMod::AbsNeg: return "(-abs(" + v + "))";
        // Logical not on floats: a component of 0.0 becomes 1.0 and other values become 0.0.
        case sm2::SrcMod::Not: return "vec4(equal(" + v + ", vec4(0.0)))";
        }
        return v;
    }

    // The predicate of 2_x, p0 through its swizzle, as a bvec4 (negated by its !).
    std::string predicate(const Src& s) {
        std::string v = "p0";
        if (s.swizzle != sm2::kNoSwizzle) {
            v += '.';
            for (int k = 0; k < 4; ++k) v += "xyzw"[sm2::swizzle_component(s.swizzle, k)];
        }
        return s.mod == sm2::SrcMod::Not ? "not(" + v + ")" : v;
    }

    // The first component after swizzle and modifier: what a scalar instruction reads.
    std::string scalar(const Src& s) { return src(s) + ".x"; }

    // Writes the components of the write mask that the instruction produces.
    void assign(const sm2::Dst& d, std::string value, uint8_t produced = sm2::kMaskAll) {
        // Some instructions define just part of the result, such as crs with x, y and z.
        // Components outside that part keep their old values even if the write mask names them.
        const uint8_t mask = d.mask & produced;
        if (!mask) return;
        // The shift is a power of two: 1 multiplies by 2.0, 3 by 8.0 and -1 divides by 2.0. It has
        // to come before the clamping below, which applies to the scaled result.
        if (d.shift > 0) value = "(" + value + " * " + num(1 << d.shift) + ".0)";
        if (d.shift < 0) value = "(" + value + " / " + num(1 << -d.shift) + ".0)";
        if (d.mods & sm2::kSaturate)
            value = "clamp(" + value + ", 0.0, 1.0)";
        else if (ps1x)
            value = "clamp(" + value + ", -8.0, 8.0)";  // D3DCAPS9.PixelShader1xMaxValue
        const std::string m = mask_suffix(mask);
        const uint32_t n = d.reg.index;
        // Predication is read from the current instruction, not passed in, so run() must set that
        // pointer before calling an emitter.
        const bool predicated = current && current->predicated;
        std::string name;
        switch (d.reg.type) {
        case RegType::Temp: name = "r" + num(n); break;
        case RegType::RastOut: name = n == sm2::kRastPosition ? "oPos" : n == sm2::kRastFog ? "oFog" : "oPts"; break;
        case RegType::AttrOut: name = "oD" + num(n); break;
        case RegType::TexCrdOut: name = "oT" + num(n); break;
        case RegType::ColorOut: name = "oC" + num(n); break;
        // gl_FragDepth is a single float, so the value's x is taken and the mask suffix plays no
        // part.
        case RegType::DepthOut:
            if (predicated) {
                line("if (" + predicate(current->predicate) + ".x) gl_FragDepth = (" + value + ").x;");
                return;
            }
            line("gl_FragDepth = (" + value + ").x;");
            return;
        // One register type has two meanings: the address register in a vertex shader, and the
        // texture register t# in a pixel shader, which falls through to the common path. a0 is an
        // ivec4, so its value is rounded, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        case RegType::Addr:
            if (vs && predicated) {
                line("a0" + m + " = mix(a0, ivec4(orv_round(" + value + ")), " + predicate(current->predicate) + ")" + m +
                     ";");
                return;
            }
            if (vs) {
                // vs_1_1's mov to a0.x rounds to the nearest, as mova does.
                line("a0" + m + " = ivec4(orv_round(" + value + "))" + m + ";");
                return;
            }
            name = "t" + num(n);
            break;
        default:
            fail("a destination register of type " + num(static_cast<int>(d.reg.type)) + " is not translated");
            return;
        }
        if (predicated) {
            // mix with a bvec4 takes its second operand where the predicate is on.
            line(name + m + " = mix(" + name + ", " + value + ", " + predicate(current->predicate) + ")" + m + ";");
            return;
        }
        // The same suffix stands on both sides, so x goes to x and so on. The right side is
        // evaluated whole before the store, which lets an instruction use its own destination as a
        // source, as in "r0 = (r0 * r1)".
        line(name + m + " = (" + value + ")" + m + ";");
    }

    // The first pass, run over the whole program before anything is emitted, so that a constant or
    // sampler type is known wherever its definition stands. Numbers outside the tables are ignored
    // here, and the readers give defaults for them.
    void declare(const Instruction& ins) {
        const uint32_t n = ins.dst.reg.index;
        switch (ins.op) {
        case Opcode::Dcl:
            // The register number later becomes the attribute's location, while the usage pair
            // says which vertex data belongs there.
            if (vs && ins.dst.reg.type == RegType::Input)
                out->inputs.push_back({static_cast<uint8_t>(n), static_cast<uint8_t>(ins.decl.usage),
                                       ins.decl.usage_index});
            if (ins.dst.reg.type == RegType::Sampler && n < 16) {
                sampler_type[n] = ins.decl.texture;
                // One bit per sampler, so s0 and s2 together give 5. run() declares a uniform for
                // each bit set.
                out->samplers |= 1u << n;
            }
            break;
        case Opcode::Def:
            if (n < 256) {
                def_f[n] = true;
                for (int k = 0; k < 4; ++k) def_f_bits[n][k] = ins.literal[k];
            }
            break;
        case Opcode::Defi:
            if (n < 16) {
                def_i[n] = true;
                for (int k = 0; k < 4; ++k) def_i_values[n][k] = ins.def_int(k);
            }
            break;
        case Opcode::Defb:
            if (n < 16) {
                def_b[n] = true;
                def_b_values[n] = ins.def_bool();
            }
            break;
        case Opcode::Label:
            // A label carries its number in its source operand, as call does.
            labels.push_back(ins.src[0].reg.index);
            break;
        default:
            // ps_1_x samples the stage of the register a texture instruction writes: a 2D
            // texture, but a cube for the 3x3 matrix lookups, as environment maps are.
            if (ps1x && sm2::opcode_info(ins.op)->kind == sm2::OpKind::Texture && samples_1x(ins.op) && n < 8) {
                out->samplers |= 1u << n;
                const bool cube = ins.op == Opcode::Texm3x3tex || ins.op == Opcode::Texm3x3spec ||
                                  ins.op == Opcode::Texm3x3vspec;
                sampler_type[n] = cube ? sm2::TextureType::Cube : sm2::TextureType::Tex2D;
            }
            break;
        }
    }

    // Tells the texture instructions that sample from those that just compute, such as texcoord,
    // the pads and texm3x3. Without it a stage would get a sampler although no texture is read
    // through it.
    static bool samples_1x(Opcode op) {
        switch (op) {
        case Opcode::Tex:
        case Opcode::Texbem:
        case Opcode::Texbeml:
        case Opcode::Texreg2ar:
        case Opcode::Texreg2gb:
        case Opcode::Texreg2rgb:
        case Opcode::Texm3x2tex:
        case Opcode::Texm3x3tex:
        case Opcode::Texm3x3spec:
        case Opcode::Texm3x3vspec:
        case Opcode::Texdp3tex: return true;
        default: return false;
        }
    }

    bool run();

    // Whether the program reads integer or boolean registers that no def gives. A block
    // declared stays bound to the program even unread, and the driver rebinds every bound
    // block whenever one of the shared buffers changes.
    bool uses_int_block = false;
};

// ---- Emitters ---------------------------------------------------------------------------

#define S(k) t.src(ins.src[k])
// S and SC yield source text, not values, and expect t and ins in scope. An emitter that uses S(0)
// twice repeats the whole expression; that does not change the result, as operands have no side
// effects.
#define SC(k) t.scalar(ins.src[k])

// The opcode may be absent from the table, in which case the message carries "?" for its name.
void emit_unsupported(Translator& t, const Instruction& ins) {
    const sm2::OpcodeInfo* info = sm2::opcode_info(ins.op);
    t.fail(std::string("the instruction ") + (info ? info->name : "?") + " is not translated");
}

void emit_Nop(Translator&, const Instruction&) {}
// Declarations and definitions leave no statement behind: declare() has taken what they hold, and
// run() writes it outside the body.
void emit_Dcl(Translator&, const Instruction&) {}
void emit_Def(Translator&, const Instruction&) {}
void emit_Defi(Translator&, const Instruction&) {}
void emit_Defb(Translator&, const Instruction&) {}
void emit_Mov(Translator& t, const Instruction& ins) { t.assign(ins.dst, S(0)); }
// The rounding that sets mova apart from mov happens in assign(), chosen by the destination being
// a0.
void emit_Mova(Translator& t, const Instruction& ins) { t.assign(ins.dst, S(0)); }
void emit_Add(Translator& t, const Instruction& ins) { t.assign(ins.dst, "(" + S(0) + " + " + S(1) + ")"); }
void emit_Sub(Translator& t, const Instruction& ins) { t.assign(ins.dst, "(" + S(0) + " - " + S(1) + ")"); }
void emit_Mul(Translator& t, const Instruction& ins) { t.assign(ins.dst, "(" + S(0) + " * " + S(1) + ")"); }
void emit_Mad(Translator& t, const Instruction& ins) {
    t.assign(ins.dst, "(" + S(0) + " * " + S(1) + " + " + S(2) + ")");
}
// Written as a comparison and a choice because GLSL leaves min() undefined for NaN. The first
// source is taken where it is less, otherwise the second; a NaN in either makes the comparison
// false and so gives the second.
void emit_Min(Translator& t, const Instruction& ins) {
    t.assign(ins.dst, "mix(" + S(1) + ", " + S(0) + ", lessThan(" + S(0) + ", " + S(1) + "))");
}
// Like min, a NaN in either source gives the second one. On equal values the first is taken.
void emit_Max(Translator& t, const Instruction& ins) {
    t.assign(ins.dst, "mix(" + S(1) + ", " + S(0) + ", greaterThanEqual(" + S(0) + ", " + S(1) + "))");
}
// The constructor turns true into 1.0 and false into 0.0, which is the result the instruction
// defines.
void emit_Slt(Translator& t, const Instruction& ins) { t.assign(ins.dst, "vec4(lessThan(" + S(0) + ", " + S(1) + "))"); }
void emit_Sge(Translator& t, const Instruction& ins) {
    t.assign(ins.dst, "vec4(greaterThanEqual(" + S(0) + ", " + S(1) + "))");
}
void emit_Rcp(Translator& t, const Instruction& ins) { t.assign(ins.dst, "vec4(orv_rcp(" + SC(0) + "))"); }
void emit_Rsq(Translator& t, const Instruction& ins) { t.assign(ins.dst, "vec4(orv_rsq(" + SC(0) + "))"); }
void emit_Exp(Translator& t, const Instruction& ins) { t.assign(ins.dst, "vec4(exp2(" + SC(0) + "))"); }
// In vs_1_1 the four components differ: an x of 2.5 gives 4 for the whole part, 0.5 for the
// fraction, about 5.657 for the full power, and 1. Later models put the full power in each
// component.
void emit_Expp(Translator& t, const Instruction& ins) {
    if (!t.v11) return emit_Exp(t, ins);
    const std::string x = SC(0);
    t.assign(ins.dst, "vec4(exp2(floor(" + x + ")), " + x + " - floor(" + x + "), exp2(" + x + "), 1.0)");
}
void emit_Log(Translator& t, const Instruction& ins) { t.assign(ins.dst, "vec4(orv_log(" + SC(0) + "))"); }
// The vs_1_1 form splits the number into exponent and mantissa: 10 gives 3, 1.25, about 3.32 and
// 1. Later models take the plain logarithm.
void emit_Logp(Translator& t, const Instruction& ins) {
    if (!t.v11) return emit_Log(t, ins);
    t.assign(ins.dst, "orv_logp(" + SC(0) + ")");
}
// orv_pow() takes the magnitude of the base and settles the cases GLSL's pow() leaves undefined:
// an exponent of 0 gives 1 even for a base of 0.
void emit_Pow(Translator& t, const Instruction& ins) {
    t.assign(ins.dst, "vec4(orv_pow(" + SC(0) + ", " + SC(1) + "))");
}
// Subtracting the floor keeps the result from 0 up for negative input too: -1.25 gives 0.75.
void emit_Frc(Translator& t, const Instruction& ins) { t.assign(ins.dst, "(" + S(0) + " - floor(" + S(0) + "))"); }
void emit_Abs(Translator& t, const Instruction& ins) { t.assign(ins.dst, "abs(" + S(0) + ")"); }
void emit_Sgn(Translator& t, const Instruction& ins) { t.assign(ins.dst, "sign(" + S(0) + ")"); }
void emit_Dp3(Translator& t, const Instruction& ins) {
    t.assign(ins.dst, "vec4(dot(" + S(0) + ".xyz, " + S(1) + ".xyz))");
}
void emit_Dp4(Translator& t, const Instruction& ins) { t.assign(ins.dst, "vec4(dot(" + S(0) + ", " + S(1) + "))"); }
void emit_Dp2add(Translator& t, const Instruction& ins) {
    t.assign(ins.dst, "vec4(dot(" + S(0) + ".xy, " + S(1) + ".xy) + " + SC(2) + ")");
}
// The length comes from x, y and z, but w is scaled by the same factor. For a zero vector
// orv_rsq() returns a finite maximum, so the product stays 0 instead of becoming NaN.
void emit_Nrm(Translator& t, const Instruction& ins) {
    const std::string x = S(0);
    t.assign(ins.dst, "(" + x + " * orv_rsq(dot(" + x + ".xyz, " + x + ".xyz)))");
}
// The cross product has no w, so the produced mask keeps the destination's w from being
// overwritten by the 0.0 filler.
void emit_Crs(Translator& t, const Instruction& ins) {
    t.assign(ins.dst, "vec4(cross(" + S(0) + ".xyz, " + S(1) + ".xyz), 0.0)",
             sm2::kMaskX | sm2::kMaskY | sm2::kMaskZ);
}
// Cosine goes to x and sine to y; z and w stay untouched. Further source operands, if the
// instruction has them, are not read.
void emit_Sincos(Translator& t, const Instruction& ins) {
    const std::string a = SC(0);
    t.assign(ins.dst, "vec4(cos(" + a + "), sin(" + a + "), 0.0, 0.0)", sm2::kMaskX | sm2::kMaskY);
}
void emit_Lit(Translator& t, const Instruction& ins) { t.assign(ins.dst, "orv_lit(" + S(0) + ")"); }
// Builds the terms for attenuation by distance. For a distance of 2 the sources hold 4 in y and z,
// and 0.5 in y and w, which gives 1, 2, 4 and 0.5.
void emit_Dst(Translator& t, const Instruction& ins) {
    t.assign(ins.dst, "vec4(1.0, " + S(0) + ".y * " + S(1) + ".y, " + S(0) + ".z, " + S(1) + ".w)");
}
// The first source weighs the second against the third: 0.25 between 8 and 4 gives 0.25 * 4 + 4 =
// 5.
void emit_Lrp(Translator& t, const Instruction& ins) {
    t.assign(ins.dst, "(" + S(0) + " * (" + S(1) + " - " + S(2) + ") + " + S(2) + ")");
}
// Chooses per component: the second source where the first is at least 0, the third elsewhere,
// including where the first is NaN.
void emit_Cmp(Translator& t, const Instruction& ins) {
    t.assign(ins.dst, "mix(" + S(2) + ", " + S(1) + ", greaterThanEqual(" + S(0) + ", vec4(0.0)))");
}

// m4x4 and its kin: row k is a dot product with the register k after the matrix's first.
void emit_matrix(Translator& t, const Instruction& ins, int n, int rows) {
    const std::string x = S(0);
    // Rows the instruction lacks stay "0.0" as filler for the vec4 and are masked off below.
    std::string parts[4] = {"0.0", "0.0", "0.0", "0.0"};
    for (int row = 0; row < rows; ++row) {
        const std::string m = t.src(ins.src[1], static_cast<uint32_t>(row));
        parts[row] = n == 4 ? "dot(" + x + ", " + m + ")" : "dot(" + x + ".xyz, " + m + ".xyz)";
    }
    // Writing the rows in one statement matters when the destination is also the vector: row by
    // row, the second dot product would read a changed x. The mask covers the rows computed, so
    // three rows give 7, which is x, y and z.
    t.assign(ins.dst, "vec4(" + parts[0] + ", " + parts[1] + ", " + parts[2] + ", " + parts[3] + ")",
             static_cast<uint8_t>((1 << rows) - 1));
}
void emit_M4x4(Translator& t, const Instruction& ins) { emit_matrix(t, ins, 4, 4); }
void emit_M4x3(Translator& t, const Instruction& ins) { emit_matrix(t, ins, 4, 3); }
void emit_M3x4(Translator& t, const Instruction& ins) { emit_matrix(t, ins, 3, 4); }
void emit_M3x3(Translator& t, const Instruction& ins) { emit_matrix(t, ins, 3, 3); }
void emit_M3x2(Translator& t, const Instruction& ins) { emit_matrix(t, ins, 3, 2); }

void emit_texture_1x(Translator& t, const Instruction& ins);

void emit_Tex(Translator& t, const Instruction& ins) {
    // In the first models the sampler follows from the destination register, and there is no
    // sampler operand to read.
    if (t.ps1x) return emit_texture_1x(t, ins);
    // The coordinate register is read whole: ps_2_0 allows no swizzle or modifier on it.
    const std::string c = t.reg(ins.src[0].reg, ins.src[0].rel);
    // The mask keeps the index inside the sixteen entries of sampler_type.
    const uint32_t s = ins.src[1].reg.index & 15;
    // An undeclared sampler counts as 2D, which agrees with run(), where other types than cube and
    // volume become sampler2D. The two must match, or the coordinate has the wrong size for the
    // sampler.
    const bool flat = t.sampler_type[s] == sm2::TextureType::Tex2D || t.sampler_type[s] == sm2::TextureType::Unknown;
    const std::string coord = flat ? c + ".xy" : c + ".xyz";
    std::string value;
    // The coordinate's w serves either as the divisor or as the level-of-detail bias, according to
    // the control bits; a plain lookup leaves it unread.
    if (ins.control & sm2::kTexProject)
        value = "texture(s" + num(s) + ", " + coord + " / " + c + ".w)";
    else if (ins.control & sm2::kTexBias)
        value = "texture(s" + num(s) + ", " + coord + ", " + c + ".w)";
    else
        value = "texture(s" + num(s) + ", " + coord + ")";
    t.assign(ins.dst, value);
}

// The operand stands in the destination field although it is read and nothing is written, hence
// the use of ins.dst.
void emit_Texkill(Translator& t, const Instruction& ins) {
    if (t.ps1x) {
        // The first models test x, y and z; a t# names its texture coordinate.
        const uint32_t n = ins.dst.reg.index;
        const std::string x = ins.dst.reg.type == RegType::Texture ? "orv_T" + num(n) : "r" + num(n);
        t.line("if (any(lessThan(" + x + ".xyz, vec3(0.0)))) discard;");
        return;
    }
    // ps_2_0 tests all four components; only ps_1_x looked at xyz alone. A predicate leaves
    // out the components it is off for.
    std::string test = "lessThan(" + t.reg(ins.dst.reg, ins.dst.rel) + ", vec4(0.0))";
    // GLSL has no component-wise "and" for bvec4, so both sides pass through uvec4, where the
    // bitwise operator works per component.
    if (ins.predicated) test = "bvec4(uvec4(" + test + ") & uvec4(" + t.predicate(ins.predicate) + "))";
    t.line("if (any(" + test + ")) discard;");
}

// The condition is the x of the predicate after its swizzle, or a boolean constant. The extra
// indent is taken back by else or endif.
void emit_If(Translator& t, const Instruction& ins) {
    if (ins.src[0].reg.type == RegType::Predicate) {
        t.line("if (" + t.predicate(ins.src[0]) + ".x) {");
        ++t.indent;
        return;
    }
    t.line("if (" + t.bool_const(ins.src[0].reg.index) + ") {");
    ++t.indent;
}
void emit_Ifc(Translator& t, const Instruction& ins) {
    // Indexed by the comparison code, from 1 for greater to 6 for less or equal. Entry 0 is a
    // filler, and the check below rejects 0 and 7 before the table is read.
    static const char* const kOps[] = {"", ">", "==", ">=", "<", "!=", "<="};
    const int c = static_cast<int>(ins.comparison());
    if (c < 1 || c > 6) return t.fail("a comparison outside the six");
    t.line("if (" + SC(0) + " " + kOps[c] + " " + SC(1) + ") {");
    ++t.indent;
}
// Steps out for the closing brace and back in, so the depth is the same after it as in the first
// branch.
void emit_Else(Translator& t, const Instruction&) {
    --t.indent;
    t.line("} else {");
    ++t.indent;
}
void emit_Endif(Translator& t, const Instruction&) {
    --t.indent;
    t.line("}");
}
// Works because rep and loop both become a GLSL for statement; it leaves the innermost one.
void emit_Break(Translator& t, const Instruction&) { t.line("break;"); }
void emit_Breakc(Translator& t, const Instruction& ins) {
    static const char* const kOps[] = {"", ">", "==", ">=", "<", "!=", "<="};
    const int c = static_cast<int>(ins.comparison());
    if (c < 1 || c > 6) return t.fail("a comparison outside the six");
    t.line("if (" + SC(0) + " " + kOps[c] + " " + SC(1) + ") break;");
}

// rep and loop run min(i.x, 255) times; loop also steps aL from i.y by i.z, and gives the
// enclosing loop its aL back when it ends.
void open_loop(Translator& t, const std::string& counter, bool with_al) {
    // The depth serves as a suffix, so nested loops have variables of their own, such as orv_i0
    // and orv_i1. Loops one after another share a number, which the surrounding block opened next
    // makes possible.
    const std::string k = num(t.loops++);
    t.line("{");
    ++t.indent;
    t.line("ivec4 orv_i" + k + " = " + counter + ";");
    if (with_al) {
        // The old aL is saved before it is overwritten, as aL is one global that nested loops
        // share.
        t.line("int orv_saved" + k + " = aL;");
        t.line("aL = orv_i" + k + ".y;");
    }
    // A count of 0 or less runs no pass.
    t.line("for (int orv_k" + k + " = 0; orv_k" + k + " < min(orv_i" + k + ".x, 255); ++orv_k" + k + ") {");
    ++t.indent;
}
// Closes what open_loop() opened, in reverse: the for statement, then the block. with_al must have
// the same value as in the opening call, since orv_saved exists just in that case.
void close_loop(Translator& t, bool with_al) {
    const std::string k = num(--t.loops);
    // The step is the last statement inside the loop. With i = (3, 10, 2), the passes see aL as
    // 10, 12 and 14.
    if (with_al) t.line("aL += orv_i" + k + ".z;");
    --t.indent;
    t.line("}");
    // Restored after the loop's brace, so that it also happens when a break left the loop early.
    if (with_al) t.line("aL = orv_saved" + k + ";");
    --t.indent;
    t.line("}");
}
void emit_Rep(Translator& t, const Instruction& ins) { open_loop(t, t.int_const(ins.src[0].reg.index), false); }
void emit_Endrep(Translator& t, const Instruction&) { close_loop(t, false); }
// The first operand is aL itself; the integer constant with count, start and step is the second.
void emit_Loop(Translator& t, const Instruction& ins) { open_loop(t, t.int_const(ins.src[1].reg.index), true); }
void emit_Endloop(Translator& t, const Instruction&) { close_loop(t, true); }

void emit_Call(Translator& t, const Instruction& ins) { t.line("orv_label" + num(ins.src[0].reg.index) + "();"); }
// Like if, the condition is a predicate or a boolean constant, here in the second operand, as the
// first names the label.
void emit_Callnz(Translator& t, const Instruction& ins) {
    const std::string cond = ins.src[1].reg.type == RegType::Predicate ? t.predicate(ins.src[1]) + ".x"
                                                                        : t.bool_const(ins.src[1].reg.index);
    t.line("if (" + cond + ") orv_label" + num(ins.src[0].reg.index) + "();");
}
void emit_Ret(Translator& t, const Instruction&) { t.line("return;"); }
// Closes the current function and opens the next, so the braces stay balanced with the one run()
// opens before the first instruction and the one it adds after the last.
void emit_Label(Translator& t, const Instruction& ins) {
    // A label ends the function before it: falling into a subroutine ends the program.
    t.indent = 0;
    t.line("}");
    t.line("void orv_label" + num(ins.src[0].reg.index) + "() {");
    t.indent = 1;
}

void emit_Dsx(Translator& t, const Instruction& ins) { t.assign(ins.dst, "dFdx(" + S(0) + ")"); }
// Direct3D's window y runs down; OpenGL's runs either way, as the device draws (orv_pixel.w).
void emit_Dsy(Translator& t, const Instruction& ins) { t.assign(ins.dst, "(dFdy(" + S(0) + ") * orv_pixel.w)"); }

// ps_1_x's texture instructions. A stage is the number of the register written, its
// coordinate the interpolated orv_T# (the registers t# of ps_1_1 to ps_1_3 are overwritten
// by the instructions, never the coordinates).
void emit_texture_1x(Translator& t, const Instruction& ins) {
    // Limits the stage to the eight entries of orv_bump, orv_stage and the coordinates.
    const uint32_t m = ins.dst.reg.index & 7;
    const std::string coord = "orv_T" + num(m);
    const std::string sampler = "s" + num(m);
    // declare() chose the type from the sampling instruction, so the coordinate's size here fits
    // the sampler declared in run().
    const bool cube = t.sampler_type[m] == sm2::TextureType::Cube;
    // The parentheses around the coordinate are needed: for tex it is a conditional expression,
    // and without them the swizzle would attach to its last branch alone.
    auto sample = [&](const std::string& c) {
        return "texture(" + sampler + ", (" + c + ")" + (cube ? ".xyz" : ".xy") + ")";
    };
    // One row of a matrix product: this stage's own coordinate times the source, which is usually
    // an earlier texture's result.
    auto row = [&]() { return "dot(" + coord + ".xyz, " + S(0) + ".xyz)"; };
    switch (ins.op) {
    case Opcode::Tex:
        // ps_1_4 samples at the coordinate in its source operand, so the projection flag of the
        // stage does not apply here.
        if (t.ps14) return t.assign(ins.dst, sample(S(0)));
        // D3DTTFF_PROJECTED divides the coordinate by its w.
        return t.assign(ins.dst, sample("orv_stage[" + num(m) + "].z != 0.0 ? " + coord + " / " + coord + ".w : " + coord));
    case Opcode::Texcoord:
        if (t.ps14) return t.assign(ins.dst, S(0));
        // Before ps_1_4 the coordinate is read as a colour: clamped to [0, 1], with an alpha of 1.
        return t.assign(ins.dst, "vec4(clamp(" + coord + ".xyz, 0.0, 1.0), 1.0)");
    case Opcode::Texbem:
    case Opcode::Texbeml: {
        // The source's x and y, multiplied by the stage's 2x2 matrix, shift the coordinate. The
        // matrix lies as x, y for the first input and z, w for the second: a u of 0.5, a source of
        // (0.1, 0.2), and matrix entries x = 1 and z = 0.5 give 0.5 + 0.1 + 0.1 = 0.7.
        const std::string n = S(0), b = "orv_bump[" + num(m) + "]";
        t.line("orv_color_1x = " +
               sample("vec4(" + coord + ".x + " + b + ".x * " + n + ".x + " + b + ".z * " + n + ".y, " + coord +
                      ".y + " + b + ".y * " + n + ".x + " + b + ".w * " + n + ".y, " + coord + ".zw)") +
               ";");
        // The luminance form also scales the sampled colour by the source's z times the stage's x
        // plus its y.
        if (ins.op == Opcode::Texbeml) {
            const std::string st = "orv_stage[" + num(m) + "]";
            t.line("orv_color_1x *= " + n + ".z * " + st + ".x + " + st + ".y;");
        }
        return t.assign(ins.dst, "orv_color_1x");
    }
    // These three use an earlier result as the coordinate: alpha and red, green and blue, or red,
    // green and blue. The filler completes the vec4 that sample() takes its swizzle from.
    case Opcode::Texreg2ar: return t.assign(ins.dst, sample("vec4(" + S(0) + ".wx, 0.0, 1.0)"));
    case Opcode::Texreg2gb: return t.assign(ins.dst, sample("vec4(" + S(0) + ".yz, 0.0, 1.0)"));
    case Opcode::Texreg2rgb: return t.assign(ins.dst, sample("vec4(" + S(0) + ".xyz, 1.0)"));
    case Opcode::Texm3x2pad: t.line("orv_pad0 = " + row() + ";"); return;
    case Opcode::Texm3x3pad: {
        // A pad directly after another in register number is the second of its pair: t1 sets
        // orv_pad0 and is remembered, then t2 sets orv_pad1 and clears the memory. The test for
        // index 0 is needed because 0 - 1 wraps to UINT32_MAX, which stands for "none" and would
        // match.
        const bool first = !(ins.dst.reg.index > 0 && t.last_pad == ins.dst.reg.index - 1);
        t.line(std::string(first ? "orv_pad0" : "orv_pad1") + " = " + row() + ";");
        t.last_pad = first ? ins.dst.reg.index : UINT32_MAX;
        return;
    }
    // The pad before it supplied u; this stage's row supplies v.
    case Opcode::Texm3x2tex: return t.assign(ins.dst, sample("vec4(orv_pad0, " + row() + ", 0.0, 1.0)"));
    case Opcode::Texm3x2depth:
        t.line("orv_pad1 = " + row() + ";");
        // The depth is the quotient of the two rows; a divisor of 0 gives the far depth, 1.0,
        // instead of a division by zero.
        t.line("gl_FragDepth = orv_pad1 == 0.0 ? 1.0 : clamp(orv_pad0 / orv_pad1, 0.0, 1.0);");
        return;
    case Opcode::Texm3x3:
    case Opcode::Texm3x3tex:
    case Opcode::Texm3x3spec:
    case Opcode::Texm3x3vspec: {
        // The triple ends here, so a following pad has to start a new one.
        t.last_pad = UINT32_MAX;
        t.line("orv_normal_1x = vec3(orv_pad0, orv_pad1, " + row() + ");");
        if (ins.op == Opcode::Texm3x3) return t.assign(ins.dst, "vec4(orv_normal_1x, 1.0)");
        if (ins.op == Opcode::Texm3x3tex) return t.assign(ins.dst, sample("vec4(orv_normal_1x, 1.0)"));
        // The eye ray: a constant, or the q of the three rows' coordinates.
        const std::string e = ins.op == Opcode::Texm3x3spec ? S(1) + ".xyz"
                                                            : "vec3(orv_T" + num((m - 2) & 7) + ".w, orv_T" +
                                                                  num((m - 1) & 7) + ".w, " + coord + ".w)";
        t.line("orv_eye_1x = " + e + ";");
        // Reflects the eye ray about the normal, and the division by the normal's squared length
        // makes normalizing it unnecessary. A normal of (0, 0, 2) and a ray of (1, 0, 1) give (0,
        // 0, 2) - (1, 0, 1) = (-1, 0, 1).
        return t.assign(ins.dst, sample("vec4(2.0 * orv_normal_1x * dot(orv_normal_1x, orv_eye_1x) / "
                                        "dot(orv_normal_1x, orv_normal_1x) - orv_eye_1x, 1.0)"));
    }
    // The dot product is used as u with v at 0, a lookup along one row of the texture.
    case Opcode::Texdp3tex: return t.assign(ins.dst, sample("vec4(" + row() + ", 0.0, 0.0, 1.0)"));
    case Opcode::Texdp3: return t.assign(ins.dst, "vec4(" + row() + ")");
    // ps_1_4's form takes the quotient from r5, with the same rule for a divisor of 0 as
    // texm3x2depth.
    case Opcode::Texdepth:
        t.line("gl_FragDepth = r5.y == 0.0 ? 1.0 : clamp(r5.x / r5.y, 0.0, 1.0);");
        return;
    default: return emit_unsupported(t, ins);
    }
}

// The table below forms the name emit_ plus the opcode for each entry, so every one of these needs
// a function even though a single one does the work.
void emit_Texcoord(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texbem(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texbeml(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texreg2ar(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texreg2gb(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texreg2rgb(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texm3x2pad(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texm3x2tex(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texm3x2depth(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texm3x3pad(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texm3x3tex(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texm3x3spec(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texm3x3vspec(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texm3x3(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texdp3tex(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texdp3(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
void emit_Texdepth(Translator& t, const Instruction& ins) { emit_texture_1x(t, ins); }
// Registers are globals and keep their values from one phase to the next, so nothing has to be
// written.
void emit_Phase(Translator&, const Instruction&) {}

// cnd takes r0.a for every component before ps_1_4, each component's own in it.
void emit_Cnd(Translator& t, const Instruction& ins) {
    // The comparison is strictly greater: exactly 0.5 selects the third source.
    const std::string c = t.ps14 ? S(0) : "vec4(" + SC(0) + ")";
    t.assign(ins.dst, "mix(" + S(2) + ", " + S(1) + ", greaterThan(" + c + ", vec4(0.5)))");
}

void emit_Bem(Translator& t, const Instruction& ins) {
    // Uses the same matrix layout as texbem, but the stage is the destination's number and the
    // shifted coordinate is stored, not sampled.
    const std::string x = S(0), y = S(1), b = "orv_bump[" + num(ins.dst.reg.index & 7) + "]";
    t.assign(ins.dst, "vec4(" + x + ".x + " + b + ".x * " + y + ".x + " + b + ".z * " + y + ".y, " + x + ".y + " + b +
                          ".y * " + y + ".x + " + b + ".w * " + y + ".y, 0.0, 0.0)",
             sm2::kMaskX | sm2::kMaskY);
}

void emit_Setp(Translator& t, const Instruction& ins) {
    // Same order of codes as in ifc, but with GLSL's vector functions, because the operators do
    // not compare a vec4 component by component.
    static const char* const kOps[] = {"", "greaterThan", "equal", "greaterThanEqual", "lessThan", "notEqual",
                                       "lessThanEqual"};
    const int c = static_cast<int>(ins.comparison());
    if (c < 1 || c > 6) return t.fail("a comparison outside the six");
    const std::string m = mask_suffix(ins.dst.mask);
    std::string value = std::string(kOps[c]) + "(" + S(0) + ", " + S(1) + ")";
    if (ins.predicated) value = "mix(p0, " + value + ", " + t.predicate(ins.predicate) + ")";
    t.line("p0" + m + " = " + value + m + ";");
}
// Looks at one component, the x left after the predicate's swizzle.
void emit_Breakp(Translator& t, const Instruction& ins) { t.line("if (" + t.predicate(ins.src[0]) + ".x) break;"); }
// texldd: the level of detail from the gradients given, in texture coordinates.
void emit_Texldd(Translator& t, const Instruction& ins) {
    const std::string c = t.reg(ins.src[0].reg, ins.src[0].rel);
    const uint32_t s = ins.src[1].reg.index & 15;
    const bool flat = t.sampler_type[s] == sm2::TextureType::Tex2D || t.sampler_type[s] == sm2::TextureType::Unknown;
    // The gradients must have as many components as the coordinate, or no overload of textureGrad
    // fits.
    const char* part = flat ? ".xy" : ".xyz";
    t.assign(ins.dst, "textureGrad(s" + num(s) + ", " + c + part + ", " + S(2) + part + ", " + S(3) + part + ")");
}

// Opcodes listed here get an emitter that fails with their name. To translate one, write its emit_
// function and take it off this list, as the two would otherwise clash.
#define SM2_UNTRANSLATED(X) X(Texldl)
#define SM2_DEFINE_UNTRANSLATED(id) \
    void emit_##id(Translator& t, const Instruction& ins) { emit_unsupported(t, ins); }
SM2_UNTRANSLATED(SM2_DEFINE_UNTRANSLATED)

struct EmitterEntry {
    Opcode op;
    Emitter emit;
};
// Generated from the opcode list, so an opcode added there without an emit_ function stops the
// build instead of being missed at run time.
constexpr EmitterEntry kEmitters[] = {
#define SM2_EMITTER(id, name, code, dsts, srcs, profiles, slots, kind) {Opcode::id, emit_##id},
    SM2_OPCODES(SM2_EMITTER)
#undef SM2_EMITTER
};

// A linear search, done once per instruction during translation, not while drawing.
Emitter emitter_of(Opcode op) {
    for (const EmitterEntry& entry : kEmitters)
        if (entry.op == op) return entry.emit;
    return emit_unsupported;
}

#undef S
#undef SC

// Defined after the emitters because it needs their table. It collects, emits the body, and then
// puts the source together around it. On failure it returns before out->source is set, though
// inputs and samplers may already be filled.
bool Translator::run() {
    for (const Instruction& ins : p.instructions) declare(ins);
    bool writes_point_size = false, writes_fog = false;
    for (const Instruction& ins : p.instructions) {
        // A dcl names its register without writing it, so it must not count as a write of the fog
        // or the point size.
        if (ins.op == Opcode::Dcl || ins.dst.reg.type != RegType::RastOut) continue;
        if (ins.dst.reg.index == sm2::kRastPointSize) writes_point_size = true;
        if (ins.dst.reg.index == sm2::kRastFog) writes_fog = true;
    }

    body = "void orv_main() {\n";
    for (const Instruction& ins : p.instructions) {
        // assign() reads the predicate from here, so it has to be set before the emitter runs.
        current = &ins;
        emitter_of(ins.op)(*this, ins);
        if (failed) return false;
    }
    body += "}\n";

    uint32_t extra_colors = 0;  // pixel shaders: the oC1 to oC3 written
    std::string s = kHeader;
    if (vs) {
        s += "layout(std140) uniform OrvVertexFloat { vec4 vc[256]; };\n";
        // The flag is final by now, since the body has been emitted; this is one reason why the
        // declarations come after it.
        if (uses_int_block) s += "layout(std140) uniform OrvVertexInt { ivec4 vi[16]; ivec4 vb[4]; };\n";
        for (const VertexInput& input : out->inputs)
            s += "layout(location = " + num(input.reg) + ") in vec4 orv_v" + num(input.reg) + ";\n";
        // The pixel shader declares the same names and types as inputs, and the two lists must
        // stay equal for the programs to link. with_flat_colors() searches for the beginning of
        // this line as literal text.
        s += "out vec4 orv_D0, orv_D1, orv_T0, orv_T1, orv_T2, orv_T3, orv_T4, orv_T5, orv_T6, orv_T7;\n";
        // Registers are copies of the attributes, because GLSL inputs are read-only and main() may
        // have to change a w.
        s += "vec4 v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11, v12, v13, v14, v15;\n";
        // A colour the shader leaves unwritten reaches the pixel shader as Direct3D 9 gives
        // it: opaque white for the diffuse colour, transparent black for the specular.
        s += "vec4 oPos = vec4(0.0), oFog = vec4(0.0), oPts = vec4(0.0), oD0 = vec4(1.0), oD1 = vec4(0.0);\n";
        // Only the program made for enabled clip planes writes clip distances: a driver clips
        // every primitive of a shader that has them.
        s += "#ifdef ORV_CLIP_PLANES\nout float gl_ClipDistance[6];\n#endif\n";
        s += "vec4 oT0 = vec4(0.0), oT1 = vec4(0.0), oT2 = vec4(0.0), oT3 = vec4(0.0);\n";
        s += "vec4 oT4 = vec4(0.0), oT5 = vec4(0.0), oT6 = vec4(0.0), oT7 = vec4(0.0);\n";
        s += "ivec4 a0 = ivec4(0);\nint aL = 0;\n";
    } else {
        s += "layout(std140) uniform OrvPixelFloat { vec4 pc[224]; };\n";
        if (uses_int_block) s += "layout(std140) uniform OrvPixelInt { ivec4 pi[16]; ivec4 pb[4]; };\n";
        // Mirrors the vertex shader's outputs, and is likewise found by its wording in
        // with_flat_colors().
        s += "in vec4 orv_D0, orv_D1, orv_T0, orv_T1, orv_T2, orv_T3, orv_T4, orv_T5, orv_T6, orv_T7;\n";
        s += "layout(location = 0) out vec4 orv_color;\n";
        // oC1 to oC3 go to the render targets of those indices; only the colours the shader
        // writes are outputs.
        for (const sm2::Instruction& ins : p.instructions)
            if (ins.has_dst && ins.dst.reg.type == sm2::RegType::ColorOut && ins.dst.reg.index >= 1 && ins.dst.reg.index < 4)
                extra_colors |= 1u << ins.dst.reg.index;
        for (uint32_t n = 1; n < 4; ++n)
            if (extra_colors & (1u << n)) s += "layout(location = " + num(n) + ") out vec4 orv_color" + num(n) + ";\n";
        // t0 to t7 are writable copies of the coordinates. The texture instructions of ps_1_x may
        // overwrite them while orv_T0 to orv_T7 keep the interpolated values.
        s += "vec4 v0, v1, t0, t1, t2, t3, t4, t5, t6, t7;\n";
        s += "vec4 oC0 = vec4(0.0), oC1 = vec4(0.0), oC2 = vec4(0.0), oC3 = vec4(0.0);\n";
        s += "int aL = 0;\n";
        if (ps1x) s += "float orv_pad0 = 0.0, orv_pad1 = 0.0;\nvec3 orv_normal_1x, orv_eye_1x;\nvec4 orv_color_1x;\n";
        // The type must agree with the coordinate size chosen by the emitters; an unknown one
        // becomes 2D in both places.
        for (uint32_t n = 0; n < 16; ++n) {
            if (!(out->samplers & (1u << n))) continue;
            const char* type = sampler_type[n] == sm2::TextureType::Cube     ? "samplerCube"
                               : sampler_type[n] == sm2::TextureType::Volume ? "sampler3D"
                                                                             : "sampler2D";
            s += std::string("uniform ") + type + " s" + num(n) + ";\n";
        }
    }
    // Initialized because GLSL leaves a global's value undefined until it is written, and a shader
    // may write one component and read another.
    s += "vec4 r0 = vec4(0.0), r1 = vec4(0.0), r2 = vec4(0.0), r3 = vec4(0.0), r4 = vec4(0.0), r5 = vec4(0.0);\n";
    s += "vec4 r6 = vec4(0.0), r7 = vec4(0.0), r8 = vec4(0.0), r9 = vec4(0.0), r10 = vec4(0.0), r11 = vec4(0.0);\n";
    if (p.version.major == 2 && p.version.minor == 1) {
        // 2_x: up to 32 temporaries and the predicate register.
        for (int n = 12; n < sm2::kMaxTemps; ++n) s += "vec4 r" + num(n) + " = vec4(0.0);\n";
        s += "bvec4 p0 = bvec4(false);\n";
    }
    // Globals, so that subroutines can read them too; main() fills them before it calls
    // orv_main().
    for (int n = 0; n < 256; ++n)
        if (def_f[n]) s += "vec4 d" + num(n) + ";\n";
    if (relative_const) {
        // Checks the def constants first, since they override the uniforms under relative
        // addressing as well, and then the range: in a vertex shader an index of 300 or -1 gives
        // zeros instead of reading outside the array.
        s += "vec4 orv_c(int i) {\n";
        for (int n = 0; n < 256; ++n)
            if (def_f[n]) s += "    if (i == " + num(n) + ") return d" + num(n) + ";\n";
        s += std::string("    return i >= 0 && i < ") + (vs ? "256 ? vc[i]" : "224 ? pc[i]") + " : vec4(0.0);\n}\n";
    }
    // GLSL requires a function to be declared before its first call, and subroutines follow the
    // code that calls them.
    for (uint32_t label : labels) s += "void orv_label" + num(label) + "();\n";
    s += body;

    s += "void main() {\n";
    for (int n = 0; n < 256; ++n) {
        if (!def_f[n]) continue;
        // Set at the start of main(), ahead of the shader's own code, so that its first read
        // already finds the exact bits.
        const uint32_t* b = def_f_bits[n];
        s += "    d" + num(n) + " = uintBitsToFloat(uvec4(" + hex(b[0]) + ", " + hex(b[1]) + ", " + hex(b[2]) + ", " +
             hex(b[3]) + "));\n";
    }
    if (vs) {
        for (const VertexInput& input : out->inputs) {
            const std::string n = num(input.reg);
            s += "    v" + n + " = orv_v" + n + ";\n";
            // One bit per register: bit 3, value 8, forces v3.w to 1 whatever the attribute
            // supplied.
            s += "    if ((orv_flags.x & " + num(1 << input.reg) + ") != 0) v" + n + ".w = 1.0;\n";
        }
        s += "    orv_main();\n";
        // Direct3D's pixel centres are at integer coordinates, half a pixel from OpenGL's;
        // its window y runs down, and its clip-space depth is [0, w].
        s += "    gl_Position = vec4(oPos.x + oPos.w * orv_pixel.x, oPos.w * orv_pixel.y - oPos.y,\n";
        // Maps a depth range of [0, w] to OpenGL's [-w, w]: with w = 2, a z of 0, 1 and 2 becomes
        // -2, 0 and 2. A nonzero orv_flags.z passes z on unchanged.
        s += "                       orv_flags.z != 0 ? oPos.z : 2.0 * oPos.z - oPos.w, oPos.w);\n";
        // Clamped per vertex, before interpolation; clamping afterwards in the pixel shader would
        // give other values between the vertices.
        s += "    orv_D0 = clamp(oD0, 0.0, 1.0);\n    orv_D1 = clamp(oD1, 0.0, 1.0);\n";
        // Points take the shader's size or D3DRS_POINTSIZE, within the device's bounds; user
        // clip planes are in clip space for a shader, as Direct3D has them.
        s += std::string("    gl_PointSize = clamp(") + (writes_point_size ? "oPts.x" : "orv_point.x") +
             ", orv_point.y, orv_point.z);\n";
        s += "#ifdef ORV_CLIP_PLANES\n    for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = dot(orv_clip[i], oPos);\n#endif\n";
        // The fog factor reaches the rasterizer clamped; a shader that writes none leaves its
        // pixels unfogged.
        s += std::string("#ifdef ORV_FOG\n    orv_fog = ") + (writes_fog ? "clamp(oFog.x, 0.0, 1.0)" : "1.0") +
             ";\n#endif\n";
        for (int n = 0; n < 8; ++n) s += "    orv_T" + num(n) + " = oT" + num(n) + ";\n";
    } else {
        s += "    v0 = orv_D0;\n    v1 = orv_D1;\n";
        for (int n = 0; n < 8; ++n) s += "    t" + num(n) + " = orv_T" + num(n) + ";\n";
        // A point sprite's texture coordinates run over the point, (0, 0) at its top left.
        // Only in the program made for point sprites: reading gl_PointCoord at all makes a
        // driver set up point coordinates for every primitive.
        s += "#ifdef ORV_POINT_SPRITES\n    t0 = t1 = t2 = t3 = t4 = t5 = t6 = t7 = vec4(gl_PointCoord, 0.0, 1.0);\n#endif\n";
        s += "    orv_main();\n";
        // The first models leave their colour in r0. Copying it before the fog and the alpha test
        // lets those sections work on oC0 for all versions.
        if (ps1x) s += "    oC0 = r0;\n";
        // Fog blends after the shader, on its colour only: the alpha is the shader's.
        s += "#ifdef ORV_FOG\n    oC0.rgb = mix(orv_fog_color(), oC0.rgb, orv_fog_factor());\n#endif\n";
        // Only the program made for an enabled alpha test has it: a shader that may discard
        // loses the driver's early depth test and its fastest shading paths.
        s += "#ifdef ORV_ALPHA_TEST\n";
        s += kAlphaTest;
        // The alpha test section ends by writing orv_color itself, so this branch has to do the
        // same for the program without it.
        s += "#else\n    orv_color = oC0;\n#endif\n";
        for (uint32_t n = 1; n < 4; ++n)
            if (extra_colors & (1u << n)) s += "    orv_color" + num(n) + " = oC" + num(n) + ";\n";
    }
    s += "}\n";
    // Stored last, so a source is there only for a complete translation. The text keeps its #ifdef
    // sections; whoever defines ORV_FOG must also declare orv_fog in the vertex shader, and
    // orv_fog_color() and orv_fog_factor() in the pixel shader.
    out->source = std::move(s);
    return true;
}

}  // namespace

// Clears *out first, so nothing from an earlier translation remains. On false, *reason says why
// and the source is empty.
bool translate(const sm2::Program& program, Translation* out, std::string* reason) {
    *out = Translation{};
    Translator translator(program, out, reason);
    return translator.run();
}

namespace {

// The source with `name` defined, after its #version line.
std::string with_define(const std::string& source, const char* name) {
    // GLSL wants #version ahead of other directives, so the define goes on the second line. Text
    // without a line break is returned as it came. Calls can be combined in either order, as each
    // adds a line of its own.
    const size_t line_end = source.find('\n');
    if (line_end == std::string::npos) return source;
    return source.substr(0, line_end + 1) + "#define " + name + "\n" + source.substr(line_end + 1);
}

}  // namespace

// For pixel shaders: the name is tested just in their main(), so a vertex shader's text would gain
// the define but act the same.
std::string with_alpha_test(const std::string& source) { return with_define(source, "ORV_ALPHA_TEST"); }

// For vertex shaders: switches on both the gl_ClipDistance declaration and the loop that fills it.
std::string with_clip_planes(const std::string& source) { return with_define(source, "ORV_CLIP_PLANES"); }

// For pixel shaders: replaces all eight texture coordinates, not just the first, with the position
// inside the point.
std::string with_point_sprites(const std::string& source) { return with_define(source, "ORV_POINT_SPRITES"); }

// Splits the two colours off the shared declaration, as a qualifier applies to the whole line:
// "out vec4 orv_D0, orv_D1, orv_T0" becomes a flat line for the colours and a smooth one for the
// rest. Use it on both stages of a program, since GLSL 3.30 wants their interpolation to match.
// Source without the expected text comes back unchanged.
std::string with_flat_colors(const std::string& source) {
    std::string s = source;
    for (const char* qualifier : {"out", "in"}) {
        const std::string plain = std::string(qualifier) + " vec4 orv_D0, orv_D1, ";
        const size_t at = s.find(plain);
        if (at != std::string::npos)
            s.replace(at, plain.size(), std::string("flat ") + qualifier + " vec4 orv_D0, orv_D1;\n" + qualifier + " vec4 ");
    }
    return s;
}

// Lets other shader text share the parameter block and helper functions, so that one uniform
// buffer layout serves both.
std::string glsl_header() { return kHeader; }

// The text expects oC0, orv_color and the parameter block to be declared where it is inserted.
std::string glsl_alpha_test() { return kAlphaTest; }

}  // namespace d3d9
