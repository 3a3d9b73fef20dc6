// Lanes: how a lanewise instruction computes its lanes, decided in this order. One value in
// every lane (x * 2 of a scalar x widened to four) is computed once, at width 1. Without IEEE
// strictness, x + (v.x, 0, v.z) is one mad by ones and zeros, mad(v, (1, 0, 1), x). Operands
// gathered from more places than the instruction has lanes cost more movs than computing each
// lane on its own, so then each lane is an instruction and one mov packs them (the code
// generator writes the lanes into one register), and an operand still gathered reads a mov.
// The program is built again in order, so the lanes and packs go where their value was.
// Guarantees: every lane read is computed by the same op from the same operands as before (a
// mad by ones and zeros only for a finite v); nothing moves across the start or end of a loop.
#include <algorithm>
#include <set>

#include "compiler.h"

namespace hlsl {

namespace {

bool all_const(const Comps& v) {
    for (const Comp& c : v)
        if (!c.is_const) return false;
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
// Whether a ps_2_0 source swizzle reads the value's components in this order: the
// identity, a replicate, or one of the three rotations.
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
Comp lane_of(int value, int comp) {
    Comp c;
    c.is_const = false;
    c.val = value;
    c.comp = comp;
    return c;
}

class Lanes {
public:
    explicit Lanes(IR& ir) : ir_(ir), old_(std::move(ir.insts)), to_(old_.size()) { ir.insts.clear(); }
    void run();

private:
    IR& ir_;
    std::vector<Inst> old_;
    std::vector<Comps> to_;    // each old value as the new program reads it
    bool pixel() const { return ir_.profile == Profile::Pixel; }

    int add(Inst in) {
        out().push_back(std::move(in));
        return static_cast<int>(out().size() - 1);
    }
    Comps whole(int value) const {
        Comps r;
        for (int k = 0; k < out()[static_cast<size_t>(value)].width; ++k) r.push_back(lane_of(value, k));
        return r;
    }
    std::vector<Inst>& out() const { return ir_.insts; }
    Comps remap(const Comps& s) const {
        Comps r = s;
        for (Comp& c : r) {
            if (c.is_const || c.dontcare) continue;
            Comp t = to_[static_cast<size_t>(c.val)][static_cast<size_t>(c.comp)];
            if (c.neg) {
                if (t.is_const) t.c = -t.c;
                else t.neg = !t.neg;
            }
            c = t;
        }
        return r;
    }
    bool reads_phi(const Comps& s) const {
        for (const Comp& c : s)
            if (!c.is_const && !c.dontcare && out()[static_cast<size_t>(c.val)].op == Op::Phi) return true;
        return false;
    }
    Comps mov(const Comps& s, Pos pos, bool pack = false) {
        Inst m;
        m.op = Op::Mov;
        m.width = static_cast<int>(s.size());
        m.src = {s};
        m.pos = pos;
        m.packs = pack;
        return whole(add(std::move(m)));
    }
    // What an operand gathers: through a mov that gathered it whole (not one packing lanes).
    Comps raw(const Comps& s) const {
        if (s.empty() || s[0].is_const || s[0].dontcare) return s;
        const int v = s[0].val;
        const Inst& m = out()[static_cast<size_t>(v)];
        if (m.op != Op::Mov || m.sat || m.packs || m.width != static_cast<int>(s.size()) ||
            one_source(m.src[0]))
            return s;
        for (size_t i = 0; i < s.size(); ++i)
            if (s[i].is_const || s[i].dontcare || s[i].val != v || s[i].neg || s[i].comp != static_cast<int>(i))
                return s;
        return m.src[0];
    }
    Comps gathered(const Comps& s, Pos pos) { return one_source(s) ? s : mov(s, pos); }
    Comps scalar(Op op, bool sat, std::vector<Comps> parts, Pos pos);
    bool masked(Inst& in, std::vector<Comps>& read);
    void lanewise(Inst in, std::vector<Comps> read, size_t i);
    void build(size_t i);
};

// One lane computed on its own: literals fold and identities give what they read.
Comps Lanes::scalar(Op op, bool sat, std::vector<Comps> parts, Pos pos) {
    bool literals = true;
    for (const Comps& s : parts) literals = literals && all_const(s);
    if (literals) {
        Comps r = evaluate(op, 1, parts);
        if (sat)
            for (Comp& c : r) c.c = c.c < 0 ? 0 : c.c > 1 ? 1 : c.c;
        return r;
    }
    Inst in;
    in.op = op;
    in.width = 1;
    in.src = std::move(parts);
    in.sat = sat;
    in.pos = pos;
    for (;;) {
        Comps as = identity(in, ir_.profile);
        if (!as.empty()) return as;
        auto one = [](const Comps& s) { return s[0].is_const && Comp::same_bits(s[0].c, 1.0f); };
        if (in.op != Op::Mad) break;
        if (one(in.src[0])) {
            in.op = Op::Add;
            in.src = {in.src[1], in.src[2]};
        } else if (one(in.src[1])) {
            in.op = Op::Add;
            in.src = {in.src[0], in.src[2]};
        } else if (in.src[2][0].is_const && in.src[2][0].c == 0) {
            in.op = Op::Mul;
            in.src.pop_back();
        } else {
            break;
        }
    }
    return {lane_of(add(std::move(in)), 0)};
}

// x + (v.x, 0, v.z) as mad(v, (1, 0, 1), x): where v is wide enough, its lanes in place,
// else its first lane replicated; in ps_2_0 only in an order a swizzle reads.
bool Lanes::masked(Inst& in, std::vector<Comps>& read) {
    if (in.op != Op::Add || ir_.ieee_strict) return false;
    const int width = in.width;
    for (int s = 0; s < 2; ++s) {
        const Comps& b = in.src[static_cast<size_t>(s)];
        int v = -1, first = 0;
        bool zero = false, ok = true;
        for (size_t k = 0; k < b.size() && ok; ++k) {
            if (b[k].is_const) {
                ok = b[k].c == 0 && !b[k].dontcare;
                zero = true;
            } else if (v < 0) {
                v = b[k].val;
                first = b[k].comp;
            } else {
                ok = b[k].val == v;
            }
        }
        if (!ok || !zero || v < 0 || static_cast<int>(b.size()) != width) continue;
        for (bool identity : {true, false}) {
            Comps m, ones;
            for (size_t k = 0; k < b.size(); ++k) {
                Comp c = b[k];
                if (c.is_const) {
                    c.is_const = false;
                    c.val = v;
                    c.comp = identity ? static_cast<int>(k) : first;
                }
                Comp one;
                one.c = b[k].is_const ? 0.0f : b[k].neg ? -1.0f : 1.0f;
                ones.push_back(one);
                c.neg = false;
                m.push_back(c);
            }
            if (identity && out()[static_cast<size_t>(v)].width < width) continue;
            if (pixel() && !ps_swizzle(m)) continue;
            Comps other = in.src[static_cast<size_t>(1 - s)];
            in.op = Op::Mad;
            in.src = {m, ones, other};
            read = {m, ones, read[static_cast<size_t>(1 - s)]};
            return true;
        }
    }
    return false;
}

// `read`: the operands as the instruction reads them, gathers and all; in.src what they gather.
void Lanes::lanewise(Inst in, std::vector<Comps> read, size_t i) {
    const int width = in.width;
    for (;;) {
        bool splat = true;
        for (const Comps& s : in.src)
            for (const Comp& c : s) splat = splat && c == s[0];
        if (splat) {
            std::vector<Comps> one;
            for (const Comps& s : in.src) one.push_back({s[0]});
            to_[i] = Comps(static_cast<size_t>(width), scalar(in.op, in.sat, one, in.pos)[0]);
            return;
        }
        if (!masked(in, read)) break;
    }
    if (in.op != Op::Mov) {
        int gathers = 0;
        for (const Comps& s : in.src) {
            if (one_source(s)) continue;
            std::set<std::pair<int, bool>> places;
            bool literal = false;
            for (const Comp& c : s) {
                if (c.is_const) literal = true;
                else places.insert({c.val, c.neg});
            }
            gathers += static_cast<int>(places.size()) + (literal ? 1 : 0);
        }
        if (gathers > 0 && width <= gathers) {
            Comps lanes;
            for (int k = 0; k < width; ++k) {
                std::vector<Comps> part;
                for (const Comps& s : in.src)
                    part.push_back({s[std::min<size_t>(static_cast<size_t>(k), s.size() - 1)]});
                lanes.push_back(scalar(in.op, in.sat, part, in.pos)[0]);
            }
            // Packed as lowering packs: not when a lane is a literal, or all are one value's.
            bool literal = false;
            for (const Comp& c : lanes) literal = literal || c.is_const;
            to_[i] = literal || one_source(lanes) ? lanes : mov(lanes, in.pos, true);
            return;
        }
    }
    in.src = std::move(read);
    for (Comps& s : in.src) s = gathered(s, in.pos);
    to_[i] = whole(add(std::move(in)));
}

void Lanes::run() {
    std::vector<bool> carried(old_.size(), false);
    for (const Inst& in : old_)
        if (in.op == Op::Carry)
            for (const Comp& c : in.src[0])
                if (!c.is_const && !c.dontcare) carried[static_cast<size_t>(c.val)] = true;
    for (size_t i = 0; i < old_.size(); ++i) {
        build(i);
        // What a carry reads is read before any carry writes a phi: a phi is copied first,
        // here, ahead of the carries.
        if (carried[i] && reads_phi(to_[i])) to_[i] = mov(to_[i], old_[i].pos);
    }
}

void Lanes::build(size_t i) {
    Inst in = old_[i];
    const std::vector<Comps> before = in.src;
    for (Comps& s : in.src) s = remap(s);
    switch (in.op) {
    case Op::Carry:
        in.offset = to_[static_cast<size_t>(in.offset)][0].val;
        to_[i] = whole(add(std::move(in)));
        return;
    case Op::Phi:
    case Op::Input:
    case Op::Uniform:
    case Op::LoopBegin:
    case Op::LoopEnd:
        to_[i] = whole(add(std::move(in)));
        return;
    case Op::Mov:
        if (!in.sat && one_source(in.src[0]) && !(pixel() && !ps_swizzle(in.src[0]))) {
            to_[i] = Comps(in.src[0].begin(), in.src[0].begin() + std::min<size_t>(in.src[0].size(), in.width));
            return;
        }
        to_[i] = whole(add(std::move(in)));
        return;
    default: break;
    }
    if (op_has(in.op, kLanewise) && in.width > 1) {
        std::vector<Comps> read = in.src;
        for (Comps& s : in.src) s = raw(s);
        lanewise(std::move(in), std::move(read), i);
        return;
    }
    // An operand gathered from several places only now (lanes of an instruction computed
    // apart) is gathered by a mov, as lowering gathers operands; a texture coordinate is
    // gathered unless it is lanes of one register, padding aside.
    for (size_t k = 0; k < in.src.size(); ++k) {
        Comps& s = in.src[k];
        if (s == before[k]) continue;
        if (in.op != Op::Tex) {
            s = gathered(s, in.pos);
            continue;
        }
        bool whole_register = !s.empty() && !s[0].is_const;
        for (size_t c = 0; c < s.size() && whole_register; ++c)
            whole_register = s[c].dontcare || (!s[c].is_const && s[c].val == s[0].val && !s[c].neg);
        if (!whole_register && !all_const(s)) s = mov(s, in.pos);
    }
    to_[i] = whole(add(std::move(in)));
}

}  // namespace

void split(IR& ir) {
    Lanes(ir).run();
}

}  // namespace hlsl
