// The disassembler: a listing in the classic form, the constant table first as a comment
// header, then the version and one instruction a line, in the syntax the assembler reads
// (every float is written in its shortest exact form, so the listing assembles back into
// the same tokens).
#include <charconv>
#include <cstdio>

#include "sm2_internal.h"

namespace sm2 {

namespace {

const char* kComponents = "xyzw";

std::string float_text(float f) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

const char* comparison_name(Comparison c) {
    switch (c) {
    case Comparison::Gt: return "gt";
    case Comparison::Eq: return "eq";
    case Comparison::Ge: return "ge";
    case Comparison::Lt: return "lt";
    case Comparison::Ne: return "ne";
    case Comparison::Le: return "le";
    default: return "??";
    }
}

// A full mask is the default and prints as nothing; otherwise the letters come in xyzw order, so
// mask 5 (bits 0 and 2) gives .xz.
std::string mask_text(uint8_t mask) {
    if (mask == kMaskAll) return "";
    std::string s = ".";
    for (int i = 0; i < 4; i++) {
        if (mask & (1 << i)) s += kComponents[i];
    }
    return s;
}

// Three forms: the identity prints as nothing, one component in all four lanes shrinks to a single
// letter (0x55 gives .y), and anything else is spelled out with four letters.
std::string swizzle_text(uint8_t swz) {
    if (swz == kNoSwizzle) return "";
    std::string s = ".";
    if (swz == replicate(swizzle_component(swz, 0))) return s + kComponents[swizzle_component(swz, 0)];
    for (int i = 0; i < 4; i++) s += kComponents[swizzle_component(swz, i)];
    return s;
}

std::string reg_text(Reg r, const Relative& rel, const Version& v) {
    std::string s = register_name(r.type, r.index, v);
    if (rel.used) {
        s += '[';
        s += register_name(rel.reg.type, rel.reg.index, v);
        // aL is a scalar and is written bare unless a component other than x was encoded, while a0
        // always names its component: c4[aL] but c4[a0.x].
        if (rel.reg.type != RegType::Loop || rel.component) {
            s += '.';
            s += kComponents[rel.component & 3];
        }
        s += ']';
    }
    return s;
}

std::string dst_text(const Dst& d, const Version& v) { return reg_text(d.reg, d.rel, v) + mask_text(d.mask); }

// The sign, 1- or ! goes in front of the register, the suffix behind it and the swizzle last, so a
// negated _bx2 of t0.x reads -t0_bx2.x.
std::string src_text(const Src& s, const Version& v) {
    std::string reg = reg_text(s.reg, s.rel, v);
    std::string swz = swizzle_text(s.swizzle);
    switch (s.mod) {
    case SrcMod::None: return reg + swz;
    case SrcMod::Neg: return "-" + reg + swz;
    case SrcMod::Bias: return reg + "_bias" + swz;
    case SrcMod::BiasNeg: return "-" + reg + "_bias" + swz;
    case SrcMod::Sign: return reg + "_bx2" + swz;
    case SrcMod::SignNeg: return "-" + reg + "_bx2" + swz;
    case SrcMod::Comp: return "1-" + reg + swz;
    case SrcMod::X2: return reg + "_x2" + swz;
    case SrcMod::X2Neg: return "-" + reg + "_x2" + swz;
    case SrcMod::Dz: return reg + "_dz" + swz;
    case SrcMod::Dw: return reg + "_dw" + swz;
    case SrcMod::Abs: return reg + "_abs" + swz;
    case SrcMod::AbsNeg: return "-" + reg + "_abs" + swz;
    case SrcMod::Not: return "!" + reg + swz;
    }
    // Reached only with a modifier that is none of the values above; decode refuses those beyond
    // Not, so this concerns instructions built by hand.
    return reg + swz;
}

std::string dst_modifiers(const Dst& d) {
    std::string s;
    // Indexed by the low four bits of the signed shift: 1 gives _x2, -1 becomes 15 and gives _d2,
    // -3 becomes 13 and gives _d8. Shifts without a name, 4 to 12 here, print nothing.
    static const char* kShifts[16] = {"", "_x2", "_x4", "_x8", "", "", "", "", "", "", "", "", "", "_d8", "_d4", "_d2"};
    s += kShifts[d.shift & 0xF];
    if (d.mods & kSaturate) s += "_sat";
    if (d.mods & kPartialPrecision) s += "_pp";
    if (d.mods & kCentroid) s += "_centroid";
    return s;
}

std::string type_text(const TypeInfo& t, int indent);

// A name from the table as the comment header may show it: a line break in it would end
// the comment and leave the rest of the name to the assembler.
std::string comment_text(std::string name) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative, fall below 0x20
    // and turn a UTF-8 name into question marks. Replacing one for one keeps the length, which the
    // register table's column width relies on.
    for (char& ch : name) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
    }
    return name;
}

std::string scalar_type(ParamType t) {
    switch (t) {
    case ParamType::Void: return "void";
    case ParamType::Bool: return "bool";
    case ParamType::Int: return "int";
    case ParamType::Float: return "float";
    case ParamType::String: return "string";
    case ParamType::Texture: return "texture";
    case ParamType::Texture1D: return "texture1D";
    case ParamType::Texture2D: return "texture2D";
    case ParamType::Texture3D: return "texture3D";
    case ParamType::TextureCube: return "textureCUBE";
    case ParamType::Sampler: return "sampler";
    case ParamType::Sampler1D: return "sampler1D";
    case ParamType::Sampler2D: return "sampler2D";
    case ParamType::Sampler3D: return "sampler3D";
    case ParamType::SamplerCube: return "samplerCUBE";
    case ParamType::PixelShader: return "pixelshader";
    case ParamType::VertexShader: return "vertexshader";
    default: return "unsupported";
    }
}

// Calls itself for struct members, each level 4 columns deeper. New lines start with // because
// the text lands inside the comment header. The array size is not part of the result; callers add
// it after the name, as in float4 name[3].
std::string type_text(const TypeInfo& t, int indent) {
    std::string base = scalar_type(t.type);
    switch (t.cls) {
    case ParamClass::Scalar:
    case ParamClass::Object: return base;
    case ParamClass::Vector: return base + std::to_string(t.columns);
    // Column order is the HLSL default, so only row order needs a keyword: row_major float4x4
    // against plain float4x4.
    case ParamClass::MatrixRows: return "row_major " + base + std::to_string(t.rows) + "x" + std::to_string(t.columns);
    case ParamClass::MatrixColumns: return base + std::to_string(t.rows) + "x" + std::to_string(t.columns);
    case ParamClass::Struct: {
        std::string s = "struct\n//" + std::string(indent, ' ') + "{\n";
        for (const StructMember& m : t.members) {
            s += "//" + std::string(indent + 4, ' ') + type_text(m.type, indent + 4) + " " + comment_text(m.name);
            if (m.type.elements > 1) s += "[" + std::to_string(m.type.elements) + "]";
            s += ";\n";
        }
        s += "//" + std::string(indent, ' ') + "}";
        return s;
    }
    }
    // For a class value outside the cases above; the bare scalar name is still printed.
    return base;
}

// Every line it returns starts with //, so the assembler skips the whole header. A table without
// constants gives just the creator lines.
std::string constant_header(const ConstantTable& t) {
    std::string s = "//\n// Generated by " + comment_text(t.creator) + "\n//\n";
    if (t.constants.empty()) return s;
    s += "// Parameters:\n//\n";
    for (const ConstantInfo& c : t.constants) {
        s += "//   " + type_text(c.type, 3) + " " + comment_text(c.name);
        if (c.type.elements > 1) s += "[" + std::to_string(c.type.elements) + "]";
        s += ";\n";
        if (c.type.cls == ParamClass::Struct) s += "//\n";
    }
    s += "//\n//\n// Registers:\n//\n";
    // Starts at 4, the length of the heading Name, so the heading fits even when all names are
    // shorter.
    size_t width = 4;
    for (const ConstantInfo& c : t.constants) width = std::max(width, c.name.size());
    // Pads but never cuts: text longer than w keeps its full length and pushes the rest of the row
    // to the right.
    auto pad = [](std::string x, size_t w) {
        x.resize(std::max(w, x.size()), ' ');
        return x;
    };
    s += "//   " + pad("Name", width) + " Reg   Size\n";
    s += "//   " + std::string(width, '-') + " ----- ----\n";
    for (const ConstantInfo& c : t.constants) {
        static const char* kSets = "bics";
        // The register set picks the letter, so set 2 with index 5 prints as c5. The & 3 keeps the
        // lookup inside the four letters.
        std::string reg = kSets[int(c.set) & 3] + std::to_string(c.index);
        char size[16];
        std::snprintf(size, sizeof size, "%4u", unsigned(c.count));
        s += "//   " + pad(comment_text(c.name), width) + " " + pad(reg, 5) + " " + size + "\n";
    }
    s += "//\n";
    return s;
}

}  // namespace

// Gives one line without indent or line end, which disassemble adds. dcl and the def family return
// from inside the switch; the others only choose a mnemonic there and share the operand printing
// below.
std::string format_instruction(const Instruction& ins, const Version& v) {
    const OpcodeInfo* info = opcode_info(ins.op);
    std::string s;
    // The co-issue mark and the predicate come before the mnemonic, as in (!p0.x) mov.
    if (ins.coissue) s += "+";
    if (ins.predicated) s += "(" + src_text(ins.predicate, v) + ") ";
    switch (ins.op) {
    case Opcode::Dcl: {
        s += "dcl";
        if (ins.dst.reg.type == RegType::Sampler) {
            switch (ins.decl.texture) {
            case TextureType::Tex2D: s += "_2d"; break;
            case TextureType::Cube: s += "_cube"; break;
            case TextureType::Volume: s += "_volume"; break;
            // A texture type without a name prints as a bare dcl.
            default: break;
            }
        } else if (v.is_vertex() || v.major >= 3 || ins.decl.usage != DeclUsage::Position || ins.decl.usage_index) {
            // The usage is left out only for pixel shaders before 3_0 whose usage is position 0.
            // There the register itself tells what the input is, and a plain dcl t0.xy results.
            s += "_";
            s += usage_name(ins.decl.usage);
            // Index 0 is implied, so texcoord 0 prints without a number and texcoord 2 as
            // dcl_texcoord2.
            if (ins.decl.usage_index) s += std::to_string(ins.decl.usage_index);
        }
        return s + dst_modifiers(ins.dst) + " " + dst_text(ins.dst, v);
    }
    case Opcode::Def: {
        s += "def " + dst_text(ins.dst, v);
        for (int i = 0; i < 4; i++) s += ", " + float_text(ins.def_float(i));
        return s;
    }
    case Opcode::Defi: {
        s += "defi " + dst_text(ins.dst, v);
        for (int i = 0; i < 4; i++) s += ", " + std::to_string(ins.def_int(i));
        return s;
    }
    case Opcode::Defb: return s + "defb " + dst_text(ins.dst, v) + (ins.def_bool() ? ", true" : ", false");
    // One opcode, several names: tex in ps_1_1 to ps_1_3, otherwise texld, texldp or texldb by the
    // control bits. Projection is tested first and wins if both bits are set.
    case Opcode::Tex:
        if (v.is_pixel() && v.major == 1 && v.minor < 4) {
            s += "tex";
        } else {
            s += ins.control & kTexProject ? "texldp" : ins.control & kTexBias ? "texldb" : "texld";
        }
        break;
    case Opcode::Texcoord: s += v.is_pixel() && v.major == 1 && v.minor >= 4 ? "texcrd" : "texcoord"; break;
    case Opcode::Ifc: s += std::string("if_") + comparison_name(ins.comparison()); break;
    case Opcode::Breakc: s += std::string("break_") + comparison_name(ins.comparison()); break;
    case Opcode::Setp: s += std::string("setp_") + comparison_name(ins.comparison()); break;
    default: s += info ? info->name : "???"; break;
    }
    if (ins.has_dst) s += dst_modifiers(ins.dst);
    // Without a destination the first source follows a space instead of a comma, as in rep i0.
    bool first = true;
    if (ins.has_dst) {
        s += " " + dst_text(ins.dst, v);
        first = false;
    }
    for (int i = 0; i < ins.num_src; i++) {
        s += first ? " " : ", ";
        first = false;
        s += src_text(ins.src[i], v);
    }
    return s;
}

// A constant table that cannot be read is dropped without a word and the listing goes on, since
// the header is only a comment and the instructions do not depend on it.
std::string disassemble(const Program& program) {
    std::string out;
    if (const Comment* c = program.find_comment(kCtabFourcc)) {
        ConstantTable t;
        std::string why;
        // The comment's first word is the fourcc that find_comment matched, so the table starts
        // one word later and is one word shorter.
        if (read_constant_table(c->words.data() + 1, (c->words.size() - 1) * 4, &t, &why)) {
            out += constant_header(t) + "\n";
        }
    }
    const Version& v = program.version;
    out += "    " + v.name() + "\n";
    for (const Instruction& ins : program.instructions) {
        out += "    " + format_instruction(ins, v) + "\n";
    }
    // 1_x listings end without a slot count.
    if (v.major >= 2) {
        SlotCount slots = count_slots(program);
        char buf[128];
        if (v.is_pixel()) {
            std::snprintf(buf, sizeof buf, "\n// approximately %d instruction slots used (%d texture, %d arithmetic)\n",
                          slots.total, slots.texture, slots.arithmetic);
        } else {
            std::snprintf(buf, sizeof buf, "\n// approximately %d instruction slots used\n", slots.total);
        }
        out += buf;
    }
    return out;
}

// If decode fails, listing is left as it was and reason tells why.
bool disassemble(const uint32_t* tokens, size_t bytes, std::string* listing, std::string* reason) {
    Program p;
    if (!decode(tokens, bytes, &p, reason)) return false;
    *listing = disassemble(p);
    return true;
}

}  // namespace sm2
