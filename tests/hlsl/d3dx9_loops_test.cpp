// A loop count through D3DX: the constant table describes the uniform int as one integer
// register, and SetInt and SetDefaults fill that register as rep reads it (the count in x).
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>

#include "../d3dx9_font/soft_device.h"

namespace {

// Compiles a vertex shader whose two loops are bounded by uniform ints and follows those counts
// from the constant table to the device. The descriptions tell which integer register belongs to
// each count, and the test reads those registers back from a SoftDevice after SetInt and
// SetDefaults. The register indices come from the table, so it is released only at the end.
const char* const kSource = R"(
float3 LightPos[4];
float4 LightColor[4];
int iNumLights;
int iPasses = 2;
float4 main(float4 p : POSITION, float3 n : NORMAL, out float4 c : COLOR0) : POSITION {
    c = 0;
    for (int i = 0; i < iNumLights; i++)
        c.rgb += LightColor[i].rgb * max(dot(n, normalize(LightPos[i] - p.xyz)), 0);
    for (int k = 0; k < iPasses; k++) c.a += 0.25;
    return p;
}
)";

TEST(D3DXLoops, SetIntFillsTheCountsIntegerRegister) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    HRESULT hr = D3DXCompileShader(kSource, static_cast<UINT>(std::strlen(kSource)), nullptr, nullptr, "main",
                                   "vs_2_0", 0, &code, &errors, &table);
    ASSERT_EQ(hr, S_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    D3DXCONSTANT_DESC lights{}, passes{};
    // The count goes in as the capacity and comes back as the number filled, so it is set to 1
    // again before the second call.
    UINT count = 1;
    ASSERT_EQ(table->GetConstantDesc("iNumLights", &lights, &count), S_OK);
    count = 1;
    ASSERT_EQ(table->GetConstantDesc("iPasses", &passes, &count), S_OK);
    EXPECT_EQ(lights.RegisterSet, D3DXRS_INT4);
    EXPECT_EQ(lights.RegisterCount, 1u);
    EXPECT_EQ(lights.Type, D3DXPT_INT);
    EXPECT_EQ(lights.Class, D3DXPC_SCALAR);
    EXPECT_EQ(passes.RegisterSet, D3DXRS_INT4);
    EXPECT_NE(lights.RegisterIndex, passes.RegisterIndex);

    SoftDevice device(4, 4);
    // Starting at -1 shows that the zeros in y and z were written, not left over.
    int regs[4] = {-1, -1, -1, -1};
    ASSERT_EQ(table->SetInt(&device, "iNumLights", 3), S_OK);
    ASSERT_EQ(device.GetVertexShaderConstantI(lights.RegisterIndex, regs, 1), S_OK);
    EXPECT_EQ(regs[0], 3);
    EXPECT_EQ(regs[1], 0);
    EXPECT_EQ(regs[2], 0);
    ASSERT_EQ(table->SetDefaults(&device), S_OK);
    ASSERT_EQ(device.GetVertexShaderConstantI(passes.RegisterIndex, regs, 1), S_OK);
    EXPECT_EQ(regs[0], 2);
    table->Release();
    code->Release();
    if (errors) errors->Release();
}

}  // namespace
