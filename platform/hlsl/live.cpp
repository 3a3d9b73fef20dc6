// Liveness, for the code generator: which values an output, a kill or a loop needs, where each
// is last read (a value read in a loop lives to its end), by how many instructions, and which
// feed a texture coordinate.
// Guarantees: the program computes what it did; components of a gather that no live
// instruction reads become don't-cares, so that nothing is gathered for nobody.
#include <algorithm>

#include "compiler.h"

namespace hlsl {

Liveness liveness(IR& ir) {
    Liveness l;
    size_t n = ir.insts.size();
    l.live.assign(n, false);
    l.last_use.assign(n, -1);
    l.users.assign(n, 0);
    // Which components of each value are read; a gather drops the ones nobody reads.
    std::vector<uint8_t> read(n, 0);
    for (size_t i = n; i-- > 0;) {
        Inst& in = ir.insts[i];
        if (in.op == Op::Output || in.op == Op::Kill || in.op == Op::LoopBegin || in.op == Op::LoopEnd ||
            in.op == Op::Carry)
            l.live[i] = true;
        if (!l.live[i]) continue;
        bool gather = in.op == Op::Mov && !in.sat;
        std::set<int> seen;
        for (Comps& s : in.src)
            for (size_t k = 0; k < s.size(); ++k) {
                Comp& c = s[k];
                if (c.is_const || c.dontcare) continue;
                if (gather && !(read[i] & (1u << k))) {
                    c = Comp{};
                    c.dontcare = true;
                    continue;
                }
                l.live[c.val] = true;
                read[c.val] |= static_cast<uint8_t>(1u << c.comp);
                l.last_use[c.val] = std::max(l.last_use[c.val], static_cast<int>(i));
                seen.insert(c.val);
            }
        for (int v : seen) ++l.users[v];
    }
    // A value made before a loop and read in it is read again by every iteration: it lives to
    // the loop's end.
    int begin = -1;
    for (size_t i = 0; i < n; ++i) {
        const Inst& in = ir.insts[i];
        if (in.op == Op::LoopBegin) begin = static_cast<int>(i);
        if (in.op != Op::LoopEnd || begin < 0) continue;
        for (int j = begin + 1; j < static_cast<int>(i); ++j) {
            if (!l.live[j]) continue;
            for (const Comps& s : ir.insts[j].src)
                for (const Comp& c : s)
                    if (!c.is_const && !c.dontcare && c.val < begin)
                        l.last_use[c.val] = std::max(l.last_use[c.val], static_cast<int>(i));
        }
        begin = -1;
    }
    l.feeds_tex.assign(n, false);
    for (size_t i = n; i-- > 0;) {
        const Inst& in = ir.insts[i];
        if (!l.live[i] || (in.op != Op::Tex && !l.feeds_tex[i])) continue;
        for (size_t s = 0; s < in.src.size() && (s == 0 || in.op != Op::Tex); ++s)
            for (const Comp& c : in.src[s])
                if (!c.is_const && !c.dontcare) l.feeds_tex[c.val] = true;
    }
    return l;
}

}  // namespace hlsl
