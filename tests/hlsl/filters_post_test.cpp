// Post-processing passes in the shapes game engines write them (bloom, tone mapping, luminance
// adaptation, depth of field, radial blur, an FXAA-like edge blend, lookup tables), and the
// filters that read projected or biased texture coordinates, structs and vertex colours, run
// in the reference interpreter and compared with the same formula worked out here.
#include <algorithm>
#include <cmath>

#include "filters_util.h"

namespace {

using namespace filters;

const F4 kLumWeights{0.2126f, 0.7152f, 0.0722f, 0};

// Each case gives a name, the shader source, a lambda that returns the expected colour at a
// coordinate and, where needed, a tolerance and the constants to set by name. The lambdas repeat
// those constants as literals, so a value changed in the constant list has to change in the lambda
// too.
TEST(Filters, BloomAndToneMapping) {
    run_filters({
        {"bright pass over a four-tap downsample", R"(
sampler2D SceneSampler : register(s0);
float2 TexelSize;
float BrightThreshold = 0.6;
float4 main(float2 uv : TEXCOORD0) : COLOR0
{
    float4 c = tex2D(SceneSampler, uv + float2(-0.5, -0.5) * TexelSize);
    c += tex2D(SceneSampler, uv + float2(0.5, -0.5) * TexelSize);
    c += tex2D(SceneSampler, uv + float2(-0.5, 0.5) * TexelSize);
    c += tex2D(SceneSampler, uv + float2(0.5, 0.5) * TexelSize);
    c *= 0.25;
    float lum = dot(c.rgb, float3(0.2126, 0.7152, 0.0722));
    return float4(c.rgb * saturate((lum - BrightThreshold) / (1 - BrightThreshold)), 1);
}
)",
         [](F4 t) {
             // Half of the TexelSize of 0.04 set for this case, since the shader moves each tap by
             // 0.5 texel.
             const float e = 0.02f;
             F4 c = (tex(0, t, -e, -e) + tex(0, t, e, -e) + tex(0, t, -e, e) + tex(0, t, e, e)) * 0.25f;
             // The threshold is the 0.55 the case sets, not the 0.6 in the shader's initialiser.
             // The gain climbs from 0 at luminance 0.55 to 1 at luminance 1, so 0.775 keeps half
             // of the colour.
             return with_alpha(c * sat((luma709(c) - 0.55f) / (1 - 0.55f)), 1);
         },
         2e-4f,
         {{"TexelSize", {0.04f, 0.04f}}, {"BrightThreshold", {0.55f}}}},
        {"bloom combine, saturation from a float4 dotted with a float3", R"(
sampler BloomSampler : register(s0);
sampler BaseSampler : register(s1);
float BloomIntensity;
float BaseIntensity;
float BloomSaturation;
float BaseSaturation;
float4 AdjustSaturation(float4 color, float saturation)
{
    float grey = dot(color, float3(0.3, 0.59, 0.11));
    return lerp(grey, color, saturation);
}
float4 main(float2 texCoord : TEXCOORD0) : COLOR0
{
    float4 bloom = tex2D(BloomSampler, texCoord);
    float4 base = tex2D(BaseSampler, texCoord);
    bloom = AdjustSaturation(bloom, BloomSaturation) * BloomIntensity;
    base = AdjustSaturation(base, BaseSaturation) * BaseIntensity;
    base *= (1 - saturate(bloom));
    return base + bloom;
}
)",
         [](F4 t) {
             // HLSL cuts the float4 to three components for a dot with a float3, so alpha adds
             // nothing to the grey. The lerp still covers all four channels, and a saturation
             // above 1 pushes them away from the grey: with 1.3, a channel 0.1 above it ends 0.13
             // above.
             auto adjust = [](F4 c, float s) { return lerp(all4(dot3(c, {0.3f, 0.59f, 0.11f, 0})), c, s); };
             F4 bloom = adjust(tex(0, t), 1.3f) * 0.8f, base = adjust(tex(1, t), 0.9f) * 1.1f;
             // The base is dimmed by the bloom after both have been adjusted: a bloom channel of
             // 0.25 leaves 75% of the base, and one of 1 or more leaves none. Only this factor is
             // clamped; the bloom added at the end is not.
             return base * (1 - sat(bloom)) + bloom;
         },
         2e-4f,
         {{"BloomIntensity", {0.8f}}, {"BaseIntensity", {1.1f}}, {"BloomSaturation", {1.3f}}, {"BaseSaturation", {0.9f}}}},
        {"Reinhard with a white point and the average luminance from a texture", R"(
sampler2D HDRScene : register(s0);
sampler2D AvgLum : register(s1);
float Exposure = 0.18;
float WhitePoint = 2.5;
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float3 c = tex2D(HDRScene, uv).rgb;
    float avg = tex2D(AvgLum, float2(0.5, 0.5)).r;
    float lum = dot(c, float3(0.2126, 0.7152, 0.0722));
    float L = lum * Exposure / (avg + 0.001);
    float Ld = L * (1 + L / (WhitePoint * WhitePoint)) / (1 + L);
    return float4(c * (Ld / lum), 1);
}
)",
         [](F4 t) {
             F4 c = tex(0, t);
             // The average comes from one fixed texel position, so it is the same for every test
             // coordinate.
             float avg = tex(1, 0.5f, 0.5f)[0], lum = luma709(c);
             // An L equal to the white point lands on 1: 2.5 * (1 + 2.5 / 6.25) / 3.5 = 1. The
             // 0.001 keeps the division finite when the average is zero.
             float L = lum * 0.18f / (avg + 0.001f), Ld = L * (1 + L / (2.5f * 2.5f)) / (1 + L);
             // One ratio scales all three channels, which keeps their proportions. It needs a
             // sample with some luminance, because a black one would give 0 / 0.
             return with_alpha(c * (Ld / lum), 1);
         },
         2e-4f,
         // the initialisers are the table's defaults, which reach the registers only when set
         {{"Exposure", {0.18f}}, {"WhitePoint", {2.5f}}}},
        {"filmic curve with its gamma folded in", R"(
sampler2D Scene : register(s0);
float Exposure;
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float3 c = tex2D(Scene, uv).rgb * Exposure;
    float3 x = max(0, c - 0.004);
    return float4((x * (6.2 * x + 0.5)) / (x * (6.2 * x + 1.7) + 0.06), 1);
}
)",
         [](F4 t) {
             // The clamp stops channels below 0.004 from going negative, so they enter the curve
             // at 0 and come out as 0 / 0.06 = 0.
             F4 x = map(tex(0, t) * 1.8f - 0.004f, [](float v) { return std::fmax(v, 0.0f); });
             // The arithmetic runs on all four lanes, and with_alpha then replaces the fourth with
             // the constant 1 that the shader returns.
             return with_alpha((x * (6.2f * x + 0.5f)) / (x * (6.2f * x + 1.7f) + 0.06f), 1);
         },
         2e-4f,
         {{"Exposure", {1.8f}}}},
        {"exposure curve and the sRGB transfer through a vector select", R"(
sampler2D Scene : register(s0);
float Exposure;
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float3 c = 1 - exp2(-tex2D(Scene, uv).rgb * Exposure);
    float3 srgb = c <= 0.0031308 ? c * 12.92 : 1.055 * pow(c, 1 / 2.4) - 0.055;
    return float4(srgb, 1);
}
)",
         [](F4 t) {
             F4 c = tex(0, t), r;
             // The shader's ?: works on a float3 and chooses per component, so one pixel may mix
             // both sides. The loop makes the same choice channel by channel and leaves the fourth
             // entry to with_alpha.
             for (int i = 0; i < 3; ++i) {
                 // With an exposure of 0.004 the switch at 0.0031308 falls at a channel value of
                 // about 1.13; anything below that takes the linear side.
                 float v = 1 - std::exp2(-c[i] * 0.004f);
                 // Both pieces give about 0.04045 at 0.0031308, so a channel near the switch gets
                 // nearly the same result whichever side rounding puts it on.
                 r[i] = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
             }
             return with_alpha(r, 1);
         },
         3e-4f,
         // small enough that the darker channels fall on the linear side
         {{"Exposure", {0.004f}}}},
        {"exposure curve, bright", R"(
sampler2D Scene : register(s0);
float Exposure;
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float3 c = 1 - exp2(-tex2D(Scene, uv).rgb * Exposure);
    float3 srgb = c <= 0.0031308 ? c * 12.92 : 1.055 * pow(c, 1 / 2.4) - 0.055;
    return float4(srgb, 1);
}
)",
         [](F4 t) {
             F4 c = tex(0, t), r;
             // The linear piece is left out here: with an exposure of 2 only a channel under about
             // 0.0023 would reach it. A darker test sample would need the select from the case
             // above.
             for (int i = 0; i < 3; ++i) r[i] = 1.055f * std::pow(1 - std::exp2(-c[i] * 2), 1 / 2.4f) - 0.055f;
             return with_alpha(r, 1);
         },
         3e-4f,
         {{"Exposure", {2}}}},
    });
}

TEST(Filters, LuminanceAndDepth) {
    run_filters({
        {"log-luminance downsample", R"(
sampler2D Scene : register(s0);
float2 TexelSize;
static const float2 offsets[4] = { { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 } };
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float sum = 0;
    for (int i = 0; i < 4; i++) {
        float3 c = tex2D(Scene, uv + offsets[i] * TexelSize).rgb;
        sum += log(dot(c, float3(0.2126, 0.7152, 0.0722)) + 0.0001);
    }
    return float4(sum / 4, 0, 0, 1);
}
)",
         [](F4 t) {
             // Equal to the TexelSize set for the case, as the offsets in the shader's table are
             // whole texels.
             const float e = 0.03f;
             float sum = 0;
             // The low bit of i picks the side in x and the high bit the side in y, giving (-,-),
             // (+,-), (-,+), (+,+), the order of the shader's offsets table.
             for (int i = 0; i < 4; ++i)
                 sum += std::log(luma709(tex(0, t, (i % 2 ? e : -e), (i / 2 ? e : -e))) + 0.0001f);
             // The mean stays in log space, to be undone by an exp like the one in the next case.
             // The 0.0001 added to each luminance keeps the log finite: a black tap adds about
             // -9.21 instead of minus infinity.
             return F4{sum / 4, 0, 0, 1};
         },
         2e-4f,
         {{"TexelSize", {0.03f, 0.03f}}}},
        {"luminance resolved by exp of a nine-tap average", R"(
sampler2D Scene : register(s0);
float2 TexelSize;
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float sum = 0;
    for (int y = -1; y <= 1; y++)
        for (int x = -1; x <= 1; x++)
            sum += tex2D(Scene, uv + float2(x, y) * TexelSize).r;
    float avg = exp(sum / 9);
    return float4(avg, avg, avg, 1);
}
)",
         [](F4 t) {
             // Only the red channel is summed, as the pass expects a texture that holds log
             // luminance there. The exp of the mean of logs is a geometric mean, which one very
             // bright tap moves less than it would an ordinary mean.
             float sum = 0;
             for (int y = -1; y <= 1; ++y)
                 for (int x = -1; x <= 1; ++x) sum += tex(0, t, x * 0.05f, y * 0.05f)[0];
             return with_alpha(all4(std::exp(sum / 9)), 1);
         },
         2e-4f,
         {{"TexelSize", {0.05f, 0.05f}}}},
        {"eye adaptation", R"(
sampler2D CurrentLum : register(s0);
sampler2D AdaptedLum : register(s1);
float ElapsedTime;
float Rate;
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float cur = tex2D(CurrentLum, float2(0.5, 0.5)).r;
    float last = tex2D(AdaptedLum, float2(0.5, 0.5)).r;
    float a = last + (cur - last) * (1 - exp(-ElapsedTime * Rate));
    return a.xxxx;
}
)",
         [](F4) {
             // Both luminances are read at the centre, so the coordinate is not used and the
             // expected colour is the same at each point.
             float cur = tex(0, 0.5f, 0.5f)[0], last = tex(1, 0.5f, 0.5f)[0];
             // The step is 1 - exp(-0.048), about 0.047, so the adapted value covers nearly 5% of
             // the gap in one frame. The exponential keeps the factor below 1 for any positive
             // time, so the result cannot overshoot the current luminance.
             return all4(last + (cur - last) * (1 - std::exp(-0.016f * 3)));
         },
         2e-4f,
         {{"ElapsedTime", {0.016f}}, {"Rate", {3}}}},
        {"depth of field from a depth texture", R"(
sampler2D SceneSampler : register(s0);
sampler2D BlurSampler : register(s1);
sampler2D DepthSampler : register(s2);
float FocalDepth;
float FocalRange;
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float depth = tex2D(DepthSampler, uv).r;
    float blur = saturate(abs(depth - FocalDepth) * FocalRange);
    return lerp(tex2D(SceneSampler, uv), tex2D(BlurSampler, uv), blur);
}
)",
         [](F4 t) { return lerp(tex(0, t), tex(1, t), sat(std::fabs(tex(2, t)[0] - 0.6f) * 2.5f)); },
         2e-4f,
         {{"FocalDepth", {0.6f}}, {"FocalRange", {2.5f}}}},
        {"radial blur, eight taps towards the centre", R"(
sampler2D Scene : register(s0);
float2 Center;
float BlurStart;
float BlurWidth;
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float2 d = uv - Center;
    float4 sum = 0;
    [unroll] for (int i = 0; i < 8; i++) {
        float scale = BlurStart + BlurWidth * (i / 7.0);
        sum += tex2D(Scene, Center + d * scale);
    }
    return sum / 8;
}
)",
         [](F4 t) {
             F4 sum{};
             for (int i = 0; i < 8; ++i) {
                 // The scale runs from 1 at the first tap to 0.8 at the last. The divisor has to
                 // be a float: i / 7 in integers would stay 0 until the last tap.
                 float s = 1 - 0.2f * (i / 7.0f);
                 // Each tap is the point pulled towards the centre (0.45, 0.55). For an x of 0.95
                 // the taps go from 0.95 down to 0.45 + 0.5 * 0.8 = 0.85.
                 sum = sum + tex(0, 0.45f + (t[0] - 0.45f) * s, 0.55f + (t[1] - 0.55f) * s);
             }
             return sum / 8;
         },
         2e-4f,
         {{"Center", {0.45f, 0.55f}}, {"BlurStart", {1}}, {"BlurWidth", {-0.2f}}}},
        {"FXAA-like blend along the edge", R"(
sampler2D Scene : register(s0);
float2 rcpFrame;
#define FXAA_REDUCE_MIN (1.0 / 128.0)
#define FXAA_REDUCE_MUL (1.0 / 8.0)
#define FXAA_SPAN_MAX 8.0
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float3 luma = float3(0.299, 0.587, 0.114);
    float lumaNW = dot(tex2D(Scene, uv + float2(-1, -1) * rcpFrame).rgb, luma);
    float lumaNE = dot(tex2D(Scene, uv + float2(1, -1) * rcpFrame).rgb, luma);
    float lumaSW = dot(tex2D(Scene, uv + float2(-1, 1) * rcpFrame).rgb, luma);
    float lumaSE = dot(tex2D(Scene, uv + float2(1, 1) * rcpFrame).rgb, luma);
    float lumaM = dot(tex2D(Scene, uv).rgb, luma);
    float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
    float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));
    float2 dir;
    dir.x = -((lumaNW + lumaNE) - (lumaSW + lumaSE));
    dir.y = ((lumaNW + lumaSW) - (lumaNE + lumaSE));
    float dirReduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * (0.25 * FXAA_REDUCE_MUL), FXAA_REDUCE_MIN);
    float rcpDirMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + dirReduce);
    dir = min(float2(FXAA_SPAN_MAX, FXAA_SPAN_MAX), max(float2(-FXAA_SPAN_MAX, -FXAA_SPAN_MAX), dir * rcpDirMin)) * rcpFrame;
    float3 rgbA = 0.5 * (tex2D(Scene, uv + dir * (1.0 / 3.0 - 0.5)).rgb + tex2D(Scene, uv + dir * (2.0 / 3.0 - 0.5)).rgb);
    float3 rgbB = rgbA * 0.5 + 0.25 * (tex2D(Scene, uv + dir * -0.5).rgb + tex2D(Scene, uv + dir * 0.5).rgb);
    float lumaB = dot(rgbB, luma);
    return float4((lumaB < lumaMin || lumaB > lumaMax) ? rgbA : rgbB, 1);
}
)",
         [](F4 t) {
             const float e = 0.02f;
             auto l = [&](float dx, float dy) { return luma601(tex(0, t, dx, dy)); };
             float nw = l(-e, -e), ne = l(e, -e), sw = l(-e, e), se = l(e, e), m = l(0, 0);
             // The centre counts towards the range along with the four corners, so that the check
             // at the end also allows for a lone bright or dark pixel.
             float lmin = std::fmin(m, std::fmin(std::fmin(nw, ne), std::fmin(sw, se)));
             float lmax = std::fmax(m, std::fmax(std::fmax(nw, ne), std::fmax(sw, se)));
             // The vector runs along the edge, not across it. With a top row of luma 1 and a
             // bottom row of 0 it is (-2, 0), a horizontal blur for a horizontal edge.
             float dx = -((nw + ne) - (sw + se)), dy = (nw + sw) - (ne + se);
             // The floor of 1/128 keeps the reciprocal on the next line finite where the area is
             // flat and black and both differences are zero.
             float reduce = std::fmax((nw + ne + sw + se) * (0.25f / 8), 1.0f / 128);
             float rmin = 1 / (std::fmin(std::fabs(dx), std::fabs(dy)) + reduce);
             // The clamp is in texels and must come before the scaling by e. In the example of a
             // bright top row, reduce is 2 / 32 = 0.0625 and rmin is 16, so dx goes from -32 to -8
             // and then to -0.16.
             dx = std::fmin(8.0f, std::fmax(-8.0f, dx * rmin)) * e;
             dy = std::fmin(8.0f, std::fmax(-8.0f, dy * rmin)) * e;
             // Takes dx and dy by reference after they have been scaled to texture units, so k is
             // a fraction of the whole span.
             auto at = [&](float k) { return tex(0, t, dx * k, dy * k); };
             // The inner pair lies at -1/6 and +1/6 of the span.
             F4 a = (at(1.0f / 3 - 0.5f) + at(2.0f / 3 - 0.5f)) * 0.5f;
             // Halving the inner mean and adding a quarter of each end gives all four taps a
             // weight of 0.25.
             F4 b = a * 0.5f + (at(-0.5f) + at(0.5f)) * 0.25f;
             float lb = luma601(b);
             // When the wide average leaves the luma range of the neighbourhood, its ends have
             // probably crossed into something else, so the narrow average is used.
             return with_alpha(lb < lmin || lb > lmax ? a : b, 1);
         },
         3e-4f,
         {{"rcpFrame", {0.02f, 0.02f}}}},
    });
}

// Given a point, tex takes offsets from it; given plain numbers, it takes the coordinate itself
// and then a level-of-detail bias. The projected case divides by the point's fourth component,
// which therefore must not be zero.
TEST(Filters, LookupsAndInputs) {
    run_filters({
        {"projected texture over the scene", R"(
sampler2D Scene : register(s0);
sampler2D Projector : register(s1);
float Intensity;
float4 main(float4 uv : TEXCOORD0) : COLOR
{
    float4 c = tex2D(Scene, uv.xy);
    return c + tex2Dproj(Projector, uv) * Intensity;
}
)",
         [](F4 t) { return tex(0, t) + tex(1, t[0] / t[3], t[1] / t[3]) * 0.4f; },
         2e-4f,
         {{"Intensity", {0.4f}}}},
        {"cheap blur by a level-of-detail bias", R"(
sampler2D Scene : register(s0);
float BlurBias;
float Amount;
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    return lerp(tex2D(Scene, uv), tex2Dbias(Scene, float4(uv, 0, BlurBias)), Amount);
}
)",
         [](F4 t) { return lerp(tex(0, t), tex(0, t[0], t[1], 2.5f), 0.6f); },
         2e-4f,
         {{"BlurBias", {2.5f}}, {"Amount", {0.6f}}}},
        {"struct input and output with the vertex colour", R"(
sampler2D Scene : register(s0);
struct PS_INPUT {
    float2 uv : TEXCOORD0;
    float4 color : COLOR0;
};
struct PS_OUTPUT {
    float4 color : COLOR0;
};
PS_OUTPUT main(PS_INPUT input)
{
    PS_OUTPUT o;
    float4 c = tex2D(Scene, input.uv);
    o.color = float4(c.rgb * input.color.rgb * 2, c.a * input.color.a);
    return o;
}
)",
         [](F4 t) {
             F4 c = tex(0, t);
             // The doubling applies to colour only; alpha is the plain product of the two alphas.
             return with_alpha(c * kColour * 2, c[3] * kColour[3]);
         }},
        {"a 1D curve per channel from a second sampler", R"(
sampler s0 : register(s0);
sampler Curves : register(s1);
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    return float4(tex1D(Curves, c.r).r, tex1D(Curves, c.g).g, tex1D(Curves, c.b).b, c.a);
}
)",
         [](F4 t) {
             F4 c = tex(0, t);
             // Each channel is the index for its own lookup and keeps only the matching channel of
             // the result. The last field of the case binds Curves to kLut1D, so the expected side
             // reads that texture and not number 1.
             return F4{tex(kLut1D, c[0], 0)[0], tex(kLut1D, c[1], 0)[1], tex(kLut1D, c[2], 0)[2], c[3]};
         },
         2e-4f,
         {},
         {{"Curves", kLut1D}}},
        {"colour grading through a 3D table laid out as a 2D strip", R"(
sampler2D Scene : register(s0);
sampler2D Lut : register(s1);
#define LutSize 16.0
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float3 c = saturate(tex2D(Scene, uv).rgb);
    float blue = c.b * (LutSize - 1);
    float slice = floor(blue);
    float f = blue - slice;
    float2 luv = float2((c.r * (LutSize - 1) + 0.5) / (LutSize * LutSize) + slice / LutSize,
                        (c.g * (LutSize - 1) + 0.5) / LutSize);
    float3 a = tex2D(Lut, luv).rgb;
    float3 b = tex2D(Lut, luv + float2(1.0 / LutSize, 0)).rgb;
    return float4(lerp(a, b, f), 1);
}
)",
         [](F4 t) {
             // Clamping first keeps the slice number within 0 to 15 and the red and green
             // positions inside one tile.
             F4 c = sat(tex(0, t));
             // A blue of 0.5 gives 7.5, which is slice 7 blended halfway with slice 8.
             float blue = c[2] * 15, slice = std::floor(blue), f = blue - slice;
             // The 0.5 aims at texel centres. A red of 1 gives 15.5 / 256 within the tile, so
             // filtering does not bleed into the next slice.
             float u = (c[0] * 15 + 0.5f) / 256 + slice / 16, v = (c[1] * 15 + 0.5f) / 16;
             // At a blue of 1 the second lookup lies past the right end of the strip, but f is 0
             // then and it carries no weight.
             return with_alpha(lerp(tex(1, u, v), tex(1, u + 1.0f / 16, v), f), 1);
         }},
        {"4:2:0 chroma upsampled bilinearly from its own plane", R"(
sampler2D LumaPlane : register(s0);
sampler2D ChromaPlane : register(s1);
float2 ChromaSize;
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float y = tex2D(LumaPlane, uv).r;
    float2 pos = uv * ChromaSize - 0.5;
    float2 f = frac(pos);
    float2 d = 1 / ChromaSize;
    float2 base = (pos - f + 0.5) * d;
    float2 c00 = tex2D(ChromaPlane, base).rg;
    float2 c10 = tex2D(ChromaPlane, base + float2(d.x, 0)).rg;
    float2 c01 = tex2D(ChromaPlane, base + float2(0, d.y)).rg;
    float2 c11 = tex2D(ChromaPlane, base + d).rg;
    float2 cbcr = lerp(lerp(c00, c10, f.x), lerp(c01, c11, f.x), f.y) - 0.5;
    float3 rgb = (y - 16.0 / 255) * 1.164384
               + float3(1.596027 * cbcr.y, -0.391762 * cbcr.x - 0.812968 * cbcr.y, 2.017232 * cbcr.x);
    return float4(rgb, 1);
}
)",
         [](F4 t) {
             const float cw = 32, ch = 24;
             float y = tex(0, t)[0];
             // Subtracting 0.5 makes whole numbers fall on texel centres. An x of 0.5 gives 15.5,
             // so fx is 0.5, and the base below becomes 15.5 / 32, the centre of texel 15.
             float px = t[0] * cw - 0.5f, py = t[1] * ch - 0.5f, fx = frac(px), fy = frac(py);
             float bx = (px - fx + 0.5f) / cw, by = (py - fy + 0.5f) / ch;
             // Blends in x, then in y, and only then removes the 0.5 that stands for neutral
             // chroma. The weights sum to one, so taking it off once at the end equals taking it
             // off each tap.
             F4 c = lerp(lerp(tex(1, bx, by), tex(1, bx + 1 / cw, by), fx),
                         lerp(tex(1, bx, by + 1 / ch), tex(1, bx + 1 / cw, by + 1 / ch), fx), fy) -
                    0.5f;
             // Maps 16/255 to 0 and 235/255 to 1.
             float l = (y - 16.0f / 255) * 1.164384f;
             // The first chroma channel drives blue and the second drives red, while green takes
             // some of both. Nothing is clamped, so values outside 0 to 1 have to match as well.
             return F4{l + 1.596027f * c[1], l - 0.391762f * c[0] - 0.812968f * c[1], l + 2.017232f * c[0], 1};
         },
         2e-4f,
         {{"ChromaSize", {32, 24}}}},
    });
}

// A pass that writes the scene and its bright part to two targets and its depth, through a
// struct of outputs.
TEST(Filters, SceneAndBrightPartToTwoTargets) {
    const char* src = R"(
sampler2D Scene : register(s0);
sampler2D Depth : register(s1);
float Threshold;
struct PS_OUT {
    float4 color : COLOR0;
    float4 bright : COLOR1;
    float depth : DEPTH;
};
PS_OUT main(float2 uv : TEXCOORD0)
{
    PS_OUT o;
    float4 c = tex2D(Scene, uv);
    float lum = dot(c.rgb, float3(0.2126, 0.7152, 0.0722));
    o.color = c;
    o.bright = float4(c.rgb * step(Threshold, lum), 1);
    o.depth = saturate(tex2D(Depth, uv).r * 0.5 + 0.25);
    return o;
}
)";
    hlsl_test::Compiled k = hlsl_test::compile(src, "ps_2_0");
    // Stops the test here with the compiler's messages, since the code below needs a compiled
    // shader to run.
    ASSERT_TRUE(k.ok) << k.result.messages;
    sm2::Inputs in;
    // The shader samples through the same tex function that the expected values use, so a mismatch
    // points to the shader's arithmetic and not to its textures.
    in.sample = [](uint32_t r, sm2::TextureType, const sm2::Vec4& c, float bias) {
        F4 t = tex(r, c[0], c[1], bias);
        return sm2::Vec4{t[0], t[1], t[2], t[3]};
    };
    // Set once, before the loop, because the same inputs serve all points and only the coordinate
    // changes.
    hlsl_test::set(in, k.table, "Threshold", {0.6f});
    for (const F4& p : kPoints) {
        for (int i = 0; i < 4; ++i) in.t[0][i] = p[i];
        sm2::Outputs o = hlsl_test::run(k, in);
        F4 c = tex(0, p);
        EXPECT_TRUE(hlsl_test::near4(hlsl_test::f4(o.color[0]), c));
        // A hard cut: step gives 1 from a luminance of 0.6 upwards and 0 below, with no ramp in
        // between. Alpha is 1 either way.
        EXPECT_TRUE(hlsl_test::near4(hlsl_test::f4(o.color[1]), with_alpha(c * step(0.6f, luma709(c)), 1)));
        // Checked apart from the value, so a shader that never writes depth is reported as such.
        EXPECT_TRUE(o.depth_written);
        EXPECT_NEAR(o.depth, sat(tex(1, p)[0] * 0.5f + 0.25f), 1e-5f);
    }
}

}  // namespace
