// Merging of repeated expressions: an instruction that makes what an earlier one made from the
// same operands (keyed on the op and the raw bits of every component, never on text; a
// uniform array's element read at a run-time index also on the array and register) is read no
// more; its readers read the earlier one. A texture read is one of them: the same sampler at
// the same coordinates gives the same texel (the centre tap a filter's table repeats).
// Guarantees: every value read is the value it was, bit for bit; a loop's body keeps its own
// instructions, and what follows a loop reads only the ones made before it or after it.
#include <map>
#include <vector>

#include "compiler.h"

namespace hlsl {

static bool mergeable(Op op) {
    switch (op) {
    case Op::Input:
    case Op::Uniform:
    case Op::Kill:
    case Op::Output:
    case Op::LoopBegin:
    case Op::LoopEnd:
    case Op::Phi:
    case Op::Carry: return false;
    default: return true;
    }
}

void cse(IR& ir) {
    std::map<std::vector<uint32_t>, int> made;
    std::vector<std::map<std::vector<uint32_t>, int>> outside;  // what the loops around were given
    Forwarding fwd(ir);
    for (size_t i = 0; i < ir.insts.size(); ++i) {
        Inst& in = ir.insts[i];
        fwd.apply(in);
        if (in.op == Op::LoopBegin) {
            outside.push_back(made);
            made.clear();
        }
        if (in.op == Op::LoopEnd) {
            made = std::move(outside.back());
            outside.pop_back();
        }
        if (!mergeable(in.op)) continue;
        std::vector<uint32_t> key = {static_cast<uint32_t>(in.op), static_cast<uint32_t>(in.width), in.sat ? 1u : 0u};
        if (in.op == Op::UniformRel) {
            // The same register of the same array at the same index: constants do not change.
            const uint64_t var = reinterpret_cast<uintptr_t>(in.var);
            key.insert(key.end(), {static_cast<uint32_t>(var), static_cast<uint32_t>(var >> 32),
                                   static_cast<uint32_t>(in.offset)});
        }
        if (in.op == Op::Tex) {
            const uintptr_t var = reinterpret_cast<uintptr_t>(in.var);
            key.insert(key.end(), {in.control, static_cast<uint32_t>(in.usage_index), static_cast<uint32_t>(in.offset),
                                   static_cast<uint32_t>(var), static_cast<uint32_t>(static_cast<uint64_t>(var) >> 32)});
        }
        for (const Comps& s : in.src) {
            key.push_back(static_cast<uint32_t>(s.size()));
            for (const Comp& c : s) {
                key.push_back((c.is_const ? 1u : 0u) | (c.dontcare ? 2u : 0u) | (c.neg ? 4u : 0u));
                key.push_back(c.is_const ? Comp::float_bits(c.c) : static_cast<uint32_t>(c.val));
                key.push_back(c.is_const ? 0u : static_cast<uint32_t>(c.comp));
            }
        }
        auto found = made.find(key);
        if (found == made.end()) {
            made[key] = static_cast<int>(i);
            continue;
        }
        Comps same;
        for (int k = 0; k < in.width; ++k) {
            Comp c;
            c.is_const = false;
            c.val = found->second;
            c.comp = k;
            same.push_back(c);
        }
        fwd.set(static_cast<int>(i), std::move(same));
    }
}

}  // namespace hlsl
