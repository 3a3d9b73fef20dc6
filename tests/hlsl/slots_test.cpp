// Code size: small shapes whose slot counts careful hand-written assembly reaches (the
// compiler must not need more), and realistic ps_2_0 filters that must fit the profile and
// render what the same filter computed here renders.
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

struct Slots {
    int arithmetic = 0, texture = 0;
};

Slots count(const Compiled& c) {
    Slots s;
    for (const sm2::Instruction& ins : c.program.instructions) {
        const sm2::OpcodeInfo* info = sm2::opcode_info(ins.op);
        if (!info || info->kind == sm2::OpKind::Setup || info->kind == sm2::OpKind::Flow) continue;
        if (info->kind == sm2::OpKind::Texture) s.texture += info->slots;
        else s.arithmetic += info->slots;
    }
    return s;
}

TEST(Slots, NoMoreThanHandWrittenAssembly) {
    struct Row {
        const char* name;
        const char* profile;
        const char* source;
        int arithmetic, texture;  // what hand-written assembly needs
    } rows[] = {
        // add r0.xy, c0, t0 / mul r0.z, r0.x, c1.x / mul r0.w, r0.y, c1.x / mov oC0, r0
        {"lanes written from lanes of the same value", "ps_2_0",
         "float4 t; float4 main(float2 uv : TEXCOORD0) : COLOR { float4 c = t; c.xy += uv; c.zw = c.xy * 2; return c; }", 4, 0},
        // add r0.xy, c0, t0 / mul r0.zw, r0.xxxy... is no ps_2_0 swizzle; vs_2_0 has them all
        {"the same shape in vs_2_0", "vs_2_0",
         "float4 t; float4 main(float2 uv : TEXCOORD0) : POSITION { float4 c = t; c.xy += uv; c.zw = c.xy * 2; return c; }", 3, 0},
        // mul r0, t0, c0 / mad r0, r0, c1, c2 / mov oC0, r0 (the mov folds into an output write in vs)
        {"a mul then a mad", "ps_2_0", "float4 a, b, c; float4 main(float4 p : TEXCOORD0) : COLOR { return p * a * b + c; }", 3, 0},
        // texld r0, t0, s0 / mul_sat r0, r0, c0 / mov oC0, r0
        {"saturate of a product", "ps_2_0",
         "sampler s; float4 k; float4 main(float2 uv : TEXCOORD0) : COLOR { return saturate(tex2D(s, uv) * k); }", 2, 1},
        // dp3 r0.x, t0, t0 / rsq r0.x, r0.x / mul r0.xyz, t0, r0.x / mov r0.w, c0.x / mov oC0, r0
        {"normalize by hand", "ps_2_0",
         "float4 main(float3 n : TEXCOORD0) : COLOR { return float4(n * rsqrt(dot(n, n)), 1); }", 5, 0},
        // add r0.xy, t0, c0 / texld r1, t0, s0 / texld r0, r0, s0 / add r0, r0, r1 / mul r0, r0, c1.x / mov oC0, r0
        {"two taps averaged", "ps_2_0",
         "sampler s; float2 d; float4 main(float2 uv : TEXCOORD0) : COLOR { return (tex2D(s, uv) + tex2D(s, uv + d)) * 0.5; }", 4, 2},
        // m4x4 as four dp4 straight into oPos
        {"a transform", "vs_2_0",
         "float4x4 m; float4 main(float4 p : POSITION) : POSITION { return mul(p, m); }", 4, 0},
        // mul r0.xy, c0, c1 (c1 = 1, -1) once, then add r1.xy, r1, r0 / texld per tap; three adds,
        // the mul by 0.25 and the mov
        {"uv.x and uv.y stepped apart in a loop", "ps_2_0",
         "sampler2D s; float2 texel; float4 main(float2 uv : TEXCOORD0) : COLOR { float4 c = 0; float2 p = uv;"
         " for (int i = 0; i < 4; i++) { p.x += texel.x; p.y -= texel.y; c += tex2D(s, p); } return c * 0.25; }",
         10, 4},
        // the matrix's second row gathered once (two movs: ps_2_0 has no .zwzw swizzle), then
        // mad r.xy, off.x, row0, t0 / mad r.xy, off.y, row1, r / texld per tap (without IEEE
        // strictness); three adds, the mul and the mov
        {"offsets through a 2x2 matrix in an unrolled loop", "ps_2_0",
         "sampler2D s; float4 d; float2 offset[4] = { float2(-1, -1), float2(1, -1), float2(-1, 1), float2(1, 1) };"
         " float4 main(float2 uv : TEXCOORD0) : COLOR { float4 c = 0;"
         " for (int i = 0; i < 4; i++) c += tex2D(s, uv + mul(offset[i], float2x2(d.x, d.y, d.z, d.w))); return c * 0.25; }",
         15, 4},
        // add r0.xy, t0, c0 / add r1.x, t0.x, c0.z / add r1.y, t0.y, c0.w (no .zwzw in ps_2_0) /
        // two texld / add / mov
        {"an offset in the zw of a uniform", "ps_2_0",
         "sampler2D s; float4 o; float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(s, uv + o.xy) + tex2D(s, uv + o.zw); }",
         5, 2},
        // two literals six decimals cannot tell apart, two products
        {"nearby literals", "vs_2_0",
         "float4 main(float4 p : POSITION) : POSITION { return float4(p.x*0.0000001, p.x*0.0000002, 0, 1); }", 3, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Compiled c = compile(r.source, r.profile);
        ASSERT_TRUE(c.ok) << c.result.messages;
        Slots s = count(c);
        EXPECT_LE(s.arithmetic, r.arithmetic) << listing(c);
        EXPECT_LE(s.texture, r.texture) << listing(c);
    }
}

std::string read(const std::string& name) {
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/hlsl/shaders/filters/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The image every filter reads, a smooth colour field different per sampler, and the same
// function for the references below.
F4 image(uint32_t sampler, float x, float y) {
    float k = 1.0f + 0.5f * static_cast<float>(sampler);
    return {0.5f + 0.4f * std::sin(3.0f * x * k + 2.0f * y), 0.5f + 0.4f * std::cos(5.0f * y - x * k),
            0.25f + x * y, 0.75f - 0.5f * x};
}

sm2::SamplerFn sampler() {
    return [](uint32_t s, sm2::TextureType, const sm2::Vec4& c, float) {
        F4 v = image(s, c[0], c[1]);
        return sm2::Vec4{{v[0], v[1], v[2], v[3]}};
    };
}

F4 operator+(F4 a, const F4& b) {
    for (int i = 0; i < 4; ++i) a[i] += b[i];
    return a;
}
F4 operator*(F4 a, float k) {
    for (float& x : a) x *= k;
    return a;
}
float sat(float x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

const float U = 0.40625f, V = 0.28125f;  // the pixel every filter renders
const float TX = 1.0f / 64, TY = 1.0f / 32;

F4 sharpen9(float amount) {
    const int taps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    const float w[8] = {1, 2, 1, 2, 2, 1, 2, 1};
    F4 c = image(0, U, V), blur = c * 4;
    for (int i = 0; i < 8; ++i) blur = blur + image(0, U + taps[i][0] * TX, V + taps[i][1] * TY) * w[i];
    blur = blur * (1.0f / 16);
    F4 r;
    for (int i = 0; i < 4; ++i) r[i] = sat(c[i] + (c[i] - blur[i]) * amount);
    return r;
}

F4 gauss15(float dx, float dy) {
    const float w[8] = {0.1122f, 0.1050f, 0.0862f, 0.0622f, 0.0394f, 0.0219f, 0.0107f, 0.0046f};
    F4 sum = image(0, U, V) * w[0];
    for (int i = 1; i < 8; ++i) sum = sum + (image(0, U + dx * i, V + dy * i) + image(0, U - dx * i, V - dy * i)) * w[i];
    return sum;
}

const float kOffsets[6][4] = {{TX, 0, -TX, 0},          {0, TY, 0, -TY},          {TX, TY, -TX, -TY},
                              {TX, -TY, -TX, TY},       {2 * TX, 0, -2 * TX, 0},  {0, 2 * TY, 0, -2 * TY}};
const float kWeights13[3] = {0.2f, 0.1f, 0.05f};

F4 gauss13() {
    F4 sum = image(0, U, V) * kWeights13[0];
    for (int i = 0; i < 6; ++i) {
        F4 pair = image(0, U + kOffsets[i][0], V + kOffsets[i][1]) + image(0, U + kOffsets[i][2], V + kOffsets[i][3]);
        sum = sum + pair * kWeights13[i < 2 ? 1 : 2];
    }
    return sum;
}

// BT.601, video range, as rows for a row vector (y, u, v, 1).
const float kYuv[4][4] = {{1.164f, 1.164f, 1.164f, 0}, {0, -0.392f, 2.017f, 0}, {1.596f, -0.813f, 0, 0},
                          {-0.8708f, 0.5296f, -1.0814f, 1}};
const float CW = 32, CH = 16;  // the chroma plane

F4 chroma() {
    float y = image(0, U, V)[0];
    float px = U * CW - 0.5f, py = V * CH - 0.5f;
    float fx = px - std::floor(px), fy = py - std::floor(py);
    float bx = (px - fx + 0.5f) / CW, by = (py - fy + 0.5f) / CH;
    F4 c00 = image(1, bx, by), c10 = image(1, bx + 1 / CW, by), c01 = image(1, bx, by + 1 / CH),
       c11 = image(1, bx + 1 / CW, by + 1 / CH);
    float yuv[4] = {y, 0, 0, 1};
    for (int k = 0; k < 2; ++k) {
        float top = (1 - fx) * c00[k] + fx * c10[k], bottom = (1 - fx) * c01[k] + fx * c11[k];
        yuv[1 + k] = top + (bottom - top) * fy;
    }
    F4 r{0, 0, 0, 1};
    for (int j = 0; j < 3; ++j) {
        float s = 0;
        for (int i = 0; i < 4; ++i) s += yuv[i] * kYuv[i][j];
        r[j] = sat(s);
    }
    return r;
}

const float kColour[4][4] = {{1.1f, 0.05f, -0.02f, 0}, {0.03f, 0.9f, 0.04f, 0}, {-0.05f, 0.1f, 1.2f, 0}, {0.02f, -0.01f, 0.03f, 1}};

F4 procamp(float black, float gamma) {
    F4 c = image(0, U, V), r;
    for (int j = 0; j < 3; ++j) {
        float s = kColour[3][j];
        for (int i = 0; i < 3; ++i) s += c[i] * kColour[i][j];
        r[j] = std::pow(sat((s - black) / (1 - black)), gamma);
    }
    r[3] = c[3];
    return r;
}

F4 sharpen17(float strength) {
    const float falloff[4] = {0.4f, 0.3f, 0.2f, 0.1f};
    const int arms[4][2] = {{1, -1}, {-1, -1}, {1, 1}, {-1, 1}};
    F4 centre = image(0, U, V), around{0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        F4 ring{0, 0, 0, 0};
        for (const auto& a : arms) ring = ring + image(0, U + a[0] * (i + 1) * TX, V + a[1] * (i + 1) * TY);
        around = around + ring * falloff[i];
    }
    around = around * 0.25f;
    F4 r;
    for (int i = 0; i < 4; ++i) r[i] = sat(centre[i] + (centre[i] - around[i]) * strength);
    return r;
}

const float kRotation[4] = {0.8f * 2 * TX, 0.6f * 2 * TY, -0.6f * 2 * TX, 0.8f * 2 * TY};
float kernel_offset(int i) { return static_cast<float>(i) - 5.5f; }
float kernel_weight(int i) { return 0.05f + 0.01f * static_cast<float>(i < 6 ? i : 11 - i); }

F4 rotated_blur() {
    F4 sum{0, 0, 0, 0};
    for (int i = 0; i < 12; ++i) {
        float k = kernel_offset(i);  // (k, 0) times the matrix: k times its first row
        sum = sum + image(0, U + k * kRotation[0], V + k * kRotation[1]) * kernel_weight(i);
    }
    return sum;
}

float luminance() {
    float sum = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            F4 c = image(0, U + (x - 1) * TX, V + (y - 1) * TY);
            sum += std::log(c[0] * 0.2125f + c[1] * 0.7154f + c[2] * 0.0721f + 0.0001f);
        }
    return sum / 9;
}

TEST(Slots, FiltersFitPs20AndRenderTheirValues) {
    struct Filter {
        const char* file;
        std::function<void(sm2::Inputs&, const sm2::ConstantTable&)> uniforms;
        F4 want;
    } filters[] = {
        {"sharpen9.psh", [](sm2::Inputs& in, const sm2::ConstantTable& t) { set(in, t, "texel", {TX, TY}); set(in, t, "amount", {0.8f}); },
         sharpen9(0.8f)},
        {"gauss15.psh", [](sm2::Inputs& in, const sm2::ConstantTable& t) { set(in, t, "direction", {TX, 0}); }, gauss15(TX, 0)},
        {"gauss15.psh", [](sm2::Inputs& in, const sm2::ConstantTable& t) { set(in, t, "direction", {0, TY}); }, gauss15(0, TY)},
        {"gauss13.psh",
         [](sm2::Inputs& in, const sm2::ConstantTable& t) {
             set(in, t, "offsets", std::vector<float>(&kOffsets[0][0], &kOffsets[0][0] + 24));
             set(in, t, "weights", {kWeights13[0], kWeights13[1], kWeights13[2]});
         },
         gauss13()},
        {"chroma.psh",
         [](sm2::Inputs& in, const sm2::ConstantTable& t) {
             set(in, t, "chroma_texel", {1 / CW, 1 / CH, CW, CH});
             set(in, t, "yuv_to_rgb", std::vector<float>(&kYuv[0][0], &kYuv[0][0] + 16));
         },
         chroma()},
        {"procamp.psh",
         [](sm2::Inputs& in, const sm2::ConstantTable& t) {
             set(in, t, "colour_matrix", std::vector<float>(&kColour[0][0], &kColour[0][0] + 16));
             set(in, t, "black", {0.0625f});
             set(in, t, "gamma", {1.2f});
         },
         procamp(0.0625f, 1.2f)},
        {"sharpen17.psh", [](sm2::Inputs& in, const sm2::ConstantTable& t) { set(in, t, "texel", {TX, TY}); set(in, t, "strength", {1.5f}); },
         sharpen17(1.5f)},
        {"rotated_blur.psh",
         [](sm2::Inputs& in, const sm2::ConstantTable& t) {
             set(in, t, "rotation", {kRotation[0], kRotation[1], kRotation[2], kRotation[3]});
             std::vector<float> kernel, weights;
             for (int i = 0; i < 12; ++i) {
                 kernel.push_back(kernel_offset(i));
                 kernel.push_back(0);
                 weights.push_back(kernel_weight(i));
             }
             set(in, t, "kernel", kernel);
             set(in, t, "weights", weights);
         },
         rotated_blur()},
        {"luminance.psh", [](sm2::Inputs& in, const sm2::ConstantTable& t) { set(in, t, "texel", {TX, TY}); },
         F4{luminance(), luminance(), luminance(), luminance()}},
    };
    for (const Filter& f : filters) {
        SCOPED_TRACE(f.file);
        std::string src = read(f.file);
        ASSERT_FALSE(src.empty());
        Compiled c = compile(src, "ps_2_0");
        ASSERT_TRUE(c.ok) << c.result.messages;
        Slots s = count(c);
        EXPECT_LE(s.arithmetic, 64);
        EXPECT_LE(s.texture, 32);
        sm2::Inputs in;
        in.t[0] = sm2::Vec4{{U, V, 0, 1}};
        in.sample = sampler();
        f.uniforms(in, c.table);
        EXPECT_TRUE(near4(f4(run(c, in).color[0]), f.want, 2e-4f)) << listing(c);
    }
}

}  // namespace
