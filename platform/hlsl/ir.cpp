// The IR between lowering and code generation, as text: one line per instruction,
//   %5 = mad.sat:3 %2.xyz, -%4.xxx, (0.5, 1, 2)
// each operand its components, a value's as %value.components, literals in parentheses.
#include <cstdio>

#include "compiler.h"

namespace hlsl {

const OpInfo& op_info(Op op) {
    static const OpInfo table[] = {
#define X(name, text, operands, flags, sm2op) {text, operands, flags},
        HLSL_OPS(X)
#undef X
    };
    return table[static_cast<size_t>(op)];
}

static std::string literal(float f) {
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", f);
    return b;
}

static std::string operand(const Comps& s) {
    std::string out;
    // Runs of components of one value with one sign print as one swizzle.
    for (size_t i = 0; i < s.size();) {
        if (!out.empty()) out += ", ";
        const Comp& c = s[i];
        if (c.dontcare) {
            out += "_";
            ++i;
            continue;
        }
        if (c.is_const) {
            out += "(" + literal(c.c);
            for (++i; i < s.size() && s[i].is_const && !s[i].dontcare; ++i) out += ", " + literal(s[i].c);
            out += ")";
            continue;
        }
        out += std::string(c.neg ? "-" : "") + "%" + std::to_string(c.val) + ".";
        for (; i < s.size() && !s[i].is_const && !s[i].dontcare && s[i].val == c.val && s[i].neg == c.neg; ++i)
            out += "xyzw"[s[i].comp & 3];
    }
    return out.empty() ? "()" : out;
}

std::string dump(const IR& ir) {
    std::string out;
    for (size_t i = 0; i < ir.insts.size(); ++i) {
        const Inst& in = ir.insts[i];
        std::string line = "%" + std::to_string(i) + " = " + op_name(in.op) + (in.sat ? ".sat" : "") + ":" +
                           std::to_string(in.width);
        if (in.op == Op::Input || in.op == Op::Output) line += " " + in.semantic;
        if ((in.op == Op::Uniform || in.op == Op::UniformRel || in.op == Op::Tex) && in.var)
            line += " " + in.var->name + "[" + std::to_string(in.op == Op::Tex ? in.usage_index : in.offset) + "]";
        for (size_t s = 0; s < in.src.size(); ++s) line += (s ? ", " : " ") + operand(in.src[s]);
        out += line + "\n";
    }
    return out;
}

}  // namespace hlsl
