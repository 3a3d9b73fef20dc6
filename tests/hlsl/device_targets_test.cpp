// A pixel shader compiled from HLSL that fills a small G-buffer, drawn by the Direct3D 9
// device into the back buffer and two more render targets at once: each COLORn member of
// its output goes to the target of index n.
#include <gtest/gtest.h>

#include "../d3d9/fixture.h"
#include "../d3d9/shaders.h"
#include "hlsl.h"

namespace {

// Checks that one draw writes a different value to each of several render targets. The shader
// ignores uv and builds its outputs from uniforms and literals, so each target ends up one flat
// colour and a pixel from its middle is enough to judge it. The test binds two extra targets
// beside the back buffer, clears, draws a quad of kWidth by kHeight pixels, then reads the back
// buffer through the fixture and the extra targets through middle_of.
const char* const kGBuffer = R"(
float4 Albedo;
float Gloss;
struct PS_OUT {
    float4 color : COLOR0;
    float4 normal : COLOR1;
    float4 material : COLOR2;
};
PS_OUT main(float4 uv : TEXCOORD0) {
    PS_OUT o;
    o.color = Albedo;
    o.normal = float4(normalize(float3(0, 0, -1)) * 0.5 + 0.5, 1);  // (0.5, 0.5, 0)
    o.material = float4(Gloss, 1 - Gloss, 0, 1);
    return o;
}
)";

std::vector<DWORD> compile(const char* source, const char* profile) {
    hlsl::Options o;
    o.profile = profile;
    o.entry = "main";
    hlsl::Result r = hlsl::compile(source, "gbuffer.hlsl", o);
    EXPECT_TRUE(r.ok) << r.messages;
    return std::vector<DWORD>(r.code.begin(), r.code.end());
}

// Copies the target into a system memory surface that can be locked and returns the pixel at half
// its width and height. The copy takes its size and format from the target because
// GetRenderTargetData needs them to match. If creating, filling or locking the copy fails, the
// result is 0xdeadbeef, which differs from both colours the test expects.
DWORD middle_of(IDirect3DDevice9* device, IDirect3DSurface9* target) {
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    DWORD value = 0xdeadbeef;
    if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr)))
        return value;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(device->GetRenderTargetData(target, copy)) && SUCCEEDED(copy->LockRect(&locked, nullptr, 0))) {
        // Pitch counts bytes and may be larger than the width times four, so the row is found on a
        // BYTE pointer before the cast. The column then counts DWORDs, which needs a 32-bit format
        // such as A8R8G8B8.
        value = reinterpret_cast<const DWORD*>(static_cast<BYTE*>(locked.pBits) + desc.Height / 2 * locked.Pitch)
            [desc.Width / 2];
        copy->UnlockRect();
    }
    copy->Release();
    return value;
}

TEST_F(D3D9, AnHlslGBufferShaderWritesEachTargetFromItsColourMember) {
    make_device();
    std::vector<DWORD> vs_tokens = assemble(kPassVertexShader), ps_tokens = compile(kGBuffer, "ps_2_0");
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vs_tokens.data(), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(ps_tokens.data(), &ps), D3D_OK);
    ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
    IDirect3DSurface9* targets[2] = {};
    for (IDirect3DSurface9*& target : targets)
        ASSERT_EQ(device->CreateRenderTarget(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target,
                                             nullptr),
                  D3D_OK);
    device->SetRenderTarget(1, targets[0]);
    device->SetRenderTarget(2, targets[1]);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetVertexDeclaration(declaration);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Albedo in c0 and Gloss in c1, where the compiler places them in declaration order.
    const float constants[2][4] = {{0.25f, 0.5f, 0.75f, 1.0f}, {0.25f, 0, 0, 0}};
    device->SetPixelShaderConstantF(0, constants[0], 2);
    // Comes after the extra targets are bound, because Clear fills them along with the back
    // buffer. A target the shader did not write then reads as 0, not as leftover contents.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ClipVertex v[4] = {at_pixel(-0.5f, -0.5f, 0.5f, kWidth, kHeight), at_pixel(kWidth - 0.5f, -0.5f, 0.5f, kWidth, kHeight),
                       at_pixel(-0.5f, kHeight - 0.5f, 0.5f, kWidth, kHeight),
                       at_pixel(kWidth - 0.5f, kHeight - 0.5f, 0.5f, kWidth, kHeight)};
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    device->EndScene();
    EXPECT_TRUE(near_color(pixel(read_back(), kWidth / 2, kHeight / 2) & 0xffffff, 0x4080bf)) << std::hex
                                                                                           << pixel(read_back(), 32, 24);
    // The normal (0.5, 0.5, 0, 1) is 0xff808000. Below, a Gloss of 0.25 gives (0.25, 0.75, 0, 1),
    // or 0xff40bf00. Alpha counts in both, while the back buffer check masks it off.
    EXPECT_TRUE(near_color(middle_of(device, targets[0]), 0xff808000, 1)) << std::hex << middle_of(device, targets[0]);
    EXPECT_TRUE(near_color(middle_of(device, targets[1]), 0xff40bf00, 1)) << std::hex << middle_of(device, targets[1]);
    device->SetRenderTarget(1, nullptr);
    device->SetRenderTarget(2, nullptr);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    for (IUnknown* object : {static_cast<IUnknown*>(vs), static_cast<IUnknown*>(ps), static_cast<IUnknown*>(declaration),
                             static_cast<IUnknown*>(targets[0]), static_cast<IUnknown*>(targets[1])})
        object->Release();
}

}  // namespace
