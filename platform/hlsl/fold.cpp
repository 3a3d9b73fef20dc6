// Folding of what lowering leaves: a reciprocal of a reciprocal reads the value inside, so that
// a length then divided by (normalising by hand) costs one reciprocal, not two.
// Guarantees: every value read is the one read before to within rounding (none under IEEE
// strictness); instructions are only ever read less, never moved.
#include <algorithm>

#include "compiler.h"

namespace hlsl {

void fold(IR& ir) {
    if (ir.ieee_strict) return;
    for (size_t i = 0; i < ir.insts.size(); ++i) {
        const Inst& in = ir.insts[i];
        if (in.op != Op::Rcp || in.sat || in.src[0].empty()) continue;
        const Comp outer = in.src[0][0];
        // One value in every lane: the lanes of (1 / x, y) are computed apart and cut each.
        if (outer.is_const || outer.dontcare ||
            !std::all_of(in.src[0].begin(), in.src[0].end(), [&](const Comp& c) { return c == outer; }))
            continue;
        const Inst& def = ir.insts[static_cast<size_t>(outer.val)];
        if (def.op != Op::Rcp || def.sat || def.width != 1) continue;
        Comp inner = def.src[0][0];
        if (outer.neg) {
            if (inner.is_const) inner.c = -inner.c;
            else inner.neg = !inner.neg;
        }
        replace_uses(ir, static_cast<int>(i), Comps(static_cast<size_t>(in.width), inner));
    }
}

}  // namespace hlsl
