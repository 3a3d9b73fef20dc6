// Selects: each select flattening left becomes what computes it, over only the lanes whose two
// sides still differ: cmp in ps_2_0, c * a + (b - c * b) in vs_2_0, each operand gathered first
// as lowering gathers one (a value of its own when it comes from several places, and in ps_2_0
// when no swizzle reads it in order). The rest of the program is renumbered around them.
// Guarantees: every lane reads what the select gave for a condition of 0 or 1; no select is left.
#include <algorithm>

#include "compiler.h"

namespace hlsl {

namespace {

bool reads_value(const Comp& c) { return !c.is_const && !c.dontcare; }

Comp negated(Comp c) {
    if (c.is_const) c.c = -c.c;
    else c.neg = !c.neg;
    return c;
}

bool one_source(const Comps& v) {
    bool literals = true;
    for (const Comp& c : v) literals = literals && c.is_const;
    if (literals) return true;
    for (const Comp& c : v)
        if (c.is_const || c.val != v[0].val || c.neg != v[0].neg) return false;
    return true;
}

// Whether a ps_2_0 source swizzle reads the value's components in this order.
bool ps_swizzle(const Comps& v) {
    static const int kOrders[][4] = {{0, 1, 2, 3}, {0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2},
                                     {3, 3, 3, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {3, 2, 1, 0}};
    bool literals = true;
    for (const Comp& c : v) literals = literals && c.is_const;
    if (literals) return true;
    for (const int* order : kOrders) {
        bool ok = true;
        for (size_t i = 0; i < v.size() && i < 4 && ok; ++i)
            ok = v[i].is_const || v[i].dontcare || v[i].comp == order[i];
        if (ok) return true;
    }
    return false;
}

class Expander {
public:
    explicit Expander(IR& ir) : ir_(ir), to_(ir.insts.size()) {}
    void run();

private:
    IR& ir_;
    std::vector<Inst> out_;
    std::vector<Comps> to_;  // what each old value reads as in the new program
    Pos pos_;

    Comps lanes(int v, int width) const {
        Comps r;
        for (int i = 0; i < width; ++i) {
            Comp c;
            c.is_const = false;
            c.val = v;
            c.comp = i;
            r.push_back(c);
        }
        return r;
    }
    void remap(Comps& s) const {
        for (Comp& c : s) {
            if (!reads_value(c)) continue;
            Comp r = to_[static_cast<size_t>(c.val)][static_cast<size_t>(c.comp)];
            c = c.neg ? negated(r) : r;
        }
    }
    int push(Inst in) {
        out_.push_back(std::move(in));
        return static_cast<int>(out_.size() - 1);
    }
    Comps instruction(Op op, int width, std::vector<Comps> src) {
        if (op != Op::Mov) {
            for (Comps& s : src) {
                if (!one_source(s) || (ir_.profile == Profile::Pixel && !ps_swizzle(s)))
                    s = instruction(Op::Mov, static_cast<int>(s.size()), {s});
            }
        }
        Inst in;
        in.op = op;
        in.width = width;
        in.src = std::move(src);
        in.pos = pos_;
        return lanes(push(std::move(in)), width);
    }
    void selects(size_t& i);
    void carries(size_t& i);
};

// The selects lowering made of one variable, four lanes each (offset 0 on the first, 1 on the
// rest), are laid out again together: the lanes still to compute, four to an instruction.
void Expander::selects(size_t& i) {
    size_t end = i + 1;
    while (end < ir_.insts.size() && ir_.insts[end].op == Op::Select && ir_.insts[end].offset != 0) ++end;
    Comps cc, ca, cb;
    std::vector<std::pair<size_t, int>> where;  // the select and lane of each lane still to compute
    for (size_t k = i; k < end; ++k) {
        Inst in = ir_.insts[k];
        for (Comps& s : in.src) remap(s);
        const Comps& cond = in.src[0];
        const Comps& a = in.src[1];
        const Comps& b = in.src[2];
        to_[k] = Comps(static_cast<size_t>(in.width));
        for (int l = 0; l < in.width; ++l) {
            if (cond[l].is_const) {
                to_[k][l] = cond[l].c != 0 ? a[l] : b[l];
            } else if (a[l] == b[l]) {
                to_[k][l] = a[l];
            } else {
                cc.push_back(cond[l]);
                ca.push_back(a[l]);
                cb.push_back(b[l]);
                where.emplace_back(k, l);
            }
        }
        pos_ = in.pos;
    }
    for (size_t at = 0; at < where.size(); at += 4) {
        const int n = static_cast<int>(std::min<size_t>(4, where.size() - at));
        auto part = [&](const Comps& v) {
            return Comps(v.begin() + static_cast<long>(at), v.begin() + static_cast<long>(at) + n);
        };
        Comps c = part(cc), ncc = c;
        for (Comp& x : ncc) x = negated(x);
        Comps v = ir_.profile == Profile::Pixel
                      ? instruction(Op::Cmp, n, {ncc, part(cb), part(ca)})
                      : instruction(Op::Mad, n, {c, part(ca), instruction(Op::Mad, n, {ncc, part(cb), part(cb)})});
        for (int j = 0; j < n; ++j) {
            const auto& [k, l] = where[at + static_cast<size_t>(j)];
            to_[k][static_cast<size_t>(l)] = v[static_cast<size_t>(j)];
        }
    }
    i = end - 1;
}

// A loop's carries come together at the end of its body. One whose value now reads a phi
// (a select's lane was the variable as it came in) copies it first, before any phi takes its
// next value, as lowering copies such a value.
void Expander::carries(size_t& i) {
    size_t end = i;
    while (end < ir_.insts.size() && ir_.insts[end].op == Op::Carry) ++end;
    std::vector<Inst> run(ir_.insts.begin() + static_cast<long>(i), ir_.insts.begin() + static_cast<long>(end));
    std::vector<bool> keep(run.size(), true);
    for (size_t k = 0; k < run.size(); ++k) {
        Inst& in = run[k];
        bool reads_phi = false;
        for (Comp& c : in.src[0]) {
            const bool picked = reads_value(c) && ir_.insts[static_cast<size_t>(c.val)].op == Op::Select;
            if (!reads_value(c)) continue;
            Comp r = to_[static_cast<size_t>(c.val)][static_cast<size_t>(c.comp)];
            c = c.neg ? negated(r) : r;
            reads_phi = reads_phi || (picked && reads_value(c) && out_[static_cast<size_t>(c.val)].op == Op::Phi);
        }
        remap(in.src[1]);
        if (!reads_phi) continue;
        // Every lane the phi's own: the variable comes out of the body as it went in.
        if (in.src[0] == in.src[1]) {
            keep[k] = false;
            continue;
        }
        Inst copy;
        copy.op = Op::Mov;
        copy.width = static_cast<int>(in.src[0].size());
        copy.src = {in.src[0]};
        copy.pos = in.pos;
        in.src[0] = lanes(push(std::move(copy)), static_cast<int>(in.src[0].size()));
    }
    for (size_t k = 0; k < run.size(); ++k) {
        Inst& in = run[k];
        const int width = in.width;
        in.offset = to_[static_cast<size_t>(in.offset)][0].val;
        to_[i + k] = keep[k] ? lanes(push(std::move(in)), width) : in.src[1];
    }
    i = end - 1;
}

void Expander::run() {
    for (size_t i = 0; i < ir_.insts.size(); ++i) {
        if (ir_.insts[i].op == Op::Carry) {
            carries(i);
            continue;
        }
        if (ir_.insts[i].op == Op::Select) {
            selects(i);
            continue;
        }
        Inst in = ir_.insts[i];
        for (Comps& s : in.src) remap(s);
        const int width = in.width;
        to_[i] = lanes(push(std::move(in)), width);
    }
    ir_.insts = std::move(out_);
}

}  // namespace

void expand_selects(IR& ir) {
    bool any = false;
    for (const Inst& in : ir.insts) any = any || in.op == Op::Select;
    if (any) Expander(ir).run();
}

}  // namespace hlsl
