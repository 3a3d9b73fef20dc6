// The harness of the filter corpus: the textures every filter reads, the player's constants,
// the coordinates each filter runs at, and the vector arithmetic its formula is written in here.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hlsl_test_util.h"

namespace filters {

using hlsl_test::F4;

inline F4 operator+(F4 a, F4 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}; }
inline F4 operator-(F4 a, F4 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]}; }
inline F4 operator*(F4 a, F4 b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]}; }
inline F4 operator/(F4 a, F4 b) { return {a[0] / b[0], a[1] / b[1], a[2] / b[2], a[3] / b[3]}; }
inline F4 all4(float k) { return {k, k, k, k}; }
inline F4 operator+(F4 a, float k) { return a + all4(k); }
inline F4 operator-(F4 a, float k) { return a - all4(k); }
inline F4 operator*(F4 a, float k) { return a * all4(k); }
inline F4 operator/(F4 a, float k) { return a / all4(k); }
inline F4 operator*(float k, F4 a) { return a * k; }
inline F4 operator-(float k, F4 a) { return all4(k) - a; }
inline F4 map(F4 a, const std::function<float(float)>& f) { return {f(a[0]), f(a[1]), f(a[2]), f(a[3])}; }
inline float sat(float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); }
inline F4 sat(F4 a) { return map(a, [](float x) { return sat(x); }); }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline F4 lerp(F4 a, F4 b, float t) { return a + (b - a) * t; }
inline F4 lerp(F4 a, F4 b, F4 t) { return a + (b - a) * t; }
inline float dot3(F4 a, F4 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float luma601(F4 c) { return dot3(c, {0.299f, 0.587f, 0.114f, 0}); }
inline float luma709(F4 c) { return dot3(c, {0.2126f, 0.7152f, 0.0722f, 0}); }
inline float frac(float x) { return x - std::floor(x); }
inline float step(float edge, float x) { return x >= edge ? 1.0f : 0.0f; }
inline float smoothstep(float a, float b, float x) {
    float t = sat((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}
inline F4 with_alpha(F4 c, float a) { return {c[0], c[1], c[2], a}; }
// mul(m, v) with m given row by row, as a static const float3x3 is written.
inline F4 mul_mv(const float* m, F4 v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2], 0};
}
// mul(v, m): v as a row.
inline F4 mul_vm(F4 v, const float* m) {
    return {v[0] * m[0] + v[1] * m[3] + v[2] * m[6], v[0] * m[1] + v[1] * m[4] + v[2] * m[7],
            v[0] * m[2] + v[1] * m[5] + v[2] * m[8], 0};
}

// What the player sets: a 64x48 frame, its counter and clock, the pixel size.
inline constexpr float W = 64, H = 48, kCounter = 7, kClock = 1.75f, PX = 1 / W, PY = 1 / H;
// The vertex colour of shaders that take one.
inline constexpr F4 kColour{0.8f, 0.6f, 0.4f, 0.9f};
// The texture of the 1D lookup tables.
inline constexpr uint32_t kLut1D = 5;

// Every texture is smooth but far from linear and different per texture, so that filters
// differencing neighbours see something; a bias adds a little to tell tex2Dbias's apart.
inline F4 tex(uint32_t id, float x, float y, float bias = 0) {
    if (id == kLut1D) return {x * x, std::sqrt(std::fabs(x)), 1 - x, 1};
    float s = float(id);
    return F4{0.5f + 0.45f * std::sin(4.1f * x + 2.3f * y + s), 0.5f + 0.45f * std::cos(3.7f * x - 2.9f * y + 0.7f * s),
              0.5f + 0.45f * std::sin(5.3f * x * y + 1.1f + 0.3f * s), 0.8f + 0.15f * std::cos(2 * x + y + s)} +
           bias * 0.03f;
}
inline F4 tex(uint32_t id, F4 t, float dx = 0, float dy = 0) { return tex(id, t[0] + dx, t[1] + dy); }

struct Filter {
    const char* name;
    const char* source;
    std::function<F4(F4 t)> want;  // from TEXCOORD0
    float tol = 2e-4f;
    std::vector<std::pair<const char*, std::vector<float>>> uniforms = {};
    std::vector<std::pair<const char*, uint32_t>> textures = {};  // sampler -> texture; else its register
};

// The coordinates each filter runs at: they fall on both sides of the filters' branches
// (odd and even lines, each LCD stripe, inside and outside the letterbox bars).
inline const F4 kPoints[] = {{0.31f, 0.47f, 0.6f, 1.3f}, {0.72f, 0.13f, 0.25f, 0.8f}, {0.55f, 0.86f, 0.9f, 1.1f},
                             {0.05f, 0.97f, 0.4f, 2.0f}};

// Compiles each filter for ps_2_0, optimised and not, and runs it at every point.
inline void run_filters(const std::vector<Filter>& list) {
    using namespace hlsl_test;
    for (const Filter& f : list) {
        for (uint32_t flags : {0u, hlsl::kFlagSkipOptimization}) {
            SCOPED_TRACE(std::string(f.name) + (flags ? " (unoptimised)" : ""));
            Compiled k = compile(f.source, "ps_2_0", {}, "main", flags);
            // Unoptimised code may not fit the slots that the optimised code fits.
            if (flags && !k.ok && k.result.messages.find("X5608") != std::string::npos) continue;
            EXPECT_TRUE(k.ok) << k.result.messages;
            if (!k.ok) continue;
            sm2::Inputs in;
            std::vector<uint32_t> bound(16);
            for (uint32_t r = 0; r < 16; ++r) bound[r] = r;
            for (const auto& [name, id] : f.textures) {
                const sm2::ConstantInfo* c = find(k.table, name);
                EXPECT_TRUE(c != nullptr) << name;
                if (c) bound[c->index] = id;
            }
            in.sample = [bound](uint32_t r, sm2::TextureType, const sm2::Vec4& c, float bias) {
                F4 t = tex(bound[r], c[0], c[1], bias);
                return sm2::Vec4{t[0], t[1], t[2], t[3]};
            };
            set(in, k.table, "p0", {W, H, kCounter, kClock});
            set(in, k.table, "p1", {PX, PY});
            for (const auto& [name, value] : f.uniforms) {
                EXPECT_TRUE(find(k.table, name) != nullptr) << name << " not in the table";
                set(in, k.table, name, value);
            }
            for (int i = 0; i < 4; ++i) in.v[0][i] = kColour[i];
            for (const F4& p : kPoints) {
                for (int i = 0; i < 4; ++i) in.t[0][i] = p[i];
                sm2::Outputs o = run(k, in);
                EXPECT_TRUE(near4(f4(o.color[0]), f.want(p), f.tol))
                    << "at (" << p[0] << ", " << p[1] << ")\n"
                    << listing(k);
            }
        }
    }
}

// The preamble of media-player shaders.
#define PLAYER_HEADER              \
    "sampler s0 : register(s0);\n" \
    "float4 p0 : register(c0);\n"  \
    "float4 p1 : register(c1);\n"  \
    "#define width (p0[0])\n"      \
    "#define height (p0[1])\n"     \
    "#define counter (p0[2])\n"    \
    "#define clock (p0[3])\n"      \
    "#define px (p1[0])\n"         \
    "#define py (p1[1])\n"

}  // namespace filters
