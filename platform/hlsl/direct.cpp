// The vs direct-output rewrite: an output that is one value, whole and in order, read by
// nothing else, is written by the instruction that makes the value, with no mov after it.
//
// It only chooses; the code generator gives those values their output registers.
#include "compiler.h"
#include "sm2.h"

namespace hlsl {

namespace {

// Whether the vs output register of `out` takes all `width` components of a value: fog and
// point size take one; position, colours and coordinates up to four.
bool whole_register(const Inst& out, int width) {
    switch (static_cast<sm2::DeclUsage>(out.usage)) {
    case sm2::DeclUsage::Position:
    case sm2::DeclUsage::PositionT: return out.usage_index == 0 && width <= 4;
    case sm2::DeclUsage::Color: return out.usage_index < 2 && width <= 4;
    case sm2::DeclUsage::Texcoord: return out.usage_index < 8 && width <= 4;
    case sm2::DeclUsage::Fog:
    case sm2::DeclUsage::PSize: return out.usage_index == 0 && width == 1;
    default: return false;
    }
}

}  // namespace

std::vector<int> direct_outputs(const IR& ir, const Liveness& l) {
    std::vector<int> direct(ir.insts.size(), -1);
    if (ir.profile != Profile::Vertex || !ir.optimise) return direct;
    for (size_t i = 0; i < ir.insts.size(); ++i) {
        const Inst& out = ir.insts[i];
        if (out.op != Op::Output || !l.live[i] || out.src[0].empty()) continue;
        const Comps& c = out.src[0];
        int v = c[0].is_const ? -1 : c[0].val;
        bool ok = v >= 0 && l.users[v] == 1 && static_cast<int>(c.size()) == ir.insts[v].width && direct[v] < 0;
        for (size_t k = 0; ok && k < c.size(); ++k)
            ok = !c[k].is_const && c[k].val == v && c[k].comp == static_cast<int>(k) && !c[k].neg;
        if (!ok || !whole_register(out, static_cast<int>(c.size()))) continue;
        Op op = ir.insts[v].op;
        // Inputs and uniforms have no instruction, sincos writes a temporary only, and a
        // phi's register is read through its loop, which an output register cannot be.
        if (op == Op::Sincos || op == Op::Input || op == Op::Uniform || op == Op::Nrm || op == Op::Tex || op == Op::Phi)
            continue;
        if (op_has(op, kScalar) && ir.insts[v].width > 1) continue;  // one instruction a component
        direct[v] = static_cast<int>(i);
    }
    return direct;
}

}  // namespace hlsl
