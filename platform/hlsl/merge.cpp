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
        if (!ok) continue;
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
