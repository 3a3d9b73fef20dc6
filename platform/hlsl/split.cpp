// Lanes: a lanewise instruction that computes one value in every lane (x * 2 of a scalar x
// widened to four) computes it once, at width 1, and its readers read that lane everywhere.
// Guarantees: every lane read is computed by the same op from the same operands as before;
// instructions only get narrower, never moved or made.
#include "compiler.h"

namespace hlsl {

void split(IR& ir) {
    Forwarding fwd(ir);
    for (size_t i = 0; i < ir.insts.size(); ++i) {
        Inst& in = ir.insts[i];
        fwd.apply(in);
        if (!op_has(in.op, kLanewise) || in.width < 2) continue;
        bool splat = true;
        for (const Comps& s : in.src)
            for (const Comp& c : s) splat = splat && !s.empty() && c == s[0];
        if (!splat) continue;
        for (Comps& s : in.src) s.resize(1);
        const int width = in.width;
        in.width = 1;
        Comp lane;
        lane.is_const = false;
        lane.val = static_cast<int>(i);
        fwd.set(static_cast<int>(i), Comps(static_cast<size_t>(width), lane));
    }
}

}  // namespace hlsl
