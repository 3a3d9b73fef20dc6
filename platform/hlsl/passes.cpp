// The back end's pipeline: the passes over the IR in order, then code generation. With
// optimisation off (D3DXSHADER_SKIPOPTIMIZATION) no pass runs and the code generator takes
// the IR as lowering left it; with Options::dump_ir the IR is printed after each stage.
#include "compiler.h"

namespace hlsl {

namespace {

struct Pass {
    const char* name;
    void (*run)(IR&);
};

// Lowering builds what the source says. What one rule leaves, the next may take further (a
// product by zero folds what reads it, lanes computed apart meet literals and identities, a
// merged expression repeats), so folding, identities and merging run again after the lanes
// are laid out; dead code then goes before the passes that count readers.
const Pass kPasses[] = {
    {"fold", fold},              // literals computed, the reciprocal of a reciprocal cut
    {"identities", identities},  // x + 0, x * 1, x * 0 and their kin read as what they give
    {"select", expand_selects},  // selects as cmp or mad, over the lanes whose sides differ
    {"split", split},            // splats once, masked adds as mads, wide gathers lane by lane
    {"cse", cse},                // repeated expressions read once
    {"fold", fold},
    {"identities", identities},
    {"cse", cse},
    {"dce", dce},
    {"fuse", fuse},    // mul+add into mad, mov_sat into _sat, offsets into dp2add
    {"pair", pair},    // scalars of one kind over lanes of one value computed together
    {"merge", merge},  // scalars packed side by side into one masked instruction
    {"dce", dce},      // what nothing reads erased, the rest renumbered
};

}  // namespace

// A pass that breaks the IR's invariants is our fault, not the shader's; it stops the
// compile with a message rather than let the code generator read a broken program.
static bool check(const IR& ir, const char* stage, Diagnostics& diag) {
    const std::string broken = verify(ir);
    if (broken.empty()) return true;
    diag.error(ir.entry_pos, 1, std::string("internal error: the program after ") + stage + " is broken: " + broken);
    return false;
}

bool back_end(IR& ir, const Options& options, Result& result, Diagnostics& diag) {
    if (options.dump_ir) result.ir += "; after lower\n" + dump(ir);
    if (!check(ir, "lower", diag)) return false;
    // Fusion and dead-code erasure keep every operand read where its value is the same (code
    // after a loop reads only what was made before it and its phis, which fusion never looks
    // through); merging
    // moves instructions, across a loop's boundary too, so a program with a loop goes without.
    bool loops = false;
    for (const Inst& in : ir.insts) loops = loops || in.op == Op::LoopBegin;
    if (ir.optimise) {
        for (const Pass& pass : kPasses) {
            if (loops && pass.run == merge) continue;
            pass.run(ir);
            if (options.dump_ir) result.ir += std::string("; after ") + pass.name + "\n" + dump(ir);
            if (!check(ir, pass.name, diag)) return false;
        }
    }
    return codegen(ir, options, result, diag);
}

}  // namespace hlsl
