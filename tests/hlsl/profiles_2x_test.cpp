// The 2_x profiles: what ps_2_a, ps_2_b and vs_2_a accept and refuse beside ps_2_0 and
// vs_2_0, the version their code and constant table carry, and filters too long for ps_2_0
// that give the same values in the interpreter under each profile that takes them.
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "differential.h"
#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

// The text before the first newline. Without a newline, find gives npos and substr returns the
// whole string, so a single-line or empty message passes through unchanged.
std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

// 13 taps across and 13 down, then a grade and a tone curve: about 80 arithmetic slots.
const char* kCrossBlur = R"(
sampler2D src : register(s0);
float2 texel;
float saturation;
static const float w[7] = {0.1964825, 0.1760327, 0.1210498, 0.0642684, 0.0264120, 0.0084080, 0.0020740};
float4 main(float2 uv : TEXCOORD0) : COLOR {
    float4 across = tex2D(src, uv) * w[0];
    float4 down = across;
    for (int i = 1; i < 7; i++) {
        across += (tex2D(src, uv + float2(texel.x * i, 0)) + tex2D(src, uv - float2(texel.x * i, 0))) * w[i];
        down += (tex2D(src, uv + float2(0, texel.y * i)) + tex2D(src, uv - float2(0, texel.y * i))) * w[i];
    }
    float4 sum = (across + down) * 0.5;
    float luma = dot(sum.rgb, float3(0.299, 0.587, 0.114));
    float3 c = lerp(luma.xxx, sum.rgb, saturation);
    c = c / (1 + c);
    c = pow(saturate(c), 1 / 2.2);
    return float4(c, sum.a);
}
)";

// A 5x5 unsharp mask with its weights made at compile time, a vignette and a tone curve.
const char* kUnsharp = R"(
sampler2D src : register(s0);
float2 texel;
float amount;
float4 main(float2 uv : TEXCOORD0) : COLOR {
    float4 blur = 0;
    float total = 0;
    for (int y = -2; y <= 2; y++)
        for (int x = -2; x <= 2; x++) {
            float k = exp(-(x * x + y * y) / 2.0);
            blur += tex2D(src, uv + texel * float2(x, y)) * k;
            total += k;
        }
    blur /= total;
    float4 centre = tex2D(src, uv);
    float4 sharp = centre + (centre - blur) * amount;
    float2 d = uv - 0.5;
    float vignette = 1 - dot(d, d) * 1.5;
    return float4(pow(saturate(sharp.rgb * vignette), amount * 0.5 + 0.25), centre.a);
}
)";

// The texture the interpreter samples: smooth but far from linear, so a tap at the wrong
// place or with the wrong weight shows.
sm2::Vec4 texture_at(float u, float v) {
    // There is no wrapping or clamping here, so a tap outside 0..1 goes straight into the
    // formulas: at v = 0.1, six taps of 1/48 reach -0.025, where the sine is negative. Red depends
    // on u alone and green on v alone, so swapped axes give different colours. The expected values
    // are computed through this same function, so changing it changes both sides together.
    return sm2::Vec4{{u * u, std::sin(3 * v), u * v + 0.25f, 0.5f + 0.5f * std::cos(5 * u)}};
}

// kCrossBlur written again in plain floats. It has to follow the shader step by step: two
// seven-weight blurs, their mean, the saturation grade, the tone curve. An edit to the shader
// needs the same edit here.
F4 cross_blur_expected(float u, float v, float tx, float ty, float saturation) {
    // The same digits as the shader's w. Counting the outer six twice they add up to about 0.993,
    // and neither side divides by the total, so a weight changed on one side only shifts the
    // result.
    const float w[7] = {0.1964825f, 0.1760327f, 0.1210498f, 0.0642684f, 0.0264120f, 0.0084080f, 0.0020740f};
    F4 across{}, down{};
    sm2::Vec4 c0 = texture_at(u, v);
    // The centre tap starts both sums. Halving across + down later brings its share back to w[0].
    for (int k = 0; k < 4; ++k) across[k] = down[k] = c0[k] * w[0];
    for (int i = 1; i < 7; ++i) {
        // Four taps for each step, right, left, down and up, so with the centre the filter reads
        // the texture 25 times.
        sm2::Vec4 r = texture_at(u + tx * i, v), l = texture_at(u - tx * i, v);
        sm2::Vec4 d = texture_at(u, v + ty * i), t = texture_at(u, v - ty * i);
        for (int k = 0; k < 4; ++k) {
            across[k] += (r[k] + l[k]) * w[i];
            down[k] += (d[k] + t[k]) * w[i];
        }
    }
    F4 sum;
    for (int k = 0; k < 4; ++k) sum[k] = (across[k] + down[k]) * 0.5f;
    // Only the three colour channels enter the luma; alpha is left out of the grade and of the
    // curve.
    const float luma = sum[0] * 0.299f + sum[1] * 0.587f + sum[2] * 0.114f;
    F4 out;
    for (int k = 0; k < 3; ++k) {
        // This is lerp(luma, sum, saturation) written out. A saturation of 1 leaves the colour as
        // it is, and the test's 1.2 and 2.0 extrapolate past it, away from grey.
        float c = luma + (sum[k] - luma) * saturation;
        c = c / (1 + c);
        // The clamp stands before pow because a negative base with a fractional exponent gives
        // NaN.
        c = std::fmin(std::fmax(c, 0.0f), 1.0f);
        out[k] = std::pow(c, 1 / 2.2f);
    }
    out[3] = sum[3];
    return out;
}

// kUnsharp written again in plain floats: a normalised 5x5 Gaussian blur, the centre pushed away
// from it by amount, then the vignette and a power curve whose exponent also depends on amount.
F4 unsharp_expected(float u, float v, float tx, float ty, float amount) {
    F4 blur{};
    float total = 0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) {
            // The float divisor keeps this from being an integer division. The centre weighs 1, a
            // direct neighbour exp(-0.5), about 0.607, and a corner exp(-4), about 0.018; all 25
            // add up to about 6.17, which is the total divided out below.
            const float k = std::exp(-(x * x + y * y) / 2.0f);
            sm2::Vec4 s = texture_at(u + tx * x, v + ty * y);
            for (int c = 0; c < 4; ++c) blur[c] += s[c] * k;
            total += k;
        }
    sm2::Vec4 centre = texture_at(u, v);
    // The vignette is 1 in the middle of the image and falls with the squared distance from it: at
    // (0.9, 0.1) it is 1 - 0.32 * 1.5 = 0.52.
    const float du = u - 0.5f, dv = v - 0.5f, vignette = 1 - (du * du + dv * dv) * 1.5f;
    F4 out;
    for (int c = 0; c < 3; ++c) {
        const float sharp = centre[c] + (centre[c] - blur[c] / total) * amount;
        // The amounts 1.2, 0.6 and 2.0 of the test give the exponents 0.85, 0.55 and 1.25. They
        // are all positive, so a channel clamped to zero stays zero.
        out[c] = std::pow(std::fmin(std::fmax(sharp * vignette, 0.0f), 1.0f), amount * 0.5f + 0.25f);
    }
    // Alpha is that of the centre tap, neither blurred nor sharpened.
    out[3] = centre[3];
    return out;
}

// One filter with the C++ function that predicts it. The function takes u, v, the two components
// of texel and the knob, in that order; all five are floats, so the compiler would not notice two
// of them swapped.
struct Filter {
    const char* name;
    const char* source;
    // Looked up by this name in the constant table, so it must be spelled as in the source.
    const char* knob;  // the uniform besides texel
    std::function<F4(float, float, float, float, float)> expected;
};

// Each filter must first be refused by ps_2_0, and for its arithmetic slots in particular, since
// otherwise it would say nothing about the larger limits. Then the code of both longer profiles is
// run at a few points and compared with the C++ prediction.
TEST(Profiles2x, FiltersTooLongForPs20RunAlikeUnderPs2aAndPs2b) {
    const Filter filters[] = {
        {"cross blur", kCrossBlur, "saturation", cross_blur_expected},
        {"unsharp mask", kUnsharp, "amount", unsharp_expected},
    };
    // Each row is u, v and the value of the knob, which lies on both sides of 1.
    const float points[][3] = {{0.5f, 0.5f, 1.2f}, {0.2f, 0.7f, 0.6f}, {0.9f, 0.1f, 2.0f}};
    // The two steps differ, so a filter that mixed up its horizontal and vertical offsets would
    // give other values.
    const float tx = 1 / 64.0f, ty = 1 / 48.0f;
    for (const Filter& f : filters) {
        Compiled narrow = compile(f.source, "ps_2_0");
        EXPECT_FALSE(narrow.ok) << f.name;
        EXPECT_NE(narrow.result.messages.find("error X5608: Compiled shader code uses too many arithmetic instruction "
                                              "slots"),
                  std::string::npos)
            << f.name << ": " << narrow.result.messages;
        for (const char* profile : {"ps_2_a", "ps_2_b"}) {
            Compiled c = compile(f.source, profile);
            ASSERT_TRUE(c.ok) << f.name << " " << profile << ": " << c.result.messages;
            // The high half 0xFFFF marks a pixel shader and the low bytes are major 2, minor 1.
            // Both profiles carry the same token, so the code does not tell which of them it was
            // compiled for.
            EXPECT_EQ(c.result.code[0], 0xFFFF0201u) << profile;
            for (const auto& p : points) {
                sm2::Inputs in;
                in.t[0] = sm2::Vec4{{p[0], p[1], 0, 0}};
                set(in, c.table, "texel", {tx, ty});
                set(in, c.table, f.knob, {p[2]});
                // The sampler number, the texture type and the last argument are ignored, which is
                // enough for filters with a single 2D sampler.
                in.sample = [](uint32_t, sm2::TextureType, const sm2::Vec4& t, float) { return texture_at(t[0], t[1]); };
                const F4 got = f4(run(c, in).color[0]);
                EXPECT_TRUE(near4(got, f.expected(p[0], p[1], tx, ty, p[2]), 2e-4f))
                    << f.name << " " << profile << " at (" << p[0] << ", " << p[1] << ")";
            }
        }
    }
}

// A vertex shader gives the same values as vs_2_0 code and as vs_2_a code.
TEST(Profiles2x, Vs2aComputesWhatVs20Does) {
    // The bones are read in pairs, one scaled by the weight and the other by the weight times p.y,
    // so a wrong index or weight reaches the position and the texture coordinate.
    const char* source = R"(
float4x4 wvp;
float4 bones[6];
float3 light;
void main(float4 p : POSITION, float3 n : NORMAL, float4 wt : BLENDWEIGHT,
          out float4 o : POSITION, out float4 d : COLOR0, out float2 t : TEXCOORD0) {
    float3 q = p.xyz;
    for (int i = 0; i < 3; i++) q += bones[2 * i].xyz * wt[i] + bones[2 * i + 1].xyz * (wt[i] * p.y);
    o = mul(float4(q, 1), wvp);
    float l = saturate(dot(normalize(n), -light));
    d = float4(l.xxx * 0.8 + 0.2, 1);
    t = q.xy * 0.5 + 0.5;
}
)";
    Compiled a = compile(source, "vs_2_0"), b = compile(source, "vs_2_a");
    ASSERT_TRUE(a.ok) << a.result.messages;
    ASSERT_TRUE(b.ok) << b.result.messages;
    EXPECT_EQ(b.result.code[0], 0xFFFE0201u);
    // Runs either program on the same inputs. The constants are set by name through the program's
    // own table, because the two compilations need not give them the same registers.
    auto outputs = [](const Compiled& c) {
        sm2::Inputs in;
        in.v[0] = sm2::Vec4{{0.5f, -1, 2, 1}};
        // Against the light (0, -1, 0) this normal has a cosine of 1 / sqrt(1.25), about 0.894,
        // strictly between 0 and 1, so saturate does not hide an error in it.
        in.v[1] = sm2::Vec4{{0, 1, 0.5f, 0}};
        // Traced with p.y = -1, q goes from (0.5, -1, 2) to (0.75, -1.25, 2), then (0.5, -1.5,
        // 2.5), and ends at (0.25, -2, 2.75), so t is (0.625, -0.5).
        in.v[2] = sm2::Vec4{{0.25f, 0.5f, 0.25f, 0}};
        set(in, c.table, "wvp", {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0.5f, 0.1f, 0.2f, 0.3f, 1});
        set(in, c.table, "bones", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 0, -1, 0, 1, 0, 0, 2, 0, 0});
        set(in, c.table, "light", {0, -1, 0});
        return run(c, in);
    };
    const sm2::Outputs x = outputs(a), y = outputs(b);
    EXPECT_TRUE(near4(f4(y.pos), f4(x.pos)));
    EXPECT_TRUE(near4(f4(y.d[0]), f4(x.d[0])));
    EXPECT_TRUE(near4(f4(y.t[0]), f4(x.t[0])));
    // Not a trivial agreement: the position moved by the bones.
    EXPECT_FALSE(near4(f4(x.pos), {0.5f, -2, 2.5f, 1}));
}

// N samples, each read twice far apart: about N registers live at once.
std::string many_live(int n) {
    // Sample j is read at the steps j, j - n/2 and j - 1, modulo n, so the first step already
    // needs samples from the middle of the array. Each step also multiplies the previous r, which
    // fixes their order, and the offset i * 0.01 makes every lookup a different one.
    return "sampler2D s;\nfloat4 main(float2 t : TEXCOORD0) : COLOR {\n"
           "  float4 v[" + std::to_string(n) + "];\n"
           "  for (int i = 0; i < " + std::to_string(n) + "; i++) v[i] = tex2D(s, t + i * 0.01);\n"
           "  float4 r = 0;\n"
           "  for (int i = 0; i < " + std::to_string(n) + "; i++)\n"
           "    r += v[i] * v[(i + " + std::to_string(n / 2) + ") % " + std::to_string(n) + "] + v[(i + 1) % " +
           std::to_string(n) + "] * r;\n"
           "  return r; }";
}

// 24 live samples fit ps_2_b's 32 temporaries, not ps_2_a's 22, and give the values the
// arithmetic gives.
TEST(Profiles2x, TemporariesOfEachProfile) {
    // The count must stay above 22 and leave room within 32 for the running sum, or one of the two
    // verdicts below changes.
    const std::string source = many_live(24);
    Compiled a = compile(source, "ps_2_a");
    EXPECT_FALSE(a.ok);
    EXPECT_NE(a.result.messages.find("error X4509: too many temporary registers: the program needs more than the 22 "
                                     "ps_2_a has"),
              std::string::npos)
        << a.result.messages;
    Compiled b = compile(source, "ps_2_b");
    ASSERT_TRUE(b.ok) << b.result.messages;
    sm2::Inputs in;
    in.t[0] = sm2::Vec4{{0.3f, 0.6f, 0, 0}};
    in.sample = [](uint32_t, sm2::TextureType, const sm2::Vec4& t, float) { return texture_at(t[0], t[1]); };
    const F4 got = f4(run(b, in).color[0]);
    F4 r{};
    std::vector<sm2::Vec4> v;
    // The shader adds the scalar i * 0.01 to both coordinates, so the samples lie on a diagonal.
    for (int i = 0; i < 24; ++i) v.push_back(texture_at(0.3f + i * 0.01f, 0.6f + i * 0.01f));
    // The steps run in the shader's order, since each one uses the r left by the one before it; 12
    // is n / 2 for n = 24.
    for (int i = 0; i < 24; ++i)
        for (int k = 0; k < 4; ++k) r[k] += v[i][k] * v[(i + 12) % 24][k] + v[(i + 1) % 24][k] * r[k];
    EXPECT_TRUE(near4(got, r, 1e-4f));
}

// Each row is compiled once. An empty message means it must compile; otherwise the message must
// occur within the first line of what the compiler says. A row with the full text also pins the
// position and the numbers, while one with just the error code leaves them open.
TEST(Profiles2x, VerdictsOfEachProfile) {
    struct Case {
        const char* profile;
        const char* source;
        const char* message;  // the first line of the messages, "" when it compiles
    };
    // The errors expected for this source point at column 59, where the first ddx stands, so a
    // change in the text before it moves the column in the table.
    const char* ddx = "float4 main(float2 t : TEXCOORD0) : COLOR { return float4(ddx(t), ddy(t)); }";
    const char* fwidth = "float4 main(float2 t : TEXCOORD0) : COLOR { return fwidth(t).xyxy; }";
    const char* grad = "sampler2D s;\nfloat4 main(float2 t : TEXCOORD0) : COLOR { return tex2Dgrad(s, t, 0.1, 0.2); }";
    // Each pass of the loop is one mad once unrolled, and a last mov writes oC0, so n passes take
    // n + 1 slots.
    auto long_ps = [](int n) {
        return "float4 main(float4 t : TEXCOORD0) : COLOR { float4 r = t; for (int i = 0; i < " + std::to_string(n) +
               "; i++) r = r * t + 0.25; return r; }";
    };
    // 511 passes and the mov fill the 512 slots exactly; 520 passes give the 521 named in the
    // messages.
    const std::string fits = long_ps(511), too_long = long_ps(520);
    // A vertex shader can write its position straight from the last mad, so 270 passes are 270
    // slots, without the extra mov of the pixel shaders.
    const std::string long_vs = "float4 main(float4 t : POSITION) : POSITION { float4 r = t; for (int i = 0; i < 270; "
                                "i++) r = r * t + 0.25; return r; }";
    // Each lookup takes its coordinate from the one before it, which makes a chain six levels
    // deep, two more than the limit of four.
    const char* chain = "sampler2D s;\nfloat4 main(float2 t : TEXCOORD0) : COLOR {\n"
                        "  float2 c = t;\n  for (int i = 0; i < 6; i++) c = tex2D(s, c).xy;\n  return c.xyxy; }";
    const Case cases[] = {
        {"ps_2_a", ddx, ""},
        {"ps_2_a", fwidth, ""},
        {"ps_2_a", grad, ""},
        {"ps_2_b", grad, "test.hlsl(2,52): error X4532: cannot map expression to ps_2_b instruction set"},
        {"ps_2_0", grad, "test.hlsl(2,52): error X4532: cannot map expression to ps_2_0 instruction set"},
        {"ps_2_0", ddx, "test.hlsl(1,59): error X4532: cannot map expression to ps_2_0 instruction set"},
        {"ps_2_b", ddx, "test.hlsl(1,59): error X4532: cannot map expression to ps_2_b instruction set"},
        {"vs_2_a", "float4 main(float4 p : POSITION) : POSITION { return ddx(p); }",
         "test.hlsl(1,54): error X4532: cannot map expression to vs_2_a instruction set"},
        // Dependent reads: four levels in ps_2_0 and ps_2_b, no limit in ps_2_a.
        {"ps_2_a", chain, ""},
        {"ps_2_b", chain, "error X4521"},
        {"ps_2_0", chain, "error X4521"},
        // Slots: 512 in all for the pixel profiles, 256 for vs_2_a, arithmetic and texture together.
        {"ps_2_b", fits.c_str(), ""},
        {"ps_2_b", too_long.c_str(),
         "test.hlsl(1,8): error X5608: Compiled shader code uses too many instruction slots (521). Max. allowed by the "
         "target (ps_2_b) is 512."},
        {"ps_2_a", too_long.c_str(),
         "test.hlsl(1,8): error X5608: Compiled shader code uses too many instruction slots (521). Max. allowed by the "
         "target (ps_2_a) is 512."},
        {"vs_2_a", long_vs.c_str(),
         "test.hlsl(1,8): error X5608: Compiled shader code uses too many instruction slots (270). Max. allowed by the "
         "target (vs_2_a) is 256."},
        {"ps_2_c", ddx, "error X3504: 'ps_2_c': invalid or unsupported target profile"},
        {"vs_2_b", ddx, "error X3504: 'vs_2_b': invalid or unsupported target profile"},
    };
    for (const Case& c : cases) {
        Compiled r = compile(c.source, c.profile);
        if (!*c.message) {
            EXPECT_TRUE(r.ok) << c.profile << ": " << r.result.messages;
            continue;
        }
        EXPECT_FALSE(r.ok) << c.profile << " " << c.source;
        const std::string line = first_line(r.result.messages);
        EXPECT_NE(line.find(c.message), std::string::npos) << c.profile << " gave: " << r.result.messages;
    }
}

// ddx and ddy are dsx and dsy (the interpreter, one pixel alone, runs neither); fwidth is the
// sum of their absolute values.
TEST(Profiles2x, GradientsAreDsxAndDsy) {
    // These are checked in the listing alone, because the interpreter cannot run the derivative
    // instructions.
    Compiled c = compile("float4 main(float2 t : TEXCOORD0) : COLOR { return float4(ddx(t), ddy(t * 3)); }", "ps_2_a");
    ASSERT_TRUE(c.ok) << c.result.messages;
    const std::string text = listing(c);
    EXPECT_NE(text.find("dsx"), std::string::npos) << text;
    EXPECT_NE(text.find("dsy"), std::string::npos) << text;
    Compiled f = compile("float4 main(float2 t : TEXCOORD0) : COLOR { return fwidth(t).xyxy; }", "ps_2_a");
    ASSERT_TRUE(f.ok) << f.result.messages;
    const std::string ft = listing(f);
    EXPECT_NE(ft.find("dsx"), std::string::npos) << ft;
    // Without the absolute values, slopes of opposite sign would cancel in the sum.
    EXPECT_NE(ft.find("abs"), std::string::npos) << ft;
    // The derivative of what does not vary is zero, folded.
    Compiled k = compile("float4 main() : COLOR { return ddx(float4(1, 2, 3, 4)); }", "ps_2_a");
    ASSERT_TRUE(k.ok) << k.result.messages;
    EXPECT_EQ(listing(k).find("dsx"), std::string::npos) << listing(k);
    // With the derivative folded away the interpreter can run this program, and as the shader
    // takes no inputs, default ones will do.
    sm2::Outputs o = run(k, sm2::Inputs{});
    EXPECT_TRUE(near4(f4(o.color[0]), {0, 0, 0, 0}));
}

// ps_2_a reads operands through any swizzle; ps_2_b, like ps_2_0, gathers them first.
TEST(Profiles2x, ArbitrarySwizzlesAreReadInPlaceInPs2aOnly) {
    // None of these three swizzles is among the few that ps_2_0 can apply to a source operand.
    // With t = (1, 2, 3, 4) the result is (10, 4, 6, 9), four different values, so a misplaced
    // component shows.
    const char* source = "float4 main(float4 t : TEXCOORD0) : COLOR { return t.yxwz * t.zzxy + t.wxyz; }";
    sm2::Inputs in;
    in.t[0] = sm2::Vec4{{1, 2, 3, 4}};
    // Filled in the order of the profile list below: ps_2_0, ps_2_b, ps_2_a.
    size_t sizes[3];
    int n = 0;
    for (const char* profile : {"ps_2_0", "ps_2_b", "ps_2_a"}) {
        Compiled c = compile(source, profile);
        ASSERT_TRUE(c.ok) << profile << ": " << c.result.messages;
        EXPECT_TRUE(near4(f4(run(c, in).color[0]), {2 * 3 + 4, 1 * 3 + 1, 4 * 1 + 2, 3 * 2 + 3})) << profile;
        sizes[n++] = c.program.instructions.size();
    }
    EXPECT_EQ(sizes[0], sizes[1]);
    // At least nine instructions fewer. The 8 is added on the left, as subtracting from an
    // unsigned size could wrap around.
    EXPECT_LT(sizes[2] + 8, sizes[1]) << "ps_2_a should need no gathering movs";
}

// tex2Dgrad, and tex2D with gradients, are texldd; the interpreter samples it as texld.
TEST(Profiles2x, GradientLookupsAreTexldd) {
    // One lookup of each kind: explicit gradients, tex2D with four arguments whose scalar
    // gradients are widened, and a cube map.
    Compiled c = compile("sampler2D s; samplerCUBE e;\n"
                         "float4 main(float2 t : TEXCOORD0, float3 n : TEXCOORD1) : COLOR {\n"
                         "  return tex2Dgrad(s, t * 2, float2(0.1, 0), float2(0, 0.1)) + tex2D(s, t, 0.5, 0.25) * 2\n"
                         "         + texCUBEgrad(e, n, n * 0.5, 0.01); }",
                         "ps_2_a");
    ASSERT_TRUE(c.ok) << c.result.messages;
    const std::string text = listing(c);
    size_t count = 0;
    for (size_t at = text.find("texldd"); at != std::string::npos; at = text.find("texldd", at + 1)) ++count;
    EXPECT_EQ(count, 3u) << text;
    sm2::Inputs in;
    in.t[0] = sm2::Vec4{{0.2f, 0.4f, 0, 0}};
    in.t[1] = sm2::Vec4{{0.5f, -0.5f, 0.25f, 0}};
    // The cube lookup returns its direction and, in alpha, the sampler number, so the sum also
    // shows that it went to the right sampler with the right coordinates.
    in.sample = [](uint32_t s, sm2::TextureType type, const sm2::Vec4& t, float) {
        if (type == sm2::TextureType::Cube) return sm2::Vec4{{t[0], t[1], t[2], float(s)}};
        return texture_at(t[0], t[1]);
    };
    const F4 got = f4(run(c, in).color[0]);
    const sm2::Vec4 a = texture_at(0.4f, 0.8f), b = texture_at(0.2f, 0.4f);
    // The compiler chooses the sampler registers, so the number comes from the table instead of
    // being assumed.
    const float cube_sampler = float(find(c.table, "e")->index);
    EXPECT_TRUE(near4(got, {a[0] + 2 * b[0] + 0.5f, a[1] + 2 * b[1] - 0.5f, a[2] + 2 * b[2] + 0.25f,
                            a[3] + 2 * b[3] + cube_sampler}));
}

// The whole shaders of tests/hlsl/shaders compiled for each 2_x profile compute what their
// 2_0 code computes, on the same inputs, and the filters that need more than ps_2_0's slots
// compile for both pixel profiles.
TEST(Profiles2x, WholeShadersComputeAlikeUnderEveryProfile) {
    struct File {
        const char* name;
        const char* entry;
        bool pixel;
    } files[] = {
        {"vs_pass.cg", "main", false},  {"ps_pass.cg", "main", true},    {"vs_torus.cg", "main", false},
        {"ps_torus.cg", "main", true},  {"blinn_phong.fx", "VS", false}, {"blinn_phong.fx", "PS", true},
        {"skinning.vsh", "main", false}, {"particles.vsh", "main", false}, {"postfx.psh", "main", true},
        {"envmap.fx", "vs_main", false}, {"envmap.fx", "ps_main", true}, {"shadow.psh", "main", true},
        {"water.vsh", "main", false},   {"vertex_lights.vsh", "main", false},
        {"filters/sharpen9.psh", "main", true}, {"filters/gauss15.psh", "main", true},
        {"filters/gauss13.psh", "main", true},  {"filters/chroma.psh", "main", true},
        {"filters/procamp.psh", "main", true},  {"filters/luminance.psh", "main", true},
        {"filters/sharpen17.psh", "main", true}, {"filters/rotated_blur.psh", "main", true},
    };
    // Compiles one entry point and decodes the code into a program and its table. It returns the
    // compiler's messages on failure and an empty string on success, in which case p and t are
    // filled.
    auto load = [](const std::string& source, const char* entry, const char* profile, sm2::Program* p,
                   sm2::ConstantTable* t) {
        hlsl::Options o;
        o.profile = profile;
        o.entry = entry;
        hlsl::Result r = hlsl::compile(source, "shader.hlsl", o);
        std::string why;
        if (!r.ok) return r.messages;
        // EXPECT and not ASSERT: the latter returns without a value, which a lambda returning a
        // string does not allow.
        EXPECT_TRUE(differential::load(r.code, p, t, &why)) << why;
        return std::string();
    };
    for (const File& f : files) {
        std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/hlsl/shaders/" + f.name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        // A file that could not be opened reads as empty text, so this also catches a wrong path
        // or name.
        ASSERT_FALSE(source.empty()) << f.name;
        sm2::Program base;
        sm2::ConstantTable base_table;
        const std::string base_error = load(source, f.entry, f.pixel ? "ps_2_0" : "vs_2_0", &base, &base_table);
        for (const char* profile : f.pixel ? std::vector<const char*>{"ps_2_a", "ps_2_b"} : std::vector<const char*>{"vs_2_a"}) {
            SCOPED_TRACE(std::string(f.name) + " " + f.entry + " " + profile);
            sm2::Program p;
            sm2::ConstantTable table;
            const std::string error = load(source, f.entry, profile, &p, &table);
            ASSERT_EQ(error, "");
            EXPECT_EQ(p.version.minor, 1);
            if (!base_error.empty()) {
                // Only a shortage of ps_2_0's slots may keep the 2_0 code from being made.
                EXPECT_NE(base_error.find("X5608"), std::string::npos) << base_error;
                continue;
            }
            for (int run = 0; run < 6; ++run) {
                // The values are made once, from the 2_0 table, and copied, so both programs see
                // the same vertex or pixel inputs; the loops below then move the constants to
                // where the 2_x code expects them.
                sm2::Inputs a = differential::inputs(base_table, static_cast<uint64_t>(run)), b = a;
                for (const sm2::ConstantInfo& cb : table.constants)
                    for (const sm2::ConstantInfo& ca : base_table.constants)
                        if (ca.name == cb.name && ca.set == cb.set)
                            for (unsigned k = 0; k < cb.count && k < ca.count; ++k) {
                                // Read from a and written to b: with both in b, moving one
                                // constant could overwrite another that has not been moved yet.
                                // The count is limited by both tables, since the two compilations
                                // may keep a different number of registers of one constant.
                                if (cb.set == sm2::RegisterSet::Float4) b.c[cb.index + k] = a.c[ca.index + k];
                                // An integer register is four 32-bit values, hence the 16 bytes.
                                if (cb.set == sm2::RegisterSet::Int4) std::memcpy(b.i[cb.index + k], a.i[ca.index + k], 16);
                                if (cb.set == sm2::RegisterSet::Bool) b.b[cb.index + k] = a.b[ca.index + k];
                            }
                sm2::Outputs oa, ob;
                std::string why;
                ASSERT_TRUE(sm2::execute(base, a, &oa, &why)) << why;
                ASSERT_TRUE(sm2::execute(p, b, &ob, &why)) << why;
                // An empty string means the outputs agree; otherwise it is shown together with the
                // run, whose number is also the seed of its inputs.
                EXPECT_EQ(differential::compare(ob, oa, f.pixel, true), "") << "run " << run;
            }
        }
    }
}

// The version token, the constant table's and D3DXGetShaderVersion's answer are the 2_x ones.
TEST(Profiles2x, CodeAndTableCarryThe2xVersion) {
    const char* ps = "float4 tint; float4 main() : COLOR { return tint; }";
    const char* vs = "float4x4 m; float4 main(float4 p : POSITION) : POSITION { return mul(p, m); }";
    struct Case {
        const char* profile;
        const char* source;
        uint32_t version;
        // The table names both ps_2_a and ps_2_b as ps_2_x, so the letter of the profile does not
        // survive in it.
        const char* target;
    } cases[] = {
        {"ps_2_a", ps, 0xFFFF0201u, "ps_2_x"},
        {"ps_2_b", ps, 0xFFFF0201u, "ps_2_x"},
        {"vs_2_a", vs, 0xFFFE0201u, "vs_2_x"},
        {"ps_2_0", ps, 0xFFFF0200u, "ps_2_0"},
    };
    // The version is checked twice, as the first token of the code and as the field inside the
    // constant table. The ps_2_0 row keeps minor version 0, which shows that the 2_x values are
    // not given to every profile.
    for (const Case& c : cases) {
        Compiled r = compile(c.source, c.profile);
        ASSERT_TRUE(r.ok) << c.profile << ": " << r.result.messages;
        EXPECT_EQ(r.result.code[0], c.version) << c.profile;
        EXPECT_EQ(r.table.version, c.version) << c.profile;
        EXPECT_EQ(r.table.target, c.target) << c.profile;
    }
}

}  // namespace
