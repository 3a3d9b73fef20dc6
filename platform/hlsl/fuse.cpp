// Fusion: instructions that one SM2 instruction does together become it. A mul read only by
// adds becomes their mads, mov_sat of a result saturates the result, an offset added to
// two-component dot products becomes dp2add's third operand, and (without IEEE strictness)
// x + (a * b + c * d) becomes two mads.
// Guarantees: every value read afterwards is the value it was, bit for bit, except where
// reassociation is allowed; instructions left unread are dropped by the code generator.
#include <algorithm>

#include "compiler.h"

namespace hlsl {

namespace {

// x + dp2add(a, b, 0), lane by lane, is dp2add(a, b, x): the add becomes the third operands
// of the dot products (a vector times a 2x2 matrix, then an offset). The add is left as the
// gather of their results.
// x + (a * b + c * d) as (x + c * d) + a * b, two mads where there were a mul, a mad and an
// add (an offset added to a vector times a matrix); exact only to within rounding.
bool reassociate(IR& ir, size_t i, std::vector<int>& users) {
    std::vector<Inst>& code = ir.insts;
    Inst& in = code[i];
    // Whether c reads all of value v, lane for lane, unnegated.
    auto whole = [&](const Comps& c, int width) {
        int v = c.empty() || c[0].is_const ? -1 : c[0].val;
        if (v < 0 || static_cast<int>(c.size()) != width || code[v].width != width) return -1;
        for (int k = 0; k < width; ++k)
            if (c[k].is_const || c[k].dontcare || c[k].val != v || c[k].comp != k || c[k].neg) return -1;
        return v;
    };
    for (int s = 0; s < 2; ++s) {
        const int m = whole(in.src[s], in.width);
        if (m < 0 || users[m] != 1 || code[m].op != Op::Mad || code[m].sat) continue;
        const int n = whole(code[m].src[2], in.width);
        if (n < 0 || users[n] != 1 || code[n].op != Op::Mul || code[n].sat) continue;
        // The mad's one reader may read the mul as a factor too (a select's b - c * b): the
        // mul then stays what it is.
        bool factor = false;
        for (int f = 0; f < 2; ++f)
            for (const Comp& c : code[m].src[f]) factor = factor || (!c.is_const && !c.dontcare && c.val == n);
        if (factor) continue;
        const Comps& x = in.src[1 - s];
        bool before = true;
        for (const Comp& c : x) before = before && (c.is_const || c.val < n);
        if (!before) continue;
        code[n].op = Op::Mad;
        code[n].src.push_back(x);
        Inst outer = code[m];
        in.op = Op::Mad;
        in.src = outer.src;
        users[m] = 0;
        return true;
    }
    return false;
}

bool fold_dot_add(IR& ir, size_t i, std::vector<int>& users) {
    std::vector<Inst>& code = ir.insts;
    Inst& in = code[i];
    for (int s = 0; s < 2; ++s) {
        const Comps& c = in.src[s];
        const Comps& other = in.src[1 - s];
        if (c.empty() || c[0].is_const || c[0].neg) continue;
        const int g = c[0].val;
        const bool through_gather = code[g].op == Op::Mov && !code[g].sat;
        bool ok = users[g] == 1 && (through_gather || (code[g].op == Op::Dp2add && in.width == 1));
        for (const Comp& x : c) ok = ok && !x.is_const && !x.dontcare && x.val == g && !x.neg;
        std::vector<int> dps;
        for (int k = 0; ok && k < in.width; ++k) {
            const Comp& x = c[std::min<size_t>(k, c.size() - 1)];
            Comp lane = x;
            if (through_gather) {
                ok = x.comp < static_cast<int>(code[g].src[0].size());
                if (!ok) break;
                lane = code[g].src[0][x.comp];
            }
            ok = !lane.is_const && !lane.dontcare && !lane.neg && lane.comp == 0 && code[lane.val].op == Op::Dp2add &&
                 !code[lane.val].sat && (!through_gather || users[lane.val] == 1) &&
                 std::find(dps.begin(), dps.end(), lane.val) == dps.end();
            if (!ok) break;
            const Comp& add = code[lane.val].src[2][0];
            const Comp& o = other[std::min<size_t>(k, other.size() - 1)];
            ok = add.is_const && add.c == 0 && !o.dontcare && (o.is_const || o.val < lane.val);
            dps.push_back(lane.val);
        }
        if (!ok) continue;
        Comps out;
        for (int k = 0; k < in.width; ++k) {
            code[dps[k]].src[2] = {other[std::min<size_t>(k, other.size() - 1)]};
            Comp v;
            v.is_const = false;
            v.val = dps[k];
            out.push_back(v);
        }
        in.op = Op::Mov;
        in.src = {out};
        if (through_gather) users[g] = 0;
        return true;
    }
    return false;
}

}  // namespace

// A gather that only reorders one value's components, read by one lanewise instruction,
// disappears into that instruction's operand: where no ps_2_0 swizzle gives the order, the
// code generator computes the instruction a component at a time rather than move each one.
void see_through_gathers(IR& ir, const std::vector<bool>& live, std::vector<int>& users) {
    std::vector<Inst>& code = ir.insts;
    for (size_t i = 0; i < code.size(); ++i) {
        Inst& in = code[i];
        if (!live[i] || !op_has(in.op, kLanewise) || op_has(in.op, kScalar) || in.op == Op::Mov || in.width < 2 || in.width > 3)
            continue;
        for (Comps& s : in.src) {
            if (s.empty() || s[0].is_const || s[0].dontcare) continue;
            const int m = s[0].val;
            bool ok = code[m].op == Op::Mov && !code[m].sat && !code[m].src.empty() && users[m] == 1;
            for (const Comp& c : s) ok = ok && !c.is_const && !c.dontcare && c.val == m && !c.neg;
            if (!ok) continue;
            const Comps& from = code[m].src[0];
            for (const Comp& c : s) {
                ok = ok && c.comp < static_cast<int>(from.size());
                if (!ok) break;
                const Comp& f = from[c.comp];
                ok = !f.is_const && !f.dontcare && f.val == from[s[0].comp].val && f.neg == from[s[0].comp].neg;
            }
            if (!ok) continue;
            Comps composed;
            for (const Comp& c : s) composed.push_back(from[c.comp]);
            s = composed;
            users[m] = 0;
        }
    }
}

void fuse(IR& ir) {
    const bool ps = ir.profile == Profile::Pixel;
    std::vector<int> users;
    for (const std::vector<int>& u : use_lists(ir)) users.push_back(static_cast<int>(u.size()));
    // A mul whose every reader is an add that reads it through one register fuses into all
    // of them: one mad each instead of the mul and the adds.
    std::vector<int> fusable(ir.insts.size(), 0);
    for (const Inst& in : ir.insts) {
        std::set<int> whole, other;
        for (size_t s = 0; s < in.src.size(); ++s) {
            const Comps& c = in.src[s];
            bool one = !c.empty() && !c[0].is_const;
            for (const Comp& x : c) one = one && !x.is_const && x.val == c[0].val && x.neg == c[0].neg;
            for (const Comp& x : c)
                if (!x.is_const) (one && in.op == Op::Add && !in.sat && s < 2 ? whole : other).insert(x.val);
        }
        for (int v : whole)
            if (!other.count(v)) ++fusable[v];
    }
    for (size_t i = 0; i < ir.insts.size(); ++i) {
        Inst& in = ir.insts[i];
        if (ps && in.op == Op::Add && !in.sat && fold_dot_add(ir, i, users)) continue;
        if (!ir.ieee_strict && in.op == Op::Add && !in.sat && reassociate(ir, i, users)) continue;
        if (in.op == Op::Add && !in.sat) {
            for (int s = 0; s < 2; ++s) {
                const Comps& c = in.src[s];
                int m = -1;
                bool neg = false, ok = true;
                for (const Comp& x : c) {
                    if (x.is_const) ok = false;
                    else if (m == -1) {
                        m = x.val;
                        neg = x.neg;
                    } else if (x.val != m || x.neg != neg) ok = false;
                }
                if (!ok || m < 0 || ir.insts[m].op != Op::Mul || ir.insts[m].sat) continue;
                if (users[m] != 1 && (users[m] < 1 || fusable[m] != users[m])) continue;
                const Inst& mu = ir.insts[m];
                Comps a, b;
                for (const Comp& x : c) {
                    Comp ca = mu.src[0][std::min<size_t>(x.comp, mu.src[0].size() - 1)];
                    Comp cb = mu.src[1][std::min<size_t>(x.comp, mu.src[1].size() - 1)];
                    if (neg) {
                        if (ca.is_const) ca.c = -ca.c;
                        else ca.neg = !ca.neg;
                    }
                    a.push_back(ca);
                    b.push_back(cb);
                }
                Comps other = in.src[1 - s];
                in.op = Op::Mad;
                in.src = {a, b, other};
                --users[m];
                --fusable[m];
                break;
            }
        }
        if (ps && in.op == Op::Mov && in.sat) {
            const Comps& c = in.src[0];
            int m = c.empty() || c[0].is_const ? -1 : c[0].val;
            // Components past the saturated ones are read by nobody else: they may saturate too.
            bool ok = m >= 0 && users[m] == 1 && static_cast<int>(c.size()) <= ir.insts[m].width;
            for (size_t k = 0; ok && k < c.size(); ++k)
                ok = !c[k].is_const && c[k].val == m && c[k].comp == static_cast<int>(k) && !c[k].neg;
            if (!ok) continue;
            auto saturable = [&](Op op) {
                return op != Op::Frc && op != Op::Sincos && op != Op::Tex && op != Op::Input && op != Op::Uniform &&
                       op != Op::UniformRel;
            };
            Inst& mi = ir.insts[m];
            if (mi.op == Op::Mov && !mi.sat) {
                // A gather of results read only there: each result saturates where it is made.
                std::vector<int> lanes;
                for (size_t k = 0; ok && k < c.size(); ++k) {
                    const Comp& l = mi.src[0][k];
                    ok = !l.is_const && !l.dontcare && !l.neg && l.comp == 0 && ir.insts[l.val].width == 1 &&
                         users[l.val] == 1 && !ir.insts[l.val].sat && saturable(ir.insts[l.val].op) &&
                         ir.insts[l.val].op != Op::Mov && std::find(lanes.begin(), lanes.end(), l.val) == lanes.end();
                    if (ok) lanes.push_back(l.val);
                }
                if (!ok) continue;
                for (int l : lanes) ir.insts[l].sat = true;
            } else {
                if (!saturable(mi.op)) continue;
                mi.sat = true;
            }
            // Later readers of the mov read the instruction it saturated.
            for (size_t j = i + 1; j < ir.insts.size(); ++j)
                for (Comps& s : ir.insts[j].src)
                    for (Comp& x : s)
                        if (!x.is_const && x.val == static_cast<int>(i)) x.val = m;
            users[m] = users[i];
            users[i] = 0;  // unread now, so the code generator drops it
        }
    }
    if (ps) {
        // Counted afresh, over what an output still needs: instructions fused away above
        // still read what they read.
        std::vector<bool> live(ir.insts.size(), false);
        for (size_t i = ir.insts.size(); i-- > 0;) {
            const Inst& in = ir.insts[i];
            if (in.op == Op::Output || in.op == Op::Kill) live[i] = true;
            if (!live[i]) continue;
            for (const Comps& c : in.src)
                for (const Comp& x : c)
                    if (!x.is_const && !x.dontcare) live[x.val] = true;
        }
        std::vector<int> readers(ir.insts.size(), 0);
        for (size_t i = 0; i < ir.insts.size(); ++i) {
            const Inst& in = ir.insts[i];
            if (!live[i]) continue;
            std::set<int> seen;
            for (const Comps& c : in.src)
                for (const Comp& x : c)
                    if (!x.is_const) seen.insert(x.val);
            for (int v : seen) ++readers[v];
        }
        see_through_gathers(ir, live, readers);
        // A gather read only by another gather: the second takes the lanes from where the
        // first took them, so that what they gather is computed straight into its register.
        for (size_t i = 0; i < ir.insts.size(); ++i) {
            Inst& in = ir.insts[i];
            if (!live[i] || in.op != Op::Mov || in.sat || in.src.empty()) continue;
            for (Comp& c : in.src[0]) {
                if (c.is_const || c.dontcare) continue;
                const Inst& g = ir.insts[c.val];
                if (g.op != Op::Mov || g.sat || g.src.empty() || readers[c.val] != 1 ||
                    c.comp >= static_cast<int>(g.src[0].size()))
                    continue;
                Comp from = g.src[0][c.comp];
                if (from.dontcare) continue;
                if (c.neg) {
                    if (from.is_const) from.c = -from.c;
                    else from.neg = !from.neg;
                }
                c = from;
            }
        }
    }
}


}  // namespace hlsl
