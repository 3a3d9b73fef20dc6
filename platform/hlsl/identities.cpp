// Identities: an operation that gives back one of its operands, or a literal, is read as that
// (x + 0, x * 1, x * -1 as -x, x * 0, 0 * y + x, a mov of one register), and a mad by one or
// plus zero becomes the add or mul it is; a select whose lanes are each picked reads as them.
// Guarantees: every value read is the one computed before, but for the sign of a zero and
// x * 0 read as 0 whatever x is; no instruction is moved or made, only read less.
#include <algorithm>

#include "compiler.h"

namespace hlsl {

namespace {

bool all_const(const Comps& v) {
    for (const Comp& c : v)
        if (!c.is_const) return false;
    return true;
}
// Every component is the literal x, bit for bit (x * -0 is not x * 0).
bool all_equal(const Comps& v, float x) {
    for (const Comp& c : v)
        if (!c.is_const || !Comp::same_bits(c.c, x)) return false;
    return true;
}
// Every component is a zero of either sign: adding it changes at most the sign of a zero.
bool all_zero(const Comps& v) {
    for (const Comp& c : v)
        if (!c.is_const || c.c != 0) return false;
    return true;
}
bool one_source(const Comps& v) {
    if (all_const(v)) return true;
    int val = -2;
    for (const Comp& c : v) {
        if (c.is_const) return false;
        if (val == -2) val = c.val;
        if (c.val != val || c.neg != v[0].neg) return false;
    }
    return true;
}
// Whether a ps_2_0 source swizzle reads the value's components in this order.
bool ps_swizzle(const Comps& v) {
    static const int kOrders[][4] = {{0, 1, 2, 3}, {0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2},
                                     {3, 3, 3, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {3, 2, 1, 0}};
    if (all_const(v)) return true;
    for (const int* order : kOrders) {
        bool ok = true;
        for (size_t i = 0; i < v.size() && i < 4 && ok; ++i)
            ok = v[i].is_const || v[i].dontcare || v[i].comp == order[i];
        if (ok) return true;
    }
    return false;
}
Comps first(const Comps& v, int n) { return Comps(v.begin(), v.begin() + std::min<size_t>(v.size(), n)); }
Comps negated(Comps v) {
    for (Comp& c : v) {
        if (c.is_const) c.c = -c.c;
        else c.neg = !c.neg;
    }
    return v;
}

}  // namespace

// What instruction `in` reads as without being computed; empty when it must be.
Comps identity(const Inst& in, Profile profile) {
    const std::vector<Comps>& s = in.src;
    const int w = in.width;
    if (in.sat) return {};
    switch (in.op) {
    case Op::Mov:
        // A mov into an order no ps_2_0 swizzle reads is there to be read in order.
        if (one_source(s[0]) && !(profile == Profile::Pixel && !ps_swizzle(s[0]))) return first(s[0], w);
        break;
    case Op::Add:
        if (all_zero(s[0])) return first(s[1], w);
        if (all_zero(s[1])) return first(s[0], w);
        break;
    case Op::Mul:
        if (all_equal(s[0], 1)) return first(s[1], w);
        if (all_equal(s[1], 1)) return first(s[0], w);
        if (all_equal(s[0], -1)) return negated(first(s[1], w));
        if (all_equal(s[1], -1)) return negated(first(s[0], w));
        if (all_zero(s[0]) || all_zero(s[1])) {
            Comp zero;
            return Comps(static_cast<size_t>(w), zero);
        }
        break;
    case Op::Mad:
        if (all_zero(s[0]) || all_zero(s[1])) return first(s[2], w);
        break;
    case Op::Select: {
        // Every lane picked already: its condition a literal, or both sides one value.
        Comps picked;
        for (int i = 0; i < w; ++i) {
            if (s[0][i].is_const) picked.push_back(s[0][i].c != 0 ? s[1][i] : s[2][i]);
            else if (s[1][i] == s[2][i]) picked.push_back(s[1][i]);
            else return {};
        }
        return picked;
    }
    default: break;
    }
    return {};
}

void identities(IR& ir) {
    Forwarding fwd(ir);
    for (size_t i = 0; i < ir.insts.size(); ++i) {
        Inst& in = ir.insts[i];
        fwd.apply(in);
        for (;;) {
            Comps as = identity(in, ir.profile);
            if (!as.empty()) {
                fwd.set(static_cast<int>(i), std::move(as));
                break;
            }
            if (in.op != Op::Mad) break;
            if (all_equal(in.src[0], 1)) {
                in.op = Op::Add;
                in.src = {in.src[1], in.src[2]};
            } else if (all_equal(in.src[1], 1)) {
                in.op = Op::Add;
                in.src = {in.src[0], in.src[2]};
            } else if (all_zero(in.src[2])) {
                in.op = Op::Mul;
                in.src.pop_back();
            } else {
                break;
            }
        }
    }
}

}  // namespace hlsl
