// Merging components: scalar instructions of one kind whose results a gather packs side by
// side become one masked instruction, and the gather becomes that instruction's result.
// Guarantees: every component read afterwards is computed by the same op from the same
// operands as before; the scalars it replaces are left unread.
#include <algorithm>
#include <map>
#include <set>

#include "compiler.h"

namespace hlsl {

// Scalar instructions of one kind whose results a gather packs side by side (a filter moving
// uv.x and uv.y apart) become one instruction writing them all, when that costs less than
// the scalars and their gather; the gather then reads as that instruction. An operand made
// of uniforms and literals only is gathered once, into the slot of a scalar that went.
void merge(IR& ir) {
    std::vector<Inst>& code = ir.insts;
    const size_t n = code.size();
    std::vector<std::vector<int>> users(n);
    for (size_t i = 0; i < n; ++i)
        for (const Comps& s : code[i].src)
            for (const Comp& c : s)
                if (!c.is_const && !c.dontcare) users[c.val].push_back(static_cast<int>(i));
    auto lanewise = [](Op op) { return op_has(op, kLanewise) && !op_has(op, kScalar) && op != Op::Mov; };
    auto invariant = [&](const Comps& c) {
        for (const Comp& x : c)
            if (!x.is_const && code[x.val].op != Op::Uniform && code[x.val].op != Op::Input) return false;
        return true;
    };
    auto groups = [&](const Comps& c) {
        std::set<std::pair<int, bool>> g;
        bool lit = false;
        for (const Comp& x : c) {
            if (x.is_const) lit = true;
            else g.insert({x.val, x.neg});
        }
        if (g.empty() || (g.size() == 1 && !lit)) return 0;  // one register, any lanes: a swizzle
        return static_cast<int>(g.size()) + (lit ? 1 : 0);
    };
    std::map<std::vector<uint32_t>, int> shared;  // invariant operands gathered already
    auto key_of = [](const Comps& c) {
        std::vector<uint32_t> k;
        for (const Comp& x : c) {
            k.push_back(x.is_const ? 1u : (x.neg ? 2u : 0u));
            k.push_back(x.is_const ? Comp::float_bits(x.c) : static_cast<uint32_t>(x.val));
            k.push_back(x.is_const ? 0u : static_cast<uint32_t>(x.comp));
        }
        return k;
    };
    // Gathers already turned into instructions, by the lanes they gather: a later operand
    // made of the same lanes reads that instruction instead.
    // Lanes are compared as they read now: a scalar merged into a wider instruction later is
    // followed to its lane there.
    std::vector<std::pair<Comps, int>> known;
    std::map<std::pair<int, int>, std::pair<int, int>> moved;  // (value, 0) -> (value, lane)
    auto canon = [&](Comps c) {
        for (Comp& x : c) {
            if (x.is_const || x.dontcare) continue;
            auto it = moved.find({x.val, x.comp});
            while (it != moved.end()) {
                x.val = it->second.first;
                x.comp = it->second.second;
                it = moved.find({x.val, x.comp});
            }
        }
        return c;
    };
    // A gather of lanes of wider instructions of one kind, which stay for their other readers:
    // the gather itself becomes that kind of instruction over the lanes' operands, when those
    // cost fewer movs than the lanes do.
    auto recompute = [&](size_t g, int w) {
        Inst& gather = code[g];
        const Comps lanes(gather.src[0].begin(), gather.src[0].begin() + w);
        const Inst* first = nullptr;
        for (const Comp& c : lanes) {
            if (c.is_const || c.dontcare || c.neg) return false;
            const Inst& v = code[c.val];
            if (!lanewise(v.op) || c.comp >= v.width) return false;
            if (first && (v.op != first->op || v.sat != first->sat || v.src.size() != first->src.size())) return false;
            std::set<int> readers(users[c.val].begin(), users[c.val].end());
            if (readers.size() < 2) return false;  // read by the gather alone: merging serves it better
            first = &v;
        }
        std::vector<Comps> src(first->src.size());
        for (size_t s = 0; s < src.size(); ++s)
            for (const Comp& c : lanes) {
                const Comps& from = code[c.val].src[s];
                src[s].push_back(from[std::min<size_t>(c.comp, from.size() - 1)]);
            }
        int cost = 1;
        for (Comps& op : src) {
            // Lanes of movs are the lanes they move: read those, when that gathers less.
            Comps through = op;
            for (Comp& c : through) {
                if (c.is_const || c.dontcare) continue;
                const Inst& m = code[c.val];
                if (m.op != Op::Mov || m.sat || m.src.empty() || c.comp >= static_cast<int>(m.src[0].size())) continue;
                Comp f = m.src[0][c.comp];
                if (f.dontcare) continue;
                if (c.neg) {
                    if (f.is_const) f.c = -f.c;
                    else f.neg = !f.neg;
                }
                c = f;
            }
            if (groups(through) < groups(op)) op = through;
            if (groups(op) == 0) continue;
            int holder = -1;
            const std::vector<uint32_t> want = key_of(canon(op));
            for (const auto& [lanes_of, value] : known)
                if (key_of(canon(lanes_of)) == want) holder = value;
            if (holder >= 0) {
            } else if (invariant(op)) {
                auto sh = shared.find(key_of(op));
                if (sh != shared.end()) holder = sh->second;
            }
            if (holder < 0) {
                cost += groups(op);
                continue;
            }
            op = Comps();
            for (int k = 0; k < w; ++k) {
                Comp c;
                c.is_const = false;
                c.val = holder;
                c.comp = k;
                op.push_back(c);
            }
        }
        if (cost >= groups(lanes)) return false;
        known.push_back({lanes, static_cast<int>(g)});
        const Op op = first->op;
        const bool sat = first->sat;
        gather.op = op;
        gather.sat = sat;
        gather.width = w;
        gather.src = std::move(src);
        for (const Comps& s : gather.src)
            for (const Comp& c : s)
                if (!c.is_const && !c.dontcare) users[c.val].push_back(static_cast<int>(g));
        for (int u : users[g])
            for (Comps& s : code[u].src)
                for (Comp& c : s)
                    if (!c.is_const && !c.dontcare && c.val == static_cast<int>(g) && c.comp >= w) {
                        c = Comp{};
                        c.dontcare = true;
                    }
        return true;
    };
    for (size_t g = 0; g < n; ++g) {
        const Inst& gather = code[g];
        if (gather.op != Op::Mov || gather.sat || gather.width < 2 || gather.src.empty() ||
            static_cast<int>(gather.src[0].size()) != gather.width)
            continue;
        // The lanes that matter, then padding nobody reads (a texld coordinate's).
        int w = 0;
        while (w < gather.width && !gather.src[0][w].dontcare) ++w;
        bool padded = true;
        for (int k = w; k < gather.width; ++k) padded = padded && gather.src[0][k].dontcare;
        if (w < 2 || !padded) continue;
        std::vector<int> vs;
        bool ok = true;
        for (const Comp& c : Comps(gather.src[0].begin(), gather.src[0].begin() + w)) {
            ok = ok && !c.is_const && !c.dontcare && !c.neg && c.comp == 0 && code[c.val].width == 1 &&
                 std::find(vs.begin(), vs.end(), c.val) == vs.end();
            if (ok) vs.push_back(c.val);
        }
        if (!ok) {
            recompute(g, w);
            continue;
        }
        const Inst& first = code[vs[0]];
        for (int v : vs)
            ok = ok && lanewise(code[v].op) && code[v].op == first.op && code[v].sat == first.sat &&
                 code[v].src.size() == first.src.size();
        if (!ok) continue;
        const int last = *std::max_element(vs.begin(), vs.end());
        bool shared_users = false;
        for (int v : vs) {
            std::set<int> distinct(users[v].begin(), users[v].end());
            shared_users = shared_users || distinct.size() > 1;
            for (int u : users[v]) ok = ok && u > last;
        }
        if (!ok) continue;
        std::vector<Comps> src(first.src.size());
        for (size_t s = 0; s < src.size(); ++s)
            for (int v : vs) src[s].push_back(code[v].src[s][0]);
        int cost = 1, slot = -1;
        std::vector<int> share(src.size(), -1);
        for (size_t s = 0; s < src.size(); ++s) {
            int gs = groups(src[s]);
            if (gs == 0) continue;
            if (invariant(src[s])) {
                auto it = shared.find(key_of(src[s]));
                if (it != shared.end()) {
                    share[s] = it->second;
                    continue;
                }
            }
            cost += gs;
        }
        if (cost >= w + (shared_users ? w : 0)) continue;
        // Lanes of the earlier scalars now read the last one, which computes them all (its
        // own readers first, so that no lane is moved twice).
        // What `last` was, a scalar, is about to be one lane of it: forget gathers that named it.
        known.erase(std::remove_if(known.begin(), known.end(),
                                   [&](const std::pair<Comps, int>& e) {
                                       for (const Comp& c : e.first)
                                           if (!c.is_const && c.val == last) return true;
                                       return e.second == last;
                                   }),
                    known.end());
        std::vector<int> order;
        for (int k = 0; k < w; ++k)
            if (vs[k] == last) order.insert(order.begin(), k);
            else order.push_back(k);
        for (int k : order) {
            std::vector<Comp*> lanes;
            for (int u : users[vs[k]])
                for (Comps& s : code[u].src)
                    for (Comp& c : s)
                        if (!c.is_const && !c.dontcare && c.val == vs[k] && c.comp == 0) lanes.push_back(&c);
            if (vs[k] != last) moved[{vs[k], 0}] = {last, k};
            for (Comp* c : lanes) {
                c->val = last;
                c->comp = k;
            }
        }
        for (int k = 0; k < w; ++k)
            if (vs[k] != last) {
                users[last].insert(users[last].end(), users[vs[k]].begin(), users[vs[k]].end());
                users[vs[k]].clear();
                if (slot < 0 || vs[k] < slot) slot = vs[k];
            }
        for (size_t s = 0; s < src.size(); ++s) {
            if (share[s] >= 0) {
                src[s] = Comps();
                for (int k = 0; k < w; ++k) {
                    Comp c;
                    c.is_const = false;
                    c.val = share[s];
                    c.comp = k;
                    src[s].push_back(c);
                }
                continue;
            }
            bool before = slot >= 0;
            for (const Comp& c : src[s]) before = before && (c.is_const || c.val < slot);
            if (!before || groups(src[s]) == 0 || !invariant(src[s])) continue;
            Inst mov;
            mov.op = Op::Mov;
            mov.width = w;
            mov.src = {src[s]};
            mov.pos = code[slot].pos;
            shared[key_of(src[s])] = slot;
            code[slot] = mov;
            users[slot].clear();
            src[s] = Comps();
            for (int k = 0; k < w; ++k) {
                Comp c;
                c.is_const = false;
                c.val = slot;
                c.comp = k;
                src[s].push_back(c);
            }
            slot = -1;  // one slot, one gather
        }
        code[last].width = w;
        code[last].src = std::move(src);
        // The gather is now the instruction itself: its readers read that.
        for (int u : users[g])
            for (Comps& s : code[u].src)
                for (Comp& c : s)
                    if (!c.is_const && !c.dontcare && c.val == static_cast<int>(g)) {
                        c.val = last;
                        if (c.comp >= w) {
                            c = Comp{};
                            c.dontcare = true;
                        }
                    }
        users[last].insert(users[last].end(), users[g].begin(), users[g].end());
        users[g].clear();
    }
}

}  // namespace hlsl
