// Whole ps_2_0 filters in the shapes video players and post-processing chains write them,
// compiled, run in the reference interpreter at a few texture coordinates and compared with
// the same formula worked out here. Media-player shaders read their frame size, counter and
// clock from p0 and the pixel size from p1, as the players that host them set them.
#include <algorithm>
#include <cmath>
#include <functional>

#include "filters_util.h"

namespace {

using namespace filters;

// ---------------------------------------------------------------------------------------
// Colour: grey, sepia, negative, gamma, levels, YCbCr, saturation, hue, temperature.

TEST(Filters, Colour) {
    // Matrices are stored row by row, as in the shaders. mul_mv stands for mul(matrix, vector),
    // where each row makes one output channel; mul_vm stands for mul(vector, matrix), where each
    // column does. The lambdas that use them capture by reference, so they must run before this
    // function returns.
    const float sepia[9] = {0.393f, 0.769f, 0.189f, 0.349f, 0.686f, 0.168f, 0.272f, 0.534f, 0.131f};
    const float ycc709[9] = {1.164384f, 0, 1.792741f, 1.164384f, -0.213249f, -0.532909f, 1.164384f, 2.112402f, 0};
    // Laid out for a row vector: the first column gives luma, and the other two give the chroma
    // differences.
    const float rgb601[9] = {0.299f, -0.168736f, 0.5f, 0.587f, -0.331264f, -0.418688f, 0.114f, 0.5f, -0.081312f};
    // The full-range counterpart of ycc709, with a luma factor of 1 in place of 1.164384, because
    // the values it receives were never squeezed into 16 to 235.
    const float ycc709inv[9] = {1, 0, 1.5748f, 1, -0.187324f, -0.468124f, 1, 1.8556f, 0};
    run_filters({
        {"grayscale returned as a scalar", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float c0 = dot(tex2D(s0, tex), float4(0.299, 0.587, 0.114, 0));
    return c0;
}
)",
         [](F4 t) { return all4(luma601(tex(0, t))); }},
        {"sepia through a static matrix", PLAYER_HEADER R"(
static const float3x3 sepia = {
    0.393, 0.769, 0.189,
    0.349, 0.686, 0.168,
    0.272, 0.534, 0.131 };
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    return float4(saturate(mul(sepia, c.rgb)), c.a);
}
)",
         [&](F4 t) {
             F4 c = tex(0, t);
             // The clamp matters: the first row sums to 1.351, so a white pixel would leave red
             // well above 1. Alpha is carried over from the sample.
             return with_alpha(sat(mul_mv(sepia, c)), c[3]);
         }},
        {"negative of the colour channels", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c0 = tex2D(s0, tex);
    c0.rgb = 1 - c0.rgb;
    return c0;
}
)",
         [](F4 t) {
             F4 c = tex(0, t);
             // The subtraction flips alpha as well, so the original alpha is put back.
             return with_alpha(1 - c, c[3]);
         }},
        {"gamma from a define", PLAYER_HEADER R"(
#define Gamma 2.2
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c0 = tex2D(s0, tex);
    return pow(c0, 1.0 / Gamma);
}
)",
         [](F4 t) { return map(tex(0, t), [](float x) { return std::pow(x, 1 / 2.2f); }); }},
        {"levels 16-235 to 0-255", PLAYER_HEADER R"(
#define Black 16.0
#define White 235.0
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c0 = tex2D(s0, tex);
    c0.rgb = (c0.rgb - Black / 255.0) * (255.0 / (White - Black));
    return c0;
}
)",
         [](F4 t) {
             F4 c = tex(0, t);
             // 16/255 becomes 0 and 235/255 becomes 1. There is no clamp, so a black of 0 comes
             // out at -16 / 219, about -0.073.
             return with_alpha((c - 16.0f / 255) * (255.0f / 219), c[3]);
         }},
        {"YCbCr to RGB with the BT.709 matrix", PLAYER_HEADER R"(
static const float3x3 ycbcr2rgb = {
    1.164384,  0.000000,  1.792741,
    1.164384, -0.213249, -0.532909,
    1.164384,  2.112402,  0.000000 };
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float3 ycbcr = tex2D(s0, tex).rgb - float3(16.0, 128.0, 128.0) / 255.0;
    return float4(mul(ycbcr2rgb, ycbcr), 1);
}
)",
         [&](F4 t) {
             // Luma starts at 16 and neutral chroma sits at 128, so a grey input has zero in both
             // chroma channels after this step.
             F4 y = tex(0, t) - F4{16.0f / 255, 128.0f / 255, 128.0f / 255, 0};
             return with_alpha(mul_mv(ycc709, y), 1);
         }},
        {"BT.601 decoded as BT.709, corrected", PLAYER_HEADER R"(
static const float3x3 rgb2yuv601 = {
    0.299, -0.168736,  0.5,
    0.587, -0.331264, -0.418688,
    0.114,  0.5,      -0.081312 };
static const float3x3 yuv2rgb709 = {
    1.0,  0.0,       1.5748,
    1.0, -0.187324, -0.468124,
    1.0,  1.8556,    0.0 };
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c0 = tex2D(s0, tex);
    float3 yuv = mul(c0.rgb, rgb2yuv601);
    c0.rgb = saturate(mul(yuv2rgb709, yuv));
    return c0;
}
)",
         [&](F4 t) {
             F4 c = tex(0, t);
             // The inner product encodes to luma and chroma, the outer one decodes. Greys pass
             // through unchanged, since each chroma column sums to zero. Chroma stays signed
             // between the two steps, so no 0.5 offset is involved.
             return with_alpha(sat(mul_mv(ycc709inv, mul_vm(c, rgb601))), c[3]);
         }},
        {"saturation by lerp from luma", R"(
sampler2D Scene : register(s0);
float Saturation = 1.6;
float4 main(float2 uv : TEXCOORD0) : COLOR0
{
    float4 c = tex2D(Scene, uv);
    float grey = dot(c.rgb, float3(0.2126, 0.7152, 0.0722));
    return float4(lerp(grey.xxx, c.rgb, Saturation), c.a);
}
)",
         [](F4 t) {
             F4 c = tex(0, t);
             // Uses the 1.35 set by the case, not the 1.6 the shader declares. A factor above 1
             // extrapolates: with a grey of 0.6, a channel at 0.8 moves to 0.87.
             return with_alpha(lerp(all4(luma709(c)), c, 1.35f), c[3]);
         },
         2e-4f,
         {{"Saturation", {1.35f}}}},
        {"hue rotation by the clock through a matrix built at run time", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float angle = clock * 0.5;
    float s = sin(angle), c = cos(angle);
    float a = (1 - c) / 3, b = s * 0.57735027;
    float3x3 hue = { c + a, a - b, a + b,
                     a + b, c + a, a - b,
                     a - b, a + b, c + a };
    float4 c0 = tex2D(s0, tex);
    return float4(mul(hue, c0.rgb), c0.a);
}
)",
         [](F4 t) {
             // These are the terms of a rotation about the grey axis; 0.57735027 is one over the
             // square root of three, the length of each component of that unit axis.
             float ang = kClock * 0.5f, s = std::sin(ang), c = std::cos(ang), a = (1 - c) / 3, b = s * 0.57735027f;
             // Each row sums to c + 3a = 1, which leaves greys as they are at any angle.
             const float m[9] = {c + a, a - b, a + b, a + b, c + a, a - b, a - b, a + b, c + a};
             F4 c0 = tex(0, t);
             return with_alpha(mul_mv(m, c0), c0[3]);
         }},
        {"colour temperature in kelvin", R"(
sampler2D Scene : register(s0);
float Temperature : register(c2);
float Strength : register(c3);
float3 kelvin(float k)
{
    float t = k / 100;
    float3 c;
    c.r = t <= 66 ? 1 : saturate(1.29293618606 * pow(t - 60, -0.1332047592));
    c.g = t <= 66 ? saturate(0.39008157876 * log(t) - 0.63184144378)
                  : saturate(1.12989086089 * pow(t - 60, -0.0755148492));
    c.b = t >= 66 ? 1 : (t <= 19 ? 0 : saturate(0.54320678911 * log(t - 10) - 1.19625408914));
    return c;
}
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float4 c = tex2D(Scene, uv);
    float3 tinted = c.rgb * kelvin(Temperature);
    return float4(lerp(c.rgb, tinted, Strength), c.a);
}
)",
         [](F4 t) {
             // At 45 the red channel is fixed at 1, and green and blue come to about 0.853 and
             // 0.735. The arm of the shader's select that is not taken raises 45 - 60, a negative
             // base, to a fractional power, so its value must not reach the result.
             float k = 45.0f;  // 4500 K
             F4 tint{1, sat(0.39008157876f * std::log(k) - 0.63184144378f),
                     sat(0.54320678911f * std::log(k - 10) - 1.19625408914f), 0};
             F4 c = tex(0, t);
             // The strength of 0.7 moves the colour 70% of the way to the tinted one. The tint has
             // 0 in its fourth lane, so alpha has to come from the sample.
             return with_alpha(lerp(c, c * tint, 0.7f), c[3]);
         },
         2e-4f,
         {{"Temperature", {4500}}, {"Strength", {0.7f}}}},
        {"colour temperature above 6600 K", R"(
sampler2D Scene : register(s0);
float Temperature : register(c2);
float3 kelvin(float k)
{
    float t = k / 100;
    float3 c;
    c.r = t <= 66 ? 1 : saturate(1.29293618606 * pow(t - 60, -0.1332047592));
    c.g = t <= 66 ? saturate(0.39008157876 * log(t) - 0.63184144378)
                  : saturate(1.12989086089 * pow(t - 60, -0.0755148492));
    c.b = t >= 66 ? 1 : (t <= 19 ? 0 : saturate(0.54320678911 * log(t - 10) - 1.19625408914));
    return c;
}
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float4 c = tex2D(Scene, uv);
    return float4(c.rgb * kelvin(Temperature), c.a);
}
)",
         [](F4 t) {
             // Above 66 the choice reverses: blue is fixed at 1, and red and green follow the
             // power curves of k - 60, giving about 0.822 and 0.874.
             float k = 90.0f;
             F4 tint{sat(1.29293618606f * std::pow(k - 60, -0.1332047592f)),
                     sat(1.12989086089f * std::pow(k - 60, -0.0755148492f)), 1, 0};
             F4 c = tex(0, t);
             return with_alpha(c * tint, c[3]);
         },
         2e-4f,
         {{"Temperature", {9000}}}},
        {"lift, gamma and gain", R"(
sampler2D Scene : register(s0);
float3 Lift;
float3 Gamma;
float3 Gain;
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float3 c = tex2D(Scene, uv).rgb;
    c = Gain * (c + Lift * (1 - c));
    c = pow(saturate(c), 1.0 / Gamma);
    return float4(c, 1);
}
)",
         [](F4 t) {
             // The fourth entries only fill the vector; the loop below stops at three channels and
             // alpha is set to 1.
             F4 lift{0.05f, -0.02f, 0.1f, 0}, gamma{1.1f, 0.9f, 1.3f, 1}, gain{1.2f, 1.0f, 0.8f, 0};
             F4 c = tex(0, t);
             // Lift acts mostly on dark values: a red of 0 becomes 1.2 * 0.05 = 0.06, while a red
             // of 1 is untouched by the lift and becomes 1.2.
             c = gain * (c + lift * (1 - c));
             F4 r;
             // Clamping before the power is needed because the negative green lift can take a dark
             // channel below zero, where a fractional power is undefined.
             for (int i = 0; i < 3; ++i) r[i] = std::pow(sat(c[i]), 1 / gamma[i]);
             return with_alpha(r, 1);
         },
         3e-4f,
         {{"Lift", {0.05f, -0.02f, 0.1f}}, {"Gamma", {1.1f, 0.9f, 1.3f}}, {"Gain", {1.2f, 1.0f, 0.8f}}}},
    });
}

// ---------------------------------------------------------------------------------------
// Sharpening, edges and noise: neighbourhoods of 5 to 17 taps.

TEST(Filters, Neighbourhoods) {
    // Gives the length of the luma gradient. The two sums weight the far and near sides 1, 2, 1,
    // so a flat area gives 0, and a step of height 1 between left and right gives 4.
    auto sobel = [](F4 t) {
        // Offsets are in whole texels and are scaled to texture units here.
        auto l = [&](float dx, float dy) { return luma601(tex(0, t, dx * PX, dy * PY)); };
        float gx = (l(1, -1) + 2 * l(1, 0) + l(1, 1)) - (l(-1, -1) + 2 * l(-1, 0) + l(-1, 1));
        float gy = (l(-1, 1) + 2 * l(0, 1) + l(1, 1)) - (l(-1, -1) + 2 * l(0, -1) + l(1, -1));
        return std::sqrt(gx * gx + gy * gy);
    };
    run_filters({
        {"sharpen, five taps", PLAYER_HEADER R"(
#define Amount 1.5
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c0 = tex2D(s0, tex);
    float4 blur = (tex2D(s0, tex + float2(-px, 0)) + tex2D(s0, tex + float2(px, 0)) +
                   tex2D(s0, tex + float2(0, -py)) + tex2D(s0, tex + float2(0, py))) * 0.25;
    return c0 + Amount * (c0 - blur);
}
)",
         [](F4 t) {
             F4 c = tex(0, t);
             F4 blur = (tex(0, t, -PX, 0) + tex(0, t, PX, 0) + tex(0, t, 0, -PY) + tex(0, t, 0, PY)) * 0.25f;
             // Where the picture is flat the difference is zero and nothing changes. A centre of
             // 0.6 among neighbours averaging 0.5 becomes 0.75. Alpha is sharpened with the rest.
             return c + 1.5f * (c - blur);
         }},
        {"unsharp mask, nine taps from static tables, above a threshold", PLAYER_HEADER R"(
#define Strength 2.0
#define Threshold 0.0005
static const float2 offsets[9] = {
    { -1, -1 }, { 0, -1 }, { 1, -1 },
    { -1,  0 }, { 0,  0 }, { 1,  0 },
    { -1,  1 }, { 0,  1 }, { 1,  1 } };
static const float weights[9] = { 1, 2, 1, 2, 4, 2, 1, 2, 1 };
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c0 = tex2D(s0, tex);
    float4 blur = 0;
    for (int i = 0; i < 9; i++)
        blur += tex2D(s0, tex + offsets[i] * float2(px, py)) * (weights[i] / 16.0);
    float4 sharp = c0 + (c0 - blur) * Strength;
    return lerp(c0, sharp, step(Threshold, abs(dot((c0 - blur).rgb, float3(1, 1, 1) / 3))));
}
)",
         [](F4 t) {
             // The weights sum to 16, hence the division by 16 below, which keeps the brightness
             // of a flat area.
             const float wt[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
             F4 c = tex(0, t), blur{};
             // The remainder of i picks the column and the quotient the row, in the order of the
             // shader's offsets table: i = 5 is the tap to the right of the centre, with weight 2.
             for (int i = 0; i < 9; ++i) blur = blur + tex(0, t, (i % 3 - 1) * PX, (i / 3 - 1) * PY) * (wt[i] / 16);
             F4 sharp = c + (c - blur) * 2.0f;
             // The step gives 0 or 1, so the lerp picks one colour and does not blend. The test
             // uses the mean difference of red, green and blue, but the choice applies to all four
             // channels.
             return lerp(c, sharp, step(0.0005f, std::fabs(dot3(c - blur, all4(1.0f / 3)))));
         }},
        {"sharpen complex, seventeen taps in nested loops", PLAYER_HEADER R"(
#define k1 0.8
#define k2 0.4
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float2 d = float2(px, py);
    float4 c = tex2D(s0, tex);
    float4 near = 0, far = 0;
    for (int y = -1; y <= 1; y++)
        for (int x = -1; x <= 1; x++)
            if (x != 0 || y != 0) {
                near += tex2D(s0, tex + float2(x, y) * d);
                far += tex2D(s0, tex + float2(x, y) * 2 * d);
            }
    near /= 8;
    far /= 8;
    return c + k1 * (c - near) + k2 * (near - far);
}
)",
         [](F4 t) {
             // Both sums must start at zero, as the loops only add to them. The shader names them
             // near and far.
             F4 c = tex(0, t), nr{}, fr{};
             for (int y = -1; y <= 1; ++y)
                 for (int x = -1; x <= 1; ++x)
                     if (x || y) {
                         nr = nr + tex(0, t, x * PX, y * PY);
                         // The same eight directions at twice the distance, so the two rings and
                         // the centre make seventeen taps.
                         fr = fr + tex(0, t, 2 * x * PX, 2 * y * PY);
                     }
             // Eight and not nine, because the loops skip the centre.
             nr = nr / 8;
             fr = fr / 8;
             // Two bands are boosted: detail finer than the inner ring by 0.8, and detail between
             // the rings by 0.4. A centre of 1 with means of 0.5 and 0.25 gives 1 + 0.4 + 0.1 =
             // 1.5.
             return c + 0.8f * (c - nr) + 0.4f * (nr - fr);
         }},
        {"Sobel edges darkening the picture", PLAYER_HEADER R"(
float lum(float2 uv) { return dot(tex2D(s0, uv).rgb, float3(0.299, 0.587, 0.114)); }
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float tl = lum(tex + float2(-px, -py)), t = lum(tex + float2(0, -py)), tr = lum(tex + float2(px, -py));
    float l = lum(tex + float2(-px, 0)), r = lum(tex + float2(px, 0));
    float bl = lum(tex + float2(-px, py)), b = lum(tex + float2(0, py)), br = lum(tex + float2(px, py));
    float gx = (tr + 2 * r + br) - (tl + 2 * l + bl);
    float gy = (bl + 2 * b + br) - (tl + 2 * t + tr);
    float e = length(float2(gx, gy));
    float4 c = tex2D(s0, tex);
    return float4(c.rgb * (1 - saturate(e * 3)), 1);
}
)",
         [&](F4 t) { return with_alpha(tex(0, t) * (1 - sat(sobel(t) * 3)), 1); }},
        {"Laplace edges", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float4 lap = 4 * c - tex2D(s0, tex + float2(px, 0)) - tex2D(s0, tex - float2(px, 0))
                       - tex2D(s0, tex + float2(0, py)) - tex2D(s0, tex - float2(0, py));
    return float4(saturate(abs(lap.rgb) * 64), 1);
}
)",
         [](F4 t) {
             F4 c = tex(0, t);
             // The four weights of -1 cancel the 4 on the centre, so flat areas give 0.
             F4 lap = 4 * c - tex(0, t, PX, 0) - tex(0, t, -PX, 0) - tex(0, t, 0, PY) - tex(0, t, 0, -PY);
             // The absolute value comes before the clamp so that dark and bright sides both show.
             // Any difference of 1/64 or more reaches full white. The factor of 64 also enlarges
             // rounding errors, hence the wider tolerance.
             return with_alpha(sat(map(lap, [](float x) { return std::fabs(x); }) * 64), 1);
         },
         1e-3f},
        {"emboss, grey assigned to all four channels", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c0 = 0.5;
    c0 -= tex2D(s0, tex - float2(px, py)) * 2;
    c0 += tex2D(s0, tex + float2(px, py)) * 2;
    c0 = (c0.r + c0.g + c0.b) / 3;
    return c0;
}
)",
         [](F4 t) {
             // Opposite diagonal taps cancel on a flat area and leave the 0.5 of mid grey.
             F4 c = 0.5f - tex(0, t, -PX, -PY) * 2 + tex(0, t, PX, PY) * 2;
             // The shader assigns a scalar to a float4, which fills alpha with the grey too.
             return all4((c[0] + c[1] + c[2]) / 3);
         }},
        {"denoise, outliers left out through a local array of offsets", PLAYER_HEADER R"(
#define Threshold 0.04
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float lc = dot(c.rgb, float3(0.299, 0.587, 0.114));
    float4 sum = c;
    float n = 1;
    float2 o[4] = { float2(-3 * px, 0), float2(3 * px, 0), float2(0, -3 * py), float2(0, 3 * py) };
    for (int i = 0; i < 4; i++) {
        float4 s = tex2D(s0, tex + o[i]);
        float w = step(abs(dot(s.rgb, float3(0.299, 0.587, 0.114)) - lc), Threshold);
        sum += s * w;
        n += w;
    }
    return sum / n;
}
)",
         [](F4 t) {
             F4 c = tex(0, t), sum = c;
             // The centre counts as the first accepted sample, so n starts at 1 and the final
             // division cannot be by zero.
             float lc = luma601(c), n = 1;
             const float o[4][2] = {{-3 * PX, 0}, {3 * PX, 0}, {0, -3 * PY}, {0, 3 * PY}};
             for (const auto& d : o) {
                 F4 s = tex(0, t, d[0], d[1]);
                 // The difference is the first argument here, so the step gives 1 when it is at
                 // most 0.04 and drops the tap otherwise. The unsharp mask above passes its
                 // threshold first, for the opposite sense.
                 float w = step(std::fabs(luma601(s) - lc), 0.04f);
                 sum = sum + s * w;
                 n += w;
             }
             // The divisor counts accepted samples only: with one tap rejected the sum of four is
             // divided by 4.
             return sum / n;
         }},
        {"bilateral blur with weights from exp", PLAYER_HEADER R"(
#define SigmaR 0.1
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    static const float2 dirs[4] = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } };
    float3 c = tex2D(s0, tex).rgb;
    float3 sum = c;
    float wsum = 1;
    [unroll] for (int i = 0; i < 4; i++) {
        float3 s = tex2D(s0, tex + dirs[i] * float2(px, py) * 2).rgb;
        float3 d = s - c;
        float w = exp(-dot(d, d) / (2 * SigmaR * SigmaR));
        sum += s * w;
        wsum += w;
    }
    return float4(sum / wsum, 1);
}
)",
         [](F4 t) {
             const float dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
             F4 c = tex(0, t), sum = c;
             float ws = 1;
             for (const auto& d : dirs) {
                 // Taps lie two texels away, and e is the colour difference from the centre that
                 // decides the weight.
                 F4 s = tex(0, t, d[0] * PX * 2, d[1] * PY * 2), e = s - c;
                 // The divisor is 0.02, so a difference of 0.1 in one channel gives exp(-0.5),
                 // about 0.61. Alpha does not count towards the distance.
                 float w = std::exp(-dot3(e, e) / (2 * 0.1f * 0.1f));
                 sum = sum + s * w;
                 ws += w;
             }
             // Dividing by the sum of the weights keeps the brightness however many taps were
             // played down.
             return with_alpha(sum / ws, 1);
         }},
        {"LumaSharpen", PLAYER_HEADER R"(
#define sharp_strength 0.65
#define sharp_clamp 0.035
#define offset_bias 1.0
#define CoefLuma float3(0.2126, 0.7152, 0.0722)
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 ori = tex2D(s0, tex);
    float3 sharp_strength_luma = CoefLuma * sharp_strength;
    float3 blur_ori = tex2D(s0, tex + float2(px, -py) * 0.5 * offset_bias).rgb;
    blur_ori += tex2D(s0, tex + float2(-px, -py) * 0.5 * offset_bias).rgb;
    blur_ori += tex2D(s0, tex + float2(px, py) * 0.5 * offset_bias).rgb;
    blur_ori += tex2D(s0, tex + float2(-px, py) * 0.5 * offset_bias).rgb;
    blur_ori *= 0.25;
    float3 sharp = ori.rgb - blur_ori;
    float4 sharp_strength_luma_clamp = float4(sharp_strength_luma * (0.5 / sharp_clamp), 0.5);
    float sharp_luma = saturate(dot(float4(sharp, 1.0), sharp_strength_luma_clamp));
    sharp_luma = (sharp_clamp * 2.0) * sharp_luma - sharp_clamp;
    ori.rgb = ori.rgb + sharp_luma;
    return ori;
}
)",
         [](F4 t) {
             F4 ori = tex(0, t);
             // The four taps sit half a texel out on the diagonals, where a filtered texture would
             // blend neighbouring texels by itself.
             F4 blur = (tex(0, t, PX * 0.5f, -PY * 0.5f) + tex(0, t, -PX * 0.5f, -PY * 0.5f) +
                        tex(0, t, PX * 0.5f, PY * 0.5f) + tex(0, t, -PX * 0.5f, PY * 0.5f)) *
                       0.25f;
             F4 sharp = ori - blur;
             // The strength divided by twice the clamp limit, which makes the allowed range of
             // plus or minus 0.035 fill exactly 0 to 1 once 0.5 is added.
             float k = 0.65f * 0.5f / 0.035f;
             // The 0.5 is what the shader gets from its fourth lane, 1.0 * 0.5, folded into a
             // single dot. It lets one saturate limit the sharpening in both directions.
             float sl = sat(dot3(sharp, F4{0.2126f * k, 0.7152f * k, 0.0722f * k, 0}) + 0.5f);
             // Undoes the scaling: no difference gives 0.5 and so 0. A luma difference of 0.02
             // gives about 0.686 and then 0.013, which is 0.65 * 0.02.
             sl = 0.07f * sl - 0.035f;
             return with_alpha(ori + sl, ori[3]);
         }},
    });
}

// ---------------------------------------------------------------------------------------
// Resampling: nearest, bilinear, Catmull-Rom and B-spline passes, pixelate.

TEST(Filters, Resampling) {
    // These filters place their taps with floor or frac, which jump at texel or block borders. A
    // test point very near a border could round to different sides in the interpreter and here,
    // and then differ by far more than the tolerance.
    run_filters({
        {"nearest neighbour", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float2 size = float2(width, height);
    float2 pos = (floor(tex * size) + 0.5) * float2(px, py);
    return tex2D(s0, pos);
}
)",
         [](F4 t) { return tex(0, (std::floor(t[0] * W) + 0.5f) * PX, (std::floor(t[1] * H) + 0.5f) * PY); }},
        {"bilinear from four taps", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float2 pos = tex * float2(width, height) - 0.5;
    float2 f = frac(pos);
    float2 base = (pos - f + 0.5) * float2(px, py);
    float4 a = tex2D(s0, base);
    float4 b = tex2D(s0, base + float2(px, 0));
    float4 c = tex2D(s0, base + float2(0, py));
    float4 d = tex2D(s0, base + float2(px, py));
    return lerp(lerp(a, b, f.x), lerp(c, d, f.x), f.y);
}
)",
         [](F4 t) {
             // Positions are in texels with whole numbers on the centres. A coordinate 10.3 texels
             // in gives x = 9.8 and fx = 0.8.
             float x = t[0] * W - 0.5f, y = t[1] * H - 0.5f, fx = frac(x), fy = frac(y);
             // Back to texture units at the centre of the lower texel, 9.5 in that example. The
             // second tap falls at 10.5 and takes 80% of the weight.
             float bx = (x - fx + 0.5f) * PX, by = (y - fy + 0.5f) * PY;
             F4 a = tex(0, bx, by), b = tex(0, bx + PX, by), c = tex(0, bx, by + PY), d = tex(0, bx + PX, by + PY);
             return lerp(lerp(a, b, fx), lerp(c, d, fx), fy);
         }},
        {"Catmull-Rom, horizontal pass", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float pos = tex.x * width - 0.5;
    float t = frac(pos);
    float x0 = (pos - t + 0.5) * px;
    float4 w;
    w.x = t * (-0.5 + t * (1 - 0.5 * t));
    w.y = 1 + t * t * (-2.5 + 1.5 * t);
    w.z = t * (0.5 + t * (2 - 1.5 * t));
    w.w = t * t * (-0.5 + 0.5 * t);
    return tex2D(s0, float2(x0 - px, tex.y)) * w.x
         + tex2D(s0, float2(x0, tex.y)) * w.y
         + tex2D(s0, float2(x0 + px, tex.y)) * w.z
         + tex2D(s0, float2(x0 + 2 * px, tex.y)) * w.w;
}
)",
         [](F4 t) {
             float pos = t[0] * W - 0.5f, f = frac(pos), x0 = (pos - f + 0.5f) * PX;
             // The four weights sum to 1. At f = 0 they are 0, 1, 0, 0, so texel centres are
             // reproduced exactly; at f = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625. The
             // negative outer weights can push results outside the range of the inputs.
             float w[4] = {f * (-0.5f + f * (1 - 0.5f * f)), 1 + f * f * (-2.5f + 1.5f * f),
                           f * (0.5f + f * (2 - 1.5f * f)), f * f * (-0.5f + 0.5f * f)};
             F4 r{};
             // Taps run from one texel before the base to two after it, while y stays where it is
             // because this pass only works across.
             for (int i = 0; i < 4; ++i) r = r + tex(0, x0 + (i - 1) * PX, t[1]) * w[i];
             return r;
         }},
        {"B-spline, vertical pass, weights from a matrix", PLAYER_HEADER R"(
static const float4x4 BSpline = {
    -1,  3, -3, 1,
     3, -6,  3, 0,
    -3,  0,  3, 0,
     1,  4,  1, 0 };
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float pos = tex.y * height - 0.5;
    float t = frac(pos);
    float4 w = mul(float4(t * t * t, t * t, t, 1), BSpline) / 6;
    float y0 = (pos - t + 0.5) * py;
    float4 c = 0;
    for (int i = 0; i < 4; i++)
        c += tex2D(s0, float2(tex.x, y0 + (i - 1) * py)) * w[i];
    return c;
}
)",
         [](F4 t) {
             float pos = t[1] * H - 0.5f, f = frac(pos), y0 = (pos - f + 0.5f) * PY;
             // The polynomials are written out instead of going through the matrix, which checks
             // the order of the vector and matrix product: a transposed matrix would give other
             // weights. At f = 0 they are 1/6, 4/6, 1/6 and 0, so this filter softens even on a
             // texel centre.
             float w[4] = {(1 - f) * (1 - f) * (1 - f) / 6, (3 * f * f * f - 6 * f * f + 4) / 6,
                           (-3 * f * f * f + 3 * f * f + 3 * f + 1) / 6, f * f * f / 6};
             F4 r{};
             for (int i = 0; i < 4; ++i) r = r + tex(0, t[0], y0 + (i - 1) * PY) * w[i];
             return r;
         }},
        {"pixelate", PLAYER_HEADER R"(
#define PixelSize 6
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float2 size = PixelSize * float2(px, py);
    return tex2D(s0, (floor(tex / size) + 0.5) * size);
}
)",
         [](F4 t) {
             float sx = 6 * PX, sy = 6 * PY;
             // Each point in a block of six by six texels reads the centre of that block: texel
             // position 20 falls in block 3, which spans 18 to 24 and is read at 21.
             return tex(0, (std::floor(t[0] / sx) + 0.5f) * sx, (std::floor(t[1] / sy) + 0.5f) * sy);
         }},
    });
}

// ---------------------------------------------------------------------------------------
// Video: deinterlacing, letterbox bars, vignette, grain, CRT and LCD masks, dithering,
// clipping zebra.

TEST(Filters, Video) {
    run_filters({
        {"deinterlace by blending the neighbour lines", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c0 = tex2D(s0, tex);
    float4 up = tex2D(s0, tex - float2(0, py));
    float4 down = tex2D(s0, tex + float2(0, py));
    return c0 * 0.5 + (up + down) * 0.25;
}
)",
         [](F4 t) { return tex(0, t) * 0.5f + (tex(0, t, 0, -PY) + tex(0, t, 0, PY)) * 0.25f; }},
        {"deinterlace by bob on odd lines", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c0;
    if (fmod(tex.y * height, 2) < 1)
        c0 = tex2D(s0, tex);
    else
        c0 = (tex2D(s0, tex - float2(0, py)) + tex2D(s0, tex + float2(0, py))) / 2;
    return c0;
}
)",
         [](F4 t) {
             if (std::fmod(t[1] * H, 2.0f) < 1) return tex(0, t);
             return (tex(0, t, 0, -PY) + tex(0, t, 0, PY)) / 2;
         }},
        {"letterbox bars blacked out when dark", PLAYER_HEADER R"(
#define BarHeight 0.15
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float l = dot(tex2D(s0, float2(tex.x, BarHeight * 0.5)).rgb, float3(1, 1, 1) / 3);
    bool bars = l < 0.6;
    float inBar = step(tex.y, BarHeight) + step(1 - BarHeight, tex.y);
    float4 c = tex2D(s0, tex);
    return (bars && inBar > 0) ? float4(0, 0, 0, 1) : c;
}
)",
         [](F4 t) {
             // A single probe at the middle of the top bar, 0.15 * 0.5, in the same column as the
             // pixel, decides for both bars.
             float l = dot3(tex(0, t[0], 0.075f), all4(1.0f / 3));
             // The first step is 1 down to 0.15 from the top and the second from 0.85 onwards, so
             // the sum is 0 between the bars.
             float in_bar = step(t[1], 0.15f) + step(1 - 0.15f, t[1]);
             return l < 0.6f && in_bar > 0 ? F4{0, 0, 0, 1} : tex(0, t);
         }},
        {"vignette with smoothstep", PLAYER_HEADER R"(
#define Radius 0.75
#define Softness 0.45
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float2 d = tex - 0.5;
    d.x *= width / height;
    float v = smoothstep(Radius, Radius - Softness, length(d));
    c.rgb *= v;
    return c;
}
)",
         [](F4 t) {
             // Scaling x by the aspect ratio makes the vignette round on the screen and not
             // stretched with the frame.
             float dx = (t[0] - 0.5f) * W / H, dy = t[1] - 0.5f;
             // The edges are given in falling order, so the result goes from 1 within 0.3 to 0
             // beyond 0.75, with 0.5 at 0.525. The helper has to accept a first edge larger than
             // the second.
             float v = smoothstep(0.75f, 0.3f, std::sqrt(dx * dx + dy * dy));
             F4 c = tex(0, t);
             return with_alpha(c * v, c[3]);
         }},
        {"film grain from a sine hash of the coordinates and the counter", PLAYER_HEADER R"(
float rand(float2 co)
{
    return frac(sin(dot(co, float2(12.9898, 4.1414))) * 437.5453);
}
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float n = rand(tex + frac(counter * 0.618034)) - 0.5;
    c.rgb += n * 0.08;
    return c;
}
)",
         [](F4 t) {
             // Only the fraction of the product is used, so the offset stays below 1 however high
             // the counter gets.
             float o = frac(kCounter * 0.618034f);
             // The sine is multiplied by 437.5453 before the fraction is taken, so a tiny error in
             // the sine becomes a visible change in the noise. This is why the case has a looser
             // tolerance.
             float n = frac(std::sin((t[0] + o) * 12.9898f + (t[1] + o) * 4.1414f) * 437.5453f) - 0.5f;
             F4 c = tex(0, t);
             return with_alpha(c + n * 0.08f, c[3]);
         },
         4e-4f},
        {"CRT scanlines and a rounded screen", PLAYER_HEADER R"(
#define PI 3.14159265
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float s = sin(tex.y * height * PI);
    c.rgb *= 0.7 + 0.3 * s * s;
    float2 d = abs(tex - 0.5) * 2;
    c.rgb *= 1 - pow(d.x, 8) - pow(d.y, 8) * 0.5;
    return c;
}
)",
         [](F4 t) {
             // The sine is squared below, so its sign does not matter: the factor is 1 at the
             // middle of a line and 0.7 at the border between two.
             float s = std::sin(t[1] * H * 3.14159265f);
             // Distances from the centre, 0 in the middle and 1 at the edges. The absolute value
             // also keeps the base of the power from being negative.
             float dx = std::fabs(t[0] - 0.5f) * 2, dy = std::fabs(t[1] - 0.5f) * 2;
             F4 c = tex(0, t);
             F4 r = c * (0.7f + 0.3f * s * s) * (1 - std::pow(dx, 8.0f) - std::pow(dy, 8.0f) * 0.5f);
             return with_alpha(r, c[3]);
         },
         3e-4f},
        {"LCD stripes from fmod of the column", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float m = fmod(floor(tex.x * width), 3);
    float3 mask = m < 1 ? float3(1, 0.3, 0.3) : (m < 2 ? float3(0.3, 1, 0.3) : float3(0.3, 0.3, 1));
    return float4(c.rgb * mask, 1);
}
)",
         [](F4 t) {
             // The column number modulo 3 picks the stripe: column 7 gives 1, which keeps green
             // and dims red and blue to 0.3.
             float m = std::fmod(std::floor(t[0] * W), 3.0f);
             F4 mask = m < 1 ? F4{1, 0.3f, 0.3f, 0} : m < 2 ? F4{0.3f, 1, 0.3f, 0} : F4{0.3f, 0.3f, 1, 0};
             return with_alpha(tex(0, t) * mask, 1);
         }},
        {"ordered dither to seven levels", PLAYER_HEADER R"(
#define Levels 7
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float2 p = floor(tex * float2(width, height));
    float x = fmod(p.x, 2), y = fmod(p.y, 2);
    float b = 2 * x + 3 * y - 4 * x * y;
    float4 c = tex2D(s0, tex);
    c.rgb = floor(c.rgb * Levels + (b + 0.5) / 4) / Levels;
    return c;
}
)",
         [](F4 t) {
             float x = std::fmod(std::floor(t[0] * W), 2.0f), y = std::fmod(std::floor(t[1] * H), 2.0f);
             // Gives the 2 by 2 pattern 0, 2 on even rows and 3, 1 on odd ones, so each cell gets
             // a different threshold.
             float b = 2 * x + 3 * y - 4 * x * y;
             F4 c = tex(0, t);
             // The thresholds are 0.125, 0.375, 0.625 and 0.875. A channel of 0.5 is 3.5 steps, so
             // two cells round down to 3/7 and two up to 4/7, and the mean over the cell pattern
             // is 0.5 again.
             return with_alpha(map(c * 7 + (b + 0.5f) / 4, [](float v) { return std::floor(v); }) / 7, c[3]);
         }},
        {"clipping zebra with any and all", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float stripe = step(0.5, frac((tex.x + tex.y) * 20 + clock));
    if (any(c.rgb > 0.945))
        c.rgb = stripe;
    else if (all(c.rgb < 0.935))
        c.rgb = float3(0, 0, stripe);
    return c;
}
)",
         [](F4 t) {
             float stripe = step(0.5f, frac((t[0] + t[1]) * 20 + kClock));
             F4 c = tex(0, t);
             // One clipped channel is enough, and this test comes first, so a pixel with one
             // bright and two dark channels is striped white.
             if (c[0] > 0.945f || c[1] > 0.945f || c[2] > 0.945f) return F4{stripe, stripe, stripe, c[3]};
             // All three channels must be dark here. A pixel whose brightest channel lies from
             // 0.935 to 0.945 meets neither test and passes through unchanged.
             if (c[0] < 0.935f && c[1] < 0.935f && c[2] < 0.935f) return F4{0, 0, stripe, c[3]};
             return c;
         }},
    });
}

// ---------------------------------------------------------------------------------------
// Distortions: swirl, ripple, lens, wave.

TEST(Filters, Distortions) {
    run_filters({
        {"swirl with atan2", PLAYER_HEADER R"(
#define Radius 0.45
#define Angle 2.5
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float2 d = tex - 0.5;
    float r = length(d);
    float a = atan2(d.y, d.x);
    float k = saturate(1 - r / Radius);
    a += k * k * Angle * sin(clock);
    return tex2D(s0, 0.5 + r * float2(cos(a), sin(a)));
}
)",
         [](F4 t) {
             float dx = t[0] - 0.5f, dy = t[1] - 0.5f, r = std::sqrt(dx * dx + dy * dy);
             // The twist fades with the square of k and is zero from a radius of 0.45 outwards,
             // where the coordinate comes back unchanged apart from rounding. At half that radius
             // the angle is 0.25 * 2.5 = 0.625 times the sine of the clock.
             float k = sat(1 - r / 0.45f), a = std::atan2(dy, dx) + k * k * 2.5f * std::sin(kClock);
             return tex(0, 0.5f + r * std::cos(a), 0.5f + r * std::sin(a));
         },
         1e-3f},
        {"ripple", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float2 d = tex - 0.5;
    float dist = length(d);
    float2 uv = tex + d / dist * sin(dist * 40 - clock * 4) * 0.01;
    return tex2D(s0, uv);
}
)",
         [](F4 t) {
             float dx = t[0] - 0.5f, dy = t[1] - 0.5f, dist = std::sqrt(dx * dx + dy * dy);
             // The division by the distance turns the offset into a unit direction, so the shift
             // is at most 0.01. It needs a point away from the exact centre, where the distance is
             // zero.
             float k = std::sin(dist * 40 - kClock * 4) * 0.01f / dist;
             return tex(0, t[0] + dx * k, t[1] + dy * k);
         },
         3e-4f},
        {"barrel lens, black outside the frame by an early return", PLAYER_HEADER R"(
#define K 0.2
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float2 d = tex - 0.5;
    float r2 = dot(d, d);
    float2 uv = 0.5 + d * (1 + K * r2);
    if (any(uv < 0) || any(uv > 1))
        return 0;
    return tex2D(s0, uv);
}
)",
         [](F4 t) {
             // The factor grows with the distance from the centre: at a corner the squared
             // distance is 0.5, so k is 1.1 and a coordinate of 0 becomes -0.05, outside the
             // frame.
             float dx = t[0] - 0.5f, dy = t[1] - 0.5f, k = 1 + 0.2f * (dx * dx + dy * dy);
             float u = 0.5f + dx * k, v = 0.5f + dy * k;
             // The early return gives 0 in all four channels, alpha included. Coordinates of
             // exactly 0 or 1 still count as inside.
             if (u < 0 || v < 0 || u > 1 || v > 1) return all4(0);
             return tex(0, u, v);
         }},
        {"wave, the input coordinate written in place", PLAYER_HEADER R"(
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    tex.x += sin(tex.y * 4 * 2 * 3.14159265 + clock) / 100;
    tex.y += cos(tex.x * 3 * 6.2831853 + clock * 0.5) / 150;
    return tex2D(s0, tex);
}
)",
         [](F4 t) {
             float x = t[0] + std::sin(t[1] * 8 * 3.14159265f + kClock) / 100;
             // Uses the x already shifted above and not the original, because the shader
             // overwrites tex.x before it computes tex.y. Swapping the two lines or reading t[0]
             // here would give another picture.
             float y = t[1] + std::cos(x * 3 * 6.2831853f + kClock * 0.5f) / 150;
             return tex(0, x, y);
         },
         3e-4f},
    });
}

}  // namespace
