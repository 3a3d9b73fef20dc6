// Folding: an instruction whose operands are all literals becomes the literals it makes, a
// reciprocal of a reciprocal reads the value inside, so that a length then divided by
// (normalising by hand) costs one reciprocal, not two, and literals met one after another
// (x * -50 * 1.4427 from exp(-x / (2 * s * s)), uv + 0.5 - 0.125) meet first and cost one
// instruction. evaluate() is the arithmetic of the literals, shared with lowering, which
// folds literals as it meets them (unrolling needs it).
// Guarantees: a literal result is what the instruction computes from its literals; otherwise
// every value read is the one read before to within rounding (none under IEEE strictness).
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "compiler.h"

namespace hlsl {

static float evaluate1(Op op, float a, float b, float c) {
    switch (op) {
    case Op::Mov: return a;
    case Op::Add: return a + b;
    case Op::Mul: return a * b;
    case Op::Mad: return a * b + c;
    case Op::Min: return a < b ? a : b;
    case Op::Max: return a >= b ? a : b;
    // rcp, rsq and log of zero as the instructions define them: the largest float.
    case Op::Rcp: return a == 0 ? FLT_MAX : a == 1.0f ? 1.0f : 1.0f / a;
    case Op::Rsq: return a == 0 ? FLT_MAX : a == 1.0f ? 1.0f : 1.0f / std::sqrt(std::fabs(a));
    case Op::Exp: return std::exp2(a);
    case Op::Log: return a == 0 ? -FLT_MAX : std::log2(std::fabs(a));
    case Op::Frc: return a - std::floor(a);
    case Op::Slt: return a < b ? 1.0f : 0.0f;
    case Op::Sge: return a >= b ? 1.0f : 0.0f;
    case Op::Cmp: return a >= 0 ? b : c;
    case Op::Lrp: return a * (b - c) + c;
    case Op::Pow: return std::pow(std::fabs(a), b);
    case Op::Abs: return std::fabs(a);
    case Op::Select: return a != 0 ? b : c;
    default: return 0;
    }
}

static Comp literal(float v) {
    Comp c;
    c.c = v;
    return c;
}

Comps evaluate(Op op, int width, const std::vector<Comps>& src) {
    auto at = [&](size_t s, int i) { return i < static_cast<int>(src[s].size()) ? src[s][i].c : 0.0f; };
    switch (op) {
    case Op::Dp3:
    case Op::Dp4: {
        int n = op == Op::Dp3 ? 3 : 4;
        float d = 0;
        for (int i = 0; i < n; ++i) d += at(0, i) * at(1, i);
        return {literal(d)};
    }
    case Op::Dp2add: return {literal(at(0, 0) * at(1, 0) + at(0, 1) * at(1, 1) + at(2, 0))};
    case Op::Nrm: {
        float l = 0;
        for (int i = 0; i < 3; ++i) l += at(0, i) * at(0, i);
        float s = 1.0f / std::sqrt(l);
        return {literal(at(0, 0) * s), literal(at(0, 1) * s), literal(at(0, 2) * s)};
    }
    case Op::Sincos: return {literal(std::cos(at(0, 0))), literal(std::sin(at(0, 0)))};
    default: break;
    }
    Comps r;
    for (int i = 0; i < width; ++i) {
        float v = evaluate1(op, at(0, i), src.size() > 1 ? at(1, i) : 0, src.size() > 2 ? at(2, i) : 0);
        if (std::isnan(v)) v = 0;  // a folded 0/0 or 0*inf: keep the literal table finite
        r.push_back(literal(v));
    }
    return r;
}

// The ops that compute from their operands alone, which literals fold through.
static bool arithmetic(Op op) {
    switch (op) {
    case Op::Input:
    case Op::Uniform:
    case Op::UniformRel:
    case Op::Tex:
    case Op::Kill:
    case Op::Output:
    case Op::LoopBegin:
    case Op::LoopEnd:
    case Op::Phi:
    case Op::Carry: return false;
    default: return true;
    }
}

namespace {

bool literal_lanes(const Comps& v) {
    return !v.empty() && std::all_of(v.begin(), v.end(), [](const Comp& c) { return c.is_const; });
}
const Comp& lane(const Comps& v, int k) { return v[std::min<size_t>(static_cast<size_t>(k), v.size() - 1)]; }

// An add or mul by literals of one of its own kind by literals, or an add by literals of a
// mad with a literal addend, rewritten to read the inner instruction's operands with the
// literals combined: mul(mul(y, a), b) as mul(y, a * b), add(add(y, a), b) as add(y, a + b)
// and add(mad(x, y, a), b) as mad(x, y, a + b). The inner stays for its other readers, so the
// count never grows. A mul is never made a mad: fusion may yet take it into the add that
// reads it. False when `in` is none of these.
bool reassociate(IR& ir, Inst& in) {
    if ((in.op != Op::Mul && in.op != Op::Add) || in.src.size() != 2) return false;
    const int k2 = literal_lanes(in.src[1]) ? 1 : literal_lanes(in.src[0]) ? 0 : -1;
    if (k2 < 0) return false;
    const Comps& x = in.src[1 - k2];
    const Comps& b = in.src[k2];
    // x + 0 and x * 1 are the identities' to read as x.
    const float unit = in.op == Op::Add ? 0.0f : 1.0f;
    if (std::all_of(b.begin(), b.end(), [&](const Comp& c) { return c.c == unit; })) return false;
    int v = -1;
    for (const Comp& c : x) {
        if (c.dontcare) continue;
        if (c.is_const || c.neg || (v >= 0 && c.val != v)) return false;
        v = c.val;
    }
    if (v < 0) return false;
    const Inst& def = ir.insts[static_cast<size_t>(v)];
    if (def.sat || !(def.op == in.op || (def.op == Op::Mad && in.op == Op::Add))) return false;
    // Which of the inner operands are literals: for add and mul one of the two, for mad the addend.
    int k1 = 2;
    if (def.op != Op::Mad) k1 = literal_lanes(def.src[1]) ? 1 : literal_lanes(def.src[0]) ? 0 : -1;
    if (k1 < 0 || !literal_lanes(def.src[static_cast<size_t>(k1)])) return false;
    const int w = in.width;
    auto pad = [&](int k) { return lane(x, k).dontcare; };
    auto pick = [&](size_t s) {  // operand s of the inner, lane by lane as the outer reads it
        Comps r;
        for (int k = 0; k < w; ++k) {
            if (pad(k)) {
                Comp d;
                d.is_const = false;
                d.dontcare = true;
                r.push_back(d);
            } else {
                r.push_back(lane(def.src[s], lane(x, k).comp));
            }
        }
        return r;
    };
    // Literals combined lane by lane; a lane that is padding takes 0.
    bool finite = true;
    auto combine = [&](const Comps& inner, bool product) {
        Comps r;
        for (int k = 0; k < w; ++k) {
            Comp c;
            if (!pad(k)) {
                const float p = inner[k].c, q = lane(b, k).c;
                c.c = product ? p * q : p + q;
                finite = finite && std::isfinite(c.c) && std::isfinite(p) && std::isfinite(q) &&
                         !(product && c.c == 0 && p != 0 && q != 0);
            }
            r.push_back(c);
        }
        return r;
    };
    std::vector<Comps> src;
    // The operands in the inner's order, so that one repeated is seen as one.
    if (def.op == Op::Mad) {
        src = {pick(0), pick(1), combine(pick(2), false)};
    } else {
        src = {pick(0), pick(1)};
        src[static_cast<size_t>(k1)] = combine(src[static_cast<size_t>(k1)], in.op == Op::Mul);
    }
    if (!finite) return false;
    in.op = def.op;
    in.src = std::move(src);
    return true;
}

}  // namespace

void fold(IR& ir) {
    Forwarding fwd(ir);
    // Code after a loop reads only what was made before it and its phis: an operand is not
    // taken from inside one.
    bool loops = false;
    for (const Inst& in : ir.insts) loops = loops || in.op == Op::LoopBegin;
    for (size_t i = 0; i < ir.insts.size(); ++i) {
        Inst& in = ir.insts[i];
        fwd.apply(in);
        if (!arithmetic(in.op)) continue;
        bool literals = true;
        for (const Comps& s : in.src)
            for (const Comp& c : s) literals = literals && c.is_const;
        if (literals) {
            Comps r = evaluate(in.op, in.width, in.src);
            if (in.sat)
                for (Comp& c : r) c.c = c.c < 0 ? 0 : c.c > 1 ? 1 : c.c;
            fwd.set(static_cast<int>(i), std::move(r));
            continue;
        }
        if (!ir.ieee_strict && !loops && ir.optimise)
            while (reassociate(ir, in)) {
            }
        if (ir.ieee_strict || in.op != Op::Rcp || in.sat || in.src[0].empty()) continue;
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
        fwd.set(static_cast<int>(i), Comps(static_cast<size_t>(in.width), inner));
    }
}

}  // namespace hlsl
