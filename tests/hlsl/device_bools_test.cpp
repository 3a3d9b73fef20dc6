// Branches on bool uniforms compiled from HLSL drawn by the Direct3D 9 device: each bool is in
// the bool register the constant table names, set with SetVertexShaderConstantB before each draw.
#include <gtest/gtest.h>

#include "../d3d9/fixture.h"
#include "../d3d9/shaders.h"
#include "device_compile.h"

namespace {

// Each combination of the bools gives its own colour. bRed sets red and leaves green at 0.25,
// otherwise green becomes 0.5; blue is 0.5 only while bBlue is false.
const char* const kVertex = R"(
bool bRed;
bool bBlue;
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; };
VS_OUT main(float4 p : POSITION) {
    VS_OUT o;
    o.pos = p;
    float4 c = float4(0, 0.25, 0, 1);
    if (bRed) c.r = 1;
    else c.g = 0.5;
    if (!bBlue) c.b = 0.5;
    o.col = c;
    return o;
}
)";

using namespace device_hlsl;

TEST_F(D3D9, HlslBranchesOnTheApplicationsBoolRegisters) {
    make_device();
    sm2::ConstantTable vt, pt;
    std::vector<DWORD> vs_tokens = compile(kVertex, "vs_2_0", &vt);
    std::vector<DWORD> ps_tokens = compile(kPassColour, "ps_2_0", &pt);
    const sm2::ConstantInfo* red = find(vt, "bRed");
    const sm2::ConstantInfo* blue = find(vt, "bBlue");
    ASSERT_TRUE(red && blue);
    // The index is used below as a bool register number, which holds only if the table places the
    // uniform in the bool set.
    ASSERT_EQ(red->set, sm2::RegisterSet::Bool);
    ASSERT_EQ(blue->set, sm2::RegisterSet::Bool);
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
    device->SetVertexDeclaration(declaration);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vs_tokens.data(), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(ps_tokens.data(), &ps), D3D_OK);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device->BeginScene();
    struct Draw {
        BOOL red, blue;
        D3DCOLOR expected;
    };
    // 0.25 comes out as 0x40 and 0.5 as 0x80, so TRUE, FALSE gives 1, 0.25, 0.5, or 0xff4080. None
    // is the black of the clear, so a missing quad shows.
    const Draw draws[] = {{FALSE, FALSE, 0x008080}, {TRUE, FALSE, 0xff4080}, {FALSE, TRUE, 0x008000}, {TRUE, TRUE, 0xff4000}};
    for (int i = 0; i < 4; ++i) {
        // The registers change between draws of one scene with the shader left bound, so each draw
        // must use the values current at its call. The two are set separately, as the table
        // decides where each one lives.
        device->SetVertexShaderConstantB(red->index, &draws[i].red, 1);
        device->SetVertexShaderConstantB(blue->index, &draws[i].blue, 1);
        // Each quad covers four by four pixels: draw 2 fills columns 8 to 11, and the check below
        // reads (9, 1), inside its edges.
        const float x0 = i * 4 - 0.5f, y0 = -0.5f;
        ClipVertex v[4] = {at_pixel(x0, y0, 0.5f, kWidth, kHeight), at_pixel(x0 + 4, y0, 0.5f, kWidth, kHeight),
                           at_pixel(x0, y0 + 4, 0.5f, kWidth, kHeight), at_pixel(x0 + 4, y0 + 4, 0.5f, kWidth, kHeight)};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    }
    device->EndScene();
    std::vector<D3DCOLOR> pixels = read_back();
    for (int i = 0; i < 4; ++i) {
        const D3DCOLOR got = pixel(pixels, i * 4 + 1, 1) & 0xffffff;
        EXPECT_TRUE(near_color(got, draws[i].expected)) << "draw " << i << ": " << std::hex << got;
    }
    // Unbinding drops the device's own references before the test releases its own.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    vs->Release();
    ps->Release();
    declaration->Release();
}

}  // namespace
