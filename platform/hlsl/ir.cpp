// The IR between lowering and code generation, as text: one line per instruction,
//   %5 = mad.sat:3 %2.xyz, -%4.xxx, (0.5, 1, 2)
// each operand its components, a value's as %value.components, literals in parentheses.
// Beside it, what passes share to rewrite the IR: use lists, replace_uses, compact, verify.
#include <algorithm>
#include <cstdio>

#include "compiler.h"

namespace hlsl {

// Renders the IR as text and holds the index-based tools the passes share. A value has no name of
// its own: it is the position of its instruction in `ir.insts`, and operands refer to it by that
// number. Passes therefore redirect readers in place, through `replace_uses` or `Forwarding`, and
// only `compact` changes positions, renumbering the references as it goes. `verify` checks the
// order and loop structure that the other tools leave to their callers.
const OpInfo& op_info(Op op) {
    static const OpInfo table[] = {
#define X(name, text, operands, flags, sm2op) {text, operands, flags},
        HLSL_OPS(X)
#undef X
    };
    // The enum value is the row number, so the enumerators of `Op` must stand in the order of
    // `HLSL_OPS`.
    return table[static_cast<size_t>(op)];
}

// Nine significant digits tell any two floats apart: 0.1f prints as 0.100000001.
static std::string literal(float f) {
    char b[32];
    std::snprintf(b, sizeof b, "%.9g", f);
    return b;
}

static std::string operand(const Comps& s) {
    std::string out;
    // Runs of components of one value with one sign print as one swizzle.
    for (size_t i = 0; i < s.size();) {
        if (!out.empty()) out += ", ";
        const Comp& c = s[i];
        if (c.dontcare) {
            out += "_";
            ++i;
            continue;
        }
        if (c.is_const) {
            out += "(" + literal(c.c);
            for (++i; i < s.size() && s[i].is_const && !s[i].dontcare; ++i) out += ", " + literal(s[i].c);
            out += ")";
            continue;
        }
        out += std::string(c.neg ? "-" : "") + "%" + std::to_string(c.val) + ".";
        // Starts at `c` itself, so each pass consumes at least one component. The components %2.x,
        // %2.y, -%2.z print as "%2.xy, -%2.z", the change of sign ending the first run.
        for (; i < s.size() && !s[i].is_const && !s[i].dontcare && s[i].val == c.val && s[i].neg == c.neg; ++i)
            out += "xyzw"[s[i].comp & 3];
    }
    return out.empty() ? "()" : out;
}

std::string dump(const IR& ir) {
    std::string out;
    for (size_t i = 0; i < ir.insts.size(); ++i) {
        const Inst& in = ir.insts[i];
        std::string line = "%" + std::to_string(i) + " = " + op_name(in.op) + (in.sat ? ".sat" : "") + ":" +
                           std::to_string(in.width);
        if (in.op == Op::Input || in.op == Op::Output) line += " " + in.semantic;
        // The bracket holds the usage index for a tex and the offset for a uniform.
        if ((in.op == Op::Uniform || in.op == Op::UniformRel || in.op == Op::Tex) && in.var)
            line += " " + in.var->name + "[" + std::to_string(in.op == Op::Tex ? in.usage_index : in.offset) + "]";
        for (size_t s = 0; s < in.src.size(); ++s) line += (s ? ", " : " ") + operand(in.src[s]);
        out += line + "\n";
    }
    return out;
}

static bool reads_value(const Comp& c) { return !c.is_const && !c.dontcare; }

std::vector<std::vector<int>> use_lists(const IR& ir) {
    std::vector<std::vector<int>> users(ir.insts.size());
    for (size_t i = 0; i < ir.insts.size(); ++i)
        for (const Comps& s : ir.insts[i].src)
            for (const Comp& c : s) {
                if (!reads_value(c) || c.val < 0 || c.val >= static_cast<int>(users.size())) continue;
                std::vector<int>& u = users[static_cast<size_t>(c.val)];
                // Instructions are visited in ascending order, so looking at the last entry is
                // enough to list a reader once, however many components it reads. `fuse` takes the
                // list sizes as reader counts, and mul(%3, %3) must count as one.
                if (u.empty() || u.back() != static_cast<int>(i)) u.push_back(static_cast<int>(i));
            }
    return users;
}

void replace_uses(IR& ir, int value, const Comps& with) {
    for (Inst& in : ir.insts)
        for (Comps& s : in.src)
            for (Comp& c : s) {
                if (!reads_value(c) || c.val != value || c.comp >= static_cast<int>(with.size())) continue;
                Comp r = with[static_cast<size_t>(c.comp)];
                // Signs compose: where %5.x is replaced by -%2.y, a read of -%5.x becomes %2.y.
                if (c.neg) {
                    if (r.is_const) r.c = -r.c;
                    else r.neg = !r.neg;
                }
                c = r;
            }
}

// `fold` and `identities` call this on each instruction in order, before recording what that
// instruction reads as. Recorded replacements are thus already forwarded themselves, and one
// lookup follows a whole chain.
void Forwarding::apply(Inst& in) const {
    for (size_t o = 0; o < in.src.size(); ++o)
        for (Comp& c : in.src[o]) {
            if (!reads_value(c) || c.val < 0 || c.val >= static_cast<int>(with.size())) continue;
            const Comps& to = with[static_cast<size_t>(c.val)];
            if (to.empty() || c.comp >= static_cast<int>(to.size())) continue;
            // A carry's first operand is not redirected to a phi; a literal or any other value
            // still goes through.
            if (in.op == Op::Carry && o == 0) {
                const Comp& r = to[static_cast<size_t>(c.comp)];
                if (reads_value(r) && ir.insts[static_cast<size_t>(r.val)].op == Op::Phi) continue;
            }
            Comp r = to[static_cast<size_t>(c.comp)];
            if (c.neg) {
                if (r.is_const) r.c = -r.c;
                else r.neg = !r.neg;
            }
            c = r;
        }
}

// Numbers the survivors first, then moves them: keeping the first and third of three gives {0, -1,
// 1}, so reads of %2 become %1. A read of a dropped value becomes -1, which `verify` reports.
// Instructions past the end of `keep` are dropped.
void compact(IR& ir, const std::vector<bool>& keep) {
    std::vector<int> to(ir.insts.size(), -1);
    size_t n = 0;
    for (size_t i = 0; i < ir.insts.size(); ++i)
        if (i < keep.size() && keep[i]) to[i] = static_cast<int>(n++);
    std::vector<Inst> kept;
    kept.reserve(n);
    for (size_t i = 0; i < ir.insts.size(); ++i) {
        if (to[i] < 0) continue;
        Inst in = std::move(ir.insts[i]);
        for (Comps& s : in.src)
            for (Comp& c : s)
                if (reads_value(c)) c.val = c.val >= 0 && c.val < static_cast<int>(to.size()) ? to[c.val] : -1;
        // A carry names its phi by instruction number in `offset`, not as an operand, so it needs
        // the same renumbering.
        if (in.op == Op::Carry) in.offset = in.offset >= 0 && in.offset < static_cast<int>(to.size()) ? to[in.offset] : -1;
        kept.push_back(std::move(in));
    }
    ir.insts = std::move(kept);
}

// Returns the first broken rule as text, or an empty string when all hold.
std::string verify(const IR& ir) {
    std::vector<int> loops;  // the LoopBegin of each loop open here, outermost first
    std::vector<int> loop_of(ir.insts.size(), -1);
    for (size_t i = 0; i < ir.insts.size(); ++i) {
        const Inst& in = ir.insts[i];
        const std::string at = "%" + std::to_string(i) + " (" + op_name(in.op) + "): ";
        if (in.width < 0 || in.width > 4) return at + "width " + std::to_string(in.width);
        // A gradient lookup is a tex with its two gradients after the coordinate.
        const bool gradients = in.op == Op::Tex && in.src.size() == 3;
        if (static_cast<int>(in.src.size()) != op_info(in.op).operands && !gradients)
            return at + std::to_string(in.src.size()) + " operands";
        for (const Comps& s : in.src)
            for (const Comp& c : s) {
                if (!reads_value(c)) continue;
                // Rejects reads of the instruction itself or of later ones, and must come before
                // the width check, which indexes by `val`.
                if (c.val < 0 || c.val >= static_cast<int>(i)) return at + "reads %" + std::to_string(c.val);
                if (c.comp < 0 || c.comp >= ir.insts[static_cast<size_t>(c.val)].width)
                    return at + "reads component " + std::to_string(c.comp) + " of %" + std::to_string(c.val);
            }
        // The end pops before `loop_of` is recorded and the begin pushes after, so both markers
        // belong to the enclosing loop. With a top-level loop from 4 to 6, only 5 gets 4; both
        // markers get -1.
        if (in.op == Op::LoopEnd) {
            if (loops.empty()) return at + "ends no loop";
            loops.pop_back();
        }
        loop_of[i] = loops.empty() ? -1 : loops.back();
        if (in.op == Op::LoopBegin) loops.push_back(static_cast<int>(i));
        // With a phi at 3 and its loop begun at 4, a carry at 7 passes. If another loop opened at
        // 6, the carry is refused, since the phi lies outside loop 4 and the inner begin lies
        // inside it.
        if (in.op == Op::Carry) {
            const int phi = in.offset;
            if (phi < 0 || phi >= static_cast<int>(i) || ir.insts[static_cast<size_t>(phi)].op != Op::Phi)
                return at + "carries into %" + std::to_string(phi) + ", no phi";
            if (ir.insts[static_cast<size_t>(phi)].width != in.width) return at + "width differs from its phi's";
            // A loop's phis come just before its rep, outside it.
            if (loops.empty() || phi > loops.back() || loop_of[phi] != loop_of[loops.back()])
                return at + "outside its phi's loop";
        }
    }
    if (!loops.empty()) return "%" + std::to_string(loops.back()) + " (rep): loop never ends";
    return "";
}

}  // namespace hlsl
