// Shaders in the shapes real projects write them — video-player filters, effect files,
// engine code — compiled, run in the reference interpreter on a few inputs, and compared with
// the value worked out here from what the language says; then the verdicts on near misses.
#include <algorithm>
#include <cmath>
#include <functional>

#include "hlsl_test_util.h"
#include "realistic_shaders.h"

namespace {

using namespace realistic_shaders;

using namespace hlsl_test;

// These operators work on four lanes, w included, even where a test treats the value as a
// three-component vector. A point with w 1 taken from a light with w 0 therefore leaves -1 in w.
// That is harmless as long as the result goes through dot3 or norm3, which ignore w, but a value
// compared in four lanes needs its w set explicitly.
F4 operator+(F4 a, F4 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}; }
F4 operator-(F4 a, F4 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]}; }
F4 operator*(F4 a, float k) { return {a[0] * k, a[1] * k, a[2] * k, a[3] * k}; }
F4 operator*(F4 a, F4 b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]}; }
// The order matters for NaN: fmax returns its other argument when one is NaN, so a NaN comes out
// as 0 and then passes through fmin unchanged. Values below 0 give 0 and values above 1 give 1.
float sat(float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); }
F4 sat(F4 a) { return {sat(a[0]), sat(a[1]), sat(a[2]), sat(a[3])}; }
// The fourth lane takes no part, so callers may leave anything in w. The same function gives
// lengths, as sqrt(dot3(a, a)), and weighted sums such as luma.
float dot3(F4 a, F4 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Divides by the length without a guard, so a zero vector gives NaN in the first three lanes; the
// tests pass only non-zero vectors. The result has w 0 whatever came in, which lets unit vectors
// be added and subtracted without disturbing the fourth lane.
F4 norm3(F4 a) {
    float l = std::sqrt(dot3(a, a));
    return {a[0] / l, a[1] / l, a[2] / l, 0};
}
// Built on floor, so the result is not negative for negative input: frac(-1.7) is -1.7 + 2 = 0.3.
// This differs from std::fmod, which keeps the sign of its first argument, and the snippets check
// both functions on the same negative uniform.
float frac(float x) { return x - std::floor(x); }
float luma(F4 c) { return dot3(c, {0.299f, 0.587f, 0.114f, 0}); }

// The texture every sampler reads: smooth but not linear, so filters that difference their
// neighbours see something, and each sampler distinct.
F4 texel(uint32_t s, float x, float y, float z = 0) {
    // At (0.4, 0.6) texture 0 gives (0.16, 0.28, 0.44, 1) and texture 1 gives (0.26, 0.28, 0.54,
    // 0.9). Green does not depend on s, so a mix-up of samplers shows in red, blue and alpha but
    // not there. Coordinates are neither wrapped nor clamped, so reads outside 0 to 1 still give
    // distinct values, which the expected results rely on.
    return {x * x + 0.1f * s, 0.5f * y * y + 0.25f * x, x * y + 0.2f + 0.1f * z, 1 - 0.1f * s};
}

// Makes the default reader, where the sampler register itself is the texture number. The texture
// type and the last argument are ignored, so 2D, cube and volume reads share one formula. The
// third coordinate goes to texel as well: a value left in z of a 2D read would raise blue by a
// tenth of it.
sm2::SamplerFn sampler() {
    return [](uint32_t s, sm2::TextureType, const sm2::Vec4& c, float) {
        F4 t = texel(s, c[0], c[1], c[2]);
        return sm2::Vec4{t[0], t[1], t[2], t[3]};
    };
}

// Sets a uniform by name in whichever register set the table puts it.
void uniform(sm2::Inputs& in, const sm2::ConstantTable& t, const std::string& name, const std::vector<float>& v) {
    // A name missing from the table is skipped silently. run_snippets depends on this, since it
    // offers one fixed list of uniforms to snippets that each use a few of them. run_shaders
    // checks for the name beforehand, because there a missing name means the row is wrong.
    const sm2::ConstantInfo* c = find(t, name);
    if (!c) return;
    if (c->set == sm2::RegisterSet::Bool) {
        // Bools take one register each, and anything other than zero counts as true, so {1, 0, 1}
        // sets true, false, true in consecutive registers. The bound of 16 stops a long list from
        // writing past the end of the bool registers.
        for (size_t i = 0; i < v.size() && c->index + i < 16; ++i) in.b[c->index + i] = v[i] != 0;
    } else if (c->set == sm2::RegisterSet::Int4) {
        // Packs four values to a register: value 5 goes to component 1 of the register after the
        // first. The cast drops any fraction, so ints can travel through the tests as floats.
        for (size_t i = 0; i < v.size(); ++i) in.i[c->index + i / 4][i % 4] = int32_t(v[i]);
    } else {
        set(in, t, name, v);
    }
}

// One value to upload before the shader runs. The numbers are a flat list whatever the type:
// matrices are given in logical rows, and ints and bools as floats, which the uniform function
// converts to suit the register set found in the table.
struct Uniform {
    const char* name;
    std::vector<float> value;
};

// Names the one output a row compares. A row checks a single output, so a shader with several is
// listed several times with the same inputs and a different value here.
enum class Out { Color0, Pos, T0, T1, T2, D0, Fog, Color1, Depth, Killed };

// Brings each output to four lanes so that one comparison serves them all. Scalars go in x with
// zeros after them, and a row's wanted value must be laid out the same way.
F4 output(const sm2::Outputs& o, Out which) {
    switch (which) {
    case Out::Color0: return f4(o.color[0]);
    case Out::Pos: return f4(o.pos);
    case Out::T0: return f4(o.t[0]);
    case Out::T1: return f4(o.t[1]);
    case Out::T2: return f4(o.t[2]);
    case Out::D0: return f4(o.d[0]);
    case Out::Fog: return {o.fog[0], 0, 0, 0};
    case Out::Color1: return f4(o.color[1]);
    // Puts the written flag beside the value, so a row can tell a depth that was written from one
    // that was merely left in place. The depth row wants {0.3, 1, 0, 0}: value 0.3, flag set.
    case Out::Depth: return {o.depth, float(o.depth_written), 0, 0};
    case Out::Killed: return {float(o.killed), 0, 0, 0};
    }
    // The switch has a case for each enumerator, so this is reached only by a value outside the
    // enum. It returns four zeros and gives the function a return on that path.
    return {};
}

// One row: a shader, what to feed it and the value wanted back. Rows are filled in by position, so
// to reach textures a row must also spell out tol and mask, as the effect pixel shader does with
// 2e-4f and 0xf. The strings are plain pointers, so their storage has to outlive the call to
// run_shaders.
struct Shader {
    const char* name;
    const char* source;
    const char* profile;
    const char* entry;
    std::vector<Uniform> uniforms;
    std::vector<std::pair<int, F4>> inputs;  // v# in vs_2_0 and for colours in ps_2_0 (0-1), t# as 100 + #
    Out out;
    F4 want;
    float tol = 1e-4f;
    // Bit i stands for component i: 0x7 compares x, y and z, 0x3 only x and y, and 0x1 only x. It
    // is narrowed on texture-coordinate and fog outputs where the row makes no statement about the
    // remaining lanes.
    unsigned mask = 0xf;                                          // the components compared
    std::vector<std::pair<const char*, uint32_t>> textures = {};  // sampler name -> texture; else its register
};

// Takes each row from source text to verdict: compile, look up registers in the constant table,
// fill uniforms and inputs, interpret, then compare one output. Rows share nothing, because the
// shader is compiled again and the inputs are built afresh each time, so their order has no effect
// on the results.
void run_shaders(const std::vector<Shader>& shaders) {
    for (const Shader& s : shaders) {
        SCOPED_TRACE(s.name);
        Compiled k = compile(s.source, s.profile, {}, s.entry);
        EXPECT_TRUE(k.ok) << k.result.messages;
        // The expectation above does not stop the test, so the row has to be left by hand: a
        // failed compile has no program to run. The remaining rows still get their turn.
        if (!k.ok) continue;
        sm2::Inputs in;
        in.sample = sampler();
        if (!s.textures.empty()) {
            // Registers that no name claims are given texture 99. A read through one of them comes
            // back with red raised by 9.9 and alpha at -8.9, far outside the tolerance, so a
            // sampler missing from the row's list shows up as a mismatch instead of passing by
            // chance.
            std::vector<uint32_t> bound(16, 99);
            for (const auto& [name, id] : s.textures) {
                // Textures are tied to sampler names here, so the row does not depend on which
                // registers the compiler picks. The table supplies the register, and bound then
                // translates it back to the texture number when the shader reads.
                const sm2::ConstantInfo* c = find(k.table, name);
                EXPECT_TRUE(c != nullptr) << name;
                // The test on c keeps a name that was not found, already reported above, from
                // being dereferenced. For an array of samplers the numbers run on: with layers
                // bound to 2, its second element reads texture 3, which is the texture the
                // expected colour in that row uses.
                for (unsigned e = 0; c && e < c->count; ++e)
                    bound[c->index + e] = id + e;  // an array's elements in turn
            }
            // The vector is captured by value because the function stays in the inputs until the
            // shader runs, after this block and its local vector are gone. A reference would
            // dangle by then.
            in.sample = [bound](uint32_t r, sm2::TextureType, const sm2::Vec4& c, float) {
                F4 t = texel(bound[r], c[0], c[1], c[2]);
                return sm2::Vec4{t[0], t[1], t[2], t[3]};
            };
        }
        for (const Uniform& u : s.uniforms) {
            // Needed because the next call ignores unknown names. Without it a misspelt uniform,
            // or one the compiler dropped, would leave its register unset and appear only as a
            // puzzling wrong result.
            EXPECT_TRUE(find(k.table, u.name) != nullptr) << u.name << " not in the table";
            uniform(in, k.table, u.name, u.value);
        }
        for (const auto& [reg, v] : s.inputs) {
            // Decodes the register number of the row: 101 means t1, while 0 means v0. One list can
            // so carry colours and texture coordinates of a pixel shader side by side.
            sm2::Vec4& r = reg >= 100 ? in.t[reg - 100] : in.v[reg];
            for (int i = 0; i < 4; ++i) r[i] = v[i];
        }
        sm2::Outputs o = run(k, in);
        F4 got = output(o, s.out), want = s.want;
        // Lanes outside the mask are zeroed on both sides, so they compare equal whatever the
        // shader left in them, and near4 needs no knowledge of the mask.
        for (int i = 0; i < 4; ++i)
            if (!(s.mask & (1u << i))) got[i] = want[i] = 0;
        EXPECT_TRUE(near4(got, want, s.tol)) << listing(k);
    }
}

// ---------------------------------------------------------------------------------------
// Video-player pixel filters.

F4 hable(F4 x) {
    // The curve passes through the origin: at x = 0 the fraction is D * E / (D * F), that is E /
    // F, which the last term takes away again. It is applied to four lanes, though the caller uses
    // three and sets alpha itself.
    const float A = 0.15f, B = 0.50f, C = 0.10f, D = 0.20f, E = 0.02f, F = 0.30f;
    F4 r;
    for (int i = 0; i < 4; ++i) r[i] = ((x[i] * (A * x[i] + C * B) + D * E) / (x[i] * (A * x[i] + B) + D * F)) - E / F;
    return r;
}

// Works out each filter's result on the host first, in a block of its own, and then hands the
// results to run_shaders in one table. The constants in a block, such as pixel steps and
// strengths, are repeated as uniforms in the matching row, so the two must be changed together.
TEST(Realistic, VideoFilters) {
    const float tx = 0.4f, ty = 0.6f;
    F4 sharpen;
    {
        float px = 0.1f, py = 0.05f, k = 2.5f;
        F4 c = texel(0, tx, ty);
        F4 n = texel(0, tx, ty - py) + texel(0, tx, ty + py) + texel(0, tx - px, ty) + texel(0, tx + px, ty);
        // Adds k times the difference between the centre and its four neighbours. In red the
        // neighbours sum to 0.66 against 4 * 0.16 = 0.64, so the result is 0.16 - 0.02 * 2.5 =
        // 0.11. Alpha is 1 at all five points, the difference is 0, and it stays 1.
        sharpen = sat(c + (c * 4 - n) * k);
    }
    F4 yuv2rgb;
    {
        // Luma comes from red of texture 0, and the two chroma values from red and green of
        // texture 1. At this point they are about 0.097, -0.24 and -0.22 after the offsets. The
        // red that follows is about -0.238, and it is left unclamped, so a shader that saturated
        // its result would not match.
        F4 yuv{texel(0, tx, ty)[0] - 16.0f / 255, texel(1, tx, ty)[0] - 0.5f, texel(1, tx, ty)[1] - 0.5f, 0};
        const float m[3][3] = {{1.164f, 0, 1.596f}, {1.164f, -0.392f, -0.813f}, {1.164f, 2.017f, 0}};
        for (int i = 0; i < 3; ++i) yuv2rgb[i] = m[i][0] * yuv[0] + m[i][1] * yuv[1] + m[i][2] * yuv[2];
        yuv2rgb[3] = 1;
    }
    const F4 col{0.2f, 0.05f, 0.9f, 0.7f};
    const float r2y[9] = {0.299f, -0.169f, 0.5f, 0.587f, -0.331f, -0.419f, 0.114f, 0.5f, -0.081f};
    F4 rgb2yuv{};
    // A row vector times the matrix: each group of three in r2y holds the share of one input
    // channel in the three outputs. For j = 0 this is 0.2 * 0.299 + 0.05 * 0.587 + 0.9 * 0.114 +
    // 0.0625 = 0.254. Reading the nine numbers the other way round would give a different result,
    // since the matrix is not symmetric.
    for (int j = 0; j < 3; ++j)
        rgb2yuv[j] = col[0] * r2y[j] + col[1] * r2y[3 + j] + col[2] * r2y[6 + j] + (j ? 0.5f : 0.0625f);
    rgb2yuv[3] = col[3];
    const float cm[12] = {1.1f, 0.1f, -0.2f, 0.05f, 0.9f, 0.3f, -0.1f, 0.2f, 1.2f, 0.01f, 0.02f, -0.03f};
    F4 rowmajor{};
    // The twelve numbers are four rows of three: one for each colour channel and a last one that
    // is added as an offset. Red becomes 0.2 * 1.1 + 0.05 * 0.05 - 0.9 * 0.1 + 0.01 = 0.1425.
    for (int j = 0; j < 3; ++j) rowmajor[j] = col[0] * cm[j] + col[1] * cm[3 + j] + col[2] * cm[6 + j] + cm[9 + j];
    rowmajor[3] = col[3];
    F4 levels;
    // Clamping comes before the power, since a negative base with a fractional exponent gives NaN.
    // The input covers that case: green is 0.05, below the black level of 0.0627, so it clamps to
    // 0 and stays 0.
    for (int i = 0; i < 3; ++i) levels[i] = std::pow(sat((col[i] - 0.0627f) / (0.92f - 0.0627f)), 1 / 2.2f);
    levels[3] = col[3];
    const float dx = 0.01f, dy = 0.02f;
    // The large factor magnifies any error in the sine: 1e-7 there moves n by about 0.004.
    // Dividing by 255 afterwards brings that down to about 2e-5 in the result. The sine's argument
    // is about 1.69, close to its peak, where small errors in the argument have little effect.
    float n = frac(std::sin(dx * 12.9898f + dy * 78.233f) * 43758.5453f);
    F4 dither = texel(0, dx, dy) + F4{1, 1, 1, 1} * ((n - 0.5f) / 255);
    F4 deband;
    {
        float p = 0.05f, th = 0.003f;
        F4 c = texel(0, tx, ty);
        F4 avg = (texel(0, tx + p, ty + p) + texel(0, tx - p, ty + p) + texel(0, tx + p, ty - p) +
                  texel(0, tx - p, ty - p)) *
                 0.25f;
        // The choice is made for each component by itself. For red, x * x averaged over the four
        // corners is higher than the centre by p * p = 0.0025, under the threshold of 0.003, so
        // red becomes 0.1625. In blue the corner offsets cancel and the average equals the centre.
        for (int i = 0; i < 4; ++i) deband[i] = std::fabs(avg[i] - c[i]) < th ? avg[i] : c[i];
    }
    F4 sobel;
    {
        float gx = 0, gy = 0, e = 0.05f;
        const float kx[9] = {-1, 0, 1, -2, 0, 2, -1, 0, 1}, ky[9] = {-1, -2, -1, 0, 0, 0, 1, 2, 1};
        // Walks the 3x3 neighbourhood row by row: i % 3 - 1 is the step in x and i / 3 - 1 the
        // step in y, so i = 5 is the right-hand neighbour with weight 2 in kx. For this texture gx
        // comes to about 0.182 and gy to 0.159, which makes the magnitude about 0.24.
        for (int i = 0; i < 9; ++i) {
            float l = luma(texel(0, tx + (i % 3 - 1) * e, ty + (i / 3 - 1) * e));
            gx += kx[i] * l;
            gy += ky[i] * l;
        }
        float g = std::sqrt(gx * gx + gy * gy);
        sobel = {g, g, g, 1};
    }
    F4 chroma;
    {
        float w = 8, ctx = 0.43f, cty = 0.3f;
        float y = texel(0, tx, ty)[0];
        // Rebuilds linear filtering between chroma texels by hand. The half subtracted moves from
        // texel edges to texel centres: 0.43 * 8 - 0.5 = 2.94, so the left texel is number 2 with
        // its centre at 2.5 / 8 = 0.3125, and the right one weighs 0.94.
        float pos = ctx * w - 0.5f, f = frac(pos);
        float bx = (std::floor(pos) + 0.5f) / w;
        F4 c0 = texel(1, bx, cty), c1 = texel(1, bx + 1 / w, cty);
        float u = c0[0] + (c1[0] - c0[0]) * f - 0.5f, v = c0[1] + (c1[1] - c0[1]) * f - 0.5f;
        chroma = {y + 1.402f * v, y - 0.344136f * u - 0.714136f * v, y + 1.772f * u, 1};
    }
    F4 tone;
    {
        // The curve is divided by its own value at 11.2, so an exposed input of 11.2 would come
        // out as exactly 1. The factor 2 is the exposure and has to equal the uniform in the row.
        F4 h = hable(col * 2.0f), w = hable({11.2f, 11.2f, 11.2f, 11.2f});
        for (int i = 0; i < 3; ++i) tone[i] = std::pow(h[i] / w[i], 1 / 2.2f);
        tone[3] = 1;
    }
    F4 bilateral;
    {
        float e = 0.1f, sg = 0.2f;
        F4 c = texel(0, tx, ty), sum = c;
        float ws = 1;
        // Stepping by 2 visits -1 and 1 and leaves out 0, since the centre is already in the sum
        // with weight 1. Counting it again would pull the result towards the centre.
        for (int i = -1; i <= 1; i += 2) {
            F4 s = texel(0, tx + i * e, ty);
            F4 d = s - c;
            float dd = dot3(d, d);
            // The weight falls with the difference in colour, not in position, and dot3 keeps
            // alpha out of that difference. For the right-hand neighbour the squared difference is
            // 0.0123, and exp(-0.0123 / 0.08) gives a weight of about 0.857. Dividing by the sum
            // of weights at the end keeps a flat area unchanged.
            float w = std::exp(-dd / (2 * sg * sg));
            sum = sum + s * w;
            ws += w;
        }
        bilateral = sum * (1 / ws);
    }
    run_shaders({
        {"sharpen",
         kSharpen,
         "ps_2_0",
         "main",
         {{"pixel", {0.1f, 0.05f}}, {"amount", {2.5f}}},
         {{100, {tx, ty, 0, 0}}},
         Out::Color0,
         sharpen},
        {"YCbCr to RGB through a static matrix",
         kYuvToRgb,
         "ps_2_0",
         "main",
         {},
         {{100, {tx, ty, 0, 0}}},
         Out::Color0,
         yuv2rgb},
        {"RGB to YCbCr through a uniform matrix",
         kRgbToYuv,
         "ps_2_0",
         "main",
         {{"rgb2yuv", std::vector<float>(r2y, r2y + 9)}, {"offset", {0.0625f, 0.5f, 0.5f}}},
         {{0, col}},
         Out::Color0,
         rgb2yuv},
        {"row-major colour matrix",
         kRowMajorColour,
         "ps_2_0",
         "main",
         {{"colorMatrix", std::vector<float>(cm, cm + 12)}},
         {{0, col}},
         Out::Color0,
         rowmajor},
        {"levels and gamma",
         kLevels,
         "ps_2_0",
         "main",
         {{"black", {0.0627f}}, {"white", {0.92f}}, {"gamma", {2.2f}}},
         {{0, col}},
         Out::Color0,
         levels,
         2e-4f},
        {"dither noise", kDither, "ps_2_0", "main", {}, {{100, {dx, dy, 0, 0}}}, Out::Color0, dither, 1e-4f},
        {"deband",
         kDeband,
         "ps_2_0",
         "main",
         {{"pixel", {0.05f, 0.05f}}, {"threshold", {0.003f}}},
         {{100, {tx, ty, 0, 0}}},
         Out::Color0,
         deband},
        {"sobel", kSobel, "ps_2_0", "main", {{"texel", {0.05f, 0.05f}}}, {{100, {tx, ty, 0, 0}}}, Out::Color0, sobel},
        {"chroma upsampling",
         kChromaUpsample,
         "ps_2_0",
         "main",
         {{"chromaWidth", {8}}},
         {{100, {tx, ty, 0, 0}}, {101, {0.43f, 0.3f, 0, 0}}},
         Out::Color0,
         chroma},
        {"filmic tone curve", kHable, "ps_2_0", "main", {{"exposure", {2}}}, {{0, col}}, Out::Color0, tone, 2e-4f},
        {"bilateral denoise",
         kBilateral,
         "ps_2_0",
         "main",
         {{"texel", {0.1f, 0.1f}}, {"sigma", {0.2f}}},
         {{100, {tx, ty, 0, 0}}},
         Out::Color0,
         bilateral,
         2e-4f},
    });
}

// ---------------------------------------------------------------------------------------
// Effect files and the vertex work of engines.

// logical rows; row vector times matrix
F4 vmul(F4 v, const float* m, int rows, int cols) {
    // Must start at zero, because the loop accumulates and lanes beyond cols are never written.
    // The two sizes choose the meaning: four rows transform a point, translation included, while
    // three rows leave the last row out and so transform a direction. With cols 3, as for the
    // bones, w stays 0 and the caller has to supply it.
    F4 r{};
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) r[j] += v[i] * m[i * cols + j];
    return r;
}
// The order of the arguments sets the direction: swapping them negates the result. w is 0, so the
// product counts as a direction in later sums.
F4 cross3(F4 a, F4 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0}; }

// Checks vertex and pixel work separately. The light and eye vectors worked out for the vertex
// shader are also fed to the pixel shader as its inputs, so a fault in one stage does not show up
// as a failure of the other.
TEST(Realistic, EffectsAndVertexWork) {
    // The third row has 1 in its last column, so w of the result depends on z: for pos it is 1.5 +
    // 4 = 5.5. A position that came out with w still 1 would have used the matrix the wrong way
    // round.
    const float wvp[16] = {1.2f, 0, 0, 0, 0, 1.5f, 0.1f, 0, 0.2f, 0, 1.01f, 1, 0.5f, -0.25f, 3, 4};
    const float world[16] = {0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const F4 pos{0.5f, -0.25f, 1.5f, 1}, normal{0.2f, 0.9f, -0.3f, 0}, tangent{1, 0.1f, 0.2f, 0}, uv{0.3f, 0.7f, 0, 0};
    const F4 light{4, 5, -6, 0}, eye{0, 1, -8, 0};
    F4 nm_pos = vmul(pos, wvp, 4, 4), nm_l, nm_v;
    {
        F4 wp = vmul(pos, world, 4, 4);
        // Normal and tangent go through three rows, so the translation (1, 2, 3) does not bend
        // them. The tangent is not made perpendicular to the normal; their dot product before
        // scaling is 0.23. B is therefore slightly shorter than 1, and the wanted values hold for
        // a shader that uses the basis just as it is.
        F4 N = norm3(vmul(normal, world, 3, 4)), T = norm3(vmul(tangent, world, 3, 4)), B = cross3(N, T);
        F4 l = light - wp, v = eye - wp;
        // Dotting with T, B and N turns the world-space vector into tangent space, with N giving
        // z. The vectors are left unnormalised, since the pixel stage scales them itself, and w is
        // a mere filler that mask 0x7 keeps out of the comparison.
        nm_l = {dot3(T, l), dot3(B, l), dot3(N, l), 0};
        nm_v = {dot3(T, v), dot3(B, v), dot3(N, v), 0};
    }
    F4 nm_colour;
    {
        F4 tn = texel(1, uv[0], uv[1]);
        // The texture holds components from 0 to 1, and doubling less one spreads them over -1 to
        // 1. The decoded vector is not of unit length, so it is normalised before any dot product
        // uses it.
        F4 N = norm3(tn * 2 - F4{1, 1, 1, 1});
        F4 L = norm3(nm_l), V = norm3(nm_v), H = norm3(L + V);
        F4 albedo = texel(0, uv[0], uv[1]);
        float diff = sat(dot3(N, L)), spec = std::pow(sat(dot3(N, H)), 8.0f);
        // The specular term is added to alpha as well as to the colour, and alpha also takes the
        // ambient and diffuse shares, so the row compares four lanes of one and the same formula.
        nm_colour = albedo * 0.2f + albedo * diff + F4{spec, spec, spec, spec};
    }
    // The bones: 0 the identity, 2 and 5 turned and moved, 3 a scale.
    std::vector<float> bones(26 * 12, 0);
    // A bone is four rows of three numbers, twelve in all, with the translation in the last row.
    // Bones not set here stay zero, so a wrong index would add nothing to the weighted sum and the
    // vertex would land visibly elsewhere.
    auto bone = [&](int b, std::vector<float> m) { std::copy(m.begin(), m.end(), bones.begin() + b * 12); };
    bone(0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    bone(2, {0, 1, 0, -1, 0, 0, 0, 0, 1, 0.5f, 0.25f, 0});
    bone(5, {0.8f, 0, -0.6f, 0, 1, 0, 0.6f, 0, 0.8f, -1, 0, 2});
    bone(3, {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 1, 0});
    const float vp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 1, 0, 0, -0.5f, 0};
    // The fourth weight of 0.9 must not be used. The last bone gets what the first three leave
    // over, 1 - 0.5 - 0.3 - 0.15 = 0.05, so a shader that read the fourth weight would miss the
    // wanted position.
    const F4 weights{0.5f, 0.3f, 0.15f, 0.9f}, ldir{0, -1, 0, 0};
    const int idx[4] = {5, 2, 0, 3};  // the colour channels hold them as z, y, x, w
    F4 skin_pos, skin_col;
    {
        F4 p{}, n{};
        float last = 1;
        // The remainder shrinks after each of the first three bones and is read at the fourth, so
        // the subtraction has to follow the use of the weight in the same pass. The four weights
        // then sum to 1, and the translations are blended in full measure.
        for (int b = 0; b < 4; ++b) {
            float w = b < 3 ? weights[b] : last;
            p = p + vmul(pos, &bones[idx[b] * 12], 4, 3) * w;
            n = n + vmul(normal, &bones[idx[b] * 12], 3, 3) * w;
            if (b < 3) last -= weights[b];
        }
        // The bones have three columns and leave w at 0. Without this line the last row of vp,
        // which moves z by -0.5, would drop out of the product.
        p[3] = 1;
        skin_pos = vmul(p, vp, 4, 4);
        F4 nn = norm3(n);
        // Maps the unit normal from -1 to 1 into 0 to 1 so that it can leave through a colour
        // output. Alpha holds the diffuse term; ldir points away from the light, hence the minus
        // sign before clamping.
        skin_col = {nn[0] * 0.5f + 0.5f, nn[1] * 0.5f + 0.5f, nn[2] * 0.5f + 0.5f, sat(-dot3(nn, ldir))};
    }
    const float wv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, -1, 10, 1};
    const float proj[16] = {1.5f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.1f, 1, 0, 0, -0.1f, 0};
    const F4 fcol{0.9f, 0.5f, 0.25f, 1};
    F4 fog_pos, fog_col, fog;
    {
        F4 v = vmul(pos, wv, 4, 4);
        fog_pos = vmul(v, proj, 4, 4);
        float d = std::sqrt(dot3(v, v));
        // In view space the vertex is at (2.5, -1.25, 11.5), about 11.83 from the eye, so the
        // factor is (30 - 11.83) / 25 = 0.727. It is 1 at distance 5 and nearer, and 0 at 30 and
        // beyond.
        fog = {sat((30 - d) / (30 - 5)), 0, 0, 0};
        // 1.442695 is 1 / ln 2, which turns a power of two into a power of e: the factor equals
        // exp(-0.05 * d), about 0.553 here. Alpha is scaled together with the colour.
        fog_col = fcol * std::exp2(-0.05f * d * 1.442695f);
    }
    const F4 lp{0.8f, 1.2f, 1.5f, 2}, scol{0.8f, 0.6f, 0.4f, 1};
    F4 shadow;
    {
        // Dividing by w gives the point (0.4, 0.6) with depth 0.75, from which the bias takes
        // 0.002. The four reads of texture 1 give a red of 0.26 or about 0.376, both below 0.748,
        // so lit stays 0 and the wanted colour is zero in four lanes.
        float u = lp[0] / lp[3], v = lp[1] / lp[3], depth = lp[2] / lp[3] - 0.002f, e = 0.125f, lit = 0;
        for (int i = 0; i < 4; ++i) lit += texel(1, u + (i % 2) * e, v + (i / 2) * e)[0] >= depth ? 1 : 0;
        shadow = scol * (lit * 0.25f);
    }
    const F4 en{0.3f, 0.8f, -0.5f, 0}, ewp{1, 0.5f, 2, 0}, eeye{0, 2, -3, 0};
    F4 fresnel;
    {
        F4 N = norm3(en), V = norm3(eeye - ewp);
        float dn = dot3(N, V);
        // Mirrors the direction to the eye about the normal. V points away from the surface, so
        // the usual reflection formula appears with its signs turned round. N has to be of unit
        // length for this to hold.
        F4 R = N * (2 * dn) - V;
        // 0.96 is 1 - 0.04, so the factor runs from 0.04 when looking straight on to 1 at a
        // grazing angle. The dot product is about 0.646 here, which makes it about 0.045. Clamping
        // keeps a surface facing away from pushing the factor above 1.
        float f = 0.04f + 0.96f * std::pow(1 - sat(dn), 5.0f);
        F4 e = texel(0, R[0], R[1], R[2]);
        fresnel = {e[0] * f, e[1] * f, e[2] * f, f};
    }
    std::vector<Uniform> fx_uniforms = {{"WorldViewProj", std::vector<float>(wvp, wvp + 16)},
                                        {"World", std::vector<float>(world, world + 16)},
                                        {"LightPos", {light[0], light[1], light[2]}},
                                        {"EyePos", {eye[0], eye[1], eye[2]}}};
    std::vector<std::pair<int, F4>> fx_in = {{0, pos}, {1, normal}, {2, tangent}, {3, uv}};
    run_shaders({
        {"effect vertex shader position", kNormalMapFx, "vs_2_0", "VS_Main", fx_uniforms, fx_in, Out::Pos, nm_pos},
        {"effect vertex shader tangent-space light", kNormalMapFx, "vs_2_0", "VS_Main", fx_uniforms, fx_in, Out::T1,
         nm_l, 1e-4f, 0x7},
        {"effect vertex shader tangent-space eye", kNormalMapFx, "vs_2_0", "VS_Main", fx_uniforms, fx_in, Out::T2, nm_v,
         1e-4f, 0x7},
        {"effect pixel shader",
         kNormalMapFx,
         "ps_2_0",
         "PS_Main",
         {{"AmbientColor", {0.2f, 0.2f, 0.2f, 0.2f}}, {"SpecPower", {8}}},
         {{100, uv}, {101, nm_l}, {102, nm_v}},
         Out::Color0,
         nm_colour,
         2e-4f,
         0xf,
         {{"DiffuseSampler", 0}, {"NormalSampler", 1}}},
        {"skinning position",
         kSkinning,
         "vs_2_0",
         "main",
         {{"Bones", bones}, {"ViewProj", std::vector<float>(vp, vp + 16)}, {"LightDir", {0, -1, 0}}},
         {{0, pos}, {1, weights}, {2, {0 / 255.0f, 2 / 255.0f, 5 / 255.0f, 3 / 255.0f}}, {3, normal}},
         Out::Pos,
         skin_pos},
        {"skinning normal",
         kSkinning,
         "vs_2_0",
         "main",
         {{"Bones", bones}, {"ViewProj", std::vector<float>(vp, vp + 16)}, {"LightDir", {0, -1, 0}}},
         {{0, pos}, {1, weights}, {2, {0 / 255.0f, 2 / 255.0f, 5 / 255.0f, 3 / 255.0f}}, {3, normal}},
         Out::D0,
         skin_col},
        {"skinning with int4 and float indices",
         kSkinningInt,
         "vs_2_0",
         "main",
         {{"Bones", bones}},
         {{0, pos}, {1, weights}, {2, {5, 2, 0, 3}}, {3, {0, 0, 3, 0}}},
         Out::Pos,
         vmul(pos, &bones[5 * 12], 4, 3) * weights[0] + vmul(pos, &bones[2 * 12], 4, 3) * weights[1] +
             vmul(pos, &bones[3 * 12], 4, 3) * weights[2] + F4{0, 0, 0, 1}},
        {"fog position",
         kFogVs,
         "vs_2_0",
         "main",
         {{"WorldView", std::vector<float>(wv, wv + 16)},
          {"Proj", std::vector<float>(proj, proj + 16)},
          {"FogDensity", {0.05f}},
          {"FogRange", {5, 30}}},
         {{0, pos}, {1, fcol}},
         Out::Pos,
         fog_pos},
        {"fog factor",
         kFogVs,
         "vs_2_0",
         "main",
         {{"WorldView", std::vector<float>(wv, wv + 16)},
          {"Proj", std::vector<float>(proj, proj + 16)},
          {"FogDensity", {0.05f}},
          {"FogRange", {5, 30}}},
         {{0, pos}, {1, fcol}},
         Out::Fog,
         fog,
         1e-4f,
         0x1},
        {"fogged colour",
         kFogVs,
         "vs_2_0",
         "main",
         {{"WorldView", std::vector<float>(wv, wv + 16)},
          {"Proj", std::vector<float>(proj, proj + 16)},
          {"FogDensity", {0.05f}},
          {"FogRange", {5, 30}}},
         {{0, pos}, {1, fcol}},
         Out::D0,
         fog_col},
        {"shadow map PCF",
         kShadowPcf,
         "ps_2_0",
         "main",
         {{"ShadowTexel", {0.125f, 0.125f}}, {"Bias", {0.002f}}},
         {{101, lp}, {0, scol}},
         Out::Color0,
         shadow},
        {"fresnel environment",
         kFresnelEnv,
         "ps_2_0",
         "main",
         {{"EyePos", {eeye[0], eeye[1], eeye[2]}}, {"FresnelPower", {5}}, {"R0", {0.04f}}},
         {{100, en}, {101, ewp}},
         Out::Color0,
         fresnel,
         2e-4f},
    });
}

// ---------------------------------------------------------------------------------------
// Engine-style code, in both profiles.

const F4 EA{0.5f, -1.25f, 2.0f, 3.0f};
const F4 EB{1.5f, 0.25f, -0.75f, 2.0f};
// 0.3 as a float lies slightly above 0.3, so s * 10 does not fall below 3 and truncates to 3; many
// snippets build a run-time index from it. -1.7 tells truncation from rounding down: as an int it
// is -1, while floor would give -2.
const float ES = 0.3f, ENEG = -1.7f;
// An odd negative number over an even one separates the two kinds of division: -7 / 2 is -3 with a
// remainder of -1 when truncating, but would be -4 with a remainder of 1 when rounding down.
const int EN = -7, ED = 2;
// Not symmetric, so swapping rows and columns, or the order of a product, changes the result. As a
// row vector product with EA the first component is 9.25, as a column vector product it is 16.
const float EM[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5f, -1, 0.5f, 2, 1};
const float EM3[9] = {2, 0, 1, 1, 3, 2, 1, 1, 1};
// lights[i]: pos, colour and range each in a register of their own
const float ELIGHT[2][3][4] = {{{1, 2, 3, 0}, {1, 0.5f, 0.25f, 0}, {10, 0, 0, 0}},
                               {{-2, 0, 1, 0}, {0, 1, 0, 0}, {4, 0, 0, 0}}};

// A piece of code run as both a vertex and a pixel shader, with one wanted value for the two. The
// body may use the uniforms that run_snippets fills in; anything that has to stand at file scope,
// such as functions, macros or statics, goes in helpers.
struct Snippet {
    const char* name;
    const char* helpers;
    const char* body;  // the entry's statements, ending in a return
    F4 want;
    float tol = 1e-4f;
};

// Wraps each snippet in an entry point, compiles it under both profiles, loads the same set of
// uniforms and compares the single output. The common text is put in front of each snippet's
// helpers, for declarations that a whole group shares.
void run_snippets(const std::vector<Snippet>& cases, const std::string& common = "") {
    for (const Snippet& c : cases)
        for (bool ps : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ps ? " (ps_2_0)" : " (vs_2_0)"));
            // The entry takes no parameters, so varying values reach a snippet through uniforms,
            // which the compiler cannot fold away. No newline is inserted between the common text
            // and the helpers, so helpers that begin with a directive bring a newline of their
            // own.
            std::string src = std::string(kEnginePrelude) + common + c.helpers +
                              "\nfloat4 main() : " + (ps ? "COLOR" : "POSITION") + " {\n" + c.body + "\n}\n";
            Compiled k = compile(src, ps ? "ps_2_0" : "vs_2_0");
            EXPECT_TRUE(k.ok) << k.result.messages;
            if (!k.ok) continue;
            sm2::Inputs in;
            // From here on each uniform is offered whether the snippet uses it or not, and names
            // absent from the table are passed over. A misspelt name would therefore go unnoticed
            // here and show only in the result.
            uniform(in, k.table, "a", {EA[0], EA[1], EA[2], EA[3]});
            uniform(in, k.table, "b", {EB[0], EB[1], EB[2], EB[3]});
            uniform(in, k.table, "s", {ES});
            uniform(in, k.table, "n", {float(EN)});
            uniform(in, k.table, "d", {float(ED)});
            uniform(in, k.table, "neg", {ENEG});
            uniform(in, k.table, "flag", {1});
            // m and rm get the same numbers in logical rows although they are declared with
            // different packing. The snippets expect the same products from both, so how the rows
            // are laid out in registers must follow the table and not the caller.
            uniform(in, k.table, "m", std::vector<float>(EM, EM + 16));
            uniform(in, k.table, "rm", std::vector<float>(EM, EM + 16));
            uniform(in, k.table, "m3", std::vector<float>(EM3, EM3 + 9));
            for (const char* name : {"pa", "pb", "pc"}) uniform(in, k.table, name, std::vector<float>(EM, EM + 16));
            uniform(in, k.table, "enabled", {1, 0, 1});
            uniform(in, k.table, "counts", {7, -3});
            // The array of structs is written straight into the c registers, three to a light. The
            // range of light 1 is thus at the start register plus 1 * 3 + 2 = 5. Adding a member
            // to the struct would change this stride, and the layout of ELIGHT with it.
            if (const sm2::ConstantInfo* l = find(k.table, "lights"))
                for (int e = 0; e < 2; ++e)
                    for (int r = 0; r < 3; ++r)
                        for (int i = 0; i < 4; ++i) in.c[l->index + e * 3 + r][i] = ELIGHT[e][r][i];
            sm2::Outputs out = run(k, in);
            EXPECT_TRUE(near4(f4(ps ? out.color[0] : out.pos), c.want, c.tol)) << listing(k);
        }
}

// Reads a flat matrix by row and column. The default suits the 4x4 EM; for EM3 the caller must
// pass 3, or the index would step over the wrong number of elements.
float mrow(const float* mm, int r, int c, int cols = 4) { return mm[r * cols + c]; }
float det3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}
// Expands along the first row: for each column j the loops gather the nine numbers outside row 0
// and column j, in row order, into sub. The signs alternate from plus at j = 0. For EM the terms
// cancel to 0, because its first three columns are evenly spaced, as in 1, 2, 3 and -1, 0.5, 2.
float det4(const float* x) {
    float r = 0;
    for (int j = 0; j < 4; ++j) {
        float sub[9];
        int k = 0;
        for (int row = 1; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                if (col != j) sub[k++] = x[row * 4 + col];
        r += (j % 2 ? -1 : 1) * x[j] * det3(sub[0], sub[1], sub[2], sub[3], sub[4], sub[5], sub[6], sub[7], sub[8]);
    }
    return r;
}

// Works out the two matrix products, the 3x3 product and the light sum by plain loops, then runs
// the snippets. Where a snippet adds two products it scales one by 10 or 100, so that swapping the
// two orders cannot give the same sum.
TEST(Realistic, EngineCode) {
    F4 mv{}, vm{};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) {
            // Sums along row i, the matrix times a column: the first component is 0.5 - 2.5 + 6 +
            // 12 = 16. The next line sums down column i, a row vector times the matrix: 0.5 - 6.25
            // + 18 - 3 = 9.25.
            mv[i] += mrow(EM, i, k) * EA[k];
            vm[i] += EA[k] * mrow(EM, k, i);
        }
    F4 m33v{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) m33v[i] += mrow(EM, i, k) * EA[k];
    F4 shade{};
    // Light 0 is about 3.44 away with a range of 10, so it counts with 0.656; light 1 is about
    // 2.97 away with a range of 4 and counts with 0.258. Green gets a share of both: 0.328 + 0.258
    // = 0.586. A light beyond its range clamps to 0 and adds nothing.
    for (int i = 0; i < 2; ++i) {
        F4 lp{ELIGHT[i][0][0], ELIGHT[i][0][1], ELIGHT[i][0][2], 0},
            lc{ELIGHT[i][1][0], ELIGHT[i][1][1], ELIGHT[i][1][2], 0};
        F4 dl = lp - EA;
        float dist = std::sqrt(dot3(dl, dl));
        float att = sat(1 - dist / ELIGHT[i][2][0]);
        shade = shade + lc * att;
    }
    // Some traces: the float loop adds 0, 0.25, 0.5 and 0.75 to reach 1.5. first_above(a, 1) stops
    // at 2.0 and returns 2. The smoothstep of 0.3 between 0.2 and 0.8 has t = 1/6. Swizzle
    // assignments need the right side read in full before anything is written, or the swap would
    // copy one value twice.
    run_snippets({
        // integers at run time
        {"int division truncates toward zero", "", "return float4(n / d, n % d, -n / d, n / -d);", {-3, -1, 3, 3}},
        {"int modulo of a negative divisor",
         "",
         "int k = -n; return float4(k % -d, k % d, (k - 8) % 3, 0);",
         {1, 1, -1, 0}},
        {"int from a negative float truncates",
         "",
         "int i = neg; int j = (int)(neg * 2); return float4(i, j, (int)-neg, (int)(s - 1));",
         {-1, -3, 1, 0}},
        {"int division before conversion",
         "",
         "float f = n / 4; float g = n / 4.0; return float4(f, g, 7 / 2, 7 / 2.0);",
         {-1, -1.75f, 3, 3.5f}},
        {"int uniform as a bool", "", "return n ? a : b;", EA},
        {"bool uniform in an if", "", "float4 r = b; if (flag) r = a; return r;", EA},
        {"float modulo and fmod of negatives",
         "",
         "return float4(-5.5 % 2, fmod(neg, 0.5), frac(neg), a.y % 0.5);",
         {std::fmod(-5.5f, 2.0f), std::fmod(ENEG, 0.5f), frac(ENEG), std::fmod(EA[1], 0.5f)}},
        {"sign and abs of ints",
         "",
         "int k = n; return float4(sign(k), abs(k), sign(-k) * 2, abs(k) / 2);",
         {-1, 7, 2, 3}},
        // swizzles that read what they write
        {"swap by swizzle", "", "float4 v = a; v.xy = v.yx; v.zw = v.wz; return v;", {EA[1], EA[0], EA[3], EA[2]}},
        {"rotate by swizzle", "", "float4 v = a; v.xyz = v.zxy; return v;", {EA[2], EA[0], EA[1], EA[3]}},
        {"compound on a permuted swizzle",
         "",
         "float4 v = a; v.wx += v.xw; return v;",
         {EA[0] + EA[3], EA[1], EA[2], EA[3] + EA[0]}},
        {"chained assignment",
         "",
         "float4 x, y; x = y = a * 2; y.x = 0; return x + y;",
         {EA[0] * 2, EA[1] * 4, EA[2] * 4, EA[3] * 4}},
        // functions
        {"out parameter aliasing an input",
         "void f(float4 v, out float4 o) { o = v.wzyx; o.x += v.x; }",
         "float4 v = a; f(v, v); return v;",
         {EA[3] + EA[0], EA[2], EA[1], EA[0]}},
        {"inout through a swizzle",
         "void twice(inout float2 v) { v = v * 2 + float2(1, 0); }",
         "float4 v = a; twice(v.wy); return v;",
         {EA[0], EA[1] * 2, EA[2], EA[3] * 2 + 1}},
        {"arrays pass by value",
         "float sum(float x[3]) { x[0] += 10; return x[0] + x[1] + x[2]; }",
         "float t[3] = { a.x, a.y, a.z }; float r = sum(t); return float4(r, t[0], t[1], t[2]);",
         {EA[0] + EA[1] + EA[2] + 10, EA[0], EA[1], EA[2]}},
        {"return from inside a loop",
         "float first_above(float4 v, float k) { for (int i = 0; i < 4; i++) if (v[i] > k) return i; return -1; }",
         "return float4(first_above(a, 1), first_above(b, 1.8), 0, 0);",
         {2, 3, 0, 0}},
        {"struct returned and copied",
         "struct S { float4 v; float k; }; S make(float4 x) { S r; r.v = x; r.k = x.w; return r; }",
         "S p = make(a); S q = p; q.v.x = 9; p.k += 1; return float4(p.v.x, q.v.x, p.k, q.k);",
         {EA[0], 9, EA[3] + 1, EA[3]}},
        {"macros",
         "",
         "return float4(LUMA(a), SQUARE(a.y + 1), SQUARE(s), 0);",
         {EA[0] * 0.2126f + EA[1] * 0.7152f + EA[2] * 0.0722f, (EA[1] + 1) * (EA[1] + 1), ES * ES, 0}},
        {"static globals are writable", "static float4 acc = 1; void add(float4 v) { acc += v; }",
         "add(a); add(b); return acc;", EA + EB + F4{1, 1, 1, 1}},
        {"loop with two counters",
         "",
         "float4 r = 0; for (int i = 0, j = 3; i < 4; i++, j--) r[i] = a[j]; return r;",
         {EA[3], EA[2], EA[1], EA[0]}},
        {"while over a float counter",
         "",
         "float t = 0; float r = 0; while (t < 1) { r += t; t += 0.25; } return r;",
         {1.5f, 1.5f, 1.5f, 1.5f}},
        // matrices
        {"column-major both orders", "", "return mul(m, a) + mul(a, m) * 10;", mv + vm * 10},
        {"row-major both orders", "", "return mul(rm, a) + mul(a, rm) * 10;", mv + vm * 10},
        {"pack_matrix applies from where it stands",
         "float4x4 pa;\n#pragma pack_matrix(row_major)\nfloat4x4 pb;\n#pragma pack_matrix(column_major)\nfloat4x4 "
         "pc;\n",
         "return mul(a, pa) + mul(pb, a) * 10 + mul(a, pc) * 100;", vm + mv * 10 + vm * 100},
        {"3x3 cast of a 4x4", "",
         "return float4(mul((float3x3)m, a.xyz), 0) + float4(mul((float3x3)rm, a.xyz), 0) * 10;", m33v + m33v * 10},
        {"matrix from rows and its transpose",
         "",
         "float3x3 t = float3x3(m[0].xyz, m[1].xyz, m[2].xyz); return float4(mul(a.xyz, transpose(t)), t._m21);",
         {m33v[0], m33v[1], m33v[2], mrow(EM, 2, 1)}},
        {"component-wise matrix product",
         "",
         "float3x3 p = m3 * (float3x3)m; return float4(p[0], p[2].z);",
         {EM3[0] * EM[0], EM3[1] * EM[1], EM3[2] * EM[2], EM3[8] * EM[10]}},
        {"matrix row written at a loop index",
         "",
         "float3x3 t = 0; for (int i = 0; i < 3; i++) t[i] = a.xyz * (i + 1); return float4(t[2], t._m11);",
         {EA[0] * 3, EA[1] * 3, EA[2] * 3, EA[1] * 2}},
        {"uniform struct array of lights", "",
         "float3 r = 0; for (int i = 0; i < 2; i++) { float3 dl = lights[i].pos - a.xyz; r += lights[i].color * "
         "saturate(1 - length(dl) / lights[i].range); } return float4(r, 0);",
         shade},
        // selections
        {"vector ?: with a vector condition",
         "",
         "float4 r = a > b ? a - b : b - a; return r;",
         {std::fabs(EA[0] - EB[0]), std::fabs(EA[1] - EB[1]), std::fabs(EA[2] - EB[2]), std::fabs(EA[3] - EB[3])}},
        {"any and all on comparisons",
         "",
         "return float4(any(a > 2.5), all(a > -2), any(a.xy > 2), all(a.zw >= 2));",
         {1, 1, 0, 1}},
        {"smoothstep, step and lerp",
         "",
         "return float4(smoothstep(0.2, 0.8, s), step(0.5, a.x), step(a.y, 0), lerp(a.z, b.z, smoothstep(0, 1, 0.5)));",
         {(1.0f / 6) * (1.0f / 6) * (3 - 2.0f / 6), 1, 1, EA[2] + (EB[2] - EA[2]) * 0.5f}},
        {"saturate chain",
         "",
         "return saturate(saturate(a * 0.5) * 3 - 1);",
         {sat(sat(EA[0] * 0.5f) * 3 - 1), sat(sat(EA[1] * 0.5f) * 3 - 1), sat(sat(EA[2] * 0.5f) * 3 - 1),
          sat(sat(EA[3] * 0.5f) * 3 - 1)}},
        {"logical operators on vectors", "", "return (a > 0 && b > 0) || !(a < 2.5);", {1, 0, 0, 1}},
    });
}

// Checks which declaration a name refers to and how initialisers fill their targets. In the
// shadowing snippet the inner x is discarded, r takes the outer value 1, the second block sets the
// outer x to 5, and the sum is 6. In the switch with its default in the middle, d - 3 = -1, d = 2
// and d + 1 = 3 give 5, 4 and 3.
TEST(Realistic, EngineCodeScopesAndInitialisers) {
    run_snippets({
        {"loop counter visible after its loop",
         "",
         "int i; float r = 0; for (i = 0; i < 3; i++) r += a[i]; return float4(r, i, 0, 0);",
         {EA[0] + EA[1] + EA[2], 3, 0, 0}},
        {"loop counter declared in the loop, read after it",
         "",
         "float r = 0; for (int i = 0; i < 3; i++) r += 1; return float4(r, i, 0, 0);",
         {3, 3, 0, 0}},
        {"inner block shadows",
         "",
         "float x = 1; { float x = 2; x += a.x; } float4 r = x; { x = 5; } return r + x;",
         {6, 6, 6, 6}},
        {"parameter shadows a global", "float4 f(float4 a) { return a * 2; }", "return f(b);", EB * 2},
        {"flat array initialiser",
         "",
         "float4 t[2] = { 1, 2, 3, 4, 5, 6, 7, 8 }; return t[1] + t[0].w;",
         {9, 10, 11, 12}},
        {"matrix from vectors in braces",
         "",
         "float2x2 q = { a.xy, b.xy }; return float4(q[0], q._m10_m11);",
         {EA[0], EA[1], EB[0], EB[1]}},
        {"struct initialiser", "struct S { float4 v; float k; };", "S x = { a, 2 }; return x.v * x.k;", EA * 2},
        {"static const struct table",
         "struct Tap { float2 off; float w; }; static const Tap taps[3] = { { float2(1, 0), 0.25 }, { float2(0, 1), "
         "0.5 }, { float2(-1, -1), 0.25 } };",
         "float4 r = 0; for (int i = 0; i < 3; i++) r.xy += taps[i].off * taps[i].w; r.z = taps[1].w; return r;",
         {0, 0.25f, 0.5f, 0}},
        {"literal suffixes", "", "return float4(1.0f, .5h, 2.f, 10u) + float4(0x1F, 1e-1f, 0, 0);", {32, 0.6f, 2, 10}},
        {"nested ?: associates right",
         "",
         "float x = s; return float4(x > 0.5 ? 1 : x > 0.2 ? 2 : 3, -x * 2, !x == 0, 0);",
         {2, -ES * 2, 1, 0}},
        {"scalar swizzles of literals", "", "return 1.0.xxxx * (2).xxxx + s.xxxx;", {2 + ES, 2 + ES, 2 + ES, 2 + ES}},
        {"vector from a matrix",
         "",
         "float2x2 q = float2x2(a.xy, b.xy); return float4(q);",
         {EA[0], EA[1], EB[0], EB[1]}},
        {"int promoted to a float parameter", "float4 g(float4 v, float k) { return v * k; }",
         "int i = 3; return g(a, i);", EA * 3},
        {"float truncated to a float3 parameter",
         "float3 h(float3 v) { return v.zyx; }",
         "return float4(h(a), 1);",
         {EA[2], EA[1], EA[0], 1}},
        {"for ever with a break", "", "float r = 0; for (;;) { r += 1; if (r >= 3) break; } return r;", {3, 3, 3, 3}},
        {"do while",
         "",
         "float r = 0; int i = 0; do { r += a[i]; i++; } while (i < 2); return r;",
         {EA[0] + EA[1], EA[0] + EA[1], EA[0] + EA[1], EA[0] + EA[1]}},
        {"continue skips the rest",
         "",
         "float4 r = 0; for (int i = 0; i < 4; i++) { if (a[i] < 1) continue; r[i] = a[i]; } return r;",
         {0, 0, EA[2], EA[3]}},
        {"switch on a uniform int", "",
         "float4 r; switch (d) { case 1: r = 1; break; case 2: r = a; break; default: r = b; } return r;", EA},
        {"case values from constants, and a default in the middle",
         "static const int MODE_A = 1;\n#define MODE_B 2\nfloat pick(int m) { float r = 0; switch (m) { case -1: r = "
         "5; break; default: r = 4; break; case MODE_A: r = 1; break; case MODE_B + 1: r = 3; break; } return r; }\n",
         "return float4(pick(d - 3), pick(d), 0, 0) + float4(0, 0, pick(d + 1), 0);",
         {5, 4, 3, 0}},
        {"labels sharing one body",
         "",
         "float r = 0; switch (d) { case 1: case 2: r = 3; break; default: r = 4; } return r;",
         {3, 3, 3, 3}},
    });
}

// Operands of different sizes meet at the smaller one, as careless engine code relies on.
TEST(Realistic, EngineCodeMixedSizes) {
    // Expected values for a three-component vector against the 4x4 matrix. As a row vector it
    // meets the first three rows and yields four components, the first being 12.25 where the full
    // vector gives 9.25. As a column vector it meets the first three columns, and the first
    // component is 4.
    F4 v3m{}, mv3{}, v3m3{};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i) {
            v3m[j] += EA[i] * mrow(EM, i, j);
            mv3[j] += mrow(EM, j, i) * EA[i];
        }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) v3m3[j] += EA[i] * mrow(EM3, i, j, 3);
    // In the bool snippet, true + true is 2, and a bool initialised with 2 holds 1, so three times
    // it is 3. The comparison of a with b is false in x and true in w, giving 1 and 3 after the
    // scaling.
    run_snippets({
        {"vector sizes meet at the smaller",
         "",
         "return float4(a + b.xy, a.zw * b);",
         {EA[0] + EB[0], EA[1] + EB[1], EA[2] * EB[0], EA[3] * EB[1]}},
        {"float3 times a 4x4", "", "return mul(a.xyz, m);", v3m},
        {"4x4 times a float3", "", "return mul(m, a.xyz);", mv3},
        {"float4 times a 3x3", "", "return float4(mul(a, m3), 1);", {v3m3[0], v3m3[1], v3m3[2], 1}},
        {"dot of a float4 and a float3",
         "",
         "return dot(a, b.xyz);",
         {dot3(EA, EB), dot3(EA, EB), dot3(EA, EB), dot3(EA, EB)}},
        {"lerp of a float4 and a float3",
         "",
         "return float4(lerp(a, b.xyz, 0.5), 1);",
         {(EA[0] + EB[0]) / 2, (EA[1] + EB[1]) / 2, (EA[2] + EB[2]) / 2, 1}},
        {"max of a vector and a scalar",
         "",
         "return max(a, s) + min(s, b);",
         {std::fmax(EA[0], ES) + std::fmin(ES, EB[0]), std::fmax(EA[1], ES) + std::fmin(ES, EB[1]),
          std::fmax(EA[2], ES) + std::fmin(ES, EB[2]), std::fmax(EA[3], ES) + std::fmin(ES, EB[3])}},
        {"a row of a 4x4 into a float3",
         "",
         "float3 r = m[1]; float f = a; return float4(r, f);",
         {mrow(EM, 1, 0), mrow(EM, 1, 1), mrow(EM, 1, 2), EA[0]}},
        {"bools in arithmetic",
         "",
         "bool t = true; bool u = 2; return float4(t + t, u * 3, ((a > b) * 2 + 1).xw);",
         {2, 3, 1, 3}},
        {"ternary of an int and a float",
         "",
         "return float4(s > 0 ? 1 : 0.5, s < 0 ? 2 : n, n > 0 ? n : -n, 0);",
         {1, float(EN), 7, 0}},
    });
}

// Indices known only when the shader runs, into every kind of storage.
TEST(Realistic, EngineCodeRunTimeIndices) {
    // The same four rows are written into the shader text of two snippets and must be kept equal
    // by hand. The run-time index (int)(s * 10) is 3, so the first snippet adds pal[3] and pal[1]
    // and wants (9.5, 8.25, 7.125, 7).
    const F4 pal[4] = {{1, 2, 3, 4}, {0.5f, 0.25f, 0.125f, 1}, {-1, -2, -3, -4}, {9, 8, 7, 6}};
    // The helper i3 is passed as common text, so it stands before the helpers of each snippet in
    // this group. In the array snippet the middle bool is off, and both others read counts[0],
    // where 7 / 2 is 3; the untouched lanes stay 0.
    run_snippets(
        {
            {"static const table at a run-time index",
             "static const float4 palette[4] = { {1, 2, 3, 4}, {0.5, 0.25, 0.125, 1}, {-1, -2, -3, -4}, {9, 8, 7, 6} "
             "};",
             "return palette[(int)(s * 10)] + palette[(int)(s * 10) - 2];", pal[3] + pal[1]},
            {"static table written then read at a run-time index",
             "static float4 palette[4] = { {1, 2, 3, 4}, {0.5, 0.25, 0.125, 1}, {-1, -2, -3, -4}, {9, 8, 7, 6} };",
             "palette[1] = a; return palette[(int)(s * 10) - 2];", EA},
            {"local array from inputs at a run-time index", "",
             "float4 t[3] = { a, b, a * b }; return t[(int)(s * 10) - 1];", EA * EB},
            {"vector component at a run-time index",
             "",
             "return float4(a[(int)(s * 10)], a[(int)(s * 10) - 3], b[i3()], 0);",
             {EA[3], EA[0], EB[3], 0}},
            {"matrix row at a run-time index",
             "",
             "return m[(int)(s * 10)] + rm[(int)(s * 10) - 2];",
             {mrow(EM, 3, 0) + mrow(EM, 1, 0), mrow(EM, 3, 1) + mrow(EM, 1, 1), mrow(EM, 3, 2) + mrow(EM, 1, 2),
              mrow(EM, 3, 3) + mrow(EM, 1, 3)}},
            {"matrix element at two run-time indices",
             "",
             "int i = (int)(s * 10); return float4(m[i][i - 1], m3[i - 1][1], rm[0][i], 0);",
             {mrow(EM, 3, 2), mrow(EM3, 2, 1, 3), mrow(EM, 0, 3), 0}},
            {"bool and int uniform arrays",
             "bool enabled[3];\nint counts[2];\n",
             "float4 r = 0; for (int i = 0; i < 3; i++) if (enabled[i]) r[i] = counts[i % 2] / 2; return r;",
             {3, 0, 3, 0}},
            {"uniform int as an index",
             "",
             "return float4(a[d], m[d].y, lights[d - 1].range, 0);",
             {EA[2], mrow(EM, 2, 1), ELIGHT[1][2][0], 0}},
        },
        "int i3() { return (int)(s * 10); }");
}

// Integer results of intrinsics and operators keep dividing as integers.
TEST(Realistic, EngineCodeIntegerTypes) {
    // The type of an intrinsic's result decides the division that follows: max(-7, 2) / 4 is 0 as
    // ints. In the compound snippet each step truncates on storing: 10 * 1.55 = 15.5 is kept as
    // 15, and 7 + 0.7 goes back to 7 before 0.3 is taken off, which leaves 6.
    run_snippets({
        {"int intrinsics divide as ints",
         "",
         "return float4(max(n, d) / 4, min(n, 3) / 2, clamp(-n, 0, 10) / 3, abs(n) % 4);",
         {0, -3, 2, 3}},
        {"float intrinsics of ints divide as floats",
         "",
         "return float4(n / sqrt(4), n / max(d, 1.0), n / (float)d, (n + 0.0) / d);",
         {-3.5f, -3.5f, -3.5f, -3.5f}},
        {"int operands keep dividing as ints",
         "",
         "return float4(n / abs(d), n / d * 1.0, n / (d * 1), n / min(d, 3));",
         {-3, -3, -3, -3}},
        {"int ternary divides as an int",
         "",
         "return float4((s > 0 ? 7 : 3) / 2, (s < 0 ? 7 : n) / 2, 7 / 2 * 2.0, 1 / 3);",
         {3, -3, 6, 0}},
        {"compound assignments to ints",
         "",
         "int i = 10; i /= 4; int j = 10; j *= 1.55; int k = 10; k /= 4.0; int l = -n; l += 0.7; l -= s; return "
         "float4(i, j, k, l);",
         {2, 15, 2, 6}},
        {"int vectors",
         "",
         "int2 v = int2(7, n); v /= 2; int3 w = int3(n, 5, -5) % 3; return float4(v, w.xz);",
         {3, -3, -1, -2}},
        {"uint", "", "uint u = 7; uint w = d; return float4(u / 2, u % w, u / w, 0);", {3, 1, 3, 0}},
        {"int increments",
         "",
         "int i = n; i++; int j = i--; float f = s; f++; return float4(i, j, f, ++i);",
         {-7, -6, ES + 1, -6}},
        {"returns and out arguments convert at run time",
         "int g(float x) { return x; } bool h(float x) { return x; } void put(out float o) { o = neg * 1.5; }",
         "int i; put(i); return float4(g(neg), h(s - 0.3), h(neg), i);",
         {-1, 0, 1, -2}},
        {"int from a float at run time",
         "",
         "int i = a.y * 2; int j = a.z * 1.4; return float4(i, j, i / 2, j % 2);",
         {-2, 2, -1, 0}},
    });
}

// Covers outputs that the other tests leave alone: kill, depth and a second colour, besides
// entries with out parameters and reads through other kinds of sampler. One shader is run under
// several rows to look at each of its outputs in turn.
TEST(Realistic, EntryShapesAndSampling) {
    const float wvp[16] = {1.2f, 0, 0, 0, 0, 1.5f, 0.1f, 0, 0.2f, 0, 1.01f, 1, 0.5f, -0.25f, 3, 4};
    const F4 pos{0.5f, -0.25f, 1.5f, 1}, n{0.2f, 0.9f, -0.3f, 0}, uv{0.3f, 0.7f, 0, 0};
    F4 op = vmul(pos, wvp, 4, 4);
    const F4 vcol{1, 0.5f, 0.8f, 0.9f};
    F4 c = texel(0, uv[0], uv[1]) * vcol;  // alpha 0.9
    // The colour is (0.09, 0.16, 0.328), and doubling less one is negative for each of the three,
    // so the glow clamps to black with alpha 1. The alpha of 0.9 in c lies between the two
    // references used below: 0.5 keeps the pixel and 0.95 discards it.
    F4 glow{sat(c[0] * 2 - 1), sat(c[1] * 2 - 1), sat(c[2] * 2 - 1), 1};
    // The third term reads texture 3: the row binds layers to 2, and the sum uses the element
    // after the first. The three reads have different scales, so exchanging two samplers changes
    // the result.
    F4 samp = texel(0, uv[0], uv[1]) * 0.5f + texel(1, uv[0] * 4, uv[1] * 4) * 0.25f + texel(3, uv[0], uv[1]) * 2;
    const F4 pp{0.8f, 0.4f, 0.5f, 2}, dir{0.3f, -0.6f, 0.7f, 0};
    // The projected read divides by w: (0.8, 0.4, 0.5) over 2 is (0.4, 0.2, 0.25). The factors 1,
    // 2, 3 and 4 keep the four reads apart in the sum, and the reversed direction tells the third
    // read from the second.
    F4 proj = texel(0, 0.4f, 0.2f, 0.25f) + texel(1, dir[0], dir[1], dir[2]) * 2 +
              texel(2, dir[2], dir[1], dir[0]) * 3 + texel(3, 0.6f, 0) * 4;
    run_shaders({
        {"entry out parameters: position",
         kEntryOutParams,
         "vs_2_0",
         "main",
         {{"wvp", std::vector<float>(wvp, wvp + 16)}},
         {{0, pos}, {1, n}, {2, uv}},
         Out::Pos,
         op},
        {"entry out parameters: coordinates",
         kEntryOutParams,
         "vs_2_0",
         "main",
         {{"wvp", std::vector<float>(wvp, wvp + 16)}},
         {{0, pos}, {1, n}, {2, uv}},
         Out::T0,
         {uv[0], 1 - uv[1], 0, 0},
         1e-4f,
         0x3},
        {"entry out parameters: colour",
         kEntryOutParams,
         "vs_2_0",
         "main",
         {{"wvp", std::vector<float>(wvp, wvp + 16)}},
         {{0, pos}, {1, n}, {2, uv}},
         Out::D0,
         {n[0] * 0.5f + 0.5f, n[1] * 0.5f + 0.5f, n[2] * 0.5f + 0.5f, 1}},
        {"entry out parameters: fog",
         kEntryOutParams,
         "vs_2_0",
         "main",
         {{"wvp", std::vector<float>(wvp, wvp + 16)}},
         {{0, pos}, {1, n}, {2, uv}},
         Out::Fog,
         {op[2] / op[3], 0, 0, 0},
         1e-4f,
         0x1},
        {"samplers passed to functions and sampler arrays",
         kSamplerParams,
         "ps_2_0",
         "main",
         {},
         {{100, uv}},
         Out::Color0,
         samp,
         1e-4f,
         0xf,
         {{"baseMap", 0}, {"detailMap", 1}, {"layers", 2}}},
        {"alpha test keeps the pixel",
         kAlphaTest,
         "ps_2_0",
         "main",
         {{"alphaRef", {0.5f}}},
         {{100, uv}, {0, vcol}, {101, {0.6f, 0, 0, 0}}},
         Out::Killed,
         {0, 0, 0, 0}},
        {"alpha test colour",
         kAlphaTest,
         "ps_2_0",
         "main",
         {{"alphaRef", {0.5f}}},
         {{100, uv}, {0, vcol}, {101, {0.6f, 0, 0, 0}}},
         Out::Color0,
         c},
        {"second colour",
         kAlphaTest,
         "ps_2_0",
         "main",
         {{"alphaRef", {0.5f}}},
         {{100, uv}, {0, vcol}, {101, {0.6f, 0, 0, 0}}},
         Out::Color1,
         glow},
        {"depth",
         kAlphaTest,
         "ps_2_0",
         "main",
         {{"alphaRef", {0.5f}}},
         {{100, uv}, {0, vcol}, {101, {0.6f, 0, 0, 0}}},
         Out::Depth,
         {0.3f, 1, 0, 0}},
        {"alpha test discards",
         kAlphaTest,
         "ps_2_0",
         "main",
         {{"alphaRef", {0.95f}}},
         {{100, uv}, {0, vcol}, {101, {0.6f, 0, 0, 0}}},
         Out::Killed,
         {1, 0, 0, 0}},
        {"discard in a branch keeps",
         kDiscardBranch,
         "ps_2_0",
         "main",
         {},
         {{100, {0.6f, 0.4f, 0, 1}}},
         Out::Killed,
         {0, 0, 0, 0}},
        {"discard in a branch kills",
         kDiscardBranch,
         "ps_2_0",
         "main",
         {},
         {{100, {0.9f, 0.1f, 0, 1}}},
         Out::Killed,
         {1, 0, 0, 0}},
        {"projected, cube, volume and 1D reads",
         kProjective,
         "ps_2_0",
         "main",
         {},
         {{100, pp}, {101, dir}, {102, {0.6f, 0, 0, 0}}},
         Out::Color0,
         proj},
    });
}

// ---------------------------------------------------------------------------------------
// Verdicts: what the reference compiler refuses, with its code and position, and the
// near misses it takes.

struct Verdict {
    const char* name;
    const char* profile;
    // Line and column in the wanted message count from the start of this string, from 1, so
    // changing the text or its line breaks moves the expected position.
    const char* source;
    const char* message;  // the first line of the messages; empty when the program compiles
};

// Compiles each row without running it. An empty message means the program must be accepted;
// otherwise the compile must fail and its first message line must match exactly, with code, line
// and column. Later lines are not compared but are printed on a mismatch.
void check_verdicts(const std::vector<Verdict>& rows) {
    for (const Verdict& v : rows) {
        SCOPED_TRACE(v.name);
        Compiled c = compile(v.source, v.profile);
        if (!*v.message) {
            EXPECT_TRUE(c.ok) << c.result.messages;
            continue;
        }
        EXPECT_FALSE(c.result.ok);
        // When the messages contain no newline, find returns npos and substr takes the whole text,
        // so a one-line message needs no special case.
        EXPECT_EQ(c.result.messages.substr(0, c.result.messages.find('\n')), v.message) << c.result.messages;
    }
}

// The first two rows turn on how a number is read: in 2.xx the dot belongs to the literal, so the
// error points at xx in column 34, while 2.0.xx has a complete number before the second dot. A
// user function must be declared before its call, but a call to saturate finds the intrinsic even
// though a function of that name follows.
TEST(Realistic, LiteralsSwitchBodiesAndNamesDeclaredTooLate) {
    check_verdicts({
        {"an integer literal takes no swizzle", "ps_2_0", "float4 main() : COLOR { return 2.xx; }",
         "test.hlsl(1,34): error X3000: syntax error: unexpected token 'xx'"},
        {"a fractional literal does", "ps_2_0", "float4 main() : COLOR { return float4(2.0.xx, 2.f, 2.e1); }", ""},
        {"an empty block is a body that runs into the next case", "ps_2_0",
         "int m;\nfloat4 main() : COLOR { float r = 0; switch (m) {\n  case 0: { }\n  default: r = 1; break; } return "
         "r; }",
         "test.hlsl(3,3): error X3533: non-empty case statements must have break or return"},
        {"a function called before it is declared", "ps_2_0",
         "float4 main(float2 uv : TEXCOORD0) : COLOR { return later(uv.x); }\nfloat later(float x) { return x; }",
         "test.hlsl(1,53): error X3004: undeclared identifier 'later'"},
        {"a function called after its prototype", "ps_2_0",
         "float later(float x);\nfloat4 main(float2 uv : TEXCOORD0) : COLOR { return later(uv.x); }\nfloat later(float "
         "x) { return x; }",
         ""},
        {"an intrinsic's name defined further down", "ps_2_0",
         "float4 main(float2 uv : TEXCOORD0) : COLOR { return saturate(uv.x); }\nfloat saturate(float x) { return x; }",
         ""},
    });
}

// Chosen: the message names the entry, where the value leaves the shader.
TEST(Realistic, UninitialisedValuesThatReachAnOutput) {
    // The check goes by lane and by what reaches the output. With x.xyz written, c * x is refused
    // because w flows out, while x.xyz * c.xyz is accepted. An unwritten value that ends in an
    // unused variable is accepted too. Assignment on each path of a branch or switch counts as
    // written.
    check_verdicts({
        {"a scalar never written, scaled", "ps_2_0",
         "float4 main(float4 c : COLOR0) : COLOR {\n  float x;\n  return c * x;\n}",
         "test.hlsl(1,8): error X4000: variable 'x' used without having been completely initialized"},
        {"a component never written, in a product", "ps_2_0",
         "float4 main(float4 c : COLOR0) : COLOR {\n  float4 x;\n  x.xyz = 1;\n  return c * x;\n}",
         "test.hlsl(1,8): error X4000: variable 'x' used without having been completely initialized"},
        {"an accumulator never started", "vs_2_0",
         "float4 w[4];\nfloat4 main(float4 p : POSITION) : POSITION {\n  float4 acc;\n  for (int i = 0; i < 4; i++) "
         "acc += w[i] * p[i];\n  return acc;\n}",
         "test.hlsl(2,8): error X4000: variable 'acc' used without having been completely initialized"},
        {"through a dot product", "vs_2_0",
         "float4 main(float4 p : POSITION) : POSITION {\n  float3 n;\n  n.xy = p.xy;\n  return dot(n, p.xyz);\n}",
         "test.hlsl(1,8): error X4000: variable 'n' used without having been completely initialized"},
        {"only written lanes reach the output", "ps_2_0",
         "float4 main(float4 c : COLOR0) : COLOR { float4 x; x.xyz = 1; return float4(x.xyz * c.xyz, 1); }", ""},
        {"an unwritten value that reaches nothing", "ps_2_0",
         "float4 main(float4 c : COLOR0) : COLOR { float x; float y = x * 2; return c; }", ""},
        {"written on every path of a switch", "vs_2_0",
         "int d;\nfloat4 main(float4 p : POSITION) : POSITION { float4 r; switch (d) { case 1: r = 1; break; case 2: r "
         "= p; break; default: r = 2; } return r; }",
         ""},
        {"written on both sides of a branch", "ps_2_0",
         "float4 main(float4 c : COLOR0) : COLOR { float x; if (c.x > 0.5) x = 1; else x = c.y; return c * x; }", ""},
    });
}

// Preprocessing the way engines use it: generated declarations, feature switches, macros
// around intrinsics.
TEST(Realistic, EngineCodePreprocessing) {
    // Commas inside a nested call do not split macro arguments, so SQ(max(a.x, b.x)) has one
    // argument. A macro is not expanded again inside its own replacement, which is why scale
    // remains an ordinary name. With QUALITY at 2 the first branch is taken and K is 3. Helpers
    // start with a newline so that their directives begin a line.
    run_snippets({
        {"token pasting declares",
         "\n#define DECLARE(n) static const float k##n = n * 0.5;\nDECLARE(1)\nDECLARE(3)\n",
         "return float4(k1, k3, 0, 0);",
         {0.5f, 1.5f, 0, 0}},
        {"macro arguments with commas inside calls",
         "\n#define SQ(x) ((x) * (x))\n#define MAD3(a, b, c) ((a) * (b) + (c))\n",
         "return float4(SQ(max(a.x, b.x)), MAD3(min(a.y, b.y), 2, a.z), SQ(a.w - 1), 0);",
         {EB[0] * EB[0], EA[1] * 2 + EA[2], (EA[3] - 1) * (EA[3] - 1), 0}},
        {"feature switches",
         "\n#define USE_FOG 1\n#define QUALITY 2\n#if defined(USE_FOG) && QUALITY > 1\n#define K 3\n#elif QUALITY == "
         "1\n#define K 2\n#else\n#define K 1\n#endif\n#ifndef UNDEFINED_THING\n#define J 5\n#endif\n",
         "return float4(K, J, 0, 0);",
         {3, 5, 0, 0}},
        {"empty macro as a qualifier",
         "\n#define INLINE\n#define PRECISION float\nINLINE PRECISION twice(PRECISION x) { return x * 2; }\n",
         "return twice(s);",
         {ES * 2, ES * 2, ES * 2, ES * 2}},
        {"continued lines", "\n#define BLEND(x, y) \\\n    lerp((x), (y), \\\n         0.25)\n", "return BLEND(a, b);",
         EA + (EB - EA) * 0.25f},
        {"a directive inside a function body", "",
         "float4 r = a;\n#ifdef NOT_SET\nr = b;\n#else\nr *= 2;\n#endif\nreturn r;", EA * 2},
        {"a macro that names itself",
         "\n#define scale scale\nstatic const float scale = 4;\n",
         "return scale;",
         {4, 4, 4, 4}},
    });
}

// Two shaders that hold many values at once: nine samples being sorted, and a lighting loop with
// its vectors and sums. They compete for the few temporary registers of the profile, and the host
// repeats the same work with ordinary variables.
TEST(Realistic, ManyValuesAlive) {
    const float tx = 0.4f, ty = 0.6f, e = 0.05f;
    F4 median;
    // Sorts each channel separately, so the result need not be the colour of any one sample.
    // Element 4 is the middle of nine. Red depends on x alone, so its nine values are three
    // different ones, three times each, and the median is the centre's 0.16.
    for (int c = 0; c < 4; ++c) {
        std::vector<float> v;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) v.push_back(texel(0, tx + dx * e, ty + dy * e)[c]);
        std::sort(v.begin(), v.end());
        median[c] = v[4];
    }
    // Each group of four is one light: its position, then the factor for the fall-off with
    // distance. Four lights are uploaded but the host loop sums the first two, so the fourth,
    // which also faces the surface, must not add to the result.
    const float lp[16] = {1, 2, -1, 0.1f, -2, 1, 0.5f, 0.05f, 0, -1, 2, 0.2f, 3, 3, 3, 0.01f};
    const float lc[16] = {1, 0.9f, 0.8f, 1, 0.2f, 0.4f, 1, 1, 0.5f, 0.5f, 0.5f, 1, 1, 0, 0, 1};
    const F4 uv{0.3f, 0.7f, 0, 0}, wp{0.1f, 0.2f, 0.3f, 0}, n{0.2f, 0.7f, -0.4f, 0}, eye{0, 1, -4, 0};
    F4 lit;
    {
        F4 N = norm3(n), V = norm3(eye - wp), albedo = texel(0, uv[0], uv[1]);
        F4 diff{}, spec{};
        for (int i = 0; i < 2; ++i) {
            F4 L = F4{lp[i * 4], lp[i * 4 + 1], lp[i * 4 + 2], 0} - wp;
            // The length is taken before L is scaled to a unit vector, since the fall-off needs
            // the true distance. For light 0 the squared distance is 5.74, so it counts with 1 /
            // (1 + 0.1 * 5.74), about 0.635.
            float d = std::sqrt(dot3(L, L));
            L = L * (1 / d);
            float att = 1 / (1 + lp[i * 4 + 3] * d * d);
            F4 H = norm3(L + V), col{lc[i * 4], lc[i * 4 + 1], lc[i * 4 + 2], 0};
            diff = diff + col * (sat(dot3(N, L)) * att);
            spec = spec + col * (std::pow(sat(dot3(N, H)), 16.0f) * att);
        }
        lit = albedo * diff + spec;
        // The light colours have 0 in w, so the sum leaves alpha at 0; it is replaced by the alpha
        // of the texture.
        lit[3] = albedo[3];
    }
    run_shaders({
        {"3x3 median", kMedian, "ps_2_0", "main", {{"texel", {e, e}}}, {{100, {tx, ty, 0, 0}}}, Out::Color0, median},
        {"two point lights per pixel",
         kPointLights,
         "ps_2_0",
         "main",
         {{"LightPos", std::vector<float>(lp, lp + 16)},
          {"LightColor", std::vector<float>(lc, lc + 16)},
          {"EyePos", {eye[0], eye[1], eye[2]}},
          {"Shininess", {16}}},
         {{100, uv}, {101, wp}, {102, n}},
         Out::Color0,
         lit,
         3e-4f},
    });
}

// Intrinsics at the edges shaders lean on, computed at run time.
TEST(Realistic, EngineCodeIntrinsicEdges) {
    const float pi = 3.14159265f;
    // Works with edges in falling order too, because numerator and denominator both change sign:
    // smooth(1, 0, 0.3) has t = 0.7 and gives 0.784. Equal edges would divide by zero, and no
    // snippet uses them.
    auto smooth = [](float e0, float e1, float x) {
        float t = sat((x - e0) / (e1 - e0));
        return t * t * (3 - 2 * t);
    };
    // In the first snippet the components are 0.3 and -0.3, so any must look at each one rather
    // than at their sum. A float index truncates: 1.5 and 1.7 both select pal4[1], which is 2, and
    // the sum is 4. The integer dot product is -7 + 4 + 6 = 3, which halves to 1.
    run_snippets(
        {
            {"any and all when components cancel",
             "",
             "float4 v = float4(s, -s, 0, 0); return float4(any(v), all(v + 1), all(float4(s, -s, 1, 0)), any(v * 0));",
             {1, 1, 0, 0}},
            {"not of a vector", "", "return !float4(s, 0, neg, -0.0);", {0, 1, 0, 1}},
            {"float to bool at run time",
             "",
             "bool t = neg; bool u = s - 0.3; return float4(t, u, (bool)(neg + 1.7), (float)(bool)-s);",
             {1, 0, 0, 1}},
            {"a float index truncates", "", "return pal4[s * 5] + pal4[-neg];", {4, 4, 4, 4}},
            {"smoothstep with its edges reversed",
             "",
             "return float4(smoothstep(1, 0, s), smoothstep(0.5, 0.1, s), smoothstep(0, 1, -neg), 0);",
             {smooth(1, 0, ES), smooth(0.5f, 0.1f, ES), smooth(0, 1, -ENEG), 0}},
            {"fmod and frac at the signs",
             "",
             "return float4(fmod(5.5 * s, -0.4), fmod(neg, -0.5), frac(neg - 0.3), frac(-2 * (s + 0.2)));",
             {std::fmod(5.5f * ES, -0.4f), std::fmod(ENEG, -0.5f), frac(ENEG - 0.3f), frac(-2 * (ES + 0.2f))}},
            {"acos and asin at the ends",
             "",
             "return float4(acos(-s / 0.3), asin(s / 0.3), acos(s / 0.3), asin(-s / 0.3));",
             {pi, pi / 2, 0, -pi / 2},
             1e-3f},
            {"atan2 left of the axis",
             "",
             "return float4(atan2(s, neg), atan2(-s, neg), 0, 0);",
             {std::atan2(ES, ENEG), std::atan2(-ES, ENEG), 0, 0},
             1e-3f},
            {"atan2 below and on the axis",
             "",
             "return float4(atan2(neg, s), atan2(0, neg), 0, 0);",
             {std::atan2(ENEG, ES), pi, 0, 0},
             1e-3f},
            {"mul of two vectors is their dot",
             "",
             "return mul(a.xyz, b.xyz) + mul(s, a);",
             {dot3(EA, EB) + ES * EA[0], dot3(EA, EB) + ES * EA[1], dot3(EA, EB) + ES * EA[2],
              dot3(EA, EB) + ES * EA[3]}},
            {"distance and length of scalars",
             "",
             "return float4(distance(s, 1), length(neg), length(a.xy), distance(a.xy, b.xy));",
             {1 - ES, -ENEG, std::hypot(EA[0], EA[1]), std::hypot(EA[0] - EB[0], EA[1] - EB[1])}},
            {"int dot and cross",
             "",
             "int3 u = int3(n, d, 3); int3 w = int3(1, 2, d); return float4(cross(u, w), dot(u, w) / 2);",
             {float(ED * ED - 3 * 2), float(3 * 1 - EN * ED), float(EN * 2 - ED * 1),
              float((EN + 2 * ED + 3 * ED) / 2)}},
            {"determinants",
             "",
             "float2x2 q = float2x2(a.xy, b.xy); return float4(determinant(q), determinant(m), 0, 0);",
             {EA[0] * EB[1] - EA[1] * EB[0], det4(EM), 0, 0},
             1e-3f},
            {"lerp past its ends",
             "",
             "return float4(lerp(a.x, b.x, 1.5), lerp(a.y, b.y, -0.5), lerp(a.zw, b.zw, s * 10));",
             {EA[0] + (EB[0] - EA[0]) * 1.5f, EA[1] + (EB[1] - EA[1]) * -0.5f, EA[2] + (EB[2] - EA[2]) * 3,
              EA[3] + (EB[3] - EA[3]) * 3}},
            {"sign and step of zeros",
             "",
             "return float4(sign(s - 0.3), sign(-s), step(s, 0.3), step(0, -s));",
             {0, -1, 1, 0}},
        },
        "static const float4 pal4[4] = { (1).xxxx, 1.0.xxxx * 2, 3.0.xxxx, 4.0.xxxx };");
}

// Writes through indices and side effects: an l-value is evaluated once, and no operator
// short-circuits (every side of &&, || and ?: is evaluated, as the language says).
TEST(Realistic, EngineCodeSideEffects) {
    // Traces: in v[++i] = i the index is stepped first, so component 3 receives 3. In the ?:
    // snippet bump runs in both lines although neither selects it, so g ends at 2. An if is
    // different: only the branch taken runs, which leaves the next snippet at 3. With six
    // increments in order, pair receives 4 and 5 and returns 45.
    run_snippets({
        {"a post-increment index is evaluated once",
         "",
         "float4 t[3] = { a, b, a }; int i = 0; t[i++] += 1; t[i++].y *= 2; return float4(t[0].x, t[1].y, t[2].x, i);",
         {EA[0] + 1, EB[1] * 2, EA[0], 2}},
        {"a component index with a side effect",
         "",
         "float4 v = a; int i = 1; v[i++] -= 5; v[++i] = i; return v;",
         {EA[0], EA[1] - 5, EA[2], 3}},
        {"increments of swizzles and members",
         "struct S { float4 arr[2]; };",
         "S x; x.arr[0] = a; x.arr[1] = b; x.arr[1].yz *= 2; x.arr[0].x++; ++x.arr[0].w; return x.arr[0] + x.arr[1];",
         {EA[0] + 1 + EB[0], EA[1] + EB[1] * 2, EA[2] + EB[2] * 2, EA[3] + 1 + EB[3]}},
        {"?: evaluates both sides",
         "static float g = 0; float bump() { g += 1; return g; }",
         "float x = s < 0 ? bump() : 0; float y = s > 0 ? 5 : bump(); return float4(g, x, y, 0);",
         {2, 0, 5, 0}},
        {"side effects under a run-time branch",
         "static float g = 0; void bump() { g += 1; }",
         "if (s < 0) bump(); if (s > 0) bump(); else { bump(); bump(); } for (int i = 0; i < 3; i++) if (a[i] > 0) "
         "bump(); return g;",
         {3, 3, 3, 3}},
        {"&& and || evaluate both sides",
         "static float g = 0; bool bump() { g += 1; return true; }",
         "bool p = (s < 0) && bump(); bool q = (s > 0) || bump(); bool r = false && bump(); return float4(g, p, q, r);",
         {3, 0, 1, 0}},
        {"a static local keeps its value between calls",
         "float next() { static float n = 0; n += 1; return n; }",
         "float x = next(); float y = next(); return float4(x, y, next(), 0);",
         {1, 2, 3, 0}},
        {"a static local in a loop body is initialised once",
         "float twos() { static float n; n += 2; return n; }",
         "float r = 0; for (int i = 0; i < 3; i++) { static float k = 10; k += 1; r = k; } return float4(r, twos(), "
         "twos(), 0);",
         {13, 2, 4, 0}},
        {"out argument through a swizzle",
         "void get(out float2 o) { o = float2(7, 8); }",
         "float4 v = a; get(v.wy); return v;",
         {EA[0], 8, EA[2], 7}},
        {"inout argument at a post-increment index",
         "void twice(inout float x) { x *= 2; }",
         "float4 v = a; int i = 1; twice(v[i++]); return float4(v.xy, v.z, i);",
         {EA[0], EA[1] * 2, EA[2], 2}},
        {"intrinsic out arguments at post-increment indices",
         "",
         "float4 sn = 0, cs = 0; int i = 0; sincos(s, sn[i++], cs[i++]); float4 ip = 0; modf(1.5, ip[i++]); return "
         "float4(sn.x, cs.y, ip.z, i);",
         {std::sin(ES), std::cos(ES), 1, 3},
         1e-3f},
        {"a switch on a post-increment",
         "",
         "int i = d; float r = 0; switch (i++) { case 1: r = 1; break; case 2: r = 2; break; case 3: r = 3; break; } "
         "return float4(r, i, 0, 0);",
         {2, 3, 0, 0}},
        {"arguments and initialisers run left to right once",
         "float pair(float x, float y) { return x * 10 + y; }",
         "int i = 0; float t[2] = { i++, i++ }; float2 u = float2(i++, i++); float p = pair(i++, i++); return "
         "float4(t[1], u.y, p, i);",
         {1, 3, 45, 6}},
        {"a matrix element at post-increment indices",
         "",
         "float3x3 q = m3; int i = 0; q[i++][i++] += 10; return float4(q[0], q[1].y + i);",
         {EM3[0], EM3[1] + 10, EM3[2], EM3[4] + 2}},
    });
}

// Loop headers as filters and engines write them.
TEST(Realistic, EngineCodeLoopHeaders) {
    // The trip counts follow from the headers: doubling visits 1, 2, 4 and 8, which sum to 15.
    // With an extra increment in the body the loop sees 0, 2 and 4. In while (i++ < 3) the counter
    // is stepped once more by the failing test, so it ends at 4 while r is 1 + 2 + 3 = 6.
    run_snippets({
        {"a doubling step",
         "",
         "float r = 0; int n = 0; for (int i = 1; i < 16; i *= 2) { r += i; n++; } return float4(r, n, 0, 0);",
         {15, 4, 0, 0}},
        {"counting down",
         "",
         "float4 r = 0; for (int i = 3; i >= 0; i--) r[3 - i] = a[i]; return r;",
         {EA[3], EA[2], EA[1], EA[0]}},
        {"a float step",
         "",
         "float r = 0; for (float f = 0.0; f < 1.0; f += 0.25) r += f * a.x; return r;",
         {1.5f * EA[0], 1.5f * EA[0], 1.5f * EA[0], 1.5f * EA[0]}},
        {"the counter moved in the body",
         "",
         "float r = 0; for (int i = 0; i < 6; i++) { r += i; i++; } return r;",
         {6, 6, 6, 6}},
        {"an inner bound from the outer counter",
         "",
         "float r = 0; for (int i = 0; i < 4; i++) for (int j = 0; j < i; j++) r += 1; return r;",
         {6, 6, 6, 6}},
        {"the condition's increment",
         "",
         "int i = 0; float r = 0; while (i++ < 3) r += i; return float4(r, i, 0, 0);",
         {6, 4, 0, 0}},
        {"a step of two from a negative start",
         "",
         "float r = 0; for (int i = -4; i <= 4; i += 2) r += a[abs(i) / 2]; return r;",
         {2 * EA[2] + 2 * EA[1] + EA[0], 2 * EA[2] + 2 * EA[1] + EA[0], 2 * EA[2] + 2 * EA[1] + EA[0],
          2 * EA[2] + 2 * EA[1] + EA[0]}},
    });
}

// Values an engine binds to registers of its own: a bool or int bound to b# or i# and read as a
// number would come from a c register the engine never sets.
TEST(Realistic, RegisterBindingsAreHonouredOrRefused) {
    // The error is placed at the declaration, not at the use: column 6 is where useFog begins. The
    // same i1 binding is accepted when the int is a loop bound, and a bound bool that is never
    // read is accepted as well.
    check_verdicts({
        {"chosen: a bool in b3 read as a number", "vs_2_0",
         "bool useFog : register(b3);\nfloat4 main(float4 p : POSITION) : POSITION { return useFog ? p * 2 : p; }",
         "test.hlsl(1,6): error X4500: reading 'useFog' from register b3 as a value not yet implemented"},
        {"chosen: an int in i1 read as a number", "vs_2_0",
         "int n : register(i1);\nfloat4 main(float4 p : POSITION) : POSITION { return p * n; }",
         "test.hlsl(1,5): error X4500: reading 'n' from register i1 as a value not yet implemented"},
        {"an int in i1 that a loop counts to", "vs_2_0",
         "int n : register(i1);\nfloat4 k : register(c7);\nfloat4 main(float4 p : POSITION) : POSITION { for (int i = "
         "0; i < n; i++) p += k; return p; }",
         ""},
        {"an unused bool in b0", "vs_2_0",
         "bool unused : register(b0);\nfloat4 main(float4 p : POSITION) : POSITION { return p; }", ""},
    });
    // Bound constants keep their registers beside the ones placed around them.
    Compiled c = compile(
        "float4 a : register(c1);\nfloat4 b;\nfloat4x4 m : register(c4);\nfloat4 d;\nfloat4 arr[3] : register(c10);\n"
        "float4 main(float4 p : POSITION) : POSITION { return a + b + mul(p, m) + d + arr[2]; }",
        "vs_2_0");
    // An assertion rather than an expectation, because the lookups below dereference what find
    // returns; after a failed compile the test has to stop here.
    ASSERT_TRUE(c.ok) << c.result.messages;
    EXPECT_EQ(find(c.table, "a")->index, 1);
    EXPECT_EQ(find(c.table, "m")->index, 4);
    EXPECT_EQ(find(c.table, "arr")->index, 10);
    for (const char* name : {"b", "d"}) {
        int r = find(c.table, name)->index;
        // b and d have no binding and must be placed clear of the bound ones: c1 for a, c4 to c7
        // for the four rows of m, and c10 to c12 for the three elements of arr. The exact register
        // is left open, so a change of placement does not break the test.
        EXPECT_TRUE(r != 1 && (r < 4 || r > 7) && (r < 10 || r > 12)) << name << " in c" << r;
    }
}

// Aggregates: matrix members written through swizzles, casts between shapes, arrays of arrays.
TEST(Realistic, EngineCodeAggregates) {
    // The two member spellings count differently: _11_22_33 starts at one and names the diagonal,
    // _m01_m10 starts at zero. After both writes the first row is (a.x, b.x, 0), and the second
    // begins with b.y. Assigning an array copies it, so clearing p[0] afterwards leaves q[0] at a.
    run_snippets({
        {"matrix members written through a swizzle",
         "",
         "float3x3 q = 0; q._11_22_33 = a.xyz; q._m01_m10 = b.xy; return float4(q[0], q[1].x);",
         {EA[0], EB[0], 0, EB[1]}},
        {"matrix row swizzle written",
         "",
         "float4x4 q = m; q[2].wx = a.xy; return q[2];",
         {EA[1], mrow(EM, 2, 1), mrow(EM, 2, 2), EA[0]}},
        {"vector and 2x2 casts",
         "",
         "float2x2 q = (float2x2)a; float4 back = (float4)q; return float4(q[1], back.xy);",
         {EA[2], EA[3], EA[0], EA[1]}},
        {"struct to struct of the same layout",
         "struct P { float2 uv; float2 st; }; struct Q { float4 all; };",
         "P p; p.uv = a.xy; p.st = b.zw; Q q = (Q)p; return q.all;",
         {EA[0], EA[1], EB[2], EB[3]}},
        {"arrays of arrays",
         "",
         "float t[2][3] = { { 1, 2, 3 }, { 4, 5, 6 } }; t[1][2] += a.x; return float4(t[0][1], t[1][2], t[1][0], 0);",
         {2, 6 + EA[0], 4, 0}},
        {"array assignment copies", "", "float4 p[2] = { a, b }; float4 q[2]; q = p; p[0] = 0; return q[0] + p[1];",
         EA + EB},
        {"a struct array written at a run-time index",
         "struct L { float3 c; float k; };",
         "L ls[3]; for (int j = 0; j < 3; j++) { ls[j].c = j; ls[j].k = 0; } ls[(int)(s * 10) - 1].k = 5; return "
         "float4(ls[2].c, ls[2].k);",
         {2, 2, 2, 5}},
        {"a static const array as an argument",
         "static const float w[3] = { 0.25, 0.5, 0.25 }; float blur(float x[3], float4 v) { return dot(float3(x[0], "
         "x[1], x[2]), v.xyz); }",
         "return blur(w, a);",
         {0.25f * EA[0] + 0.5f * EA[1] + 0.25f * EA[2], 0.25f * EA[0] + 0.5f * EA[1] + 0.25f * EA[2],
          0.25f * EA[0] + 0.5f * EA[1] + 0.25f * EA[2], 0.25f * EA[0] + 0.5f * EA[1] + 0.25f * EA[2]}},
    });
}

// Each block works out one shader's result from the same constants that its rows pass as uniforms
// and inputs. Where a shader has two outputs of interest, such as the position and normal of the
// water, one block produces both.
TEST(Realistic, MoreEngineShaders) {
    const F4 uv{0.3f, 0.7f, 0, 0};
    F4 splat;
    {
        F4 w = texel(0, uv[0], uv[1]);
        // The blend weights (0.09, 0.32, 0.41) sum to 0.82 and are divided by it, so they add up
        // to 1 and overall brightness is kept. The three detail textures are read at four times
        // the coordinates, while the weights use the plain ones.
        float sum = w[0] + w[1] + w[2];
        F4 d = uv * 4.0f;
        splat = texel(1, d[0], d[1]) * (w[0] / sum) + texel(2, d[0], d[1]) * (w[1] / sum) +
                texel(3, d[0], d[1]) * (w[2] / sum);
        splat[3] = 1;
    }
    const F4 vts{0.3f, -0.2f, 0.9f, 0};
    F4 parallax;
    {
        // The height 0.09, scaled by 0.04 and shifted by -0.02, gives a shift of -0.0164 along the
        // view direction. That direction is normalised but not divided by its z.
        float h = texel(0, uv[0], uv[1])[0] * 0.04f - 0.02f;
        F4 v = norm3(vts);
        parallax = texel(1, uv[0] + h * v[0], uv[1] + h * v[1]);
    }
    const float vp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 1, 0, 0, -0.5f, 0};
    const F4 wpos{0.5f, 0, -0.25f, 1};
    F4 water_pos, water_n;
    {
        const float dirs[3][2] = {{1, 0}, {0.6f, 0.8f}, {-0.8f, 0.6f}}, amp[3] = {0.5f, 0.25f, 0.1f},
                    freq[3] = {1, 2, 4};
        float height = 0, sx = 0, sy = 0, t = 0.7f;
        for (int i = 0; i < 3; ++i) {
            // The waves run over the ground plane, so the phase takes x and z of the position, and
            // y receives the height. For the first wave it is 0.5 * 1 + 0.7 = 1.2. The same phase
            // must serve height and slope, or the normal would not fit the surface.
            float ph = (dirs[i][0] * wpos[0] + dirs[i][1] * wpos[2]) * freq[i] + t;
            height += amp[i] * std::sin(ph);
            // The derivative of the height along x, where freq comes out of the sine by the chain
            // rule; the next line does the same along z. The normal of such a surface is (-sx, 1,
            // -sy), scaled to unit length afterwards.
            sx += dirs[i][0] * amp[i] * freq[i] * std::cos(ph);
            sy += dirs[i][1] * amp[i] * freq[i] * std::cos(ph);
        }
        water_pos = vmul({wpos[0], wpos[1] + height, wpos[2], 1}, vp, 4, 4);
        water_n = norm3({-sx, 1, -sy, 0});
    }
    const F4 centre{1, 2, 3, 1}, corner{-1, 1, 0, 0}, sizerot{0.5f, 0.6f, 1.5f, 0}, pcol{0.2f, 0.4f, 0.6f, 0.8f};
    const F4 right{1, 0, 0, 0}, up{0, 1, 0, 0};
    F4 bb_pos;
    {
        float sn = std::sin(0.6f), cs = std::cos(0.6f);
        // The corner is turned by 0.6 first and then scaled by the size 0.5, which gives about
        // (-0.695, 0.130). Both numbers repeat the first two components of sizerot, so they must
        // change together. The offset is then laid along the camera's right and up vectors.
        float rx = (corner[0] * cs - corner[1] * sn) * 0.5f, ry = (corner[0] * sn + corner[1] * cs) * 0.5f;
        F4 w = centre + right * rx + up * ry;
        w[3] = 1;
        bb_pos = vmul(w, vp, 4, 4);
    }
    const F4 tn{0.3f, 0.8f, -0.2f, 0}, tv{0.1f, 0.2f, -1, 0}, ldir{-0.3f, -0.9f, 0.3f, 0}, base{0.9f, 0.5f, 0.2f, 1};
    F4 toon;
    {
        F4 N = norm3(tn);
        float d = -dot3(N, ldir);
        // The light direction is negated so that a surface facing the light scores high: d is
        // about 0.99 here, which falls in the top band, 1. The limits are strict, so a value of
        // exactly 0.6 would belong to the middle band.
        float band = d > 0.6f ? 1.0f : d > 0.2f ? 0.6f : 0.3f;
        float rim = std::pow(1 - sat(dot3(N, norm3(tv))), 3.0f);
        // Turns the smooth rim into a step. The power is about 0.18, below 0.5, so the rim adds
        // nothing at this point and the wanted colour is the base colour times its band.
        rim = (rim >= 0.5f ? 1.0f : 0.0f) * 0.4f;
        toon = {base[0] * band + rim, base[1] * band + rim, base[2] * band + rim, base[3]};
    }
    run_shaders({
        {"terrain splatting", kTerrainSplat, "ps_2_0", "main", {{"DetailScale", {4}}}, {{100, uv}}, Out::Color0, splat},
        {"parallax offset",
         kParallax,
         "ps_2_0",
         "main",
         {{"ScaleBias", {0.04f, -0.02f}}},
         {{100, uv}, {101, vts}},
         Out::Color0,
         parallax},
        {"water waves position",
         kWaterWaves,
         "vs_2_0",
         "main",
         {{"Time", {0.7f}}, {"ViewProj", std::vector<float>(vp, vp + 16)}},
         {{0, wpos}},
         Out::Pos,
         water_pos,
         2e-4f},
        {"water waves normal",
         kWaterWaves,
         "vs_2_0",
         "main",
         {{"Time", {0.7f}}, {"ViewProj", std::vector<float>(vp, vp + 16)}},
         {{0, wpos}},
         Out::T0,
         water_n,
         2e-4f,
         0x7},
        {"rotated billboard",
         kBillboard,
         "vs_2_0",
         "main",
         {{"ViewProj", std::vector<float>(vp, vp + 16)}, {"CameraRight", {1, 0, 0}}, {"CameraUp", {0, 1, 0}}},
         {{0, centre}, {1, corner}, {2, sizerot}, {3, pcol}},
         Out::Pos,
         bb_pos,
         2e-4f},
        {"billboard colour",
         kBillboard,
         "vs_2_0",
         "main",
         {{"ViewProj", std::vector<float>(vp, vp + 16)}, {"CameraRight", {1, 0, 0}}, {"CameraUp", {0, 1, 0}}},
         {{0, centre}, {1, corner}, {2, sizerot}, {3, pcol}},
         Out::D0,
         pcol},
        {"toon bands and rim",
         kToon,
         "ps_2_0",
         "main",
         {{"LightDir", {ldir[0], ldir[1], ldir[2]}},
          {"BaseColor", {base[0], base[1], base[2], base[3]}},
          {"RimPower", {3}}},
         {{100, tn}, {101, tv}},
         Out::Color0,
         toon},
    });
}

// Blends two bones stored as dual quaternions and applies the result to one point. The host does
// in order what the shader must: weight, normalise, rotate, translate. The result is then checked
// for both matrix layouts.
TEST(Realistic, DualQuaternionSkinning) {
    // bone 3: a quarter turn about z; bone 6: a move by (1, 2, 3); both as (real, dual) rows.
    std::vector<float> dq(8 * 8, 0);
    const float h = std::sqrt(0.5f);
    const float b3[8] = {0, 0, h, h, 0, 0, 0, 0};
    // The dual part is half the translation when the rotation is the identity, so (0.5, 1, 1.5)
    // stands for a move by (1, 2, 3). Forgetting the factor 2 in the later formula would halve the
    // move.
    const float b6[8] = {0, 0, 0, 1, 0.5f, 1, 1.5f, 0};
    std::copy(b3, b3 + 8, dq.begin() + 3 * 8);
    std::copy(b6, b6 + 8, dq.begin() + 6 * 8);
    const F4 pos{1, 0.5f, -0.25f, 1}, w{0.75f, 0.25f, 0, 0};
    auto qcross = [](const float* a, F4 b) { return cross3({a[0], a[1], a[2], 0}, b); };
    float q[8];
    for (int k = 0; k < 8; ++k) q[k] = b3[k] * w[0] + b6[k] * w[1];
    // Only the real part is measured, but the loop below divides all eight numbers by it. Scaling
    // the real part alone would leave the translation wrong. Here the blended real part is about
    // (0, 0, 0.530, 0.780), and its length is about 0.943.
    float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (float& v : q) v /= len;
    F4 p{pos[0], pos[1], pos[2], 0};
    // Rotates by a unit quaternion without building a matrix: p + 2 q x (q x p + w p). It is valid
    // only after the division above. The two lines that follow draw the translation out of the
    // real and dual parts and add it.
    F4 r = p + qcross(q, qcross(q, p) + p * q[3]) * 2;
    F4 qv{q[0], q[1], q[2], 0}, dv{q[4], q[5], q[6], 0};
    r = r + (dv * q[3] - qv * q[7] + qcross(q, dv)) * 2;
    r[3] = 1;
    // D3DCOLORtoUBYTE4 reads z, y, x, w: indices 3 and 6 sit in z and y.
    const F4 idx{0, 6 / 255.0f, 3 / 255.0f, 0};
    for (const char* major : {"column_major", "row_major"}) {
        std::string src = kDualQuat;
        // Replaces the five letters of the placeholder in a fresh copy of the source on each pass.
        // The placeholder has to be present, since replace throws on the position find gives for a
        // missing one. The string must also live until run_shaders returns, because the row keeps
        // just a pointer to it.
        src.replace(src.find("MAJOR"), 5, major);
        run_shaders({{major,
                      src.c_str(),
                      "vs_2_0",
                      "main",
                      {{"BoneDQ", dq}},
                      {{0, pos}, {1, w}, {2, idx}},
                      Out::Pos,
                      r,
                      2e-4f}});
    }
}

// Compiles once and runs the same program with different light counts, so the loop bound really is
// a run-time value. The inputs are rebuilt on each pass, and nothing carries over from one count
// to the next.
TEST(Realistic, VertexLightsCountedByAUniform) {
    const float lights[4][3][4] = {{{1, 2, 0, 0}, {1, 0.5f, 0.25f, 0}, {0.2f, 0, 0, 0}},
                                   {{-2, 1, 1, 0}, {0, 1, 0, 0}, {0.25f, 0, 0, 0}},
                                   {{0, -3, 0, 0}, {0, 0, 1, 0}, {0.1f, 0, 0, 0}},
                                   {{0.5f, 0.5f, 3, 0}, {1, 1, 1, 0}, {0.3f, 0, 0, 0}}};
    const F4 pos{0.25f, 0.5f, 0.1f, 1}, n = norm3({0.1f, 0.9f, 0.3f, 0});
    Compiled k = compile(kVertexLights, "vs_2_0");
    ASSERT_TRUE(k.ok) << k.result.messages;
    const sm2::ConstantInfo* l = find(k.table, "Lights");
    ASSERT_TRUE(l != nullptr);
    // Includes the edges: at 0 the loop body never runs and only the ambient 0.05 remains, and at
    // 4 the whole array is used. 1 and 3 check that the loop stops in time.
    for (int count : {0, 1, 3, 4}) {
        SCOPED_TRACE("lights " + std::to_string(count));
        sm2::Inputs in;
        const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        uniform(in, k.table, "WorldViewProj", std::vector<float>(id, id + 16));
        uniform(in, k.table, "NumLights", {float(count)});
        // The four lights are uploaded whatever the count, so a shader that ran on past NumLights
        // would find real data there and add light that the wanted value does not contain.
        for (int e = 0; e < 4; ++e)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) in.c[l->index + e * 3 + r][c] = lights[e][r][c];
        in.v[0] = {pos[0], pos[1], pos[2], pos[3]};
        in.v[1] = {n[0], n[1], n[2], 0};
        F4 acc{0.05f, 0.05f, 0.05f, 0};
        for (int i = 0; i < count; ++i) {
            F4 lv = F4{lights[i][0][0], lights[i][0][1], lights[i][0][2], 0} - pos;
            lv[3] = 0;
            float d = std::sqrt(dot3(lv, lv));
            // The third row of a light holds the reciprocal of its range, so the distance is
            // multiplied, not divided as for ELIGHT. Light 0 is 1.68 away with a factor of 0.2,
            // which makes the fall-off 1 - 0.336 = 0.664; it reaches 0 at distance 5.
            float att = sat(1 - d * lights[i][2][0]);
            acc = acc + F4{lights[i][1][0], lights[i][1][1], lights[i][1][2], 0} * (sat(dot3(n, lv * (1 / d))) * att);
        }
        // The sum leaves w at 0, since neither the ambient term nor the lights contribute to it,
        // while the comparison covers four lanes and wants an opaque colour.
        acc[3] = 1;
        EXPECT_TRUE(near4(f4(run(k, in).d[0]), acc, 2e-4f)) << listing(k);
    }
}

}  // namespace
