// The differential check of the compiler's optimisations: a program compiled as usual and
// compiled with D3DXSHADER_SKIPOPTIMIZATION, both run in the reference interpreter on the
// same inputs, must give the same outputs.
//
// "The same" is bit for bit, with two exceptions that the optimiser is allowed:
//  - the sign of a zero (x + 0 is x, which keeps a -0 that the addition would make +0), and
//    any output where the unoptimised run is not finite (x * 0 is 0 even for an infinite x);
//  - without D3DXSHADER_IEEE_STRICTNESS, 1 / (1 / x) becomes x and x + (a * b + c * d)
//    becomes (x + c * d) + a * b, which are exact only to within rounding; and a vs_2_0
//    select is an lrp, a * (b - c) + c, which gives b only to within the rounding of
//    (b - c) + c where the optimised program, knowing the condition, gives b itself. There a
//    relative difference of kLooseTolerance is allowed.
// Used by the test table and by the libFuzzer target alike, so it depends on neither.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hlsl.h"
#include "sm2.h"

namespace differential {

inline constexpr float kLooseTolerance = 1e-3f;

enum class Verdict {
    Same,
    NotCompiled,        // the optimised program does not compile: nothing to compare
    UnoptimisedFailed,  // only the unoptimised one fails (its slots run out): nothing to compare
    Differ,
};

struct Report {
    Verdict verdict = Verdict::NotCompiled;
    std::string text;  // for Differ: where, both values and both listings
    std::vector<uint32_t> optimised, unoptimised;
};

// A small deterministic generator, so that a failure repeats.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    // Values a shader meets: small integers, fractions, negatives, zero, the odd large one.
    float value() {
        switch (next() % 8) {
        case 0: return 0.0f;
        case 1: return static_cast<float>(static_cast<int>(next() % 9) - 4);
        case 2: return static_cast<float>(next() % 1000) / 1000.0f;
        case 3: return -static_cast<float>(next() % 1000) / 250.0f;
        case 4: return static_cast<float>(next() % 100000) / 1000.0f - 50.0f;
        case 5: return 0.5f;
        default: return static_cast<float>(next() % 2000) / 500.0f - 2.0f;
        }
    }
};

inline sm2::Vec4 vec(Rng& r) {
    sm2::Vec4 v;
    for (int k = 0; k < 4; ++k) v[k] = r.value();
    return v;
}

// Uniforms from the constant table (every register of every constant, integer and boolean
// ones too), vertex inputs, colours and texture coordinates; a sampler that returns a colour
// made from its coordinate, so that dependent reads see their coordinates.
inline sm2::Inputs inputs(const sm2::ConstantTable& table, uint64_t seed) {
    Rng r(seed);
    sm2::Inputs in;
    for (const sm2::ConstantInfo& c : table.constants)
        for (unsigned k = 0; k < c.count; ++k) {
            unsigned reg = c.index + k;
            if (c.set == sm2::RegisterSet::Float4 && reg < 256) in.c[reg] = vec(r);
            if (c.set == sm2::RegisterSet::Int4 && reg < 16)
                for (int j = 0; j < 4; ++j) in.i[reg][j] = static_cast<int32_t>(r.next() % 9) - 2;
            if (c.set == sm2::RegisterSet::Bool && reg < 16) in.b[reg] = r.next() % 2;
        }
    for (sm2::Vec4& v : in.v) v = vec(r);
    for (sm2::Vec4& v : in.t) v = vec(r);
    // Only the components the texture's dimension reads: the rest of a coordinate register
    // is whatever the program left there.
    in.sample = [](uint32_t s, sm2::TextureType type, const sm2::Vec4& c, float bias) {
        auto f = [](float x) { return x - std::floor(x); };
        const float z = type == sm2::TextureType::Tex2D ? 0.0f : c[2];
        sm2::Vec4 v;
        v[0] = f(c[0] * 0.75f + 0.125f * static_cast<float>(s));
        v[1] = f(c[1] * 1.5f - z * 0.25f);
        v[2] = f(c[0] + c[1] + bias);
        v[3] = 0.25f + 0.5f * f(z - c[0]);
        return v;
    };
    return in;
}

inline bool equivalent(float opt, float unopt, bool loose) {
    if (!std::isfinite(unopt)) return true;
    if (opt == unopt) return true;  // also +0 against -0
    if (!loose || !std::isfinite(opt)) return false;
    float scale = std::fmax(1.0f, std::fmax(std::fabs(opt), std::fabs(unopt)));
    return std::fabs(opt - unopt) <= kLooseTolerance * scale;
}

inline std::string show(const sm2::Vec4& v) {
    char b[128];
    std::snprintf(b, sizeof b, "(%.9g, %.9g, %.9g, %.9g)", v[0], v[1], v[2], v[3]);
    return b;
}

// The first output where the two runs part, or empty.
inline std::string compare(const sm2::Outputs& a, const sm2::Outputs& b, bool pixel, bool loose) {
    std::string where;
    auto vec4 = [&](const std::string& name, const sm2::Vec4& x, const sm2::Vec4& y, int n) {
        for (int k = 0; k < n && where.empty(); ++k)
            if (!equivalent(x[k], y[k], loose)) where = name + ": " + show(x) + " against " + show(y);
    };
    if (pixel) {
        if (a.killed != b.killed) return "texkill in one only";
        if (a.killed) return "";
        if (a.written_color != b.written_color) return "different colour outputs written";
        for (int i = 0; i < 4; ++i)
            if (a.written_color & (1u << i)) vec4("oC" + std::to_string(i), a.color[i], b.color[i], 4);
        if (a.depth_written != b.depth_written) return "oDepth written in one only";
        if (where.empty() && a.depth_written && !equivalent(a.depth, b.depth, loose))
            return "oDepth: " + std::to_string(a.depth) + " against " + std::to_string(b.depth);
        return where;
    }
    if (a.written_pos != b.written_pos || a.written_d != b.written_d || a.written_t != b.written_t)
        return "different outputs written";
    if (a.written_pos) vec4("oPos", a.pos, b.pos, 4);
    vec4("oFog", a.fog, b.fog, 1);
    vec4("oPts", a.point_size, b.point_size, 1);
    for (int i = 0; i < 2; ++i)
        if (a.written_d & (1u << i)) vec4("oD" + std::to_string(i), a.d[i], b.d[i], 4);
    for (int i = 0; i < 8; ++i)
        if (a.written_t & (1u << i)) vec4("oT" + std::to_string(i), a.t[i], b.t[i], 4);
    return where;
}

inline bool load(const std::vector<uint32_t>& code, sm2::Program* p, sm2::ConstantTable* t, std::string* why) {
    if (sm2::validate(code.data(), code.size() * 4, why, p) != S_OK) return false;
    const uint32_t* data = nullptr;
    size_t bytes = 0;
    return sm2::find_constant_table(code.data(), code.size() * 4, &data, &bytes) &&
           sm2::read_constant_table(data, bytes, t, why);
}

inline std::string listing(const std::vector<uint32_t>& code) {
    std::string text, why;
    sm2::disassemble(code.data(), code.size() * 4, &text, &why);
    return text;
}

// Compiles `options` both ways and runs both on `runs` sets of inputs. The two programs may
// place uniforms differently, so a uniform gets the same value by name in both.
inline Report check(const std::string& source, hlsl::Options options, int runs = 8) {
    Report rep;
    options.flags &= ~hlsl::kFlagSkipOptimization;
    hlsl::Result opt = hlsl::compile(source, "differential.hlsl", options);
    if (!opt.ok) return rep;
    rep.optimised = opt.code;
    options.flags |= hlsl::kFlagSkipOptimization;
    hlsl::Result unopt = hlsl::compile(source, "differential.hlsl", options);
    if (!unopt.ok) {
        rep.verdict = Verdict::UnoptimisedFailed;
        rep.text = unopt.messages;
        return rep;
    }
    rep.unoptimised = unopt.code;
    sm2::Program pa, pb;
    sm2::ConstantTable ta, tb;
    std::string why;
    if (!load(opt.code, &pa, &ta, &why) || !load(unopt.code, &pb, &tb, &why)) {
        rep.verdict = Verdict::Differ;
        rep.text = "a program does not validate: " + why;
        return rep;
    }
    const bool pixel = pa.version.is_pixel();
    bool lrp = false;
    for (const sm2::Instruction& ins : pb.instructions) lrp = lrp || ins.op == sm2::Opcode::Lrp;
    const bool loose = (options.flags & hlsl::kFlagIeeeStrict) == 0 || lrp;
    for (int run = 0; run < runs; ++run) {
        sm2::Inputs ia = inputs(ta, static_cast<uint64_t>(run)), ib = ia;
        for (const sm2::ConstantInfo& cb : tb.constants)
            for (const sm2::ConstantInfo& ca : ta.constants)
                if (ca.name == cb.name && ca.set == cb.set)
                    for (unsigned k = 0; k < cb.count && k < ca.count; ++k) {
                        if (cb.set == sm2::RegisterSet::Float4) ib.c[cb.index + k] = ia.c[ca.index + k];
                        if (cb.set == sm2::RegisterSet::Int4) std::memcpy(ib.i[cb.index + k], ia.i[ca.index + k], 16);
                        if (cb.set == sm2::RegisterSet::Bool) ib.b[cb.index + k] = ia.b[ca.index + k];
                    }
        sm2::Outputs oa, ob;
        std::string wa, wb;
        bool ra = sm2::execute(pa, ia, &oa, &wa), rb = sm2::execute(pb, ib, &ob, &wb);
        std::string diff = ra != rb ? "one program does not run: " + wa + wb : ra ? compare(oa, ob, pixel, loose) : "";
        if (!diff.empty()) {
            rep.verdict = Verdict::Differ;
            rep.text = "inputs #" + std::to_string(run) + ": " + diff + "\noptimised:\n" + listing(opt.code) +
                       "unoptimised:\n" + listing(unopt.code);
            return rep;
        }
    }
    rep.verdict = Verdict::Same;
    return rep;
}

}  // namespace differential
