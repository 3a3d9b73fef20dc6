// Loops compiled from HLSL drawn by the Direct3D 9 device: a count from the integer register
// the constant table names, set with SetVertexShaderConstantI before each draw, and a literal
// count the shader defines for itself.
#include <gtest/gtest.h>

#include "../d3d9/fixture.h"
#include "../d3d9/shaders.h"
#include "device_compile.h"

namespace {

// Draws small squares with vertex shaders whose loops add up entries of Step, so the colour of a
// square shows how many times its loop ran. Both tests take the same path: compile the HLSL, find
// uniforms by name in the table that compile fills, bind the shaders, set the constants ahead of
// the draw that uses them, and read the back buffer after EndScene. The first test changes the
// count in an integer register between draws; the second sets a literal count of 3 against a
// different value put in i0 by the application.
const char* const kVertex = R"(
float4 Step[4];
int iCount;
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; };
VS_OUT main(float4 p : POSITION) {
    VS_OUT o;
    o.pos = p;
    float4 c = float4(0, 0, 0, 1);
    for (int i = 0; i < iCount; i++) c.rgb += Step[i].rgb;
    o.col = c;
    return o;
}
)";

// [loop] asks for a real loop. With a literal bound the compiler could otherwise unroll it, and
// the shader would need no integer constant.
const char* const kLiteralVertex = R"(
float4 Step[4];
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; };
VS_OUT main(float4 p : POSITION) {
    VS_OUT o;
    o.pos = p;
    float4 c = float4(0, 0, 0, 1);
    [loop] for (int i = 0; i < 3; i++) c.rgb += Step[i].rgb;
    o.col = c;
    return o;
}
)";

using namespace device_hlsl;

TEST_F(D3D9, AnHlslLoopCountsToTheApplicationsIntegerRegister) {
    make_device();
    sm2::ConstantTable vt, pt;
    std::vector<DWORD> vs_tokens = compile(kVertex, "vs_2_0", &vt);
    std::vector<DWORD> ps_tokens = compile(kPassColour, "ps_2_0", &pt);
    // find returns a pointer into vt.constants, so vt must stay alive and unchanged while step and
    // count are in use. An absent name gives null, which the ASSERT stops before either is
    // dereferenced.
    const sm2::ConstantInfo* step = find(vt, "Step");
    const sm2::ConstantInfo* count = find(vt, "iCount");
    ASSERT_TRUE(step && count);
    // A register index means something only within its set. It may go to SetVertexShaderConstantI
    // once the set is known to be Int4; in Float4 the same number would name a c register.
    ASSERT_EQ(count->set, sm2::RegisterSet::Int4);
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
    const float steps[4][4] = {{0.25f, 0, 0, 0}, {0.25f, 0.125f, 0, 0}, {0.25f, 0.25f, 0, 0}, {0.25f, 0, 0.5f, 0}};
    device->SetVertexShaderConstantF(step->index, &steps[0][0], 4);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device->BeginScene();
    struct Draw {
        int count;
        D3DCOLOR expected;
    };
    // Each colour is the sum of the first count steps: 2 gives (0.5, 0.125, 0), or 0x802000, and 4
    // gives (1, 0.375, 0.5), or 0xff6080. The counts go down as well as up, so a count kept from
    // an earlier draw shows as a wrong colour.
    const Draw draws[] = {{2, 0x802000}, {0, 0x000000}, {4, 0xff6080}, {3, 0xbf6000}};
    for (int i = 0; i < 4; ++i) {
        const int counts[4] = {draws[i].count, 0, 0, 0};  // as ID3DXConstantTable::SetInt writes it
        device->SetVertexShaderConstantI(count->index, counts, 1);
        // Direct3D 9 has pixel centres at whole coordinates, so the half pixel shift puts the
        // edges between pixels: for i = 1 the square runs from 3.5 to 7.5 and covers columns 4 to
        // 7.
        const float x0 = i * 4 - 0.5f, y0 = -0.5f;
        ClipVertex v[4] = {at_pixel(x0, y0, 0.5f, kWidth, kHeight), at_pixel(x0 + 4, y0, 0.5f, kWidth, kHeight),
                           at_pixel(x0, y0 + 4, 0.5f, kWidth, kHeight), at_pixel(x0 + 4, y0 + 4, 0.5f, kWidth, kHeight)};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    }
    device->EndScene();
    std::vector<D3DCOLOR> pixels = read_back();
    for (int i = 0; i < 4; ++i) {
        const D3DCOLOR got = pixel(pixels, i * 4 + 1, 1) & 0xffffff;
        EXPECT_TRUE(near_color(got, draws[i].expected)) << "count " << draws[i].count << ": " << std::hex << got;
    }
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    vs->Release();
    ps->Release();
    declaration->Release();
}

// A loop counted to a literal runs on the defi register the shader itself defines.
TEST_F(D3D9, AnHlslLoopCountsToItsOwnIntegerConstant) {
    make_device();
    sm2::ConstantTable vt, pt;
    std::vector<DWORD> vs_tokens = compile(kLiteralVertex, "vs_2_0", &vt);
    std::vector<DWORD> ps_tokens = compile(kPassColour, "ps_2_0", &pt);
    const sm2::ConstantInfo* step = find(vt, "Step");
    ASSERT_TRUE(step);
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
    const float steps[4][4] = {{0.25f, 0, 0, 0}, {0.25f, 0.125f, 0, 0}, {0.25f, 0.25f, 0, 0}, {0.25f, 0, 0.5f, 0}};
    device->SetVertexShaderConstantF(step->index, &steps[0][0], 4);
    // What the application leaves in i0 is not the shader's count.
    const int counts[4] = {1, 0, 0, 0};
    device->SetVertexShaderConstantI(0, counts, 1);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device->BeginScene();
    ClipVertex v[4] = {at_pixel(-0.5f, -0.5f, 0.5f, kWidth, kHeight), at_pixel(3.5f, -0.5f, 0.5f, kWidth, kHeight),
                       at_pixel(-0.5f, 3.5f, 0.5f, kWidth, kHeight), at_pixel(3.5f, 3.5f, 0.5f, kWidth, kHeight)};
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    device->EndScene();
    std::vector<D3DCOLOR> pixels = read_back();
    const D3DCOLOR got = pixel(pixels, 1, 1) & 0xffffff;
    // Three steps add up to (0.75, 0.375, 0), or 0xbf6000. The count of 1 left in i0 would give
    // (0.25, 0, 0), about 0x400000.
    EXPECT_TRUE(near_color(got, 0xbf6000)) << std::hex << got;
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    vs->Release();
    ps->Release();
    declaration->Release();
}

}  // namespace
