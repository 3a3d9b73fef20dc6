// The instruction scheduler: the code generator emits in source order, which can keep many
// values alive at once (every tap of a filter fetched before the first is summed). This
// reorders the code within its dependences so that fewer temporaries live at a time.
//
// Dependences are by register and component: a read after a write, a write after a read and
// a write after a write of any shared component keep their order; registers other than
// temporaries are tracked the same way (outputs, a0), and flow control (rep, endrep, …) is a
// barrier nothing crosses. A list scheduler then takes, of the instructions whose
// dependences are met, the first in source order, unless the temporaries' components alive
// in some lane reach `limit`: then it takes the one that ends the most components' lives for
// the fewest it begins, the first in source order among equals; and when none ends more than
// it begins, the first ready one of what the nearest instruction that does waits for (so a
// texld sinks to where its result is read, and the operands of a chain are made as it needs
// them). With a limit of 0 it takes texture reads and their coordinates first instead, as the
// dependent-read levels of ps_2_0 may need when registers reused in order chain them.
#include <algorithm>
#include <map>

#include "compiler.h"
#include "sm2.h"

namespace hlsl {

namespace {

struct Access {
    uint64_t key;  // register type and index
    uint8_t mask;
};

uint64_t key_of(const sm2::Reg& r) { return (static_cast<uint64_t>(r.type) << 32) | r.index; }
bool is_temp(const sm2::Reg& r) { return r.type == sm2::RegType::Temp; }

void accesses(const sm2::Instruction& ins, std::vector<Access>& reads, std::vector<Access>& writes) {
    reads.clear();
    writes.clear();
    for (int s = 0; s < ins.num_src; ++s) {
        const sm2::Src& src = ins.src[s];
        reads.push_back({key_of(src.reg), is_temp(src.reg) ? read_mask(ins, s) : static_cast<uint8_t>(sm2::kMaskAll)});
        if (src.rel.used) reads.push_back({key_of(src.rel.reg), sm2::kMaskAll});
    }
    if (!ins.has_dst) return;
    if (ins.dst.rel.used) reads.push_back({key_of(ins.dst.rel.reg), sm2::kMaskAll});
    if (ins.op == sm2::Opcode::Texkill) reads.push_back({key_of(ins.dst.reg), sm2::kMaskAll});  // names what it reads
    else writes.push_back({key_of(ins.dst.reg), ins.dst.mask});
}

bool barrier(const sm2::Instruction& ins) {
    const sm2::OpcodeInfo* info = sm2::opcode_info(ins.op);
    return !info || info->kind == sm2::OpKind::Flow || info->kind == sm2::OpKind::Setup;
}

bool overlap(const std::vector<Access>& a, const std::vector<Access>& b) {
    for (const Access& x : a)
        for (const Access& y : b)
            if (x.key == y.key && (x.mask & y.mask)) return true;
    return false;
}

// Schedules code[begin, end), which holds no barrier, into order.
void schedule_region(const std::vector<sm2::Instruction>& code, int begin, int end, int limit,
                     std::vector<int>& order) {
    const int n = end - begin;
    std::vector<std::vector<Access>> reads(n), writes(n);
    for (int i = 0; i < n; ++i) accesses(code[begin + i], reads[i], writes[i]);
    std::vector<std::vector<int>> after(n);   // the instructions that wait for instruction i
    std::vector<std::vector<int>> before(n);  // the instructions instruction i waits for
    std::vector<int> waiting(n, 0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            if (overlap(writes[j], reads[i]) || overlap(reads[j], writes[i]) || overlap(writes[j], writes[i])) {
                after[j].push_back(i);
                before[i].push_back(j);
                ++waiting[i];
            }

    // Temporary components: how many reads in the region are still to come, whether one lives
    // past the region (read outside it, or read here before it is written here), and whether
    // it is alive now.
    struct Lane {
        int reads = 0;
        bool pinned = false;
        bool alive = false;
    };
    std::map<uint32_t, Lane[4]> lanes;
    for (int i = 0; i < n; ++i)
        for (const Access& a : writes[i])
            if ((a.key >> 32) == static_cast<uint64_t>(sm2::RegType::Temp)) lanes[static_cast<uint32_t>(a.key)];
    for (int i = 0; i < n; ++i)
        for (const Access& a : reads[i]) {
            if ((a.key >> 32) != static_cast<uint64_t>(sm2::RegType::Temp)) continue;
            for (int k = 0; k < 4; ++k)
                if (a.mask & (1u << k)) ++lanes[static_cast<uint32_t>(a.key)][k].reads;
        }
    for (int i = 0; i < static_cast<int>(code.size()); ++i) {
        if (i >= begin && i < end) continue;
        std::vector<Access> r, w;
        accesses(code[i], r, w);
        for (const Access& a : r) {
            if ((a.key >> 32) != static_cast<uint64_t>(sm2::RegType::Temp)) continue;
            auto it = lanes.find(static_cast<uint32_t>(a.key));
            if (it == lanes.end()) continue;
            for (int k = 0; k < 4; ++k)
                if (a.mask & (1u << k)) it->second[k].pinned = true;
        }
    }
    {
        std::map<uint32_t, uint8_t> written;
        for (int i = 0; i < n; ++i) {
            for (const Access& a : reads[i]) {
                if ((a.key >> 32) != static_cast<uint64_t>(sm2::RegType::Temp)) continue;
                const uint32_t t = static_cast<uint32_t>(a.key);
                for (int k = 0; k < 4; ++k)
                    if ((a.mask & (1u << k)) && !(written[t] & (1u << k)))
                        lanes[t][k].pinned = lanes[t][k].alive = true;
            }
            for (const Access& a : writes[i])
                if ((a.key >> 32) == static_cast<uint64_t>(sm2::RegType::Temp))
                    written[static_cast<uint32_t>(a.key)] |= a.mask;
        }
    }
    int alive[4] = {};
    for (auto& [t, l] : lanes)
        for (int k = 0; k < 4; ++k) alive[k] += l[k].alive;

    // Components begun minus components ended by running instruction i now (or, `ahead`, once
    // what it waits for has run).
    auto gain = [&](int i, bool ahead) {
        int g = 0;
        for (const Access& a : writes[i]) {
            if ((a.key >> 32) != static_cast<uint64_t>(sm2::RegType::Temp)) continue;
            auto it = lanes.find(static_cast<uint32_t>(a.key));
            for (int k = 0; k < 4; ++k)
                if ((a.mask & (1u << k)) && it != lanes.end() && !it->second[k].alive && it->second[k].reads > 0) ++g;
        }
        std::map<uint32_t, uint8_t> ended;
        for (const Access& a : reads[i]) {
            if ((a.key >> 32) != static_cast<uint64_t>(sm2::RegType::Temp)) continue;
            const uint32_t t = static_cast<uint32_t>(a.key);
            for (int k = 0; k < 4; ++k) {
                const Lane& l = lanes[t][k];
                if (!(a.mask & (1u << k)) || !(l.alive || ahead) || l.pinned || (ended[t] & (1u << k))) continue;
                int here = 0;
                for (const Access& b : reads[i])
                    if (b.key == a.key && (b.mask & (1u << k))) ++here;
                if (l.reads == here) {
                    ended[t] |= static_cast<uint8_t>(1u << k);
                    --g;
                }
            }
        }
        return g;
    };
    auto run = [&](int i) {
        for (const Access& a : reads[i]) {
            if ((a.key >> 32) != static_cast<uint64_t>(sm2::RegType::Temp)) continue;
            Lane* l = lanes[static_cast<uint32_t>(a.key)];
            for (int k = 0; k < 4; ++k)
                if (a.mask & (1u << k)) --l[k].reads;
        }
        for (auto& [t, l] : lanes)
            for (int k = 0; k < 4; ++k)
                if (l[k].alive && !l[k].pinned && l[k].reads == 0) {
                    l[k].alive = false;
                    --alive[k];
                }
        for (const Access& a : writes[i]) {
            if ((a.key >> 32) != static_cast<uint64_t>(sm2::RegType::Temp)) continue;
            Lane* l = lanes[static_cast<uint32_t>(a.key)];
            for (int k = 0; k < 4; ++k)
                if ((a.mask & (1u << k)) && !l[k].alive && (l[k].reads > 0 || l[k].pinned)) {
                    l[k].alive = true;
                    ++alive[k];
                }
        }
        for (int j : after[i]) --waiting[j];
        order.push_back(begin + i);
    };

    std::vector<bool> done(n, false);
    if (limit <= 0) {
        // Textures first: a texture read's level is how many reads its coordinate comes
        // through; of what is ready, take what feeds the read of lowest level, in source order.
        auto feeds = [&](int from, int to) { return overlap(writes[from], reads[to]); };
        const int kNone = 1 << 20;
        std::vector<int> level(n, 0), wanted(n, kNone);
        for (int i = 0; i < n; ++i)
            for (int p : before[i])
                if (feeds(p, i)) level[i] = std::max(level[i], level[p] + (code[begin + p].op == sm2::Opcode::Tex));
        for (int i = n; i-- > 0;) {
            if (code[begin + i].op == sm2::Opcode::Tex) wanted[i] = level[i];
            for (int j : after[i])
                if (feeds(i, j)) wanted[i] = std::min(wanted[i], wanted[j]);
        }
        for (int step = 0; step < n; ++step) {
            int best = -1;
            for (int i = 0; i < n; ++i)
                if (!done[i] && waiting[i] == 0 && (best < 0 || wanted[i] < wanted[best])) best = i;
            done[best] = true;
            run(best);
        }
        return;
    }
    for (int step = 0; step < n; ++step) {
        const bool crowded = *std::max_element(alive, alive + 4) >= limit;
        int best = -1, best_gain = 0;
        for (int i = 0; i < n; ++i) {
            if (done[i] || waiting[i] > 0) continue;
            if (!crowded) {
                best = i;
                break;
            }
            const int g = gain(i, false);
            if (best < 0 || g < best_gain) {
                best = i;
                best_gain = g;
            }
        }
        // Nothing ready ends more than it begins: work towards the instruction that does with
        // the fewest instructions still before it, taking the first of them that is ready.
        if (crowded && best_gain > 0) {
            int target_cost = 0;
            std::vector<int> target_path;
            for (int j = 0; j < n; ++j) {
                if (done[j] || waiting[j] == 0 || gain(j, true) >= 0) continue;
                std::vector<int> path, stack = {j};
                std::vector<bool> seen(n, false);
                seen[j] = true;
                while (!stack.empty() && (target_path.empty() || static_cast<int>(path.size()) < target_cost)) {
                    const int x = stack.back();
                    stack.pop_back();
                    for (int y : before[x])
                        if (!done[y] && !seen[y]) {
                            seen[y] = true;
                            path.push_back(y);
                            stack.push_back(y);
                        }
                }
                if (target_path.empty() || static_cast<int>(path.size()) < target_cost) {
                    target_cost = static_cast<int>(path.size());
                    target_path = std::move(path);
                }
            }
            int first = -1;
            for (int y : target_path)
                if (waiting[y] == 0 && (first < 0 || y < first)) first = y;
            if (first >= 0) best = first;
        }
        done[best] = true;
        run(best);
    }
}

}  // namespace

void schedule(std::vector<sm2::Instruction>& code, std::vector<Pos>& pos, int limit) {
    std::vector<int> order;
    order.reserve(code.size());
    int begin = 0;
    for (int i = 0; i <= static_cast<int>(code.size()); ++i) {
        if (i < static_cast<int>(code.size()) && !barrier(code[i])) continue;
        schedule_region(code, begin, i, limit, order);
        if (i < static_cast<int>(code.size())) order.push_back(i);
        begin = i + 1;
    }
    std::vector<sm2::Instruction> c;
    std::vector<Pos> p;
    for (int i : order) {
        c.push_back(code[i]);
        p.push_back(pos[i]);
    }
    code = std::move(c);
    pos = std::move(p);
}

}  // namespace hlsl
