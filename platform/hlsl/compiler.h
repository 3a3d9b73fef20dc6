// The compiler's one internal header. The stages run in the order of the banners:
// tokens are read, preprocessed, parsed into a tree, checked (types, overloads,
// conversions), lowered into straight-line vector code, rewritten by the passes of
// passes.cpp and turned into SM2 tokens.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "hlsl.h"

namespace sm2 {
struct Instruction;
}

namespace hlsl {

//
// compile.cpp: positions and messages
//

struct Pos {
    int file = 0;
    int line = 1;
    int col = 1;
};

class Diagnostics {
public:
    std::vector<std::string> files;
    std::set<int> disabled;  // warning codes turned off by #pragma warning(disable: …)
    std::set<std::string> said;  // warnings given, each given once
    std::string text;
    int errors = 0;
    int warnings = 0;

    void error(Pos pos, int code, const std::string& message);
    void warning(Pos pos, int code, const std::string& message);
    // A message with no position (the entry point, the profile).
    void error(int code, const std::string& message);
    int add_file(const std::string& name);
};

//
// lex.cpp
//

enum class Tok { Ident, Int, Float, String, Punct, Pragma, Eof };

struct Token {
    Tok kind = Tok::Eof;
    std::string text;
    Pos pos;
    Pos origin;          // where it was read, whatever #line has said since
    bool bol = false;    // first on its line
    bool space = false;  // preceded by white space
    int hide = 0;        // index of the preprocessor's hide set
};

std::vector<Token> tokenize(const std::string& source, int file, Diagnostics& diag);

//
// preprocess.cpp
//

std::vector<Token> preprocess(std::vector<Token> tokens, const Options& options, Diagnostics& diag);

//
// Types (type.cpp)
//

struct StructDef;

struct Type {
    enum Base { Void, Bool, Int, Float, Sampler, Texture, String, Struct, Array };
    Base base = Void;
    int rows = 1, cols = 1;  // scalar 1x1; vector 1xN with vec set; matrix RxC
    bool vec = false;
    bool mat = false;
    int dim = 0;  // samplers and textures: 0 any, 1, 2, 3, 4 cube
    StructDef* st = nullptr;
    std::shared_ptr<Type> elem;  // arrays
    int length = 0;
    bool is_unsigned = false;  // Int only: uint, dword; kept in float registers like int
    // Matrices named through a typedef that gave a packing: 1 row_major, 2 column_major.
    // It decides the layout of what is declared with the name; no type rule reads it.
    int packing = 0;

    bool numeric() const { return base == Bool || base == Int || base == Float; }
    bool scalar() const { return numeric() && !vec && !mat; }
    int comps() const { return rows * cols; }
    int size() const;  // components when flattened
    std::string name() const;
};

struct Member {
    std::string name;
    Type type;
    std::string semantic;
    bool row_major = false;
    bool column_major = false;
};

struct StructDef {
    std::string name;
    std::vector<Member> members;
    int offset(int member) const;
};

Type scalar_type(Type::Base base);
Type vector_type(Type::Base base, int n);
Type matrix_type(Type::Base base, int rows, int cols);
bool same_type(const Type& a, const Type& b);

//
// parse.cpp: the tree
//

struct Var;
struct Function;

enum class Ex {
    Literal, Ident, Unary, Binary, Assign, Ternary, Call, Construct, Cast, Member, Index,
    PreInc, PreDec, PostInc, PostDec, Comma, InitList,
    // Produced by the checker:
    Swizzle, Convert, Intrinsic,
};

struct Expr {
    Ex kind;
    Pos pos;
    std::string op;    // operators; names of calls, members and identifiers
    double value = 0;  // literals
    Type type;         // the literal's type; the checked type for everything
    std::vector<std::unique_ptr<Expr>> args;
    // Checker results:
    Var* var = nullptr;
    Function* fn = nullptr;
    int intrinsic = -1;
    std::vector<int> comps;  // swizzles and matrix members: flat component indices
    int member = -1;         // struct members
    bool lvalue = false;
};

// A Switch holds its labels and statements in one list, in source order; a Case is a label
// (its expr null for default).
enum class St { Block, Decl, Expr, If, For, While, Do, Break, Continue, Return, Discard, Empty, Switch, Case };

struct Attribute {  // [name(args)] before a statement
    std::string name;
    Pos pos;
    std::vector<std::unique_ptr<Expr>> args;
};

struct Stmt {
    St kind;
    Pos pos;
    std::vector<std::unique_ptr<Stmt>> body;  // blocks; for: init then body
    std::vector<Var*> vars;                   // declarations
    std::unique_ptr<Expr> cond, step, expr;
    std::unique_ptr<Stmt> then, other;
    std::vector<Attribute> attrs;
    // Checker results: the count of [unroll(n)] (0 without one) and a case label's value.
    int unroll = 0;
    int case_value = 0;
};

struct Var {
    std::string name;
    Pos pos;
    Type type;
    bool is_static = false, is_const = false, is_uniform = false, is_extern = false;
    bool in = true, out = false;  // parameters
    bool row_major = false, column_major = false;
    bool global = false;
    bool param = false;
    bool assigned = false;  // a uniform global the shader writes (compatibility mode)
    bool is_shared = false;  // an effect's global kept in the effect pool
    std::string semantic;
    char reg_set = 0;  // 'c', 's', 'i', 'b' from register()
    int reg_index = -1;
    // register(vs, c4), register(ps_2_0, s1): bindings for one profile only, which the
    // checker moves into reg_set and reg_index when the profile is the target's.
    struct ProfileRegister {
        std::string profile;
        char set = 0;
        int index = -1;
    };
    std::vector<ProfileRegister> profile_regs;
    std::unique_ptr<Expr> init;
    int order = 0;  // globals: place among the top-level declarations, includes expanded
};

struct Function {
    std::string name;
    Pos pos;
    Type ret;
    std::string semantic;
    std::vector<Var*> params;
    std::unique_ptr<Stmt> body;  // null for a prototype
    Function* definition = nullptr;
    int order = 0;  // place among the top-level declarations, includes expanded
};

// What an effect file says around its shaders, as written: the D3DX effect reads it, the
// shader compiler does not. A value is a number (or the numbers of a list or constructor), a
// state-value word (CCW, SrcAlpha, True; "Red|Green" for words joined by |), a string,
// `compile <profile> <entry>(<args>)`, a `<name>` reference, NULL, or anything else.
struct FxValue {
    enum Kind { Number, Word, String, Compile, Reference, Null, Other, Asm };
    Kind kind = Other;
    std::vector<double> numbers;
    std::string text;     // Word, String; Compile: the entry; Reference: the name
    std::string profile;  // Compile
    int args = 0;         // Compile: the arguments given to the entry
    Pos pos;
    std::vector<std::string> arg_texts;  // Compile: each argument's tokens, joined by spaces
    // An expression the effect evaluates when the pass is applied: (int)(Cutoff * 255),
    // (Shaders[Index]); for <Shaders[Index]>, the index, the array's name being text. Asm: the
    // block's assembly, its line n being line n of the source from the asm keyword's.
    std::shared_ptr<Expr> expr;
};

// The characters of a string literal as the parser keeps it (adjacent strings joined, each
// with its quotes; parse.cpp).
std::string string_text(const std::string& literal);

struct FxAnnotation {
    Type type;
    std::string name;
    FxValue value;
};

struct FxState {
    std::string name;
    int index = -1;  // Texture[1] = …: the bracketed index; -1 without one
    FxValue value;
    Pos pos;
};

struct FxPass {
    std::string name;
    Pos pos;
    std::vector<FxAnnotation> annotations;
    std::vector<FxState> states;
};

struct FxTechnique {
    std::string name;
    Pos pos;
    std::vector<FxAnnotation> annotations;
    std::vector<FxPass> passes;
};

struct Effect {
    std::vector<FxTechnique> techniques;  // in source order, those of fxgroups included
    std::map<const Var*, std::vector<FxAnnotation>> annotations;  // globals' annotations
    std::map<const Var*, std::vector<FxState>> sampler_states;    // samplers' state blocks
    // VertexShader and PixelShader variables by name, with the value they are initialised to.
    std::map<std::string, FxValue> shaders;
    // The same variables, arrays too, in source order: after is the order of the global
    // declared before each (0 before all).
    struct ShaderVar {
        std::string name;
        bool pixel = false;
        int elements = 0;  // 0: not an array
        std::vector<FxValue> values;
        int after = 0;
        std::vector<FxAnnotation> annotations;
    };
    std::vector<ShaderVar> shader_vars;
    // The strings of arrays of strings, which the shaders never see.
    std::map<const Var*, std::vector<std::string>> strings;
};

struct Program {
    std::vector<std::unique_ptr<Var>> vars;  // every variable, owned here
    std::vector<std::unique_ptr<StructDef>> structs;
    std::vector<std::unique_ptr<Function>> functions;
    std::vector<Var*> globals;  // in declaration order
    Effect effect;
};

// row_major: matrices without a packing qualifier are row-major (D3DXSHADER_PACKMATRIX_ROWMAJOR).
void parse(const std::vector<Token>& tokens, bool row_major, Program& program, Diagnostics& diag);
// A whole effect file preprocessed and parsed (not checked), for the D3DX effect; false with
// the messages in diag when it does not read.
bool parse_effect(const std::string& source, const std::string& file, const Options& options, Program& program,
                  Diagnostics& diag);

//
// check.cpp
//

enum class Profile { Vertex, Pixel };

// What a compile target's code may use: one description per profile (compile.cpp).
struct Target {
    const char* name = "vs_2_0";  // the profile: "vs_2_0", "ps_2_a" …
    bool pixel = false;
    int minor = 0;                // of the code's version: 1 (2_x) for ps_2_a, ps_2_b and vs_2_a
    int temps = 12;
    int slots = 256;              // vs: all; ps_2_0: arithmetic; ps_2_x: arithmetic and texture together
    int texture_slots = 32;       // ps_2_0's own texture limit; 0 for none
    int dependent_reads = 4;      // levels of dependent texture reads; 0 for no limit
    bool gradients = false;       // ddx, ddy and fwidth, as dsx and dsy
    // The D3DPS20CAPS_* / D3DVS20CAPS_* bits and depths its 2_x code is checked against.
    uint32_t caps = 0;
    int dynamic_flow_depth = 0;
    int static_flow_depth = 0;
};
// The description of a profile; nullptr for a name this compiler does not target.
const Target* find_target(const std::string& profile);

// Intrinsic ids, named after the intrinsic.
enum IntrinsicId {
#define X(name) I_##name,
#include "intrinsics.inc"
#undef X
    I_count
};
extern const char* const intrinsic_names[];

// Types every expression of the entry point and of everything it calls; returns the entry.
// compatibility: D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY, under which globals may be written.
Function* check(Program& program, const std::string& entry, Profile profile, Diagnostics& diag,
                bool compatibility = false);

//
// lower.cpp: straight-line vector code
//

// One component of a value: a literal or a component of an IR value, maybe negated.
// Negation is free in SM2 (a source modifier), so it lives here rather than in an instruction.
struct Comp {
    bool is_const = true;
    float c = 0;
    int val = -1;
    int comp = 0;
    bool neg = false;
    bool dontcare = false;  // padding whose value nothing reads (texld coordinates)
    const Var* unset = nullptr;  // a 0 standing for a component of this variable never written
    bool maybe_unset = false;    // unset on one path of a branch only
    // Literals are the same when their bits are: 0 and -0 differ, a NaN equals itself.
    bool operator==(const Comp& o) const {
        return is_const == o.is_const &&
               (is_const ? same_bits(c, o.c) : (val == o.val && comp == o.comp && neg == o.neg));
    }
    static bool same_bits(float a, float b) { return float_bits(a) == float_bits(b); }
    static uint32_t float_bits(float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    }
};
using Comps = std::vector<Comp>;

// The ops, with what every stage reads of them: X(name, text, operands, flags, SM2 opcode).
//   Input: a shader input (usage and usage index); Uniform: one constant register of a
//   uniform (var and register offset); UniformRel: vs, register `offset` of the element src[0]
//   (in registers) of a uniform array; Output: writes an output (usage and usage index).
//   LoopBegin/LoopEnd: the body between them runs as many times as the integer register of
//   the uniform int `var` says, or, with no var, `offset` times (a literal count; vs only);
//   with control kIfTrue or kIfFalse they are a static if's branch instead, run once when the
//   bool uniform `var` is true (false), else not at all.
//   Phi: a variable the loop assigns, one register for the whole loop, set to src[0] before it; Carry: at the end of the body, writes src[0] into
//   the register of phi `offset` (src[1] reads that phi, so that it lives to there). Nothing
//   moves across LoopBegin or LoopEnd, and values read in a loop live to its end.
//   Select: lane i is src[1]'s where src[0]'s (0 or 1) is not 0, else src[2]'s; flattened
//   branches keep it whole until the identities pass has seen both sides, then expand_selects
//   makes it instructions, so the code generator never meets one.
//   The rest are SM2 instructions. Scalar ones (rcp, rsq, exp, log, pow) with a width above 1
//   become one instruction per component, all writing the same register.
// Flags:
//   kLanewise   component i of the result is made from components i of the operands alone
//   kScalar     the SM2 instruction makes one component from replicated operands
//   kOverlap    its register may be one an operand is read from (scalar ones: at width 1)
//   kInPlace    it can write its components anywhere in a register it shares with others
//   kSwizzled   it reads its operands through source swizzles, lane by lane
#define HLSL_OPS(X)                                                                        \
    X(Input, "input", 0, 0, Nop)                                                           \
    X(Uniform, "uniform", 0, 0, Nop)                                                       \
    X(UniformRel, "uniform_rel", 1, 0, Nop)                                                \
    X(Mov, "mov", 1, kLanewise | kOverlap, Mov)                                            \
    X(Add, "add", 2, kLanewise | kOverlap | kInPlace | kSwizzled, Add)                     \
    X(Mul, "mul", 2, kLanewise | kOverlap | kInPlace | kSwizzled, Mul)                     \
    X(Mad, "mad", 3, kLanewise | kOverlap | kInPlace | kSwizzled, Mad)                     \
    X(Min, "min", 2, kLanewise | kOverlap | kInPlace | kSwizzled, Min)                     \
    X(Max, "max", 2, kLanewise | kOverlap | kInPlace | kSwizzled, Max)                     \
    X(Rcp, "rcp", 1, kLanewise | kScalar | kInPlace, Rcp)                                  \
    X(Rsq, "rsq", 1, kLanewise | kScalar | kInPlace, Rsq)                                  \
    X(Exp, "exp", 1, kLanewise | kScalar | kInPlace, Exp)                                  \
    X(Log, "log", 1, kLanewise | kScalar | kInPlace, Log)                                  \
    X(Frc, "frc", 1, kLanewise | kOverlap | kInPlace | kSwizzled, Frc)                     \
    X(Slt, "slt", 2, kLanewise | kOverlap | kInPlace | kSwizzled, Slt)                     \
    X(Sge, "sge", 2, kLanewise | kOverlap | kInPlace | kSwizzled, Sge)                     \
    X(Cmp, "cmp", 3, kLanewise | kOverlap | kInPlace | kSwizzled, Cmp)                     \
    X(Lrp, "lrp", 3, kLanewise | kInPlace | kSwizzled, Lrp)                                \
    X(Dp3, "dp3", 2, kOverlap | kInPlace | kSwizzled, Dp3)                                 \
    X(Dp4, "dp4", 2, kOverlap | kInPlace | kSwizzled, Dp4)                                 \
    X(Dp2add, "dp2add", 3, kInPlace | kSwizzled, Dp2add)                                   \
    X(Pow, "pow", 2, kLanewise | kScalar | kInPlace, Pow)                                  \
    X(Nrm, "nrm", 1, kSwizzled, Nrm)                                                       \
    X(Abs, "abs", 1, kLanewise | kOverlap | kInPlace | kSwizzled, Abs)                     \
    X(Sincos, "sincos", 1, 0, Sincos)                                                      \
    X(Tex, "tex", 1, kOverlap, Tex)                                                        \
    X(Kill, "kill", 1, 0, Texkill)                                                         \
    X(Output, "output", 1, 0, Nop)                                                         \
    X(LoopBegin, "rep", 0, 0, Rep)                                                         \
    X(LoopEnd, "endrep", 0, 0, Endrep)                                                     \
    X(Phi, "phi", 1, 0, Nop)                                                               \
    X(Carry, "carry", 2, 0, Nop)                                                           \
    X(Select, "select", 3, kLanewise, Nop)                                                 \
    X(Dsx, "dsx", 1, kLanewise | kOverlap | kInPlace | kSwizzled, Dsx)                     \
    X(Dsy, "dsy", 1, kLanewise | kOverlap | kInPlace | kSwizzled, Dsy)

enum class Op {
#define X(name, text, operands, flags, sm2op) name,
    HLSL_OPS(X)
#undef X
};

enum StaticIf : uint8_t { kIfTrue = 1, kIfFalse = 2 };  // Inst::control of LoopBegin and LoopEnd

enum OpFlag : unsigned { kLanewise = 1, kScalar = 2, kOverlap = 4, kInPlace = 8, kSwizzled = 16 };

struct OpInfo {
    const char* name;
    int operands;
    unsigned flags;
};
const OpInfo& op_info(Op op);  // ir.cpp
inline bool op_has(Op op, OpFlag flag) { return (op_info(op).flags & flag) != 0; }

struct Inst {
    Op op;
    int width = 4;  // components produced
    std::vector<Comps> src;
    bool sat = false;
    uint8_t control = 0;  // Tex: project or bias
    // Input and Output: the semantic; Uniform: var and register offset; Tex: the sampler var,
    // the element in usage_index and the dimension in offset.
    int usage = 0, usage_index = 0;
    std::string semantic;
    Var* var = nullptr;
    int offset = 0;
    Pos pos;
    // Mov: packs lanes computed apart into one value, which its readers read whole; the lanes
    // pass looks through every other mov, a gather, to what it gathers.
    bool packs = false;
};

struct IR {
    Profile profile;
    Target target;  // the profile's limits, which lowering and the code generator keep within
    std::vector<Inst> insts;       // value i is produced by insts[i]
    std::vector<Var*> uniforms;    // globals in declaration order, then the entry's uniform parameters
    // A sampler value is a literal indexing this list: the sampler variable and the element.
    std::vector<std::pair<Var*, int>> samplers;
    std::map<Var*, std::vector<float>> defaults;  // initial values of uniforms
    Pos entry_pos;
    // Off (D3DXSHADER_SKIPOPTIMIZATION): literals still fold, as unrolling needs, and dead
    // code still goes, but no identity, merge, split or fusion rewrites the program.
    bool optimise = true;
    bool ieee_strict = false;  // no rewrites that are exact only to within rounding
    // Loops counted to a literal run as vs_2_0 loops rather than unrolled, as far as their
    // shape allows: for a program whose unrolled code is over the profile's slots.
    bool real_loops = false;
};

// Where each flattened component of a uniform lives: register offset and component.
// Matrices take a register per column unless row_major; array elements and struct members
// each start a new register.
int register_count(const Type& type, bool row_major);
void uniform_layout(const Type& type, bool row_major, int base, std::vector<std::pair<int, int>>& out);

bool lower(Program& program, Function* entry, Profile profile, bool ieee_strict, IR& ir, Diagnostics& diag);

//
// ir.cpp
//

inline const char* op_name(Op op) { return op_info(op).name; }
std::string dump(const IR& ir);  // one line per instruction
// users[v]: the instructions that read value v, each once, in program order.
std::vector<std::vector<int>> use_lists(const IR& ir);
// Every read of component k of `value` reads with[k] instead, its negation composed.
void replace_uses(IR& ir, int value, const Comps& with);
// Erases the instructions not kept and renumbers the rest and every reference to them;
// nothing kept may read an erased value.
void compact(IR& ir, const std::vector<bool>& keep);
// The invariants every pass keeps: empty when they hold, else the first one broken.
std::string verify(const IR& ir);
// The replacements of a sweep in program order: once value v is given what it reads as,
// every later instruction is rewritten to read that before the sweep looks at it, so a
// sweep costs one visit per operand where replace_uses would cost one per replacement.
// A carry keeps what it read where the replacement reads a phi: the carries before it may
// have written that phi's register already (lowering copies such values for that reason).
struct Forwarding {
    const IR& ir;
    std::vector<Comps> with;  // by value; empty while the value stands for itself
    explicit Forwarding(const IR& program) : ir(program), with(program.insts.size()) {}
    void set(int value, Comps to) { with[static_cast<size_t>(value)] = std::move(to); }
    void apply(Inst& in) const;
};

//
// The passes over the IR, one a file (fold.cpp, identities.cpp, split.cpp, cse.cpp, fuse.cpp,
// pair.cpp, merge.cpp, dce.cpp), run in order by passes.cpp. fold.cpp also evaluates an op over
// literals for lowering, which folds them as it meets them whether optimising or not.
//

Comps evaluate(Op op, int width, const std::vector<Comps>& src);
void fold(IR& ir);
void identities(IR& ir);
Comps identity(const Inst& in, Profile profile);  // what `in` reads as uncomputed; empty if none
void split(IR& ir);
void cse(IR& ir);
void fuse(IR& ir);
void merge(IR& ir);
void pair(IR& ir);
void dce(IR& ir);
void expand_selects(IR& ir);  // select.cpp
// Runs the passes (unless optimisation is off), then the code generator.
bool back_end(IR& ir, const Options& options, Result& result, Diagnostics& diag);

//
// codegen.cpp
//

bool codegen(IR& ir, const Options& options, Result& result, Diagnostics& diag);

//
// live.cpp: what the code generator reads of the program before it allocates registers
//

struct Liveness {
    std::vector<bool> live;       // needed by an output, a kill or a loop
    std::vector<int> last_use;    // the last instruction reading the value; -1 if none
    std::vector<int> users;       // live instructions reading it
    std::vector<bool> feeds_tex;  // a texld coordinate is computed from it
};
Liveness liveness(IR& ir);

//
// direct.cpp: vs outputs written by the instructions that make them
//

// direct[v]: the Output that value v's own instruction writes, with no mov after it; -1 if none.
// Each such output reads v alone, whole, in order and nothing else reads v; vs only, optimising.
std::vector<int> direct_outputs(const IR& ir, const Liveness& l);

//
// coalesce.cpp: values computed into the register of the gather that reads them
//

struct Coalescing {
    std::vector<int> into;    // the gather computing value v in its register; -1 if none
    std::vector<int> offset;  // the component of that register where v's first one goes
};
// direct_out[v]: the output v is written to directly, -1 if none; those stay where they are.
Coalescing coalesce(const IR& ir, const Liveness& l, const std::vector<int>& direct_out);

//
// literals.cpp: the literal pool, def registers each shared by up to four literals
//

// How an operand is read: through any swizzle the profile has, one component replicated, or
// unswizzled (texld coordinates and texkill read registers whole).
enum class Need { Any, Replicate, Identity };
// The swizzle reading comps[i] (-1: anything) at each of the first `slots` components, if the
// profile has one.
bool pick_swizzle(bool ps, const int* comps, int slots, Need need, uint8_t* swz);

class LiteralPool {
public:
    struct Def {
        int reg;
        float v[4];
        bool set[4];
    };
    std::vector<Def> defs;
    bool exhausted = false;  // a register was wanted with none free (c0 was given)

    // busy: the c# registers taken, by uniforms and then by the pool.
    LiteralPool(bool ps, std::vector<bool>* busy) : ps_(ps), busy_(busy) {}
    // The def register reading v[i] at each needed component i < slots through *swz (need Any
    // or Replicate); nothing needed reads a 0.
    int read(const float* v, const bool* needed, int slots, Need need, uint8_t* swz);
    // A def register holding v[0..3] whole and in order.
    int whole(const float* v);

private:
    bool ps_;
    std::vector<bool>* busy_;
    int take();
};

//
// regalloc.cpp: the profile's temporaries for the virtual ones the code generator wrote
//

struct TempHint {  // what a virtual temporary holds, for the ps_2_0 dependent-read order
    bool texture = false;    // a texld result
    bool feeds_tex = false;  // what a texld coordinate is made of
};
// Rewrites every r# of `code`, numbered from 0 (hints[n] for r<n>), to one of the profile's,
// dropping the movs of a register onto itself that sharing leaves; false, with error 4509 at
// the position (pos, one per instruction) of the first that finds none free.
// `temps` registers are there, `target` names the profile in the error.
bool allocate_temps(std::vector<sm2::Instruction>& code, const std::vector<Pos>& pos, const std::vector<TempHint>& hints,
                    bool ps, Diagnostics& diag, int temps = 12, const char* target = nullptr);
// The components of source s that the instruction reads; every swizzled one when unsure.
uint8_t read_mask(const sm2::Instruction& ins, int s);

//
// schedule.cpp: the code reordered, before allocation, so that fewer temporaries live at once
//

// Every register keeps the values it had at each read, and nothing crosses flow control;
// where at most `limit` temporary components live in each lane the order is the source's.
// A limit of 0 instead runs every texture read, and what its coordinate is made of, as early
// as it can, so that reads that do not depend on each other come before what they feed.
void schedule(std::vector<sm2::Instruction>& code, std::vector<Pos>& pos, int limit);

}  // namespace hlsl
