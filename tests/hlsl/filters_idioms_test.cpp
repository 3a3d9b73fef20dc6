// Filters written with the idioms that player and engine shaders lean on: integer line
// numbers and `%`, float loop counters, Gaussian weights made in the loop, channel swaps in
// place, half precision, out parameters, macros with arguments, clip, uniform arrays.
#include <algorithm>
#include <cmath>

#include "filters_util.h"

namespace {

using namespace filters;

// Each entry pairs HLSL source with a C++ function that does the same arithmetic on the coordinate
// t, so a change to one side needs the same change to the other. Components go by index here: 0 to
// 3 stand for x to w, or r to a. An entry may add a float such as 2e-4f and a list of constants by
// name.
TEST(Filters, Idioms) {
    run_filters({
        {"field split by an integer line number and %", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    int line = tex.y * height;
    float4 c = tex2D(s0, tex);
    if (line % 2 == 0)
        c.rgb *= 0.5;
    return c;
}
)",
         [](F4 t) {
             int line = int(t[1] * H);
             F4 c = tex(0, t);
             return line % 2 == 0 ? with_alpha(c * 0.5f, c[3]) : c;
         }},
        {"integer column divided and multiplied back", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    int x = tex.x * width;
    int cell = x / 4;
    int inCell = x - cell * 4;
    float4 c = tex2D(s0, float2((cell * 4 + 2) * px, tex.y));
    return inCell == 0 ? float4(0, 0, 0, 1) : c;
}
)",
         [](F4 t) {
             // Integer division makes cells four columns wide. Column 13 gives cell 3 and
             // remainder 1, so it reads at column 14, the middle of its cell; column 12 has
             // remainder 0 and comes out black.
             int x = int(t[0] * W), cell = x / 4, in = x - cell * 4;
             return in == 0 ? F4{0, 0, 0, 1} : tex(0, (cell * 4 + 2) * PX, t[1]);
         }},
        {"fmod of negative offsets from the centre", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float2 p = (tex - 0.5) * float2(width, height);
    float2 m = fmod(p, 8);
    float4 c = tex2D(s0, tex);
    return float4(c.rgb * (abs(m.x) < 1 || abs(m.y) < 1 ? 0.25 : 1), c.a) + float4(m / 16, 0, 0);
}
)",
         [](F4 t) {
             // fmod keeps the sign of its first operand: -9.5 gives -1.5, where a floored modulo
             // would give 6.5. The line test therefore needs the absolute value, and adding m / 16
             // to the result makes a wrong sign show up in the colour.
             float mx = std::fmod((t[0] - 0.5f) * W, 8.0f), my = std::fmod((t[1] - 0.5f) * H, 8.0f);
             F4 c = tex(0, t);
             float k = std::fabs(mx) < 1 || std::fabs(my) < 1 ? 0.25f : 1;
             return with_alpha(c * k, c[3]) + F4{mx / 16, my / 16, 0, 0};
         }},
        {"Gaussian blur, weights made in a float-counted loop and normalised", PLAYER_HEADER R"(
#define Sigma 1.5
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 sum = 0;
    float wsum = 0;
    for (float i = -3; i <= 3; i++) {
        float w = exp(-i * i / (2 * Sigma * Sigma));
        sum += tex2D(s0, tex + float2(i * px, 0)) * w;
        wsum += w;
    }
    return sum / wsum;
}
)",
         [](F4 t) {
             F4 sum{};
             float ws = 0;
             // An int counter serves here because the float counter in the shader hits whole
             // numbers only. The weights are 1 at the centre, then about 0.801, 0.411 and 0.135 on
             // either side, which add up to about 3.694; dividing by that sum keeps a flat area
             // unchanged.
             for (int i = -3; i <= 3; ++i) {
                 float w = std::exp(-float(i * i) / (2 * 1.5f * 1.5f));
                 sum = sum + tex(0, t, i * PX, 0) * w;
                 ws += w;
             }
             return sum / ws;
         }},
        {"taps counted down in a while loop", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 sum = 0;
    int i = 4;
    while (i > 0) {
        sum += tex2D(s0, tex + float2(0, i * py)) / i;
        i--;
    }
    return sum / (1 + 1.0 / 2 + 1.0 / 3 + 1.0 / 4);
}
)",
         [](F4 t) {
             F4 sum{};
             // The tap i rows away weighs 1 / i, and the divisor 1 + 1/2 + 1/3 + 1/4, about 2.083,
             // brings the total back to one. i never reaches 0 inside the body, so the division is
             // defined.
             for (int i = 4; i > 0; --i) sum = sum + tex(0, t, 0, i * PY) / float(i);
             return sum / (1 + 1.0f / 2 + 1.0f / 3 + 1.0f / 4);
         }},
        {"red and blue swapped in place, green from the old red", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    c.rgb = c.bgr;
    c.rg = c.gr * float2(1, 0.5);
    c.a = c.r;
    return c;
}
)",
         [](F4 t) {
             F4 c = tex(0, t);
             // The steps are kept apart because each one reads what the previous one wrote. From
             // (0.2, 0.4, 0.6, 1) the swap gives s = (0.6, 0.4, 0.2, 1), the second assignment
             // gives red 0.4 and green 0.3, and alpha then copies the new red: (0.4, 0.3, 0.2,
             // 0.4).
             F4 s{c[2], c[1], c[0], c[3]};
             F4 r{s[1], s[0] * 0.5f, s[2], 0};
             r[3] = r[0];
             return r;
         }},
        {"accumulated in place through crossed swizzles", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    c.xy += c.yx;
    c.zw -= c.wz * 0.5;
    c.yzw *= c.xxy;
    return c;
}
)",
         [](F4 t) {
             F4 c = tex(0, t);
             // Both components of a swizzled assignment are computed from the values before it, so
             // y must not see the new x. With (1, 2, 3, 4) this gives x = 3, y = 3, z = 1, w =
             // 2.5, and the last product gives (3, 9, 3, 7.5), where w is multiplied by y before y
             // itself is scaled.
             float x = c[0] + c[1], y = c[1] + c[0], z = c[2] - c[3] * 0.5f, w = c[3] - c[2] * 0.5f;
             return F4{x, y * x, z * x, w * y};
         }},
        {"half precision throughout", PLAYER_HEADER R"(
half4 main(float2 tex : TEXCOORD0) : COLOR
{
    half4 c = tex2D(s0, tex);
    half3 g = dot(c.rgb, half3(0.2126h, 0.7152h, 0.0722h));
    c.rgb = lerp(g, c.rgb, 0.5h);
    return c;
}
)",
         [](F4 t) {
             F4 c = tex(0, t);
             // The shader spreads the scalar dot product over a half3, which all4 mirrors; mixing
             // at 0.5 then moves each colour halfway to its grey.
             return with_alpha(lerp(all4(luma709(c)), c, 0.5f), c[3]);
         }},
        {"out and inout parameters", PLAYER_HEADER R"(
void split(float4 c, out float luma, out float3 chroma)
{
    luma = dot(c.rgb, float3(0.299, 0.587, 0.114));
    chroma = c.rgb - luma;
}
void boost(inout float3 chroma, float k) { chroma *= k; }
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float l;
    float3 ch;
    split(tex2D(s0, tex), l, ch);
    boost(ch, 1.5);
    return float4(l + ch, 1);
}
)",
         [](F4 t) {
             F4 c = tex(0, t);
             float l = luma601(c);
             // split hands back luma and the difference from it, boost scales that difference in
             // place. A red of 0.8 over a luma of 0.5 becomes 0.5 + 0.3 * 1.5 = 0.95.
             return with_alpha(all4(l) + (c - l) * 1.5f, 1);
         }},
        {"taps through a macro with arguments", PLAYER_HEADER R"(
#define Tap(x, y) tex2D(s0, tex + float2(x, y) * float2(px, py))
#define Luma(c) dot((c).rgb, float3(0.299, 0.587, 0.114))
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = Tap(0, 0);
    float d = abs(Luma(Tap(1, 0)) - Luma(Tap(-1, 0))) + abs(Luma(Tap(0, 1)) - Luma(Tap(0, -1)));
    return c * (1 - d * 8);
}
)",
         [](F4 t) {
             // Offsets are given in texels and scaled here, as Tap does in the shader. There the
             // argument of Luma is a whole Tap call, so .rgb has to apply to the complete
             // expansion.
             auto l = [&](float x, float y) { return luma601(tex(0, t, x * PX, y * PY)); };
             float d = std::fabs(l(1, 0) - l(-1, 0)) + std::fabs(l(0, 1) - l(0, -1));
             return tex(0, t) * (1 - d * 8);
         }},
        {"weights from a scalar dotted with a vector and a literal", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float3 w = float3(1, 2, 1);
    w /= dot(w, 1);
    float4 c = tex2D(s0, tex - float2(px, 0)) * w.x + tex2D(s0, tex) * w.y + tex2D(s0, tex + float2(px, 0)) * w.z;
    return c;
}
)",
         [](F4 t) { return tex(0, t, -PX, 0) * 0.25f + tex(0, t) * 0.5f + tex(0, t, PX, 0) * 0.25f; }},
        {"a nine-tap kernel from a uniform array", R"(
sampler2D Scene : register(s0);
float4 Kernel[3] : register(c4);
float2 Texel : register(c2);
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float4 sum = 0;
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++)
            sum += tex2D(Scene, uv + float2(x - 1, y - 1) * Texel) * Kernel[y][x];
    return sum;
}
)",
         [](F4 t) {
             // Kernel[y][x] picks register c4 + y and then component x. The constant data below
             // therefore holds four floats for each row, with a 0 that the loops never read, while
             // this copy is a plain 3x3. The two must hold the same numbers, and 0.03 below must
             // match Texel.
             const float k[3][3] = {{0.1f, -0.2f, 0.3f}, {0.4f, 1.5f, -0.6f}, {0.2f, 0.05f, -0.1f}};
             F4 sum{};
             for (int y = 0; y < 3; ++y)
                 for (int x = 0; x < 3; ++x) sum = sum + tex(0, t, (x - 1) * 0.03f, (y - 1) * 0.03f) * k[y][x];
             return sum;
         },
         2e-4f,
         {{"Kernel", {0.1f, -0.2f, 0.3f, 0, 0.4f, 1.5f, -0.6f, 0, 0.2f, 0.05f, -0.1f, 0}}, {"Texel", {0.03f, 0.03f}}}},
        {"a 3x3 kernel from a two-dimensional static table", PLAYER_HEADER R"(
static const float kernel[3][3] = {
    { 0, -1, 0 },
    { -1, 5, -1 },
    { 0, -1, 0 } };
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 sum = 0;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (kernel[i][j] != 0)
                sum += kernel[i][j] * tex2D(s0, tex + float2(j - 1, i - 1) * float2(px, py));
    return sum;
}
)",
         [](F4 t) {
             // The zero corners of the table drop out, which leaves five taps. Their weights, 5
             // and four times -1, add up to 1, so a flat area keeps its colour.
             return 5 * tex(0, t) - tex(0, t, 0, -PY) - tex(0, t, 0, PY) - tex(0, t, -PX, 0) - tex(0, t, PX, 0);
         }},
        {"matrix rows and elements read by name and index", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float3x3 m = { 0.9, 0.1, 0.0,
                   0.05, 0.8, 0.15,
                   0.0, 0.2, 0.8 };
    float4 c = tex2D(s0, tex);
    float3 r = float3(dot(m[0], c.rgb), dot(m._m10_m11_m12, c.rgb), dot(m[2], c.rgb));
    r += transpose(m)[1] * m._22 - m[1].zyx * m._m01;
    return float4(r, c.a);
}
)",
         [](F4 t) {
             // Stored row by row, in the order the shader's initializer fills its matrix: the
             // element in row r and column c is m[r * 3 + c].
             const float m[9] = {0.9f, 0.1f, 0, 0.05f, 0.8f, 0.15f, 0, 0.2f, 0.8f};
             F4 c = tex(0, t), r = mul_mv(m, c);
             // transpose(m)[1] is column 1, (0.1, 0.8, 0.2), and m[1].zyx is row 1 read backwards,
             // (0.15, 0.8, 0.05). Mixing up rows and columns would change both.
             F4 col1{m[1], m[4], m[7], 0}, row1zyx{m[5], m[4], m[3], 0};
             return with_alpha(r + col1 * m[8] - row1zyx * m[1], c[3]);
         }},
        {"sign, round and the step of a vector", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float3 d = c.rgb - 0.5;
    float3 q = round(c.rgb * 4) / 4;
    return float4(sign(d) * 0.25 + q * step(0.3, c.rgb), 1);
}
)",
         [](F4 t) {
             F4 c = tex(0, t), r;
             for (int i = 0; i < 3; ++i) {
                 // sign has three results, with 0 for a component of exactly 0.5. For 0.6 the sum
                 // is 0.25 + round(2.4) / 4 = 0.75; for 0.2 step returns 0 and removes only the
                 // rounded part, leaving -0.25.
                 float d = c[i] - 0.5f, s = d > 0 ? 1.0f : d < 0 ? -1.0f : 0.0f;
                 r[i] = s * 0.25f + std::round(c[i] * 4) / 4 * step(0.3f, c[i]);
             }
             return with_alpha(r, 1);
         }},
    });
}

// clip kills exactly where its argument is negative on the taken side of the branch.
TEST(Filters, ClipUnderABranchKillsOnlyThere) {
    // The shader returns c whether or not it clips, so the kill flag is the only thing that tells
    // the cases apart.
    const char* src = PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    if (tex.x > 0.5)
        clip(c.g - 0.5);
    return c;
}
)";
    hlsl_test::Compiled k = hlsl_test::compile(src, "ps_2_0");
    ASSERT_TRUE(k.ok) << k.result.messages;
    for (const F4& p : kPoints) {
        sm2::Inputs in;
        // The interpreter asks this callback for each texture read. It answers from the same tex
        // function that the expected value uses, so both sides see the same picture.
        in.sample = [](uint32_t r, sm2::TextureType, const sm2::Vec4& c, float bias) {
            F4 t = tex(r, c[0], c[1], bias);
            return sm2::Vec4{t[0], t[1], t[2], t[3]};
        };
        for (int i = 0; i < 4; ++i) in.t[0][i] = p[i];
        sm2::Outputs o = hlsl_test::run(k, in);
        // Both conditions must hold. A dark green on the left half must survive, which fails if
        // the clip is moved out of the branch without its condition; a green of exactly 0.5
        // survives too, as clip kills below zero only.
        bool want = p[0] > 0.5f && tex(0, p)[1] - 0.5f < 0;
        EXPECT_EQ(o.killed, want) << p[0] << ", " << p[1];
    }
}

// Median of nine by the min/max exchange network: nine colours live at once.
F4 median9(F4 t) {
    F4 v[9];
    // Taps run row by row: i = 5 is column 2 of row 1, so its offset is one texel to the right and
    // none down.
    for (int i = 0; i < 9; ++i) v[i] = tex(0, t, (i % 3 - 1) * PX, (i / 3 - 1) * PY);
    F4 r;
    for (int c = 0; c < 4; ++c) {
        float a[9];
        for (int i = 0; i < 9; ++i) a[i] = v[i][c];
        // Each channel is ranked by itself, as min and max work on vectors, so the result may mix
        // channels of different taps. nth_element only has to put the fifth smallest of nine at
        // index 4; the order of the others does not matter.
        std::nth_element(a, a + 4, a + 9);
        r[c] = a[4];
    }
    return r;
}

// Computes the hue shift with ordinary branches on the largest channel, as an independent check on
// the shader, which selects with step and avoids zero divisors by adding a tiny e instead.
F4 hue_shift(F4 c, float shift) {
    float mx = std::fmax(c[0], std::fmax(c[1], c[2])), mn = std::fmin(c[0], std::fmin(c[1], c[2])), d = mx - mn;
    float h = 0;
    // A grey has no spread to divide by, so its hue stays 0. Its saturation is 0 as well, which
    // makes the shift leave it unchanged.
    if (d > 0) {
        // The hue is counted in sixths of the circle. The quotient lies between -1 and 1, and
        // adding 6 before fmod wraps the negative half round: -0.5 becomes 5.5 rather than a
        // negative hue.
        if (mx == c[0]) h = std::fmod((c[1] - c[2]) / d + 6, 6.0f);
        else if (mx == c[1]) h = (c[2] - c[0]) / d + 2;
        else h = (c[0] - c[1]) / d + 4;
        h /= 6;
    }
    float s = mx > 0 ? d / mx : 0, v = mx;
    h = frac(h + shift);
    F4 out;
    for (int i = 0; i < 3; ++i) {
        // The term (3 - i) / 3 yields 1, 2/3 and 1/3, the offsets in the shader's K. At h = 0 the
        // three channels give k = 3, 1 and 1, so sat(k - 1) is 1, 0 and 0, pure red; s then mixes
        // that towards white and v scales it.
        float k = std::fabs(frac(h + (3 - i) / 3.0f) * 6 - 3);
        out[i] = v * lerp(1, sat(k - 1), s);
    }
    out[3] = c[3];
    return out;
}

// The median network keeps dropping extremes. mnmx6 moves the smallest of v0 to v5 into v0 and the
// largest into v5, and neither can be the median of nine; v6, v7 and v8 then join one at a time
// until v4 is the middle of the last three. Among the shorter entries, 1 / 2 is 0, 3 / 2 is 1 and
// 7 % 4 is 3, hence 0.5 + 0.75, and the static global ends with a weight total of 4.
TEST(Filters, MoreIdioms) {
    run_filters({
        {"median of nine by min and max", PLAYER_HEADER R"(
#define s2(a, b) t = a; a = min(t, b); b = max(t, b);
#define mn3(a, b, c) s2(a, b); s2(a, c);
#define mx3(a, b, c) s2(b, c); s2(a, c);
#define mnmx3(a, b, c) mx3(a, b, c); s2(a, b);
#define mnmx4(a, b, c, d) s2(a, b); s2(c, d); s2(a, c); s2(b, d);
#define mnmx5(a, b, c, d, e) s2(a, b); s2(c, d); mn3(a, c, e); mx3(b, d, e);
#define mnmx6(a, b, c, d, e, f) s2(a, d); s2(b, e); s2(c, f); mn3(a, b, c); mx3(d, e, f);
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 v0 = tex2D(s0, tex + float2(-px, -py)), v1 = tex2D(s0, tex + float2(0, -py)), v2 = tex2D(s0, tex + float2(px, -py));
    float4 v3 = tex2D(s0, tex + float2(-px, 0)), v4 = tex2D(s0, tex), v5 = tex2D(s0, tex + float2(px, 0));
    float4 v6 = tex2D(s0, tex + float2(-px, py)), v7 = tex2D(s0, tex + float2(0, py)), v8 = tex2D(s0, tex + float2(px, py));
    float4 t;
    mnmx6(v0, v1, v2, v3, v4, v5);
    mnmx5(v1, v2, v3, v4, v6);
    mnmx4(v2, v3, v4, v7);
    mnmx3(v3, v4, v8);
    return v4;
}
)",
         median9},
        {"hue shift through HSV, branch-free", PLAYER_HEADER R"(
float3 rgb2hsv(float3 c)
{
    float4 K = float4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    float4 p = lerp(float4(c.bg, K.wz), float4(c.gb, K.xy), step(c.b, c.g));
    float4 q = lerp(float4(p.xyw, c.r), float4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-10;
    return float3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}
float3 hsv2rgb(float3 c)
{
    float4 K = float4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);
    float3 p = abs(frac(c.xxx + K.xyz) * 6.0 - K.www);
    return c.z * lerp(K.xxx, saturate(p - K.xxx), c.y);
}
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float3 hsv = rgb2hsv(c.rgb);
    hsv.x = frac(hsv.x + clock * 0.1);
    return float4(hsv2rgb(hsv), c.a);
}
)",
         [](F4 t) { return hue_shift(tex(0, t), kClock * 0.1f); },
         3e-4f},
        {"a saturated value used beside the unsaturated one", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float3 boosted = c.rgb * 1.8 - 0.2;
    float3 clipped = saturate(boosted);
    float over = dot(boosted - clipped, float3(1, 1, 1));
    return float4(clipped, over);
}
)",
         [](F4 t) {
             // The shader needs both the clipped and the unclipped colour, so saturating must not
             // overwrite the latter. A channel of 0.8 becomes 1.24 and adds 0.24 to the overshoot;
             // one of 0.05 becomes -0.11 and adds -0.11.
             F4 c = tex(0, t), b = c * 1.8f - 0.2f, cl = sat(b);
             return with_alpha(cl, dot3(b - cl, all4(1)));
         }},
        {"line parity by float %", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float4 other = tex2D(s0, tex + float2(0, py));
    return (tex.y * height) % 2 >= 1 ? other : c;
}
)",
         [](F4 t) { return std::fmod(t[1] * H, 2.0f) >= 1 ? tex(0, t, 0, PY) : tex(0, t); }},
        {"comparisons of vectors used as numbers", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float3 bright = c.rgb > 0.5;
    float3 m = c.rgb * bright + (1 - bright) * c.gbr;
    float n = any(c.rgb < 0.15) + all(c.rgb > 0.4) * 2;
    return float4(m, n / 4 + !(c.a > 0.8) * 0.125);
}
)",
         [](F4 t) {
             F4 c = tex(0, t), m;
             // The order of the gbr swizzle: a channel that is not above 0.5 takes the value of
             // the next one, and blue takes red. The shader gets the same choice by multiplying
             // with a comparison result of 0 or 1.
             const int rot[3] = {1, 2, 0};
             for (int i = 0; i < 3; ++i) m[i] = c[i] > 0.5f ? c[i] : c[rot[i]];
             // any and all each count as 0 or 1 in the sum. They cannot both be true, as a channel
             // below 0.15 rules out all being above 0.4, so n is 0, 1 or 2.
             float n = float(c[0] < 0.15f || c[1] < 0.15f || c[2] < 0.15f) +
                       2 * float(c[0] > 0.4f && c[1] > 0.4f && c[2] > 0.4f);
             return with_alpha(m, n / 4 + (c[3] > 0.8f ? 0 : 0.125f));
         }},
        {"picture turned and mirrored by swizzled coordinates", PLAYER_HEADER R"(
float4 main(float4 tex : TEXCOORD0) : COLOR
{
    float4 a = tex2D(s0, tex.yx);
    float4 b = tex2D(s0, float2(1 - tex.x, tex.y));
    float4 c = tex2D(s0, tex.zw);
    return a * 0.5 + b * 0.25 + c * 0.25;
}
)",
         [](F4 t) { return tex(0, t[1], t[0]) * 0.5f + tex(0, 1 - t[0], t[1]) * 0.25f + tex(0, t[2], t[3]) * 0.25f; }},
        {"thirteen taps of distinct offsets and weights", PLAYER_HEADER R"(
static const float offsets[13] = { -6.3, -5.2, -4.1, -3.05, -2.02, -1.01, 0, 1.015, 2.03, 3.07, 4.12, 5.21, 6.33 };
static const float weights[13] = { 0.0021, 0.0087, 0.0271, 0.0651, 0.1210, 0.1743, 0.1961,
                                   0.1742, 0.1209, 0.0652, 0.0272, 0.0088, 0.0023 };
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 sum = 0;
    for (int i = 0; i < 13; i++)
        sum += tex2D(s0, tex + float2(offsets[i] * px, 0)) * weights[i];
    return sum;
}
)",
         [](F4 t) {
             // The two halves differ slightly, -6.3 against 6.33 and 0.0021 against 0.0023, so a
             // table read backwards or an offset paired with the wrong weight changes the sum.
             // Both tables repeat the shader's literals and must be edited along with them.
             const float o[13] = {-6.3f, -5.2f, -4.1f, -3.05f, -2.02f, -1.01f, 0, 1.015f, 2.03f, 3.07f, 4.12f, 5.21f, 6.33f};
             const float w[13] = {0.0021f, 0.0087f, 0.0271f, 0.0651f, 0.1210f, 0.1743f, 0.1961f,
                                  0.1742f, 0.1209f, 0.0652f, 0.0272f, 0.0088f, 0.0023f};
             F4 sum{};
             for (int i = 0; i < 13; ++i) sum = sum + tex(0, t, o[i] * PX, 0) * w[i];
             return sum;
         }},
        {"integer literals divide as integers", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    return c * (1 / 2) + c * (3 / 2) * 0.5 + c * (7 % 4) / 4.0;
}
)",
         [](F4 t) { return tex(0, t) * 0.5f + tex(0, t) * 0.75f; }},
        {"a static global changed by a function", PLAYER_HEADER R"(
static float4 acc = 0;
static float taps = 0;
void add(float2 uv, float w) { acc += tex2D(s0, uv) * w; taps += w; }
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    add(tex, 2);
    add(tex + float2(px, 0), 1);
    add(tex - float2(px, 0), 1);
    return acc / taps;
}
)",
         [](F4 t) { return (tex(0, t) * 2 + tex(0, t, PX, 0) + tex(0, t, -PX, 0)) / 4; }},
        {"components written under nested conditions", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    if (c.r > c.g) {
        c.b = 1 - c.b;
        if (c.g < 0.3)
            c.rg = c.gr;
        else
            c.a = 0.25;
    } else if (c.b > 0.5) {
        c.gb *= 0.5;
    } else {
        c = c.wzyx;
    }
    return c;
}
)",
         [](F4 t) {
             F4 c = tex(0, t);
             // The conditions read values already written on the way. (0.6, 0.2, 0.3, 1) has red
             // above green, so blue becomes 0.7, and green below 0.3 then swaps the first two:
             // (0.2, 0.6, 0.7, 1). Components a path does not write keep the sampled value.
             if (c[0] > c[1]) {
                 c[2] = 1 - c[2];
                 if (c[1] < 0.3f) std::swap(c[0], c[1]);
                 else c[3] = 0.25f;
             } else if (c[2] > 0.5f) {
                 c[1] *= 0.5f;
                 c[2] *= 0.5f;
             } else {
                 // The braces are evaluated in full before the assignment, so reversing the
                 // components needs no temporary, just as with c.wzyx.
                 c = {c[3], c[2], c[1], c[0]};
             }
             return c;
         }},
    });
}

// Filters near the limits of ps_2_0 that tightly written code fits: 16 and 25 taps, many
// distinct literals, many values live at once.
TEST(Filters, NearTheLimits) {
    // A ps_2_0 shader has 64 arithmetic and 32 texture instructions to spend, and unrolled loops
    // turn each tap into instructions of its own. Here a compile that spends too many instructions
    // fails, not just a wrong colour.
    run_filters({
        {"Gaussian 5x5, twenty-five taps", PLAYER_HEADER R"(
static const float g[5] = { 0.0625, 0.25, 0.375, 0.25, 0.0625 };
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 sum = 0;
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++)
            sum += tex2D(s0, tex + float2(x - 2, y - 2) * float2(px, py)) * (g[x] * g[y]);
    return sum;
}
)",
         [](F4 t) {
             // The five weights add up to 1, and so do their 25 products, from 0.00390625 in a
             // corner to 0.140625 in the centre.
             const float g[5] = {0.0625f, 0.25f, 0.375f, 0.25f, 0.0625f};
             F4 sum{};
             for (int y = 0; y < 5; ++y)
                 for (int x = 0; x < 5; ++x) sum = sum + tex(0, t, (x - 2) * PX, (y - 2) * PY) * (g[x] * g[y]);
             return sum;
         }},
        {"Catmull-Rom in both directions, sixteen taps", PLAYER_HEADER R"(
float4 weights(float t)
{
    return float4(t * (-0.5 + t * (1 - 0.5 * t)), 1 + t * t * (-2.5 + 1.5 * t),
                  t * (0.5 + t * (2 - 1.5 * t)), t * t * (-0.5 + 0.5 * t));
}
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float2 size = float2(width, height);
    float2 pos = tex * size - 0.5;
    float2 f = frac(pos);
    float2 base = (pos - f + 0.5) / size;
    float4 wx = weights(f.x), wy = weights(f.y);
    float4 sum = 0;
    for (int j = 0; j < 4; j++) {
        float4 row = 0;
        for (int i = 0; i < 4; i++)
            row += tex2D(s0, base + float2(i - 1, j - 1) * float2(px, py)) * wx[i];
        sum += row * wy[j];
    }
    return sum;
}
)",
         [](F4 t) {
             // Weights of the taps at -1, 0, 1 and 2 texels for a position f between the middle
             // two. They always add up to 1: f = 0 gives (0, 1, 0, 0), f = 0.5 gives (-0.0625,
             // 0.5625, 0.5625, -0.0625).
             auto w = [](float f) {
                 return F4{f * (-0.5f + f * (1 - 0.5f * f)), 1 + f * f * (-2.5f + 1.5f * f),
                           f * (0.5f + f * (2 - 1.5f * f)), f * f * (-0.5f + 0.5f * f)};
             };
             // Texel centres lie at half positions, hence the 0.5 taken off here and given back
             // below. A position of 10.7 gives x = 10.2 and fx = 0.2, so the base is the centre
             // 10.5 and the four columns are read at 9.5, 10.5, 11.5 and 12.5.
             float x = t[0] * W - 0.5f, y = t[1] * H - 0.5f, fx = frac(x), fy = frac(y);
             float bx = (x - fx + 0.5f) / W, by = (y - fy + 0.5f) / H;
             F4 wx = w(fx), wy = w(fy), sum{};
             // The shader weights each row first and then the rows; multiplying wx by wy for each
             // tap gives the same sum apart from rounding.
             for (int j = 0; j < 4; ++j)
                 for (int i = 0; i < 4; ++i) sum = sum + tex(0, bx + (i - 1) * PX, by + (j - 1) * PY) * (wx[i] * wy[j]);
             return sum;
         },
         3e-4f},
        {"sixteen taps from a table of distinct offsets and weights", PLAYER_HEADER R"(
static const float4 taps[8] = {
    float4(-1.3, -0.7, 0.11, 0.07), float4(0.4, -1.9, 0.05, 0.09), float4(1.7, -0.2, 0.08, 0.06),
    float4(-0.6, 1.1, 0.12, 0.04), float4(0.9, 0.8, 0.03, 0.10), float4(-2.1, 0.3, 0.06, 0.05),
    float4(0.2, 2.2, 0.04, 0.03), float4(2.4, 1.6, 0.02, 0.05) };
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 sum = 0;
    for (int i = 0; i < 8; i++) {
        sum += tex2D(s0, tex + taps[i].xy * float2(px, py)) * taps[i].z;
        sum += tex2D(s0, tex - taps[i].yx * float2(px, py)) * taps[i].w;
    }
    return sum;
}
)",
         [](F4 t) {
             const float k[8][4] = {{-1.3f, -0.7f, 0.11f, 0.07f}, {0.4f, -1.9f, 0.05f, 0.09f}, {1.7f, -0.2f, 0.08f, 0.06f},
                                    {-0.6f, 1.1f, 0.12f, 0.04f},  {0.9f, 0.8f, 0.03f, 0.10f},  {-2.1f, 0.3f, 0.06f, 0.05f},
                                    {0.2f, 2.2f, 0.04f, 0.03f},   {2.4f, 1.6f, 0.02f, 0.05f}};
             F4 sum{};
             for (const auto& e : k) {
                 sum = sum + tex(0, t, e[0] * PX, e[1] * PY) * e[2];
                 // The second tap of each entry uses the pair swapped and negated, as in
                 // taps[i].yx: (-1.3, -0.7) also reads at 0.7 texels right and 1.3 down, with the
                 // fourth number as its weight.
                 sum = sum + tex(0, t, -e[1] * PX, -e[0] * PY) * e[3];
             }
             return sum;
         }},
    });
}

TEST(Filters, MathOfProjections) {
    run_filters({
        {"sRGB to linear and back through vector selects", PLAYER_HEADER R"(
float3 to_linear(float3 c) { return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4); }
float3 to_srgb(float3 c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * pow(c, 1 / 2.4) - 0.055; }
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float3 l = to_linear(c.rgb) * float3(1.2, 0.9, 0.02);
    return float4(to_srgb(l), c.a);
}
)",
         [](F4 t) {
             F4 c = tex(0, t), r;
             const float k[3] = {1.2f, 0.9f, 0.02f};
             // The vector conditional selects for each component by itself, so one colour can use
             // both formulas. The factor 0.02 pushes blue into the linear part on the way back: a
             // blue of 0.3 becomes about 0.0732, then 0.00146, which is below 0.0031308 and gives
             // about 0.0189.
             for (int i = 0; i < 3; ++i) {
                 float l = c[i] <= 0.04045f ? c[i] / 12.92f : std::pow((c[i] + 0.055f) / 1.055f, 2.4f);
                 l *= k[i];
                 r[i] = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1 / 2.4f) - 0.055f;
             }
             return with_alpha(r, c[3]);
         },
         3e-4f},
        {"tiles by modf, negative offsets too", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float2 whole;
    float2 part = modf((tex - 0.5) * 5, whole);
    float4 c = tex2D(s0, abs(part));
    return c * (1 + whole.x * 0.1 + whole.y * 0.05);
}
)",
         [](F4 t) {
             float wx, wy;
             // modf cuts towards zero and leaves the sign on both parts. A coordinate of 0.14
             // gives -1.8, so the whole part is -1 and the fraction -0.8; the read then uses 0.8
             // while the brightness factor drops by a tenth for x.
             float fx = std::modf((t[0] - 0.5f) * 5, &wx), fy = std::modf((t[1] - 0.5f) * 5, &wy);
             return tex(0, std::fabs(fx), std::fabs(fy)) * (1 + wx * 0.1f + wy * 0.05f);
         }},
        {"rotation by sincos into a 2x2 matrix", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float s, c;
    sincos(clock * 0.3, s, c);
    float2x2 rot = float2x2(c, -s, s, c);
    float2 d = mul(tex - 0.5, rot);
    return tex2D(s0, d + 0.5);
}
)",
         [](F4 t) {
             float s = std::sin(kClock * 0.3f), c = std::cos(kClock * 0.3f), x = t[0] - 0.5f, y = t[1] - 0.5f;
             // mul with the vector first treats it as a row, so x is multiplied by the first row
             // (c, -s) and y by the second (s, c). Swapping the arguments of mul would turn the
             // picture the other way.
             return tex(0, x * c + y * s + 0.5f, -x * s + y * c + 0.5f);
         }},
        {"polar view with atan2 and acos", PLAYER_HEADER R"(
#define PI 3.14159265
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float2 d = tex - 0.5;
    float angle = atan2(d.y, d.x) / (2 * PI) + 0.5;
    float r = saturate(length(d) * 1.4);
    float tilt = acos(r) / (PI / 2);
    return tex2D(s0, float2(angle, tilt));
}
)",
         [](F4 t) {
             float dx = t[0] - 0.5f, dy = t[1] - 0.5f;
             float angle = std::atan2(dy, dx) / (2 * 3.14159265f) + 0.5f;
             // acos is defined only up to 1, which sat ensures for any distance. A corner of the
             // picture is 0.7071 from the centre and gives 0.99; the centre maps to a tilt of 1
             // and the rim to 0.
             float r = sat(std::sqrt(dx * dx + dy * dy) * 1.4f);
             return tex(0, angle, std::acos(r) / (3.14159265f / 2));
         },
         2e-3f},
        {"fisheye with tan and atan", PLAYER_HEADER R"(
#define Strength 0.7
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float2 d = tex - 0.5;
    float r = length(d);
    float k = atan(r * Strength * 2) / (Strength * 2);
    float2 uv = 0.5 + d * (k / r) * (tan(0.3) / 0.3);
    return tex2D(s0, uv);
}
)",
         [](F4 t) {
             float dx = t[0] - 0.5f, dy = t[1] - 0.5f, r = std::sqrt(dx * dx + dy * dy);
             // The 1.4 is Strength * 2 worked out. At r = 0.5, k is about 0.436, k / r about
             // 0.872, and with tan(0.3) / 0.3, about 1.031, the offset shrinks to 0.9 of itself. r
             // must not be zero, so the exact centre is no valid sample point.
             float k = std::atan(r * 1.4f) / 1.4f, m = k / r * (std::tan(0.3f) / 0.3f);
             return tex(0, 0.5f + dx * m, 0.5f + dy * m);
         },
         1e-3f},
        {"checkerboard from integer vectors", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    int2 p = tex * float2(width, height) / 4;
    float4 c = tex2D(s0, tex);
    return (p.x + p.y) % 2 == 1 ? c : 1 - c;
}
)",
         [](F4 t) {
             // Scaling and dividing happen in float and only the result is cut to int. Pixel (9,
             // 5) falls in cell (2, 1), whose sum 3 is odd, so it keeps its colour; even cells are
             // inverted, alpha included. Comparing with 1 relies on coordinates that are not
             // negative.
             int x = int(t[0] * W / 4), y = int(t[1] * H / 4);
             F4 c = tex(0, t);
             return (x + y) % 2 == 1 ? c : 1 - c;
         }},
        {"clamp, min and max with vector bounds, smoothstep of vectors", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float3 lo = float3(0.2, 0.3, 0.4), hi = float3(0.7, 0.8, 0.9);
    float3 a = clamp(c.rgb, lo, hi);
    float3 b = smoothstep(lo, hi, c.gbr);
    return float4(max(a, b.zxy) - min(c.rgb, 0.5) * 0.5, max(c.a, 0.85));
}
)",
         [](F4 t) {
             F4 c = tex(0, t), r;
             const float lo[3] = {0.2f, 0.3f, 0.4f}, hi[3] = {0.7f, 0.8f, 0.9f};
             float b[3];
             // A loop of its own, because the next one reads b in rotated order and needs all
             // three values first. The index (i + 1) % 3 is the gbr swizzle.
             for (int i = 0; i < 3; ++i) b[i] = smoothstep(lo[i], hi[i], c[(i + 1) % 3]);
             for (int i = 0; i < 3; ++i) {
                 float a = std::fmin(std::fmax(c[i], lo[i]), hi[i]);
                 // This is b.zxy: red takes b[2], green b[0] and blue b[1].
                 float bz = b[(i + 2) % 3];
                 r[i] = std::fmax(a, bz) - std::fmin(c[i], 0.5f) * 0.5f;
             }
             r[3] = std::fmax(c[3], 0.85f);
             return r;
         }},
    });
}

// Literals met one after another combine first (exp's 1.4427 after a division by 2 * s * s,
// a half-pixel after an offset), in both profiles; under IEEE strictness they stay apart.
TEST(Filters, LiteralsMetInARowCostOneInstruction) {
    struct Case {
        const char* name;
        const char* body;  // of float4 f(float4 a), a a varying
        F4 in;
        F4 want;
        int arithmetic;  // at most, beyond what returning `a` itself costs
    };
    // The limits count on literals being folded. The width 2 * 0.1 * 0.1 = 0.02 and the base
    // change for a power of two become one factor, leaving a dot product, a multiply and an exp:
    // 3. The offsets fold to 2.375, the scales to (1, -1.5, 0.5, 5), and 0.25 + 0.5 to the 0.75 of
    // a single mad.
    const std::vector<Case> cases = {
        {"weight of exp over a constant width", "return exp(-dot(a.xyz, a.xyz) / (2 * 0.1 * 0.1));", {0.1f, 0.2f, -0.05f, 0},
         all4(std::exp(-(0.01f + 0.04f + 0.0025f) / 0.02f)), 3},
        {"offsets added in turn", "return a + 0.5 - 0.125 + 2;", {1, 2, 3, 4}, {3.375f, 4.375f, 5.375f, 6.375f}, 1},
        {"scales in turn, lane by lane", "return a * float4(2, 3, 4, 5) * 0.5 * float4(1, -1, 0.25, 2);", {1, 2, 3, 4},
         {1, -3, 1.5f, 20}, 1},
        {"offset after a mad", "return (a * a + 0.25) + 0.5;", {1, 2, 3, 4}, {1.75f, 4.75f, 9.75f, 16.75f}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* profile : {"vs_2_0", "ps_2_0"}) {
            const bool ps = std::string(profile) == "ps_2_0";
            // Wraps a body in an entry point that fits the profile. A vertex shader has to write a
            // position, and its extra output t is set to 0; the bare version goes through the same
            // wrapper, so those costs cancel out in the difference.
            auto with = [&](const std::string& body) {
                return std::string("float4 f(float4 a) { ") + body + " }\n" +
                       (ps ? "float4 main(float4 a : TEXCOORD0) : COLOR { return f(a); }"
                           : "float4 main(float4 a : TEXCOORD0, out float4 t : TEXCOORD0) : POSITION "
                             "{ t = 0; return f(a); }");
            };
            hlsl_test::Compiled bare = hlsl_test::compile(with("return a;"), profile);
            ASSERT_TRUE(bare.ok) << bare.result.messages;
            const int base = sm2::count_slots(bare.program).arithmetic;
            int counts[2] = {};
            for (int strict = 0; strict < 2; ++strict) {
                hlsl_test::Compiled k =
                    hlsl_test::compile(with(c.body), profile, {}, "main", strict ? hlsl::kFlagIeeeStrict : 0);
                ASSERT_TRUE(k.ok) << k.result.messages;
                sm2::Inputs in;
                // The varying a arrives in the texture coordinate register of a pixel shader but
                // in input register 0 of a vertex shader.
                for (int i = 0; i < 4; ++i) (ps ? in.t[0] : in.v[0])[i] = c.in[i];
                sm2::Outputs o = hlsl_test::run(k, in);
                EXPECT_TRUE(hlsl_test::near4(hlsl_test::f4(ps ? o.color[0] : o.pos), c.want)) << profile;
                counts[strict] = sm2::count_slots(k.program).arithmetic - base;
                // Only the ordinary build is held to the limit. It runs first, so counts[0] is set
                // by the time the strict build is compared with it.
                if (!strict) EXPECT_LE(counts[0], c.arithmetic) << profile << "\n" << hlsl_test::listing(k);
            }
            // Strict mode must cost more in each case; equal counts would mean the flag no longer
            // keeps the literals apart. The value itself was checked in both modes above.
            EXPECT_GT(counts[1], counts[0]) << profile;
        }
    }
}

// Control the loops and branches of filters take: an early return from a tap loop, break and
// continue on what a tap reads, scopes that hide a name, two counters in one for.
TEST(Filters, LoopsAndScopes) {
    // ps_2_0 has no branching on values computed in the shader, so an exit from a loop has to
    // become a selection between results: later taps may still be read but must not affect what is
    // returned.
    run_filters({
        {"the first bright tap returned from inside the loop", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    for (int i = 0; i < 6; i++) {
        float4 s = tex2D(s0, tex + float2(i * 4 * px, 0));
        if (s.g > 0.8)
            return s;
    }
    return float4(0, 0, 0, 1);
}
)",
         [](F4 t) {
             for (int i = 0; i < 6; ++i) {
                 F4 s = tex(0, t, i * 4 * PX, 0);
                 // The order counts here: when several taps are brighter than 0.8, the nearest
                 // wins, not the last one or the brightest.
                 if (s[1] > 0.8f) return s;
             }
             return F4{0, 0, 0, 1};
         }},
        {"break and continue on what the taps read", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 sum = 0;
    float n = 0;
    for (int i = 1; i <= 3; i++) {
        float4 s = tex2D(s0, tex - float2(0, i * 3 * py));
        if (s.r < 0.3)
            continue;
        sum += s;
        n += 1;
        if (s.b > 0.9)
            break;
    }
    return n > 0 ? sum / n : tex2D(s0, tex);
}
)",
         [](F4 t) {
             F4 sum{};
             float n = 0;
             for (int i = 1; i <= 3; ++i) {
                 F4 s = tex(0, t, 0, -i * 3 * PY);
                 // A dark tap is left out of both sum and n, so the average covers accepted taps
                 // only. The break comes after the addition, so a tap with strong blue still
                 // counts and ends the search. Reds of 0.2, 0.5 and 0.6 with a blue of 0.95 in the
                 // second return the second tap alone.
                 if (s[0] < 0.3f) continue;
                 sum = sum + s;
                 n += 1;
                 if (s[2] > 0.9f) break;
             }
             // When every tap was too dark, n is 0 and the quotient has no meaning, so the centre
             // is returned instead.
             return n > 0 ? sum / n : tex(0, t);
         }},
        {"a name hidden in an inner scope, two counters in one for", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float4 acc = 0;
    {
        float4 c = tex2D(s0, tex + float2(px, py) * 2);
        acc += c * 0.5;
    }
    for (int i = 0, j = 3; i < 4; i++, j--)
        acc += tex2D(s0, tex + float2(i, j) * float2(px, py)) * (0.1 * (j + 1));
    return acc + c * 0.25;
}
)",
         [](F4 t) {
             // This is the inner c. The outer one must keep its own value, since it is used again
             // after the block.
             F4 acc = tex(0, t, 2 * PX, 2 * PY) * 0.5f;
             // The taps run down a diagonal, (0, 3), (1, 2), (2, 1), (3, 0), with weights 0.4,
             // 0.3, 0.2 and 0.1. If j did not move along with i, both the places and the weights
             // would be wrong.
             for (int i = 0, j = 3; i < 4; ++i, --j) acc = acc + tex(0, t, i * PX, j * PY) * (0.1f * (j + 1));
             return acc + tex(0, t) * 0.25f;
         }},
        {"increments inside index expressions", PLAYER_HEADER R"(
static const float w[6] = { 0.05, 0.1, 0.2, 0.3, 0.15, 0.2 };
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    int k = 0;
    float4 sum = 0;
    for (int i = 0; i < 3; i++) {
        sum += tex2D(s0, tex + float2(i * px, 0)) * w[k++];
        sum += tex2D(s0, tex - float2(0, i * py)) * w[k++];
    }
    return sum + k * 0.01;
}
)",
         [](F4 t) {
             const float w[6] = {0.05f, 0.1f, 0.2f, 0.3f, 0.15f, 0.2f};
             F4 sum{};
             int k = 0;
             for (int i = 0; i < 3; ++i) {
                 // k++ yields the old value, so each pass uses two neighbouring weights: w[0] and
                 // w[1], then w[2] and w[3], then w[4] and w[5]. The horizontal tap takes the even
                 // index and the vertical tap the odd one.
                 sum = sum + tex(0, t, i * PX, 0) * w[k++];
                 sum = sum + tex(0, t, 0, -i * PY) * w[k++];
             }
             // The shader adds k * 0.01 after six increments. Writing 0.06 out here makes sure
             // that its counter really ends at 6.
             return sum + 0.06f;
         }},
        {"negative values through int casts, % and frac", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float2 d = (tex - 0.5) * 7;
    int2 q = (int2)d;
    float2 r = d % 2;
    float2 f = frac(d);
    return float4(q.x * 0.1, q.y * 0.1, r.x + r.y, f.x * f.y + ceil(d.x) * 0.01);
}
)",
         [](F4 t) {
             // For negative numbers the operations part ways. At -2.45, which a coordinate of 0.15
             // gives, the cast yields -2, the remainder by 2 is -0.45, frac is 0.55 because it
             // measures from the floor at -3, and ceil is -2.
             float dx = (t[0] - 0.5f) * 7, dy = (t[1] - 0.5f) * 7;
             return F4{int(dx) * 0.1f, int(dy) * 0.1f, std::fmod(dx, 2.0f) + std::fmod(dy, 2.0f),
                       frac(dx) * frac(dy) + std::ceil(dx) * 0.01f};
         }},
    });
}

// The centre tap a kernel's table repeats is read once; a projected or biased read of the
// same coordinates, or another sampler, is a read of its own.
TEST(Filters, RepeatedTapsAreReadOnce) {
    // The centre of s0 is asked for four times: directly, through the zero offset in the table,
    // projected with w = 1 and biased by 1. Only the first two are the same read.
    const char* src = R"(
sampler2D s0 : register(s0);
sampler2D s1 : register(s1);
static const float2 offsets[3] = { { -1, 0 }, { 0, 0 }, { 1, 0 } };
float4 main(float4 t : TEXCOORD0) : COLOR
{
    float4 sum = tex2D(s0, t.xy);
    for (int i = 0; i < 3; i++)
        sum += tex2D(s0, t.xy + offsets[i] * 0.05);
    return sum + tex2D(s1, t.xy) + tex2Dproj(s0, float4(t.xy, 0, 1)) * 2 + tex2Dbias(s0, float4(t.xy, 0, 1)) * 3;
}
)";
    hlsl_test::Compiled k = hlsl_test::compile(src, "ps_2_0");
    ASSERT_TRUE(k.ok) << k.result.messages;
    // Six are left of the seven lookups written out by the unrolled loop: the centre, the taps
    // 0.05 to the left and to the right, s1, the projected one and the biased one. Fewer would
    // mean that two different reads were merged, more that the centre is fetched twice.
    EXPECT_EQ(sm2::count_slots(k.program).texture, 6) << hlsl_test::listing(k);
    sm2::Inputs in;
    // Register and bias are passed on, so a read merged across samplers or across a bias would
    // return a different colour and not just a lower count.
    in.sample = [](uint32_t r, sm2::TextureType, const sm2::Vec4& c, float bias) {
        F4 t = tex(r, c[0], c[1], bias);
        return sm2::Vec4{t[0], t[1], t[2], t[3]};
    };
    for (const F4& p : kPoints) {
        for (int i = 0; i < 4; ++i) in.t[0][i] = p[i];
        // The plain centre counts twice even though it is fetched once. The projected read divides
        // by w = 1 and so lands on the same colour, here with weight 2, while the biased one
        // passes 1 as bias and has weight 3.
        F4 want = tex(0, p) * 2 + tex(0, p, -0.05f, 0) + tex(0, p, 0.05f, 0) + tex(1, p) + tex(0, p) * 2 +
                  tex(0, p[0], p[1], 1) * 3;
        EXPECT_TRUE(hlsl_test::near4(hlsl_test::f4(hlsl_test::run(k, in).color[0]), want));
    }
}

}  // namespace
