// Folding: an instruction whose operands are all literals becomes the literals it makes, and a
// reciprocal of a reciprocal reads the value inside, so that a length then divided by
// (normalising by hand) costs one reciprocal, not two. evaluate() is the arithmetic of the
// literals, shared with lowering, which folds literals as it meets them (unrolling needs it).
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

void fold(IR& ir) {
    Forwarding fwd(ir);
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
