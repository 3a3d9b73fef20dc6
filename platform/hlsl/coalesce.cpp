// Coalescing, for the code generator: a value read by a gather (a mov of components from
// several places) is computed straight into the gather's register, at the components where
// the gather wants it, so that no mov copies it there.
// Guarantees: only where every component of the value lands once at one distance from its
// place, no loop boundary lies between them, and the value's other readers still find it.
#include "compiler.h"

namespace hlsl {

Coalescing coalesce(const IR& ir, const Liveness& l, const std::vector<int>& direct_out) {
    Coalescing m;
    size_t n = ir.insts.size();
    m.into.assign(n, -1);
    m.offset.assign(n, 0);
    // A value is computed into a gather's register only where no loop boundary lies between
    // them: the register would otherwise be taken before a loop and given back inside it.
    std::vector<int> segment(n, 0);
    for (size_t i = 1; i < n; ++i)
        segment[i] = segment[i - 1] + (ir.insts[i - 1].op == Op::LoopBegin || ir.insts[i - 1].op == Op::LoopEnd);
    for (size_t g = 0; g < n; ++g) {
        const Inst& gather = ir.insts[g];
        if (!l.live[g] || gather.op != Op::Mov || gather.sat) continue;
        const Comps& c = gather.src[0];
        std::set<int> values;
        for (const Comp& x : c)
            if (!x.is_const && !x.dontcare) values.insert(x.val);
        for (int v : values) {
            const Inst& in = ir.insts[v];
            bool ok = direct_out[v] < 0 && m.into[v] < 0 && v < static_cast<int>(g) && segment[v] == segment[g];
            if (in.op == Op::Mov) ok = ok && in.sat;
            else ok = ok && op_has(in.op, kInPlace);
            if (!ok) continue;
            // Every component of v once, at the same distance from its place in v.
            // (An offset may come out negative, so "none yet" is a flag of its own.)
            int off = -1;
            bool have_off = false;
            std::vector<int> seen(in.width, 0);
            for (size_t k = 0; k < c.size() && ok; ++k) {
                const Comp& x = c[k];
                if (x.is_const || x.dontcare || x.val != v) continue;
                if (x.neg || x.comp >= in.width) ok = false;
                else {
                    int o = static_cast<int>(k) - x.comp;
                    if (!have_off) off = o;
                    have_off = true;
                    ok = o == off && ++seen[x.comp] == 1;
                }
            }
            for (int k : seen) ok = ok && k == 1;
            if (!ok || off < 0 || off + in.width > 4) continue;
            // A value read elsewhere too stays where its readers look for it (its own
            // components, unshifted) and lives no longer than the gather's register.
            if (l.users[v] > 1 && (off != 0 || l.last_use[v] > l.last_use[g] || direct_out[g] >= 0)) continue;
            m.into[v] = static_cast<int>(g);
            m.offset[v] = off;
        }
    }
    return m;
}

}  // namespace hlsl
