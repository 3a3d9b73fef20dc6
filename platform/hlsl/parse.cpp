// The parser: tokens into the tree of declarations, functions, statements and expressions,
// by recursive descent, one function per grammar symbol.
//
// Names are not resolved here, except type names: a typedef or struct name changes how the
// tokens after it parse. A syntax error ends the parse (the classic compiler stops there too);
// the checker reports everything after that. What an effect file has around its shaders
// (techniques, passes, states, annotations, sampler states) leaves nothing in the tree: it is
// recorded as written in Program::effect, for the D3DX effect, and shader compilation ignores it.
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "compiler.h"

namespace hlsl {

// Drops each unescaped quote, so the run-together text `"a" "b"` gives ab. A backslash is removed
// and the character after it kept as it stands: \" gives a quote and \n gives the letter n. A lone
// backslash at the very end is kept.
std::string string_text(const std::string& literal) {
    std::string out;
    for (size_t k = 0; k < literal.size(); ++k) {
        if (literal[k] == '\\' && k + 1 < literal.size()) {
            out += literal[++k];
        } else if (literal[k] != '"') {
            out += literal[k];
        }
    }
    return out;
}

namespace {

// Carries no data because each throw comes after its message has gone to the Diagnostics.
// Parser::program() catches it, which ends the parse.
struct SyntaxError {};

// What a run of qualifier words said. in and out both false means neither was written, and apply()
// then leaves the variable's own values alone; inout sets both.
struct Qualifiers {
    bool is_static = false, is_const = false, is_uniform = false, is_extern = false;
    bool in = false, out = false, row_major = false, column_major = false;
    bool is_shared = false;
    bool any = false;
};

// Holds references to the tokens, the Program and the Diagnostics, so all three must outlive it.
// Functions share the cursor i_: each starts at the first token of its symbol and leaves i_ just
// past the last one.
class Parser {
public:
    // The scope pushed here is the global one. It is not popped by any function, so scopes_.back()
    // has an element at top level too.
    Parser(const std::vector<Token>& t, Program& p, Diagnostics& d) : tok_(t), prog_(p), diag_(d) {
        scopes_.emplace_back();
    }
    void program();
    void set_row_major(bool on) { default_row_major_ = on; }

private:
    const std::vector<Token>& tok_;
    Program& prog_;
    Diagnostics& diag_;
    // Index of the next unread token. It moves forward except in two places: state() steps back
    // over a name, and unary() returns to an opening parenthesis that did not start a cast.
    size_t i_ = 0;
    // Innermost scope last. Variables are not entered here, so a variable does not hide a type of
    // the same name.
    std::vector<std::map<std::string, Type>> scopes_;  // type names
    bool default_row_major_ = false;
    // Hands the states from sampler_state() up to global_vars(), since the expression node
    // returned between them holds only a marker. A second sampler_state in the same initializer
    // overwrites the first.
    std::vector<FxState> sampler_states_;  // those the last sampler_state read
    // Functions and global variables advance it; typedefs, struct definitions and techniques do
    // not. A state object does not advance it either but stores the current count, which places it
    // among the declarations.
    int order_ = 0;  // top-level declarations read so far

    // Past the end it returns the last token again, so the list must not be empty. Loops that stop
    // at Tok::Eof also need that last token to be one, or they would see the same token for good.
    const Token& peek(int k = 0) const {
        size_t j = i_ + k;
        return j < tok_.size() ? tok_[j] : tok_.back();
    }
    bool is(const char* text, int k = 0) const {
        const Token& t = peek(k);
        return (t.kind == Tok::Punct || t.kind == Tok::Ident) && t.text == text;
    }
    bool accept(const char* text) {
        if (!is(text)) return false;
        ++i_;
        return true;
    }
    // Reports the token at the cursor, so a caller must not step past the offending token first.
    // As it does not return, functions such as type_spec() and primary() may end on it without a
    // return statement.
    [[noreturn]] void unexpected() {
        const Token& t = peek();
        if (t.kind == Tok::Eof)
            diag_.error(t.pos, 3000, "syntax error: unexpected end of file");
        else
            diag_.error(t.pos, 3000, "syntax error: unexpected token '" + t.text + "'");
        throw SyntaxError{};
    }
    void expect(const char* text) {
        if (!accept(text)) unexpected();
    }
    // Statements and expressions nested deeper than this are refused rather than followed
    // down the stack (of this parser and of every stage after it).
    static constexpr int kMaxNesting = 500;
    int nesting_ = 0;
    // Counts one level for as long as it lives; stmt(), assign(), unary() and state_value() each
    // hold one. A pair of parentheses costs two levels, one in assign() and one in unary(): x
    // inside n pairs in a function's outermost statement needs 1 + 2(n + 1), so 248 pairs pass
    // with 499 and 249 are refused with 501.
    struct Nest {
        Parser& p;
        explicit Nest(Parser& parser) : p(parser) {
            if (++p.nesting_ > kMaxNesting) {
                // A constructor that throws gets no destructor call, so the increment has to be
                // undone by hand here.
                --p.nesting_;
                p.diag_.error(p.peek().pos, 3000, "syntax error: statements or expressions nest too deeply");
                throw SyntaxError{};
            }
        }
        ~Nest() { --p.nesting_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
    };
    std::string ident() {
        if (peek().kind != Tok::Ident) unexpected();
        return tok_[i_++].text;
    }
    std::unique_ptr<Expr> node(Ex kind, Pos pos) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->pos = pos;
        return e;
    }
    // The Program owns the variable through a unique_ptr, so the raw pointer stays good when the
    // vector grows. Parameter lists, globals, declaration statements and the effect's maps all
    // keep such pointers.
    Var* new_var() {
        prog_.vars.push_back(std::make_unique<Var>());
        return prog_.vars.back().get();
    }

    // Searches from the innermost scope outwards, so an inner type hides an outer one. The pointer
    // leads into the scope's map and is good until that scope is popped; null means no such type.
    const Type* find_type(const std::string& name) const {
        for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s) {
            auto it = s->find(name);
            if (it != s->end()) return &it->second;
        }
        return nullptr;
    }
    bool builtin_type(const std::string& name, Type* out) const;
    void unknown_type();
    bool is_type_start(int k = 0) const;
    bool is_qualifier(int k = 0) const;

    Qualifiers qualifiers();
    Type type_spec();
    Type struct_spec();
    long long const_int(Expr* e);
    Type array_dims(Type t, bool implicit = false);
    std::vector<FxAnnotation> annotations();
    void skip_braces();
    std::string asm_text(size_t from, size_t to, int line) const;
    bool is_word(const char* word, int k = 0) const;
    bool is_object_name(int k = 0) const;
    bool is_technique() const;
    bool is_state_object() const;
    void technique();
    void fxgroup();
    FxPass pass();
    std::vector<FxState> state_block();
    FxState state();
    FxValue state_value();
    FxValue state_call();
    void state_object_decl();
    void buffer_decl();
    void global_vars(const Qualifiers& q, const Type& base, std::string name, Pos pos);
    void packoffset(Var* v);
    void object_init(Var* v, const Type& leaf);
    std::unique_ptr<Expr> string_literal();
    void post_declarator(Var* v);
    void post_function(Function* f);
    void top_decl();
    void typedef_decl();
    Function* function(Qualifiers q, Type ret, const std::string& name, Pos pos);
    Var* param();
    std::unique_ptr<Expr> initializer();
    std::unique_ptr<Expr> sampler_state();
    void apply(Var* v, const Qualifiers& q);
    bool packing(const Qualifiers& q, const Type& t, const std::string& name, Pos pos);

    std::unique_ptr<Stmt> stmt();
    std::unique_ptr<Stmt> compound_stmt();
    std::unique_ptr<Stmt> decl_stmt();
    std::vector<Attribute> attributes();
    std::unique_ptr<Stmt> switch_stmt();
    std::unique_ptr<Stmt> plain_stmt();

    std::unique_ptr<Expr> expr();
    std::unique_ptr<Expr> assign();
    std::unique_ptr<Expr> ternary();
    std::unique_ptr<Expr> binary(int prec);
    std::unique_ptr<Expr> unary();
    std::unique_ptr<Expr> postfix();
    std::unique_ptr<Expr> primary();
    void call_args(Expr* e);
};

// Matches a scalar name as a prefix and then reads the rest as a shape: float alone is a scalar,
// float3 a vector, float3x4 a matrix built from 3 and 4. Another ending, as in float5, is no type.
// Object names set just base and dim, or base alone, so out should be a fresh Type.
bool Parser::builtin_type(const std::string& n, Type* out) const {
    static const std::map<std::string, Type::Base> scalars = {
        {"bool", Type::Bool}, {"int", Type::Int}, {"uint", Type::Int}, {"dword", Type::Int},
        {"DWORD", Type::Int}, {"half", Type::Float}, {"float", Type::Float}, {"double", Type::Float},
        {"min16float", Type::Float}, {"min10float", Type::Float}, {"min16int", Type::Int},
        {"min12int", Type::Int}, {"min16uint", Type::Int}};
    for (const auto& [name, base] : scalars) {
        if (n.compare(0, name.size(), name) != 0) continue;
        std::string rest = n.substr(name.size());
        bool found = false;
        if (rest.empty()) {
            *out = scalar_type(base);
            found = true;
        } else if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
            *out = vector_type(base, rest[0] - '0');
            found = true;
        } else if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' &&
                   rest[2] <= '4') {
            *out = matrix_type(base, rest[0] - '0', rest[2] - '0');
            found = true;
        }
        if (!found) continue;
        // Set after the shape because the assignments above replace the whole of *out. The table
        // maps uint and int to the same base, so this flag is what tells them apart.
        out->is_unsigned = name == "uint" || name == "dword" || name == "DWORD" || name == "min16uint";
        return true;
    }
    // Sampler and texture type names are read in any letter case, as the classic compiler does.
    static const std::map<std::string, std::pair<Type::Base, int>> objects = {
        {"sampler", {Type::Sampler, 0}}, {"sampler1d", {Type::Sampler, 1}},
        {"sampler2d", {Type::Sampler, 2}}, {"sampler3d", {Type::Sampler, 3}},
        {"samplercube", {Type::Sampler, 4}}, {"samplerstate", {Type::Sampler, 0}},
        {"samplercomparisonstate", {Type::Sampler, 0}}, {"texture", {Type::Texture, 0}},
        {"texture1d", {Type::Texture, 1}}, {"texture2d", {Type::Texture, 2}},
        {"texture3d", {Type::Texture, 3}}, {"texturecube", {Type::Texture, 4}},
        {"texture1darray", {Type::Texture, 1}}, {"texture2darray", {Type::Texture, 2}},
        {"texture2dms", {Type::Texture, 2}}, {"texture2dmsarray", {Type::Texture, 2}},
        {"texturecubearray", {Type::Texture, 4}}};
    // Lowering applies to the object names alone. Scalar names were compared as written above, so
    // DWORD needs its own entry beside dword and Float3 is no type.
    std::string lower = n;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = objects.find(lower);
    if (it != objects.end()) {
        out->base = it->second.first;
        out->dim = it->second.second;
        return true;
    }
    if (n == "string" || n == "void") {
        out->base = n == "string" ? Type::String : Type::Void;
        return true;
    }
    if (n == "vector") {
        *out = vector_type(Type::Float, 4);
        return true;
    }
    if (n == "matrix") {
        *out = matrix_type(Type::Float, 4, 4);
        return true;
    }
    return false;
}

// "foo x" where foo names no type: say so rather than complain about x.
void Parser::unknown_type() {
    const Token& t = peek();
    // Acts on two identifiers in a row where the first is neither type nor qualifier: `flot3 x;`
    // is reported at flot3. In other cases it returns with the cursor unmoved, so it can be called
    // wherever a declaration may start.
    if (t.kind != Tok::Ident || is_type_start() || is_qualifier() || peek(1).kind != Tok::Ident) return;
    // Keywords that may have an identifier right after them: `return x` would otherwise be taken
    // for a declaration with the unknown type return.
    static const std::set<std::string> words = {"return", "if", "else", "for", "while", "do", "discard",
                                                "typedef", "struct", "technique", "break", "continue",
                                                "switch", "case", "default"};
    if (words.count(t.text)) return;
    diag_.error(t.pos, 3000, "unrecognized identifier '" + t.text + "'");
    throw SyntaxError{};
}

// Looks at one token and says nothing of what follows. Callers still have to tell `float3 x` from
// the constructor call `float3(x)`, and a Texture type from a variable of that name.
bool Parser::is_type_start(int k) const {
    const Token& t = peek(k);
    if (t.kind != Tok::Ident) return false;
    Type dummy;
    return t.text == "struct" || t.text == "unsigned" || builtin_type(t.text, &dummy) || find_type(t.text);
}

bool Parser::is_qualifier(int k) const {
    static const std::set<std::string> q = {
        "static", "const", "uniform", "extern", "volatile", "shared", "inline", "row_major",
        "column_major", "in", "out", "inout", "precise", "nointerpolation", "linear", "centroid",
        "noperspective", "sample", "groupshared"};
    // The later shader models' modifiers are no keywords here: `sample += c;` and
    // `float3 linear = ...; linear *= e;` use them as names, as older shaders do.
    static const std::set<std::string> soft = {"precise", "nointerpolation", "linear", "centroid",
                                               "noperspective", "sample", "groupshared"};
    const Token& t = peek(k);
    if (t.kind != Tok::Ident || !q.count(t.text)) return false;
    return !soft.count(t.text) || peek(k + 1).kind == Tok::Ident;
}

// Takes the words in any order and number. Those without a branch here, such as volatile, inline
// or centroid, are read past and leave just the any flag.
Qualifiers Parser::qualifiers() {
    Qualifiers q;
    while (is_qualifier()) {
        std::string w = tok_[i_++].text;
        q.any = true;
        if (w == "static") q.is_static = true;
        else if (w == "const") q.is_const = true;
        else if (w == "uniform") q.is_uniform = true;
        else if (w == "extern") q.is_extern = true;
        else if (w == "shared") q.is_shared = true;
        else if (w == "row_major") q.row_major = true;
        else if (w == "column_major") q.column_major = true;
        else if (w == "in") q.in = true;
        else if (w == "out") q.out = true;
        else if (w == "inout") q.in = q.out = true;
    }
    return q;
}

// type-spec = struct-spec | ("vector" | "matrix") ("<" type "," int ("," int)? ">")? | type-name
Type Parser::type_spec() {
    if (is("struct")) return struct_spec();
    const Token& t = peek();
    if (t.kind != Tok::Ident) unexpected();
    // Without a `<` these two names are ordinary built-in types (float4 and float4x4), left to
    // builtin_type() below.
    if ((t.text == "vector" || t.text == "matrix") && is("<", 1)) {
        bool matrix = t.text == "matrix";
        i_ += 2;
        Type base = type_spec();
        if (!base.scalar()) unexpected();
        expect(",");
        // The sizes are read with unary() because binary() would take the closing `>` for a
        // comparison: in `vector<float, 4> v` it would read 4 > v. A size with an operator
        // therefore needs parentheses, as in `vector<float, (2 + 1)>`.
        long long a = const_int(unary().get());
        long long b = 1;
        if (matrix) {
            expect(",");
            b = const_int(unary().get());
        }
        expect(">");
        if (a < 1 || a > 4 || b < 1 || b > 4) {
            diag_.error(t.pos, 3052, "vector and matrix dimensions must be between 1 and 4");
            throw SyntaxError{};
        }
        Type shaped = matrix ? matrix_type(base.base, static_cast<int>(a), static_cast<int>(b))
                             : vector_type(base.base, static_cast<int>(a));
        // vector_type() and matrix_type() are given the base alone, where uint and int are the
        // same, so the sign has to be carried over for `vector<uint, 3>`.
        shaped.is_unsigned = base.is_unsigned;
        return shaped;
    }
    Type out;
    if (t.text == "unsigned") {  // "unsigned int", "unsigned int3": uint
        ++i_;
        const Token& u = peek();
        // The test on the first three letters admits int, int3 and int2x2 and keeps out other
        // built-in types, such as float in `unsigned float`.
        if (u.kind != Tok::Ident || u.text.compare(0, 3, "int") != 0 || !builtin_type(u.text, &out)) unexpected();
        ++i_;
        out.is_unsigned = true;
        return out;
    }
    if (builtin_type(t.text, &out)) {
        ++i_;
        // The element type and sample count are checked for syntax and dropped; the type returned
        // is the same as for the bare name. The count is read with unary() for the same reason as
        // the vector sizes above.
        if (out.base == Type::Texture && is("<")) {  // Texture2D<float4>, Texture2DMS<float4, 4>
            ++i_;
            type_spec();
            if (accept(",")) const_int(unary().get());
            expect(">");
        }
        return out;
    }
    if (const Type* named = find_type(t.text)) {
        ++i_;
        return *named;
    }
    unexpected();
}

// struct-spec = "struct" ident? (":" type-name)? ("{" (qualifiers type-spec ident dims (":" semantic)? ("," ...)* ";")* "}")?
Type Parser::struct_spec() {
    expect("struct");
    std::string name;
    if (peek().kind == Tok::Ident && !is("{")) name = ident();
    // No body and no base means a reference to an earlier struct, as in `struct S x;`. With no
    // name either, the empty name finds nothing and ends in the syntax error.
    if (!is("{") && !is(":")) {
        const Type* t = find_type(name);
        if (!t || t->base != Type::Struct) unexpected();
        return *t;
    }
    const StructDef* base = nullptr;
    if (accept(":")) {
        // struct Derived : Base { ... }: the base's members come first, and a member of the
        // same name in the derived struct hides the base's for lookups.
        Pos pos = peek().pos;
        const Type* t = peek().kind == Tok::Ident ? find_type(peek().text) : nullptr;
        if (!t || t->base != Type::Struct) {
            diag_.error(pos, 3094, "base type is not a struct, class or interface");
            throw SyntaxError{};
        }
        ++i_;
        base = t->st;
    }
    expect("{");
    // Definitions are owned one by one through unique_ptr, so this push_back leaves both base and
    // the st pointers of earlier types valid.
    prog_.structs.push_back(std::make_unique<StructDef>());
    StructDef* s = prog_.structs.back().get();
    s->name = name.empty() ? "<unnamed>" : name;
    if (base) s->members = base->members;
    // Index of the first member written in this struct. With two inherited members it is 2, and
    // the duplicate check below starts there, so a member may repeat an inherited name but not one
    // of its own struct.
    const size_t own = s->members.size();
    while (!accept("}")) {
        if (peek().kind == Tok::Pragma) {
            default_row_major_ = peek().text == "row_major";
            ++i_;
            continue;
        }
        Qualifiers q = qualifiers();
        Type base = type_spec();
        do {
            Member m;
            Pos mpos = peek().pos;
            m.name = ident();
            m.type = array_dims(base);
            // A member's packing is fixed where the struct is defined.
            m.row_major = packing(q, m.type, m.name, mpos);
            m.column_major = !m.row_major;
            if (accept(":")) m.semantic = ident();
            for (size_t k = own; k < s->members.size(); ++k)
                if (s->members[k].name == m.name) diag_.error(peek().pos, 3003, "redefinition of '" + m.name + "'");
            s->members.push_back(m);
        } while (accept(","));
        expect(";");
    }
    Type t;
    t.base = Type::Struct;
    t.st = s;
    // The name is entered once the body has been read, so the struct's own members cannot use it
    // as a type. An unnamed struct is reachable through the returned type alone.
    if (!name.empty()) scopes_.back()[name] = t;
    return t;
}

long long Parser::const_int(Expr* e) {
    // Array sizes and template arguments: literals and arithmetic on them.
    auto whole = [](double v) { return std::fabs(v) < 1e15 ? std::trunc(v) : v; };
    // Works in double and returns false for anything that is not constant, which becomes error
    // 3058 below. It recurses through the tree, and *v is meaningful when it returned true.
    std::function<bool(Expr*, double*)> eval = [&](Expr* x, double* v) -> bool {
        switch (x->kind) {
        case Ex::Literal: *v = x->value; return true;
        case Ex::Unary: {
            double a;
            if (!eval(x->args[0].get(), &a)) return false;
            *v = x->op == "-" ? -a : x->op == "+" ? a : x->op == "!" ? !a : a;
            return true;
        }
        // Division drops the fraction, so 7 / 2 gives 3. Division by zero fails the evaluation,
        // and so does % with a divisor that truncates to zero, such as 0.5. Comparisons, shifts
        // and logical operators are not evaluated and fail as well.
        case Ex::Binary: {
            double a, b;
            if (!eval(x->args[0].get(), &a) || !eval(x->args[1].get(), &b)) return false;
            if (x->op == "+") *v = a + b;
            else if (x->op == "-") *v = a - b;
            else if (x->op == "*") *v = a * b;
            else if (x->op == "/" && b != 0) *v = whole(a / b);
            else if (x->op == "%" && whole(b) != 0) *v = std::fmod(whole(a), whole(b));
            else return false;
            return true;
        }
        // A cast to a type other than float truncates towards zero: (int)2.7 gives 2. Casts to
        // vectors, matrices and the like are refused.
        case Ex::Cast:
            if (!x->type.scalar() || !eval(x->args[0].get(), v)) return false;
            if (x->type.base != Type::Float) *v = whole(*v);
            return true;
        // Evaluates the chosen branch alone, so the other one need not be constant.
        case Ex::Ternary: {
            double c;
            if (!eval(x->args[0].get(), &c)) return false;
            return eval(x->args[c != 0 ? 1 : 2].get(), v);
        }
        // Names are not resolved yet, so a constant is looked up among the variables read so far,
        // newest first. After `const int N = 4;` the size in `float a[N * 2]` comes out as 8. A
        // variable that is not const or has no initializer is passed over.
        case Ex::Ident:
            for (auto it = prog_.vars.rbegin(); it != prog_.vars.rend(); ++it) {
                Var* var = it->get();
                if (var->name == x->op && var->is_const && var->init) return eval(var->init.get(), v);
            }
            return false;
        default: return false;
        }
    };
    double v = 0;
    if (!eval(e, &v)) {
        diag_.error(e->pos, 3058, "array dimensions must be literal scalar expressions");
        throw SyntaxError{};
    }
    // Converting a double beyond the range of long long is undefined, so huge values and NaN
    // become 1 << 50, or -1 when negative. Both lie outside the ranges checked for vector sizes (1
    // to 4) and arrays (1 to 65536), so they are refused there.
    return std::fabs(v) < 1e15 ? static_cast<long long>(v) : (v < 0 ? -1 : 1LL << 50);
}

// dims = ("[" expr? "]")*
// An empty first dimension (length 0 here) takes its size from the initializer, where
// implicit is set (variables); elsewhere it is an error.
Type Parser::array_dims(Type t, bool implicit) {
    std::vector<int> dims;
    while (is("[")) {
        Pos pos = peek().pos;
        ++i_;
        if (accept("]")) {
            // With implicit set, `a[][2]` gives the lengths 0 and 2, while `a[2][]` is error 3073.
            // Without it an empty first pair is error 3072.
            if (!implicit || !dims.empty()) {
                diag_.error(pos, dims.empty() ? 3072 : 3073,
                            dims.empty() ? "array dimensions of this type must be explicit"
                                         : "secondary array dimensions must be explicit");
                throw SyntaxError{};
            }
            dims.push_back(0);
            continue;
        }
        // The closing bracket ends the expression, so the full expr() can be used here, unlike
        // inside `<...>`. The range check that follows is also what lets the value be narrowed to
        // int.
        long long n = const_int(expr().get());
        expect("]");
        if (n < 1 || n > 65536) {
            diag_.error(pos, 3059, "array dimension must be between 1 and 65536");
            throw SyntaxError{};
        }
        dims.push_back(static_cast<int>(n));
    }
    // Wraps from the last dimension to the first, so the first one written ends up outermost:
    // `float a[2][3]` becomes an array of 2 whose element is an array of 3. If t is itself an
    // array from a typedef, its dimensions stay innermost.
    for (auto d = dims.rbegin(); d != dims.rend(); ++d) {
        Type a;
        a.base = Type::Array;
        a.elem = std::make_shared<Type>(t);
        a.length = *d;
        t = a;
    }
    return t;
}

// annotations = "<" (type-spec ident "=" state-value ";")* ">"
std::vector<FxAnnotation> Parser::annotations() {
    std::vector<FxAnnotation> out;
    if (!accept("<")) return out;
    // Each entry must end in a semicolon, so the `>` that closes the list comes after one and
    // cannot be read as a comparison inside the last value.
    while (!accept(">")) {
        FxAnnotation a;
        a.type = type_spec();
        a.name = ident();
        expect("=");
        a.value = state_value();
        expect(";");
        out.push_back(std::move(a));
    }
    return out;
}

// string-literal = string+ (adjacent strings are one)
std::unique_ptr<Expr> Parser::string_literal() {
    // The texts are joined as the tokens have them, quotes included; string_text() takes the
    // quotes out where the plain text is wanted. Callers check for a string token first, since
    // without one this returns an empty literal.
    auto e = node(Ex::Literal, peek().pos);
    e->type.base = Type::String;
    while (peek().kind == Tok::String) e->op += tok_[i_++].text;
    return e;
}

// Leaves the cursor one past the matching brace; state_value() counts on this when it takes i_ - 1
// as the closing brace of an asm block.
void Parser::skip_braces() {
    expect("{");
    int depth = 1;
    while (depth > 0) {
        if (peek().kind == Tok::Eof) unexpected();
        if (is("{")) ++depth;
        if (is("}")) --depth;
        ++i_;
    }
}

// post-declarator = (":" (semantic | "register" "(" reg ")" | "packoffset" "(" ... ")"))* annotations?
void Parser::post_declarator(Var* v) {
    // Semantic, register and packoffset clauses may follow each other in any order. A repeated
    // clause of one kind replaces the earlier one, except that registers given for a profile add
    // up.
    while (accept(":")) {
        if (is("register")) {
            ++i_;
            expect("(");
            std::string profile;
            if (peek().kind == Tok::Ident && (is(",", 1))) {  // a profile name first
                profile = ident();
                ++i_;
            }
            Pos pos = peek().pos;
            std::string r = ident();
            char set = static_cast<char>(std::tolower(static_cast<unsigned char>(r[0])));
            // A register is one letter and at least one digit: c10 gives the set c and the index
            // 10, while c alone or c1x is refused.
            bool digits = r.size() > 1;
            for (size_t k = 1; k < r.size(); ++k) digits = digits && std::isdigit(static_cast<unsigned char>(r[k]));
            Type leaf = v->type;
            while (leaf.base == Type::Array) leaf = *leaf.elem;
            // A t register on something other than a texture falls through to the error below,
            // since t is not among the letters accepted there. That error does not end the parse.
            if (digits && set == 't' && leaf.base == Type::Texture) {
                // A texture's slot in shader model 4 files: shader model 2 binds only samplers.
            } else if (!digits || (set != 'c' && set != 's' && set != 'b' && set != 'i')) {
                diag_.error(pos, 3530, "invalid register specification, expected 'b', 'c', 'i' or 's' binding");
            } else if (!profile.empty()) {
                // `register(ps_2_0, s1)` is kept as the entry ps_2_0, s, 1 and leaves reg_set and
                // reg_index alone, so one variable can have a general binding and others by
                // profile.
                v->profile_regs.push_back({profile, set, std::atoi(r.c_str() + 1)});
            } else {
                v->reg_set = set;
                v->reg_index = std::atoi(r.c_str() + 1);
            }
            if (accept("[")) {
                ++i_;
                expect("]");
            }
            expect(")");
        } else if (is("packoffset")) {
            packoffset(v);
        } else {
            v->semantic = ident();
        }
    }
    std::vector<FxAnnotation> notes = annotations();
    // Only globals keep their annotations, so v->global must be set before this function is
    // called. For parameters and locals they are read and dropped.
    if (!notes.empty() && v->global) prog_.effect.annotations[v] = std::move(notes);
}

// packoffset = "packoffset" "(" ident ("." ident)? ")"
// SM2 has no constant buffers: the offset names the constant register the member starts at.
// A constant table gives a register and no component, so a start past .x cannot be described
// to the application and is refused rather than placed where SetFloat would not write.
void Parser::packoffset(Var* v) {
    expect("packoffset");
    expect("(");
    Pos pos = peek().pos;
    std::string r = ident();
    // The letter must be a lower-case c here, while register() accepts either case.
    bool digits = r.size() > 1 && r[0] == 'c';
    for (size_t k = 1; k < r.size(); ++k) digits = digits && std::isdigit(static_cast<unsigned char>(r[k]));
    std::string comp;
    if (accept(".")) comp = ident();
    if (!digits || (!comp.empty() && (comp.size() != 1 || std::string("xyzw").find(comp[0]) == std::string::npos))) {
        diag_.error(pos, 3530, "invalid packoffset specification, expected c<register>[.x|.y|.z|.w]");
        throw SyntaxError{};
    }
    if (!comp.empty() && comp != "x") {
        diag_.error(pos, 3530, "packoffset(" + r + "." + comp +
                                   "): a shader model 2 constant cannot start past the x component of its register");
        throw SyntaxError{};
    }
    // Written to the same two fields as a plain register(c#) clause, so when a variable has both,
    // the later one counts. c5 and c5.x both give register 5.
    v->reg_set = 'c';
    v->reg_index = std::atoi(r.c_str() + 1);
    expect(")");
}

// Whether a declaration of type t is packed by rows: its own qualifier, else the typedef
// that named the type, else #pragma pack_matrix or the compile flag. The qualifiers apply
// to matrices (and arrays of them) only.
bool Parser::packing(const Qualifiers& q, const Type& t, const std::string& name, Pos pos) {
    const Type* leaf = &t;
    while (leaf->base == Type::Array) leaf = leaf->elem.get();
    // These errors are reported without throwing, so the declaration is still read. Structs may
    // carry the qualifiers without an error. If both were given, row_major is tested first below
    // and wins.
    if (q.row_major && q.column_major)
        diag_.error(pos, 3048, "'" + name + "': row_major and column_major cannot both be given");
    else if ((q.row_major || q.column_major) && !leaf->mat && leaf->base != Type::Struct)
        diag_.error(pos, 3048, "'" + name + "': row_major and column_major apply only to matrices");
    if (q.row_major) return true;
    if (q.column_major) return false;
    // 0 means the type has no packing of its own; 1 is by rows and 2 by columns, as typedef_decl()
    // sets them.
    if (leaf->packing) return leaf->packing == 1;
    return default_row_major_;
}

// Needs v->type, v->name and v->pos already set, because packing() looks at the type and names the
// variable in its errors.
void Parser::apply(Var* v, const Qualifiers& q) {
    v->is_static = q.is_static;
    v->is_const = q.is_const;
    v->is_uniform = q.is_uniform;
    v->is_extern = q.is_extern;
    v->is_shared = q.is_shared;
    v->row_major = packing(q, v->type, v->name, v->pos);
    // Set when columns were asked for, by the qualifier or by the type's own packing. A variable
    // packed by columns merely by default has both flags false, unlike a struct member, where one
    // of the two is set.
    v->column_major = !v->row_major && (q.column_major || v->type.packing == 2);
    if (q.in || q.out) {
        v->in = q.in;
        v->out = q.out;
    }
}

// sampler-state = "sampler_state" state-block
// The states only matter to an effect; a compiled shader takes its sampler as the application
// sets it, so they are read and dropped.
std::unique_ptr<Expr> Parser::sampler_state() {
    Pos pos = peek().pos;
    ++i_;
    // The node returned below has no arguments, just the op sampler_state, which global_vars() and
    // object_init() test for. The states themselves wait in the field until global_vars() collects
    // them.
    sampler_states_ = state_block();
    auto e = node(Ex::InitList, pos);
    e->op = "sampler_state";
    return e;
}

// initializer = "{" initializer ("," initializer)* ","? "}" | sampler-state | string-literal | assign
std::unique_ptr<Expr> Parser::initializer() {
    if (is_word("sampler_state")) return sampler_state();
    if (peek().kind == Tok::String) return string_literal();
    if (is("{")) {
        auto e = node(Ex::InitList, peek().pos);
        ++i_;
        // A comma before the closing brace is allowed: after the 2 in `{1, 2, }` the comma is
        // consumed and the loop then finds the brace. An empty list `{}` gives a node without
        // arguments.
        while (!accept("}")) {
            e->args.push_back(initializer());
            if (!is("}")) expect(",");
        }
        return e;
    }
    return assign();
}

// typedef = "typedef" qualifiers type-spec ident dims ("," ident dims)* ";"
void Parser::typedef_decl() {
    expect("typedef");
    Qualifiers q = qualifiers();
    Type base = type_spec();
    do {
        Pos pos = peek().pos;
        std::string name = ident();
        Type t = array_dims(base);
        // Without a qualifier of its own the new name keeps whatever packing the type it is built
        // from already had.
        if (q.row_major || q.column_major) {
            bool row = packing(q, t, name, pos);
            Type* leaf = &t;
            while (leaf->base == Type::Array) {
                // Copies of an array type share their element through the pointer, so each level
                // is cloned before the leaf is changed. After `typedef float4x4 M[2]; typedef
                // row_major M R;` a write without the clone would turn M row-major as well.
                leaf->elem = std::make_shared<Type>(*leaf->elem);
                leaf = leaf->elem.get();
            }
            if (leaf->mat) leaf->packing = row ? 1 : 2;
        }
        scopes_.back()[name] = t;
    } while (accept(","));
    expect(";");
}

// param = qualifiers type-spec ident dims (":" semantic)* ("=" initializer)?
Var* Parser::param() {
    Qualifiers q = qualifiers();
    Var* v = new_var();
    v->pos = peek().pos;
    Type t = type_spec();
    v->pos = peek().pos;
    v->name = ident();
    v->type = array_dims(t);
    v->param = true;
    apply(v, q);
    post_declarator(v);
    if (accept("=")) v->init = initializer();
    return v;
}

// function = qualifiers type-spec ident "(" (param ("," param)*)? ")" (":" semantic)? (compound-stmt | ";")
Function* Parser::function(Qualifiers q, Type ret, const std::string& name, Pos pos) {
    if (q.row_major || q.column_major)
        diag_.error(pos, 3048, "'" + name + "': row_major and column_major apply only to matrices");
    auto f = std::make_unique<Function>();
    f->order = ++order_;
    f->name = name;
    f->pos = pos;
    f->ret = ret;
    expect("(");
    // `(void)` means no parameters. Just the word void is skipped in the else branch; the closing
    // parenthesis is left for the expect() after the checks.
    if (!(is("void") && is(")", 1))) {
        while (!is(")")) {
            f->params.push_back(param());
            if (!is(")")) expect(",");
        }
    } else {
        ++i_;
    }
    for (Var* p : f->params)
        if (p->init && p->out && !p->in)
            diag_.error(p->pos, 3045, "'" + p->name + "': output parameters cannot have default values");
    // Once one parameter has a default, those after it need one too: f(a = 1, b) is reported at b.
    // The break keeps it to one message per function.
    for (size_t k = 1; k < f->params.size(); ++k)
        if (f->params[k - 1]->init && !f->params[k]->init) {
            diag_.error(f->params[k]->pos, 3044,
                        "'" + name + "': missing default value for parameter '" + f->params[k]->name + "'");
            break;
        }
    expect(")");
    while (accept(":")) {
        if (ret.base == Type::Void) diag_.error(peek().pos, 3076, "'" + name + "': void function cannot have semantic");
        f->semantic = ident();
    }
    annotations();
    // Moving the unique_ptr into the list does not move the Function, so raw stays good. The
    // function is listed before its body is read: a prototype returns without setting a body, and
    // a syntax error inside a body leaves the function listed without one.
    Function* raw = f.get();
    prog_.functions.push_back(std::move(f));
    if (accept(";")) return raw;
    scopes_.emplace_back();
    raw->body = compound_stmt();
    scopes_.pop_back();
    return raw;
}

// Effect-file keywords, read in any letter case as the classic compiler reads them.
bool Parser::is_word(const char* word, int k) const {
    // Lowers the token's letters and not the word's, so word must be passed in lower case.
    const Token& t = peek(k);
    if (t.kind != Tok::Ident || t.text.size() != std::strlen(word)) return false;
    for (size_t j = 0; j < t.text.size(); ++j)
        if (std::tolower(static_cast<unsigned char>(t.text[j])) != word[j]) return false;
    return true;
}

// Sampler and texture types have no constructors and take no casts, and their names (in any
// letter case) are also used for variables: "sampler Texture", "tex2D(Texture, uv)".
bool Parser::is_object_name(int k) const {
    Type t;
    return peek(k).kind == Tok::Ident && builtin_type(peek(k).text, &t) &&
           (t.base == Type::Sampler || t.base == Type::Texture);
}

bool Parser::is_technique() const {
    return is_word("technique") || is_word("technique9") || is_word("technique10") || is_word("technique11");
}

// The effect objects a shader cannot use: shaders, state blocks and views.
bool Parser::is_state_object() const {
    static const char* const words[] = {
        "vertexshader", "pixelshader", "geometryshader", "hullshader", "domainshader", "computeshader",
        "blendstate", "depthstencilstate", "rasterizerstate", "stateblock", "depthstencilview",
        "rendertargetview"};
    for (const char* w : words)
        if (is_word(w)) return true;
    return false;
}

// technique = ("technique" | "technique9" | "technique10" | "technique11") ident? annotations
//             "{" pass* "}"
// An effect's techniques only name its entry points and states: they are checked for syntax
// and recorded for the effect, and shader compilation reads nothing of them.
void Parser::technique() {
    FxTechnique t;
    t.pos = peek().pos;
    ++i_;
    if (peek().kind == Tok::Ident) t.name = tok_[i_++].text;
    t.annotations = annotations();
    expect("{");
    while (!accept("}")) {
        if (!is_word("pass")) unexpected();
        t.passes.push_back(pass());
        accept(";");
    }
    // Recorded once its closing brace has been read, so a syntax error inside a technique leaves
    // no half-read entry.
    prog_.effect.techniques.push_back(std::move(t));
}

// fxgroup = "fxgroup" ident annotations "{" technique* "}"
void Parser::fxgroup() {
    // The group's name and annotations are read and dropped. Its techniques go into the same flat
    // list as those outside a group.
    ++i_;
    ident();
    annotations();
    expect("{");
    while (!accept("}")) {
        if (!is_technique()) unexpected();
        technique();
    }
}

// pass = "pass" ident? annotations state-block
FxPass Parser::pass() {
    FxPass p;
    p.pos = peek().pos;
    ++i_;
    if (peek().kind == Tok::Ident) p.name = tok_[i_++].text;
    p.annotations = annotations();
    p.states = state_block();
    return p;
}

// state-block = "{" state* "}"
std::vector<FxState> Parser::state_block() {
    std::vector<FxState> out;
    expect("{");
    while (!accept("}")) out.push_back(state());
    return out;
}

// What an expression in a state says: numbers, a word, or words joined by |.
static void fx_value_of(const Expr& e, FxValue& v) {
    // Expressions of another shape, such as 1 + 2 or a string, leave v as it was passed in.
    // state_value() sees from the kind that nothing was recorded and keeps the expression tree
    // instead.
    if (e.kind == Ex::Literal && e.type.base != Type::String) {
        v.kind = FxValue::Number;
        v.numbers.push_back(e.value);
    } else if (e.kind == Ex::Unary && e.op == "-" && e.args.size() == 1 && e.args[0]->kind == Ex::Literal) {
        v.kind = FxValue::Number;
        v.numbers.push_back(-e.args[0]->value);
    } else if (e.kind == Ex::Ident) {
        v.kind = e.op == "NULL" ? FxValue::Null : FxValue::Word;
        v.text = e.op;
    } else if (e.kind == Ex::Binary && e.op == "|" && e.args.size() == 2) {
        // `A | B | C` parses as (A | B) | C, so the inner call yields the word A|B and this one
        // appends C. If either side is not a word, a number or NULL for instance, v is left
        // unchanged.
        FxValue a, b;
        fx_value_of(*e.args[0], a);
        fx_value_of(*e.args[1], b);
        if (a.kind == FxValue::Word && b.kind == FxValue::Word) {
            v.kind = FxValue::Word;
            v.text = a.text + "|" + b.text;
        }
    }
}

// state = ident ("[" expr "]")? "=" state-value ";" | ident "(" args ")" ";"
// Any name with any value: the names belong to the effect runtime, not to the language.
FxState Parser::state() {
    FxState st;
    st.pos = peek().pos;
    st.name = ident();
    // ident() has already consumed the name, but state_call() reads the name itself, so the cursor
    // steps back by one token. The call's name thus appears both in st.name and in the value's
    // text.
    if (is("(")) {  // SetVertexShader(CompileShader(vs_4_0, VS())) and the like
        --i_;
        st.value = state_call();
        expect(";");
        return st;
    }
    if (accept("[")) {
        auto index = expr();
        // An index that is not a plain literal is read for syntax and not recorded; st.index then
        // keeps its initial value.
        if (index->kind == Ex::Literal) st.index = static_cast<int>(index->value);
        expect("]");
    }
    expect("=");
    st.value = state_value();
    expect(";");
    return st;
}

// state-value = "compile" ident state-call | "asm" "{" ... "}" | "<" ident ("[" expr "]")? ">"
//             | ("sampler_state" | "stateblock_state") state-block | state-call
//             | "{" state-value ("," state-value)* ","? "}" | "("? string-literal ")"? | assign
FxValue Parser::state_value() {
    Nest nest(*this);
    FxValue v;
    v.pos = peek().pos;
    if (is_word("compile")) {
        ++i_;
        v.profile = ident();
        if (peek().kind != Tok::Ident || !is("(", 1)) unexpected();
        // For `compile vs_2_0 VS(1)` the result has the profile vs_2_0, the text VS, one argument
        // and its text 1. The call's own kind is ignored, since a call with numeric arguments
        // alone comes back as Number.
        FxValue call = state_call();
        v.kind = FxValue::Compile;
        v.text = call.text;
        v.args = call.args;
        v.arg_texts = std::move(call.arg_texts);
    } else if (is_word("asm")) {
        ++i_;
        // The cursor is on the opening brace, so the block's first token is one further on. After
        // skip_braces() the closing brace is at i_ - 1, and the half-open range leaves out both
        // braces.
        const size_t from = i_ + 1;
        skip_braces();
        v.kind = FxValue::Asm;
        v.text = asm_text(from, i_ - 1, v.pos.line);
    } else if (accept("<")) {
        v.kind = FxValue::Reference;
        v.text = ident();
        if (accept("[")) {
            v.expr = expr();
            expect("]");
            v.kind = FxValue::Other;  // an element of an array of objects
        }
        expect(">");
    } else if (is_word("sampler_state") || is_word("stateblock_state")) {
        ++i_;
        state_block();
    } else if (accept("{")) {
        v.kind = FxValue::Number;
        // Nested lists are flattened: `{ {1, 2}, {3, 4} }` gives the numbers 1, 2, 3, 4. One
        // element that is not a number turns the kind to Other, though the numbers found are still
        // gathered.
        while (!accept("}")) {
            FxValue e = state_value();
            if (e.kind != FxValue::Number) v.kind = FxValue::Other;
            v.numbers.insert(v.numbers.end(), e.numbers.begin(), e.numbers.end());
            if (!is("}")) expect(",");
        }
    } else if (peek().kind == Tok::String) {
        v.kind = FxValue::String;
        v.text = string_text(string_literal()->op);
    } else if (is("(") && peek(1).kind == Tok::String) {  // string Space = (LIGHT_COORDS);
        ++i_;
        v.kind = FxValue::String;
        v.text = string_text(string_literal()->op);
        expect(")");
    } else if (peek().kind == Tok::Ident && is("(", 1)) {
        v = state_call();
        // A call is taken as the entire value, not as the start of an expression, so an operator
        // after it, as in `f(1) + 2`, is a syntax error here.
        if (!is(";") && !is(",") && !is(")") && !is("}")) unexpected();
    } else {
        auto e = assign();
        fx_value_of(*e, v);
        // The tree is kept just for values that fx_value_of() could not put into numbers or words.
        if (v.kind == FxValue::Other) v.expr = std::move(e);
    }
    return v;
}

// The assembly of an asm block's tokens [from, to) laid out as written: line n of it is line
// n of the source counting from the asm keyword's (line), words apart where they were apart,
// and the assembler's ; comments dropped.
std::string Parser::asm_text(size_t from, size_t to, int line) const {
    std::string out;
    bool comment = false;
    for (size_t k = from; k < to; ++k) {
        const Token& t = tok_[k];
        for (; line < t.pos.line; ++line) {
            out += "\n";
            comment = false;
        }
        // Tokens after a semicolon are skipped until the loop above crosses into a later line,
        // which clears the flag. That loop has to run first, or the line after a comment would be
        // lost too.
        if (t.text == ";") comment = true;
        if (comment) continue;
        if (t.space && !out.empty() && out.back() != '\n') out += " ";
        out += t.text;
    }
    return out + "\n";
}

// state-call = ident "(" (state-value ("," state-value)*)? ")"
// Shader calls and constructors in states: CompileShader(vs_4_0, VS()), float4(0, 0, 0, 0),
// ConstructGSWithSO(CompileShader(gs_4_0, GS()), "POSITION.xyz").
// What it records: the name called, its argument count, and the numbers of a constructor
// whose arguments are all numbers (then its kind is Number).
FxValue Parser::state_call() {
    FxValue v;
    v.pos = peek().pos;
    v.text = ident();
    expect("(");
    bool numbers = true;
    while (!accept(")")) {
        // The tokens between here and the cursor after state_value() are the argument's text,
        // joined by single spaces: `a+1` is recorded as `a + 1`.
        const size_t from = i_;
        FxValue a = state_value();
        std::string text;
        for (size_t k = from; k < i_; ++k) text += (text.empty() ? "" : " ") + tok_[k].text;
        v.arg_texts.push_back(std::move(text));
        ++v.args;
        numbers = numbers && a.kind == FxValue::Number;
        v.numbers.insert(v.numbers.end(), a.numbers.begin(), a.numbers.end());
        if (!is(")")) expect(",");
    }
    // Requires an argument, so that VS() does not count as a numeric constructor. float4(float3(1,
    // 2, 3), 4) is Number with four numbers and an argument count of 2.
    if (numbers && v.args > 0) v.kind = FxValue::Number;
    return v;
}

// state-object-decl = state-object ident dims annotations? (state-block | "=" state-value)?
//                     ("," ...)* ";"
void Parser::state_object_decl() {
    // Both flags look at the keyword under the cursor, so they must be taken before it is stepped
    // over. They hold for every name in the declaration.
    const bool shader = is_word("vertexshader") || is_word("pixelshader");
    const bool pixel = is_word("pixelshader");
    ++i_;
    do {
        Effect::ShaderVar var;
        var.name = ident();
        var.pixel = pixel;
        // Relates the object to the numbered functions and globals: 3 means that three of them had
        // been read before it.
        var.after = order_;
        const bool array = is("[");
        // The float type is there just so that array_dims() can read the brackets. For an array
        // the length of its first dimension is the one used.
        Type t = array_dims(scalar_type(Type::Float));
        if (array) var.elements = t.length;
        var.annotations = annotations();
        if (is("{")) {
            state_block();
        } else if (accept("=")) {
            // The brace is consumed for arrays alone, giving one entry in values for each element.
            // For a single object an opening brace was already taken as a state block above.
            if (array && accept("{")) {  // { compile vs_2_0 VS(1), compile vs_2_0 VS(2) }
                while (!accept("}")) {
                    var.values.push_back(state_value());
                    if (!is("}")) expect(",");
                }
            } else {
                FxValue v = state_value();
                // Copied here because the next line moves v away. The map by name holds single
                // shaders; arrays are found through shader_vars.
                if (shader && !array) prog_.effect.shaders[var.name] = v;
                var.values.push_back(std::move(v));
            }
        }
        if (shader) prog_.effect.shader_vars.push_back(std::move(var));
    } while (accept(","));
    expect(";");
}

// buffer = ("cbuffer" | "tbuffer") ident? (":" "register" "(" ... ")")? "{" member* "}" ";"?
// member = qualifiers type-spec declarator ("," declarator)* ";"
// Shader model 2 has no constant buffers: the members are globals like any other.
void Parser::buffer_decl() {
    ++i_;
    // The buffer's name is read past and not recorded, so a member is known by its own name alone.
    if (peek().kind == Tok::Ident) ++i_;
    if (accept(":")) {
        expect("register");
        expect("(");
        while (!accept(")")) {
            // peek() repeats the last token at the end of input, so without this test a missing
            // parenthesis would keep the loop running.
            if (peek().kind == Tok::Eof) unexpected();
            ++i_;
        }
    }
    annotations();
    expect("{");
    while (!accept("}")) {
        if (peek().kind == Tok::Pragma) {
            default_row_major_ = peek().text == "row_major";
            ++i_;
            continue;
        }
        Qualifiers q = qualifiers();
        unknown_type();
        Type base = type_spec();
        if (base.base == Type::Struct && accept(";")) continue;
        Pos pos = peek().pos;
        std::string name = ident();
        global_vars(q, base, name, pos);
    }
    accept(";");
}

// declarator = ident dims post-declarator (state-block | "=" initializer)?
void Parser::global_vars(const Qualifiers& q, const Type& base, std::string name, Pos pos) {
    // The caller has already read the first name, since top_decl() needs the token after it to
    // tell a function from a variable. Names after a comma are read at the bottom of the loop.
    for (;;) {
        Var* v = new_var();
        v->order = ++order_;
        v->name = name;
        v->pos = pos;
        v->type = array_dims(base, true);
        // Must come before post_declarator(), which stores annotations just for variables marked
        // global.
        v->global = true;
        apply(v, q);
        post_declarator(v);
        Type leaf = v->type;
        while (leaf.base == Type::Array) leaf = *leaf.elem;
        // sampler2D s { ... }, SamplerState s { ... }: the D3D10 form of sampler_state.
        const bool object = leaf.base == Type::Sampler || leaf.base == Type::Texture;
        if (object && is("{")) {
            prog_.effect.sampler_states[v] = state_block();
        } else if (accept("=")) {
            sampler_states_.clear();
            v->init = initializer();
            // Recorded when the whole initializer is one sampler_state. For a list the op of the
            // outer node is empty, so the states of its elements are not stored.
            if (v->init->op == "sampler_state") prog_.effect.sampler_states[v] = std::move(sampler_states_);
            object_init(v, leaf);
        }
        prog_.globals.push_back(v);
        if (!accept(",")) break;
        pos = peek().pos;
        name = ident();
    }
    expect(";");
}

// sampler_state only initialises samplers. Arrays of samplers and of strings take lists of
// sampler states and of strings; as neither reaches a constant register, they are dropped.
void Parser::object_init(Var* v, const Type& leaf) {
    auto fits = [&](const Expr* e) {
        return leaf.base == Type::Sampler ? e->op == "sampler_state"
                                          : e->kind == Ex::Literal && e->type.base == Type::String;
    };
    const Expr* init = v->init.get();
    if (init->op == "sampler_state" && leaf.base != Type::Sampler) {
        diag_.error(init->pos, 3017, "cannot initialize '" + v->type.name() + "' with sampler_state");
        return;
    }
    if (v->type.base != Type::Array || init->kind != Ex::InitList || init->op == "sampler_state" ||
        (leaf.base != Type::Sampler && leaf.base != Type::String))
        return;
    for (const auto& e : init->args)
        if (!fits(e.get())) return;  // the checker says what is wrong
    // A list of the wrong length keeps its initializer. So does a non-empty list for `string s[]`,
    // whose length is still 0 at this point.
    if (static_cast<int>(init->args.size()) != v->type.length) return;
    if (leaf.base == Type::String)
        for (const auto& e : init->args) prog_.effect.strings[v].push_back(string_text(e->op));
    // Frees the tree that init points into, so this has to stay the last step. After `string s[2]
    // = {"a", "b"}` the effect holds a and b and the variable has no initializer.
    v->init.reset();
}

// top-decl = typedef | technique | fxgroup | buffer | state-object-decl | attributes? function
//          | qualifiers type-spec declarator ("," declarator)* ";"
void Parser::top_decl() {
    if (peek().kind == Tok::Pragma) {
        default_row_major_ = peek().text == "row_major";
        ++i_;
        return;
    }
    if (accept(";")) return;
    // A function's attributes ([numthreads(…)], [maxvertexcount(…)] in files that also hold
    // later profiles' entries) say nothing to these profiles.
    if (is("[")) attributes();
    if (is("typedef")) return typedef_decl();
    if (is_technique()) return technique();
    if (is("fxgroup")) return fxgroup();
    if (is("cbuffer") || is("tbuffer")) return buffer_decl();
    // These words are not reserved: they start a state object when no type in scope has that name
    // and an identifier follows. Otherwise they go on as ordinary names.
    if (is_state_object() && !find_type(peek().text) && peek(1).kind == Tok::Ident) return state_object_decl();
    Qualifiers q = qualifiers();
    unknown_type();
    Type base = type_spec();
    if (base.base == Type::Struct && accept(";")) return;
    Pos pos = peek().pos;
    std::string name = ident();
    // Functions and variables start alike, with qualifiers, type and name; the parenthesis after
    // the name is what decides.
    if (is("(")) {
        function(q, base, name, pos);
        return;
    }
    global_vars(q, base, name, pos);
}

// program = top-decl*
void Parser::program() {
    // What was added to the Program before a syntax error stays there, so its presence does not
    // mean the parse succeeded; the Diagnostics tell. The throw also skips the scopes_.pop_back()
    // calls on its way, so a Parser is good for one run.
    try {
        while (peek().kind != Tok::Eof) top_decl();
    } catch (const SyntaxError&) {
    }
}

// attributes = ("[" ident ("(" (assign ("," assign)*)? ")")? "]")*
std::vector<Attribute> Parser::attributes() {
    std::vector<Attribute> out;
    while (is("[")) {
        ++i_;
        Attribute a;
        a.pos = peek().pos;
        a.name = ident();
        if (accept("(")) {
            while (!accept(")")) {
                a.args.push_back(assign());
                if (!is(")")) expect(",");
            }
        }
        expect("]");
        out.push_back(std::move(a));
    }
    return out;
}

// switch-stmt = "switch" "(" expr ")" "{" ("case" ternary ":" | "default" ":" | stmt)* "}"
std::unique_ptr<Stmt> Parser::switch_stmt() {
    auto s = std::make_unique<Stmt>();
    s->kind = St::Switch;
    s->pos = peek().pos;
    expect("switch");
    expect("(");
    s->cond = expr();
    expect(")");
    expect("{");
    // One scope serves the whole switch, so a type declared under one label is known under the
    // later ones.
    scopes_.emplace_back();
    while (!accept("}")) {
        if (peek().kind == Tok::Eof) unexpected();
        if (is("case") || is("default")) {
            auto label = std::make_unique<Stmt>();
            label->kind = St::Case;
            label->pos = peek().pos;
            // Labels go into the same flat body as the statements: `case 1: case 2: x = 1; break;`
            // makes four entries. The label for default has no expression. ternary() reads the
            // colon of its own `?` and leaves the label's colon alone.
            if (accept("case")) label->expr = ternary();
            else ++i_;
            expect(":");
            s->body.push_back(std::move(label));
            continue;
        }
        s->body.push_back(stmt());
    }
    scopes_.pop_back();
    return s;
}

// compound-stmt = "{" stmt* "}"
std::unique_ptr<Stmt> Parser::compound_stmt() {
    auto s = std::make_unique<Stmt>();
    s->kind = St::Block;
    s->pos = peek().pos;
    expect("{");
    scopes_.emplace_back();
    while (!accept("}")) {
        if (peek().kind == Tok::Eof) unexpected();
        s->body.push_back(stmt());
    }
    scopes_.pop_back();
    return s;
}

// decl-stmt = qualifiers type-spec ident dims post-declarator ("=" initializer)? ("," ...)* ";"
std::unique_ptr<Stmt> Parser::decl_stmt() {
    auto s = std::make_unique<Stmt>();
    s->kind = St::Decl;
    s->pos = peek().pos;
    Qualifiers q = qualifiers();
    Type base = type_spec();
    // A struct defined without a variable has already been entered in the scope by type_spec(), so
    // nothing is left to represent and the statement becomes Empty.
    if (base.base == Type::Struct && is(";")) {
        ++i_;
        s->kind = St::Empty;
        return s;
    }
    do {
        Var* v = new_var();
        v->pos = peek().pos;
        v->name = ident();
        v->type = array_dims(base, true);
        apply(v, q);
        post_declarator(v);
        if (accept("=")) v->init = initializer();
        s->vars.push_back(v);
    } while (accept(","));
    expect(";");
    return s;
}

// stmt = attributes plain-stmt
std::unique_ptr<Stmt> Parser::stmt() {
    Nest nest(*this);
    std::vector<Attribute> attrs = attributes();
    std::unique_ptr<Stmt> s = plain_stmt();
    // Set on the finished statement, because plain_stmt() may return a node made by
    // compound_stmt(), switch_stmt() or decl_stmt() rather than its own.
    s->attrs = std::move(attrs);
    return s;
}

// plain-stmt = compound-stmt | "if" "(" expr ")" stmt ("else" stmt)? | switch-stmt
//      | "for" "(" (decl-stmt | expr? ";") expr? ";" expr? ")" stmt | "while" "(" expr ")" stmt
//      | "do" stmt "while" "(" expr ")" ";" | "break" ";" | "continue" ";"
//      | "return" expr? ";" | "discard" ";" | "typedef" ... | decl-stmt | expr? ";"
std::unique_ptr<Stmt> Parser::plain_stmt() {
    if (is("switch")) return switch_stmt();
    auto s = std::make_unique<Stmt>();
    s->pos = peek().pos;
    if (peek().kind == Tok::Pragma) {
        default_row_major_ = peek().text == "row_major";
        ++i_;
        s->kind = St::Empty;
        return s;
    }
    if (is("{")) return compound_stmt();
    if (accept("if")) {
        s->kind = St::If;
        expect("(");
        s->cond = expr();
        expect(")");
        s->then = stmt();
        // The inner stmt() takes an else as soon as it sees one, so in `if (a) if (b) x; else y;`
        // the else belongs to the inner if.
        if (accept("else")) s->other = stmt();
        return s;
    }
    if (accept("for")) {
        s->kind = St::For;
        expect("(");
        scopes_.emplace_back();
        // The scope opened above covers the header and the body, so a type declared in the header
        // is gone after the loop. The first clause becomes the one entry of s->body, which stays
        // empty when the clause is empty. A type name with a parenthesis after it is a constructor
        // call, not a declaration.
        if (is_qualifier() || (is_type_start() && !is("(", 1))) {
            s->body.push_back(decl_stmt());
        } else if (!accept(";")) {
            auto init = std::make_unique<Stmt>();
            init->kind = St::Expr;
            init->pos = peek().pos;
            init->expr = expr();
            expect(";");
            s->body.push_back(std::move(init));
        }
        if (!is(";")) s->cond = expr();
        expect(";");
        if (!is(")")) s->step = expr();
        expect(")");
        s->then = stmt();
        scopes_.pop_back();
        return s;
    }
    if (accept("while")) {
        s->kind = St::While;
        expect("(");
        s->cond = expr();
        expect(")");
        s->then = stmt();
        return s;
    }
    if (accept("do")) {
        s->kind = St::Do;
        s->then = stmt();
        expect("while");
        expect("(");
        s->cond = expr();
        expect(")");
        expect(";");
        return s;
    }
    if (accept("break")) {
        s->kind = St::Break;
        expect(";");
        return s;
    }
    if (accept("continue")) {
        s->kind = St::Continue;
        expect(";");
        return s;
    }
    if (accept("discard")) {
        s->kind = St::Discard;
        expect(";");
        return s;
    }
    if (accept("return")) {
        s->kind = St::Return;
        if (!is(";")) s->expr = expr();
        expect(";");
        return s;
    }
    if (accept(";")) {
        s->kind = St::Empty;
        return s;
    }
    if (is("typedef")) {
        typedef_decl();
        s->kind = St::Empty;
        return s;
    }
    unknown_type();
    // After a type name, `(` means a constructor call and `<` a comparison, so both are read as
    // expressions. vector and matrix are the exception, as `<` there opens their arguments:
    // `vector<float, 3> v;` is a declaration.
    if (is_qualifier() || (is_type_start() && !is("(", 1) && !is("<", 1)) ||
        (is_type_start() && is("<", 1) && (is("vector") || is("matrix"))))
        return decl_stmt();
    s->kind = St::Expr;
    s->expr = expr();
    expect(";");
    return s;
}

// expr = assign ("," assign)*
std::unique_ptr<Expr> Parser::expr() {
    auto e = assign();
    // Groups to the left: `a, b, c` becomes Comma(Comma(a, b), c). Where a comma separates items,
    // as in call arguments and initializers, the parser calls assign() instead, so that the comma
    // is left for the list.
    while (is(",")) {
        auto c = node(Ex::Comma, peek().pos);
        ++i_;
        c->args.push_back(std::move(e));
        c->args.push_back(assign());
        e = std::move(c);
    }
    return e;
}

// assign = ternary (("=" | "+=" | "-=" | "*=" | "/=" | "%=" | "&=" | "|=" | "^=" | "<<=" | ">>=") assign)?
std::unique_ptr<Expr> Parser::assign() {
    Nest nest(*this);
    auto e = ternary();
    static const std::set<std::string> ops = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
    if (peek().kind == Tok::Punct && ops.count(peek().text)) {
        auto a = node(Ex::Assign, peek().pos);
        a->op = tok_[i_++].text;
        a->args.push_back(std::move(e));
        // Recursing on the right makes assignment group to the right: `a = b = c` is a = (b = c).
        // The left side may be any ternary here; whether it can be assigned to is not checked by
        // the parser.
        a->args.push_back(assign());
        return a;
    }
    return e;
}

// ternary = binary ("?" assign ":" assign)?
std::unique_ptr<Expr> Parser::ternary() {
    auto c = binary(1);
    if (!is("?")) return c;
    auto t = node(Ex::Ternary, peek().pos);
    ++i_;
    t->args.push_back(std::move(c));
    t->args.push_back(assign());
    expect(":");
    // Reading the last branch with assign() makes `a ? b : c ? d : e` nest in the else part, and
    // puts the assignment in `a ? b : c = 1` inside that branch.
    t->args.push_back(assign());
    return t;
}

// A higher number binds tighter. 0 means the token is no binary operator, which is how `?`, `=`, a
// comma or a closing bracket ends the loop in binary().
int binary_prec(const Token& t) {
    if (t.kind != Tok::Punct) return 0;
    static const std::map<std::string, int> p = {
        {"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7},
        {">", 7}, {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9}, {"*", 10},
        {"/", 10}, {"%", 10}};
    auto it = p.find(t.text);
    return it == p.end() ? 0 : it->second;
}

// binary = unary (binary-op unary)*, by precedence: || && | ^ & == < << + *
std::unique_ptr<Expr> Parser::binary(int min) {
    auto l = unary();
    for (;;) {
        int p = binary_prec(peek());
        if (p == 0 || p < min) return l;
        auto b = node(Ex::Binary, peek().pos);
        b->op = tok_[i_++].text;
        b->args.push_back(std::move(l));
        // Asking for p + 1 makes equal operators group to the left: in `a - b - c` the right side
        // stops at the second minus (9 is below 10), giving (a - b) - c. In `a + b * c` the right
        // side, read with 10, still takes the multiplication.
        b->args.push_back(binary(p + 1));
        l = std::move(b);
    }
}

// unary = ("+" | "-" | "!" | "~" | "++" | "--") unary | "(" qualifiers type-spec dims ")" unary | postfix
std::unique_ptr<Expr> Parser::unary() {
    Nest nest(*this);
    const Token& t = peek();
    if (t.kind == Tok::Punct && (t.text == "+" || t.text == "-" || t.text == "!" || t.text == "~")) {
        auto u = node(Ex::Unary, t.pos);
        u->op = t.text;
        ++i_;
        u->args.push_back(unary());
        return u;
    }
    if (t.kind == Tok::Punct && (t.text == "++" || t.text == "--")) {
        auto u = node(t.text == "++" ? Ex::PreInc : Ex::PreDec, t.pos);
        ++i_;
        u->args.push_back(unary());
        return u;
    }
    // Sampler and texture names do not start a cast, as `(Texture)` may be a variable in
    // parentheses. Of the qualifiers, const is the one that can open a cast without a type name
    // coming first.
    if (is("(") && ((is_type_start(1) && !is_object_name(1)) || (is_qualifier(1) && peek(1).text == "const"))) {
        // A cast, unless the type name is the start of a constructor call: "(float3(a))".
        size_t save = i_;
        ++i_;
        qualifiers();
        Type ty = type_spec();
        ty = array_dims(ty);
        if (accept(")")) {
            auto c = node(Ex::Cast, t.pos);
            c->type = ty;
            // The operand is a unary expression, so `(int)a * b` casts a and then multiplies.
            c->args.push_back(unary());
            return c;
        }
        // In `(float3(a))` type_spec() stops before the second parenthesis, so no `)` follows. The
        // cursor returns to the first parenthesis and postfix() reads everything again as an
        // expression.
        i_ = save;
    }
    return postfix();
}

// args = "(" (assign ("," assign)*)? ")"
void Parser::call_args(Expr* e) {
    expect("(");
    while (!accept(")")) {
        e->args.push_back(assign());
        if (!is(")")) expect(",");
    }
}

// postfix = primary ("[" expr "]" | "." ident | "++" | "--")*
std::unique_ptr<Expr> Parser::postfix() {
    auto e = primary();
    // Each suffix wraps what has been read so far, so `a.b[2].x` becomes Member x of Index 2 of
    // Member b of a.
    for (;;) {
        Pos pos = peek().pos;
        if (accept("[")) {
            auto x = node(Ex::Index, pos);
            x->args.push_back(std::move(e));
            x->args.push_back(expr());
            expect("]");
            e = std::move(x);
        } else if (accept(".")) {
            // The dot is already consumed, so the node's position is that of the member name,
            // while the other suffixes use the position of their operator.
            auto m = node(Ex::Member, peek().pos);
            m->op = ident();
            m->args.push_back(std::move(e));
            e = std::move(m);
        } else if (is("++") || is("--")) {
            auto p = node(is("++") ? Ex::PostInc : Ex::PostDec, pos);
            ++i_;
            p->args.push_back(std::move(e));
            e = std::move(p);
        } else {
            return e;
        }
    }
}

// primary = number | "true" | "false" | ident ("(" args ")")? | type-spec "(" args ")" | "(" expr ")"
std::unique_ptr<Expr> Parser::primary() {
    const Token& t = peek();
    if (t.kind == Tok::Int || t.kind == Tok::Float) {
        auto e = node(Ex::Literal, t.pos);
        std::string text = t.text;
        ++i_;
        if (t.kind == Tok::Float) {
            // strtod() does not know these suffixes, so 1.5f is cut to 1.5 first. Characters still
            // left over after the conversion make it a bad number.
            while (!text.empty() && (text.back() == 'f' || text.back() == 'F' || text.back() == 'h' ||
                                     text.back() == 'H' || text.back() == 'l' || text.back() == 'L'))
                text.pop_back();
            char* end = nullptr;
            e->value = std::strtod(text.c_str(), &end);
            if (*end) {
                diag_.error(t.pos, 3000, "syntax error: bad number '" + t.text + "'");
                throw SyntaxError{};
            }
            // Written as a negated comparison so that infinity and NaN fail it as well as large
            // values: 1e39 fits a double but not a float and is refused.
            if (!(std::fabs(e->value) <= FLT_MAX)) {
                diag_.error(t.pos, 3000, "floating-point literal '" + t.text + "' is out of range");
                throw SyntaxError{};
            }
            e->type = scalar_type(Type::Float);
        } else {
            bool suffix_u = false;
            while (!text.empty() && (text.back() == 'u' || text.back() == 'U' || text.back() == 'l' ||
                                     text.back() == 'L')) {
                suffix_u = suffix_u || text.back() == 'u' || text.back() == 'U';
                text.pop_back();
            }
            char* end = nullptr;
            int base = 10;
            // 0x10 is read as 16 and 010 as 8. A plain 0 has one character and stays decimal, and
            // 08 is a bad number because strtoull() stops at the 8.
            if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) base = 16;
            else if (text.size() > 1 && text[0] == '0') base = 8;
            // strtoull() sets errno on overflow but does not clear it on success, so an old ERANGE
            // would otherwise reject a good literal.
            errno = 0;
            const unsigned long long value = std::strtoull(text.c_str(), &end, base);
            if (*end) {
                diag_.error(t.pos, 3000, "syntax error: bad number '" + t.text + "'");
                throw SyntaxError{};
            }
            if (errno == ERANGE || value > 0xFFFFFFFFull) {
                diag_.error(t.pos, 3000, "integer literal '" + t.text + "' is too large for 32 bits");
                throw SyntaxError{};
            }
            // A double holds every 32-bit integer exactly, so 4294967295, the largest value let
            // through, loses nothing.
            e->value = static_cast<double>(value);
            e->type = scalar_type(Type::Int);
            // As in C: a u suffix, or a value past the range of int, makes the literal unsigned.
            e->type.is_unsigned = suffix_u || value > 0x7FFFFFFFull;
        }
        return e;
    }
    if (t.kind == Tok::Ident && (t.text == "true" || t.text == "false")) {
        auto e = node(Ex::Literal, t.pos);
        e->value = t.text == "true";
        e->type = scalar_type(Type::Bool);
        ++i_;
        return e;
    }
    if (accept("(")) {
        auto e = expr();
        expect(")");
        return e;
    }
    // Sampler and texture names are passed over and read below as variables or calls. Names of
    // typedefs and structs do count as types, so one of them in an expression must have
    // constructor arguments after it.
    if (is_type_start() && !is("struct") && !is_object_name()) {
        auto e = node(Ex::Construct, t.pos);
        e->type = type_spec();
        if (!is("(")) unexpected();
        call_args(e.get());
        return e;
    }
    if (t.kind == Tok::Ident) {
        // Keeps a misplaced keyword from becoming a variable or call of that name. The match is by
        // exact case, so Pass or Technique can still be used as names.
        static const std::set<std::string> reserved = {
            "if", "else", "for", "while", "do", "return", "break", "continue", "discard",
            "struct", "typedef", "sampler_state", "technique", "pass", "switch", "case", "default"};
        if (reserved.count(t.text)) unexpected();
        if (is("(", 1)) {
            auto e = node(Ex::Call, t.pos);
            e->op = t.text;
            ++i_;
            call_args(e.get());
            return e;
        }
        auto e = node(Ex::Ident, t.pos);
        e->op = t.text;
        ++i_;
        return e;
    }
    unexpected();
}

}  // namespace

// The packing default is set before the run because each declaration's packing is settled as it is
// read. The tokens must end in a Tok::Eof. A syntax error shows in diag and not as an exception,
// with program holding what was read up to there.
void parse(const std::vector<Token>& tokens, bool row_major, Program& program, Diagnostics& diag) {
    Parser p(tokens, program, diag);
    p.set_row_major(row_major);
    p.program();
}

}  // namespace hlsl
