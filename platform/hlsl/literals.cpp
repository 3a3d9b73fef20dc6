// The literal pool: the def registers, each holding up to four literals that every read of
// them shares.
//
// A literal is read from where it already is whenever a swizzle the profile has reaches it
// (vs_2_0 has them all, ps_2_0 only its own component, a replicate and three rotations); only
// then is it added to a register with room, and only then is a register taken.
#include <algorithm>
#include <cstring>

#include "compiler.h"
#include "sm2.h"

namespace hlsl {

bool pick_swizzle(bool ps, const int* comps, int slots, Need need, uint8_t* swz) {
    int first = -1;
    for (int i = 0; i < slots; ++i)
        if (comps[i] >= 0) {
            first = comps[i];
            break;
        }
    if (first < 0) first = 0;
    if (need == Need::Replicate) {
        *swz = sm2::replicate(first);
        return true;
    }
    auto matches = [&](const int* cand) {
        for (int i = 0; i < slots; ++i)
            if (comps[i] >= 0 && cand[i] != comps[i]) return false;
        return true;
    };
    static const int identity[4] = {0, 1, 2, 3};
    if (matches(identity)) {
        *swz = sm2::kNoSwizzle;
        return true;
    }
    if (need == Need::Identity) return false;
    if (!ps) {
        int s[4];
        int last = first;
        for (int i = 0; i < 4; ++i) {
            if (i < slots && comps[i] >= 0) last = comps[i];
            s[i] = (i < slots && comps[i] >= 0) ? comps[i] : last;
        }
        *swz = sm2::swizzle(s[0], s[1], s[2], s[3]);
        return true;
    }
    static const int cands[][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3},
                                   {1, 2, 0, 3}, {2, 0, 1, 3}, {3, 2, 1, 0}};
    for (const int* c : cands)
        if (matches(c)) {
            *swz = sm2::swizzle(c[0], c[1], c[2], c[3]);
            return true;
        }
    return false;
}

int LiteralPool::take() {
    for (size_t k = 0; k < busy_->size(); ++k)
        if (!(*busy_)[k]) {
            (*busy_)[k] = true;
            return static_cast<int>(k);
        }
    exhausted = true;
    return 0;
}

int LiteralPool::whole(const float* v) {
    for (const Def& d : defs)
        if (std::memcmp(d.v, v, sizeof d.v) == 0 && d.set[0] && d.set[1] && d.set[2] && d.set[3]) return d.reg;
    Def d;
    d.reg = take();
    std::memcpy(d.v, v, sizeof d.v);
    for (bool& b : d.set) b = true;
    defs.push_back(d);
    return d.reg;
}

int LiteralPool::read(const float* v, const bool* needed, int slots, Need need, uint8_t* swz) {
    bool same = true;
    float first = 0;
    bool have = false;
    for (int i = 0; i < slots; ++i)
        if (needed[i]) {
            if (have && !Comp::same_bits(v[i], first)) same = false;
            if (!have) first = v[i];
            have = true;
        }
    if (!have) {
        needed = nullptr;
        same = true;
    }
    // An existing register that holds the values where a permitted swizzle reaches them.
    for (const Def& d : defs) {
        int comps[4];
        bool ok = true;
        for (int i = 0; i < slots && ok; ++i) {
            comps[i] = -1;
            if (needed && !needed[i]) continue;
            float want = needed ? v[i] : 0;
            for (int k = 0; k < 4 && comps[i] < 0; ++k)
                if (d.set[k] && Comp::same_bits(d.v[k], want)) {
                    if (same) comps[i] = k;
                    else if (!ps_ || k == i) comps[i] = k;
                }
            if (comps[i] < 0) {
                // In ps, the value may also sit where a rotation finds it; try the identity slot.
                if (ps_ && d.set[i] && Comp::same_bits(d.v[i], want)) comps[i] = i;
                else ok = false;
            }
        }
        if (same && ok && needed) {
            int c0 = -1;
            for (int i = 0; i < slots; ++i)
                if (comps[i] >= 0) c0 = comps[i];
            for (int i = 0; i < slots; ++i)
                if (comps[i] >= 0) comps[i] = c0;
        }
        if (ok && pick_swizzle(ps_, comps, slots, need, swz)) return d.reg;
    }
    // Add to a register with room, or start a new one.
    if (same && needed) {
        for (Def& d : defs)
            for (int k = 0; k < 4; ++k)
                if (!d.set[k]) {
                    d.set[k] = true;
                    d.v[k] = first;
                    *swz = sm2::replicate(k);
                    return d.reg;
                }
    }
    if (ps_ && needed) {
        // ps reads a vector at its own components: into a register where each is free or
        // holds the value already.
        for (Def& d : defs) {
            bool fits = true;
            for (int i = 0; i < slots && fits; ++i) fits = !needed[i] || !d.set[i] || Comp::same_bits(d.v[i], v[i]);
            if (!fits) continue;
            for (int i = 0; i < slots; ++i)
                if (needed[i]) {
                    d.set[i] = true;
                    d.v[i] = v[i];
                }
            *swz = sm2::kNoSwizzle;
            return d.reg;
        }
    }
    if (!ps_ && needed) {
        // vs swizzles are free: pack the distinct values into one register with room.
        std::vector<float> distinct;
        for (int i = 0; i < slots; ++i)
            if (needed[i] &&
                std::none_of(distinct.begin(), distinct.end(), [&](float x) { return Comp::same_bits(x, v[i]); }))
                distinct.push_back(v[i]);
        for (Def& d : defs) {
            int missing = 0, free = 0;
            for (float x : distinct) {
                bool found = false;
                for (int k = 0; k < 4; ++k) found = found || (d.set[k] && Comp::same_bits(d.v[k], x));
                if (!found) ++missing;
            }
            for (int k = 0; k < 4; ++k) free += !d.set[k];
            if (missing > free) continue;
            for (float x : distinct) {
                bool found = false;
                for (int k = 0; k < 4; ++k) found = found || (d.set[k] && Comp::same_bits(d.v[k], x));
                for (int k = 0; k < 4 && !found; ++k)
                    if (!d.set[k]) {
                        d.set[k] = true;
                        d.v[k] = x;
                        found = true;
                    }
            }
            int comps[4];
            for (int i = 0; i < slots; ++i) {
                comps[i] = -1;
                if (!needed[i]) continue;
                for (int k = 0; k < 4; ++k)
                    if (d.set[k] && Comp::same_bits(d.v[k], v[i])) {
                        comps[i] = k;
                        break;
                    }
            }
            pick_swizzle(ps_, comps, slots, need, swz);
            return d.reg;
        }
    }
    Def d;
    d.reg = take();
    for (int k = 0; k < 4; ++k) {
        d.set[k] = needed ? (k < slots && needed[k]) : (k == 0);
        d.v[k] = d.set[k] && needed ? v[k] : 0;
    }
    if (same && needed) {
        for (int k = 0; k < 4; ++k) d.set[k] = false;
        d.set[0] = true;
        d.v[0] = first;
        defs.push_back(d);
        *swz = sm2::replicate(0);
        return d.reg;
    }
    defs.push_back(d);
    *swz = sm2::kNoSwizzle;
    return d.reg;
}

}  // namespace hlsl
