// Dead code: instructions whose values no output, kill or loop reads, directly or not, are
// erased and the rest renumbered (what fusion leaves unread goes here).
// Guarantees: every instruction kept computes and reads what it did; inputs and uniforms stay,
// as their declarations do not depend on being read.
#include "compiler.h"

namespace hlsl {

static bool root(Op op) {
    switch (op) {
    case Op::Output:
    case Op::Kill:
    case Op::LoopBegin:
    case Op::LoopEnd:
    case Op::Carry:
    case Op::Input:
    case Op::Uniform: return true;
    default: return false;
    }
}

void dce(IR& ir) {
    std::vector<bool> keep(ir.insts.size(), false);
    for (size_t i = ir.insts.size(); i-- > 0;) {
        const Inst& in = ir.insts[i];
        if (root(in.op)) keep[i] = true;
        if (!keep[i]) continue;
        for (const Comps& s : in.src)
            for (const Comp& c : s)
                if (!c.is_const && !c.dontcare) keep[static_cast<size_t>(c.val)] = true;
    }
    compact(ir, keep);
}

}  // namespace hlsl
