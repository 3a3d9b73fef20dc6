// 2_x code drawn by the Direct3D 9 device and checked by its pixels against the reference
// interpreter: a blur compiled for ps_2_b that ps_2_0 has too few slots for, a gradient lookup
// compiled for ps_2_a, and hand-written
// ps_2_x code with predication, dynamic flow control, upper temporaries, arbitrary swizzles
// and gradients.
#include <gtest/gtest.h>

#include <cmath>

#include "../d3d9/fixture.h"
#include "../d3d9/shaders.h"
#include "hlsl.h"
#include "sm2.h"

namespace {

// 13 taps across and 13 down, graded: too many arithmetic slots for ps_2_0.
const char* const kCrossBlur = R"(
sampler2D src : register(s0);
float2 texel : register(c0);
float saturation : register(c1);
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
    return float4(lerp(luma.xxx, sum.rgb, saturation), 1);
}
)";

// A texel's colour: smooth in x and y, and not linear, so that a misplaced tap shows.
D3DCOLOR texel_at(int x, int y) {
    // Red grows with the square of x and reaches 255 at x = 63, green grows linearly to 255 at y =
    // 47, and blue gains 3 per texel across and 6 down, wrapping past 255. Texel (32, 24) gives
    // 1024 * 255 / 3969 = 65, 24 * 255 / 47 = 130 and 80 * 3 = 240. Both the uploaded texture and
    // the interpreter's sampler take their texels from here, so the two sides cannot drift apart.
    const int r = (x * x * 255) / (63 * 63), g = (y * 255) / 47, b = ((x + 2 * y) * 3) & 255;
    return D3DCOLOR_ARGB(255, r, g, b);
}

// D3DCOLOR keeps alpha in the top byte and blue in the lowest, while the interpreter's vectors run
// red, green, blue, alpha. The last lines of reference() pack in the opposite direction and must
// keep the same order.
sm2::Vec4 unpack(D3DCOLOR c) {
    return sm2::Vec4{{((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f, (c >> 24) / 255.0f}};
}

class Device2x : public D3D9 {
protected:
    // Draws one quad over the whole target with the given pixel shader and leaves the result in
    // pixels. The result goes through a member because ASSERT_EQ can only be used in a function
    // that returns void. constant_count counts registers of four floats, not floats.
    void draw(const std::vector<uint32_t>& ps_code, const float* constants, int constant_count) {
        std::vector<DWORD> vs_tokens = assemble(kPassVertexShader);
        IDirect3DVertexShader9* vs = nullptr;
        IDirect3DPixelShader9* ps = nullptr;
        IDirect3DVertexDeclaration9* declaration = nullptr;
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateVertexShader(vs_tokens.data(), &vs), D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(ps_code.data()), &ps), D3D_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
        // One mip level only, so the level chosen from gradients cannot change the texel read. The
        // managed pool lets the texture be locked and filled directly.
        ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // Pitch is in bytes and may exceed the width of a row, so the row is found on a BYTE
        // pointer before the cast to DWORD.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = texel_at(x, y);
        texture->UnlockRect(0);
        device->SetVertexShader(vs);
        device->SetPixelShader(ps);
        device->SetVertexDeclaration(declaration);
        device->SetTexture(0, texture);
        // Point filtering and clamped addressing are what the sampler in reference() imitates;
        // change them only together.
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetPixelShaderConstantF(0, constants, static_cast<UINT>(constant_count));
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        // Texture coordinates that put each pixel's centre on its texel's.
        const float w = float(kWidth), h = float(kHeight);
        // Direct3D 9 has pixel centres at whole coordinates, so the quad starts half a pixel
        // before 0. Pixel 32 of 64 then gets u = 32.5 / 64, the same value reference() computes.
        ClipVertex v[4] = {at_pixel(-0.5f, -0.5f, 0.5f, kWidth, kHeight, 0, 0),
                           at_pixel(w - 0.5f, -0.5f, 0.5f, kWidth, kHeight, 1, 0),
                           at_pixel(-0.5f, h - 0.5f, 0.5f, kWidth, kHeight, 0, 1),
                           at_pixel(w - 0.5f, h - 0.5f, 0.5f, kWidth, kHeight, 1, 1)};
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
        device->EndScene();
        pixels = read_back();
        // The device holds a reference to whatever is bound, so everything is unbound first and
        // the releases below can then free the objects.
        device->SetTexture(0, nullptr);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetVertexDeclaration(nullptr);
        for (IUnknown* object : {static_cast<IUnknown*>(vs), static_cast<IUnknown*>(ps),
                                 static_cast<IUnknown*>(declaration), static_cast<IUnknown*>(texture)})
            object->Release();
    }

    // The interpreter's colour for pixel (x, y), sampling the texture by nearest texel.
    static D3DCOLOR reference(const sm2::Program& program, const float* constants, int constant_count, int x, int y) {
        sm2::Inputs in;
        // The flat float array is split into registers: constants[4] becomes c1.x.
        for (int r = 0; r < constant_count; ++r)
            for (int k = 0; k < 4; ++k) in.c[r][k] = constants[4 * r + k];
        in.t[0] = sm2::Vec4{{(x + 0.5f) / kWidth, (y + 0.5f) / kHeight, 0, 1}};
        // The sampler index, texture type and last argument are ignored, as there is one 2D
        // texture with one level. Floor picks the nearest texel and the clamp repeats the edge: a
        // coordinate of -3.5 texels gives -4, then 0.
        in.sample = [](uint32_t, sm2::TextureType, const sm2::Vec4& t, float) {
            int tx = std::clamp(int(std::floor(t[0] * kWidth)), 0, kWidth - 1);
            int ty = std::clamp(int(std::floor(t[1] * kHeight)), 0, kHeight - 1);
            return unpack(texel_at(tx, ty));
        };
        sm2::Outputs out;
        std::string why;
        // EXPECT rather than ASSERT, since this function returns a value.
        EXPECT_TRUE(sm2::execute(program, in, &out, &why)) << why;
        // Clamping comes before rounding because a shader may leave 0..1: the blur's saturation of
        // 1.4 makes its lerp extrapolate.
        auto byte = [](float f) { return DWORD(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); };
        const sm2::Vec4& c = out.color[0];
        return (byte(c[3]) << 24) | (byte(c[0]) << 16) | (byte(c[1]) << 8) | byte(c[2]);
    }

    // What the latest draw() read back; each completed draw replaces it.
    std::vector<D3DCOLOR> pixels;
};

TEST_F(Device2x, ABlurCompiledForPs2bDrawsWhatTheInterpreterComputes) {
    make_device();
    hlsl::Options o;
    o.profile = "ps_2_b";
    hlsl::Result r = hlsl::compile(kCrossBlur, "blur.hlsl", o);
    ASSERT_TRUE(r.ok) << r.messages;
    // The version token of ps_2_x, which the ps_2_a and ps_2_b profiles share.
    ASSERT_EQ(r.code[0], 0xFFFF0201u);
    sm2::Program program;
    std::string why;
    // validate takes the size in bytes, hence the factor 4, and also fills the program that
    // reference() runs.
    ASSERT_EQ(sm2::validate(r.code.data(), r.code.size() * 4, &why, &program), S_OK) << why;
    // Each uniform has a whole register: c0.xy is the size of a texel and c1.x the saturation,
    // with the rest padding.
    const float constants[8] = {1.0f / kWidth, 1.0f / kHeight, 0, 0, 1.4f, 0, 0, 0};
    draw(r.code, constants, 2);
    // The taps reach six texels each way and stay inside the texture at all three points: 10 - 6 =
    // 4, 8 - 6 = 2, 50 + 6 = 56.
    for (const auto& [x, y] : {std::pair{32, 24}, std::pair{10, 30}, std::pair{50, 8}}) {
        // The back buffer keeps no alpha.
        const D3DCOLOR want = reference(program, constants, 2, x, y) & 0xffffff, got = pixel(pixels, x, y) & 0xffffff;
        EXPECT_TRUE(near_color(got, want, 2)) << std::hex << "at " << std::dec << x << ", " << y << ": " << std::hex
                                              << got << " want " << want;
    }
}

// tex2Dgrad compiled for ps_2_a: gradients of one texel give the texture's own level.
TEST_F(Device2x, AGradientLookupCompiledForPs2aDrawsWhatTheInterpreterComputes) {
    make_device();
    hlsl::Options o;
    o.profile = "ps_2_a";
    // The offset and the swizzle make a wrong lookup visible. Pixel (50, 8) reads texel (53, 6),
    // whose colour is 180, 32, 195, and .bgra turns that into 195, 32, 180.
    hlsl::Result r = hlsl::compile("sampler2D src : register(s0);\nfloat2 texel : register(c0);\n"
                                   "float4 main(float2 uv : TEXCOORD0) : COLOR {\n"
                                   "  return tex2Dgrad(src, uv + texel * float2(3, -2), float2(texel.x, 0),\n"
                                   "                   float2(0, texel.y)).bgra; }",
                                   "grad.hlsl", o);
    ASSERT_TRUE(r.ok) << r.messages;
    sm2::Program program;
    std::string why;
    ASSERT_EQ(sm2::validate(r.code.data(), r.code.size() * 4, &why, &program), S_OK) << why;
    const float constants[4] = {1.0f / kWidth, 1.0f / kHeight, 0, 0};
    draw(r.code, constants, 1);
    for (const auto& [x, y] : {std::pair{32, 24}, std::pair{10, 30}, std::pair{50, 8}}) {
        const D3DCOLOR want = reference(program, constants, 1, x, y) & 0xffffff, got = pixel(pixels, x, y) & 0xffffff;
        EXPECT_TRUE(near_color(got, want, 1)) << std::hex << "at " << std::dec << x << ", " << y << ": " << std::hex
                                              << got << " want " << want;
    }
}

// Predicated moves choose per component; if_gt and a rep left by break_ge take their
// branches per pixel; r20 and a swizzle ps_2_0 lacks carry the result.
const char* const kFlowShader =
    "ps_2_x\n"
    "def c2, 0.5, 0.25, 0, 1\n"
    "def c3, 0.1, 0, 0, 0\n"
    "defi i0, 16, 0, 0, 0\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "texld r0, t0, s0\n"
    "setp_gt p0.xy, t0, c2\n"
    "mov r20, c2.wzyx\n"
    "(p0) mov r20.xy, r0.yxzw\n"
    "if_gt t0.y, c2.x\n"
    "  mov r20.z, c2.w\n"
    "else\n"
    "  mov r20.z, c2.y\n"
    "endif\n"
    "mov r1, c2.z\n"
    "rep i0\n"
    "  add r1.x, r1.x, c3.x\n"
    "  break_ge r1.x, t0.x\n"
    "endrep\n"
    "mov r20.w, r1.x\n"
    // The back buffer keeps no alpha: z carries half of y too, and w goes to green.
    "mul r20.y, r20.y, c2.x\n"
    "mad r20.z, r20.z, c2.x, r20.y\n"
    "mov oC0, r20.xwzy\n";

TEST_F(Device2x, PredicationAndDynamicFlowControlDrawWhatTheInterpreterComputes) {
    make_device();
    // This shader's constants come from its own def and defi lines, so both draw() and reference()
    // get a null pointer with a count of 0.
    sm2::AsmResult a = sm2::assemble(kFlowShader, "flow.asm");
    ASSERT_TRUE(a.ok()) << a.messages;
    sm2::Program program;
    std::string why;
    ASSERT_EQ(sm2::validate(a.tokens.data(), a.tokens.size() * 4, &why, &program), S_OK) << why;
    draw(a.tokens, nullptr, 0);
    // The points cover all four outcomes of the predicate x > 0.5, y > 0.25. (33, 20) passes both
    // yet takes the else branch, as y = 20.5 / 48 = 0.427. Its loop stops after six passes, at 0.6
    // >= 0.523, so green is 153. Red is the texel's green, 108, and blue is 0.25 / 2 plus half the
    // texel's red of 69, about 66.
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{40, 6}, std::pair{6, 40}, std::pair{50, 44}, std::pair{33, 20}}) {
        const D3DCOLOR want = reference(program, nullptr, 0, x, y) & 0xffffff, got = pixel(pixels, x, y) & 0xffffff;
        EXPECT_TRUE(near_color(got, want, 2)) << std::hex << "at " << std::dec << x << ", " << y << ": " << std::hex
                                              << got << " want " << want;
    }
}

// dsx and dsy of the texture coordinate: one texel across and down, which the interpreter
// (one pixel alone) does not run.
TEST_F(Device2x, GradientsAreTheCoordinatesStepFromPixelToPixel) {
    make_device();
    // The expected colour is worked out by hand: 0.25 * 255 rounds to 0x40, a third of 255 is
    // 0x55, and blue is c0.z, which is 0. A dsy of the wrong sign would make green negative and
    // clamp it to 0.
    sm2::AsmResult a = sm2::assemble("ps_2_x\ndef c0, 16, 16, 0, 1\ndcl t0.xy\ndsx r0, t0\ndsy r1, t0\n"
                                     "mul r0.x, r0.x, c0.x\nmul r0.y, r1.y, c0.y\nmov r0.zw, c0\nmov oC0, r0\n",
                                     "gradients.asm");
    ASSERT_TRUE(a.ok()) << a.messages;
    draw(a.tokens, nullptr, 0);
    // 16 / 64 across and 16 / 48 down.
    EXPECT_TRUE(near_color(pixel(pixels, 20, 20) & 0xffffff, 0x405500, 2)) << std::hex << pixel(pixels, 20, 20);
    // The same into a render target of its own, which OpenGL holds the other way up.
    IDirect3DSurface9* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target,
                                         nullptr),
              D3D_OK);
    IDirect3DSurface9* back = nullptr;
    // GetRenderTarget adds a reference, so back is released at the end along with the others.
    device->GetRenderTarget(0, &back);
    device->SetRenderTarget(0, target);
    draw(a.tokens, nullptr, 0);
    IDirect3DSurface9* copy = nullptr;
    // The target was created as not lockable, so its pixels are copied to a system memory surface,
    // which must match it in size and format.
    ASSERT_EQ(device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    ASSERT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, 0), D3D_OK);
    const DWORD got = reinterpret_cast<const DWORD*>(static_cast<BYTE*>(locked.pBits) + 20 * locked.Pitch)[20];
    copy->UnlockRect();
    EXPECT_TRUE(near_color(got & 0xffffff, 0x405500, 2)) << std::hex << got;
    // The back buffer is bound again before the releases, so that the device no longer holds the
    // target.
    device->SetRenderTarget(0, back);
    for (IDirect3DSurface9* s : {copy, target, back}) s->Release();
}

}  // namespace
