// The checker: resolves names, gives every expression its type, picks overloads of user
// functions and intrinsics, and makes every implicit conversion an explicit Convert node.
//
// After it, the lowering never has to ask what a conversion means: two operands of a
// component-wise operator have the same shape, an argument has its parameter's type, and an
// assignment's right side has the type of its left.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "compiler.h"

namespace hlsl {

const char* const intrinsic_names[] = {
#define X(name) #name,
#include "intrinsics.inc"
#undef X
};

namespace {

using Slot = std::unique_ptr<Expr>;

class Checker {
public:
    Checker(Program& p, Diagnostics& d, bool compatibility) : prog_(p), diag_(d), compatibility_(compatibility) {}
    Function* run(const std::string& entry);
    // To be called before run(), which picks the profile's registers as its first step.
    void set_profile(Profile p) { profile_ = p; }

private:
    Program& prog_;
    Diagnostics& diag_;
    // When set, expr() lets shader code write to non-static globals, provided they consist of
    // numbers throughout.
    bool compatibility_;
    // Innermost scope last. run() pushes the global scope at the bottom and leaves it there; the
    // other pushes are paired with a pop, so back() is the scope that declare() fills.
    std::vector<std::map<std::string, Var*>> scopes_;
    bool for_init_ = false;  // declaring a for loop's own variables
    // Overloads by name, one entry for each distinct parameter list. run() first enters each name
    // with an empty list, so a name can be present and still have nothing to call.
    std::map<std::string, std::vector<Function*>> functions_;
    // Set only while function() runs; return statements read it for the result type and the name.
    Function* current_ = nullptr;
    // Depth of loop bodies around the current statement. It counts apart from switches_ because
    // break is accepted in either, while continue needs a loop.
    int loops_ = 0;
    int switches_ = 0;
    Profile profile_ = Profile::Vertex;

    // Searches from the innermost scope outwards, so an inner declaration hides an outer one of
    // the same name. Null when no scope has it.
    Var* lookup(const std::string& name) {
        for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s) {
            auto it = s->find(name);
            if (it != s->end()) return it->second;
        }
        return nullptr;
    }
    void declare(Var* v);
    void function(Function* f);
    void stmt(Stmt* s);
    void switch_stmt(Stmt* s);
    void attributes(Stmt* s);
    bool constant(const Expr* e, double* v) const;
    bool implicit_size(Var* v);
    void profile_registers(Var* v);
    void var_init(Var* v);
    void init_list(Expr* e, const Type& t);
    void expr(Slot& e);
    void convert(Slot& e, const Type& to, bool explicit_cast = false);
    bool convertible(const Type& from, const Type& to, bool explicit_cast, bool* truncates) const;
    Type common(const Type& a, const Type& b, Pos pos, bool* ok);
    Type common_shape(const Type& a, const Type& b, Pos pos, bool* ok);
    void binary(Slot& e);
    void assign(Slot& e);
    void member(Slot& e);
    void index(Slot& e);
    void call(Slot& e);
    void construct(Slot& e);
    bool intrinsic(Slot& e, int id);
    bool intrinsic_exact(const Expr* e, int id);
    void require_lvalue(Expr* e, const char* what);
    void condition(Slot& c, const char* statement);
    void no_match(Expr* e, bool intrinsic);
    int conversion_cost(const Type& from, const Type& to) const;
};

// Keeps the shape and changes the scalar type. The unsigned flag is cleared for anything but Int,
// so that a uint3 turned into a float3 does not carry a sign rule that only integers have.
Type with_base(Type t, Type::Base b) {
    if (b != Type::Int) t.is_unsigned = false;
    t.base = b;
    return t;
}

// Integer literals fold as 32-bit integers do, wrapping at 2^32, so that values past the
// 24 bits a float register holds exactly still come out as the reference computes them.
bool int_literal(const Expr* e) { return e->kind == Ex::Literal && e->type.base == Type::Int && e->type.scalar(); }

// An integer literal, or a constant whose value is one (static const uint M = 0xFFFFFFFF):
// its value in *v. A const global without static is not one, as the application sets it.
bool int_constant(const Expr* e, double* v) {
    if (int_literal(e)) {
        *v = e->value;
        return true;
    }
    const Var* var = e->kind == Ex::Ident ? e->var : nullptr;
    // The initializer must already be a literal. var_init() leaves one where an int literal
    // initializes an int or uint scalar, but static const int N = 2.0 holds a Convert and fails
    // here, though constant() can still evaluate it.
    if (!var || !var->is_const || (var->global && !var->is_static) || !var->init || !int_literal(var->init.get()) ||
        !(e->type.base == Type::Int && e->type.scalar()))
        return false;
    *v = var->init->value;
    return true;
}

// Goes through int64_t because converting a negative double straight to an unsigned type is
// undefined. -1 becomes 0xFFFFFFFF this way. The value must fit in 64 bits.
uint32_t bits_of(double v) { return static_cast<uint32_t>(static_cast<int64_t>(v)); }

// The inverse of bits_of() under a given signedness: 0xFFFFFFFF reads as 4294967295 when unsigned
// and as -1 when signed.
double int_value(uint32_t bits, bool is_unsigned) {
    return is_unsigned ? static_cast<double>(bits) : static_cast<double>(static_cast<int32_t>(bits));
}

// Callers pass e->type for type, a reference into the node being replaced. The new literal is
// therefore filled in completely before the assignment to e destroys the old node.
void replace_with_literal(std::unique_ptr<Expr>& e, const Type& type, double value) {
    auto lit = std::make_unique<Expr>();
    lit->kind = Ex::Literal;
    lit->pos = e->pos;
    lit->type = type;
    lit->value = value;
    e = std::move(lit);
}

// op applied to two integer literals; false when it does not fold (division by zero).
bool fold_int(const std::string& op, double x, double y, bool is_unsigned, double* out) {
    // Both operands are held as bit patterns and as sign-extended 64-bit values. Addition,
    // subtraction, multiplication and equality give the same low 32 bits for either signedness, so
    // only division, remainder and ordering have to choose.
    uint32_t a = bits_of(x), b = bits_of(y);
    int64_t sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
    auto result = [&](uint32_t bits) {
        *out = int_value(bits, is_unsigned);
        return true;
    };
    auto truth = [&](bool v) {
        *out = v ? 1 : 0;
        return true;
    };
    if (op == "+") return result(a + b);
    if (op == "-") return result(a - b);
    if (op == "*") return result(static_cast<uint32_t>(static_cast<uint64_t>(a) * b));
    if (op == "/" || op == "%") {
        // Not an error here: the caller keeps the Binary node as it stands.
        if (b == 0) return false;
        if (is_unsigned) return result(op == "/" ? a / b : a % b);
        // Dividing in 64 bits keeps -2147483648 / -1 from overflowing: the quotient 2147483648 is
        // cut back to 32 bits and reads as -2147483648 again. Signed division truncates toward
        // zero, so -7 / 2 gives -3 and -7 % 2 gives -1.
        return result(static_cast<uint32_t>(static_cast<int64_t>(op == "/" ? sa / sb : sa % sb)));
    }
    if (op == "<") return truth(is_unsigned ? a < b : sa < sb);
    if (op == ">") return truth(is_unsigned ? a > b : sa > sb);
    if (op == "<=") return truth(is_unsigned ? a <= b : sa <= sb);
    if (op == ">=") return truth(is_unsigned ? a >= b : sa >= sb);
    if (op == "==") return truth(a == b);
    if (op == "!=") return truth(a != b);
    // Any other operator, && among them, is left unfolded.
    return false;
}

bool is_numeric(const Type& t) { return t.numeric(); }

bool aggregate(const Type& t) { return t.base == Type::Struct || t.base == Type::Array; }

// Whether every component of t, flattened, is a number: what component-wise conversions need.
bool numeric_leaves(const Type& t) {
    if (t.base == Type::Array) return numeric_leaves(*t.elem);
    if (t.base == Type::Struct) {
        for (const Member& m : t.st->members)
            if (!numeric_leaves(m.type)) return false;
        // A struct without members has no component to convert, so it does not count as numeric.
        return !t.st->members.empty();
    }
    return t.numeric();
}

void Checker::declare(Var* v) {
    auto& scope = scopes_.back();
    // A for loop's own declarations belong to the scope around the loop, as they always have
    // in HLSL; a later loop's counter of the same name replaces the earlier one.
    if (for_init_ && scope.count(v->name)) {
        diag_.warning(v->pos, 3078,
                      "'" + v->name + "': loop control variable conflicts with a previous declaration in the outer "
                      "scope; most recent declaration will be used");
        scope[v->name] = v;
        return;
    }
    // Only the innermost scope is searched, so reusing a name from an outer scope is hiding, not
    // redefinition. After the error the first declaration stays in force.
    if (scope.count(v->name)) {
        diag_.error(v->pos, 3003, "redefinition of '" + v->name + "'");
        return;
    }
    scope[v->name] = v;
}

// Answers whether a conversion exists and, through truncates, whether it drops components. It
// reports nothing itself, so overload resolution can ask freely; convert() and call() turn the
// answer into messages. The cases go from the specific to the general: identical types, samplers
// and textures, aggregates, single components, then matrices and vectors, each relying on the
// earlier ones having been dealt with.
bool Checker::convertible(const Type& from, const Type& to, bool explicit_cast, bool* truncates) const {
    *truncates = false;
    if (same_type(from, to) && from.base != Type::Sampler) return true;
    // Any sampler passes for any other here. Whether its dimension suits a lookup is asked in
    // intrinsic().
    if (from.base == Type::Sampler && to.base == Type::Sampler) return true;
    if (from.base == Type::Texture && to.base == Type::Texture) return true;
    if (aggregate(from) || aggregate(to)) {
        // Arrays of one length whose elements differ only in scalar type convert as they are.
        if (from.base == Type::Array && to.base == Type::Array && from.length == to.length &&
            from.elem->size() == to.elem->size() && convertible(*from.elem, *to.elem, explicit_cast, truncates))
            return true;
        // Casts go component by component, flattened: (S)0 fills every member, and otherwise
        // the destination takes the first components of a source at least as large. A
        // matrix fills a struct or an array of exactly its size.
        if (!explicit_cast || !numeric_leaves(from) || !numeric_leaves(to)) return false;
        if (is_numeric(from) && from.comps() == 1) return true;
        if (from.mat) return from.comps() == to.size();
        // Sizes are counted in flattened components: a float[4] can be cast to a struct of three
        // floats, but that struct cannot be cast to a float[4].
        return to.size() <= from.size();
    }
    if (!is_numeric(from) || !is_numeric(to)) return false;
    // One component spreads over any numeric shape, and nothing is lost. float1 and float1x1 count
    // as single components too.
    if (from.comps() == 1) {
        *truncates = false;
        return true;
    }
    // The first component survives, as in float f = v with a float4 v, which convert() accepts
    // with a truncation warning unless it is a cast.
    if (to.comps() == 1) {
        *truncates = true;
        return true;
    }
    if (from.mat && to.mat) {
        // Each dimension is compared by itself, not the total: float4x4 to float3x3 truncates,
        // while float2x3 to float3x2 is refused although both have six components.
        if (to.rows <= from.rows && to.cols <= from.cols) {
            *truncates = to.rows < from.rows || to.cols < from.cols;
            return true;
        }
        return false;  // not even by a cast: neither dimension may grow
    }
    if (!from.mat && !to.mat) {
        if (to.cols <= from.cols) {
            *truncates = to.cols < from.cols;
            return true;
        }
        return false;
    }
    // Between a matrix and a vector: the same number of components, or a one-row matrix.
    if (from.comps() == to.comps()) return explicit_cast || from.rows == 1 || to.rows == 1 || from.cols == 1;
    // Only a cast may cut a full matrix down to a vector: (float3)m works for a float4x4 m, and
    // without the cast it falls through to the test below and fails there.
    if (from.mat && !to.mat && explicit_cast && to.cols <= from.comps()) {
        *truncates = true;
        return true;
    }
    // A matrix of one row or one column is a vector that may lose components, either way.
    const Type& m = from.mat ? from : to;
    // So float1x4 to float3 and float4 to float1x3 both pass with a truncation. Equal counts were
    // settled above, which leaves only a shrinking conversion to accept.
    if ((m.rows == 1 || m.cols == 1) && to.comps() < from.comps()) {
        *truncates = true;
        return true;
    }
    return false;
}

// Brings the expression in e to the type to, wrapping it in a Convert when something has to
// change. The old node moves under the Convert and stays alive, so a reference that a caller holds
// to its type remains valid. An explicit cast permits more conversions and silences the warnings
// about lost components and lost precision.
void Checker::convert(Slot& e, const Type& to, bool explicit_cast) {
    // An integer literal is retyped in place instead of wrapped, so that int_constant() still
    // recognizes it and folding can go on. Its value is reread in the new signedness: -1 converted
    // to uint becomes 4294967295.
    if (int_literal(e.get()) && to.base == Type::Int && to.scalar()) {
        e->value = int_value(bits_of(e->value), to.is_unsigned);
        e->type = to;
        return;
    }
    const Type& from = e->type;
    if (same_type(from, to) && from.base != Type::Sampler && from.base != Type::Texture) return;
    if ((from.base == Type::Sampler && to.base == Type::Sampler) ||
        (from.base == Type::Texture && to.base == Type::Texture))
        return;
    bool truncates = false;
    if (!convertible(from, to, explicit_cast, &truncates)) {
        diag_.error(e->pos, 3017,
                    "cannot " + std::string(explicit_cast ? "" : "implicitly ") + "convert from '" +
                        from.name() + "' to '" + to.name() + "'");
        // The node is given the wanted type although no conversion was made, so the code above it
        // does not stumble over the same mismatch again.
        e->type = to;  // one message is enough
        return;
    }
    if (truncates && !explicit_cast) diag_.warning(e->pos, 3206, "implicit truncation of vector type");
    // A float literal is exempt: int i = 1.5 converts without this warning, int i = f with a float
    // f does not.
    if (!explicit_cast && from.base == Type::Float && to.base == Type::Int && e->kind != Ex::Literal)
        diag_.warning(e->pos, 3205, "conversion from larger type to smaller, possible loss of data");
    auto c = std::make_unique<Expr>();
    c->kind = Ex::Convert;
    c->pos = e->pos;
    c->type = to;
    c->args.push_back(std::move(e));
    e = std::move(c);
}

// How far an implicit conversion is from an exact match, for overload resolution; -1 when
// there is none. The shape counts first (the same, the same count in another shape, a scalar
// broadcast, a truncation), then the scalar type (the same, a widening to int or float, any
// other change).
int Checker::conversion_cost(const Type& from, const Type& to) const {
    // The cost is shape * 3 + base, and base never exceeds 2, so a better shape wins whatever the
    // scalar types are. int to float costs 1, float to int 2, int to float3 costs 2 * 3 + 1 = 7,
    // and float4 to float costs 3 * 3 = 9.
    if (same_type(from, to)) return 0;
    bool truncates;
    if (!convertible(from, to, false, &truncates)) return -1;
    // Types that are not numbers but still convert, such as one sampler to another, get a flat
    // cost that ranks behind an exact match.
    if (!is_numeric(from) || !is_numeric(to)) return 3;
    int shape = 0;
    if (truncates) shape = 3;
    else if (from.comps() == 1 && to.comps() > 1) shape = 2;
    else if (from.mat != to.mat || from.vec != to.vec || from.rows != to.rows) shape = 1;
    int base = 0;
    if (from.base != to.base) base = to.base == Type::Float || (to.base == Type::Int && from.base == Type::Bool) ? 1 : 2;
    return shape * 3 + base;
}

// The type two operands of a component-wise operator are brought to: unsigned when either
// integer operand is, as in C.
Type Checker::common(const Type& a, const Type& b, Pos pos, bool* ok) {
    Type t = common_shape(a, b, pos, ok);
    // Worked out from the original operands, because common_shape() may copy its result from
    // either one, flag included. uint with float gives float, and the flag is then false.
    t.is_unsigned = t.base == Type::Int && ((a.base == Type::Int && a.is_unsigned) || (b.base == Type::Int && b.is_unsigned));
    return t;
}

// Picks the shape and the scalar type both operands can take. When there is none, ok becomes false
// and the caller chooses the message, as only it knows whether this was an operator, a selection
// or an intrinsic.
Type Checker::common_shape(const Type& a, const Type& b, Pos pos, bool* ok) {
    *ok = true;
    if (!is_numeric(a) || !is_numeric(b)) {
        *ok = false;
        return a;
    }
    // Takes the larger enumerator as the wider type, so this depends on Type::Base listing the
    // number types from narrow to wide.
    Type::Base base = std::max(a.base, b.base);
    if (a.comps() == 1 && b.comps() == 1) {
        if (a.vec || b.vec) return vector_type(base, 1);
        return scalar_type(base);
    }
    if (a.comps() == 1) return with_base(b, base);
    if (b.comps() == 1) return with_base(a, base);
    if (a.mat && b.mat) {
        if (a.rows != b.rows || a.cols != b.cols) diag_.warning(pos, 3206, "implicit truncation of vector type");
        // The smaller of each dimension on its own: float4x3 with float3x4 meets at float3x3.
        return matrix_type(base, std::min(a.rows, b.rows), std::min(a.cols, b.cols));
    }
    if (!a.mat && !b.mat) {
        if (a.cols != b.cols) diag_.warning(pos, 3206, "implicit truncation of vector type");
        return vector_type(base, std::min(a.cols, b.cols));
    }
    // A matrix and a vector meet only when they have equally many components, and then in the
    // vector's shape: float2x2 with float4 gives float4. float3x3 with float3 has no common type.
    if (a.comps() == b.comps()) return with_base(a.mat ? b : a, base);
    *ok = false;
    return a;
}

// Must run after expr() on the same expression, which sets lvalue and the variable. Besides
// checking, it records the write on the variable at the root of the expression.
void Checker::require_lvalue(Expr* e, const char* what) {
    Expr* root = e;
    // Steps through swizzles, members and indexing to the variable they select from: a.b[2].xy
    // leads to a.
    while ((root->kind == Ex::Swizzle || root->kind == Ex::Member || root->kind == Ex::Index) && !root->args.empty())
        root = root->args[0].get();
    if (e->lvalue) {
        // A non-static global is an l-value only in compatibility mode, so this marks the globals
        // that the shader itself modifies.
        if (root->kind == Ex::Ident && root->var && root->var->global && !root->var->is_static)
            root->var->assigned = true;
        return;
    }
    // The root decides which message is given. For a local v, v.xx = 1 reaches the last branch:
    // the variable is writable, but a swizzle with a repeated component is not.
    if (root->kind == Ex::Ident && root->var && root->var->is_const)
        diag_.error(root->pos, 3025, "l-value specifies const object");
    else if (root->kind == Ex::Ident && root->var && root->var->global && !root->var->is_static)
        diag_.error(root->pos, 3025, "global variables are implicitly constant, enable compatibility mode to allow modification");
    else
        diag_.error(e->pos, 3025, std::string(what) + " requires an l-value");
}

// Types the expression in e and may replace it, so callers must go through the slot again
// afterwards rather than keep a pointer to the node. The children are checked first and the lvalue
// flag is passed up from them.
void Checker::expr(Slot& e) {
    switch (e->kind) {
    case Ex::Literal: return;
    case Ex::Ident: {
        Var* v = lookup(e->op);
        if (!v) {
            diag_.error(e->pos, 3004, "undeclared identifier '" + e->op + "'");
            // An unknown name counts as a float, so that the expression around it can still be
            // checked.
            e->type = scalar_type(Type::Float);
            return;
        }
        e->var = v;
        e->type = v->type;
        // Uniforms are read-only inside a shader; statics, locals and parameters are not.
        bool uniform = v->global && !v->is_static && !(compatibility_ && numeric_leaves(v->type));
        // A parameter marked uniform is read-only like a uniform global, while an ordinary
        // parameter can be written like a local variable.
        e->lvalue = !v->is_const && !uniform && !(v->param && v->is_uniform);
        if (v->param && !v->is_uniform) e->lvalue = !v->is_const;
        return;
    }
    case Ex::Unary: {
        expr(e->args[0]);
        const Type& t = e->args[0]->type;
        if (!is_numeric(t)) {
            diag_.error(e->pos, 3022, "scalar, vector, or matrix expected");
            e->type = t;
            return;
        }
        if (e->op == "~") {
            diag_.error(e->pos, 3535, "Bitwise operations not supported on legacy targets.");
            e->type = t;
            return;
        }
        if (e->op == "!") {
            convert(e->args[0], with_base(t, Type::Bool));
            e->type = with_base(t, Type::Bool);
            return;
        }
        // Arithmetic signs do not work on bool: -b is computed as an int of the same shape.
        e->type = t.base == Type::Bool ? with_base(t, Type::Int) : t;
        convert(e->args[0], e->type);
        double x;
        if ((e->op == "-" || e->op == "+") && int_constant(e->args[0].get(), &x)) {
            // Folding the sign at once makes -5 a literal, so that it can serve in further
            // folding. 0 - 5 wraps to 0xFFFFFFFB, which is read back as -5, or as 4294967291 for a
            // uint operand.
            uint32_t bits = bits_of(x);
            replace_with_literal(e, e->type, int_value(e->op == "-" ? 0u - bits : bits, e->type.is_unsigned));
        }
        return;
    }
    case Ex::Binary: return binary(e);
    case Ex::Assign: return assign(e);
    case Ex::Ternary: {
        for (auto& a : e->args) expr(a);
        const Type& x = e->args[1]->type;
        const Type& y = e->args[2]->type;
        // Has to come before common(), which would cut both matrices to the smaller dimensions and
        // merely warn.
        if (x.mat && y.mat && (x.rows != y.rows || x.cols != y.cols)) {
            // Unlike the arithmetic operators, a selection does not truncate matrices to a
            // common shape.
            diag_.error(e->pos, 3020, "type mismatch between conditional values");
            e->type = x;
            return;
        }
        bool ok;
        Type t = common(x, y, e->pos, &ok);
        if (!ok) {
            // Arms that are not numbers, such as two structs, are fine as long as both have the
            // same type. They need no conversion then.
            if (same_type(e->args[1]->type, e->args[2]->type)) {
                t = e->args[1]->type;
            } else {
                diag_.error(e->pos, 3020, "type mismatch");
                e->type = e->args[1]->type;
                return;
            }
        }
        const Type& c = e->args[0]->type;
        // A vector condition with scalar arms selects per component: the result takes the
        // condition's shape.
        if (is_numeric(c) && c.comps() > 1 && t.comps() == 1) t = with_base(c, t.base);
        if (!is_numeric(c)) {
            diag_.error(e->args[0]->pos, 3022, "scalar, vector, or matrix expected");
        } else if (c.comps() == 1) {
            convert(e->args[0], scalar_type(Type::Bool));
        } else {
            // The component-wise form: the condition has the shape of the result.
            convert(e->args[0], with_base(t, Type::Bool));
        }
        convert(e->args[1], t);
        convert(e->args[2], t);
        e->type = t;
        return;
    }
    case Ex::Call: return call(e);
    case Ex::Construct: return construct(e);
    case Ex::Cast: {
        expr(e->args[0]);
        // Copies, not references: the Cast node holding the target type is destroyed in both
        // branches below.
        Type to = e->type;
        Type from = e->args[0]->type;
        // A cast to the type the operand already has, signedness aside, needs no Convert. The
        // operand takes the place of the Cast and only its unsigned flag is updated.
        if (is_numeric(to) && is_numeric(from) && from.base == to.base && same_type(from, to)) {
            e = std::move(e->args[0]);
            // (uint)-1: the same registers, but a literal takes the value of its new type.
            if (int_literal(e.get())) e->value = int_value(bits_of(e->value), to.is_unsigned);
            e->type.is_unsigned = to.is_unsigned;
            return;
        }
        Pos pos = e->pos;
        // The operand is taken out before e is overwritten, since the Cast node owns it. What ends
        // up in the slot is the operand or a Convert around it, never the Cast.
        Slot inner = std::move(e->args[0]);
        inner->pos = pos;  // a cast that cannot be made is reported where it is written
        convert(inner, to, true);
        e = std::move(inner);
        return;
    }
    case Ex::Member: return member(e);
    case Ex::Index: return index(e);
    case Ex::PreInc:
    case Ex::PreDec:
    case Ex::PostInc:
    case Ex::PostDec:
        expr(e->args[0]);
        require_lvalue(e->args[0].get(), "++/--");
        if (!is_numeric(e->args[0]->type)) diag_.error(e->pos, 3022, "scalar, vector, or matrix expected");
        e->type = e->args[0]->type;
        return;
    case Ex::Comma:
        expr(e->args[0]);
        expr(e->args[1]);
        e->type = e->args[1]->type;
        return;
    // Braces are accepted only as the initializer of a declaration, which var_init() sends to
    // init_list() without coming through here.
    case Ex::InitList:
        diag_.error(e->pos, 3000, "syntax error: unexpected token '{'");
        return;
    // Convert and Swizzle nodes, made by an earlier pass over the same tree, end up here and are
    // left alone. That is what lets an expression be checked twice without being wrapped twice.
    default: return;
    }
}

void Checker::binary(Slot& e) {
    expr(e->args[0]);
    expr(e->args[1]);
    const std::string& op = e->op;
    const Type& a = e->args[0]->type;
    const Type& b = e->args[1]->type;
    if (op == "|" || op == "&" || op == "^" || op == "<<" || op == ">>") {
        diag_.error(e->pos, 3535, "Bitwise operations not supported on legacy targets.");
        e->type = a;
        return;
    }
    bool ok;
    Type t = common(a, b, e->pos, &ok);
    if (!ok) {
        if (!is_numeric(a) || !is_numeric(b))
            diag_.error(e->pos, 3022, "scalar, vector, or matrix expected");
        else
            diag_.error(e->pos, 3020, "type mismatch");
        e->type = a;
        return;
    }
    bool logical = op == "&&" || op == "||";
    bool compare = op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=";
    if (logical) t = with_base(t, Type::Bool);
    else if (!compare && t.base == Type::Bool) t = with_base(t, Type::Int);
    convert(e->args[0], t);
    convert(e->args[1], t);
    e->type = (logical || compare) ? with_base(t, Type::Bool) : t;
    double x, y, v;
    // Runs after the conversions, so the values already have the common type. In -1 < 1u the left
    // literal has become 4294967295 and the comparison folds to false. 2 + 3.0 does not fold,
    // because the 2 now sits under a Convert to float.
    if (int_constant(e->args[0].get(), &x) && int_constant(e->args[1].get(), &y) && fold_int(op, x, y, t.is_unsigned, &v))
        replace_with_literal(e, e->type, v);
}

void Checker::assign(Slot& e) {
    expr(e->args[0]);
    expr(e->args[1]);
    require_lvalue(e->args[0].get(), "assignment");
    const Type& lt = e->args[0]->type;
    if (e->op != "=") {
        // Drops the trailing '=': "+=" becomes "+" and "<<=" becomes "<<".
        std::string op = e->op.substr(0, e->op.size() - 1);
        if (op == "|" || op == "&" || op == "^" || op == "<<" || op == ">>") {
            diag_.error(e->pos, 3535, "Bitwise operations not supported on legacy targets.");
            e->type = lt;
            return;
        }
        bool ok;
        Type t = common(lt, e->args[1]->type, e->pos, &ok);
        if (!ok) {
            diag_.error(e->pos, 3020, "type mismatch");
            e->type = lt;
            return;
        }
        // As in binary(), bools are added and multiplied as ints.
        if (t.base == Type::Bool) t = with_base(t, Type::Int);
        // The operation runs in the common type of both sides, then converts back.
        convert(e->args[1], t);
    } else {
        convert(e->args[1], lt);
    }
    // An assignment has the type of its left side, even when a compound operator computes in a
    // wider one.
    e->type = lt;
}

// A swizzle, a matrix member or a struct member.
void Checker::member(Slot& e) {
    expr(e->args[0]);
    const Type& t = e->args[0]->type;
    const std::string& name = e->op;
    if (t.base == Type::Struct) {
        const auto& ms = t.st->members;
        // Searches from the back, so if two members share a name, the one declared later is found.
        for (size_t i = ms.size(); i-- > 0;) {
            if (ms[i].name == name) {
                e->member = static_cast<int>(i);
                e->type = ms[i].type;
                e->lvalue = e->args[0]->lvalue;
                return;
            }
        }
        diag_.error(e->pos, 3018, "invalid subscript '" + name + "'");
        e->type = scalar_type(Type::Float);
        return;
    }
    if (!is_numeric(t)) {
        diag_.error(e->pos, 3018, "invalid subscript '" + name + "'");
        e->type = scalar_type(Type::Float);
        return;
    }
    std::vector<int> comps;
    bool ok = true;
    if (t.mat) {
        // ._m01 (zero-based) or ._12 (one-based), up to four in a row.
        size_t i = 0;
        while (ok && i < name.size()) {
            int r = -1, c = -1;
            // Tested before the one-based form, which would take the 'm' for a row digit. The
            // bounds make sure both digits exist before they are read.
            if (name[i] == '_' && i + 3 < name.size() + 0 && name[i + 1] == 'm') {
                r = name[i + 2] - '0';
                c = name[i + 3] - '0';
                i += 4;
            } else if (name[i] == '_' && i + 2 < name.size()) {
                r = name[i + 1] - '1';
                c = name[i + 2] - '1';
                i += 3;
            } else {
                ok = false;
                break;
            }
            // Components are numbered row by row. In a float4x4, _m12 is row 1, column 2, hence 1
            // * 4 + 2 = 6, and the one-based _23 names the same component.
            if (r < 0 || r >= t.rows || c < 0 || c >= t.cols) ok = false;
            else comps.push_back(r * t.cols + c);
        }
    } else {
        // A scalar takes part with one component, so f.xxx is valid and spreads f, while .z on a
        // float2 is out of range.
        int n = t.comps();
        const char* sets[] = {"xyzw", "rgba"};
        int set = -1;
        for (char ch : name) {
            int found = -1, fs = -1;
            for (int s = 0; s < 2; ++s) {
                const char* p = std::strchr(sets[s], ch);
                // strchr also finds the terminating zero of the set, which the test of ch
                // excludes.
                if (p && ch) {
                    found = static_cast<int>(p - sets[s]);
                    fs = s;
                }
            }
            // All letters must come from one set: .xy and .rg are fine, .xg is not.
            if (found < 0 || found >= n || (set >= 0 && fs != set)) {
                ok = false;
                break;
            }
            set = fs;
            comps.push_back(found);
        }
    }
    if (!ok || comps.empty() || comps.size() > 4) {
        diag_.error(e->pos, 3018, "invalid subscript '" + name + "'");
        e->type = scalar_type(t.base);
        return;
    }
    e->kind = Ex::Swizzle;
    e->comps = comps;
    // A single letter yields a true scalar, not a one-component vector.
    e->type = comps.size() == 1 ? scalar_type(t.base) : vector_type(t.base, static_cast<int>(comps.size()));
    // Writing through .xx would store two values in one component, so a repeated component makes
    // the swizzle read-only.
    std::set<int> unique(comps.begin(), comps.end());
    e->lvalue = e->args[0]->lvalue && unique.size() == comps.size();
}

void Checker::index(Slot& e) {
    expr(e->args[0]);
    expr(e->args[1]);
    const Type& t = e->args[0]->type;
    if (!is_numeric(e->args[1]->type) || e->args[1]->type.comps() != 1) {
        // Checking goes on after this message, since the type of the result depends only on what
        // is indexed.
        diag_.error(e->args[1]->pos, 3120, "invalid type for index - index must be a scalar");
    } else {
        convert(e->args[1], scalar_type(Type::Int));
    }
    e->lvalue = e->args[0]->lvalue;
    if (t.base == Type::Array) {
        e->type = *t.elem;
    } else if (t.mat) {
        // Indexing a matrix selects a row: m[1] of a float4x3 is a float3, and a second index then
        // picks the scalar.
        e->type = vector_type(t.base, t.cols);
    } else if (t.vec) {
        e->type = scalar_type(t.base);
    } else {
        diag_.error(e->pos, 3121, "array, matrix, vector, or indexable object type expected in index expression");
        e->type = scalar_type(Type::Float);
    }
}

void Checker::construct(Slot& e) {
    Type t = e->type;
    int total = 0;
    for (auto& a : e->args) {
        expr(a);
        if (!is_numeric(a->type)) {
            diag_.error(a->pos, 3022, "scalar, vector, or matrix expected");
            return;
        }
        total += a->type.comps();
    }
    if (!is_numeric(t)) {
        diag_.error(e->pos, 3037, "constructors only defined for numeric base types");
        return;
    }
    // One single-component argument spreads over the whole type, as in float3(0). The constructor
    // is replaced by the converted argument, or by the argument itself if the types agree, and
    // keeps the constructor's position for later messages.
    if (e->args.size() == 1 && total == 1) {
        convert(e->args[0], t, true);
        Pos pos = e->pos;
        e = std::move(e->args[0]);
        e->pos = pos;
        return;
    }
    // The count must match exactly: float4(v.xyz, 1) has 3 + 1 components, while float3(v) with a
    // float4 v is refused rather than cut.
    if (total != t.comps()) {
        diag_.error(e->pos, 3014, "incorrect number of arguments to numeric-type constructor");
        return;
    }
    // Only the scalar type changes here, each argument keeps its shape. The conversions count as
    // explicit, so int2(1.5, f) draws no warning about lost precision.
    for (auto& a : e->args) convert(a, with_base(a->type, t.base), true);
}

void Checker::no_match(Expr* e, bool intr) {
    std::string types;
    for (auto& a : e->args) types += (types.empty() ? "" : ", ") + a->type.name();
    diag_.error(e->pos, 3013,
                "'" + e->op + "': no matching " + std::to_string(e->args.size()) + " parameter " +
                    (intr ? "intrinsic " : "") + "function" + (types.empty() ? "" : " (" + types + ")"));
    // The failed call passes for a float, so the surrounding expression can still be checked.
    e->type = scalar_type(Type::Float);
}

// Whether the intrinsic takes these arguments as they are, without converting any: tried on
// stand-ins of their types, with whatever it says taken back.
bool Checker::intrinsic_exact(const Expr* e, int id) {
    auto probe = std::make_unique<Expr>();
    probe->kind = Ex::Call;
    probe->pos = e->pos;
    probe->op = e->op;
    for (const auto& a : e->args) {
        auto stand_in = std::make_unique<Expr>();
        // Being a Literal matters twice: a Convert put around it shows that a conversion was
        // needed, and require_lvalue() finds no variable at its root to mark as written.
        stand_in->kind = Ex::Literal;
        stand_in->pos = a->pos;
        stand_in->type = a->type;
        stand_in->lvalue = a->lvalue;
        probe->args.push_back(std::move(stand_in));
    }
    // A full copy of the diagnostics, put back after the trial, so neither warnings nor errors
    // from it remain.
    Diagnostics saved = diag_;
    bool ok = intrinsic(probe, id);
    diag_ = saved;
    for (const auto& a : probe->args) ok = ok && a->kind == Ex::Literal;
    return ok;
}

void Checker::call(Slot& e) {
    // The arguments come first, as both overload resolution and the intrinsic forms go by their
    // types.
    for (auto& a : e->args) expr(a);
    auto it = functions_.find(e->op);
    if (it == functions_.end() || it->second.empty()) {  // none declared yet: defined further down
        // An entry's position in intrinsic_names is its I_ id, so the index found here goes
        // straight to intrinsic().
        for (int id = 0; id < I_count; ++id)
            if (e->op == intrinsic_names[id]) {
                if (!intrinsic(e, id)) no_match(e.get(), true);
                return;
            }
        diag_.error(e->pos, 3004, "undeclared identifier '" + e->op + "'");
        e->type = scalar_type(Type::Float);
        return;
    }
    // A candidate wins when it is at least as close in every argument as each other
    // candidate, and closer in one. An out argument converts from the parameter's type, an
    // inout one both ways.
    struct Candidate {
        Function* f;
        std::vector<int> costs;
    };
    std::vector<Candidate> viable;
    for (Function* f : it->second) {
        size_t required = 0;
        for (Var* p : f->params)
            if (!p->init) ++required;
        // Parameters with a default may be left out: with three parameters, one of them defaulted,
        // two or three arguments fit.
        if (e->args.size() < required || e->args.size() > f->params.size()) continue;
        Candidate c{f, {}};
        for (size_t i = 0; i < e->args.size(); ++i) {
            const Var* p = f->params[i];
            const Type& at = e->args[i]->type;
            int in = p->in ? conversion_cost(at, p->type) : 0;
            int out = p->out ? conversion_cost(p->type, at) : 0;
            // Leaving early makes the cost list shorter than the argument list, and the test after
            // the loop drops the candidate for it.
            if (in < 0 || out < 0) break;
            c.costs.push_back(std::max(in, out));
        }
        if (c.costs.size() == e->args.size()) viable.push_back(c);
    }
    // A partial order: costs {0, 3} and {1, 1} are each better in one argument, so neither beats
    // the other.
    auto better = [](const Candidate& x, const Candidate& y) {
        bool strictly = false;
        for (size_t i = 0; i < x.costs.size(); ++i) {
            if (x.costs[i] > y.costs[i]) return false;
            strictly = strictly || x.costs[i] < y.costs[i];
        }
        return strictly;
    };
    // A user function named like an intrinsic hides it where it takes the arguments, unless
    // it needs conversions that the intrinsic does not.
    int id = -1;
    for (int i = 0; i < I_count; ++i)
        if (e->op == intrinsic_names[i]) id = i;
    bool user_exact = false;
    for (const Candidate& c : viable)
        user_exact = user_exact || std::all_of(c.costs.begin(), c.costs.end(), [](int k) { return k == 0; });
    // The intrinsic is taken when no user function fits, or when each fitting one needs a
    // conversion and the intrinsic needs none. An exact user function wins over the intrinsic
    // without a trial.
    if (id >= 0 && (viable.empty() || (!user_exact && intrinsic_exact(e.get(), id)))) {
        if (!intrinsic(e, id)) no_match(e.get(), true);
        return;
    }
    if (viable.empty()) {
        no_match(e.get(), false);
        return;
    }
    // If some candidate beats all the others, one pass finds it, since nothing can displace it
    // again. The pass also ends with a winner when there is no such candidate, so the next loop
    // compares the winner with each of the rest.
    const Candidate* won = &viable[0];
    for (const Candidate& c : viable)
        if (better(c, *won)) won = &c;
    for (const Candidate& c : viable)
        if (&c != won && !better(*won, c)) {
            diag_.error(e->pos, 3067, "'" + e->op + "': ambiguous function call");
            break;
        }
    Function* best = won->f;
    // A prototype learns its definition when run() reaches the body. A call checked before that
    // point keeps the prototype in fn.
    Function* f = best->definition ? best->definition : best;
    e->fn = f;
    e->type = f->ret;
    // Runs over the arguments given. Parameters left to their defaults get no node here.
    for (size_t i = 0; i < e->args.size(); ++i) {
        Var* p = f->params[i];
        if (p->out) {
            // The argument stays the place written; the lowering converts the value on the
            // way in (inout) and on the way out, as an assignment would.
            Expr* a = e->args[i].get();
            require_lvalue(a, "out parameter");
            bool truncates = false;
            // An argument that is not an l-value has just been reported, and equal types need no
            // conversion in either direction.
            if (!a->lvalue || same_type(a->type, p->type)) continue;
            if (!convertible(p->type, a->type, false, &truncates)) {
                diag_.error(a->pos, 3017,
                            "cannot convert output parameter from '" + p->type.name() + "' to '" + a->type.name() + "'");
            } else if (p->in && !convertible(a->type, p->type, false, &truncates)) {
                diag_.error(a->pos, 3017,
                            "cannot implicitly convert from '" + a->type.name() + "' to '" + p->type.name() + "'");
            } else {
                // Asked once more because the inout test above may have overwritten truncates with
                // the answer for the way in. The warning is about the value written back.
                convertible(p->type, a->type, false, &truncates);
                if (truncates) diag_.warning(a->pos, 3206, "implicit truncation of vector type");
            }
        } else {
            convert(e->args[i], p->type);
        }
    }
}

// Types an intrinsic call; false when no form of it takes these arguments.
bool Checker::intrinsic(Slot& e, int id) {
    // When false is returned, some arguments may already have been converted; the callers then
    // report the call as unmatched or, for a trial, throw the tree away.
    auto& args = e->args;
    size_t n = args.size();
    auto num = [&](size_t i) { return i < n && is_numeric(args[i]->type); };
    for (size_t i = 0; i < n; ++i)
        if (!num(i) && args[i]->type.base != Type::Sampler) return false;
    auto fl = [](const Type& t) { return with_base(t, Type::Float); };
    auto is_vec = [&](size_t i) { return !args[i]->type.mat; };
    // Recorded before the form is known to fit. A lookup redirected to its gradient form
    // overwrites it with that id.
    e->intrinsic = id;
    Type f1 = scalar_type(Type::Float);
    switch (id) {
    // One float argument, a result of its shape.
    case I_acos: case I_asin: case I_atan: case I_ceil: case I_cos: case I_cosh: case I_degrees:
    case I_exp: case I_exp2: case I_floor: case I_frac: case I_log: case I_log10: case I_log2:
    case I_radians: case I_round: case I_rsqrt: case I_saturate: case I_sin: case I_sinh:
    case I_sqrt: case I_tan: case I_tanh: case I_trunc: case I_ddx: case I_ddy: case I_fwidth: {
        if (n != 1) return false;
        Type t = fl(args[0]->type);
        convert(args[0], t);
        e->type = t;
        return true;
    }
    case I_abs: {
        if (n != 1) return false;
        // abs and sign work on integers as they are, and a bool is first made an int.
        Type t = args[0]->type.base == Type::Bool ? with_base(args[0]->type, Type::Int) : args[0]->type;
        convert(args[0], t);
        e->type = t;
        return true;
    }
    case I_sign: {
        if (n != 1) return false;
        Type t = args[0]->type.base == Type::Bool ? with_base(args[0]->type, Type::Int) : args[0]->type;
        convert(args[0], t);
        e->type = with_base(t, Type::Int);
        return true;
    }
    case I_isfinite: case I_isinf: case I_isnan: {
        if (n != 1) return false;
        Type t = fl(args[0]->type);
        convert(args[0], t);
        e->type = with_base(t, Type::Bool);
        return true;
    }
    case I_normalize: {
        if (n != 1 || !is_vec(0)) return false;
        Type t = fl(args[0]->type);
        convert(args[0], t);
        e->type = t;
        return true;
    }
    case I_all: case I_any: {
        if (n != 1) return false;
        e->type = scalar_type(Type::Bool);
        return true;
    }
    case I_clip: {
        if (n != 1) return false;
        convert(args[0], fl(args[0]->type));
        e->type = Type{};
        return true;
    }
    // Component-wise with a common shape.
    case I_atan2: case I_fmod: case I_max: case I_min: case I_pow: case I_step: case I_ldexp:
    case I_clamp: case I_lerp: case I_smoothstep: {
        size_t want = (id == I_clamp || id == I_lerp || id == I_smoothstep) ? 3 : 2;
        if (n != want) return false;
        bool ok;
        Type t = common(args[0]->type, args[1]->type, e->pos, &ok);
        if (!ok) return false;
        if (want == 3) {
            t = common(t, args[2]->type, e->pos, &ok);
            if (!ok) return false;
        }
        // max, min and clamp of integers stay integers, so max(1, 2) is an int; the rest of this
        // group computes in float whatever it is given.
        bool keep_int = (id == I_max || id == I_min || id == I_clamp) && t.base == Type::Int;
        if (!keep_int) t = fl(t);
        for (auto& a : args) convert(a, t);
        e->type = t;
        return true;
    }
    case I_noise: {
        if (n != 1 || args[0]->type.mat) return false;
        convert(args[0], fl(args[0]->type));
        e->type = f1;
        return true;
    }
    case I_tex1Dlod: case I_tex2Dlod: case I_tex3Dlod: case I_texCUBElod:
    case I_tex1Dgrad: case I_tex2Dgrad: case I_tex3Dgrad: case I_texCUBEgrad: {
        bool grad = id >= I_tex1Dgrad;
        if (n != (grad ? 4u : 2u) || args[0]->type.base != Type::Sampler) return false;
        // Counts 1D, 2D, 3D and CUBE as 1 to 4, which requires the ids of each group to be
        // consecutive in that order and the grad group to follow the lod group. A cube, dim 4,
        // takes three coordinates. The lod forms take a float4 whatever the dimension.
        int dim = (id - (grad ? I_tex1Dgrad : I_tex1Dlod)) + 1;
        int coords = dim == 4 ? 3 : dim;
        convert(args[1], grad ? (coords == 1 ? f1 : vector_type(Type::Float, coords)) : vector_type(Type::Float, 4));
        for (size_t i = 2; i < n; ++i) convert(args[i], coords == 1 ? f1 : vector_type(Type::Float, coords));
        e->type = vector_type(Type::Float, 4);
        return true;
    }
    case I_dst: {
        if (n != 2) return false;
        Type t = vector_type(Type::Float, 4);
        for (auto& a : args) {
            // Each operand is a four-component vector or a single component to be spread. Other
            // sizes are turned away rather than truncated.
            if (a->type.comps() != 1 && !(a->type.vec && a->type.cols == 4)) return false;
            convert(a, t);
        }
        e->type = t;
        return true;
    }
    case I_D3DCOLORtoUBYTE4: {
        if (n != 1) return false;
        convert(args[0], vector_type(Type::Float, 4));
        e->type = vector_type(Type::Int, 4);
        return true;
    }
    case I_cross: {
        if (n != 2) return false;
        Type t = vector_type(Type::Float, 3);
        convert(args[0], t);
        convert(args[1], t);
        e->type = t;
        return true;
    }
    case I_determinant: {
        if (n != 1 || !args[0]->type.mat || args[0]->type.rows != args[0]->type.cols) return false;
        convert(args[0], fl(args[0]->type));
        e->type = f1;
        return true;
    }
    case I_transpose: {
        if (n != 1) return false;
        Type t = args[0]->type;
        // A vector counts as a single row, so transposing a float3 gives a float3x1.
        if (!t.mat) t = matrix_type(t.base, 1, t.comps());
        e->type = matrix_type(t.base, t.cols, t.rows);
        return true;
    }
    case I_dot: case I_distance: case I_length: {
        size_t want = id == I_length ? 1 : 2;
        if (n != want) return false;
        for (size_t i = 0; i < n; ++i)
            if (!is_vec(i)) return false;
        Type t = args[0]->type;
        if (n == 2) {
            bool ok;
            t = common(args[0]->type, args[1]->type, e->pos, &ok);
            if (!ok) return false;
        }
        // dot keeps integers, with bools as int, so dot of two int3 is an int. distance and length
        // compute in float.
        if (id != I_dot) t = fl(t);
        if (t.base == Type::Bool) t = with_base(t, Type::Int);
        for (auto& a : args) convert(a, t);
        e->type = scalar_type(t.base);
        return true;
    }
    case I_reflect: case I_faceforward: case I_refract: {
        size_t want = id == I_reflect ? 2 : 3;
        if (n != want) return false;
        // refract has only vector forms.
        if (id == I_refract && (args[0]->type.scalar() || args[1]->type.scalar())) return false;
        bool ok;
        Type t = common(args[0]->type, args[1]->type, e->pos, &ok);
        if (!ok || t.mat) return false;
        if (id == I_faceforward) {
            t = common(t, args[2]->type, e->pos, &ok);
            if (!ok) return false;
        }
        t = fl(t);
        convert(args[0], t);
        convert(args[1], t);
        // The third argument of refract stays a scalar whatever the vectors' size, while
        // faceforward brings all three to one shape.
        if (id == I_refract) convert(args[2], f1);
        if (id == I_faceforward) convert(args[2], t);
        e->type = t;
        return true;
    }
    case I_lit: {
        if (n != 3) return false;
        for (auto& a : args)
            if (a->type.comps() != 1) return false;
        for (auto& a : args) convert(a, f1);
        e->type = vector_type(Type::Float, 4);
        return true;
    }
    case I_frexp: case I_modf: {
        if (n != 2) return false;
        Type t = fl(args[0]->type);
        convert(args[0], t);
        require_lvalue(args[1].get(), "out parameter");
        // The output must be of float type and the first argument's shape already. Nothing is
        // converted on the way out, so an int output is no match.
        if (!same_type(args[1]->type, t)) return false;
        e->type = t;
        return true;
    }
    case I_sincos: {
        if (n != 3) return false;
        Type t = fl(args[0]->type);
        convert(args[0], t);
        // The outputs may be of another numeric type of the same shape (int s, c): the
        // results are converted as they are stored.
        for (size_t i = 1; i < 3; ++i) {
            require_lvalue(args[i].get(), "out parameter");
            if (!same_type(with_base(args[i]->type, Type::Float), t)) return false;
        }
        e->type = Type{};
        return true;
    }
    case I_mul: {
        if (n != 2) return false;
        Type a = args[0]->type, b = args[1]->type;
        Type::Base base = std::max(a.base, b.base);
        // There is no bool arithmetic, so two bool operands multiply as ints.
        if (base == Type::Bool) base = Type::Int;
        if (a.comps() == 1 || b.comps() == 1) {
            // The scalar operand changes only its scalar type and is not spread to the other's
            // shape. The result takes the shape of the other operand.
            Type t = with_base(a.comps() == 1 ? b : a, base);
            convert(args[0], a.comps() == 1 ? with_base(a, base) : t);
            convert(args[1], b.comps() == 1 ? with_base(b, base) : t);
            e->type = t;
            return true;
        }
        if (!a.mat && !b.mat) {
            int k = std::min(a.cols, b.cols);
            // One warning for the call; the operands then shorten quietly.
            if (a.cols != b.cols) diag_.warning(e->pos, 3206, "implicit truncation of vector type");
            convert(args[0], vector_type(base, k), true);
            convert(args[1], vector_type(base, k), true);
            // Two vectors multiply as a dot product, hence the scalar result.
            e->type = scalar_type(base);
            return true;
        }
        // The inner dimensions meet at the smaller one; the extra rows or columns drop.
        int ar = a.mat ? a.rows : 1, ac = a.mat ? a.cols : a.cols;
        int br = b.mat ? b.rows : b.cols, bc = b.mat ? b.cols : 1;
        // A vector is a row on the left and a column on the right. mul(float4, float4x3) has inner
        // dimensions 4 and 4 and gives a float3. mul(float4x4, float3) has 4 and 3, so the matrix
        // is cut to float4x3 and the result is a float4.
        int k = std::min(ac, br);
        if (ac != br) diag_.warning(e->pos, 3206, "implicit truncation of vector type");
        convert(args[0], a.mat ? matrix_type(base, ar, k) : vector_type(base, k), true);
        convert(args[1], b.mat ? matrix_type(base, k, bc) : vector_type(base, k), true);
        if (!a.mat) e->type = vector_type(base, bc);
        else if (!b.mat) e->type = vector_type(base, ar);
        else e->type = matrix_type(base, ar, bc);
        return true;
    }
    default: break;
    }
    // Texture lookups: tex1D/2D/3D/CUBE, their proj and bias forms.
    if (id >= I_tex1D && id <= I_texCUBEbias) {
        // tex2D(s, t, ddx, ddy) is the gradient lookup under the plain name.
        if (n == 4 && (id - I_tex1D) % 3 == 0) return intrinsic(e, I_tex1Dgrad + (id - I_tex1D) / 3);
        if (n != 2 || args[0]->type.base != Type::Sampler || !num(1)) return false;
        // The ids run in groups of three per dimension, so their order in the list matters.
        // tex2Dproj is at offset 4: 4 % 3 = 1 is the proj form and 4 / 3 + 1 = 2 the dimension.
        // Plain lookups take as many coordinates as the dimension has, three for a cube, and proj
        // and bias take a float4.
        int kind = (id - I_tex1D) % 3;  // plain, proj, bias
        int dim = (id - I_tex1D) / 3 + 1;
        int coords = kind == 0 ? (dim == 4 ? 3 : dim) : 4;
        int sdim = args[0]->type.dim;
        // A sampler whose dim is 0 is accepted by any lookup; otherwise the dimensions have to
        // agree.
        if (sdim != 0 && sdim != dim) {
            return false;
        }
        convert(args[1], coords == 1 ? f1 : vector_type(Type::Float, coords));
        e->type = vector_type(Type::Float, 4);
        return true;
    }
    return false;
}

void Checker::init_list(Expr* e, const Type& t) {
    int total = 0;
    // Nested braces only group: {{1, 2}, {3, 4}} fills a float2x2 just as {1, 2, 3, 4} does.
    std::function<void(Expr*)> walk = [&](Expr* x) {
        for (auto& a : x->args) {
            if (a->kind == Ex::InitList) {
                walk(a.get());
                continue;
            }
            expr(a);
            // Items flatten: a struct or an array gives all its components in order. The
            // lowering converts each component to the type of the place it fills.
            if (!numeric_leaves(a->type)) {
                diag_.error(a->pos, 3022, "scalar, vector, or matrix expected");
                continue;
            }
            total += a->type.size();
        }
    };
    walk(e);
    // The count has to be exact. {0} does not spread, so it is an error for a float4.
    if (total != t.size()) diag_.error(e->pos, 3017, "initializer does not match type '" + t.name() + "'");
    e->type = t;
}

// The value of a checked expression made of literals and constants, where it has one.
bool Checker::constant(const Expr* e, double* v) const {
    switch (e->kind) {
    case Ex::Literal: *v = e->value; return true;
    case Ex::Ident:
        if (!e->var || !e->var->is_const || !e->var->init || e->var->init->kind == Ex::InitList) return false;
        if (e->var->global && !e->var->is_static) return false;  // a uniform: set by the application
        return constant(e->var->init.get(), v);
    case Ex::Convert:
        if (!constant(e->args[0].get(), v)) return false;
        // Truncates toward zero, so (int)-1.5 gives -1.
        if (e->type.base == Type::Int) *v = std::trunc(*v);
        if (e->type.base == Type::Bool) *v = *v != 0;
        // A single double cannot stand for a vector, so a scalar spread over several components is
        // no constant here.
        return e->type.comps() == 1;
    case Ex::Unary:
        if (!constant(e->args[0].get(), v)) return false;
        if (e->op == "-") *v = -*v;
        else if (e->op == "!") *v = *v == 0;
        return true;
    case Ex::Binary: {
        double a, b;
        if (!constant(e->args[0].get(), &a) || !constant(e->args[1].get(), &b)) return false;
        const std::string& op = e->op;
        bool integer = e->type.base == Type::Int;
        // A division or remainder by zero matches none of the branches and ends in the final
        // return false, so it has no constant value.
        if (op == "+") *v = a + b;
        else if (op == "-") *v = a - b;
        else if (op == "*") *v = a * b;
        else if (op == "/" && b != 0) *v = integer ? std::trunc(a / b) : a / b;
        else if (op == "%" && b != 0) *v = std::fmod(a, b);
        else if (op == "<") *v = a < b;
        else if (op == ">") *v = a > b;
        else if (op == "<=") *v = a <= b;
        else if (op == ">=") *v = a >= b;
        else if (op == "==") *v = a == b;
        else if (op == "!=") *v = a != b;
        else if (op == "&&") *v = a != 0 && b != 0;
        else if (op == "||") *v = a != 0 || b != 0;
        else return false;
        return true;
    }
    case Ex::Ternary: {
        double c;
        if (!constant(e->args[0].get(), &c)) return false;
        // Only the selected arm needs to be constant.
        return constant(e->args[c != 0 ? 1 : 2].get(), v);
    }
    default: return false;
    }
}

// float a[] = { ... }: the outer dimension from the number of components the initializer has.
bool Checker::implicit_size(Var* v) {
    // A length of 0 marks the empty brackets. Any other type has nothing to work out and passes.
    if (v->type.base != Type::Array || v->type.length != 0) return true;
    const Type& elem = *v->type.elem;
    if (!v->init || (v->init->kind == Ex::InitList && v->init->op == "sampler_state")) {
        diag_.error(v->pos, 3074, "'" + v->name + "': implicit array missing initial value");
        // The length becomes 1 on an error, so that the array no longer looks as if its size were
        // still to be found.
        v->type.length = 1;
        return false;
    }
    if (v->init->kind != Ex::InitList) {
        expr(v->init);
        const Type& t = v->init->type;
        // Initialized from another array, it takes that array's length; from anything else, it
        // gets one element.
        v->type.length = t.base == Type::Array ? t.length : 1;
        return true;
    }
    int total = 0;
    std::function<void(Expr*)> walk = [&](Expr* x) {
        for (auto& a : x->args) {
            if (a->kind == Ex::InitList) {
                walk(a.get());
            } else {
                expr(a);  // checking again when the initializer is checked changes nothing
                total += a->type.size();
            }
        }
    };
    walk(v->init.get());
    int per = elem.size();
    // The components must fill whole elements: float2 a[] = {1, 2, 3, 4} gets 4 / 2 = 2 elements,
    // while three components are refused.
    if (total == 0 || per == 0 || total % per != 0) {
        diag_.error(v->pos, 3075, "'" + v->name + "': implicit array initializer does not match the element type '" +
                                      elem.name() + "'");
        v->type.length = 1;
        return false;
    }
    v->type.length = total / per;
    return true;
}

void Checker::var_init(Var* v) {
    if (!implicit_size(v)) return;  // one message is enough
    if (!v->init) return;
    if (v->init->kind == Ex::InitList) {
        if (v->init->op == "sampler_state") {
            // The sampler_state block is discarded unchecked, and the variable has no initializer
            // from here on.
            v->init.reset();
            return;
        }
        init_list(v->init.get(), v->type);
        return;
    }
    expr(v->init);
    // Converting at the declaration is what leaves an integer constant as a literal of its own
    // type, which int_constant() depends on.
    convert(v->init, v->type);
}

// Statement attributes. Known ones in a place where they mean nothing pass silently, as with
// the classic compiler; unknown ones, and any before a statement that is not a loop, a
// branch or a declaration, are a warning.
void Checker::attributes(Stmt* s) {
    static const std::set<std::string> known = {"unroll", "loop", "fastopt", "allow_uav_condition",
                                                "branch", "flatten", "forcecase", "call"};
    bool control = s->kind == St::For || s->kind == St::While || s->kind == St::Do || s->kind == St::If ||
                   s->kind == St::Switch || s->kind == St::Decl || s->kind == St::Block;
    bool loop = s->kind == St::For || s->kind == St::While || s->kind == St::Do;
    std::set<std::string> seen;
    for (Attribute& a : s->attrs) {
        if (!known.count(a.name) || !control) {
            diag_.warning(a.pos, 3554, "unknown attribute " + a.name + ", or attribute invalid for this statement");
            continue;
        }
        // Recording the name before the two tests for opposites means that a conflicting pair is
        // reported once, at the attribute written second.
        if (!seen.insert(a.name).second) {
            diag_.error(a.pos, 3524, "duplicate attribute " + a.name);
            continue;
        }
        if ((a.name == "loop" && seen.count("unroll")) || (a.name == "unroll" && seen.count("loop")))
            diag_.error(a.pos, 3524, "can't use loop and unroll attributes together");
        if ((a.name == "branch" && seen.count("flatten")) || (a.name == "flatten" && seen.count("branch")))
            diag_.error(a.pos, 3524, "can't use branch and flatten attributes together");
        if ((a.name == "call" || a.name == "forcecase") && s->kind == St::Switch)
            diag_.error(a.pos, 3112, std::string("can't use call or forcecase attributes on switch statements in ") +
                                         (profile_ == Profile::Vertex ? "vs_2_0" : "ps_2_0") + " programs");
        if (a.name != "unroll" || a.args.empty()) continue;
        // [unroll(n)]: at most n iterations, n a literal count.
        expr(a.args[0]);
        double n = 0;
        bool literal = constant(a.args[0].get(), &n);
        if (!literal) {
            diag_.error(a.pos, 3084, "non-literal parameter(s) found for attribute unroll");
        } else if (a.args[0]->type.base == Type::Float && n != std::trunc(n)) {
            diag_.warning(a.pos, 3554, "cannot match attribute unroll, parameter 1 is expected to be of type int");
        } else if (n < 0 || a.args.size() > 1) {
            diag_.error(a.pos, 3084, "cannot match attribute unroll, non-uint parameters found");
        } else if (loop) {
            // Capped before the cast, because a double beyond the range of int would be undefined
            // to convert.
            s->unroll = n > 1e9 ? 1000000000 : static_cast<int>(n);
        }
    }
}

// The statement ends in a jump out of its case: a following label is not reached from it.
bool ends_in_jump(const Stmt* s) {
    switch (s->kind) {
    case St::Break:
    case St::Continue:
    case St::Return: return true;
    // Only the last statement of a block counts, so a break followed by another statement does
    // not.
    case St::Block: return !s->body.empty() && ends_in_jump(s->body.back().get());
    case St::If: return s->other && ends_in_jump(s->then.get()) && ends_in_jump(s->other.get());
    default: return false;
    }
}

void Checker::switch_stmt(Stmt* s) {
    expr(s->cond);
    const Type& t = s->cond->type;
    if (!is_numeric(t) || t.comps() != 1)
        diag_.error(s->cond->pos, 3022, "scalar expected in the switch condition");
    else
        convert(s->cond, scalar_type(Type::Int));
    ++switches_;
    // One scope serves the whole switch, so a variable declared under one label is still visible
    // under the next.
    scopes_.emplace_back();
    std::set<int> values;
    bool have_default = false;
    bool open = false;  // a group of statements after a label that can run into the next label
    Pos label;          // the label those statements follow
    for (size_t i = 0; i < s->body.size(); ++i) {
        Stmt* b = s->body[i].get();
        if (b->kind != St::Case) {
            if (i == 0) diag_.error(b->pos, 3000, "syntax error: a statement in a switch must follow a case or default label");
            stmt(b);
            // Overwritten by each statement, so what remains is the answer for the last one before
            // the next label: x = 1; break; leaves it false.
            open = !ends_in_jump(b);
            continue;
        }
        // Labels in a row share their statements without complaint, since open is false between
        // them. The last group is not tested, as no label follows it.
        if (open) diag_.error(label, 3533, "non-empty case statements must have break or return");
        open = false;
        label = b->pos;
        if (!b->expr) {
            if (have_default) diag_.error(b->pos, 3532, "duplicate default statement");
            have_default = true;
            continue;
        }
        expr(b->expr);
        double v = 0;
        // The range is tested before the cast below, which would be undefined for a huge double. A
        // float with a whole value, such as 2.0, is accepted.
        if (!is_numeric(b->expr->type) || b->expr->type.comps() != 1 || !constant(b->expr.get(), &v) || v != std::trunc(v) ||
            std::fabs(v) > 4294967295.0) {
            diag_.error(b->expr->pos, 3000, "syntax error: a case value must be a literal integer expression");
            continue;
        }
        // Case values compare as 32-bit integers: 4294967295u is the case of -1.
        b->case_value = static_cast<int>(static_cast<uint32_t>(static_cast<long long>(v)));
        // Compared after wrapping, so case -1 and case 4294967295u in one switch are duplicates.
        if (!values.insert(b->case_value).second) diag_.error(b->pos, 3532, "duplicate case " + std::to_string(b->case_value));
    }
    scopes_.pop_back();
    --switches_;
}

// The condition of if, while, for and do: one number, as a bool. A vector is refused rather
// than cut to its first component.
void Checker::condition(Slot& c, const char* statement) {
    expr(c);
    if (!is_numeric(c->type) || c->type.comps() != 1) {
        diag_.error(c->pos, 3019, std::string(statement) + " statement conditional expressions must evaluate to a scalar");
        return;
    }
    convert(c, scalar_type(Type::Bool));
}

void Checker::stmt(Stmt* s) {
    if (!s->attrs.empty()) attributes(s);
    switch (s->kind) {
    case St::Block:
        scopes_.emplace_back();
        for (auto& b : s->body) stmt(b.get());
        scopes_.pop_back();
        return;
    case St::Decl:
        for (Var* v : s->vars) {
            // The initializer is checked before the name is declared, so in float x = x * 2 the
            // right side refers to an x that was declared earlier.
            var_init(v);
            declare(v);
        }
        return;
    case St::Expr: expr(s->expr); return;
    case St::If:
        condition(s->cond, "if");
        // A branch gets a scope even without braces, so a declaration as its only statement does
        // not leak out.
        scopes_.emplace_back();
        stmt(s->then.get());
        scopes_.pop_back();
        if (s->other) {
            scopes_.emplace_back();
            stmt(s->other.get());
            scopes_.pop_back();
        }
        return;
    case St::For:
    case St::While:
    case St::Do:
        scopes_.emplace_back();
        if (s->kind == St::For) {
            // The loop's declarations go to the enclosing scope (see declare()).
            std::map<std::string, Var*> loop_scope = std::move(scopes_.back());
            scopes_.pop_back();
            for_init_ = true;
            for (auto& b : s->body) stmt(b.get());
            for_init_ = false;
            scopes_.push_back(std::move(loop_scope));
        } else {
            for (auto& b : s->body) stmt(b.get());
        }
        // The condition comes after the loop's declarations, which it may use, and before the
        // body's scope exists, so names from the body are not visible in it, not even for a do
        // loop.
        if (s->cond) condition(s->cond, s->kind == St::For ? "for" : s->kind == St::While ? "while" : "do");
        if (s->step) expr(s->step);
        // Raised around the body alone, which is where break and continue may refer to this loop.
        ++loops_;
        scopes_.emplace_back();
        stmt(s->then.get());
        scopes_.pop_back();
        --loops_;
        scopes_.pop_back();
        return;
    case St::Break:
        if (loops_ == 0 && switches_ == 0) diag_.error(s->pos, 3518, "break must be inside a loop or a switch");
        return;
    case St::Continue:
        if (loops_ == 0) diag_.error(s->pos, 3519, "continue must be inside a loop");
        return;
    case St::Switch: switch_stmt(s); return;
    case St::Case: return;  // labels belong to their switch
    case St::Return:
        if (s->expr) {
            expr(s->expr);
            if (current_->ret.base == Type::Void)
                diag_.error(s->pos, 3079, "'" + current_->name + "': void functions cannot return a value");
            else
                convert(s->expr, current_->ret);
        } else if (current_->ret.base != Type::Void) {
            diag_.error(s->pos, 3080, "'" + current_->name + "': function must return a value");
        }
        return;
    case St::Discard:
    case St::Empty: return;
    }
}

// Whether a break in s leaves the switch around it (not a loop or switch inside s).
bool breaks_out(const Stmt* s) {
    if (!s) return false;
    switch (s->kind) {
    case St::Break: return true;
    case St::Block:
        for (const auto& b : s->body)
            if (breaks_out(b.get())) return true;
        return false;
    // An if without an else passes null for it, which the test at the top answers with false.
    case St::If: return breaks_out(s->then.get()) || breaks_out(s->other.get());
    default: return false;
    }
}

// Whether every path through s ends in a return (or a discard).
bool always_returns(const Stmt* s) {
    if (!s) return false;
    switch (s->kind) {
    case St::Return:
    case St::Discard: return true;
    case St::Block:
        // One returning statement is enough, wherever it stands, as nothing after it is reached.
        for (const auto& b : s->body)
            if (always_returns(b.get())) return true;
        return false;
    case St::If: return s->other && always_returns(s->then.get()) && always_returns(s->other.get());
    case St::Switch: {
        bool have_default = false, returns = false;
        for (const auto& b : s->body) {
            if (b->kind == St::Case) {
                have_default = have_default || !b->expr;
                continue;
            }
            // A break here leads to the code after the switch, so the switch as a whole does not
            // return.
            if (breaks_out(b.get())) return false;
            returns = always_returns(b.get());
        }
        // Without a default, a value that matches no case passes the switch by. Only the last
        // group's ending is looked at, because switch_stmt() demands a jump at the end of the
        // earlier ones.
        return have_default && returns;
    }
    // Loops count as not returning even if their body does, since the body might not run.
    default: return false;
    }
}

void Checker::function(Function* f) {
    current_ = f;
    scopes_.emplace_back();
    for (Var* p : f->params) {
        if (p->init) {
            // A default is checked before its own parameter is declared, so it can refer to
            // globals and to the parameters to its left.
            expr(p->init);
            convert(p->init, p->type);
        }
        declare(p);
    }
    stmt(f->body.get());
    if (f->ret.base != Type::Void && !always_returns(f->body.get()))
        diag_.error(f->pos, 3507, "'" + f->name + "': Not all control paths return a value");
    scopes_.pop_back();
    current_ = nullptr;
}

// register(vs, c4) binds only when the target is a vertex shader; it overrides a plain register().
void Checker::profile_registers(Var* v) {
    for (const Var::ProfileRegister& r : v->profile_regs) {
        std::string p;
        // Lower-cased, so VS_2_0 matches as well. The cast to unsigned char is needed because
        // tolower is undefined for negative values.
        for (char c : r.profile) p += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bool vs = p == "vs" || p == "vs_2_0";
        bool ps = p == "ps" || p == "ps_2_0";
        if ((profile_ == Profile::Vertex && vs) || (profile_ == Profile::Pixel && ps)) {
            // A later matching entry overwrites an earlier one.
            v->reg_set = r.set;
            v->reg_index = r.index;
        }
    }
}

Function* Checker::run(const std::string& entry) {
    // Registers are settled for globals and parameters alike before anything is checked.
    for (Var* g : prog_.globals) profile_registers(g);
    for (auto& f : prog_.functions)
        for (Var* p : f->params) profile_registers(p);
    scopes_.emplace_back();
    // Globals and functions share one scope, in source order; a function sees only what
    // was declared before it, but every function name is known to every body so that
    // prototypes work.
    for (auto& f : prog_.functions) functions_[f->name];
    size_t gi = 0;
    for (auto& fp : prog_.functions) {
        Function* f = fp.get();
        // Merges two lists by declaration order, which requires both globals and functions to be
        // sorted by it. A global that stands after a function is not declared yet when that
        // function's body is checked.
        while (gi < prog_.globals.size() && prog_.globals[gi]->order < f->order) {
            Var* g = prog_.globals[gi++];
            var_init(g);
            declare(g);
        }
        // A definition takes over its prototypes.
        std::vector<Function*>& list = functions_[f->name];
        bool merged = false;
        for (Function* other : list) {
            if (other->params.size() != f->params.size()) continue;
            bool same = true;  // overloads differ by parameters; the result type plays no part
            for (size_t i = 0; i < f->params.size(); ++i)
                same = same && same_type(other->params[i]->type, f->params[i]->type);
            if (!same) continue;
            // Overloads differ by parameter types: a result type or a direction of its own
            // makes the same function again.
            bool differs = !same_type(other->ret, f->ret);
            for (size_t i = 0; i < f->params.size(); ++i)
                differs = differs || other->params[i]->in != f->params[i]->in || other->params[i]->out != f->params[i]->out;
            if ((other->body && f->body) || differs) {
                diag_.error(f->pos, 3003, "redefinition of '" + f->name + "'");
            } else if (f->body) {
                // The prototype keeps its place in the list and points to the definition, so
                // overload resolution sees one candidate for the pair instead of two equal ones.
                other->definition = f;
            } else {
                f->definition = other->body ? other : nullptr;
            }
            merged = true;
        }
        // Listed before the body is checked, so that a function's calls to itself resolve.
        if (!merged) list.push_back(f);
        if (f->body) {
            function(f);
        } else {
            // A prototype's defaults stand for its definition's parameters.
            for (Var* p : f->params)
                if (p->init) {
                    expr(p->init);
                    convert(p->init, p->type);
                }
        }
    }
    // Globals after the last function still have to be checked, though no body can refer to them.
    while (gi < prog_.globals.size()) {
        Var* g = prog_.globals[gi++];
        var_init(g);
        declare(g);
    }
    auto it = functions_.find(entry);
    if (it == functions_.end() || it->second.empty()) {
        diag_.error(3501, "'" + entry + "': entrypoint not found");
        return nullptr;
    }
    // Only different parameter lists count as several; a prototype with its definition is one
    // entry.
    if (it->second.size() > 1) {
        diag_.error(3501, "'" + entry + "': entrypoint is ambiguous");
        return nullptr;
    }
    Function* f = it->second[0];
    if (f->definition) f = f->definition;
    // Reached when the name was only ever declared, never given a body.
    if (!f->body) {
        diag_.error(f->pos, 3501, "'" + entry + "': entrypoint not found");
        return nullptr;
    }
    return f;
}

}  // namespace

// Null means that no usable entry function was found. A function is returned even when errors were
// reported in bodies or initializers, so the caller has to consult diag as well before lowering.
Function* check(Program& program, const std::string& entry, Profile profile, Diagnostics& diag, bool compatibility) {
    Checker c(program, diag, compatibility);
    c.set_profile(profile);
    return c.run(entry);
}

}  // namespace hlsl
