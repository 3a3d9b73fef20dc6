// The shader profiles D3DX names for a real device, and the 1.x and 2_x profiles a program
// may ask for compiling to code that the device takes.
#include "device_fixture.h"

#include <d3dx9.h>
#include <windows.h>

#include <cstring>

namespace {

class Profiles : public DeviceTest {
protected:
    Profiles() : DeviceTest(16, 16) {}
};

// Shader model 2.0 with every 2_x cap at its largest: the highest profiles are vs_2_a and,
// of the two pixel profiles it has both of, ps_2_a, the one named first.
TEST_F(Profiles, TheDeviceRunsTheTwoXProfiles) {
    D3DCAPS9 caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(2, 0));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
    EXPECT_EQ(caps.VS20Caps.Caps, DWORD(D3DVS20CAPS_PREDICATION));
    EXPECT_EQ(caps.VS20Caps.NumTemps, D3DVS20_MAX_NUMTEMPS);
    EXPECT_EQ(caps.VS20Caps.DynamicFlowControlDepth, D3DVS20_MAX_DYNAMICFLOWCONTROLDEPTH);
    EXPECT_EQ(caps.VS20Caps.StaticFlowControlDepth, D3DVS20_MAX_STATICFLOWCONTROLDEPTH);
    EXPECT_EQ(caps.PS20Caps.Caps, DWORD(D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS |
                                        D3DPS20CAPS_PREDICATION | D3DPS20CAPS_NODEPENDENTREADLIMIT |
                                        D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT));
    EXPECT_EQ(caps.PS20Caps.NumTemps, D3DPS20_MAX_NUMTEMPS);
    EXPECT_EQ(caps.PS20Caps.NumInstructionSlots, D3DPS20_MAX_NUMINSTRUCTIONSLOTS);
    EXPECT_STREQ(D3DXGetVertexShaderProfile(device), "vs_2_a");
    EXPECT_STREQ(D3DXGetPixelShaderProfile(device), "ps_2_a");
    EXPECT_EQ(D3DXGetVertexShaderProfile(nullptr), nullptr);
}

TEST_F(Profiles, OnePointXProfilesCompileToTwoPointZeroCode) {
    const char* vs = "float4x4 wvp;\n"
                     "void main(float4 p : POSITION, float2 t : TEXCOORD0, out float4 o : POSITION,\n"
                     "          out float2 ot : TEXCOORD0) { o = mul(p, wvp); ot = t; }\n";
    const char* ps = "sampler s; float4 tint;\n"
                     "float4 main(float2 t : TEXCOORD0) : COLOR { return tex2D(s, t) * tint; }\n";
    struct Case {
        const char* source;
        const char* profile;
        DWORD version;
    } cases[] = {
        {vs, "vs_1_1", D3DVS_VERSION(2, 0)}, {ps, "ps_1_1", D3DPS_VERSION(2, 0)}, {ps, "ps_1_3", D3DPS_VERSION(2, 0)},
        {ps, "ps_1_4", D3DPS_VERSION(2, 0)},
        // The 2_x profiles write 2_x code, which the device takes as well.
        {vs, "vs_2_a", D3DVS_VERSION(2, 1)}, {ps, "ps_2_a", D3DPS_VERSION(2, 1)}, {ps, "ps_2_b", D3DPS_VERSION(2, 1)},
    };
    for (const Case& c : cases) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        ASSERT_EQ(D3DXCompileShader(c.source, static_cast<UINT>(std::strlen(c.source)), nullptr, nullptr, "main",
                                    c.profile, 0, &code, &errors, nullptr),
                  D3D_OK)
            << c.profile << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        if (errors) errors->Release();
        const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
        EXPECT_EQ(tokens[0], c.version) << c.profile;
        EXPECT_EQ(D3DXGetShaderVersion(tokens), c.version) << c.profile;
        if (c.version == D3DVS_VERSION(2, 0) || c.version == D3DVS_VERSION(2, 1)) {
            IDirect3DVertexShader9* shader = nullptr;
            EXPECT_EQ(device->CreateVertexShader(tokens, &shader), D3D_OK);
            if (shader) shader->Release();
        } else {
            IDirect3DPixelShader9* shader = nullptr;
            EXPECT_EQ(device->CreatePixelShader(tokens, &shader), D3D_OK);
            if (shader) shader->Release();
        }
        code->Release();
    }
    // Profiles no device of this runtime has are still refused.
    ID3DXBuffer* code = nullptr;
    EXPECT_EQ(D3DXCompileShader(ps, static_cast<UINT>(std::strlen(ps)), nullptr, nullptr, "main", "ps_1_0", 0, &code,
                                nullptr, nullptr),
              E_FAIL);
    EXPECT_EQ(code, nullptr);
}

}  // namespace
