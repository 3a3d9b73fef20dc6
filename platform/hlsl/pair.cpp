// Pairing: two scalar instructions of one kind whose operands are the same literals or lanes
// of one value, in an order a source swizzle reads, become one instruction of two lanes (the
// weights of a resampling filter made by one function for x and again for y). The later one
// is computed beside the earlier, which needs its operands made before that.
// Guarantees: every value read is the one computed before, by the same op from the same
// operands; the later scalar is left unread.
#include <algorithm>

#include "compiler.h"

namespace hlsl {

namespace {

bool pairable(Op op) { return op == Op::Add || op == Op::Mul || op == Op::Mad || op == Op::Min || op == Op::Max; }

// Whether one source swizzle reads lanes a and b into lanes 0 and 1 (any does in vs_2_0).
bool readable(int a, int b, Profile profile) {
    if (profile != Profile::Pixel || a == b) return true;
    static const int kOrders[][2] = {{0, 1}, {1, 2}, {2, 0}, {3, 2}};
    for (const int* o : kOrders)
        if (o[0] == a && o[1] == b) return true;
    return false;
}

}  // namespace

void pair(IR& ir) {
    std::vector<Inst>& code = ir.insts;
    for (const Inst& in : code)
        if (in.op == Op::LoopBegin) return;  // nothing moves across a loop's boundary
    Forwarding fwd(ir);
    std::vector<bool> taken(code.size(), false);
    for (size_t i = 0; i < code.size(); ++i) {
        fwd.apply(code[i]);
        Inst& a = code[i];
        if (taken[i] || a.width != 1 || !pairable(a.op)) continue;
        // Operands of uniforms and literals alone make offsets that gathers place lane by lane
        // where they are read; pairing them would only move them there again.
        bool scalar = true, computed = false;
        for (const Comps& s : a.src) {
            scalar = scalar && s.size() == 1 && !s[0].dontcare;
            if (scalar && !s[0].is_const) {
                const Op from = code[static_cast<size_t>(s[0].val)].op;
                computed = computed || (from != Op::Uniform && from != Op::Input);
            }
        }
        if (!scalar || !computed) continue;
        for (size_t j = i + 1; j < code.size(); ++j) {
            if (taken[j]) continue;
            Inst b = code[j];
            if (b.width != 1 || b.op != a.op || b.sat != a.sat || b.src.size() != a.src.size()) continue;
            fwd.apply(b);
            bool fits = true;
            std::vector<Comps> src;
            for (size_t s = 0; s < a.src.size() && fits; ++s) {
                if (b.src[s].size() != 1) {
                    fits = false;
                    break;
                }
                const Comp& x = a.src[s][0];
                const Comp& y = b.src[s][0];
                if (x.is_const || y.is_const) {
                    fits = x.is_const && y.is_const && Comp::same_bits(x.c, y.c);
                } else {
                    fits = !y.dontcare && x.val == y.val && x.neg == y.neg && y.val < static_cast<int>(i) &&
                           readable(x.comp, y.comp, ir.profile);
                }
                src.push_back({x, y});
            }
            if (!fits) continue;
            a.width = 2;
            a.src = std::move(src);
            taken[j] = true;
            Comp lane;
            lane.is_const = false;
            lane.val = static_cast<int>(i);
            lane.comp = 1;
            fwd.set(static_cast<int>(j), {lane});
            break;
        }
    }
}

}  // namespace hlsl
