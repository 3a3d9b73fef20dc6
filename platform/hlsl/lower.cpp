// The lowering: the checked tree of the entry point into straight-line vector code.
//
// Every value is a list of components (a literal, or a component of an instruction's
// result), so swizzles, constructors, struct members and matrix rows cost nothing and
// literals fold as they meet. Functions are inlined, loops unrolled, and branches flattened:
// both sides run and each variable they changed is merged with a select. Returns, breaks and
// continues clear "alive" flags that guard every later assignment.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>

#include "compiler.h"
#include "sm2.h"

namespace hlsl {

int register_count(const Type& t, bool row_major) {
    switch (t.base) {
    case Type::Array: return t.length * register_count(*t.elem, row_major);
    case Type::Struct: {
        int n = 0;
        for (const Member& m : t.st->members) n += register_count(m.type, m.row_major || (row_major && !m.column_major));
        return n;
    }
    default: break;
    }
    if (t.mat) return row_major ? t.rows : t.cols;
    return 1;
}

void uniform_layout(const Type& t, bool row_major, int base, std::vector<std::pair<int, int>>& out) {
    switch (t.base) {
    case Type::Array: {
        int step = register_count(*t.elem, row_major);
        for (int i = 0; i < t.length; ++i) uniform_layout(*t.elem, row_major, base + i * step, out);
        return;
    }
    case Type::Struct:
        for (const Member& m : t.st->members) {
            bool rm = m.row_major || (row_major && !m.column_major);
            uniform_layout(m.type, rm, base, out);
            base += register_count(m.type, rm);
        }
        return;
    case Type::Sampler:
    case Type::Texture:
    case Type::String:
    case Type::Void: out.push_back({base, 0}); return;
    default: break;
    }
    for (int r = 0; r < t.rows; ++r)
        for (int c = 0; c < t.cols; ++c) {
            if (!t.mat) out.push_back({base, r * t.cols + c});
            else if (row_major) out.push_back({base + r, c});
            else out.push_back({base + c, r});
        }
}

namespace {

constexpr float kPi = 3.14159265358979f;

Comp k(float v) {
    Comp c;
    c.c = v;
    return c;
}
Comps konst(float v, int n) { return Comps(n, k(v)); }
// The value of a variable declared without one: zeros that remember whose they are, so that
// an output still holding one is the reference's "not completely initialized".
Comps unset(const Var* v) {
    Comps out = konst(0, v->type.size());
    for (Comp& c : out) c.unset = v;
    return out;
}
// A result made from a component never written stands for that variable too, so that it is
// reported when the result reaches an output: lane i of a component-wise result reads lane i
// (or the one lane) of each operand, any other result reads all of them.
// A component never written on every path outweighs one never written on some.
void carry_unset(Op op, const std::vector<Comps>& src, Comps& result) {
    const bool lanewise = op_has(op, kLanewise);
    for (size_t i = 0; i < result.size(); ++i)
        for (const Comps& s : src)
            for (size_t j = 0; j < s.size(); ++j)
                if (s[j].unset && (!lanewise || j == i || s.size() == 1) &&
                    (!result[i].unset || (result[i].maybe_unset && !s[j].maybe_unset))) {
                    result[i].unset = s[j].unset;
                    result[i].maybe_unset = s[j].maybe_unset;
                }
}
bool any_unset(const std::vector<Comps>& src) {
    for (const Comps& s : src)
        for (const Comp& c : s)
            if (c.unset) return true;
    return false;
}
Comp negate(Comp c) {
    if (c.is_const) c.c = -c.c;
    else c.neg = !c.neg;
    return c;
}
Comps negate(Comps v) {
    for (Comp& c : v) c = negate(c);
    return v;
}
bool all_const(const Comps& v) {
    for (const Comp& c : v)
        if (!c.is_const) return false;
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

// A literal used as an index, truncated as a conversion to int truncates; -1 for one that
// no int holds (an infinity, a NaN), which every caller rejects as out of range.
int literal_index(float f) {
    if (!(f > -2147483648.0f && f < 2147483648.0f)) return -1;
    return static_cast<int>(f);
}
Comps slice(const Comps& v, int from, int n) { return Comps(v.begin() + from, v.begin() + from + n); }
Comps concat(Comps a, const Comps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Comps broadcast(const Comps& v, size_t n) {
    if (v.size() == 1 && n > 1) return Comps(n, v[0]);
    return v;
}

// Where an assignment writes: components of one variable. Through an index known only at run
// time it is one of several places, each taken when its condition holds.
struct LRef {
    Var* var = nullptr;
    std::vector<int> idx;
    std::vector<std::pair<Comp, std::vector<int>>> alts;  // run-time index: (condition, components)

    template <class F>
    void remap(F f) {
        idx = f(idx);
        for (auto& a : alts) a.second = f(a.second);
    }
};

struct Semantic {
    int usage = -1;
    int index = 0;
    std::string name;
};

Semantic parse_semantic(const std::string& s) {
    Semantic r;
    r.name = s;
    std::string up;
    for (char c : s) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // TEXCOORD1_centroid asks for centroid sampling of a multisampled target, which changes
    // nothing without multisampling: it is the plain semantic here.
    static const std::string centroid = "_CENTROID";
    if (up.size() > centroid.size() && up.compare(up.size() - centroid.size(), centroid.size(), centroid) == 0)
        up.resize(up.size() - centroid.size());
    size_t end = up.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(up[end - 1]))) --end;
    std::string base = up.substr(0, end);
    if (end < up.size()) r.index = std::atoi(up.c_str() + end);
    static const std::map<std::string, int> usages = {
        {"POSITION", 0}, {"BLENDWEIGHT", 1}, {"BLENDINDICES", 2}, {"NORMAL", 3}, {"PSIZE", 4},
        {"TEXCOORD", 5}, {"TANGENT", 6}, {"BINORMAL", 7}, {"TESSFACTOR", 8}, {"POSITIONT", 9},
        {"COLOR", 10}, {"FOG", 11}, {"DEPTH", 12}, {"SAMPLE", 13}, {"SV_POSITION", 0},
        {"SV_TARGET", 10}, {"SV_DEPTH", 12}};
    auto it = usages.find(base);
    if (it != usages.end()) r.usage = it->second;
    return r;
}

class Lowerer {
public:
    Lowerer(Program& p, Profile profile, bool ieee_strict, IR& ir, Diagnostics& d)
        : prog_(p), ps_(profile == Profile::Pixel), ieee_strict_(ieee_strict), ir_(ir), diag_(d) {
        ir_.profile = profile;
    }
    bool run(Function* entry);
    // Bools that static ifs branch on, and those to flatten because they are read as values too.
    std::set<Var*> static_bools, flattened_bools;

private:
    Program& prog_;
    bool ps_;
    bool ieee_strict_;  // no rewrites that are exact only to within rounding
    bool wrote_position_ = false, foreign_output_ = false;
    std::set<std::pair<int, int>> outputs_;  // usage and index of each output written
    std::set<const Var*> reported_unset_;
    IR& ir_;
    Diagnostics& diag_;
    std::map<Var*, Comps> env_;
    Var ret_flag_, brk_flag_, cont_flag_, retval_;
    std::vector<Function*> stack_;
    std::map<std::pair<Var*, int>, int> uniform_regs_;
    std::set<Var*> uniforms_;
    Pos pos_;  // of the expression being lowered, for instructions and messages
    std::vector<Comp> branch_;  // conditions of the enclosing branches, for side effects
    static constexpr size_t kMaxInsts = 50000;
    bool too_big_ = false;
    long iterations_ = 0;  // loop iterations unrolled so far, all loops together
    bool in_rep_ = false;  // lowering the body of a rep loop, which vs_2_0 nests no deeper
    // The uniform ints rep loops take their counts from, and where each loop is.
    std::vector<std::pair<Var*, Pos>> rep_counts_;
    int static_flow_ = 0;  // if and else instructions of static ifs
    int if_depth_ = 0;     // static ifs open around what is being lowered
    // What lowering a statement may change, to try a loop as rep and take it back.
    struct Snapshot {
        size_t insts, samplers;
        std::map<Var*, Comps> env;
        std::map<std::pair<Var*, int>, int> uniform_regs;
        std::set<const Var*> reported_unset;
        std::string text;
        std::set<std::string> said;
        int errors, warnings;
        long iterations;
        bool too_big;
        int static_flow;  // an if nested in a block is lowered again with it
    };
    Snapshot save() const {
        return {ir_.insts.size(), ir_.samplers.size(), env_, uniform_regs_, reported_unset_,
                diag_.text, diag_.said, diag_.errors, diag_.warnings, iterations_, too_big_, static_flow_};
    }
    void restore(const Snapshot& s, bool messages = true) {
        ir_.insts.resize(s.insts);
        ir_.samplers.resize(s.samplers);
        env_ = s.env;
        uniform_regs_ = s.uniform_regs;
        reported_unset_ = s.reported_unset;
        if (messages) {
            diag_.text = s.text;
            diag_.said = s.said;
            diag_.errors = s.errors;
            diag_.warnings = s.warnings;
        }
        iterations_ = s.iterations;
        too_big_ = s.too_big;
        static_flow_ = s.static_flow;
    }

    // Instructions
    Comps emit(Op op, int width, std::vector<Comps> src, bool sat = false);
    Comps instruction(Op op, int width, std::vector<Comps> src, bool sat);
    Comps fold(Op op, int width, const std::vector<Comps>& src);
    Comps cw(Op op, std::vector<Comps> src, bool sat = false);  // component-wise, any length
    Comps pack(const Comps& v);
    Comps add(const Comps& a, const Comps& b) { return cw(Op::Add, {a, b}); }
    Comps sub(const Comps& a, const Comps& b) { return cw(Op::Add, {a, negate(b)}); }
    Comps mul(const Comps& a, const Comps& b) { return cw(Op::Mul, {a, b}); }
    Comps mad(const Comps& a, const Comps& b, const Comps& c) { return cw(Op::Mad, {a, b, c}); }
    Comps rcp(const Comps& a) { return cw(Op::Rcp, {a}); }
    Comps frc(const Comps& a) { return cw(Op::Frc, {a}); }
    Comps floor_(const Comps& a) { return sub(a, frc(a)); }
    Comps trunc_(const Comps& a);
    Comps int_div(const Comps& a, const Comps& b);
    // paths: a and b are what the two paths of an if leave, so that a component one of them
    // never wrote is a possible use of it.
    Comps select(const Comps& cond, const Comps& a, const Comps& b, bool paths = false);
    Comps lt(const Comps& a, const Comps& b);
    Comps ge(const Comps& a, const Comps& b);
    Comps eq(const Comps& a, const Comps& b);
    Comps ne(const Comps& a, const Comps& b);
    Comps not_(const Comps& a) { return add(negate(a), konst(1, static_cast<int>(a.size()))); }
    Comps dot(const Comps& a, const Comps& b);
    Comps sqrt_(const Comps& a) { return rcp(cw(Op::Rsq, {a})); }
    Comps sincos(const Comps& x, bool want_sin);
    std::pair<Comps, Comps> sincos_both(const Comps& x);
    Comps atan2_(const Comps& y, const Comps& x);
    Comps acos_(const Comps& x);
    Comps exp2_(const Comps& x) { return cw(Op::Exp, {x}); }
    Comps log2_(const Comps& x) { return cw(Op::Log, {x}); }
    Comps mul_intrinsic(Expr* e);
    Comps vec_mat(const Comps& v, const Comps& m, int rows, int cols);
    bool one_source(const Comps& v) const;

    // Values
    Comp alive();
    Comp effect_guard();
    Comps uniform(Var* v);
    Comps read_var(Var* v);
    Comps convert(Comps v, const Type& from, const Type& to);
    Comps rv(Expr* e);
    Comps binary(const std::string& op, const Comps& a, const Comps& b, const Type& t);
    Comps intrinsic(Expr* e);
    Comps call(Expr* e);
    Expr* default_argument(Function* f, size_t i);
    Comps init_value(Var* v);
    Comps uniform_relative(Var* v, const Type& elem, const Comps& index);
    Comps index_dynamic(const Comps& whole, const Comps& index, int count, int elem_size);
    bool lref(Expr* e, LRef& out);
    void store(const LRef& ref, const Comps& v);
    Comps load(const LRef& ref);
    void store_if(const LRef& ref, const Comps& v, Comp cond);
    void set_flag(Var* flag, float value);

    // Statements
    void stmt(Stmt* s);
    void loop(Stmt* s);
    bool rep_loop(Stmt* s);
    bool static_if(Stmt* s);
    std::map<Var*, Comps> make_phis(const std::vector<Var*>& carried, std::set<int>* phi_values);
    void carry_into(const std::vector<Var*>& carried, const std::map<Var*, Comps>& phis,
                    const std::set<int>& phi_values);
    void switch_stmt(Stmt* s);
    void merge(const Comp& cond, const std::map<Var*, Comps>& before, const std::map<Var*, Comps>& a,
               const std::map<Var*, Comps>& b, bool paths = false);

    // Entry
    Comps input(const Type& t, const std::string& semantic, Pos pos, const std::string& what);
    void output(const Type& t, const std::string& semantic, const Comps& v, Pos pos, const std::string& what);
    int new_inst(Inst inst) {
        // Far past anything a profile can hold: stop here rather than unroll on and on.
        if (ir_.insts.size() == kMaxInsts && !too_big_) {
            too_big_ = true;
            error(5608, "the program needs more than " + std::to_string(kMaxInsts) +
                            " operations, far beyond the instruction slots of the target");
        }
        inst.pos = pos_;
        ir_.insts.push_back(std::move(inst));
        return static_cast<int>(ir_.insts.size() - 1);
    }
    void error(int code, const std::string& text) { diag_.error(pos_, code, text); }
};

// Literals folded as lowering meets them, remembering any never-written component they read.
Comps Lowerer::fold(Op op, int width, const std::vector<Comps>& src) {
    Comps r = evaluate(op, width, src);
    carry_unset(op, src, r);
    return r;
}

Comps Lowerer::emit(Op op, int width, std::vector<Comps> src, bool sat) {
    if (any_unset(src)) {
        std::vector<Comps> plain = src;
        for (Comps& s : plain)
            for (Comp& c : s) {
                c.unset = nullptr;
                c.maybe_unset = false;
            }
        Comps r = emit(op, width, std::move(plain), sat);
        carry_unset(op, src, r);
        return r;
    }
    bool foldable = op != Op::Tex && op != Op::Kill;
    for (const Comps& s : src) foldable = foldable && all_const(s);
    if (sat && !ps_) {
        // vs_2_0 has no result modifiers: clamp with max and min.
        Comps r = emit(op, width, std::move(src));
        return emit(Op::Min, width, {emit(Op::Max, width, {r, konst(0, width)}), konst(1, width)});
    }
    if (foldable) {
        Comps r = fold(op, width, src);
        if (sat)
            for (Comp& c : r) c.c = c.c < 0 ? 0 : c.c > 1 ? 1 : c.c;
        return r;
    }
    return instruction(op, width, std::move(src), sat);
}

Comps Lowerer::instruction(Op op, int width, std::vector<Comps> src, bool sat) {
    // An operand gathered from several places becomes a value of its own, so that cse makes
    // the gather once however often the operand is used; in ps_2_0, so does one that
    // reads its register in an order no ps_2_0 swizzle gives (the columns of a matrix).
    bool lanes = op_has(op, kSwizzled);
    if (op != Op::Mov) {
        for (Comps& s : src) {
            if (!one_source(s)) s = emit(Op::Mov, static_cast<int>(s.size()), {s});
            else if (ps_ && !(ir_.target.caps & 1u) && lanes && !ps_swizzle(s))  // not ps_2_a's arbitrary swizzles
                s = instruction(Op::Mov, static_cast<int>(s.size()), {s}, false);
        }
    }
    Inst inst;
    inst.op = op;
    inst.width = width;
    inst.src = std::move(src);
    inst.sat = sat;
    const int v = new_inst(std::move(inst));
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

// Components computed apart, kept as one vector value: their instructions then write the
// components of one register, and every reader finds the vector there.
Comps Lowerer::pack(const Comps& v) {
    if (v.size() < 2 || v.size() > 4 || one_source(v)) return v;
    for (const Comp& c : v)
        if (c.is_const) return v;
    Comps r = emit(Op::Mov, static_cast<int>(v.size()), {v});
    ir_.insts[static_cast<size_t>(r[0].val)].packs = true;
    return r;
}

Comps Lowerer::cw(Op op, std::vector<Comps> src, bool sat) {
    size_t n = 0;
    for (const Comps& s : src) n = std::max(n, s.size());
    for (Comps& s : src) s = broadcast(s, n);
    Comps out;
    for (size_t i = 0; i < n; i += 4) {
        int w = static_cast<int>(std::min<size_t>(4, n - i));
        std::vector<Comps> part;
        for (const Comps& s : src) part.push_back(slice(s, static_cast<int>(i), w));
        out = concat(out, emit(op, w, part, sat));
    }
    return out;
}

Comps Lowerer::select(const Comps& cond_in, const Comps& a, const Comps& b, bool paths) {
    Comps cond = broadcast(cond_in, a.size());
    Comps out;
    // Literal conditions pick directly; the rest go through one select per four components.
    Comps ca, cc, cb;
    std::vector<int> where;
    out.resize(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        if (cond[i].is_const) {
            out[i] = cond[i].c != 0 ? a[i] : b[i];
        } else if (a[i] == b[i]) {
            out[i] = a[i].unset ? b[i] : a[i];
            if (paths && (a[i].unset || b[i].unset)) {
                out[i].unset = a[i].unset ? a[i].unset : b[i].unset;
                out[i].maybe_unset = !(a[i].unset && b[i].unset) || a[i].maybe_unset || b[i].maybe_unset;
            }
        } else {
            // Flattened branches select between what each path wrote: a path that left the
            // variable unwritten is not a use of it unless both did, or the choice reads one;
            // where one path of an if did, it may be.
            if (cond[i].unset) {
                out[i].unset = cond[i].unset;
                out[i].maybe_unset = cond[i].maybe_unset;
            } else if (a[i].unset && b[i].unset) {
                out[i].unset = a[i].unset;
                out[i].maybe_unset = a[i].maybe_unset || b[i].maybe_unset;
            } else if (paths && (a[i].unset || b[i].unset)) {
                out[i].unset = a[i].unset ? a[i].unset : b[i].unset;
                out[i].maybe_unset = true;
            }
            cc.push_back(cond[i]);
            ca.push_back(a[i]);
            cb.push_back(b[i]);
            ca.back().unset = cb.back().unset = nullptr;
            ca.back().maybe_unset = cb.back().maybe_unset = false;
            where.push_back(static_cast<int>(i));
        }
    }
    if (where.empty()) return out;
    if (ir_.optimise) {
        // Kept whole until the identities pass has seen both sides (a branch that adds zero on
        // one side leaves that lane as it was); expand_selects then makes what follows of it.
        Comps r;
        for (size_t i = 0; i < where.size(); i += 4) {
            const int w = static_cast<int>(std::min<size_t>(4, where.size() - i));
            Inst in;
            in.op = Op::Select;
            in.width = w;
            in.offset = i == 0 ? 0 : 1;  // one variable's lanes: expand_selects lays them out together
            for (const Comps* s : {&cc, &ca, &cb}) {
                in.src.push_back(slice(*s, static_cast<int>(i), w));
                for (Comp& c : in.src.back()) {
                    c.unset = nullptr;
                    c.maybe_unset = false;
                }
            }
            const int v = new_inst(std::move(in));
            for (int j = 0; j < w; ++j) {
                Comp c;
                c.is_const = false;
                c.val = v;
                c.comp = j;
                r.push_back(c);
            }
        }
        for (size_t j = 0; j < where.size(); ++j) {
            const Comp marks = out[where[j]];
            out[where[j]] = r[j];
            out[where[j]].unset = marks.unset;
            out[where[j]].maybe_unset = marks.maybe_unset;
        }
        return out;
    }
    // vs_2_0 has no cmp. lrp would give c * (a - b) + b, which loses a small a beside a large
    // b (0.001 against 1000); with c 0 or 1, c * a + (b - c * b) is exact in every case.
    Comps r = ps_ ? cw(Op::Cmp, {negate(cc), cb, ca}) : mad(cc, ca, mad(negate(cc), cb, cb));
    for (size_t j = 0; j < where.size(); ++j) {
        const Comp marks = out[where[j]];
        out[where[j]] = r[j];
        out[where[j]].unset = marks.unset;
        out[where[j]].maybe_unset = marks.maybe_unset;
    }
    return out;
}

Comps Lowerer::lt(const Comps& a, const Comps& b) {
    int n = static_cast<int>(std::max(a.size(), b.size()));
    if (!ps_) return cw(Op::Slt, {a, b});
    return cw(Op::Cmp, {sub(a, b), konst(0, n), konst(1, n)});
}

Comps Lowerer::ge(const Comps& a, const Comps& b) {
    int n = static_cast<int>(std::max(a.size(), b.size()));
    if (!ps_) return cw(Op::Sge, {a, b});
    return cw(Op::Cmp, {sub(a, b), konst(1, n), konst(0, n)});
}

Comps Lowerer::eq(const Comps& a, const Comps& b) {
    int n = static_cast<int>(std::max(a.size(), b.size()));
    if (!ps_) return mul(ge(a, b), ge(b, a));
    return cw(Op::Cmp, {negate(cw(Op::Abs, {sub(a, b)})), konst(1, n), konst(0, n)});
}

Comps Lowerer::ne(const Comps& a, const Comps& b) {
    int n = static_cast<int>(std::max(a.size(), b.size()));
    if (!ps_) return add(lt(a, b), lt(b, a));
    return cw(Op::Cmp, {negate(cw(Op::Abs, {sub(a, b)})), konst(0, n), konst(1, n)});
}

// The quotient of integers, truncated toward zero. Integers live in float registers, and
// a * rcp(b) alone can fall just below an exact quotient (49 * rcp(49) is 0.99999994), which
// truncation would turn into the integer below. So the quotient of the magnitudes is taken
// down to an integer q, and the remainder |a| - q |b|, exact for integers below 2^24, moves
// q up or down by one when it is outside [0, |b|). The sign of a * b goes on last.
Comps Lowerer::int_div(const Comps& a_in, const Comps& b_in) {
    size_t n = std::max(a_in.size(), b_in.size());
    Comps a = broadcast(a_in, n), b = broadcast(b_in, n);
    int m = static_cast<int>(n);
    Comps ma = cw(Op::Abs, {a}), mb = cw(Op::Abs, {b});
    Comps inv = all_const(mb) ? fold(Op::Rcp, m, {mb}) : rcp(mb);
    Comps q = floor_(mul(ma, inv));
    Comps r = mad(negate(q), mb, ma);
    q = sub(add(q, ge(r, mb)), lt(r, konst(0, m)));
    return select(ge(mul(a, b), konst(0, m)), q, negate(q));
}

// Truncation toward zero, as a conversion to int does.
Comps Lowerer::trunc_(const Comps& a) {
    Comps down = floor_(a);
    Comps up = add(a, frc(negate(a)));
    return select(ge(a, konst(0, static_cast<int>(a.size()))), down, up);
}

bool Lowerer::one_source(const Comps& v) const {
    if (all_const(v)) return true;
    int val = -2;
    for (const Comp& c : v) {
        if (c.is_const) return false;
        if (val == -2) val = c.val;
        if (c.val != val || c.neg != v[0].neg) return false;
    }
    return true;
}

Comps Lowerer::dot(const Comps& a, const Comps& b) {
    switch (a.size()) {
    case 1: return mul(a, b);
    case 2:
        if (ps_) return emit(Op::Dp2add, 1, {a, b, {k(0)}});
        return mad(slice(a, 1, 1), slice(b, 1, 1), mul(slice(a, 0, 1), slice(b, 0, 1)));
    case 3: return emit(Op::Dp3, 1, {a, b});
    default: return emit(Op::Dp4, 1, {a, b});
    }
}

// cos and sin of each component. sincos wants its argument in [-pi, pi], so the argument is
// first reduced, all components at once, then each goes through one sincos for both results.
std::pair<Comps, Comps> Lowerer::sincos_both(const Comps& x) {
    int n = static_cast<int>(x.size());
    Comps t = frc(mad(x, konst(1.0f / (2 * kPi), n), konst(0.5f, n)));
    t = mad(t, konst(2 * kPi, n), konst(-kPi, n));
    Comps s, c;
    for (int i = 0; i < n; ++i) {
        if (x[i].is_const) {
            s.push_back(k(std::sin(x[i].c)));
            c.push_back(k(std::cos(x[i].c)));
            continue;
        }
        Comps sc = emit(Op::Sincos, 2, {{t[i]}});
        c.push_back(sc[0]);
        s.push_back(sc[1]);
    }
    return {s, c};
}

Comps Lowerer::sincos(const Comps& x, bool want_sin) {
    int n = static_cast<int>(x.size());
    Comps t = frc(mad(x, konst(1.0f / (2 * kPi), n), konst(0.5f, n)));
    t = mad(t, konst(2 * kPi, n), konst(-kPi, n));
    Comps out;
    for (int i = 0; i < n; ++i) {
        if (x[i].is_const) {
            out.push_back(k(want_sin ? std::sin(x[i].c) : std::cos(x[i].c)));
            continue;
        }
        // Both results always: a sin and a cos of the same angle then share one sincos.
        Comps sc = emit(Op::Sincos, 2, {{t[i]}});
        out.push_back(sc[want_sin ? 1 : 0]);
    }
    return out;
}

Comps Lowerer::acos_(const Comps& x) {
    int n = static_cast<int>(x.size());
    Comps ax = cw(Op::Abs, {x});
    Comps p = mad(ax, konst(-0.0187293f, n), konst(0.0742610f, n));
    p = mad(p, ax, konst(-0.2121144f, n));
    p = mad(p, ax, konst(1.5707288f, n));
    Comps r = mul(p, sqrt_(sub(konst(1, n), ax)));
    // acos(-x) = pi - acos(x)
    return select(lt(x, konst(0, n)), sub(konst(kPi, n), r), r);
}

Comps Lowerer::atan2_(const Comps& y, const Comps& x) {
    int n = static_cast<int>(std::max(x.size(), y.size()));
    Comps ax = cw(Op::Abs, {x}), ay = cw(Op::Abs, {y});
    Comps hi = cw(Op::Max, {ax, ay}), lo = cw(Op::Min, {ax, ay});
    Comps t = mul(lo, rcp(hi));
    Comps t2 = mul(t, t);
    Comps p = mad(t2, konst(-0.013480470f, n), konst(0.057477314f, n));
    p = mad(p, t2, konst(-0.121239071f, n));
    p = mad(p, t2, konst(0.195635925f, n));
    p = mad(p, t2, konst(-0.332994597f, n));
    p = mad(p, t2, konst(0.999995630f, n));
    Comps r = mul(p, t);
    r = select(lt(ax, ay), sub(konst(kPi / 2, n), r), r);
    r = select(lt(x, konst(0, n)), sub(konst(kPi, n), r), r);
    return select(lt(y, konst(0, n)), negate(r), r);
}

Comp Lowerer::alive() {
    Comps a = env_[&ret_flag_];
    a = mul(a, env_[&brk_flag_]);
    a = mul(a, env_[&cont_flag_]);
    return a[0];
}

// Whether a side effect (discard, clip) happens here: alive and inside every branch taken.
Comp Lowerer::effect_guard() {
    Comps g = {alive()};
    for (const Comp& c : branch_) g = mul(g, {c});
    return g[0];
}

Comps Lowerer::uniform(Var* v) {
    std::vector<std::pair<int, int>> layout;
    uniform_layout(v->type, v->row_major, 0, layout);
    Comps out;
    Type leaf = v->type;
    int elements = 1;
    while (leaf.base == Type::Array) {
        elements *= leaf.length;
        leaf = *leaf.elem;
    }
    if (leaf.base == Type::Sampler) {
        for (int e = 0; e < elements; ++e) {
            auto key = std::make_pair(v, e);
            auto it = std::find(ir_.samplers.begin(), ir_.samplers.end(), key);
            if (it == ir_.samplers.end()) {
                ir_.samplers.push_back(key);
                it = ir_.samplers.end() - 1;
            }
            out.push_back(k(static_cast<float>(it - ir_.samplers.begin())));
        }
        return out;
    }
    for (auto [reg, comp] : layout) {
        auto key = std::make_pair(v, reg);
        auto it = uniform_regs_.find(key);
        int val;
        if (it == uniform_regs_.end()) {
            Inst inst;
            inst.op = Op::Uniform;
            inst.var = v;
            inst.offset = reg;
            val = new_inst(inst);
            uniform_regs_[key] = val;
        } else {
            val = it->second;
        }
        Comp c;
        c.is_const = false;
        c.val = val;
        c.comp = comp;
        out.push_back(c);
    }
    return out;
}

Comps Lowerer::read_var(Var* v) {
    auto it = env_.find(v);
    if (it != env_.end()) return it->second;
    if (uniforms_.count(v)) return uniform(v);
    Type leaf = v->type;
    while (leaf.base == Type::Array) leaf = *leaf.elem;
    if (leaf.base == Type::Sampler) return uniform(v);
    return konst(0, v->type.size());
}

// The scalar type of each component of t when flattened: structs member by member, arrays
// element by element, matrices row by row.
void leaf_bases(const Type& t, std::vector<Type::Base>& out) {
    switch (t.base) {
    case Type::Array:
        for (int i = 0; i < t.length; ++i) leaf_bases(*t.elem, out);
        return;
    case Type::Struct:
        for (const Member& m : t.st->members) leaf_bases(m.type, out);
        return;
    default: out.insert(out.end(), static_cast<size_t>(t.size()), t.base); return;
    }
}

// A struct of numbers alone (lights, materials), which an array keeps in constant registers.
bool numeric_struct(const Type& t) {
    if (t.base != Type::Struct) return false;
    std::vector<Type::Base> bases;
    leaf_bases(t, bases);
    for (Type::Base b : bases)
        if (b != Type::Bool && b != Type::Int && b != Type::Float) return false;
    return !bases.empty();
}

// A value converted component by component: a scalar fills every component, a longer value
// keeps its first ones (a smaller matrix its upper-left corner), and each component then
// takes the scalar type of its place in `to`.
Comps Lowerer::convert(Comps v, const Type& from, const Type& to) {
    Comps shaped;
    if (v.size() == 1 && to.size() > 1) {
        shaped = broadcast(v, to.size());
    } else if (from.mat && to.mat && (to.rows != from.rows || to.cols != from.cols) && to.rows <= from.rows &&
               to.cols <= from.cols) {
        for (int r = 0; r < to.rows; ++r)
            for (int c = 0; c < to.cols; ++c) shaped.push_back(v[r * from.cols + c]);
    } else {
        shaped = slice(v, 0, std::min(to.size(), static_cast<int>(v.size())));
    }
    std::vector<Type::Base> fb, tb;
    leaf_bases(from, fb);
    leaf_bases(to, tb);
    if (fb.empty()) return shaped;
    // Gather the components that need the same operation, so each runs once, as wide as it can.
    std::vector<int> to_bool, to_int;
    for (size_t i = 0; i < shaped.size() && i < tb.size(); ++i) {
        // A broadcast scalar or a matrix corner: every source component has the first's type.
        Type::Base f = v.size() == 1 || from.mat ? fb[0] : fb[std::min(i, fb.size() - 1)];
        if (tb[i] == Type::Bool && f != Type::Bool && f != Type::Sampler && f != Type::Texture)
            to_bool.push_back(static_cast<int>(i));
        else if (tb[i] == Type::Int && f == Type::Float)
            to_int.push_back(static_cast<int>(i));
    }
    auto apply = [&](const std::vector<int>& where, const std::function<Comps(const Comps&)>& f) {
        if (where.empty()) return;
        Comps sub;
        for (int i : where) sub.push_back(shaped[i]);
        Comps r = f(sub);
        for (size_t j = 0; j < where.size(); ++j) shaped[where[j]] = r[j];
    };
    apply(to_bool, [&](const Comps& x) { return ne(x, konst(0, static_cast<int>(x.size()))); });
    apply(to_int, [&](const Comps& x) { return trunc_(x); });
    return shaped;
}

Comps Lowerer::binary(const std::string& op, const Comps& a, const Comps& b, const Type& t) {
    bool integer = t.base == Type::Int;
    if (op == "+") return add(a, b);
    if (op == "-") return sub(a, b);
    if (op == "*") return mul(a, b);
    if (op == "/") {
        if (integer) return int_div(a, b);
        return all_const(b) ? mul(a, fold(Op::Rcp, static_cast<int>(b.size()), {b})) : mul(a, rcp(b));
    }
    if (op == "%" && integer) {
        // The remainder of the truncated quotient: the sign of the dividend, exact.
        Comps bb = broadcast(b, std::max(a.size(), b.size()));
        return mad(negate(int_div(a, b)), bb, broadcast(a, bb.size()));
    }
    if (op == "%") {
        // fmod: the remainder has the sign of the dividend.
        Comps q = mul(a, rcp(b));
        Comps f = frc(cw(Op::Abs, {q}));
        f = select(ge(q, konst(0, static_cast<int>(q.size()))), f, negate(f));
        return mul(f, b);
    }
    if (op == "<") return lt(a, b);
    if (op == ">") return lt(b, a);
    if (op == "<=") return ge(b, a);
    if (op == ">=") return ge(a, b);
    if (op == "==") return eq(a, b);
    if (op == "!=") return ne(a, b);
    if (op == "&&" || op == "||") {
        // Both sides are bools: a literal side decides its components, so that `i < 4 && x`
        // is a literal false once the counter passes the bound and the unrolling ends.
        bool all_and = op == "&&";
        Comps x = broadcast(a, std::max(a.size(), b.size())), y = broadcast(b, x.size());
        bool literal = true;
        for (size_t i = 0; i < x.size(); ++i)
            literal = literal && ((x[i].is_const && (x[i].c != 0) != all_and) || (y[i].is_const && (y[i].c != 0) != all_and));
        if (literal) return konst(all_and ? 0 : 1, static_cast<int>(x.size()));
        return all_and ? mul(a, b) : cw(Op::Max, {a, b});
    }
    error(3000, "unsupported operator '" + op + "'");
    return a;
}

// An element of a uniform array at an index known only when the shader runs: vs_2_0 reads
// it through the address register, c[a0.x + n].
Comps Lowerer::uniform_relative(Var* v, const Type& elem, const Comps& index) {
    int per = register_count(elem, v->row_major);
    // A whole literal added to the index goes into n, so that Palette[i + 1] reads the
    // register after Palette[i] through the same a0 (the index is whole already: the
    // conversion to int comes before the sum this looks through, or no sum is seen).
    Comp idx = index[0];
    int step = 0;
    while (!idx.is_const && !idx.neg && !idx.unset && idx.val >= 0) {
        const Inst& sum = ir_.insts[static_cast<size_t>(idx.val)];
        if (sum.op != Op::Add || sum.sat || sum.src.size() != 2 || idx.comp >= static_cast<int>(sum.src[0].size()) ||
            idx.comp >= static_cast<int>(sum.src[1].size()))
            break;
        const Comp& x = sum.src[0][static_cast<size_t>(idx.comp)];
        const Comp& y = sum.src[1][static_cast<size_t>(idx.comp)];
        const Comp* lit = x.is_const ? &x : y.is_const ? &y : nullptr;
        const Comp* other = lit == &x ? &y : &x;
        if (!lit || other->is_const || lit->unset || !(lit->c >= 0) || lit->c != std::floor(lit->c) ||
            step + lit->c > static_cast<float>(sm2::kVsConsts20))
            break;
        step += static_cast<int>(lit->c);
        idx = *other;
    }
    Comps scaled = per == 1 ? Comps{idx} : mul({idx}, {k(static_cast<float>(per))});
    std::vector<std::pair<int, int>> layout;
    uniform_layout(elem, v->row_major, 0, layout);
    std::vector<int> regs(per);
    for (int r = 0; r < per; ++r) {
        Inst in;
        in.op = Op::UniformRel;
        in.var = v;
        in.offset = r + step * per;
        in.width = 4;
        in.src = {scaled};
        regs[r] = new_inst(in);
    }
    Comps out;
    for (auto [reg, comp] : layout) {
        Comp c;
        c.is_const = false;
        c.val = regs[reg];
        c.comp = comp;
        out.push_back(c);
    }
    return out;
}

Comps Lowerer::index_dynamic(const Comps& whole, const Comps& index, int count, int elem_size) {
    Comps result = slice(whole, 0, elem_size);
    for (int i = 1; i < count; ++i) {
        Comps is_i = eq(index, {k(static_cast<float>(i))});
        result = select(broadcast(is_i, elem_size), slice(whole, i * elem_size, elem_size), result);
    }
    return result;
}

Comps Lowerer::rv(Expr* e) {
    Pos saved = pos_;
    pos_ = e->pos;
    Comps r;
    switch (e->kind) {
    case Ex::Literal: r = {k(static_cast<float>(e->value))}; break;
    case Ex::Ident: r = read_var(e->var); break;
    case Ex::Unary: {
        Comps a = rv(e->args[0].get());
        r = e->op == "-" ? negate(a) : e->op == "!" ? not_(a) : a;
        break;
    }
    case Ex::Binary: {
        Comps a = rv(e->args[0].get());
        Comps b = rv(e->args[1].get());
        r = binary(e->op, a, b, e->args[0]->type);
        break;
    }
    case Ex::Assign: {
        LRef ref;
        if (!lref(e->args[0].get(), ref)) break;
        Comps v = rv(e->args[1].get());
        if (e->op != "=") {
            const Type& lt_ = e->args[0]->type;
            const Type& t = e->args[1]->type;
            Comps cur = convert(load(ref), lt_, t);
            v = convert(binary(e->op.substr(0, e->op.size() - 1), cur, v, t), t, lt_);
        }
        store(ref, v);
        r = v;
        break;
    }
    case Ex::Ternary: {
        Comps c = rv(e->args[0].get());
        Comps a = rv(e->args[1].get());
        Comps b = rv(e->args[2].get());
        r = select(c, a, b);
        break;
    }
    case Ex::Call: r = e->fn ? call(e) : intrinsic(e); break;
    case Ex::Construct:
        for (auto& a : e->args) r = concat(r, rv(a.get()));
        break;
    case Ex::Convert: r = convert(rv(e->args[0].get()), e->args[0]->type, e->type); break;
    case Ex::Member: {
        Comps whole = rv(e->args[0].get());
        const StructDef* st = e->args[0]->type.st;
        r = slice(whole, st->offset(e->member), e->type.size());
        break;
    }
    case Ex::Swizzle: {
        Comps whole = rv(e->args[0].get());
        for (int c : e->comps) r.push_back(whole[std::min<size_t>(c, whole.size() - 1)]);
        break;
    }
    case Ex::Index: {
        Comps whole = rv(e->args[0].get());
        Comps index = rv(e->args[1].get());
        const Type& t = e->args[0]->type;
        int n = t.base == Type::Array ? t.length : t.mat ? t.rows : t.cols;
        int size = e->type.size();
        if (index[0].is_const) {
            int i = literal_index(index[0].c);
            if (i < 0 || i >= n) {
                error(3504, "array index out of bounds");
                i = 0;
            }
            r = slice(whole, i * size, size);
        } else if (!ps_ && e->args[0]->kind == Ex::Ident && uniforms_.count(e->args[0]->var) &&
                   !e->args[0]->var->assigned &&
                   t.base == Type::Array && (e->type.numeric() || numeric_struct(e->type))) {
            r = uniform_relative(e->args[0]->var, e->type, index);
        } else {
            r = index_dynamic(whole, index, n, size);
        }
        break;
    }
    case Ex::PreInc:
    case Ex::PreDec:
    case Ex::PostInc:
    case Ex::PostDec: {
        LRef ref;
        if (!lref(e->args[0].get(), ref)) break;
        Comps v = load(ref);
        float d = (e->kind == Ex::PreInc || e->kind == Ex::PostInc) ? 1.0f : -1.0f;
        Comps nv = add(v, konst(d, static_cast<int>(v.size())));
        store(ref, nv);
        r = (e->kind == Ex::PreInc || e->kind == Ex::PreDec) ? nv : v;
        break;
    }
    case Ex::Comma:
        rv(e->args[0].get());
        r = rv(e->args[1].get());
        break;
    default: error(3000, "unsupported expression"); break;
    }
    if (r.empty() && e->type.size() > 0) r = konst(0, e->type.size());
    pos_ = saved;
    return r;
}

bool Lowerer::lref(Expr* e, LRef& out) {
    switch (e->kind) {
    case Ex::Ident: {
        out.var = e->var;
        if (!env_.count(e->var)) env_[e->var] = read_var(e->var);
        out.idx.clear();
        for (int i = 0; i < e->var->type.size(); ++i) out.idx.push_back(i);
        return true;
    }
    case Ex::Member: {
        if (!lref(e->args[0].get(), out)) return false;
        int off = e->args[0]->type.st->offset(e->member);
        int size = e->type.size();
        out.remap([&](const std::vector<int>& v) { return std::vector<int>(v.begin() + off, v.begin() + off + size); });
        return true;
    }
    case Ex::Swizzle: {
        if (!lref(e->args[0].get(), out)) return false;
        out.remap([&](const std::vector<int>& v) {
            std::vector<int> idx;
            for (int c : e->comps) idx.push_back(v[c]);
            return idx;
        });
        return true;
    }
    case Ex::Index: {
        if (!lref(e->args[0].get(), out)) return false;
        Comps index = rv(e->args[1].get());
        int size = e->type.size();
        const Type& t = e->args[0]->type;
        int n = t.base == Type::Array ? t.length : t.mat ? t.rows : t.cols;
        auto element = [&](int i) {
            return [=](const std::vector<int>& v) {
                return std::vector<int>(v.begin() + i * size, v.begin() + (i + 1) * size);
            };
        };
        if (index[0].is_const) {
            int i = literal_index(index[0].c);
            if (i < 0 || i >= n) {
                diag_.error(e->pos, 3504, "array index out of bounds");
                return false;
            }
            out.remap(element(i));
            return true;
        }
        // One write per element, each under "index == element".
        std::vector<std::pair<Comp, std::vector<int>>> before = out.alts;
        if (before.empty()) before.push_back({k(1), out.idx});
        out.alts.clear();
        for (auto& [cond, idx] : before)
            for (int i = 0; i < n; ++i) {
                Comp c = mul({cond}, eq({index[0]}, {k(static_cast<float>(i))}))[0];
                out.alts.push_back({c, element(i)(idx)});
            }
        return true;
    }
    default:
        diag_.error(e->pos, 3025, "l-value expected");
        return false;
    }
}

// What an l-value holds now, read through its reference rather than by evaluating the
// expression again, so that its indices run once: t[i++] += 1 moves i by one.
Comps Lowerer::load(const LRef& ref) {
    const Comps& cur = env_[ref.var];
    auto at = [&](const std::vector<int>& idx) {
        Comps v;
        for (int i : idx) v.push_back(i < static_cast<int>(cur.size()) ? cur[i] : k(0));
        return v;
    };
    if (ref.alts.empty()) return at(ref.idx);
    // A run-time index: the first element unless another one's condition holds.
    Comps r = at(ref.alts[0].second);
    for (size_t a = 1; a < ref.alts.size(); ++a)
        r = select(broadcast({ref.alts[a].first}, r.size()), at(ref.alts[a].second), r);
    return r;
}

void Lowerer::store(const LRef& ref, const Comps& v_in) {
    if (!ref.alts.empty()) {
        for (const auto& [cond, idx] : ref.alts) {
            LRef one;
            one.var = ref.var;
            one.idx = idx;
            store_if(one, v_in, cond);
        }
        return;
    }
    store_if(ref, v_in, k(1));
}

void Lowerer::store_if(const LRef& ref, const Comps& v_in, Comp cond) {
    Comp g = mul({alive()}, {cond})[0];
    if (g.is_const && g.c == 0) return;
    Comps v = broadcast(v_in, ref.idx.size());
    Comps& cur = env_[ref.var];
    if (cur.size() < static_cast<size_t>(ref.var->type.size())) cur.resize(ref.var->type.size(), k(0));
    if (g.is_const) {
        for (size_t i = 0; i < ref.idx.size() && i < v.size(); ++i) cur[ref.idx[i]] = v[i];
        return;
    }
    Comps old;
    for (int i : ref.idx) old.push_back(cur[i]);
    Comps merged = select({g}, slice(v, 0, static_cast<int>(old.size())), old);
    Comps& now = env_[ref.var];
    for (size_t i = 0; i < ref.idx.size(); ++i) now[ref.idx[i]] = merged[i];
}

void Lowerer::set_flag(Var* flag, float value) {
    LRef ref;
    ref.var = flag;
    ref.idx = {0};
    store(ref, {k(value)});
}

Comps Lowerer::init_value(Var* v) {
    if (!v->init) return konst(0, v->type.size());
    if (v->init->kind == Ex::InitList) {
        // The items flatten into one list; each component then takes the type of its place.
        Comps out;
        std::vector<Type::Base> from, to;
        std::function<void(Expr*)> walk = [&](Expr* x) {
            for (auto& a : x->args) {
                if (a->kind == Ex::InitList) {
                    walk(a.get());
                } else {
                    out = concat(out, rv(a.get()));
                    leaf_bases(a->type, from);
                }
            }
        };
        walk(v->init.get());
        out.resize(v->type.size(), k(0));
        leaf_bases(v->type, to);
        from.resize(out.size(), Type::Float);
        std::map<std::pair<Type::Base, Type::Base>, std::vector<size_t>> groups;
        for (size_t i = 0; i < out.size(); ++i)
            if (from[i] != to[i]) groups[{from[i], to[i]}].push_back(i);
        for (const auto& [bases, where] : groups) {
            Comps part;
            for (size_t i : where) part.push_back(out[i]);
            int n = static_cast<int>(part.size());
            part = convert(part, vector_type(bases.first, n), vector_type(bases.second, n));
            for (size_t j = 0; j < where.size(); ++j) out[where[j]] = part[j];
        }
        return out;
    }
    return rv(v->init.get());
}

// The default of parameter i of f, given with the definition or with a prototype of it.
Expr* Lowerer::default_argument(Function* f, size_t i) {
    if (f->params[i]->init) return f->params[i]->init.get();
    for (auto& g : prog_.functions)
        if (g->definition == f && g->params.size() == f->params.size() && g->params[i]->init)
            return g->params[i]->init.get();
    return nullptr;
}

Comps Lowerer::call(Expr* e) {
    Function* f = e->fn->definition ? e->fn->definition : e->fn;
    if (!f->body) {
        error(3000, "'" + f->name + "': function is declared but not defined");
        return konst(0, f->ret.size());
    }
    for (Function* g : stack_)
        if (g == f) {
            error(3500, "'" + f->name + "': recursive functions are not allowed");
            return konst(0, f->ret.size());
        }
    std::vector<Comps> values(f->params.size());
    std::vector<LRef> refs(f->params.size());
    for (size_t i = 0; i < f->params.size(); ++i) {
        Var* p = f->params[i];
        if (i < e->args.size()) {
            Expr* a = e->args[i].get();
            if (p->out) {
                if (!lref(a, refs[i])) return konst(0, f->ret.size());
                // An out parameter starts uninitialised, as the entry's own do: what the callee
                // leaves unwritten is unwritten in the argument.
                values[i] = p->in ? convert(load(refs[i]), a->type, p->type) : unset(p);
            } else {
                values[i] = rv(a);
            }
        } else {
            Expr* d = default_argument(f, i);
            values[i] = d ? rv(d) : konst(0, p->type.size());
        }
    }
    Comp g = alive();
    Comps saved_ret = env_[&ret_flag_], saved_brk = env_[&brk_flag_], saved_cont = env_[&cont_flag_];
    Comps saved_val = env_[&retval_];
    std::map<Var*, Comps> saved_params;
    for (Var* p : f->params)
        if (env_.count(p)) saved_params[p] = env_[p];
    env_[&ret_flag_] = {g};
    env_[&brk_flag_] = {k(1)};
    env_[&cont_flag_] = {k(1)};
    env_[&retval_] = konst(0, f->ret.size());
    retval_.type = f->ret;
    for (size_t i = 0; i < f->params.size(); ++i) env_[f->params[i]] = values[i];
    stack_.push_back(f);
    stmt(f->body.get());
    stack_.pop_back();
    Comps result = env_[&retval_];
    std::vector<Comps> outs;
    for (Var* p : f->params) outs.push_back(env_[p]);
    env_[&ret_flag_] = saved_ret;
    env_[&brk_flag_] = saved_brk;
    env_[&cont_flag_] = saved_cont;
    env_[&retval_] = saved_val;
    for (auto& [p, v] : saved_params) env_[p] = v;
    for (size_t i = 0; i < f->params.size() && i < e->args.size(); ++i)
        if (f->params[i]->out) store(refs[i], convert(outs[i], f->params[i]->type, e->args[i]->type));
    return result;
}

// mul(v, M) for a row vector v of `rows` components and M rows x cols (flattened by rows).
Comps Lowerer::vec_mat(const Comps& v, const Comps& m, int rows, int cols) {
    std::vector<Comps> row(rows), col(cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            row[r].push_back(m[r * cols + c]);
            col[c].push_back(m[r * cols + c]);
        }
    bool cols_whole = true, rows_whole = true;
    for (const Comps& c : col) cols_whole = cols_whole && one_source(c);
    for (const Comps& r : row) rows_whole = rows_whole && one_source(r);
    // Two rows are a mul and a mad whatever the columns: fewer slots than a two-component dot
    // product per column (dp2add takes two, or a mul and a mad in vs_2_0).
    const bool two_rows = rows == 2 && rows_whole;
    if (!two_rows && (cols_whole || !rows_whole)) {
        // One dot product per column.
        Comps out;
        for (int c = 0; c < cols; ++c) out = concat(out, dot(v, col[c]));
        return pack(out);
    }
    // The rows scaled by the vector's components and summed: mul, then a mad per row.
    Comps acc = mul(Comps(cols, v[0]), row[0]);
    for (int r = 1; r < rows; ++r) acc = mad(Comps(cols, v[r]), row[r], acc);
    return acc;
}

Comps Lowerer::mul_intrinsic(Expr* e) {
    const Type& ta = e->args[0]->type;
    const Type& tb = e->args[1]->type;
    Comps a = rv(e->args[0].get());
    Comps b = rv(e->args[1].get());
    if (ta.comps() == 1 || tb.comps() == 1) return mul(a, b);
    if (!ta.mat && !tb.mat) return dot(a, b);
    if (!ta.mat) return vec_mat(a, b, tb.rows, tb.cols);
    // M * v is v * transpose(M); M * N is a row of M times N, row by row.
    auto transpose = [](const Comps& m, int rows, int cols) {
        Comps t;
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r) t.push_back(m[r * cols + c]);
        return t;
    };
    if (!tb.mat) return vec_mat(b, transpose(a, ta.rows, ta.cols), ta.cols, ta.rows);
    Comps out;
    for (int r = 0; r < ta.rows; ++r) out = concat(out, vec_mat(slice(a, r * ta.cols, ta.cols), b, tb.rows, tb.cols));
    return out;
}

Comps Lowerer::intrinsic(Expr* e) {
    auto arg = [&](int i) { return rv(e->args[i].get()); };
    int n = e->type.numeric() ? e->type.comps() : 0;
    switch (e->intrinsic) {
    case I_acos:
    case I_asin:
    case I_atan:
    case I_atan2: {
        Comps a = arg(0);
        Comps b = e->intrinsic == I_atan2 ? arg(1) : konst(1, static_cast<int>(a.size()));
        // The expansions are polynomials good to about 1e-5; of literals (a PI made as
        // atan(1) * 4) the value is computed exactly instead.
        if (all_const(a) && all_const(b)) {
            Comps out;
            for (size_t i = 0; i < a.size(); ++i) {
                const double v = a[i].c, w = b[i < b.size() ? i : 0].c;
                const double r = e->intrinsic == I_acos ? std::acos(v)
                                 : e->intrinsic == I_asin ? std::asin(v)
                                                          : std::atan2(v, w);
                out.push_back(k(static_cast<float>(r)));
            }
            return out;
        }
        if (e->intrinsic == I_acos) return acos_(a);
        if (e->intrinsic == I_asin) return sub(konst(kPi / 2, static_cast<int>(a.size())), acos_(a));
        return atan2_(a, b);
    }
    case I_abs: return cw(Op::Abs, {arg(0)});
    case I_all:
    case I_any: {
        const Type& t = e->args[0]->type;
        Comps x = arg(0);
        if (t.base != Type::Bool) x = ne(x, konst(0, static_cast<int>(x.size())));
        Comps r = {x[0]};
        for (size_t i = 1; i < x.size(); ++i)
            r = e->intrinsic == I_all ? mul(r, {x[i]}) : cw(Op::Max, {r, {x[i]}});
        return r;
    }
    case I_ceil: {
        Comps x = arg(0);
        return add(x, frc(negate(x)));
    }
    case I_floor: return floor_(arg(0));
    case I_frac: return frc(arg(0));
    case I_trunc: return trunc_(arg(0));
    case I_round: {
        // floor(x + 0.5), halfway cases upward, as the classic compiler computes round for
        // these profiles (ties to even is an instruction of later shader models).
        Comps x = arg(0);
        return floor_(add(x, konst(0.5f, static_cast<int>(x.size()))));
    }
    case I_clamp: {
        Comps x = arg(0), lo = arg(1), hi = arg(2);
        return cw(Op::Min, {cw(Op::Max, {x, lo}), hi});
    }
    case I_saturate: return cw(Op::Mov, {arg(0)}, true);
    case I_clip:
    case I_sin:
    case I_cos: break;
    case I_cosh:
    case I_sinh:
    case I_tanh: {
        Comps x = arg(0);
        int m = static_cast<int>(x.size());
        if (e->intrinsic == I_tanh) {
            // tanh from e^-2|x|, which stays in (0, 1]: e^x itself overflows past 88, and
            // inf / inf would make tanh(100) NaN rather than 1.
            Comps t = exp2_(mul(cw(Op::Abs, {x}), konst(-2.88539008f, m)));
            t = mul(sub(konst(1, m), t), rcp(add(konst(1, m), t)));
            return select(lt(x, konst(0, m)), negate(t), t);
        }
        Comps ep = exp2_(mul(x, konst(1.44269504f, m)));
        Comps en = exp2_(mul(negate(x), konst(1.44269504f, m)));
        if (e->intrinsic == I_cosh) return mul(add(ep, en), konst(0.5f, m));
        return mul(sub(ep, en), konst(0.5f, m));
    }
    case I_cross: {
        Comps a = arg(0), b = arg(1);
        Comps a1 = {a[1], a[2], a[0]}, b1 = {b[2], b[0], b[1]};
        Comps a2 = {a[2], a[0], a[1]}, b2 = {b[1], b[2], b[0]};
        return mad(a1, b1, negate(mul(a2, b2)));
    }
    case I_degrees: return mul(arg(0), konst(180.0f / kPi, n));
    case I_radians: return mul(arg(0), konst(kPi / 180.0f, n));
    case I_determinant: {
        Comps m = arg(0);
        int d = e->args[0]->type.rows;
        std::function<Comps(std::vector<int>, std::vector<int>)> det = [&](std::vector<int> rows, std::vector<int> cols) -> Comps {
            if (rows.size() == 1) return {m[rows[0] * d + cols[0]]};
            Comps sum = {k(0)};
            for (size_t j = 0; j < cols.size(); ++j) {
                std::vector<int> sub_rows(rows.begin() + 1, rows.end()), sub_cols;
                for (size_t c = 0; c < cols.size(); ++c)
                    if (c != j) sub_cols.push_back(cols[c]);
                Comps term = mul({m[rows[0] * d + cols[j]]}, det(sub_rows, sub_cols));
                sum = (j % 2 == 0) ? add(sum, term) : sub(sum, term);
            }
            return sum;
        };
        std::vector<int> idx;
        for (int i = 0; i < d; ++i) idx.push_back(i);
        return det(idx, idx);
    }
    case I_distance: {
        Comps a = arg(0), b = arg(1);
        Comps d = sub(a, b);
        return sqrt_(dot(d, d));
    }
    case I_length: {
        Comps a = arg(0);
        return sqrt_(dot(a, a));
    }
    case I_dot: {
        Comps a = arg(0), b = arg(1);
        return dot(a, b);
    }
    case I_exp: return exp2_(mul(arg(0), konst(1.44269504f, n)));
    case I_exp2: return exp2_(arg(0));
    case I_log: return mul(log2_(arg(0)), konst(0.693147181f, n));
    case I_log10: return mul(log2_(arg(0)), konst(0.301029996f, n));
    case I_log2: return log2_(arg(0));
    case I_faceforward: {
        Comps nn = arg(0), i = arg(1), ng = arg(2);
        return select(lt(dot(ng, i), {k(0)}), nn, negate(nn));
    }
    case I_fmod: {
        Comps a = arg(0), b = arg(1);
        return binary("%", a, b, e->type);
    }
    case I_frexp: {
        Comps x = arg(0);
        int m = static_cast<int>(x.size());
        Comps ex = add(floor_(log2_(x)), konst(1, m));
        Comps zero = eq(x, konst(0, m));
        ex = select(zero, konst(0, m), ex);
        Comps mant = mul(x, exp2_(negate(ex)));
        LRef ref;
        if (lref(e->args[1].get(), ref)) store(ref, ex);
        return mant;
    }
    case I_modf: {
        Comps x = arg(0);
        Comps ip = trunc_(x);
        LRef ref;
        if (lref(e->args[1].get(), ref)) store(ref, ip);
        return sub(x, ip);
    }
    case I_isnan: {
        Comps x = arg(0);
        return not_(eq(x, x));
    }
    case I_isinf: {
        Comps x = arg(0);
        return ge(cw(Op::Abs, {x}), konst(3.402823466e38f, static_cast<int>(x.size())));
    }
    case I_isfinite: {
        Comps x = arg(0);
        int m = static_cast<int>(x.size());
        return mul(lt(cw(Op::Abs, {x}), konst(3.402823466e38f, m)), eq(x, x));
    }
    case I_ldexp: {
        Comps x = arg(0), ex = arg(1);
        return mul(x, exp2_(ex));
    }
    case I_lerp: {
        Comps a = arg(0), b = arg(1), t = arg(2);
        return cw(Op::Lrp, {t, b, a});
    }
    case I_lit: {
        Comps ndl = arg(0), ndh = arg(1), m = arg(2);
        Comps diffuse = cw(Op::Max, {ndl, {k(0)}});
        Comps spec = cw(Op::Pow, {cw(Op::Max, {ndh, {k(0)}}), m});
        Comps off = cw(Op::Max, {lt(ndl, {k(0)}), lt(ndh, {k(0)})});
        spec = select(off, {k(0)}, spec);
        return {k(1), diffuse[0], spec[0], k(1)};
    }
    case I_max: {
        Comps a = arg(0), b = arg(1);
        return cw(Op::Max, {a, b});
    }
    case I_min: {
        Comps a = arg(0), b = arg(1);
        return cw(Op::Min, {a, b});
    }
    case I_mul: return mul_intrinsic(e);
    case I_normalize: {
        Comps v = arg(0);
        if (v.size() == 3) return emit(Op::Nrm, 3, {v});
        return mul(v, Comps(v.size(), cw(Op::Rsq, {dot(v, v)})[0]));
    }
    case I_pow: {
        Comps a = arg(0), b = arg(1);
        // A small whole exponent is multiplications, as the classic compiler makes it: a slot
        // or two where pow takes three for each component.
        if (all_const(b) && std::all_of(b.begin(), b.end(), [&](const Comp& c) { return c.c == b[0].c; })) {
            const float n = b[0].c;
            if (n == 1) return broadcast(a, std::max(a.size(), b.size()));
            if (n == 2 || n == 3 || n == 4) {
                Comps x = broadcast(a, std::max(a.size(), b.size()));
                Comps square = mul(x, x);
                return n == 2 ? square : n == 3 ? mul(square, x) : mul(square, square);
            }
        }
        return cw(Op::Pow, {a, b});
    }
    case I_reflect: {
        Comps i = arg(0), nn = arg(1);
        Comps d = dot(nn, i);
        return sub(i, mul(Comps(nn.size(), mul(d, {k(2)})[0]), nn));
    }
    case I_refract: {
        Comps i = arg(0), nn = arg(1), eta = arg(2);
        int m = static_cast<int>(i.size());
        Comps cosi = negate(dot(i, nn));
        Comps k2 = sub({k(1)}, mul(mul(eta, eta), sub({k(1)}, mul(cosi, cosi))));
        Comps t = sub(mul(eta, cosi), sqrt_(cw(Op::Abs, {k2})));
        Comps r = add(mul(Comps(m, eta[0]), i), mul(Comps(m, t[0]), nn));
        return select(Comps(m, lt(k2, {k(0)})[0]), konst(0, m), r);
    }
    case I_rsqrt: return cw(Op::Rsq, {arg(0)});
    case I_ddx:
    case I_ddy:
    case I_fwidth:
        if (ps_ && ir_.target.gradients) {
            if (e->intrinsic == I_ddx) return cw(Op::Dsx, {arg(0)});
            if (e->intrinsic == I_ddy) return cw(Op::Dsy, {arg(0)});
            Comps x = arg(0);
            return add(cw(Op::Abs, {cw(Op::Dsx, {x})}), cw(Op::Abs, {cw(Op::Dsy, {x})}));
        }
        error(4532, std::string("cannot map expression to ") + ir_.target.name + " instruction set");
        return konst(0, n);
    case I_tex1Dgrad: case I_tex2Dgrad: case I_tex3Dgrad: case I_texCUBEgrad:
        if (ps_ && ir_.target.gradients) break;  // texldd, with the lookups below
        error(4532, std::string("cannot map expression to ") + ir_.target.name + " instruction set");
        return konst(0, n);
    case I_noise:
    case I_tex1Dlod: case I_tex2Dlod: case I_tex3Dlod: case I_texCUBElod:
        // Explicit levels need ps_3_0; noise is for texture shaders.
        error(4532, std::string("cannot map expression to ") + ir_.target.name + " instruction set");
        return konst(0, n);
    case I_dst: {
        // As vs_2_0's dst defines it: (1, a.y * b.y, a.z, b.w).
        Comps a = arg(0), b = arg(1);
        return {k(1), mul({a[1]}, {b[1]})[0], a[2], b[3]};
    }
    case I_D3DCOLORtoUBYTE4: {
        // A D3DCOLOR element arrives as (b, g, r, a) in [0, 1]: back to bytes, in r g b a order.
        Comps x = arg(0);
        return trunc_(mul({x[2], x[1], x[0], x[3]}, konst(255.001953f, 4)));
    }
    case I_sign: {
        Comps x = arg(0);
        int m = static_cast<int>(x.size());
        return sub(lt(konst(0, m), x), lt(x, konst(0, m)));
    }
    case I_sincos: {
        Comps x = arg(0);
        auto [s, c] = sincos_both(x);
        const Type& t = e->args[0]->type;
        LRef rs, rc;
        if (lref(e->args[1].get(), rs)) store(rs, convert(s, t, e->args[1]->type));
        if (lref(e->args[2].get(), rc)) store(rc, convert(c, t, e->args[2]->type));
        return {};
    }
    case I_smoothstep: {
        Comps a = arg(0), b = arg(1), x = arg(2);
        int m = static_cast<int>(x.size());
        Comps t = cw(Op::Mov, {mul(sub(x, a), rcp(sub(b, a)))}, true);
        return mul(mul(t, t), mad(konst(-2, m), t, konst(3, m)));
    }
    case I_sqrt: return sqrt_(arg(0));
    case I_step: {
        Comps a = arg(0), x = arg(1);
        return ge(x, a);
    }
    case I_tan: {
        Comps x = arg(0);
        auto [s, c] = sincos_both(x);
        return mul(s, rcp(c));
    }
    case I_transpose: {
        const Type& t = e->args[0]->type;
        Comps m = arg(0);
        int rows = t.mat ? t.rows : 1, cols = t.mat ? t.cols : t.comps();
        Comps out;
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r) out.push_back(m[r * cols + c]);
        return out;
    }
    default: break;
    }
    if (e->intrinsic == I_sin || e->intrinsic == I_cos) return sincos(arg(0), e->intrinsic == I_sin);
    if (e->intrinsic == I_clip) {
        Comps x = arg(0);
        if (!ps_) {
            error(4532, "cannot map expression to vs_2_0 instruction set");
            return {};
        }
        Comp g = effect_guard();
        for (size_t i = 0; i < x.size(); i += 4) {
            Comps part = slice(x, static_cast<int>(i), static_cast<int>(std::min<size_t>(4, x.size() - i)));
            part.resize(4, part.back());
            if (!(g.is_const && g.c == 1)) part = select({g}, part, konst(0, 4));
            Inst kill;
            kill.op = Op::Kill;
            kill.width = 0;
            kill.src = {part};
            new_inst(kill);
        }
        return {};
    }
    const bool grad = e->intrinsic >= I_tex1Dgrad && e->intrinsic <= I_texCUBEgrad;
    if ((e->intrinsic >= I_tex1D && e->intrinsic <= I_texCUBEbias) || grad) {
        if (!ps_) {
            error(4532, "cannot map expression to vs_2_0 instruction set");
            return konst(0, 4);
        }
        Comps s = arg(0);
        Comps coord = arg(1);
        int kind = grad ? 0 : (e->intrinsic - I_tex1D) % 3;
        Comp pad = k(0);
        pad.dontcare = true;
        coord.resize(4, pad);
        bool whole = true;
        for (const Comp& c : coord)
            whole = whole && (c.dontcare || (!c.is_const && c.val == coord[0].val && !c.neg));
        if (!whole || coord[0].is_const) coord = emit(Op::Mov, 4, {coord});
        Inst tex;
        tex.op = Op::Tex;
        tex.width = 4;
        tex.src = {coord};
        if (grad) {
            // texldd's two gradients, in the coordinate's components.
            for (int g = 2; g <= 3; ++g) {
                Comps d = arg(g);
                d.resize(4, pad);
                tex.src.push_back(d);
            }
        }
        int si = s[0].is_const ? literal_index(s[0].c) : -1;
        bool known = !s[0].is_const ? false : si >= 0 && si < static_cast<int>(ir_.samplers.size());
        tex.var = known ? ir_.samplers[si].first : nullptr;
        tex.usage_index = known ? ir_.samplers[si].second : 0;
        tex.offset = grad ? e->intrinsic - I_tex1Dgrad + 1 : (e->intrinsic - I_tex1D) / 3 + 1;  // 1, 2, 3, 4 = cube
        tex.control = kind == 1 ? 1 : kind == 2 ? 2 : 0;
        if (!tex.var) {
            error(3000, "sampler expected");
            return konst(0, 4);
        }
        Comps r;
        int v = new_inst(tex);
        for (int i = 0; i < 4; ++i) {
            Comp c;
            c.is_const = false;
            c.val = v;
            c.comp = i;
            r.push_back(c);
        }
        return r;
    }
    error(3000, std::string("intrinsic '") + intrinsic_names[e->intrinsic] + "' is not supported here");
    return konst(0, n);
}

void Lowerer::merge(const Comp& cond, const std::map<Var*, Comps>& before, const std::map<Var*, Comps>& a,
                    const std::map<Var*, Comps>& b, bool paths) {
    for (const auto& entry : before) {
        Var* var = entry.first;
        auto ia = a.find(var), ib = b.find(var);
        if (ia == a.end() || ib == b.end()) continue;
        // Alike, unless one path's is a 0 it never wrote: the select weighs that.
        if (ia->second == ib->second && !(paths && (any_unset({ia->second}) || any_unset({ib->second})))) {
            env_[var] = ia->second;
            continue;
        }
        Comps va = ia->second, vb = ib->second;
        size_t n = std::max(va.size(), vb.size());
        va.resize(n, k(0));
        vb.resize(n, k(0));
        env_[var] = select({cond}, va, vb, paths);
    }
    // Variables first written inside the branches (static globals, out parameters).
    for (const auto& [var, v] : a)
        if (!before.count(var) && b.count(var) && (var->global || var->param))
            env_[var] = select({cond}, v, b.at(var), paths);
}

void Lowerer::loop(Stmt* s) {
    Comps saved_brk = env_[&brk_flag_], saved_cont = env_[&cont_flag_];
    for (auto& init : s->body) stmt(init.get());
    env_[&brk_flag_] = {k(1)};
    const int limit = s->unroll > 0 ? s->unroll : 1024;
    int i = 0;
    std::map<Var*, Comps> real;  // what the steps left, guarded by the iterations having run
    // The step and the condition run as if no break or return had happened: the iterations
    // after one are guarded anyway, and the counter stays a literal that ends the unrolling.
    auto unguarded = [&](Expr* e) {
        Comps ret = env_[&ret_flag_], brk = env_[&brk_flag_];
        env_[&ret_flag_] = {k(1)};
        env_[&brk_flag_] = {k(1)};
        Comps r = rv(e);
        env_[&ret_flag_] = ret;
        env_[&brk_flag_] = brk;
        return r;
    };
    // Whether the loop goes on: 1, 0, or -1 when its condition is not known. A condition whose
    // literal part bounds the loop beside a run-time part (`i < 4 && i < count`) runs each
    // iteration as if it began with `if (!count_part) break;`, and the bound ends the unrolling.
    auto condition = [&](Expr* e) {
        std::vector<Expr*> parts;
        std::function<void(Expr*)> split = [&](Expr* x) {
            Expr* p = x;
            while (p->kind == Ex::Convert && p->args.size() == 1) p = p->args[0].get();
            if (p->kind == Ex::Binary && p->op == "&&" && p->type.comps() == 1) {
                split(p->args[0].get());
                split(p->args[1].get());
            } else {
                parts.push_back(x);
            }
        };
        split(e);
        bool bounded = false;
        Comps runtime = {k(1)};
        for (Expr* part : parts) {
            Comps c = unguarded(part);
            if (c[0].is_const) {
                if (c[0].c == 0) return 0;
                bounded = true;
            } else {
                runtime = mul(runtime, ne({c[0]}, {k(0)}));
            }
        }
        if (runtime[0].is_const) return 1;
        if (!bounded) {
            diag_.error(s->pos, 3511, "unable to unroll loop, the loop condition is not known at compile time");
            return -1;
        }
        env_[&brk_flag_] = mul(env_[&brk_flag_], runtime);
        return 1;
    };
    // After a break or return that depends on run-time values, the rest of the loop runs as
    // the branch "nothing has jumped yet", merged back when the loop ends: the counters stay
    // literals that end the unrolling (`if (x) break; i++;`), and what a jumped lane sees
    // after the loop is what it had when it jumped.
    struct Split {
        Comp g;
        std::map<Var*, Comps> before;
    };
    std::vector<Split> splits;
    // Only where the body writes what the condition or the step reads: elsewhere the guarded
    // writes merge as they go, which keeps fewer values alive.
    std::set<Var*> read, written;
    std::function<void(Expr*)> reads = [&](Expr* e) {
        if (!e) return;
        if (e->kind == Ex::Ident && e->var) read.insert(e->var);
        for (auto& a : e->args) reads(a.get());
    };
    std::function<void(Expr*)> writes = [&](Expr* e) {
        if (!e) return;
        if (e->kind == Ex::Assign || e->kind == Ex::PreInc || e->kind == Ex::PreDec || e->kind == Ex::PostInc ||
            e->kind == Ex::PostDec) {
            Expr* target = e->args[0].get();
            while (target->args.size() >= 1 && target->kind != Ex::Ident) target = target->args[0].get();
            if (target->kind == Ex::Ident && target->var) written.insert(target->var);
        }
        for (auto& a : e->args) writes(a.get());
    };
    std::function<void(Stmt*)> writes_in = [&](Stmt* x) {
        if (!x) return;
        writes(x->cond.get());
        writes(x->step.get());
        writes(x->expr.get());
        for (auto& b : x->body) writes_in(b.get());
        writes_in(x->then.get());
        writes_in(x->other.get());
    };
    reads(s->cond.get());
    reads(s->step.get());
    writes_in(s->then.get());
    bool counted_in_body = false;
    for (Var* v : read) counted_in_body = counted_in_body || written.count(v);
    auto split_if_jumped = [&]() {
        if (!counted_in_body) return;
        Comp g = mul(env_[&ret_flag_], env_[&brk_flag_])[0];
        if (g.is_const) return;
        splits.push_back({g, env_});
        env_[&ret_flag_] = env_[&brk_flag_] = {k(1)};
        branch_.push_back(g);
    };
    for (;; ++i) {
        if (too_big_ || ++iterations_ > 65536) {
            if (!too_big_) diag_.error(s->pos, 3511, "unable to unroll loops: more than 65536 iterations in all");
            too_big_ = true;
            break;
        }
        if (s->kind != St::Do && s->cond && condition(s->cond.get()) != 1) break;
        split_if_jumped();
        // Only an iteration past the limit is one too many: a loop of exactly the limit ends.
        if (i == limit) {
            diag_.error(s->pos, 3511, "unable to unroll loop, loop does not appear to terminate in a timely manner (" +
                                          std::to_string(limit) + " iterations)");
            break;
        }
        env_[&cont_flag_] = {k(1)};
        if (s->then->kind == St::Block) {
            for (auto& b : s->then->body) {
                stmt(b.get());
                split_if_jumped();
            }
        } else {
            stmt(s->then.get());
            split_if_jumped();
        }
        env_[&cont_flag_] = {k(1)};
        Comp b = env_[&brk_flag_][0];
        Comp g = alive();
        if ((b.is_const && b.c == 0) || (g.is_const && g.c == 0)) break;
        if (s->step) {
            // The step runs unguarded so that the counter stays a literal, but what it leaves
            // after the loop is what it was when a break or return stopped the iterations.
            Comp live = mul(env_[&ret_flag_], env_[&brk_flag_])[0];
            std::map<Var*, Comps> before_step = env_;
            unguarded(s->step.get());
            for (auto& [var, value] : env_) {
                auto old = before_step.find(var);
                if (old == before_step.end() || old->second == value) continue;
                const Comps was = real.count(var) ? real[var] : old->second;
                if (live.is_const && live.c != 0) real[var] = value;
                else if (live.is_const) real[var] = was;
                else if (was.size() == value.size()) real[var] = select({live}, value, was);
            }
        }
        if (s->kind == St::Do && condition(s->cond.get()) != 1) break;
        split_if_jumped();
    }
    for (auto& [var, value] : real) env_[var] = value;
    for (size_t j = splits.size(); j-- > 0;) {
        branch_.pop_back();
        std::map<Var*, Comps> after = env_;
        env_ = splits[j].before;
        merge(splits[j].g, splits[j].before, after, splits[j].before);
    }
    env_[&brk_flag_] = saved_brk;
    env_[&cont_flag_] = saved_cont;
}

Expr* peel(Expr* e) {
    while (e && e->kind == Ex::Convert && e->args.size() == 1) e = e->args[0].get();
    return e;
}

Var* ident(Expr* e) {
    e = peel(e);
    return e && e->kind == Ex::Ident ? e->var : nullptr;
}

bool literal_one(Expr* e) {
    e = peel(e);
    return e && e->kind == Ex::Literal && e->value == 1;
}

// Whether a statement of this kind is anywhere in s.
bool contains(const Stmt* s, St kind) {
    if (!s) return false;
    if (s->kind == kind) return true;
    for (const auto& b : s->body)
        if (contains(b.get(), kind)) return true;
    return contains(s->then.get(), kind) || contains(s->other.get(), kind);
}

// c++, ++c, c += 1, c = c + 1.
bool steps_by_one(Expr* e, const Var* c) {
    e = peel(e);
    if (!e) return false;
    if ((e->kind == Ex::PostInc || e->kind == Ex::PreInc) && ident(e->args[0].get()) == c) return true;
    if (e->kind != Ex::Assign || ident(e->args[0].get()) != c) return false;
    if (e->op == "+=") return literal_one(e->args[1].get());
    Expr* sum = peel(e->args[1].get());
    if (e->op != "=" || !sum || sum->kind != Ex::Binary || sum->op != "+") return false;
    return (ident(sum->args[0].get()) == c && literal_one(sum->args[1].get())) ||
           (ident(sum->args[1].get()) == c && literal_one(sum->args[0].get()));
}

// c < n, c <= n - 1, n > c, n - 1 >= c: the counter and the bound it runs n times to.
bool counts_to(Expr* e, Var** c, Var** n) {
    e = peel(e);
    if (!e || e->kind != Ex::Binary || e->args.size() != 2) return false;
    Expr* lhs = e->args[0].get();
    Expr* rhs = e->args[1].get();
    std::string op = e->op;
    if (op == ">" || op == ">=") {
        std::swap(lhs, rhs);
        op = op == ">" ? "<" : "<=";
    }
    *c = ident(lhs);
    if (op == "<") {
        *n = ident(rhs);
    } else if (op == "<=") {
        Expr* d = peel(rhs);
        if (!d || d->kind != Ex::Binary || d->op != "-" || !literal_one(d->args[1].get())) return false;
        *n = ident(d->args[0].get());
    } else {
        return false;
    }
    return *c && *n;
}

// c < b, c <= b, b > c, b >= c: the counter and the bound; inclusive for <= and >=.
bool counts_below(Expr* e, Var** c, Expr** bound, bool* inclusive) {
    e = peel(e);
    if (!e || e->kind != Ex::Binary || e->args.size() != 2) return false;
    Expr* lhs = e->args[0].get();
    Expr* rhs = e->args[1].get();
    std::string op = e->op;
    if (op == ">" || op == ">=") {
        std::swap(lhs, rhs);
        op = op == ">" ? "<" : "<=";
    }
    if (op != "<" && op != "<=") return false;
    *c = ident(lhs);
    *bound = rhs;
    *inclusive = op == "<=";
    return *c != nullptr;
}

// An expression no statement can change: literals and constants, and operators over them.
bool fixed(const Expr* e) {
    if (!e) return false;
    if (e->kind == Ex::Ident) return e->var && e->var->is_const && !e->var->is_uniform && e->var->init;
    if (e->kind != Ex::Literal && e->kind != Ex::Convert && e->kind != Ex::Unary && e->kind != Ex::Binary &&
        e->kind != Ex::Ternary)
        return false;
    for (const auto& a : e->args)
        if (!fixed(a.get())) return false;
    return true;
}

bool int_scalar(const Type& t) { return t.base == Type::Int && t.scalar(); }

// One register for each carried variable of a block (a rep loop's body, a static if's
// branch), set to its value before the block; the variables read them from here on.
std::map<Var*, Comps> Lowerer::make_phis(const std::vector<Var*>& carried, std::set<int>* phi_values) {
    std::map<Var*, Comps> phis;
    for (Var* v : carried) {
        const Comps& init = env_[v];
        Comps mine;
        for (size_t at = 0; at < init.size(); at += 4) {
            Inst phi;
            phi.op = Op::Phi;
            phi.width = static_cast<int>(std::min<size_t>(4, init.size() - at));
            phi.src = {Comps(init.begin() + at, init.begin() + at + phi.width)};
            int val = new_inst(phi);
            phi_values->insert(val);
            for (int i = 0; i < phi.width; ++i) {
                Comp x;
                x.is_const = false;
                x.val = val;
                x.comp = i;
                mine.push_back(x);
            }
        }
        phis[v] = mine;
        env_[v] = mine;
    }
    return phis;
}

// Each phi takes its value at the end of the block; a value that reads a phi is copied
// first, so that no phi is read after another has taken its next value (and no carry reads a
// phi, those of an if nested inside the block included).
void Lowerer::carry_into(const std::vector<Var*>& carried, const std::map<Var*, Comps>& phis,
                         const std::set<int>& phi_values) {
    std::vector<std::pair<int, Comps>> carries;
    for (Var* v : carried) {
        const Comps& fin = env_[v];
        const Comps& phi = phis.at(v);
        for (size_t at = 0; at < phi.size(); at += 4) {
            size_t w = std::min<size_t>(4, phi.size() - at);
            Comps part(fin.begin() + at, fin.begin() + at + w);
            if (part == Comps(phi.begin() + at, phi.begin() + at + w)) continue;
            bool reads_phi = false;
            for (const Comp& x : part)
                reads_phi = reads_phi || (!x.is_const && (phi_values.count(x.val) ||
                                                          ir_.insts[static_cast<size_t>(x.val)].op == Op::Phi));
            if (reads_phi) {
                Inst copy;
                copy.op = Op::Mov;
                copy.width = static_cast<int>(w);
                copy.src = {part};
                int val = new_inst(copy);
                for (size_t i = 0; i < w; ++i) {
                    part[i] = Comp{};
                    part[i].is_const = false;
                    part[i].val = val;
                    part[i].comp = static_cast<int>(i);
                }
            }
            carries.push_back({phi[at].val, part});
        }
    }
    for (auto& [val, part] : carries) {
        Inst carry;
        carry.op = Op::Carry;
        carry.width = static_cast<int>(part.size());
        carry.offset = val;
        Comps phi;
        for (size_t i = 0; i < part.size(); ++i) {
            Comp x;
            x.is_const = false;
            x.val = val;
            x.comp = static_cast<int>(i);
            phi.push_back(x);
        }
        carry.src = {part, phi};
        new_inst(carry);
    }
}

// A loop that counts from 0 by one to a uniform int n, in vs_2_0, runs as `rep` on the
// integer register the constant table gives n (SetInt and SetVertexShaderConstantI set its x),
// rather than unrolled. The variables its body assigns are carried in one register each, the
// counter as a float that the body reads and the end of each iteration increments. A break
// or return is a flag carried like a variable: once it is down, the iterations left change
// nothing, as the unroller guards the iterations after one. The body is lowered once to find
// which variables it assigns, then again with those carried. A loop this cannot take (a
// continue in a while, a loop inside one, one after a run-time jump) is left to the unroller,
// which reports why it cannot unroll it; false then, with nothing changed.
bool Lowerer::rep_loop(Stmt* s) {
    // Inside a run-time if the loop runs whatever the condition and the if's merge keeps or
    // drops what it assigned; vs_2_0 has no side effects to guard.
    if (ps_ || in_rep_ || s->kind == St::Do || s->unroll > 0 || !s->cond) return false;
    for (const Attribute& a : s->attrs)
        if (a.name == "unroll") return false;
    // Each loop is one of the static flow instructions vs_2_0 counts.
    if (static_cast<int>(rep_counts_.size()) + static_flow_ >= sm2::kVsStaticFlow20) return false;
    std::vector<Stmt*> body;
    Expr* step = s->step.get();
    if (s->kind == St::While) {
        Stmt* b = s->then.get();
        if (!b || b->kind != St::Block || b->body.empty() || b->body.back()->kind != St::Expr) return false;
        for (size_t i = 0; i + 1 < b->body.size(); ++i) body.push_back(b->body[i].get());
        step = b->body.back()->expr.get();
    } else {
        body.push_back(s->then.get());
    }
    // A continue in a while would skip the increment at the end of the body.
    for (Stmt* b : body)
        if (s->kind == St::While && contains(b, St::Continue)) return false;
    Var *c = nullptr, *n = nullptr;
    bool uniform_count = counts_to(s->cond.get(), &c, &n) && int_scalar(n->type) && uniforms_.count(n) &&
                         !env_.count(n) && (n->reg_index < 0 || n->reg_set == 'i');
    // A literal count is a loop of its own (defi) where the program asks for one: `[loop]`, or
    // a program too long unrolled.
    Expr* bound = nullptr;
    bool inclusive = false;
    if (!uniform_count) {
        n = nullptr;
        bool wanted = ir_.real_loops;
        for (const Attribute& a : s->attrs) wanted = wanted || a.name == "loop";
        if (!wanted || !counts_below(s->cond.get(), &c, &bound, &inclusive) || !fixed(bound)) return false;
    }
    // A literal count may be counted by a float, which steps by one as exactly as an int.
    const bool float_counter = !n && c && c->type.base == Type::Float && c->type.scalar();
    if (!step || !steps_by_one(step, c) || !(int_scalar(c->type) || float_counter)) return false;
    for (const auto& entry : uniform_regs_)
        if (n && entry.first.first == n) return false;  // read as a value already, in a float register

    const Snapshot before = save();
    for (auto& init : s->body) stmt(init.get());
    int count = 0;  // a literal loop's iterations
    bool starts = diag_.errors == before.errors && env_.count(c) && env_[c].size() == 1 && env_[c][0].is_const;
    if (starts && !n) {
        Comps b = rv(bound);
        float first = env_[c][0].c, last = b.size() == 1 && b[0].is_const ? b[0].c : first;
        // vs_2_0 counts a loop in 0 to 255; outside that (or never entered) it is unrolled.
        const double span = static_cast<double>(last) - first;
        double iterations = inclusive ? std::floor(span) + 1 : std::ceil(span);
        starts = diag_.errors == before.errors && b[0].is_const && iterations >= 1 && iterations <= 255;
        count = starts ? static_cast<int>(iterations) : 0;
    }
    if (!starts || (n && !(env_[c] == Comps{k(0)}))) {
        restore(before);
        return false;
    }
    const Snapshot top = save();
    std::vector<Var*> candidates;
    for (const auto& entry : top.env)
        if (entry.first != &cont_flag_ && !entry.second.empty())
            candidates.push_back(entry.first);
    std::sort(candidates.begin(), candidates.end(), [](const Var* a, const Var* b) {
        if (a->pos.file != b->pos.file) return a->pos.file < b->pos.file;
        if (a->pos.line != b->pos.line) return a->pos.line < b->pos.line;
        if (a->pos.col != b->pos.col) return a->pos.col < b->pos.col;
        return a->name < b->name;
    });

    // Lowers the body with the variables of `carried` in registers of their own; false if
    // the body did what a rep loop cannot hold.
    std::map<Var*, Comps> phis;
    std::set<int> phi_values;
    auto lower_body = [&](const std::vector<Var*>& carried) {
        phi_values.clear();
        phis = make_phis(carried, &phi_values);
        Inst begin;
        begin.op = Op::LoopBegin;
        begin.width = 0;
        begin.var = n;
        begin.offset = count;
        new_inst(begin);
        in_rep_ = true;
        for (Stmt* b : body) stmt(b);
        in_rep_ = false;
        if (too_big_ || diag_.errors != top.errors) return false;
        // A continue ends its own iteration only.
        env_[&cont_flag_] = {k(1)};
        if (!(env_[c] == phis[c])) return false;  // the body assigns the counter
        for (const auto& entry : uniform_regs_)
            if (entry.first.first == n) return false;
        // What is new is the body's own (its locals, the parameters of what it calls), except
        // a global, which every path starts with: one new here would be a value made inside.
        for (const auto& entry : env_)
            if (!top.env.count(entry.first) && entry.first->global) return false;
        for (Var* v : candidates)
            if (env_[v].size() != top.env.at(v).size()) return false;
        return true;
    };
    // The first lowering, with every variable a register, may fail where the real one would
    // not (an index it cannot know): it only gives up. The second one's errors are the body's.
    auto give_up = [&](bool own_errors) {
        bool failed = own_errors && diag_.errors != top.errors;
        restore(top, !failed);
        if (failed) return true;
        restore(before);
        return false;
    };

    if (!lower_body(candidates)) return give_up(false);
    std::vector<Var*> carried = {c};
    for (Var* v : candidates)
        if (v != c && !(env_[v] == phis[v])) carried.push_back(v);
    restore(top);
    if (!lower_body(carried)) return give_up(true);
    for (Var* v : candidates)
        if (!phis.count(v) && !(env_[v] == top.env.at(v))) return give_up(false);
    // The counter counts the iterations that ran to their end: none after a break or return.
    env_[c] = add(phis[c], mul(env_[&ret_flag_], env_[&brk_flag_]));
    carry_into(carried, phis, phi_values);
    Inst end;
    end.op = Op::LoopEnd;
    end.width = 0;
    new_inst(end);
    // After the loop each carried variable is its register; what the body made stays inside.
    std::map<Var*, Comps> after = top.env;
    for (Var* v : carried) after[v] = phis[v];
    after[&brk_flag_] = top.env.at(&brk_flag_);  // a break leaves this loop only
    env_ = after;
    rep_counts_.push_back({n, s->pos});
    return true;
}

// An if on a bool uniform, in vs_2_0, runs as `if b#` on the register the constant table gives
// the bool (SetBool and SetVertexShaderConstantB set it) rather than flattened: the branch not
// taken then computes nothing, so what it would make of inputs it does not expect (a zero
// normal normalised) cannot reach the result through the blend of the two sides. Each branch
// is a block that runs once or not at all, its variables carried in registers as a rep loop
// carries them; the else branch is a second block on the same registers, which `if b# else`
// runs when the bool is false; static ifs nest. A branch with a jump (break, continue,
// return), one inside a loop, and a bool also read as a value are flattened as before.
bool Lowerer::static_if(Stmt* s) {
    if (ps_ || (in_rep_ && if_depth_ == 0) || !s->cond) return false;
    for (const Attribute& a : s->attrs)
        if (a.name == "flatten") return false;  // both sides, blended by the bool as a value
    Expr* e = peel(s->cond.get());
    bool negate = false;
    while (e && e->kind == Ex::Unary && e->op == "!" && e->args.size() == 1) {
        negate = !negate;
        e = peel(e->args[0].get());
    }
    Var* b = ident(e);
    if (!b || b->type.base != Type::Bool || !b->type.scalar() || !uniforms_.count(b) || env_.count(b) ||
        flattened_bools.count(b) || (b->reg_index >= 0 && b->reg_set != 'b'))
        return false;
    for (const auto& entry : uniform_regs_)
        if (entry.first.first == b) return false;  // read as a value already, in a float register
    // if counts as one static flow instruction, an else as another.
    int flow = (s->other ? 2 : 1) + (negate && !s->other ? 1 : 0);
    if (static_cast<int>(rep_counts_.size()) + static_flow_ + flow > sm2::kVsStaticFlow20) return false;
    for (const Stmt* body : {s->then.get(), s->other.get()})
        for (St jump : {St::Break, St::Continue, St::Return, St::Discard})
            if (contains(body, jump)) return false;

    const Snapshot top = save();
    std::vector<Var*> candidates;
    for (const auto& entry : top.env)
        if (entry.first != &cont_flag_ && !entry.second.empty()) candidates.push_back(entry.first);
    std::sort(candidates.begin(), candidates.end(), [](const Var* x, const Var* y) {
        if (x->pos.file != y->pos.file) return x->pos.file < y->pos.file;
        if (x->pos.line != y->pos.line) return x->pos.line < y->pos.line;
        if (x->pos.col != y->pos.col) return x->pos.col < y->pos.col;
        return x->name < y->name;
    });
    // The branch that runs when the bool is true, then the one that runs when it is false.
    Stmt* when_true = negate ? s->other.get() : s->then.get();
    Stmt* when_false = negate ? s->then.get() : s->other.get();

    std::map<Var*, Comps> phis;
    std::set<int> phi_values;
    std::set<Var*> assigned;
    // Lowers one branch as a block (kIfTrue or kIfFalse) with env_ at the phis; false if it
    // did what a block cannot hold.
    auto block = [&](Stmt* body, uint8_t control, const std::vector<Var*>& carried, bool emit_carries) {
        env_ = top.env;
        for (const auto& [v, c] : phis) env_[v] = c;
        Inst begin;
        begin.op = Op::LoopBegin;
        begin.width = 0;
        begin.var = b;
        begin.control = control;
        new_inst(begin);
        const bool outer = in_rep_;
        in_rep_ = true;  // no rep loop inside
        ++if_depth_;
        if (body) stmt(body);
        --if_depth_;
        in_rep_ = outer;
        if (too_big_ || diag_.errors != top.errors) return false;
        for (const auto& entry : uniform_regs_)
            if (entry.first.first == b) return false;
        for (const auto& entry : env_)
            if (!top.env.count(entry.first) && entry.first->global) return false;
        for (Var* v : candidates) {
            if (env_[v].size() != top.env.at(v).size()) return false;
            if (!(env_[v] == (phis.count(v) ? phis[v] : top.env.at(v)))) assigned.insert(v);
        }
        if (emit_carries) carry_into(carried, phis, phi_values);
        Inst end;
        end.op = Op::LoopEnd;
        end.width = 0;
        end.var = b;
        end.control = control;
        new_inst(end);
        return true;
    };
    auto lower_both = [&](const std::vector<Var*>& carried, bool emit_carries) {
        env_ = top.env;
        phi_values.clear();
        phis = make_phis(carried, &phi_values);
        assigned.clear();
        if (when_true && !block(when_true, kIfTrue, carried, emit_carries)) return false;
        if (when_false && !block(when_false, kIfFalse, carried, emit_carries)) return false;
        return true;
    };
    // The first lowering, with every variable a register, finds what the branches assign; it
    // only gives up where the second would fail too or report.
    if (!lower_both(candidates, false)) {
        restore(top);
        return false;
    }
    std::vector<Var*> carried(assigned.begin(), assigned.end());
    std::sort(carried.begin(), carried.end(), [&](const Var* x, const Var* y) {
        return std::find(candidates.begin(), candidates.end(), x) < std::find(candidates.begin(), candidates.end(), y);
    });
    restore(top);
    if (!lower_both(carried, true)) {
        restore(top);
        return false;
    }
    for (Var* v : candidates)
        if (!phis.count(v) && !(env_[v] == top.env.at(v))) {
            restore(top);
            return false;
        }
    std::map<Var*, Comps> after = top.env;
    for (Var* v : carried) after[v] = phis[v];
    env_ = after;
    static_flow_ += flow;
    static_bools.insert(b);
    return true;
}

// A switch is flattened like a chain of ifs. The checker allows no case to run into the next
// one unless it is empty, so the statements after each run of labels form a group that runs
// alone, guarded by "one of these labels matches"; default's condition is "no value matches".
// A break ends the group; the next group starts from the break flag the switch found.
void Lowerer::switch_stmt(Stmt* s) {
    Comp sel = rv(s->cond.get())[0];
    Comps saved_brk = env_[&brk_flag_];
    Comp none = k(1);
    for (auto& b : s->body)
        if (b->kind == St::Case && b->expr) none = mul({none}, not_(eq({sel}, {k(static_cast<float>(b->case_value))})))[0];
    Comp guard = k(0);
    bool labels = false;  // the statement before was a label
    size_t i = 0;
    while (i < s->body.size() && !too_big_) {
        Stmt* b = s->body[i].get();
        if (b->kind == St::Case) {
            Comp m = b->expr ? eq({sel}, {k(static_cast<float>(b->case_value))})[0] : none;
            guard = labels ? cw(Op::Max, {{guard}, {m}})[0] : m;
            labels = true;
            ++i;
            continue;
        }
        labels = false;
        size_t end = i;
        while (end < s->body.size() && s->body[end]->kind != St::Case) ++end;
        env_[&brk_flag_] = saved_brk;
        if (guard.is_const) {
            if (guard.c != 0)
                for (size_t j = i; j < end; ++j) stmt(s->body[j].get());
        } else {
            std::map<Var*, Comps> before = env_;
            branch_.push_back(guard);
            for (size_t j = i; j < end; ++j) stmt(s->body[j].get());
            branch_.pop_back();
            std::map<Var*, Comps> after = env_;
            env_ = before;
            merge(guard, before, after, before);
        }
        i = end;
    }
    env_[&brk_flag_] = saved_brk;
}

void Lowerer::stmt(Stmt* s) {
    if (diag_.errors > 50 || too_big_) return;
    Comp g = alive();
    if (g.is_const && g.c == 0) return;
    pos_ = s->pos;
    switch (s->kind) {
    case St::Block:
        for (auto& b : s->body) stmt(b.get());
        return;
    case St::Decl:
        for (Var* v : s->vars) {
            // A static local is initialised once and keeps its value from call to call.
            if (v->is_static && env_.count(v)) continue;
            env_[v] = v->init || v->is_static ? init_value(v) : unset(v);
        }
        return;
    case St::Expr: rv(s->expr.get()); return;
    case St::If: {
        if (static_if(s)) return;
        Comps c = rv(s->cond.get());
        if (c[0].is_const) {
            if (c[0].c != 0) stmt(s->then.get());
            else if (s->other) stmt(s->other.get());
            return;
        }
        std::map<Var*, Comps> before = env_;
        branch_.push_back(c[0]);
        stmt(s->then.get());
        branch_.pop_back();
        std::map<Var*, Comps> a = env_;
        env_ = before;
        branch_.push_back(not_({c[0]})[0]);
        if (s->other) stmt(s->other.get());
        branch_.pop_back();
        std::map<Var*, Comps> b = env_;
        env_ = before;
        merge(c[0], before, a, b, true);
        return;
    }
    case St::For:
    case St::While:
    case St::Do:
        if (g.is_const) {
            if (!rep_loop(s)) loop(s);
            return;
        }
        {
            // After a return, break or continue that depends on run-time values, the loop runs
            // as the branch "nothing has jumped yet": unrolled as if alive, then merged. Its
            // counters stay literals that end the unrolling, and the guard is not lost (a
            // loop's break flag starts anew).
            std::map<Var*, Comps> before = env_;
            env_[&ret_flag_] = env_[&brk_flag_] = env_[&cont_flag_] = {k(1)};
            branch_.push_back(g);
            loop(s);
            branch_.pop_back();
            std::map<Var*, Comps> after = env_;
            env_ = before;
            merge(g, before, after, before);
        }
        return;
    case St::Switch: switch_stmt(s); return;
    case St::Case: return;
    case St::Break: set_flag(&brk_flag_, 0); return;
    case St::Continue: set_flag(&cont_flag_, 0); return;
    case St::Return:
        if (s->expr) {
            LRef ref;
            ref.var = &retval_;
            Comps v = rv(s->expr.get());
            for (size_t i = 0; i < v.size(); ++i) ref.idx.push_back(static_cast<int>(i));
            store(ref, v);
        }
        set_flag(&ret_flag_, 0);
        return;
    case St::Discard: {
        if (!ps_) {
            diag_.error(s->pos, 4532, "cannot map expression to vs_2_0 instruction set");
            return;
        }
        Comp e = effect_guard();
        Comps v = e.is_const ? konst(e.c != 0 ? -1.0f : 0.0f, 4) : select({e}, konst(-1, 4), konst(0, 4));
        if (e.is_const && e.c == 0) return;
        Inst kill;
        kill.op = Op::Kill;
        kill.width = 0;
        kill.src = {v};
        new_inst(kill);
        return;
    }
    case St::Empty: return;
    }
}

// The semantic `step` registers on from s: TEXCOORD0 and 2 give TEXCOORD2.
std::string semantic_after(const std::string& s, int step) {
    size_t end = s.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(s[end - 1]))) --end;
    int index = end < s.size() ? std::atoi(s.c_str() + end) : 0;
    return s.substr(0, end) + std::to_string(index + step);
}

// Registers an input or output of this type takes: one per matrix row, one per array element.
int io_registers(const Type& t) {
    if (t.base == Type::Array) return t.length * io_registers(*t.elem);
    return t.mat ? t.rows : 1;
}

Comps Lowerer::input(const Type& t, const std::string& semantic, Pos pos, const std::string& what) {
    if (t.base == Type::Array && !semantic.empty() && t.elem->base != Type::Struct) {
        // float4 t[3] : TEXCOORD0 is TEXCOORD0, 1 and 2.
        Comps out;
        int step = io_registers(*t.elem);
        for (int e = 0; e < t.length; ++e)
            out = concat(out, input(*t.elem, semantic_after(semantic, e * step), pos, what));
        return out;
    }
    if (t.base == Type::Struct) {
        Comps out;
        for (const Member& m : t.st->members)
            out = concat(out, input(m.type, m.semantic, pos, what + "." + m.name));
        return out;
    }
    if (semantic.empty()) {
        diag_.error(pos, 3502, "'" + what + "': input parameter missing semantics");
        return konst(0, t.size());
    }
    if (t.base == Type::Array || !t.numeric()) {
        diag_.error(pos, 3502, "'" + what + "': input of this type is not supported");
        return konst(0, t.size());
    }
    // A matrix input takes consecutive registers, one per row, from its semantic's index on.
    Semantic sem = parse_semantic(semantic);
    int regs = t.mat ? t.rows : 1;
    Comps out;
    for (int r = 0; r < regs; ++r) {
        Inst in;
        in.op = Op::Input;
        in.usage = sem.usage;
        in.usage_index = sem.index + r;
        in.semantic = semantic;
        in.width = 4;
        Pos saved = pos_;
        pos_ = pos;
        int v = new_inst(in);
        pos_ = saved;
        int per = t.mat ? t.cols : t.comps();
        for (int i = 0; i < per; ++i) {
            Comp c;
            c.is_const = false;
            c.val = v;
            c.comp = i;
            out.push_back(c);
        }
    }
    return out;
}

void Lowerer::output(const Type& t, const std::string& semantic, const Comps& v, Pos pos, const std::string& what) {
    if (t.base == Type::Array && !semantic.empty() && t.elem->base != Type::Struct) {
        int step = io_registers(*t.elem), size = t.elem->size();
        for (int e = 0; e < t.length; ++e)
            output(*t.elem, semantic_after(semantic, e * step), slice(v, e * size, size), pos, what);
        return;
    }
    if (t.base == Type::Struct) {
        int off = 0;
        for (const Member& m : t.st->members) {
            int size = m.type.size();
            output(m.type, m.semantic, slice(v, off, size), pos, what + "." + m.name);
            off += size;
        }
        return;
    }
    if (semantic.empty()) {
        diag_.error(pos, 3503, "'" + what + "': output missing semantics");
        return;
    }
    Semantic sem = parse_semantic(semantic);
    int regs = t.mat ? t.rows : 1;
    int per = t.mat ? t.cols : t.comps();
    for (int r = 0; r < regs; ++r) {
        Inst out;
        out.op = Op::Output;
        out.usage = sem.usage;
        out.usage_index = sem.index + r;
        out.semantic = semantic;
        out.width = 0;
        Comps part = slice(v, r * per, per);
        for (const Comp& c : part) {
            if (c.unset && c.maybe_unset)
                diag_.warning(pos, 4000, "use of potentially uninitialized variable (" + c.unset->name + ")");
            else if (c.unset && reported_unset_.insert(c.unset).second)
                diag_.error(pos, 4000, "variable '" + c.unset->name + "' used without having been completely initialized");
        }
        const auto is = [&](sm2::DeclUsage u) { return sem.usage == static_cast<int>(u); };
        if (is(sm2::DeclUsage::Position) && sem.index + r == 0) wrote_position_ = per == 4;  // all four, or none
        if (sem.usage >= 0 && !outputs_.insert({sem.usage, sem.index + r}).second)
            diag_.error(pos, 4504, "overlapping output semantics");
        // An output the profile has no register for is reported later, in its own words.
        if (!is(sm2::DeclUsage::Position) && !is(sm2::DeclUsage::PSize) && !is(sm2::DeclUsage::Texcoord) &&
            !is(sm2::DeclUsage::Color) && !is(sm2::DeclUsage::Fog))
            foreign_output_ = true;
        if (!one_source(part)) part = emit(Op::Mov, per, {part});
        out.src = {part};
        Pos saved = pos_;
        pos_ = pos;
        new_inst(out);
        pos_ = saved;
    }
}

bool Lowerer::run(Function* entry) {
    ret_flag_.type = brk_flag_.type = cont_flag_.type = scalar_type(Type::Float);
    ret_flag_.name = "$ret";
    ir_.entry_pos = entry->pos;
    ir_.ieee_strict = ieee_strict_;
    for (Var* g : prog_.globals) {
        if (g->is_static) continue;
        Type::Base b = g->type.base;
        Type leaf = g->type;
        while (leaf.base == Type::Array) leaf = *leaf.elem;
        if (b == Type::Texture || b == Type::String || leaf.base == Type::Texture || leaf.base == Type::String) continue;
        ir_.uniforms.push_back(g);
        uniforms_.insert(g);
    }
    for (Var* p : entry->params)
        if (p->is_uniform) {
            ir_.uniforms.push_back(p);
            uniforms_.insert(p);
        }
    // Uniform defaults are literal expressions, folded here.
    for (Var* u : ir_.uniforms) {
        Type leaf = u->type;
        while (leaf.base == Type::Array) leaf = *leaf.elem;
        if (!u->init || !(leaf.numeric() || leaf.base == Type::Struct)) continue;
        size_t insts = ir_.insts.size();
        Comps v = init_value(u);
        std::vector<float> values;
        bool literal = true;
        for (const Comp& c : v) {
            literal = literal && c.is_const;
            values.push_back(c.c);
        }
        ir_.insts.resize(insts);
        if (literal) ir_.defaults[u] = values;
    }
    env_[&ret_flag_] = {k(1)};
    env_[&brk_flag_] = {k(1)};
    env_[&cont_flag_] = {k(1)};
    env_[&retval_] = konst(0, entry->ret.size());
    retval_.type = entry->ret;
    for (Var* g : prog_.globals)
        if (g->is_static) env_[g] = init_value(g);
    // A uniform the shader writes starts as its registers and is a variable from there on.
    for (Var* u : ir_.uniforms)
        if (u->assigned) env_[u] = uniform(u);
    for (Var* p : entry->params) {
        if (p->is_uniform) continue;
        if (p->in) env_[p] = input(p->type, p->semantic, p->pos, p->name);
        else env_[p] = unset(p);
    }
    stack_.push_back(entry);
    stmt(entry->body.get());
    stack_.pop_back();
    if (entry->ret.base != Type::Void) output(entry->ret, entry->semantic, env_[&retval_], entry->pos, entry->name);
    for (Var* p : entry->params)
        if (p->out && !p->is_uniform) output(p->type, p->semantic, env_[p], p->pos, p->name);
    // A loop count lives in an integer register, which no instruction reads as a value.
    for (const auto& [n, pos] : rep_counts_) {
        bool read = false;
        for (const Inst& in : ir_.insts) read = read || ((in.op == Op::Uniform || in.op == Op::UniformRel) && in.var == n);
        if (read && n) {
            diag_.error(pos, 3511, "unable to unroll loop, the loop condition is not known at compile time ('" +
                                       n->name + "' is read as a value as well as counting the loop)");
            break;
        }
    }
    if (!ps_ && !wrote_position_ && !foreign_output_)
        diag_.error(entry->pos, 4541, "vertex shader must minimally write all four components of POSITION");
    return diag_.errors == 0;
}

}  // namespace

// A bool that a static if branches on and the shader also reads as a value would need two
// registers the program sets apart: the shader is lowered again with its ifs flattened.
bool lower(Program& program, Function* entry, Profile profile, bool ieee_strict, IR& ir, Diagnostics& diag) {
    const IR ir_before = ir;
    const Diagnostics diag_before = diag;
    std::set<Var*> flattened;
    for (;;) {
        Lowerer l(program, profile, ieee_strict, ir, diag);
        l.flattened_bools = flattened;
        bool ok = l.run(entry);
        size_t known = flattened.size();
        for (Var* b : l.static_bools)
            for (const Inst& in : ir.insts)
                if ((in.op == Op::Uniform || in.op == Op::UniformRel) && in.var == b) flattened.insert(b);
        if (flattened.size() == known) return ok;
        ir = ir_before;
        diag = diag_before;
    }
}

}  // namespace hlsl
