// The register allocator: the code generator writes its temporaries as virtual r# numbered
// from 0, one for each value or scratch it needs; this gives each one of the profile's.
//
// Liveness is per component: a component lives from its first write to its last read, and
// two temporaries share a register when no component of one is written while the same
// component of the other lives. Temporaries take their registers in the order of their
// first writes, as the code runs, so that the ps_2_0 dependent-read order of every register
// (counted by sm2::DependentReads, as the validator counts it) is known when one is chosen.
// Movs that the sharing leaves copying a register onto itself are dropped.
#include <algorithm>
#include <climits>

#include "compiler.h"
#include "sm2.h"

namespace hlsl {

namespace {

struct Interval {
    int begin = INT_MAX, end = -1;  // [begin, end): after the write at begin, until the read at end
    bool empty() const { return begin == INT_MAX; }
    bool overlaps(const Interval& o) const { return !empty() && !o.empty() && begin < o.end && o.begin < end; }
};

struct Virtual {
    Interval comp[4];
    std::vector<int> early_reads[4];  // reads of a component before its first write
    int first = INT_MAX;
    int phys = -1;
    std::vector<int> apart;  // temporaries that may not share its register
};

}  // namespace

uint8_t read_mask(const sm2::Instruction& ins, int s) {
    const uint8_t swz = ins.src[s].swizzle;
    auto through = [&](int n) {
        uint8_t m = 0;
        for (int k = 0; k < n; ++k) m |= static_cast<uint8_t>(1u << sm2::swizzle_component(swz, k));
        return m;
    };
    switch (ins.op) {
    case sm2::Opcode::Dp3:
    case sm2::Opcode::Nrm: return through(3);
    case sm2::Opcode::Dp2add: return s < 2 ? through(2) : through(1);
    case sm2::Opcode::Mov:
    case sm2::Opcode::Mova:
    case sm2::Opcode::Add:
    case sm2::Opcode::Mul:
    case sm2::Opcode::Mad:
    case sm2::Opcode::Min:
    case sm2::Opcode::Max:
    case sm2::Opcode::Frc:
    case sm2::Opcode::Slt:
    case sm2::Opcode::Sge:
    case sm2::Opcode::Cmp:
    case sm2::Opcode::Lrp:
    case sm2::Opcode::Abs: {
        uint8_t m = 0;
        for (int k = 0; k < 4; ++k)
            if (ins.dst.mask & (1u << k)) m |= static_cast<uint8_t>(1u << sm2::swizzle_component(swz, k));
        return m;
    }
    default: return through(4);
    }
}

namespace {

// Instructions whose result may not go to a register one of their sources is read from.
bool writes_apart(sm2::Opcode op) {
    return op == sm2::Opcode::Lrp || op == sm2::Opcode::Dp2add || op == sm2::Opcode::Nrm || op == sm2::Opcode::Sincos;
}

bool is_temp(const sm2::Reg& r) { return r.type == sm2::RegType::Temp; }

}  // namespace

bool allocate_temps(std::vector<sm2::Instruction>& code, const std::vector<Pos>& pos,
                    const std::vector<TempHint>& hints, bool ps, Diagnostics& diag, int temps, const char* target) {
    std::vector<Virtual> vt(hints.size());
    auto at = [&](uint32_t index) -> Virtual& {
        if (index >= vt.size()) vt.resize(index + 1);
        return vt[index];
    };
    // Texkill names the register it reads as its destination.
    auto reads_dst = [](const sm2::Instruction& ins) { return ins.op == sm2::Opcode::Texkill; };
    std::vector<std::pair<int, int>> loops;  // rep and endrep positions, inner loops first
    std::vector<int> open;
    for (int i = 0; i < static_cast<int>(code.size()); ++i) {
        const sm2::Instruction& ins = code[i];
        if (ins.op == sm2::Opcode::Rep) open.push_back(i);
        if (ins.op == sm2::Opcode::Endrep && !open.empty()) {
            loops.push_back({open.back(), i});
            open.pop_back();
        }
        auto read = [&](uint32_t index, uint8_t mask) {
            Virtual& v = at(index);
            for (int k = 0; k < 4; ++k) {
                if (!(mask & (1u << k))) continue;
                if (v.comp[k].empty()) v.early_reads[k].push_back(i);
                else v.comp[k].end = std::max(v.comp[k].end, i);
            }
        };
        for (int s = 0; s < ins.num_src; ++s)
            if (is_temp(ins.src[s].reg)) read(ins.src[s].reg.index, read_mask(ins, s));
        if (!ins.has_dst || !is_temp(ins.dst.reg)) continue;
        if (reads_dst(ins)) {
            read(ins.dst.reg.index, sm2::kMaskAll);
            continue;
        }
        Virtual& d = at(ins.dst.reg.index);
        d.first = std::min(d.first, i);
        for (int k = 0; k < 4; ++k)
            if (ins.dst.mask & (1u << k)) {
                Interval& c = d.comp[k];
                c.begin = std::min(c.begin, i);
                c.end = std::max(c.end, i + 1);  // a write nothing reads still takes the component
            }
        if (writes_apart(ins.op))
            for (int s = 0; s < ins.num_src; ++s)
                if (is_temp(ins.src[s].reg) && ins.src[s].reg.index != ins.dst.reg.index) {
                    d.apart.push_back(static_cast<int>(ins.src[s].reg.index));
                    at(ins.src[s].reg.index).apart.push_back(static_cast<int>(ins.dst.reg.index));
                }
    }
    // A component read in a loop before the loop writes it carries from one iteration to the
    // next: it lives through the whole loop. One written before a loop and read in it lives to
    // the loop's end, for every iteration reads it. A read of what was never written reads
    // nothing that matters.
    for (Virtual& v : vt)
        for (int k = 0; k < 4; ++k)
            for (int p : v.early_reads[k])
                for (const auto& [rep, endrep] : loops)
                    if (rep < p && p < endrep && v.comp[k].begin > p && v.comp[k].begin < endrep) {
                        v.comp[k].begin = rep;
                        v.comp[k].end = std::max(v.comp[k].end, endrep + 1);
                        v.first = std::min(v.first, rep);
                    }
    for (const auto& [rep, endrep] : loops)
        for (Virtual& v : vt)
            for (Interval& c : v.comp)
                if (!c.empty() && c.begin < rep && c.end > rep && c.end <= endrep) c.end = endrep + 1;

    temps = std::clamp(temps, 1, sm2::kMaxTemps);
    std::vector<std::vector<int>> holders(static_cast<size_t>(temps));  // the temporaries given each register
    auto fits = [&](int index, int t) {
        const Virtual& v = vt[index];
        for (int u : holders[t]) {
            if (std::find(v.apart.begin(), v.apart.end(), u) != v.apart.end()) return false;
            for (int k = 0; k < 4; ++k)
                if (v.comp[k].overlaps(vt[u].comp[k])) return false;
        }
        return true;
    };
    // The ps_2_0 rule counts dependent reads by register: a texld into a register written
    // before, or from a coordinate register that a texld result reached, is one level deeper.
    // So texld results and what their coordinates are made of take the fresh or shallowest
    // registers, and everything else the registers that are deep already.
    sm2::DependentReads reads;
    auto cost = [&](const TempHint& h, int t) {
        const bool written = reads.written(t);
        const int order = reads.temp_order(t);
        if (h.texture) return written ? order + 2 : 0;
        if (h.feeds_tex) return written ? order + 1 : -1;
        return written ? -order - 2 : 0;
    };
    auto assign = [&](int index, int i) {
        Virtual& v = vt[index];
        if (v.phys >= 0) return true;
        const TempHint h = index < static_cast<int>(hints.size()) ? hints[index] : TempHint{};
        int best = -1;
        for (int t = 0; t < temps; ++t) {
            if (!fits(index, t)) continue;
            if (!ps) {
                best = t;
                break;
            }
            if (best < 0 || cost(h, t) < cost(h, best)) best = t;
        }
        if (best < 0) {
            diag.error(pos[i], 4509,
                       "too many temporary registers: the program needs more than the " +
                           std::to_string(temps) + " " + (target ? target : ps ? "ps_2_0" : "vs_2_0") + " has");
            return false;
        }
        v.phys = best;
        holders[best].push_back(index);
        return true;
    };
    for (int i = 0; i < static_cast<int>(code.size()); ++i) {
        sm2::Instruction& ins = code[i];
        // Temporaries whose lives start here: a loop's carried ones at its rep.
        for (int index = 0; index < static_cast<int>(vt.size()); ++index)
            if (vt[index].first == i && !assign(index, i)) return false;
        for (int s = 0; s < ins.num_src; ++s)
            if (is_temp(ins.src[s].reg)) {
                if (!assign(static_cast<int>(ins.src[s].reg.index), i)) return false;
                ins.src[s].reg.index = static_cast<uint32_t>(vt[ins.src[s].reg.index].phys);
            }
        if (ins.has_dst && is_temp(ins.dst.reg)) {
            if (!assign(static_cast<int>(ins.dst.reg.index), i)) return false;
            ins.dst.reg.index = static_cast<uint32_t>(vt[ins.dst.reg.index].phys);
        }
        if (ps) reads.record(ins);
    }
    // A gather whose value shares the register it gathers into has movs of a register into
    // its own components left; they go.
    code.erase(
        std::remove_if(code.begin(), code.end(),
                       [](const sm2::Instruction& ins) {
                           if (ins.op != sm2::Opcode::Mov || !is_temp(ins.dst.reg) || ins.src[0].reg != ins.dst.reg ||
                               ins.src[0].mod != sm2::SrcMod::None || ins.src[0].rel.used || ins.dst.mods)
                               return false;
                           for (int k = 0; k < 4; ++k)
                               if ((ins.dst.mask & (1u << k)) && sm2::swizzle_component(ins.src[0].swizzle, k) != k)
                                   return false;
                           return true;
                       }),
        code.end());
    return true;
}

}  // namespace hlsl
