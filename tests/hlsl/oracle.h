// An oracle for the compiler's values: a seeded generator of random but valid vs_2_0 and
// ps_2_0 programs that evaluates each program itself as it builds it, so that every program
// comes with the outputs HLSL's rules give. The compiled program, run in the reference
// interpreter on the same uniforms and inputs, must give those outputs.
//
// Each expression is text, a type and an evaluator. Every value carries, per component, a
// bound of the rounding error that any faithful order of evaluation may add (the compiler
// reassociates, fuses into mad and computes a / b as a * rcp(b)); the final comparison allows
// that bound on top of a relative 1e-4. A program whose run meets an ill-conditioned point (a
// comparison, floor or step closer to its edge than the error bound, a division by near
// zero, a square root or logarithm of near zero, values of large magnitude) is marked
// unusable and skipped, since there the exact result says nothing about the compiler.
// Used by the test table and by the libFuzzer target alike, so it depends on neither.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hlsl.h"
#include "sm2.h"

namespace oracle {

// generate() grows a program in two forms at once: source text, and closures that compute the same
// thing on numbered slots of an Env. To the text a variable is a name, to the closures it is a
// slot index. Random numbers are drawn only while building; run() then executes the closures once
// and stores the expected outputs with their error bounds. check() compiles the text, loads the
// same uniforms and inputs into registers, executes the code and compares. Whoever changes what a
// construct writes must change its closure to match, or correct compilers will be reported as
// wrong.
struct Type {
    bool boolean = false;
    int rows = 1, cols = 1;  // a vector is one row; a scalar one row of one
    int size() const { return rows * cols; }
    bool matrix() const { return rows > 1; }
    bool operator==(const Type& o) const { return boolean == o.boolean && rows == o.rows && cols == o.cols; }
};

inline Type vec(int n) { return Type{false, 1, n}; }
inline Type bvec(int n) { return Type{true, 1, n}; }
inline Type mat(int r, int c) { return Type{false, r, c}; }

// Gives the type's HLSL spelling: mat(3, 3) is float3x3, bvec(2) is bool2 and vec(1) is plain
// float. A type of one row is written as a vector.
inline std::string type_name(Type t) {
    std::string s = t.boolean ? "bool" : "float";
    if (t.matrix()) return s + std::to_string(t.rows) + "x" + std::to_string(t.cols);
    return t.cols > 1 ? s + std::to_string(t.cols) : s;
}

// Matrices are stored row by row, so row i, column j is at i * cols + j, and 16 places hold a 4x4.
// A bool is 1 or 0 with no error. Only the first type.size() components mean anything; the rest
// may be left over from a longer value.
struct Val {
    Type type;
    float v[16] = {};
    double e[16] = {};  // bound of the absolute rounding error of each component
};

// The storage of one run. Uniforms and inputs fill the first slots, and locals, parameters and
// loop counters come after them.
struct Env {
    std::vector<Val> slots;
    bool bad = false;
    std::string why;
    // Evaluation may carry on for a while after a rejection with values that mean little, so only
    // the first reason is kept.
    void reject(const std::string& what) {
        if (!bad) why = what;
        bad = true;
    }
};

using Eval = std::function<Val(Env&)>;

// The text and the evaluator must describe the same value. Binary operators put parentheses round
// their text, so it can be placed inside a larger expression without changing its grouping. The
// evaluator may run many times, once per pass of a loop, and reads the slots as they are at that
// moment.
struct Expr {
    std::string text;
    Type type;
    Eval eval;
};

constexpr double kEps = 2.4e-7;  // two units in the last place of a float

// Values closer to an edge than this can go either way in a faithful program.
inline bool close_to_edge(double distance, double err) { return std::fabs(distance) <= 16 * err + 1e-4; }

// Component k of a value used as an operand of n components: a scalar repeats, a longer
// vector is truncated.
inline float comp(const Val& a, int k) { return a.type.size() == 1 ? a.v[0] : a.v[k]; }
// The error that belongs to comp(a, k). Unless the value is a scalar, k must be below its number
// of components.
inline double comp_err(const Val& a, int k) { return a.type.size() == 1 ? a.e[0] : a.e[k]; }

// The state moves on by a constant and a mixed copy of it is returned, in the manner of
// SplitMix64. Multiplying the seed in the constructor spreads neighbouring seeds apart.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint32_t next() {
        s += 0x9E3779B97F4A7C15ull;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
    }
    // n must be positive, as it is the divisor of a remainder. Several callers rely on lists that
    // cannot be empty for this.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    // chance(15) is true for the draws 0 to 14 out of 0 to 99. It uses up one number whatever the
    // answer, so adding a call changes every program that follows in the sequence.
    bool chance(int percent) { return below(100) < percent; }
    // Values a shader meets, away from integers so that floor and frac are well conditioned.
    float value() { return static_cast<float>(below(3200) - 1600) / 800.0f + 1.0f / 1024.0f; }
};

// A literal as text that reads back as exactly `f`.
inline std::string literal(float f) {
    // Nine significant digits are enough to give back any float exactly. A whole number prints
    // without a point, so 2 becomes "2.0"; otherwise the compiler would read an int literal and
    // apply integer rules.
    char b[48];
    std::snprintf(b, sizeof b, "%.9g", f);
    std::string s = b;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

enum class OutKind { Position, Texcoord, Color };

struct Uniform {
    std::string name;
    Type type;
    int elements = 1;
    std::vector<float> values;  // element by element, each row by row
};

// All four components are kept, even for an input declared shorter, since check() fills whole
// registers.
struct Input {
    sm2::DeclUsage usage;
    int index;
    float v[4];
};

// Only the first size components are wanted, and each has its own error bound, which check() turns
// into a tolerance.
struct Output {
    OutKind kind;
    int index;
    int size;
    float want[4];
    double err[4];
};

// What the texture of the pixel programs holds at a coordinate: a linear function of it, so
// that a wrong coordinate shows in the result and rounding stays small.
inline void texel(const float* c, float* out) {
    out[0] = c[0] * 0.5f + 0.25f;
    out[1] = c[1] * 0.75f - c[0] * 0.25f;
    out[2] = (c[0] + c[1]) * 0.5f;
    out[3] = 1.0f - c[1] * 0.125f;
}

// The uniforms and inputs are the very values the expected outputs were computed from. The outputs
// stay empty when the program is not usable.
struct Program {
    std::string source, profile;
    std::vector<Uniform> uniforms;
    std::vector<Input> inputs;
    std::vector<Output> outputs;
    bool usable = false;  // false: the evaluation met an ill-conditioned point
    std::string why;
};

namespace detail {

// The name is whatever text reaches the variable, so it can also be "gPalette[1]" or
// "result.outUv". The slot is its index in Env::slots.
struct Var {
    std::string name;
    Type type;
    int slot;
    bool writable;
};

using Stmt = std::function<void(Env&)>;

// One object builds one program. Slots, name counters and scopes are not reset, so run() is meant
// to be called once. Expressions are built by recursion with a falling depth, statements with a
// falling nesting allowance.
class Generator {
public:
    Generator(uint64_t seed, bool pixel) : r_(seed), ps_(pixel) {}

    // Declares uniforms, inputs and outputs, builds the body, joins the source text and then
    // evaluates the body. The joining comes late because helper functions are added to helpers_
    // while the statements are being made, and the evaluation later still because the number of
    // slots is known only then.
    Program run() {
        Program p;
        p.profile = ps_ ? "ps_2_0" : "vs_2_0";
        // Starting values of the slots that are set before the body runs: uniforms first, then
        // inputs.
        std::vector<Val> init;
        std::string decls;
        // Every array element gets a slot of its own, one after the other, and is readable under
        // its indexed name. Matrices go into a separate list because they need row, element and
        // product handling that vectors do not. Each value is stored both for check() and for the
        // evaluator.
        auto uniform = [&](const std::string& name, Type t, int elements) {
            Uniform u{name, t, elements, {}};
            decls += "uniform " + type_name(t) + " " + name + (elements > 1 ? "[" + std::to_string(elements) + "]" : "") + ";\n";
            for (int e = 0; e < elements; ++e) {
                Val v;
                v.type = t;
                for (int k = 0; k < t.size(); ++k) u.values.push_back(v.v[k] = r_.value());
                if (elements > 1)
                    arrays_.push_back(Var{name + "[" + std::to_string(e) + "]", t, slot(init, v), false});
                else
                    (t.matrix() ? matrices_ : reads_).push_back(Var{name, t, slot(init, v), false});
            }
            p.uniforms.push_back(u);
        };
        uniform("gScale", vec(1), 1);
        uniform("gOffset", vec(2), 1);
        uniform("gLightDir", vec(3), 1);
        uniform("gTint", vec(4), 1);
        uniform("gPalette", vec(4), 3);
        // The two uniform matrices must come first in matrices_, this 3x3 one before the 4x4.
        // Other code takes entries 0 and 1 for uniforms and entries from 2 on for local matrices.
        uniform("gRotation", mat(3, 3), 1);
        uniform("gWorld", mat(4, 4), 1);
        for (const Var& a : arrays_) reads_.push_back(a);
        // Taken before the inputs are added, so it lists uniforms only. Helper functions read from
        // this list, as main's parameters are not in scope there.
        globals_ = reads_;
        if (ps_) decls += "uniform sampler2D gBase;\n";

        std::string params;
        // Colour inputs pass unit and get values from 1/1024 to 1000/1024, inside the range of a
        // colour. The other inputs get signed values from r_.value(). The slot receives only the
        // components of the declared type.
        auto input = [&](const std::string& name, Type t, const std::string& semantic, sm2::DeclUsage usage, int index,
                         bool unit) {
            Input in{usage, index, {}};
            Val v;
            v.type = t;
            for (int k = 0; k < 4; ++k) {
                in.v[k] = unit ? static_cast<float>(r_.below(1000) + 1) / 1024.0f : r_.value();
                if (k < t.size()) v.v[k] = in.v[k];
            }
            reads_.push_back(Var{name, t, slot(init, v), false});
            p.inputs.push_back(in);
            params += (params.empty() ? "" : ",\n          ") + type_name(t) + " " + name + " : " + semantic;
        };
        if (ps_) {
            input("uv", vec(2), "TEXCOORD0", sm2::DeclUsage::Texcoord, 0, false);
            input("viewDir", vec(3), "TEXCOORD1", sm2::DeclUsage::Texcoord, 1, false);
            input("params", vec(4), "TEXCOORD2", sm2::DeclUsage::Texcoord, 2, false);
            input("diffuse", vec(4), "COLOR0", sm2::DeclUsage::Color, 0, true);
        } else {
            input("position", vec(4), "POSITION", sm2::DeclUsage::Position, 0, false);
            input("normal", vec(3), "NORMAL", sm2::DeclUsage::Normal, 0, false);
            input("texcoord", vec(2), "TEXCOORD0", sm2::DeclUsage::Texcoord, 0, false);
            input("color", vec(4), "COLOR0", sm2::DeclUsage::Color, 0, true);
        }
        // local_slot() counts on from here, so this must be set before any local is made and
        // nothing may be added to init afterwards.
        base_slots_ = static_cast<int>(init.size());

        struct Out {
            std::string name;
            Type type;
            std::string semantic;
            OutKind kind;
            int index;
        };
        std::vector<Out> outs;
        if (ps_) {
            outs.push_back({"outColor", vec(4), "COLOR0", OutKind::Color, 0});
        } else {
            outs.push_back({"outPosition", vec(4), "POSITION", OutKind::Position, 0});
            // Two to four components, so partly used output registers are covered too.
            outs.push_back({"outUv", vec(2 + r_.below(3)), "TEXCOORD0", OutKind::Texcoord, 0});
            if (r_.chance(50)) outs.push_back({"outLight", vec(1 + r_.below(4)), "TEXCOORD1", OutKind::Texcoord, 1});
        }
        // The outputs as out parameters, or as the members of a returned structure.
        const bool as_struct = r_.chance(35);
        std::string out_struct;
        for (Out& o : outs) {
            if (as_struct) {
                out_struct += "    " + type_name(o.type) + " " + o.name + " : " + o.semantic + ";\n";
                // With the prefix in the name, all later code writes the output the same way in
                // both forms.
                o.name = "result." + o.name;
            } else {
                params += ",\n          out " + type_name(o.type) + " " + o.name + " : " + o.semantic;
            }
        }

        // The outermost scope, which holds the entry's own locals and, when they are set early,
        // its outputs.
        scopes_.emplace_back();
        std::vector<Stmt> body;
        std::string text = as_struct ? "    Output result;\n" : "";
        std::vector<int> out_slots;
        // Outputs set first are variables the statements may read and write through masks;
        // otherwise they are set at the end.
        const bool early = r_.chance(40);
        // With add false it gives each output its first value and a slot; with add true it adds a
        // further expression to it. Every program makes exactly one pass with add false: either
        // the early one, followed by an adding pass after the statements, or the single one at the
        // end. So out_slots is filled once.
        auto set_outputs = [&](bool add) {
            for (size_t i = 0; i < outs.size(); ++i) {
                const Out& o = outs[i];
                Expr e = expr(o.type, 3);
                text += "    " + o.name + (add ? " += " : " = ") + e.text + ";\n";
                if (!add) out_slots.push_back(local_slot());
                int s = out_slots[i], n = o.type.size();
                Eval ev = e.eval;
                body.push_back([ev, s, n, add](Env& env) {
                    Val x = ev(env);
                    Val& d = env.slots[s];
                    d.type = vec(n);
                    for (int k = 0; k < n; ++k) {
                        float y = comp(x, k);
                        double ye = comp_err(x, k);
                        // The error is worked out before the sum replaces y, as it needs both old
                        // operands. Adding 3 to an output of 2 puts kEps * 5, or 1.2e-6, on top of
                        // the two errors.
                        if (add) ye += d.e[k] + kEps * (std::fabs(d.v[k]) + std::fabs(y)), y += d.v[k];
                        d.v[k] = y, d.e[k] = ye;
                    }
                    check(env, d);
                });
            }
        };
        if (early) {
            set_outputs(false);
            // Entered into the scope only after all of them are assigned, so that no first value
            // can read an output that is not set yet.
            for (size_t i = 0; i < outs.size(); ++i) scopes_.front().push_back(Var{outs[i].name, outs[i].type, out_slots[i], true});
        }
        int statements = ps_ ? 2 + r_.below(4) : 2 + r_.below(6);
        for (int i = 0; i < statements; ++i) text += statement(body, 1, 2);
        set_outputs(early);
        // Every local of the entry reaches an output, so that none of its work is dead code.
        for (const Var& v : scopes_.front()) {
            // The outputs themselves sit in this scope when set early, and adding them again is
            // not the aim here.
            if (std::find(out_slots.begin(), out_slots.end(), v.slot) != out_slots.end()) continue;
            size_t which = r_.below(static_cast<int>(outs.size()));
            const Out& o = outs[which];
            int n = o.type.size();
            Expr e = read_var(v, n);
            text += "    " + o.name + " += " + e.text + ";\n";
            int s = out_slots[which];
            Eval ev = e.eval;
            body.push_back([ev, s, n](Env& env) {
                Val x = ev(env);
                Val& d = env.slots[s];
                for (int k = 0; k < n; ++k) {
                    float y = comp(x, k);
                    // The error line must come first, since it uses the value from before the
                    // addition.
                    d.e[k] += comp_err(x, k) + kEps * (std::fabs(d.v[k]) + std::fabs(y));
                    d.v[k] += y;
                }
                check(env, d);
            });
        }
        if (as_struct) {
            text += "    return result;\n";
            // The order follows HLSL's rule that names are declared before use: uniforms, the
            // structure, the helpers that read the uniforms, then main.
            p.source = decls + "\nstruct Output\n{\n" + out_struct + "};\n" + helpers_ + "\nOutput main(" + params + ")\n{\n" +
                       text + "}\n";
        } else {
            p.source = decls + helpers_ + "\nvoid main(" + params + ")\n{\n" + text + "}\n";
        }

        Env env;
        env.slots = init;
        // The locals start as zero scalars. Their count is final only now, when all statements
        // have been generated.
        env.slots.resize(base_slots_ + next_slot_);
        for (const Stmt& s : body) {
            s(env);
            // After a rejection the result is thrown away, so the remaining statements are not
            // run.
            if (env.bad) break;
        }
        p.usable = !env.bad;
        p.why = env.why;
        for (size_t i = 0; i < outs.size() && p.usable; ++i) {
            const Val& v = env.slots[out_slots[i]];
            Output o{outs[i].kind, outs[i].index, outs[i].type.size(), {}, {}};
            for (int k = 0; k < o.size; ++k) o.want[k] = v.v[k], o.err[k] = v.e[k];
            p.outputs.push_back(o);
        }
        return p;
    }

private:
    Rng r_;
    bool ps_;
    // reads_ holds what expressions may read but not assign: uniforms, palette elements and
    // inputs. arrays_ holds the palette elements again, in order, for indexing by a loop counter.
    // matrices_ holds the two uniform matrices and then main's local ones.
    std::vector<Var> reads_, arrays_, matrices_, globals_;
    // Set while a helper's body is generated. It limits matrices to the uniforms and stops a
    // helper from calling another helper.
    bool in_helper_ = false;
    // Assignable locals, one list per open block. Closing a block drops its names but not its
    // slots.
    std::vector<std::vector<Var>> scopes_;
    std::vector<std::string> loop_vars_;  // the loop counters in scope, innermost last
    std::vector<int> loop_slots_;
    std::vector<int> loop_ends_;  // each counter's bound: below it, the counter indexes gPalette
    std::string helpers_;
    // These counters only go up. Two variables therefore share neither a slot nor a name, even
    // when their blocks are long closed, and no inner name can hide an outer one.
    int base_slots_ = 0, next_slot_ = 0, names_ = 0, helper_count_ = 0;

    static int slot(std::vector<Val>& init, const Val& v) {
        init.push_back(v);
        return static_cast<int>(init.size()) - 1;
    }
    int local_slot() { return base_slots_ + next_slot_++; }

    // Returns the value unchanged and only marks the run when a component is not finite, exceeds
    // 1e4 in size or has an error bound above 1e-3. The separate test for finite values is needed
    // because a comparison with NaN is false.
    static Val check(Env& env, Val v) {
        for (int k = 0; k < v.type.size(); ++k) {
            if (!std::isfinite(v.v[k]) || std::fabs(v.v[k]) > 1e4f) env.reject("a value of large magnitude");
            if (v.e[k] > 1e-3) env.reject("an error bound past 1e-3");
        }
        return v;
    }

    // One value of type t from operands applied component by component.
    using Fn = std::function<void(Env&, const float* x, const double* e, float& out, double& err)>;
    // All operands are evaluated first, once each, and f is then called per component with their
    // k-th components. A scalar operand repeats and a longer one is cut by comp(). The local
    // arrays have room for three operands, so no operation may pass more.
    static Expr map(std::string text, Type t, std::vector<Expr> args, Fn f) {
        std::vector<Eval> evals;
        for (const Expr& a : args) evals.push_back(a.eval);
        return Expr{std::move(text), t, [t, evals, f](Env& env) {
                        std::vector<Val> a;
                        for (const Eval& ev : evals) a.push_back(ev(env));
                        Val out;
                        out.type = t;
                        for (int k = 0; k < t.size(); ++k) {
                            float x[3];
                            double e[3];
                            for (size_t j = 0; j < a.size(); ++j) x[j] = comp(a[j], k), e[j] = comp_err(a[j], k);
                            f(env, x, e, out.v[k], out.e[k]);
                        }
                        return check(env, out);
                    }};
    }
    static std::string call(const std::string& f, const std::vector<Expr>& args) {
        std::string s = f + "(";
        for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i].text;
        return s + ")";
    }

    // For writing, the type must match exactly and read-only values are left out. For reading, a
    // vector at least as long or a scalar will do: a float3 request takes float3, float4 and
    // float, but not float2. Matrices are in neither answer.
    std::vector<Var> visible(Type t, bool writable) const {
        std::vector<Var> out;
        auto take = [&](const Var& v) {
            if (v.type.boolean != t.boolean || v.type.matrix() || (writable && !v.writable)) return;
            if (writable ? v.type == t : v.type.size() >= t.size() || v.type.size() == 1) out.push_back(v);
        };
        if (!writable)
            for (const Var& v : reads_) take(v);
        for (const auto& scope : scopes_)
            for (const Var& v : scope) take(v);
        return out;
    }

    static std::string swizzle_text(const std::vector<int>& c) {
        std::string s;
        for (int k : c) s += "xyzw"[k];
        return s;
    }

    // Component k of the result is component c[k] of e, so {2, 0} on (5, 6, 7) gives (7, 5). Every
    // index must be below the size of e. Values and errors are only moved, so no rounding is
    // added.
    static Expr swizzle(const Expr& e, const std::vector<int>& c) {
        Type t = vec(static_cast<int>(c.size()));
        Eval ev = e.eval;
        return Expr{e.text + "." + swizzle_text(c), t, [ev, c, t](Env& env) {
                        Val a = ev(env), out;
                        out.type = t;
                        for (size_t k = 0; k < c.size(); ++k) out.v[k] = a.v[c[k]], out.e[k] = a.e[c[k]];
                        return out;
                    }};
    }

    // Components may repeat, which is fine for reading but not for a write mask; statement()
    // builds its masks by another route.
    std::vector<int> random_swizzle(int from, int n) {
        std::vector<int> c;
        for (int k = 0; k < n; ++k) c.push_back(r_.below(from));
        return c;
    }

    // Expects a variable that visible() offers for n components. An exact fit is mostly used as it
    // stands, a scalar is spread as in s.xxx, and anything else gets a random swizzle.
    Expr read_var(const Var& v, int n) {
        int s = v.slot;
        Expr e{v.name, v.type, [s](Env& env) { return env.slots[s]; }};
        if (v.type.size() == n && (n == 1 || r_.chance(60))) return e;
        if (v.type.size() == 1) return swizzle(e, std::vector<int>(n, 0));
        return swizzle(e, random_swizzle(v.type.size(), n));
    }

    Expr constant(Type t) {
        std::vector<float> v;
        // The identities' operands (0, 1, -1, 2, 0.5) among them, so that rules like x * 1 run.
        static const float kSpecial[] = {0.0f, 1.0f, -1.0f, 2.0f, 0.5f, -0.5f};
        // One constant in five favours the special values, each component with a chance of 80
        // percent. The others are a small multiple of a quarter shifted by 0.125, from -0.875 to
        // 1.125, or a value from the general range.
        const bool special = r_.chance(20);
        for (int k = 0; k < t.size(); ++k)
            v.push_back(special && r_.chance(80) ? kSpecial[r_.below(6)]
                        : r_.chance(25)          ? static_cast<float>(r_.below(9) - 4) * 0.25f + 0.125f
                                                 : r_.value());
        std::string text;
        if (t.size() == 1) {
            text = literal(v[0]);
        } else {
            text = type_name(t) + "(";
            for (int k = 0; k < t.size(); ++k) text += (k ? ", " : "") + literal(v[k]);
            text += ")";
        }
        // The errors stay zero, because literal() writes text that gives back these exact floats.
        return Expr{text, t, [v, t](Env&) {
                        Val out;
                        out.type = t;
                        for (int k = 0; k < t.size(); ++k) out.v[k] = v[k];
                        return out;
                    }};
    }

    // Ends the recursion, as it builds no further subexpressions. A pick of 3 or more reads a
    // variable, 0 tries the innermost loop counter, 1 tries a matrix, and whatever finds nothing
    // suitable falls through to a constant.
    Expr leaf(Type t) {
        int n = t.size();
        int pick = r_.below(10);
        // An end of at most 3 keeps the counter within 0 to 2, the valid indices of gPalette. The
        // elements have consecutive slots, so the counter is simply added to the first one.
        if (pick == 0 && !loop_vars_.empty() && loop_ends_.back() <= 3 && r_.chance(50)) {
            // an element of the uniform array at the loop's counter
            const int s = loop_slots_.back(), first = arrays_[0].slot;
            Expr e{"gPalette[" + loop_vars_.back() + "]", vec(4), [s, first](Env& env) {
                       return env.slots[first + static_cast<int>(env.slots[s].v[0])];
                   }};
            return n == 4 && r_.chance(50) ? e : swizzle(e, random_swizzle(4, n));
        }
        if (pick == 0 && !loop_vars_.empty() && n == 1) {
            int s = loop_slots_.back();
            return Expr{"float(" + loop_vars_.back() + ")", t, [s](Env& env) { return env.slots[s]; }};
        }
        if (pick == 1) {
            // an element or a row of a matrix
            const Var& m = matrices_[r_.below(in_helper_ ? 2 : static_cast<int>(matrices_.size()))];
            int row = r_.below(m.type.rows), s = m.slot, cols = m.type.cols;
            // An element is written in either of two notations with indices from 0: m[1][2] and
            // m._m12 name the same one.
            if (n == 1 && r_.chance(60)) {
                int col = r_.below(cols);
                std::string text = r_.chance(50) ? m.name + "[" + std::to_string(row) + "][" + std::to_string(col) + "]"
                                                 : m.name + "._m" + std::to_string(row) + std::to_string(col);
                return Expr{text, t, [s, row, col, cols](Env& env) {
                                Val out;
                                out.v[0] = env.slots[s].v[row * cols + col];
                                return out;
                            }};
            }
            // A row of a 3x3 matrix cannot supply four components; that request goes on to the
            // constant below.
            if (n <= cols) {
                Expr rowe{m.name + "[" + std::to_string(row) + "]", vec(cols), [s, row, cols](Env& env) {
                              Val out;
                              out.type = vec(cols);
                              for (int k = 0; k < cols; ++k) out.v[k] = env.slots[s].v[row * cols + k];
                              return out;
                          }};
                return n == cols ? rowe : swizzle(rowe, random_swizzle(cols, n));
            }
        }
        std::vector<Var> vars = visible(t, false);
        if (pick >= 3 && !vars.empty()) return read_var(vars[r_.below(static_cast<int>(vars.size()))], n);
        return constant(t);
    }

    // Operands of a component-wise operation of n components: mostly n, sometimes a scalar,
    // rarely a longer vector that the operation truncates.
    Type operand(int n, bool truncate) {
        // The caller passes truncate only where another operand fixes the result's length. For n =
        // 2 a longer operand has 2 + 1 + below(2), so 3 or 4 components.
        if (n > 1 && r_.chance(20)) return vec(1);
        if (truncate && n < 4 && r_.chance(10)) return vec(n + 1 + r_.below(4 - n));
        return vec(n);
    }

    // For functions without jumps: the incoming error is scaled by the slope at x, and the
    // function's own rounding is added relative to at least 1. abs and saturate pass slope 1 and
    // no extra, so the error goes through unchanged.
    static Fn smooth(std::function<double(double)> f, std::function<double(double)> slope, double extra_ulps) {
        return [f, slope, extra_ulps](Env&, const float* x, const double* e, float& out, double& err) {
            out = static_cast<float>(f(x[0]));
            err = std::fabs(slope(x[0])) * e[0] + extra_ulps * kEps * std::fmax(1.0, std::fabs(out));
        };
    }

    // Picks a function name together with the code that computes it. For roots and logarithms the
    // operand is rewritten as well, and text and evaluator must be changed as a pair.
    Expr unary_intrinsic(Type t, int depth) {
        Expr a = expr(t, depth - 1);
        std::string f;
        Fn fn;
        switch (r_.below(14)) {
        case 0: f = "abs", fn = smooth([](double x) { return std::fabs(x); }, [](double) { return 1.0; }, 0); break;
        case 1:
            f = "saturate";
            fn = smooth([](double x) { return x < 0 ? 0 : x > 1 ? 1 : x; }, [](double) { return 1.0; }, 0);
            break;
        case 2:
        case 3:
        case 4: {
            static const char* names[] = {"floor", "ceil", "frac"};
            int which = r_.below(3);
            f = names[which];
            fn = [which](Env& env, const float* x, const double* e, float& out, double& err) {
                // These functions jump at integers: 2.99999 and 3.00001 have the floors 2 and 3,
                // and a faithful program may land on either.
                if (close_to_edge(x[0] - std::round(x[0]), e[0])) env.reject("floor near an integer");
                out = which == 0 ? std::floor(x[0]) : which == 1 ? std::ceil(x[0]) : x[0] - std::floor(x[0]);
                // Away from an integer, floor and ceil give the exact same result for any value
                // within the error bound, so their error is zero. frac keeps the error of its
                // operand.
                err = which == 2 ? e[0] + kEps * std::fabs(x[0]) : 0;
            };
            break;
        }
        case 5:
            f = "sign";
            fn = [](Env& env, const float* x, const double* e, float& out, double& err) {
                // A zero operand is rejected here, so the result needs no case for zero.
                if (close_to_edge(x[0], e[0])) env.reject("sign near zero");
                out = x[0] > 0 ? 1.0f : -1.0f;
                err = 0;
            };
            break;
        case 6:
        case 7: {
            bool s = r_.chance(50);
            f = s ? "sin" : "cos";
            fn = [s](Env&, const float* x, const double* e, float& out, double& err) {
                out = s ? std::sin(x[0]) : std::cos(x[0]);
                // Neither sine nor cosine is steeper than 1, so the operand's error is passed on
                // as it is. The function's own error is allowed to grow with the size of the
                // angle.
                err = e[0] + 16 * kEps * std::fmax(1.0, std::fabs(x[0]));
            };
            break;
        }
        case 8:
        case 9: {
            bool inv = r_.chance(50);
            f = inv ? "rsqrt" : "sqrt";
            fn = [inv](Env& env, const float* x, const double* e, float& out, double& err) {
                if (x[0] < 0.05 || x[0] < 32 * e[0]) env.reject("a square root near zero");
                // The evaluation continues after a rejection, so the operand is held at 1e-3 or
                // more to keep the root and the division defined.
                double v = std::sqrt(std::fmax(x[0], 1e-3f));
                out = static_cast<float>(inv ? 1 / v : v);
                // The slopes are 0.5 / sqrt(x) and 0.5 / (x * sqrt(x)). At x = 4 that is 0.25 for
                // sqrt and 0.0625 for rsqrt.
                err = (inv ? 0.5 / (v * x[0]) : 0.5 / v) * e[0] + 4 * kEps * std::fabs(out);
            };
            // Most roots get a positive operand by one of two forms. The rest keep the raw one,
            // which may be negative and then rejects the program.
            if (r_.chance(50)) a = positive(a, 0.25f);
            else if (r_.chance(60)) a = Expr{"abs(" + a.text + ")", t, abs_of(a.eval)};
            break;
        }
        case 10:
        case 11: {
            bool ex = r_.chance(50);
            f = ex ? "exp2" : "log2";
            fn = [ex](Env& env, const float* x, const double* e, float& out, double& err) {
                if (ex) {
                    out = std::exp2(x[0]);
                    // 0.7 is just above ln 2, the factor in the slope of exp2. In the other branch
                    // 1.5 is just above 1 / ln 2, the factor in the slope of log2.
                    err = 0.7 * std::fabs(out) * e[0] + 4 * kEps * std::fmax(1.0, std::fabs(out)) * std::fmax(1.0, std::fabs(x[0]));
                } else {
                    if (x[0] < 0.05 || x[0] < 32 * e[0]) env.reject("a logarithm near zero");
                    out = std::log2(std::fmax(x[0], 1e-3f));
                    err = 1.5 * e[0] / std::fmax(x[0], 1e-3f) + 4 * kEps * std::fmax(1.0, std::fabs(out));
                }
            };
            if (!ex) a = Expr{"(abs(" + a.text + ") + 0.25)", t, plus_quarter(abs_of(a.eval))};
            break;
        }
        default: return unary_minus(t, a);
        }
        return map(call(f, {a}), t, {a}, fn);
    }

    // e as (abs(e) + bias): the denominators, roots and bases real shaders keep positive.
    static Expr positive(const Expr& e, float bias) {
        // With a bias of 0.5 the result is at least 0.5, well clear of the 0.25 at which a
        // division is rejected. Taking the absolute value cannot enlarge an error, so only the
        // addition's rounding is added.
        Eval ev = e.eval;
        return Expr{"(abs(" + e.text + ") + " + literal(bias) + ")", e.type, [ev, bias](Env& env) {
                        Val v = ev(env);
                        for (int k = 0; k < v.type.size(); ++k) v.v[k] = std::fabs(v.v[k]) + bias, v.e[k] += kEps * v.v[k];
                        return v;
                    }};
    }
    Expr divisor(Type t, int depth) {
        Expr d = expr(t, depth);
        // One divisor in four is left as it is, so plain and negative denominators are tested too,
        // at the price of some rejected programs.
        return r_.chance(75) ? positive(d, 0.5f) : d;
    }

    static Eval abs_of(Eval ev) {
        return [ev](Env& env) {
            Val v = ev(env);
            for (int k = 0; k < v.type.size(); ++k) v.v[k] = std::fabs(v.v[k]);
            return v;
        };
    }
    static Eval plus_quarter(Eval ev) {
        return [ev](Env& env) {
            Val v = ev(env);
            for (int k = 0; k < v.type.size(); ++k) v.v[k] += 0.25f, v.e[k] += kEps * std::fabs(v.v[k]);
            return v;
        };
    }

    Expr unary_minus(Type t, const Expr& a) {
        // Without the parentheses a leading minus would double up: -1.5 negated would read
        // "--1.5", which begins with the decrement operator.
        std::string text = a.text[0] == '-' ? "-(" + a.text + ")" : "-" + a.text;
        return map(text, t, {a}, [](Env&, const float* x, const double* e, float& out, double& err) {
            out = -x[0];
            err = e[0];
        });
    }

    // The text and the type must agree on the number of components: two vectors give the shorter
    // length, and a scalar takes the length of the other operand. The operand types are chosen so
    // that this comes to n.
    Expr arithmetic(Type t, int depth) {
        const int n = t.size();
        // A longer vector is cut to the other's length only when both are vectors.
        Type ta = operand(n, n > 1), tb = ta.size() > n ? t : operand(n, n > 1 && ta.size() == n);
        // Two scalars would give a scalar where n components are promised. For n = 3, float and
        // float become float and float3.
        if (ta.size() < n && tb.size() < n) tb = t;  // the result has n components
        int op = r_.below(4);
        Expr a = expr(ta, depth - 1), b = op == 3 ? divisor(tb, depth - 1) : expr(tb, depth - 1);
        static const char* names[] = {" + ", " - ", " * ", " / "};
        return map("(" + a.text + names[op] + b.text + ")", t, {a, b},
                   [op](Env& env, const float* x, const double* e, float& out, double& err) {
                       switch (op) {
                       case 0:
                       case 1:
                           out = op == 0 ? x[0] + x[1] : x[0] - x[1];
                           err = e[0] + e[1] + kEps * (std::fabs(x[0]) + std::fabs(x[1]));
                           break;
                       case 2:
                           out = x[0] * x[1];
                           // The product rule for errors. For 2 * 3 with an error of 1e-6 on each
                           // side it gives 2e-6 + 3e-6, plus kEps * 6 = 1.44e-6 for rounding,
                           // about 6.4e-6 in all.
                           err = std::fabs(x[0]) * e[1] + std::fabs(x[1]) * e[0] + e[0] * e[1] + kEps * std::fabs(out);
                           break;
                       default:
                           // The second test makes the divisor at least 32 times its error, so its
                           // true value is no smaller than 31/32 of it. The factor 1.1 below
                           // covers that.
                           if (std::fabs(x[1]) < 0.25 || std::fabs(x[1]) < 32 * e[1]) env.reject("a division by near zero");
                           out = x[0] / x[1];
                           err = (e[0] + std::fabs(out) * e[1]) / std::fabs(x[1]) * 1.1 + 2 * kEps * std::fabs(out);
                       }
                   });
    }

    Expr binary_intrinsic(Type t, int depth) {
        const int n = t.size();
        int which = r_.below(5);
        // The first operand always has the full type, so the second may be a scalar without
        // changing the result's length. fmod divides, so its second operand is built as a divisor.
        Expr a = expr(t, depth - 1), b = which == 3 ? divisor(operand(n, false), depth - 1) : expr(operand(n, false), depth - 1);
        switch (which) {
        case 0:
        case 1:
            return map(call(which ? "max" : "min", {a, b}), t, {a, b},
                       [which](Env&, const float* x, const double* e, float& out, double& err) {
                           out = which ? std::fmax(x[0], x[1]) : std::fmin(x[0], x[1]);
                           // Moving both operands by at most their errors moves the minimum or
                           // maximum by at most the larger one, even when the choice changes
                           // sides.
                           err = std::fmax(e[0], e[1]);
                       });
        case 2:
            return map(call("step", {a, b}), t, {a, b}, [](Env& env, const float* x, const double* e, float& out, double& err) {
                if (close_to_edge(x[1] - x[0], e[0] + e[1] + kEps * (std::fabs(x[0]) + std::fabs(x[1]))))
                    env.reject("step at its edge");
                // step takes the edge first: the result is 1 where the second argument reaches the
                // first.
                out = x[1] >= x[0] ? 1.0f : 0.0f;
                err = 0;
            });
        case 3:
            return map(call("fmod", {a, b}), t, {a, b}, [](Env& env, const float* x, const double* e, float& out, double& err) {
                if (std::fabs(x[1]) < 0.25 || std::fabs(x[1]) < 32 * e[1]) env.reject("fmod by near zero");
                double q = static_cast<double>(x[0]) / x[1];
                double qe = (e[0] + std::fabs(q) * e[1]) / std::fabs(x[1]) + 4 * kEps * std::fabs(q);
                // The remainder jumps when the quotient crosses a whole number, so the quotient
                // must be clear of one by its own error. For fmod(5.5, 2) it is 2.75, and the
                // remainder is 1.5 because two whole divisors are taken off.
                if (close_to_edge(q - std::round(q), qe)) env.reject("fmod near a multiple");
                out = std::fmod(x[0], x[1]);
                // An error in the divisor counts once for each whole multiple taken off, hence the
                // factor trunc(q).
                err = qe * std::fabs(x[1]) + e[1] * std::fabs(std::trunc(q)) + 4 * kEps * std::fmax(std::fabs(x[0]), 1.0);
            });
        default: {
            // pow of a positive base
            Expr base{"(abs(" + a.text + ") + 0.5)", t, [ev = a.eval](Env& env) {
                          Val v = ev(env);
                          for (int k = 0; k < v.type.size(); ++k) v.v[k] = std::fabs(v.v[k]) + 0.5f, v.e[k] += kEps * v.v[k];
                          return v;
                      }};
            return map(call("pow", {base, b}), t, {base, b}, [](Env&, const float* x, const double* e, float& out, double& err) {
                out = std::pow(x[0], x[1]);
                double l = std::log2(x[0]);
                // pow is treated as exp2(y * log2(x)). The error of the base enters through the
                // logarithm, that of the exponent through its size, and the sum is then scaled
                // like the error of exp2. The base is at least 0.5, so the logarithm is defined.
                double exponent_err = std::fabs(x[1]) * 1.5 * e[0] / x[0] + std::fabs(l) * e[1] +
                                      8 * kEps * std::fmax(1.0, std::fabs(x[1] * l));
                err = 0.7 * std::fabs(out) * exponent_err + 4 * kEps * std::fabs(out);
            });
        }
        }
    }

    Expr ternary_intrinsic(Type t, int depth) {
        const int n = t.size();
        switch (r_.below(3)) {
        case 0: {
            Expr x = expr(t, depth - 1), lo = expr(operand(n, false), depth - 1), hi = expr(operand(n, false), depth - 1);
            return map(call("clamp", {x, lo, hi}), t, {x, lo, hi}, [](Env&, const float* v, const double* e, float& out, double& err) {
                // The bounds are random and may be the wrong way round, so the order of the two
                // steps shows: clamp(0, 2, 1) is max(0, 2) = 2, then min(2, 1) = 1.
                out = std::fmin(std::fmax(v[0], v[1]), v[2]);
                err = std::fmax(e[0], std::fmax(e[1], e[2]));
            });
        }
        case 1: {
            Expr a = expr(t, depth - 1), b = expr(t, depth - 1), s = expr(operand(n, false), depth - 1);
            return map(call("lerp", {a, b, s}), t, {a, b, s}, [](Env&, const float* v, const double* e, float& out, double& err) {
                out = v[0] + v[2] * (v[1] - v[0]);
                double d = std::fabs(v[1] - v[0]);
                // Each end's error is scaled by the weight, which may lie outside 0 to 1, and the
                // weight's error by the distance between the ends.
                err = e[0] + std::fabs(v[2]) * (e[0] + e[1]) + d * e[2] +
                      3 * kEps * (std::fabs(v[0]) + std::fabs(v[1]) + 1) * std::fmax(1.0, std::fabs(v[2]));
            });
        }
        default: {
            // The lower edge runs from -1 to 0.75 and the upper one is at least 0.5 above it, so
            // the division by their distance is well defined.
            float e0 = static_cast<float>(r_.below(8) - 4) * 0.25f, e1 = e0 + 0.5f + static_cast<float>(r_.below(6)) * 0.25f;
            Expr x = expr(t, depth - 1);
            Expr lo = constant(vec(1)), hi = constant(vec(1));
            // Only the text of lo and hi is used. Their evaluators still hold the random constants
            // they were made with, so they are not given to map(); the closure captures the two
            // edges directly.
            lo.text = literal(e0), hi.text = literal(e1);
            return map(call("smoothstep", {lo, hi, x}), t, {x}, [e0, e1](Env&, const float* v, const double* e, float& out, double& err) {
                double s = (v[0] - e0) / (e1 - e0);
                s = s < 0 ? 0 : s > 1 ? 1 : s;
                out = static_cast<float>(s * s * (3 - 2 * s));
                // 1.5 / (e1 - e0) is the steepest slope of the curve, reached halfway between the
                // edges.
                err = 1.5 / (e1 - e0) * e[0] + 8 * kEps;
            });
        }
        }
    }

    // dot, length, distance, determinant: a scalar from vectors or a matrix.
    Expr reduction(int depth) {
        int n = 2 + r_.below(3);
        int which = r_.below(4);
        if (which == 3) {
            // Takes whichever of the two uniform matrices has three rows, since the evaluator
            // expands a 3x3 determinant along its first row.
            const Var& m = matrices_[0].type.rows == 3 ? matrices_[0] : matrices_[1];
            int s = m.slot;
            return Expr{"determinant(" + m.name + ")", vec(1), [s](Env& env) {
                            const Val& a = env.slots[s];
                            auto at = [&](int i, int j) { return static_cast<double>(a.v[i * 3 + j]); };
                            double d = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                                       at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                                       at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
                            Val out;
                            out.v[0] = static_cast<float>(d);
                            // A fixed bound is enough because the entries are uniform values below
                            // 2 in size, so each of the six triple products is below 8. The bound
                            // comes to about 6.1e-5.
                            out.e[0] = 32 * kEps * 8;
                            return check(env, out);
                        }};
        }
        Expr a = expr(vec(n), depth - 1), b = expr(vec(n), depth - 1);
        Eval ea = a.eval, eb = b.eval;
        std::string text = which == 0 ? call("dot", {a, b}) : which == 1 ? call("length", {a}) : call("distance", {a, b});
        return Expr{text, vec(1), [ea, eb, which, n](Env& env) {
                        Val x = ea(env), y = which == 1 ? Val{} : eb(env), out;
                        double sum = 0, err = 0, mag = 0;
                        for (int k = 0; k < n; ++k) {
                            // One loop serves three functions. dot multiplies d by the other
                            // vector's component; length and distance multiply d by itself, where
                            // d is the component or the difference.
                            float d = which == 2 ? x.v[k] - y.v[k] : x.v[k];
                            double de = which == 2 ? x.e[k] + y.e[k] + kEps * (std::fabs(x.v[k]) + std::fabs(y.v[k])) : x.e[k];
                            float o = which == 0 ? y.v[k] : d;
                            double oe = which == 0 ? y.e[k] : de;
                            sum += static_cast<double>(d) * o;
                            err += std::fabs(d) * oe + std::fabs(o) * de;
                            mag += std::fabs(static_cast<double>(d) * o);
                        }
                        // Rounding is measured against the sum of absolute products rather than
                        // the result, because large terms of opposite sign can cancel to a small
                        // sum.
                        err += 2 * n * kEps * mag;
                        if (which == 0) {
                            out.v[0] = static_cast<float>(sum), out.e[0] = err;
                        } else {
                            // The slope of the root grows without limit near zero. For the vector
                            // (3, 4) the sum is 25 and the length 5, so the error of the sum is
                            // divided by 10.
                            if (sum < 0.01 || sum < 32 * err) env.reject("a length near zero");
                            double l = std::sqrt(std::fmax(sum, 1e-4));
                            out.v[0] = static_cast<float>(l), out.e[0] = err / (2 * l) + 4 * kEps * l;
                        }
                        return check(env, out);
                    }};
    }

    // Needs at least two components. cross is defined for three only, so other lengths are always
    // normalised.
    Expr normalize_or_cross(Type t, int depth) {
        Expr a = expr(t, depth - 1);
        if (t.size() == 3 && r_.chance(50)) {
            Expr b = expr(t, depth - 1);
            Eval ea = a.eval, eb = b.eval;
            return Expr{call("cross", {a, b}), t, [ea, eb](Env& env) {
                            Val x = ea(env), y = eb(env), out;
                            out.type = vec(3);
                            for (int k = 0; k < 3; ++k) {
                                // The two other axes in cyclic order: for k = 0 they are 1 and 2,
                                // which gives x.y * y.z - x.z * y.y in component terms.
                                int i = (k + 1) % 3, j = (k + 2) % 3;
                                out.v[k] = x.v[i] * y.v[j] - x.v[j] * y.v[i];
                                out.e[k] = std::fabs(x.v[i]) * y.e[j] + std::fabs(y.v[j]) * x.e[i] + std::fabs(x.v[j]) * y.e[i] +
                                           std::fabs(y.v[i]) * x.e[j] +
                                           2 * kEps * (std::fabs(x.v[i] * y.v[j]) + std::fabs(x.v[j] * y.v[i]));
                            }
                            return check(env, out);
                        }};
        }
        Eval ea = a.eval;
        int n = t.size();
        return Expr{call("normalize", {a}), t, [ea, n](Env& env) {
                        Val x = ea(env), out;
                        out.type = vec(n);
                        double sum = 0, err = 0;
                        for (int k = 0; k < n; ++k) sum += static_cast<double>(x.v[k]) * x.v[k], err = std::fmax(err, x.e[k]);
                        // 0.0625 is the square of 0.25, so vectors shorter than 0.25 are rejected,
                        // as are those whose length is under 32 times their largest component
                        // error.
                        if (sum < 0.0625 || std::sqrt(sum) < 32 * err) env.reject("normalize of a short vector");
                        double l = std::sqrt(std::fmax(sum, 1e-4));
                        for (int k = 0; k < n; ++k)
                            out.v[k] = static_cast<float>(x.v[k] / l), out.e[k] = 2 * err / l + 8 * kEps;
                        return check(env, out);
                    }};
    }

    static Val matrix_val(int n) {
        Val v;
        v.type = mat(n, n);
        return v;
    }

    // A square matrix of n rows: a uniform (a 4x4 one cut to 3x3 too), a local, its
    // transpose, a product of two, one scaled, or rows put together.
    Expr matrix(int n, int depth) {
        // At depth 0 the pick is forced to 0, which leads to the stored matrices at the end and so
        // stops the recursion.
        int pick = depth > 0 ? r_.below(10) : 0;
        if (pick == 1 || pick == 2) {
            Expr a = matrix(n, depth - 1);
            Eval ea = a.eval;
            return Expr{"transpose(" + a.text + ")", mat(n, n), [ea, n](Env& env) {
                            Val x = ea(env), out = matrix_val(n);
                            for (int i = 0; i < n; ++i)
                                for (int j = 0; j < n; ++j) out.v[i * n + j] = x.v[j * n + i], out.e[i * n + j] = x.e[j * n + i];
                            return out;
                        }};
        }
        if (pick == 3) {
            Expr a = matrix(n, depth - 1), b = matrix(n, depth - 1);
            Eval ea = a.eval, eb = b.eval;
            return Expr{"mul(" + a.text + ", " + b.text + ")", mat(n, n), [ea, eb, n](Env& env) {
                            Val x = ea(env), y = eb(env), out = matrix_val(n);
                            for (int i = 0; i < n; ++i)
                                for (int j = 0; j < n; ++j) {
                                    // Row i of the first factor times column j of the second. The
                                    // sum is formed in double, so the oracle's own rounding stays
                                    // far below the bound it states.
                                    double sum = 0, err = 0, mag = 0;
                                    for (int k = 0; k < n; ++k) {
                                        sum += static_cast<double>(x.v[i * n + k]) * y.v[k * n + j];
                                        err += std::fabs(x.v[i * n + k]) * y.e[k * n + j] + std::fabs(y.v[k * n + j]) * x.e[i * n + k];
                                        mag += std::fabs(static_cast<double>(x.v[i * n + k]) * y.v[k * n + j]);
                                    }
                                    out.v[i * n + j] = static_cast<float>(sum), out.e[i * n + j] = err + 2 * n * kEps * mag;
                                }
                            return check(env, out);
                        }};
        }
        if (pick == 4) {
            Expr a = matrix(n, depth - 1), f = expr(vec(1), depth - 1);
            Eval ea = a.eval, ef = f.eval;
            return Expr{"(" + a.text + " * " + f.text + ")", mat(n, n), [ea, ef, n](Env& env) {
                            Val x = ea(env), y = ef(env), out = matrix_val(n);
                            for (int k = 0; k < n * n; ++k)
                                out.v[k] = x.v[k] * y.v[0],
                                out.e[k] = std::fabs(x.v[k]) * y.e[0] + std::fabs(y.v[0]) * x.e[k] + kEps * std::fabs(out.v[k]);
                            return check(env, out);
                        }};
        }
        if (pick == 5) {
            std::vector<Expr> rows;
            // Every row has exactly n components, so the constructor receives n * n values in the
            // row order in which they are stored.
            for (int i = 0; i < n; ++i) rows.push_back(expr(vec(n), depth - 1));
            std::vector<Eval> evals;
            for (const Expr& r : rows) evals.push_back(r.eval);
            return Expr{call(type_name(mat(n, n)), rows), mat(n, n), [evals, n](Env& env) {
                            Val out = matrix_val(n);
                            for (int i = 0; i < n; ++i) {
                                Val r = evals[i](env);
                                for (int j = 0; j < n; ++j) out.v[i * n + j] = r.v[j], out.e[i * n + j] = r.e[j];
                            }
                            return out;
                        }};
        }
        // The list cannot be empty: both uniform matrices qualify for n = 3 and gWorld for n = 4.
        // Inside a helper only slots below base_slots_ count, because main's local matrices are
        // not visible there.
        std::vector<Var> choices;
        for (const Var& v : matrices_)
            if ((v.type.rows == n || (n == 3 && v.type.rows == 4)) && (!in_helper_ || v.slot < base_slots_)) choices.push_back(v);
        const Var m = choices[r_.below(static_cast<int>(choices.size()))];
        const int s = m.slot, cols = m.type.cols;
        std::string text = m.type.rows == n ? m.name : "(float3x3)" + m.name;
        return Expr{text, mat(n, n), [s, cols, n](Env& env) {
                        const Val& a = env.slots[s];
                        Val out = matrix_val(n);
                        // The source is stepped by its own column count and the result by n.
                        // Cutting a 4x4 to 3x3 takes row 1, column 2 from place 6 and puts it in
                        // place 5.
                        for (int i = 0; i < n; ++i)
                            for (int j = 0; j < n; ++j) out.v[i * n + j] = a.v[i * cols + j], out.e[i * n + j] = a.e[i * cols + j];
                        return out;
                    }};
    }

    // mul of a vector and a matrix in either order.
    Expr multiply(Type t, int depth) {
        // n must be 3 or 4, as there are no stored matrices of other sizes. expr() sees to that.
        const int n = t.size();
        bool vec_first = r_.chance(50);
        Expr v = expr(t, depth - 1), m = matrix(n, depth - 1);
        Eval ev = v.eval, em = m.eval;
        std::string text = vec_first ? "mul(" + v.text + ", " + m.text + ")" : "mul(" + m.text + ", " + v.text + ")";
        return Expr{text, t, [ev, em, n, vec_first](Env& env) {
                        Val x = ev(env), a = em(env), out;
                        out.type = vec(n);
                        for (int j = 0; j < n; ++j) {
                            double sum = 0, err = 0, mag = 0;
                            for (int i = 0; i < n; ++i) {
                                // For n = 3, i = 1 and j = 2 the place is 5, row 1 column 2, when
                                // the vector comes first, and 7, row 2 column 1, when the matrix
                                // does. Mixing these up would amount to a transpose.
                                int at = vec_first ? i * n + j : j * n + i;  // v sums over rows, or over columns
                                float mv = a.v[at];
                                sum += static_cast<double>(x.v[i]) * mv;
                                err += std::fabs(mv) * x.e[i] + std::fabs(x.v[i]) * a.e[at];
                                mag += std::fabs(static_cast<double>(x.v[i]) * mv);
                            }
                            out.v[j] = static_cast<float>(sum), out.e[j] = err + 2 * n * kEps * mag;
                        }
                        return check(env, out);
                    }};
    }

    Expr constructor(Type t, int depth) {
        const int n = t.size();
        std::vector<Expr> parts;
        int left = n;
        while (left > 0) {
            // The first part is at most n - 1 long, so there are always two or more parts. With n
            // = 1 the range would be empty and the remainder undefined, so scalars must not come
            // here.
            int k = 1 + r_.below(left == n ? n - 1 : left);
            parts.push_back(expr(vec(k), depth - 1));
            left -= k;
        }
        std::vector<Eval> evals;
        for (const Expr& p : parts) evals.push_back(p.eval);
        return Expr{call(type_name(t), parts), t, [evals, t](Env& env) {
                        Val out;
                        out.type = t;
                        int at = 0;
                        for (const Eval& ev : evals) {
                            Val v = ev(env);
                            for (int k = 0; k < v.type.size(); ++k, ++at) out.v[at] = v.v[k], out.e[at] = v.e[k];
                        }
                        return out;
                    }};
    }

    Expr sample(Type t, int depth) {
        // The text names gBase, which is declared for pixel programs only; expr() calls this only
        // for those.
        Expr c = expr(vec(2), depth - 1);
        Eval ec = c.eval;
        Expr s{"tex2D(gBase, " + c.text + ")", vec(4), [ec](Env& env) {
                   Val x = ec(env), out;
                   out.type = vec(4);
                   // The same function answers the interpreter's texture reads in check(), so both
                   // sides see one texture.
                   texel(x.v, out.v);
                   double e = std::fmax(x.e[0], x.e[1]);
                   for (int k = 0; k < 4; ++k) out.e[k] = e + 2 * kEps * (1 + std::fabs(x.v[0]) + std::fabs(x.v[1]));
                   return out;
               }};
        return t.size() == 4 ? s : swizzle(s, random_swizzle(4, t.size()));
    }

    Expr select(Type t, int depth) {
        const int n = t.size();
        // For a vector either each component has its own condition or one scalar condition decides
        // for all of them.
        bool per_component = n > 1 && r_.chance(50);
        Expr c = condition(per_component ? n : 1, depth - 1);
        if (r_.chance(20)) {
            // a bool read as a number: 1 or 0
            Eval ec = c.eval;
            return Expr{"((" + type_name(t) + ")" + c.text + ")", t, [ec, n](Env& env) {
                            Val cv = ec(env), out;
                            out.type = vec(n);
                            for (int k = 0; k < n; ++k) out.v[k] = comp(cv, k) != 0 ? 1.0f : 0.0f;
                            return out;
                        }};
        }
        Expr a = expr(t, depth - 1), b = expr(t, depth - 1);
        Eval ec = c.eval, ea = a.eval, eb = b.eval;
        return Expr{"(" + c.text + " ? " + a.text + " : " + b.text + ")", t, [ec, ea, eb, n](Env& env) {
                        // Both sides are evaluated whatever the condition says, so an
                        // ill-conditioned point on the side not chosen rejects the program too.
                        Val cv = ec(env), x = ea(env), y = eb(env), out;
                        out.type = vec(n);
                        for (int k = 0; k < n; ++k) {
                            bool pick = comp(cv, k) != 0;
                            out.v[k] = pick ? comp(x, k) : comp(y, k);
                            out.e[k] = pick ? comp_err(x, k) : comp_err(y, k);
                        }
                        return out;
                    }};
    }

    // A bool of n components: comparisons, combined with && || ! and reduced with any/all.
    Expr condition(int n, int depth) {
        // Branches that nest conditions need depth left, apart from any and all below. Everything
        // else falls through to a comparison, which ends the nesting.
        int pick = r_.below(10);
        if (depth > 0 && pick < 2) {
            Expr a = condition(n, depth - 1), b = condition(n, depth - 1);
            bool conj = pick == 0;
            // Both operands are evaluated, with no short cut when the first one settles the
            // answer, so either can reject the program.
            return map("(" + a.text + (conj ? " && " : " || ") + b.text + ")", bvec(n), {a, b},
                       [conj](Env&, const float* x, const double*, float& out, double& err) {
                           out = conj ? (x[0] != 0 && x[1] != 0) : (x[0] != 0 || x[1] != 0);
                           err = 0;
                       });
        }
        if (depth > 0 && pick == 2) {
            Expr a = condition(n, depth - 1);
            return map("!" + a.text, bvec(n), {a}, [](Env&, const float* x, const double*, float& out, double& err) {
                out = x[0] == 0;
                err = 0;
            });
        }
        // This branch needs no depth test: it builds a condition of two to four components, which
        // cannot come here again.
        if (n == 1 && pick == 3) {
            int m = 2 + r_.below(3);
            bool all = r_.chance(50);
            Expr a = condition(m, depth - 1);
            Eval ea = a.eval;
            return Expr{std::string(all ? "all(" : "any(") + a.text + ")", bvec(1), [ea, all, m](Env& env) {
                            Val v = ea(env), out;
                            out.type = bvec(1);
                            bool r = all;
                            for (int k = 0; k < m; ++k) r = all ? r && v.v[k] != 0 : r || v.v[k] != 0;
                            out.v[0] = r;
                            return out;
                        }};
        }
        Type operand_type = n > 1 && r_.chance(20) ? vec(1) : vec(n);
        Expr a = expr(vec(n), depth - 1), b = expr(operand_type, depth - 1);
        int op = r_.below(4);
        static const char* names[] = {" < ", " > ", " <= ", " >= "};
        return map("(" + a.text + names[op] + b.text + ")", bvec(n), {a, b},
                   [op](Env& env, const float* x, const double* e, float& out, double& err) {
                       // The distance is measured against the errors of both operands and the
                       // rounding of their difference, since the compiler may compare by
                       // subtracting and testing the sign.
                       if (close_to_edge(x[0] - x[1], e[0] + e[1] + kEps * (std::fabs(x[0]) + std::fabs(x[1]))))
                           env.reject("a comparison of near values");
                       out = op == 0 ? x[0] < x[1] : op == 1 ? x[0] > x[1] : op == 2 ? x[0] <= x[1] : x[0] >= x[1];
                       err = 0;
                   });
    }

    Expr expr(Type t, int depth) {
        // Each step down passes a smaller depth, so the recursion ends in leaf(). The extra chance
        // of 15 percent gives trees of uneven shape.
        if (depth <= 0 || r_.chance(15)) return leaf(t);
        const int n = t.size();
        // Scalars draw from ten cases and vectors from eleven, so the default case, a constructor,
        // is reached by vectors only.
        switch (r_.below(n == 1 ? 10 : 11)) {
        case 0:
        case 1: return arithmetic(t, depth);
        case 2: return unary_intrinsic(t, depth);
        case 3: return binary_intrinsic(t, depth);
        case 4: return ternary_intrinsic(t, depth);
        case 5: return select(t, depth);
        case 6: {
            // a swizzle of a longer value
            int from = n + r_.below(5 - n);
            if (from == 1) return leaf(t);
            return swizzle(expr(vec(from), depth - 1), random_swizzle(from, n));
        }
        case 7: return n == 1 ? reduction(depth) : normalize_or_cross(t, depth);
        // mul needs a matrix of three or four rows, so shorter vectors get plain arithmetic
        // instead.
        case 8: return n >= 3 ? multiply(t, depth) : arithmetic(t, depth);
        case 9:
            if (ps_ && r_.chance(40)) return sample(t, depth);
            return n == 1 ? reduction(depth) : constructor(t, depth);
        default: return constructor(t, depth);
        }
    }

    std::string indent(int level) const { return std::string(4 * level, ' '); }

    // stmt = decl | assign | masked-assign | compound-assign | if | for | call
    std::string statement(std::vector<Stmt>& out, int level, int nest) {
        // Picks 0 to 2 declare, 8 writes into a local matrix, 9 is an if, 10 a loop, and 11 a
        // helper call or a local matrix. A pick whose conditions do not hold falls through to the
        // assignment at the end.
        int pick = r_.below(12);
        // With nothing to assign to, the picks meant for assignments declare a variable instead.
        bool no_targets = true;
        for (int n = 1; n <= 4; ++n) no_targets = no_targets && visible(vec(n), true).empty();
        if (pick < 3 || (no_targets && pick < 9)) {
            Type t = vec(1 + r_.below(4));
            // Some initialisers are longer than the variable, which tests implicit truncation: a
            // float2 may start from a float3 or float4.
            bool trunc = t.size() < 4 && r_.chance(15);
            Expr e = expr(trunc ? vec(t.size() + 1 + r_.below(4 - t.size())) : t, 3);
            std::string name = "v" + std::to_string(names_++);
            int s = local_slot();
            out.push_back([e, s, t](Env& env) {
                Val v = e.eval(env);
                // Changing the type is the whole truncation, because later readers look at no more
                // than type.size() components.
                v.type = t;
                env.slots[s] = v;
            });
            // Entered after the initialiser was built, so the variable cannot appear in its own
            // first value.
            scopes_.back().push_back(Var{name, t, s, true});
            return indent(level) + type_name(t) + " " + name + " = " + e.text + ";\n";
        }
        if (pick == 9 && nest > 0) {
            Expr c = condition(1, 2);
            std::vector<Stmt> then_body, else_body;
            std::string text = indent(level) + "if (" + c.text + ")\n" + indent(level) + "{\n";
            // The allowance falls by one per level, so at 0 neither an if nor a loop can be
            // opened.
            text += block(then_body, level + 1, nest - 1);
            text += indent(level) + "}\n";
            bool has_else = r_.chance(50);
            if (has_else) text += indent(level) + "else\n" + indent(level) + "{\n" + block(else_body, level + 1, nest - 1) + indent(level) + "}\n";
            Eval ec = c.eval;
            out.push_back([ec, then_body, else_body](Env& env) {
                bool taken = ec(env).v[0] != 0;
                // Without branches both sides run and a select keeps one, so the side not
                // taken must be well conditioned too: an infinity there poisons the blend.
                Env other = env;
                // The side not taken runs on a copy of the slots, so its assignments do not reach
                // the real state; only a rejection is carried over.
                for (const Stmt& s : taken ? else_body : then_body) s(other);
                if (other.bad) env.reject(other.why + " on the side not taken");
                for (const Stmt& s : taken ? then_body : else_body) s(env);
            });
            return text;
        }
        // Calls are made from main's code only, so helpers cannot call one another or themselves.
        if (pick == 11 && !in_helper_ && r_.chance(70)) return call_statement(out, level);
        // Local matrices are declared only at the top level of main. matrices_ has no scopes, so
        // one declared in a block would still be offered after the block had ended.
        if (pick == 11 && !in_helper_ && scopes_.size() == 1) {
            int n = 3 + r_.below(2);
            Expr e = matrix(n, 2);
            std::string name = "m" + std::to_string(names_++);
            int s = local_slot();
            Eval ev = e.eval;
            out.push_back([ev, s](Env& env) { env.slots[s] = ev(env); });
            matrices_.push_back(Var{name, mat(n, n), s, true});
            return indent(level) + type_name(mat(n, n)) + " " + name + " = " + e.text + ";\n";
        }
        // The first two entries are the uniform matrices, which cannot be assigned, so the choice
        // starts at 2.
        if (pick == 8 && !in_helper_ && matrices_.size() > 2) {
            // a row or an element of a local matrix
            const Var m = matrices_[2 + r_.below(static_cast<int>(matrices_.size()) - 2)];
            const int n = m.type.rows, row = r_.below(n), s = m.slot;
            const bool element = r_.chance(40);
            const int col = r_.below(n);
            Expr e = expr(element ? vec(1) : vec(n), 2);
            Eval ev = e.eval;
            out.push_back([ev, s, n, row, col, element](Env& env) {
                Val x = ev(env);
                Val& d = env.slots[s];
                for (int k = 0; k < (element ? 1 : n); ++k)
                    d.v[row * n + (element ? col : k)] = comp(x, k), d.e[row * n + (element ? col : k)] = comp_err(x, k);
            });
            std::string lhs = element ? m.name + "._m" + std::to_string(row) + std::to_string(col) : m.name + "[" + std::to_string(row) + "]";
            return indent(level) + lhs + " = " + e.text + ";\n";
        }
        if (pick == 10 && nest > 0) {
            // The counter starts at 0 to 2 and makes one to four passes. Both ends are literals,
            // so the number of passes is known at compile time and the loop can be unrolled.
            int first = r_.below(3), count = 1 + r_.below(4);
            std::string var = "i" + std::to_string(names_++);
            int s = local_slot();
            // The three lists move together and cover the body only. The counter is not put in
            // scopes_, so the body can read it through leaf() but not assign it.
            loop_vars_.push_back(var);
            loop_slots_.push_back(s);
            loop_ends_.push_back(first + count);
            std::vector<Stmt> body;
            std::string text = indent(level) + "for (int " + var + " = " + std::to_string(first) + "; " + var + " < " +
                               std::to_string(first + count) + "; " + var + "++)\n" + indent(level) + "{\n";
            text += block(body, level + 1, nest - 1);
            text += indent(level) + "}\n";
            loop_vars_.pop_back();
            loop_slots_.pop_back();
            loop_ends_.pop_back();
            out.push_back([body, s, first, count](Env& env) {
                for (int i = first; i < first + count && !env.bad; ++i) {
                    // A fresh scalar with zero error for each pass. The body's locals use the same
                    // slots again and are set anew by their declarations.
                    env.slots[s] = Val{};
                    env.slots[s].v[0] = static_cast<float>(i);
                    for (const Stmt& st : body) st(env);
                }
            });
            return text;
        }
        // an assignment to a local: whole, through a write mask, or compound
        std::vector<Var> targets;
        for (int n = 1; n <= 4; ++n)
            for (const Var& v : visible(vec(n), true)) targets.push_back(v);
        // This happens when a pick of 9 to 11 could not be used and no local exists yet. The
        // statement is then empty in both text and action.
        if (targets.empty()) return "";
        const Var v = targets[r_.below(static_cast<int>(targets.size()))];
        const int size = v.type.size();
        std::vector<int> mask;
        if (size > 1 && r_.chance(40)) {
            std::vector<int> all{0, 1, 2, 3};
            all.resize(size);
            // A shuffle, of which the first few entries are kept, so no component occurs twice in
            // the mask, as HLSL demands. The order is free: with v.zx the first value goes to z
            // and the second to x.
            for (int k = size - 1; k > 0; --k) std::swap(all[k], all[r_.below(k + 1)]);
            all.resize(1 + r_.below(size));
            mask = all;
        }
        const int n = mask.empty() ? size : static_cast<int>(mask.size());
        int op = r_.below(7);  // 0..2: =, 3: +=, 4: *=, 5: -=, 6: /=
        Type rhs = n > 1 && r_.chance(15) ? vec(1) : n < 4 && r_.chance(10) ? vec(n + 1 + r_.below(4 - n)) : vec(n);
        Expr e = op == 6 ? divisor(rhs, 2) : expr(rhs, 3);
        static const char* ops[] = {" = ", " = ", " = ", " += ", " *= ", " -= ", " /= "};
        std::string lhs = v.name + (mask.empty() ? "" : "." + swizzle_text(mask));
        int s = v.slot;
        Eval ev = e.eval;
        out.push_back([ev, s, mask, n, op](Env& env) {
            // The right side is a complete copy before the first write, so v.yx = v.xy swaps the
            // two components instead of spreading one of them.
            Val x = ev(env);
            Val& d = env.slots[s];
            for (int k = 0; k < n; ++k) {
                int at = mask.empty() ? k : mask[k];
                float y = comp(x, k);
                double ye = comp_err(x, k);
                if (op == 3 || op == 5) {
                    ye += d.e[at] + kEps * (std::fabs(d.v[at]) + std::fabs(y));
                    y = op == 3 ? d.v[at] + y : d.v[at] - y;
                } else if (op == 6) {
                    if (std::fabs(y) < 0.25 || std::fabs(y) < 32 * ye) env.reject("a division by near zero");
                    float q = d.v[at] / y;
                    // The order counts: the quotient is taken first, then the error from the old
                    // divisor and the old errors, and only then is y replaced. The multiplication
                    // below follows the same rule.
                    ye = (d.e[at] + std::fabs(q) * ye) / std::fabs(y) * 1.1 + 2 * kEps * std::fabs(q);
                    y = q;
                } else if (op == 4) {
                    ye = std::fabs(d.v[at]) * ye + std::fabs(y) * d.e[at] + ye * d.e[at] + kEps * std::fabs(d.v[at] * y);
                    y = d.v[at] * y;
                }
                d.v[at] = y, d.e[at] = ye;
            }
            // Called for its rejections alone; the value it returns is not needed.
            check(env, d);
        });
        return indent(level) + lhs + ops[op] + e.text + ";\n";
    }

    std::vector<Var> writable_locals() const {
        std::vector<Var> all;
        for (int n = 1; n <= 4; ++n)
            for (const Var& v : visible(vec(n), true)) all.push_back(v);
        return all;
    }

    // call = [decl] target "=" name "(" in-args [, out-arg] [, inout-arg] ")" ";" with a helper
    // made for it: in parameters it may change, an out parameter it sets first, an inout one.
    std::string call_statement(std::vector<Stmt>& out, int level) {
        // out_arg and inout_arg point into this list, so it must not change while they are in use.
        std::vector<Var> locals = writable_locals();
        const Var* out_arg = !locals.empty() && r_.chance(60) ? &locals[r_.below(static_cast<int>(locals.size()))] : nullptr;
        const Var* inout_arg = !locals.empty() && r_.chance(50) ? &locals[r_.below(static_cast<int>(locals.size()))] : nullptr;
        // One variable passed to both parameters would end up with whichever is copied back last,
        // so the inout argument is dropped.
        if (inout_arg && out_arg && inout_arg->slot == out_arg->slot) inout_arg = nullptr;
        const Type ret = vec(1 + r_.below(4));
        const std::string name = "shade" + std::to_string(helper_count_++);

        // The helper is generated with a view of its own: uniforms, its parameters and its locals.
        // The caller's view is put back before the arguments are built. Slot and name counters are
        // shared on purpose, so nothing collides.
        auto saved_reads = reads_;
        auto saved_scopes = scopes_;
        auto saved_loops = loop_vars_;
        auto saved_loop_slots = loop_slots_;
        auto saved_loop_ends = loop_ends_;
        reads_ = globals_;
        scopes_.assign(1, {});
        loop_vars_.clear();
        loop_slots_.clear();
        loop_ends_.clear();
        in_helper_ = true;

        std::string params, text;
        std::vector<Stmt> body;
        std::vector<std::pair<Type, int>> ins;
        int count = 1 + r_.below(2);
        for (int k = 0; k < count; ++k) {
            Type t = vec(1 + r_.below(4));
            int s = local_slot();
            std::string pname = "p" + std::to_string(names_++);
            params += (k ? ", " : "") + type_name(t) + " " + pname;
            scopes_.back().push_back(Var{pname, t, s, true});
            ins.push_back({t, s});
        }
        int inout_slot = -1, out_slot = -1;
        if (inout_arg) {
            inout_slot = local_slot();
            std::string pname = "p" + std::to_string(names_++);
            params += ", inout " + type_name(inout_arg->type) + " " + pname;
            scopes_.back().push_back(Var{pname, inout_arg->type, inout_slot, true});
        }
        if (out_arg) {
            out_slot = local_slot();
            std::string pname = "p" + std::to_string(names_++);
            params += ", out " + type_name(out_arg->type) + " " + pname;
            // Built before the parameter enters the scope, so its first value cannot read it. This
            // is also the first statement of the body, so later ones find it set.
            Expr e = expr(out_arg->type, 2);
            text += "    " + pname + " = " + e.text + ";\n";
            Eval ev = e.eval;
            Type t = out_arg->type;
            body.push_back([ev, out_slot, t](Env& env) {
                Val v = ev(env);
                v.type = t;
                env.slots[out_slot] = v;
            });
            scopes_.back().push_back(Var{pname, out_arg->type, out_slot, true});
        }
        int statements = 1 + r_.below(3);
        for (int k = 0; k < statements; ++k) text += statement(body, 1, 1);
        Expr result = expr(ret, 3);
        text += "    return " + result.text + ";\n";
        // Appended only when complete, which keeps each definition whole and ahead of main.
        helpers_ += "\n" + type_name(ret) + " " + name + "(" + params + ")\n{\n" + text + "}\n";

        reads_ = saved_reads;
        scopes_ = saved_scopes;
        loop_vars_ = saved_loops;
        loop_slots_ = saved_loop_slots;
        loop_ends_ = saved_loop_ends;
        in_helper_ = false;

        std::vector<Expr> args;
        // An argument may be a scalar that the parameter repeats, or a longer vector it cuts.
        for (const auto& [t, s] : ins) args.push_back(expr(t.size() > 1 && r_.chance(15) ? vec(1) : operand(t.size(), true), 2));
        // The arguments must follow the order in which the parameters were written: the inputs,
        // then inout, then out.
        std::string call_text = name + "(";
        for (size_t k = 0; k < args.size(); ++k) call_text += (k ? ", " : "") + args[k].text;
        if (inout_arg) call_text += ", " + inout_arg->name;
        if (out_arg) call_text += ", " + out_arg->name;
        call_text += ")";

        // The variables passed as inout or out are not used for the result, since the final value
        // would then depend on whether the return value or the copy back is stored last.
        std::vector<Var> targets;
        for (const Var& v : visible(ret, true))
            if ((!out_arg || v.slot != out_arg->slot) && (!inout_arg || v.slot != inout_arg->slot)) targets.push_back(v);
        std::string line;
        int target;
        if (targets.empty() || r_.chance(40)) {
            std::string vname = "v" + std::to_string(names_++);
            target = local_slot();
            line = indent(level) + type_name(ret) + " " + vname + " = " + call_text + ";\n";
            scopes_.back().push_back(Var{vname, ret, target, true});
        } else {
            const Var& v = targets[r_.below(static_cast<int>(targets.size()))];
            target = v.slot;
            line = indent(level) + v.name + " = " + call_text + ";\n";
        }
        std::vector<Eval> arg_evals;
        for (const Expr& a : args) arg_evals.push_back(a.eval);
        std::vector<int> in_slots;
        for (const auto& [t, s] : ins) in_slots.push_back(s);
        // Kept as plain slot numbers, because the closure outlives the list that the two pointers
        // refer to.
        const int out_to = out_arg ? out_arg->slot : -1, inout_to = inout_arg ? inout_arg->slot : -1;
        Eval ev_result = result.eval;
        std::vector<Type> in_types;
        for (const auto& [t, s] : ins) in_types.push_back(t);
        // Runs the call as HLSL defines it: arguments are copied in, the body works on the copies,
        // and inout and out values are copied back at the end. Changes to a plain input parameter
        // therefore do not reach the caller.
        out.push_back([=](Env& env) {
            std::vector<Val> values;
            // All arguments are evaluated before any parameter is set, so none can see a slot
            // already overwritten for this call.
            for (const Eval& a : arg_evals) values.push_back(a(env));
            for (size_t k = 0; k < values.size(); ++k) {
                Val v;
                v.type = in_types[k];
                for (int c = 0; c < in_types[k].size(); ++c) v.v[c] = comp(values[k], c), v.e[c] = comp_err(values[k], c);
                env.slots[in_slots[k]] = v;
            }
            if (inout_slot >= 0) env.slots[inout_slot] = env.slots[inout_to];
            for (const Stmt& s : body) s(env);
            // The return expression is evaluated on the parameters as the body left them, and is
            // converted to the return type just before it is stored.
            Val r = ev_result(env);
            if (inout_slot >= 0) env.slots[inout_to] = env.slots[inout_slot];
            if (out_slot >= 0) env.slots[out_to] = env.slots[out_slot];
            Val v;
            v.type = ret;
            for (int c = 0; c < ret.size(); ++c) v.v[c] = comp(r, c), v.e[c] = comp_err(r, c);
            env.slots[target] = v;
        });
        return line;
    }

    // The scope is closed after one to three statements, so nothing later can name the block's
    // locals.
    std::string block(std::vector<Stmt>& out, int level, int nest) {
        scopes_.emplace_back();
        std::string text;
        int count = 1 + r_.below(3);
        for (int i = 0; i < count; ++i) text += statement(out, level, nest);
        scopes_.pop_back();
        return text;
    }
};

}  // namespace detail

// The program of `seed` for ps_2_0 (pixel) or vs_2_0.
inline Program generate(uint64_t seed, bool pixel) { return detail::Generator(seed, pixel).run(); }

// Unusable means that the oracle has no answer and nothing was compiled. OutOfResources means that
// a valid program is too large for the profile, which the generator does not prevent. Refused is
// any other compile error on a program meant to be valid.
enum class Verdict { Match, Unusable, OutOfResources, Refused, Mismatch };

// The text explains a refusal, a resource limit or a mismatch, and is empty for the other
// verdicts.
struct Report {
    Verdict verdict = Verdict::Unusable;
    std::string text;
};

inline std::string show_listing(const std::vector<uint32_t>& code) {
    std::string text, why;
    sm2::disassemble(code.data(), code.size() * 4, &text, &why);
    return text;
}

// Compiles the program, runs it in the interpreter and compares its outputs with the oracle's.
inline Report check(const Program& p, uint32_t flags = 0) {
    Report rep;
    if (!p.usable) return rep;
    hlsl::Options o;
    o.profile = p.profile;
    o.flags = flags;
    hlsl::Result res = hlsl::compile(p.source, "oracle.hlsl", o);
    if (!res.ok) {
        const std::string& m = res.messages;
        // Told apart by error codes and by words in the messages, so a new limit needs a message
        // that one of these finds, or it will count as a refusal.
        bool resources = m.find("X5608") != std::string::npos || m.find("X5609") != std::string::npos ||
                         m.find("X4521") != std::string::npos || m.find("X4550") != std::string::npos ||
                         m.find("X4500") != std::string::npos ||
                         m.find("temporar") != std::string::npos || m.find("slots") != std::string::npos ||
                         m.find("registers") != std::string::npos;
        rep.verdict = resources ? Verdict::OutOfResources : Verdict::Refused;
        rep.text = m;
        return rep;
    }
    sm2::Program prog;
    sm2::ConstantTable table;
    std::string why;
    const uint32_t* data = nullptr;
    size_t bytes = 0;
    // The steps depend on one another and stop at the first failure: the code is checked and
    // decoded, its constant table located, then read.
    if (sm2::validate(res.code.data(), res.code.size() * 4, &why, &prog) != S_OK ||
        !sm2::find_constant_table(res.code.data(), res.code.size() * 4, &data, &bytes) ||
        !sm2::read_constant_table(data, bytes, &table, &why)) {
        rep.verdict = Verdict::Mismatch;
        rep.text = "the compiled program does not load: " + why;
        return rep;
    }
    sm2::Inputs in;
    for (const Uniform& u : p.uniforms)
        for (const sm2::ConstantInfo& c : table.constants) {
            // Uniforms are matched by name. One that has no entry in the table is not loaded
            // anywhere.
            if (c.name != u.name || c.set != sm2::RegisterSet::Float4) continue;
            const sm2::TypeInfo& ty = c.type;
            // Registers per array element: one per column for a matrix stored by columns,
            // otherwise one per row. A vector has one row, so element 2 of gPalette lies two
            // registers after the first.
            unsigned per = ty.cls == sm2::ParamClass::MatrixColumns ? ty.columns : ty.rows;
            size_t i = 0;
            for (unsigned e = 0; e < ty.elements; ++e)
                for (unsigned r = 0; r < ty.rows; ++r)
                    for (unsigned col = 0; col < ty.columns && i < u.values.size(); ++col, ++i) {
                        unsigned reg = c.index + e * per;
                        bool columns = ty.cls == sm2::ParamClass::MatrixColumns;
                        reg += columns ? col : r;
                        // For a matrix stored by columns, row 1 column 2 goes to component 1 of
                        // the register 2 after the start; stored by rows, it would be component 2
                        // of register 1. Registers past the count in the table are not filled, as
                        // they may belong to another constant.
                        if (reg < c.index + c.count && reg < 256) in.c[reg][columns ? r : col] = u.values[i];
                    }
        }
    for (const sm2::Instruction& ins : prog.instructions) {
        // The declarations tell which register carries which input. A vertex program names usage
        // and index there; in a pixel program the register type and number say it, v for colours
        // and t for texture coordinates.
        if (ins.op != sm2::Opcode::Dcl) continue;
        for (const Input& x : p.inputs) {
            bool match = false;
            if (ins.dst.reg.type == sm2::RegType::Input && prog.version.is_vertex())
                match = ins.decl.usage == x.usage && ins.decl.usage_index == static_cast<unsigned>(x.index);
            else if (ins.dst.reg.type == sm2::RegType::Input)
                match = x.usage == sm2::DeclUsage::Color && ins.dst.reg.index == static_cast<unsigned>(x.index);
            else if (ins.dst.reg.type == sm2::RegType::Texture)
                match = x.usage == sm2::DeclUsage::Texcoord && ins.dst.reg.index == static_cast<unsigned>(x.index);
            if (!match) continue;
            sm2::Vec4& v = ins.dst.reg.type == sm2::RegType::Texture ? in.t[ins.dst.reg.index] : in.v[ins.dst.reg.index];
            for (int k = 0; k < 4; ++k) v[k] = x.v[k];
        }
    }
    // Ignores the sampler number and type, as the programs have a single 2D texture.
    in.sample = [](uint32_t, sm2::TextureType, const sm2::Vec4& c, float) {
        float x[2] = {c[0], c[1]}, v[4];
        texel(x, v);
        return sm2::Vec4{{v[0], v[1], v[2], v[3]}};
    };
    sm2::Outputs out;
    if (!sm2::execute(prog, in, &out, &why)) {
        rep.verdict = Verdict::Mismatch;
        rep.text = "the compiled program does not run: " + why;
        return rep;
    }
    for (const Output& o : p.outputs) {
        // Stays null when the register was not written, which is reported as a mismatch of its own
        // instead of comparing an unset value.
        const sm2::Vec4* got = nullptr;
        std::string name;
        switch (o.kind) {
        case OutKind::Position: got = out.written_pos ? &out.pos : nullptr, name = "oPos"; break;
        case OutKind::Texcoord:
            got = out.written_t & (1u << o.index) ? &out.t[o.index] : nullptr, name = "oT" + std::to_string(o.index);
            break;
        case OutKind::Color:
            got = out.written_color & (1u << o.index) ? &out.color[o.index] : nullptr, name = "oC" + std::to_string(o.index);
            break;
        }
        if (!got) {
            rep.verdict = Verdict::Mismatch;
            rep.text = name + " is not written";
            return rep;
        }
        for (int k = 0; k < o.size; ++k) {
            float want = o.want[k], g = (*got)[k];
            // For a wanted 0.5 with an error bound of 1e-6 this is 1e-4 + 3.2e-5 = 1.32e-4. Below
            // a size of 1 the first part no longer shrinks with the value.
            double tol = 1e-4 * std::fmax(1.0, std::fabs(want)) + 32 * o.err[k];
            // Written as a negated <= so that a NaN, for which every such comparison is false,
            // counts as a mismatch.
            if (!(std::fabs(static_cast<double>(g) - want) <= tol)) {
                char b[160];
                std::snprintf(b, sizeof b, "%s.%c: got %.9g, want %.9g (tolerance %.3g)\n", name.c_str(), "xyzw"[k], g, want, tol);
                rep.verdict = Verdict::Mismatch;
                rep.text = b + show_listing(res.code);
                return rep;
            }
        }
    }
    rep.verdict = Verdict::Match;
    return rep;
}

}  // namespace oracle
