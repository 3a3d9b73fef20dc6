// The IR's own helpers, on programs written out by hand: verify finds each broken invariant,
// compact and replace_uses keep every reference pointing at the value it meant.
#include <gtest/gtest.h>

#include "compiler.h"

namespace {

using hlsl::Comp;
using hlsl::Comps;
using hlsl::Inst;
using hlsl::IR;
using hlsl::Op;

// Reads component comp of value v, where v is the index in insts of the instruction that produces
// it.
Comp val(int v, int comp = 0, bool neg = false) {
    Comp c;
    c.is_const = false;
    c.val = v;
    c.comp = comp;
    c.neg = neg;
    return c;
}

// Sets nothing but the number, relying on a fresh Comp being a constant; val has to clear is_const
// for the opposite reason.
Comp lit(float f) {
    Comp c;
    c.c = f;
    return c;
}

Inst inst(Op op, int width, std::vector<Comps> src = {}) {
    Inst in;
    in.op = op;
    in.width = width;
    in.src = std::move(src);
    return in;
}

// %0 input, %1 phi of 0, rep, %3 = %1 + %0.x, carry %3 into %1, endrep, output %1.
IR loop_program() {
    IR ir;
    ir.profile = hlsl::Profile::Vertex;
    ir.insts = {inst(Op::Input, 4), inst(Op::Phi, 1, {{lit(0)}}), inst(Op::LoopBegin, 0),
                inst(Op::Add, 1, {{val(1)}, {val(0)}}), inst(Op::Carry, 1, {{val(3)}, {val(1)}}),
                inst(Op::LoopEnd, 0), inst(Op::Output, 0, {{val(1), val(1), val(1), val(1)}})};
    // A carry names the phi it feeds by instruction index in offset, here %1. The row that sets it
    // to 0 points it at the input instead.
    ir.insts[4].offset = 1;
    return ir;
}

TEST(Ir, VerifyFindsEachBrokenInvariant) {
    // The unspoiled program has to verify first, or a row below could pass for a fault it did not
    // introduce.
    ASSERT_EQ(hlsl::verify(loop_program()), "");
    struct Row {
        const char* name;
        void (*spoil)(IR&);
    };
    const Row rows[] = {
        {"reads a later value", [](IR& ir) { ir.insts[3].src[1][0].val = 4; }},
        {"reads itself", [](IR& ir) { ir.insts[3].src[1][0].val = 3; }},
        {"reads past a value's width", [](IR& ir) { ir.insts[4].src[0][0].comp = 1; }},
        {"wrong operand count", [](IR& ir) { ir.insts[3].src.pop_back(); }},
        {"loop never ends", [](IR& ir) { ir.insts.erase(ir.insts.begin() + 5, ir.insts.end()); }},
        {"end without a loop", [](IR& ir) { ir.insts[2] = inst(Op::LoopEnd, 0); }},
        {"carry into a non-phi", [](IR& ir) { ir.insts[4].offset = 0; }},
        {"carry outside the loop", [](IR& ir) { std::swap(ir.insts[4], ir.insts[5]); }},
    };
    for (const Row& row : rows) {
        // Each row spoils a fresh copy, so one broken invariant never hides another.
        IR ir = loop_program();
        row.spoil(ir);
        EXPECT_NE(hlsl::verify(ir), "") << row.name;
    }
}

TEST(Ir, CompactAndReplaceUsesKeepReferences) {
    IR ir;
    ir.profile = hlsl::Profile::Pixel;
    // %0 input, %1 = rcp %0.y (dead), %2 = %0.x * 2, %3 = -%2.x + %0.z, output %3.
    ir.insts = {inst(Op::Input, 4), inst(Op::Rcp, 1, {{val(0, 1)}}), inst(Op::Mul, 1, {{val(0)}, {lit(2)}}),
                inst(Op::Add, 1, {{val(2, 0, true)}, {val(0, 2)}}), inst(Op::Output, 0, {{val(3)}})};
    // One keep flag per instruction. Dropping %1 moves everything after it down by one: the
    // product becomes %1, the sum %2, and the output reads %2.
    hlsl::compact(ir, {true, false, true, true, true});
    ASSERT_EQ(hlsl::verify(ir), "");
    ASSERT_EQ(ir.insts.size(), 4u);
    EXPECT_EQ(ir.insts[2].src[0][0].val, 1);
    EXPECT_EQ(ir.insts[3].src[0][0].val, 2);
    // Every read of the product reads -%0.w now: negations compose.
    hlsl::replace_uses(ir, 1, {val(0, 3, true)});
    EXPECT_EQ(hlsl::verify(ir), "");
    const Comp& c = ir.insts[2].src[0][0];
    // The sum read the product negated and the replacement is itself negated, so the two signs
    // cancel and it now reads plain %0.w.
    EXPECT_TRUE(c.val == 0 && c.comp == 3 && !c.neg);
    auto users = hlsl::use_lists(ir);
    // The sum reads %0 in both operands, w and z, yet is listed once. The product is still in the
    // program but has no reader left.
    EXPECT_EQ(users[0], (std::vector<int>{1, 2}));
    EXPECT_TRUE(users[1].empty());
}

}  // namespace
