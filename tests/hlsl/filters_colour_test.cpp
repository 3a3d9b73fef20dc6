// The colour arithmetic of the filters (HSV, sRGB, tone curves, colour temperature) on its
// own, run in both profiles: a vertex shader may compute a grade per vertex as a pixel shader
// does per pixel, and the two must agree with each other and with the formula here.
#include <cmath>
#include <string>

#include "filters_util.h"

namespace {

using namespace filters;

const char* const kFunctions = R"(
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
float3 to_linear(float3 c) { return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4); }
float3 reinhard(float3 c, float white)
{
    float l = dot(c, float3(0.2126, 0.7152, 0.0722));
    return c * ((1 + l / (white * white)) / (1 + l));
}
float3 filmic(float3 c)
{
    float3 x = max(0, c - 0.004);
    return (x * (6.2 * x + 0.5)) / (x * (6.2 * x + 1.7) + 0.06);
}
)";

// The expected sRGB curve, with the shader's threshold; its two branches meet near 0.0031. The
// test takes alpha from the original colour afterwards, since alpha is not to be decoded.
F4 to_linear(F4 c) {
    return map(c, [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); });
}

TEST(Filters, ColourMathInBothProfiles) {
    struct Case {
        const char* name;
        // Statements pasted between the braces of grade(), so they must end by returning a float4.
        const char* body;  // float4 from the colour c
        std::function<F4(F4)> want;
        float tol;
    };
    const std::vector<Case> cases = {
        {"hue turned a third of the way round", "float3 h = rgb2hsv(c.rgb); h.x = frac(h.x + 0.3); return float4(hsv2rgb(h), c.a);",
         [](F4 c) {
             // Starting from c carries alpha through, as only the first three components are
             // overwritten below.
             F4 h = c;  // the same turn through the formula of the HSV hexcone
             float mx = std::fmax(c[0], std::fmax(c[1], c[2])), mn = std::fmin(c[0], std::fmin(c[1], c[2])), d = mx - mn;
             float hue = 0;
             if (d > 0) {
                 // Adding 6 before fmod keeps the hue from going negative when blue exceeds green.
                 // The d > 0 guard leaves grey at hue 0.
                 if (mx == c[0]) hue = std::fmod((c[1] - c[2]) / d + 6, 6.0f);
                 else if (mx == c[1]) hue = (c[2] - c[0]) / d + 2;
                 else hue = (c[0] - c[1]) / d + 4;
                 hue /= 6;
             }
             float s = mx > 0 ? d / mx : 0;
             hue = frac(hue + 0.3f);
             // (3 - i) / 3 gives 1, 2/3 and 1/3, the offsets in the shader's K.xyz. For (0.8, 0.3,
             // 0.1) the turned hue is about 0.348 and s is 0.875, giving roughly (0.1, 0.8, 0.16).
             for (int i = 0; i < 3; ++i) h[i] = mx * lerp(1, sat(std::fabs(frac(hue + (3 - i) / 3.0f) * 6 - 3) - 1), s);
             return h;
         },
         3e-4f},
        {"saturation and value read back from HSV", "float3 h = rgb2hsv(c.rgb); return float4(h.yz, 0, 1);",
         [](F4 c) {
             float mx = std::fmax(c[0], std::fmax(c[1], c[2])), mn = std::fmin(c[0], std::fmin(c[1], c[2]));
             // Needs a largest channel above zero, which each entry of colours has.
             return F4{(mx - mn) / mx, mx, 0, 1};
         },
         2e-4f},
        {"sRGB decoded", "return float4(to_linear(c.rgb), c.a);", [](F4 c) { return with_alpha(to_linear(c), c[3]); },
         2e-4f},
        {"Reinhard with a white point", "return float4(reinhard(c.rgb * 4, 3), 1);",
         [](F4 c) {
             F4 x = c * 4;
             // Luminance is taken after the scaling by 4, and the 9 below is the white point 3
             // squared.
             float l = luma709(x);
             return with_alpha(x * ((1 + l / 9) / (1 + l)), 1);
         },
         2e-4f},
        {"filmic curve", "return float4(filmic(c.rgb * 2), 1);",
         [](F4 c) {
             F4 x = map(c * 2 - 0.004f, [](float v) { return std::fmax(v, 0.0f); });
             return with_alpha((x * (6.2f * x + 0.5f)) / (x * (6.2f * x + 1.7f) + 0.06f), 1);
         },
         2e-4f},
    };
    // Red, green and blue each lead once, to reach the different hue branches; the last colour
    // lies wholly under 0.04045, on the linear part of the sRGB curve.
    const F4 colours[] = {{0.8f, 0.3f, 0.1f, 1}, {0.2f, 0.7f, 0.4f, 0.5f}, {0.1f, 0.25f, 0.9f, 0.75f},
                          {0.02f, 0.03f, 0.01f, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (const char* profile : {"vs_2_0", "ps_2_0"}) {
            const bool ps = std::string(profile) == "ps_2_0";
            // Only the output semantic of main differs between the profiles, so both compile the
            // same arithmetic.
            const std::string src = std::string(kFunctions) + "float4 grade(float4 c) { " + k.body + " }\n" +
                                    (ps ? "float4 main(float4 c : COLOR0) : COLOR { return grade(c); }"
                                        : "float4 main(float4 c : COLOR0) : POSITION { return grade(c); }");
            hlsl_test::Compiled p = hlsl_test::compile(src, profile);
            ASSERT_TRUE(p.ok) << profile << ": " << p.result.messages;
            for (const F4& c : colours) {
                sm2::Inputs in;
                // COLOR0 is the sole input, and it is read from v0 in either profile.
                for (int i = 0; i < 4; ++i) in.v[0][i] = c[i];
                sm2::Outputs o = hlsl_test::run(p, in);
                EXPECT_TRUE(hlsl_test::near4(hlsl_test::f4(ps ? o.color[0] : o.pos), k.want(c), k.tol))
                    << profile << " at (" << c[0] << ", " << c[1] << ", " << c[2] << ")\n"
                    << hlsl_test::listing(p);
            }
        }
    }
}

// A select between 1 and a product, as a focus mask is written: flattened it reads the product
// as a factor and as an addend at once, and reassociating the sum must leave the product
// itself for the factor.
TEST(Filters, SelectOfOneOrAProductInBothProfiles) {
    const char* src = R"(
float4 Blur;
float4 main(float4 d : COLOR0) : $OUT
{
    float mask = d.w <= 0.45 ? 1 : Blur.x * 0.5;
    return float4(d.xy, mask, Blur.y);
}
)";
    for (const char* profile : {"vs_2_0", "ps_2_0"}) {
        const bool ps = std::string(profile) == "ps_2_0";
        std::string s = src;
        // Swaps the four characters of $OUT for the semantic the profile writes its result to.
        s.replace(s.find("$OUT"), 4, ps ? "COLOR" : "POSITION");
        hlsl_test::Compiled k = hlsl_test::compile(s, profile);
        ASSERT_TRUE(k.ok) << k.result.messages;
        // Below, exactly on and above the threshold: 0.45 still selects 1 because the comparison
        // is <=.
        for (float w : {0.2f, 0.45f, 0.7f}) {
            sm2::Inputs in;
            hlsl_test::set(in, k.table, "Blur", {0.6f, -2, 0, 0});
            in.v[0] = sm2::Vec4{0.1f, 0.3f, 0.5f, w};
            sm2::Outputs o = hlsl_test::run(k, in);
            // Above the threshold the mask is 0.6 * 0.5 = 0.3. The -2 is Blur.y passed straight
            // through, so a clamped output would show.
            const F4 want{0.1f, 0.3f, w <= 0.45f ? 1.0f : 0.3f, -2};
            EXPECT_TRUE(hlsl_test::near4(hlsl_test::f4(ps ? o.color[0] : o.pos), want))
                << profile << " at " << w << "\n" << hlsl_test::listing(k);
        }
    }
}

}  // namespace
