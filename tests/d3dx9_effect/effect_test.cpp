// ID3DXEffect as programs written for Windows use it: effect files made on a device, their
// techniques and passes drawn through it and read back, the state Begin saves and End puts
// back, the descriptions and handles D3DX gives, and the files it refuses.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../d3d9/fixture.h"
#include "scratch.h"

namespace {

// A lit, textured mesh effect with a second, untextured technique.
const char* const kLit = R"(
float4x4 WorldViewProj : WorldViewProjection;
float3 LightDir <string UIName = "Light direction";> = {0, 0, 1};
float4 LightColor = {1, 1, 1, 1};
float4 Tint = float4(0, 0, 1, 1);
texture DiffuseMap <string ResourceName = "wood.dds";>;
sampler2D DiffuseSampler = sampler_state {
    Texture = <DiffuseMap>;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Clamp; AddressV = Clamp;
};

struct VsOut { float4 pos : POSITION; float3 normal : TEXCOORD1; float2 uv : TEXCOORD0; };

VsOut VS(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0) {
    VsOut o;
    o.pos = mul(pos, WorldViewProj);
    o.normal = normal;
    o.uv = uv;
    return o;
}

float4 TexturedPS(VsOut i) : COLOR {
    float diffuse = saturate(dot(normalize(i.normal), -LightDir));
    return tex2D(DiffuseSampler, i.uv) * LightColor * diffuse;
}

float4 FlatPS() : COLOR { return Tint; }

technique Textured <string Description = "textured and lit";> {
    pass P0 <float Weight = 0.75;> {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 TexturedPS();
        ZEnable = false;
        CullMode = None;
    }
}

technique Flat {
    pass P0 {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 FlatPS();
        ZEnable = FALSE;
        CullMode = NONE;
    }
}
)";

// Two passes, the second added on top of the first.
const char* const kTwoPass = R"(
float4x4 WorldViewProj;
float4 Base = {0.25, 0, 0, 1};
float4 Glow = {0, 0.5, 0, 1};
float4 VS(float4 p : POSITION) : POSITION { return mul(p, WorldViewProj); }
float4 BasePS() : COLOR { return Base; }
float4 GlowPS() : COLOR { return Glow; }
technique TwoPass {
    pass Base {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 BasePS();
        ZEnable = false;
        CullMode = None;
        AlphaBlendEnable = false;
    }
    pass Glow {
        PixelShader = compile ps_2_0 GlowPS();
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        BlendOp = Add;
        ColorWriteEnable = Red | Green | Blue;
    }
}
)";

// Three floats each for position and normal and two for texture coordinates make 32 bytes without
// padding. The member order must match kFvf, since fixed vertex formats put position before normal
// before texture coordinates.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
// D3DFVF_TEX1 stands for one set of coordinates, two floats wide by default. Change this together
// with Vertex: sizeof(Vertex) is the stride of each draw, so a mismatch would make the device read
// the wrong fields.
const DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Gives each test a device, at most one current effect and one texture, and helpers to make, fill
// and draw with them. A test sets its parameters between create and draw. Both pointers stay null
// until something is made, and TearDown relies on that to know what to release.
class Effect : public D3D9 {
protected:
    // The base class is set up first, and the device has to exist before a test body runs, because
    // create and make_texture both pass it on.
    void SetUp() override {
        D3D9::SetUp();
        make_device();
    }
    // Releases what the test left in effect and texture before the base class takes down its own
    // state. A test that releases the effect itself must set the pointer back to null, or it would
    // be released a second time here.
    void TearDown() override {
        if (effect) {
            // A count of zero shows that the test held the last reference, so Begin, End and the
            // parameter calls left none behind on the effect.
            EXPECT_EQ(effect->Release(), 0u);
        }
        if (texture) texture->Release();
        D3D9::TearDown();
    }

    // Compiles source held in memory and leaves the result in effect. The HRESULT is returned
    // unchecked, so tests can expect failure as well as success. The old pointer is overwritten
    // without a release, so a test that makes a second effect must first let go of the first.
    HRESULT create(const char* source, std::string* messages = nullptr) {
        ID3DXBuffer* errors = nullptr;
        // The length leaves out the terminating zero. No macros, include handler, flags or
        // parameter pool are given, so a source must be complete in itself.
        HRESULT hr = D3DXCreateEffect(device, source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, 0,
                                      nullptr, &effect, &errors);
        // The text is copied out before the buffer is released. With no buffer, messages becomes
        // an empty string, so a caller can search or print it either way.
        if (messages) *messages = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        if (errors) errors->Release();
        return hr;
    }

    // A 2x2 texture of one colour.
    void make_texture(D3DCOLOR color) {
        // One level is enough because the samplers here use no mip filter, and a managed texture
        // can be locked directly to fill it.
        ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT r;
        ASSERT_EQ(texture->LockRect(0, &r, nullptr, 0), D3D_OK);
        // Rows are r.Pitch bytes apart, which may be more than the 8 bytes two texels take. The
        // row offset is therefore added to a byte pointer, and only then is the row indexed as
        // D3DCOLOR.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] = color;
        texture->UnlockRect(0);
    }

    // A quad over x0..x1 of clip space, facing -z.
    void quad(float x0 = -1, float x1 = 1) {
        // Strip order is bottom left, top left, bottom right, top right, so four vertices make two
        // triangles. The v coordinate is 1 at the bottom and 0 at the top, as texture rows run
        // downwards.
        const Vertex v[] = {{x0, -1, 0.5f, 0, 0, -1, 0, 1},
                            {x0, 1, 0.5f, 0, 0, -1, 0, 0},
                            {x1, -1, 0.5f, 0, 0, -1, 1, 1},
                            {x1, 1, 0.5f, 0, 0, -1, 1, 0}};
        device->SetFVF(kFvf);
        // The count is in primitives, not vertices. DrawPrimitiveUP takes the vertices from the
        // caller's memory during the call, so a local array will do.
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
    }

    // Every pass of the current technique over one quad.
    void draw(DWORD flags = 0, float x0 = -1, float x1 = 1) {
        // Only the colour target is cleared. Depth is left alone, which is enough because the
        // effects drawn here turn ZEnable off.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, flags), D3D_OK);
        // Begin reports how many passes the current technique has. The target is not cleared
        // between them, so a later pass can blend over an earlier one.
        for (UINT p = 0; p < passes; ++p) {
            ASSERT_EQ(effect->BeginPass(p), D3D_OK);
            quad(x0, x1);
            ASSERT_EQ(effect->EndPass(), D3D_OK);
        }
        ASSERT_EQ(effect->End(), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
    }

    ID3DXEffect* effect = nullptr;
    IDirect3DTexture9* texture = nullptr;
};

// Draws three times with one effect, changing only parameters and the technique between draws, so
// each new colour must come from the value just set.
TEST_F(Effect, EachTechniqueDrawsWithItsShadersParametersAndTexture) {
    ASSERT_EQ(create(kLit), D3D_OK);
    make_texture(0xff80c040);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ASSERT_EQ(effect->SetMatrix("WorldViewProj", &identity), D3D_OK);
    ASSERT_EQ(effect->SetTexture("DiffuseMap", texture), D3D_OK);
    const D3DXVECTOR4 half_red(0.5f, 1, 1, 1);
    // Here the parameter is addressed by a looked-up handle, where the calls above give its name.
    // Both forms must reach the same value.
    ASSERT_EQ(effect->SetVector(effect->GetParameterByName(nullptr, "LightColor"), &half_red), D3D_OK);

    // The first technique is current until another is set.
    draw();
    std::vector<D3DCOLOR> pixels = read_back();
    // The quad's normal is (0, 0, -1) and the default LightDir (0, 0, 1), so diffuse is 1. The
    // texel 80 c0 40 times (0.5, 1, 1) gives 40 c0 40.
    EXPECT_TRUE(near_color(pixel(pixels, 32, 24), 0x40c040)) << std::hex << pixel(pixels, 32, 24);

    // The light from behind leaves the surface black: the default of LightDir is replaced.
    const float behind[3] = {0, 0, -1};
    // With LightDir at (0, 0, -1), the dot product of the normal and the negated direction is -1,
    // which saturate turns into 0. The count of 3 matches the float3.
    ASSERT_EQ(effect->SetFloatArray("LightDir", behind, 3), D3D_OK);
    draw();
    EXPECT_TRUE(near_color(read_back()[24 * kWidth + 32], 0x000000)) << std::hex << read_back()[24 * kWidth + 32];

    // The other technique, by handle; its matrix squeezes the quad into the middle half.
    ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("Flat")), D3D_OK);
    D3DXMATRIX squeeze;
    // Halving x moves the quad's edges from -1 and 1 to -0.5 and 0.5. The height is unchanged.
    D3DXMatrixScaling(&squeeze, 0.5f, 1, 1);
    ASSERT_EQ(effect->SetMatrix("WorldViewProj", &squeeze), D3D_OK);
    draw();
    pixels = read_back();
    EXPECT_TRUE(near_color(pixel(pixels, 32, 24), 0x0000ff)) << std::hex << pixel(pixels, 32, 24);
    // Column 4 lies left of the narrowed quad, so it keeps the clear colour. The centre pixel
    // shows the default Tint, blue.
    EXPECT_TRUE(near_color(pixel(pixels, 4, 24), 0x000000)) << std::hex << pixel(pixels, 4, 24);
    EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechniqueByName("Flat"));
}

// Nothing is drawn: the device is queried while the pass is open and again after End. This shows
// that BeginPass applies the states itself, without waiting for a draw or CommitChanges.
TEST_F(Effect, APassSetsItsSamplerStatesAndTextureAndEndPutsThemBack) {
    ASSERT_EQ(create(kLit), D3D_OK);
    make_texture(0xffffffff);
    ASSERT_EQ(effect->SetTexture("DiffuseMap", texture), D3D_OK);
    // Both values differ from what the pass sets (Point and None), so the checks can tell the
    // pass's states from the restored ones.
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 1u);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    DWORD value = 0;
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_POINT));
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    // GetTexture and GetPixelShader add a reference to what they return, so each result is
    // released once it has been compared.
    if (bound) bound->Release();
    IDirect3DPixelShader9* ps = nullptr;
    device->GetPixelShader(&ps);
    EXPECT_NE(ps, nullptr);
    if (ps) ps->Release();
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);

    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CW));
    // No texture or pixel shader was bound before Begin, so null is the state to return to. Null
    // results hold no reference, so nothing is released here.
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    device->GetPixelShader(&ps);
    EXPECT_EQ(ps, nullptr);
}

// Draws the same two passes twice, first with Begin saving state and then without, and reads the
// blend and write-mask states after each.
TEST_F(Effect, TwoPassesBlendAndEndRestoresOnlyWhenAskedTo) {
    ASSERT_EQ(create(kTwoPass), D3D_OK);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ASSERT_EQ(effect->SetMatrix("WorldViewProj", &identity), D3D_OK);
    draw();
    std::vector<D3DCOLOR> pixels = read_back();
    // The first pass writes red 0.25, which is 40. The second adds green 0.5, which is 80, through
    // One plus One blending, giving 408000. Pass Glow names no vertex shader, so it draws with the
    // one pass Base set, which EndPass must leave in place.
    EXPECT_TRUE(near_color(pixel(pixels, 32, 24), 0x408000)) << std::hex << pixel(pixels, 32, 24);
    // Starts as the opposite of the expected value, so the check cannot pass unless GetRenderState
    // wrote to it.
    DWORD blend = TRUE;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, static_cast<DWORD>(FALSE));
    DWORD mask = 0;
    device->GetRenderState(D3DRS_COLORWRITEENABLE, &mask);
    // All four channels are on by default, which is 0xf. The second pass narrowed the mask, so
    // this value shows that End put it back.
    EXPECT_EQ(mask, 0xfu);

    // Without saving, the last pass's states stay.
    draw(D3DXFX_DONOTSAVESTATE);
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, static_cast<DWORD>(TRUE));
    device->GetRenderState(D3DRS_COLORWRITEENABLE, &mask);
    // Red, green and blue are the bits 1, 2 and 4, so the pass's mask of 7 is still set, with
    // alpha writes off.
    EXPECT_EQ(mask, 7u);
}

// Opens the pass by hand instead of calling draw, because a parameter has to change between two
// quads of the same pass.
TEST_F(Effect, CommitChangesSendsWhatWasSetInsideAPass) {
    ASSERT_EQ(create(kTwoPass), D3D_OK);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ASSERT_EQ(effect->SetMatrix("WorldViewProj", &identity), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    quad(-1, 0);
    const D3DXVECTOR4 blue(0, 0, 1, 1);
    ASSERT_EQ(effect->SetVector("Base", &blue), D3D_OK);
    // BeginPass has already sent the old value of Base. While the pass stays open, a new value
    // reaches the shader only through CommitChanges, and without it the right quad would be drawn
    // in the old red.
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    quad(0, 1);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    std::vector<D3DCOLOR> pixels = read_back();
    // Column 16 lies in the left quad, drawn with the default Base of 0.25 red, or 40. Column 48
    // lies in the right one, drawn after the change to blue.
    EXPECT_TRUE(near_color(pixel(pixels, 16, 24), 0x400000)) << std::hex << pixel(pixels, 16, 24);
    EXPECT_TRUE(near_color(pixel(pixels, 48, 24), 0x0000ff)) << std::hex << pixel(pixels, 48, 24);
}

// What the descriptions say, as D3DX gives them.
const char* const kDescribed = R"(
float4x4 WorldViewProj : WORLDVIEWPROJECTION <string UIWidget = "None";>;
row_major float3x4 Bones[2];
float3 LightDir : Direction <string UIName = "Light"; float UIMin = -1;> = {0, 0, 1};
float4 Colors[3];
int Count = 4;
bool Enabled = true;
float Scale = 2.5;
string Description = "an effect";
texture2D DiffuseMap;
sampler2D DiffuseSampler = sampler_state { Texture = <DiffuseMap>; };
static float hidden = 3;
float4 VS(float4 p : POSITION) : POSITION {
    return mul(p, WorldViewProj) * Scale + float4(mul(Bones[1], p), hidden) + Colors[Count - 2];
}
float4 PS(float2 uv : TEXCOORD0) : COLOR { return tex2D(DiffuseSampler, uv) * Enabled; }
technique Main <string Category = "lit"; int Order = 2;> {
    pass Only <float Weight = 0.5;> { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); }
}
technique FixedFunction { pass { VertexShader = NULL; PixelShader = NULL; Lighting = true; } }
)";

// Walks the top-level parameters by index and compares each description with a table row, then
// checks that the index after the last one and the static global both give null.
TEST_F(Effect, ParametersAreDescribedAsD3DXDescribesThem) {
    std::string messages;
    ASSERT_EQ(create(kDescribed, &messages), D3D_OK) << messages;
    D3DXEFFECT_DESC desc;
    ASSERT_EQ(effect->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Parameters, 10u);  // the static global is none
    EXPECT_EQ(desc.Techniques, 2u);
    struct Row {
        const char* name;
        const char* semantic;
        D3DXPARAMETER_CLASS cls;
        D3DXPARAMETER_TYPE type;
        UINT rows, columns, elements, annotations, bytes;
    };
    // Rows follow the order of declaration in kDescribed, because the row number is also the
    // parameter index. Bytes cover the whole value: Bones is 2 elements of 3 by 4 floats, 2 * 12 *
    // 4 = 96, and LightDir is 3 * 4 = 12. Object types hold a pointer, so their size follows the
    // platform.
    const Row rows[] = {
        {"WorldViewProj", "WORLDVIEWPROJECTION", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4, 0, 1, 64},
        {"Bones", nullptr, D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 3, 4, 2, 0, 96},
        {"LightDir", "Direction", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 3, 0, 2, 12},
        {"Colors", nullptr, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 3, 0, 48},
        {"Count", nullptr, D3DXPC_SCALAR, D3DXPT_INT, 1, 1, 0, 0, 4},
        {"Enabled", nullptr, D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 0, 0, 4},
        {"Scale", nullptr, D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 0, 0, 4},
        {"Description", nullptr, D3DXPC_OBJECT, D3DXPT_STRING, 0, 0, 0, 0, sizeof(LPCSTR)},
        {"DiffuseMap", nullptr, D3DXPC_OBJECT, D3DXPT_TEXTURE2D, 0, 0, 0, 0, sizeof(void*)},
        {"DiffuseSampler", nullptr, D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 0, 0, 0, 0, sizeof(void*)},
    };
    for (UINT k = 0; k < sizeof rows / sizeof rows[0]; ++k) {
        const Row& r = rows[k];
        SCOPED_TRACE(r.name);
        D3DXHANDLE h = effect->GetParameter(nullptr, k);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(effect->GetParameterByName(nullptr, r.name), h);
        D3DXPARAMETER_DESC d;
        ASSERT_EQ(effect->GetParameterDesc(h, &d), D3D_OK);
        EXPECT_STREQ(d.Name, r.name);
        // A parameter declared without a semantic must give a null pointer, not an empty string.
        if (r.semantic) EXPECT_STREQ(d.Semantic, r.semantic);
        else EXPECT_EQ(d.Semantic, nullptr);
        EXPECT_EQ(d.Class, r.cls);
        EXPECT_EQ(d.Type, r.type);
        // For strings, textures and samplers the zeros in the table are only fillers, and rows and
        // columns are not compared.
        if (r.cls != D3DXPC_OBJECT) {
            EXPECT_EQ(d.Rows, r.rows);
            EXPECT_EQ(d.Columns, r.columns);
        }
        EXPECT_EQ(d.Elements, r.elements);
        EXPECT_EQ(d.Annotations, r.annotations);
        EXPECT_EQ(d.Bytes, r.bytes);
    }
    EXPECT_EQ(effect->GetParameter(nullptr, 10), nullptr);
    EXPECT_EQ(effect->GetParameterByName(nullptr, "hidden"), nullptr);
}

// Reaches the same parameters, annotations, techniques and passes by index, by name and by
// semantic, and expects equal handles each time. Nothing is drawn.
TEST_F(Effect, HandlesNamesSemanticsAndAnnotationsLeadToTheSameObjects) {
    ASSERT_EQ(create(kDescribed), D3D_OK);
    // Semantics are found in any letter case.
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "WorldViewProjection"),
              effect->GetParameterByName(nullptr, "WorldViewProj"));
    // POSITION occurs in the source only on shader inputs and outputs, and those are not
    // parameters of the effect.
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "Position"), nullptr);

    // Defaults, read by name in place of a handle.
    INT count = 0;
    ASSERT_EQ(effect->GetInt("Count", &count), D3D_OK);
    EXPECT_EQ(count, 4);
    BOOL enabled = FALSE;
    ASSERT_EQ(effect->GetBool("Enabled", &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
    float scale = 0;
    ASSERT_EQ(effect->GetFloat("Scale", &scale), D3D_OK);
    EXPECT_EQ(scale, 2.5f);
    D3DXVECTOR4 dir;
    ASSERT_EQ(effect->GetVector("LightDir", &dir), D3D_OK);
    // LightDir has three components, so only z, the one with a nonzero default, is checked here.
    EXPECT_EQ(dir.z, 1.0f);
    LPCSTR text = nullptr;
    ASSERT_EQ(effect->GetString("Description", &text), D3D_OK);
    EXPECT_STREQ(text, "an effect");
    ASSERT_EQ(effect->SetInt("Count", 7), D3D_OK);
    ASSERT_EQ(effect->GetInt("Count", &count), D3D_OK);
    EXPECT_EQ(count, 7);

    // A parameter's annotations.
    D3DXHANDLE light = effect->GetParameterByName(nullptr, "LightDir");
    D3DXHANDLE ui_name = effect->GetAnnotationByName(light, "UIName");
    ASSERT_NE(ui_name, nullptr);
    EXPECT_EQ(effect->GetAnnotation(light, 0), ui_name);
    ASSERT_EQ(effect->GetString(ui_name, &text), D3D_OK);
    EXPECT_STREQ(text, "Light");
    float ui_min = 0;
    // The parent can be given by name too. Index 1 is UIMin, as annotations count from 0 in the
    // order they are written.
    ASSERT_EQ(effect->GetFloat(effect->GetAnnotation("LightDir", 1), &ui_min), D3D_OK);
    EXPECT_EQ(ui_min, -1.0f);
    D3DXPARAMETER_DESC d;
    ASSERT_EQ(effect->GetParameterDesc(ui_name, &d), D3D_OK);
    EXPECT_STREQ(d.Name, "UIName");
    EXPECT_EQ(d.Type, D3DXPT_STRING);
    EXPECT_EQ(d.Flags & D3DX_PARAMETER_ANNOTATION, static_cast<DWORD>(D3DX_PARAMETER_ANNOTATION));

    // Techniques and passes, with theirs.
    D3DXHANDLE main = effect->GetTechnique(0);
    EXPECT_EQ(effect->GetTechniqueByName("Main"), main);
    D3DXTECHNIQUE_DESC td;
    ASSERT_EQ(effect->GetTechniqueDesc(main, &td), D3D_OK);
    EXPECT_STREQ(td.Name, "Main");
    EXPECT_EQ(td.Passes, 1u);
    EXPECT_EQ(td.Annotations, 2u);
    INT order = 0;
    ASSERT_EQ(effect->GetInt(effect->GetAnnotationByName(main, "Order"), &order), D3D_OK);
    EXPECT_EQ(order, 2);
    ASSERT_EQ(effect->GetString(effect->GetAnnotationByName("Main", "Category"), &text), D3D_OK);
    EXPECT_STREQ(text, "lit");
    D3DXHANDLE pass = effect->GetPass(main, 0);
    EXPECT_EQ(effect->GetPassByName(main, "Only"), pass);
    D3DXPASS_DESC pd;
    ASSERT_EQ(effect->GetPassDesc(pass, &pd), D3D_OK);
    EXPECT_STREQ(pd.Name, "Only");
    EXPECT_EQ(pd.Annotations, 1u);
    ASSERT_NE(pd.pVertexShaderFunction, nullptr);
    ASSERT_NE(pd.pPixelShaderFunction, nullptr);
    // The first token of shader bytecode is its version, so this shows which profile each compile
    // statement used.
    EXPECT_EQ(pd.pVertexShaderFunction[0], D3DVS_VERSION(2, 0));
    EXPECT_EQ(pd.pPixelShaderFunction[0], D3DPS_VERSION(2, 0));
    float weight = 0;
    ASSERT_EQ(effect->GetFloat(effect->GetAnnotationByName(pass, "Weight"), &weight), D3D_OK);
    EXPECT_EQ(weight, 0.5f);

    // A pass of fixed-function processing has no shaders.
    D3DXHANDLE fixed = effect->GetPass("FixedFunction", 0);
    ASSERT_EQ(effect->GetPassDesc(fixed, &pd), D3D_OK);
    // The pass is written without a name in the source, and its description gives null for it.
    EXPECT_EQ(pd.Name, nullptr);
    EXPECT_EQ(pd.pVertexShaderFunction, nullptr);
    EXPECT_EQ(pd.pPixelShaderFunction, nullptr);

    // No shader names DiffuseMap directly. PS samples DiffuseSampler, whose Texture state refers
    // to it, so use has to be followed through the sampler. Description is read by neither shader
    // nor state.
    EXPECT_TRUE(effect->IsParameterUsed("DiffuseMap", main));
    EXPECT_FALSE(effect->IsParameterUsed("Description", main));
    D3DXHANDLE next = nullptr;
    // Null starts the search at the first technique. Passing a technique moves on to the one after
    // it.
    ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &next), D3D_OK);
    EXPECT_EQ(next, main);
    ASSERT_EQ(effect->FindNextValidTechnique(main, &next), D3D_OK);
    EXPECT_EQ(next, effect->GetTechniqueByName("FixedFunction"));
}

TEST_F(Effect, AnUnknownTechniqueOrParameterIsRefused) {
    ASSERT_EQ(create(kLit), D3D_OK);
    EXPECT_EQ(effect->GetTechniqueByName("Glossy"), nullptr);
    EXPECT_EQ(effect->SetTechnique("Glossy"), D3DERR_INVALIDCALL);
    // A refused SetTechnique must leave the current technique as it was, here still the first.
    EXPECT_EQ(effect->GetCurrentTechnique(), effect->GetTechnique(0));
    EXPECT_EQ(effect->SetFloat("Missing", 1), D3DERR_INVALIDCALL);
    // The name exists but belongs to a float4, so the call is refused for its type, not for a
    // missing parameter.
    EXPECT_EQ(effect->SetTexture("LightColor", nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);  // outside Begin
    EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);
}

// Each source is broken in one place. The table pairs it with the expected result code and a piece
// of the message, and no effect may come out of any of them.
TEST_F(Effect, FilesThatCannotBeMadeFailWithTheirMessages) {
    struct Case {
        const char* what;
        const char* source;
        HRESULT hr;
        const char* message;  // a part of the error buffer
    };
    const char* const shaders =
        "float4 VS(float4 p : POSITION) : POSITION { return p; }\n"
        "float4 PS() : COLOR { return 1; }\n";
    const std::string prefix = shaders;
    const std::string bad_syntax = prefix + "technique T { pass P { VertexShader = compile vs_2_0 VS() } }\n";
    const std::string unknown_state = prefix + "technique T { pass P { ZEnabled = true; } }\n";
    const std::string bad_value = prefix + "technique T { pass P { CullMode = Sideways; } }\n";
    const std::string missing_entry = prefix + "technique T { pass P { PixelShader = compile ps_2_0 Nowhere(); } }\n";
    const std::string bad_body = prefix +
                                 "float4 Broken() : COLOR { return undefined; }\n"
                                 "technique T { pass P { PixelShader = compile ps_2_0 Broken(); } }\n";
    const std::string bad_sampler = prefix +
                                    "sampler S = sampler_state { Filter = Linear; };\n"
                                    "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n";
    // In the first case the semicolon after VS() is missing, and the error is placed at the
    // closing brace, column 59. ZEnabled starts at column 24, after "technique T { pass P { ".
    // Unknown states and values give D3DERR_INVALIDCALL, while source that does not parse or
    // compile gives D3DXERR_INVALIDDATA. The c_str pointers need the strings above to stay alive
    // and unchanged.
    const Case cases[] = {
        {"bad syntax", bad_syntax.c_str(), D3DXERR_INVALIDDATA, "memory(3,59): error X3000: syntax error"},
        {"unknown state", unknown_state.c_str(), D3DERR_INVALIDCALL, "memory(3,24): error X3000: 'ZEnabled'"},
        {"bad state value", bad_value.c_str(), D3DERR_INVALIDCALL, "'CullMode'"},
        {"missing entry", missing_entry.c_str(), D3DXERR_INVALIDDATA, "Nowhere"},
        {"shader that does not compile", bad_body.c_str(), D3DXERR_INVALIDDATA, "undefined"},
        {"unknown sampler state", bad_sampler.c_str(), D3DERR_INVALIDCALL, "'Filter'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string messages;
        EXPECT_EQ(create(c.source, &messages), c.hr);
        EXPECT_EQ(effect, nullptr);
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
}

// Uses one path three times: with a shader that does not compile, with a good effect read through
// the wide call, and after the file is deleted.
TEST_F(Effect, FromAFileMessagesNameTheFile) {
    const Scratch scratch;
    const std::string path = scratch.path("orv_effect_test.fx");
    const char* const text =
        "float4 PS() : COLOR { return oops; }\n"
        "technique T { pass P { PixelShader = compile ps_2_0 PS(); } }\n";
    // Binary mode keeps the line ends exactly as they stand in the text.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
    ID3DXBuffer* errors = nullptr;
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &effect, &errors),
              D3DXERR_INVALIDDATA);
    ASSERT_NE(errors, nullptr);
    const std::string messages = static_cast<const char*>(errors->GetBufferPointer());
    errors->Release();
    EXPECT_EQ(messages.rfind(path + "(1,", 0), 0u) << messages;

    // The wide form reads the same file.
    f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(kTwoPass, f);
    std::fclose(f);
    // Widens each char on its own without decoding, which gives the same path as long as it is
    // plain ASCII.
    const std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(D3DXCreateEffectFromFileW(device, wide.c_str(), nullptr, nullptr, 0, nullptr, &effect, nullptr), D3D_OK);
    EXPECT_NE(effect->GetTechniqueByName("TwoPass"), nullptr);
    EXPECT_EQ(effect->Release(), 0u);
    // Cleared so that TearDown does not release it again, and so that the null check after the
    // last call tests that call's result.
    effect = nullptr;
    std::remove(path.c_str());
    // With the file gone, the result code is the same as for a bad shader. Only the message tells
    // them apart, so it has to name the path.
    EXPECT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &effect, &errors),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(effect, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find(path), std::string::npos);
    errors->Release();
}

// Elements of arrays and members of structs have handles of their own over their part of
// the parameter's value.
const char* const kElements = R"(
float4x4 WorldViewProj;
struct Light { float3 Dir : DIRECTION; float4 Color; };
Light Lights[2];
float4 Weights[2];
float4 VS(float4 p : POSITION) : POSITION { return mul(p, WorldViewProj); }
float4 PS() : COLOR { return Lights[1].Color * Weights[1].x + float4(Lights[0].Dir, 0) * Weights[0].y; }
technique T { pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); ZEnable = false; CullMode = None; } }
)";

// Sets single parts of Lights and Weights through nested handles, then checks them twice: in the
// drawn colour and in the values read back from the whole array.
TEST_F(Effect, ElementsAndMembersAreSetThroughTheirOwnHandles) {
    std::string messages;
    ASSERT_EQ(create(kElements, &messages), D3D_OK) << messages;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ASSERT_EQ(effect->SetMatrix("WorldViewProj", &identity), D3D_OK);
    D3DXHANDLE light1 = effect->GetParameterElement("Lights", 1);
    ASSERT_NE(light1, nullptr);
    D3DXHANDLE color = effect->GetParameterByName(light1, "Color");
    ASSERT_NE(color, nullptr);
    // Members are indexed in the order of declaration, so 1 is Color, after Dir at 0.
    EXPECT_EQ(effect->GetParameter(light1, 1), color);
    const D3DXVECTOR4 blue(0, 0, 1, 1), x(1, 0, 0, 0), half_y(0, 0.5f, 0, 0);
    ASSERT_EQ(effect->SetVector(color, &blue), D3D_OK);
    ASSERT_EQ(effect->SetVector(effect->GetParameterElement("Weights", 1), &x), D3D_OK);
    ASSERT_EQ(effect->SetVector(effect->GetParameterElement("Weights", 0), &half_y), D3D_OK);
    const float dir[3] = {1, 0, 0};
    // Element 0 of Lights, then its member 0, is Dir of the first light. The two lookups nest
    // because an element handle can serve as the parent of a member.
    ASSERT_EQ(effect->SetFloatArray(effect->GetParameter(effect->GetParameterElement("Lights", 0), 0), dir, 3), D3D_OK);
    draw();
    // The shader computes (0, 0, 1) * 1 from the second light plus (1, 0, 0) * 0.5 from the first
    // one's direction. That is (0.5, 0, 1), or 8000ff. Mixing up the elements of either array
    // would change the colour.
    EXPECT_TRUE(near_color(read_back()[24 * kWidth + 32], 0x8000ff)) << std::hex << read_back()[24 * kWidth + 32];

    // The whole array reads back what its parts were given.
    float all[14] = {};
    ASSERT_EQ(effect->GetFloatArray("Lights", all, 14), D3D_OK);
    EXPECT_EQ(all[0], 1.0f);
    EXPECT_EQ(all[7 + 3 + 2], 1.0f);  // the second light's colour, after its direction

    D3DXPARAMETER_DESC d;
    ASSERT_EQ(effect->GetParameterDesc(light1, &d), D3D_OK);
    // An element carries the name of its array, but is described as a single struct: no elements
    // of its own, and 7 * 4 = 28 bytes, half of the array's 56.
    EXPECT_STREQ(d.Name, "Lights");
    EXPECT_EQ(d.Class, D3DXPC_STRUCT);
    EXPECT_EQ(d.Elements, 0u);
    EXPECT_EQ(d.StructMembers, 2u);
    EXPECT_EQ(d.Bytes, 28u);
    ASSERT_EQ(effect->GetParameterDesc(effect->GetParameter(light1, 0), &d), D3D_OK);
    EXPECT_STREQ(d.Name, "Dir");
    EXPECT_STREQ(d.Semantic, "DIRECTION");
    EXPECT_EQ(d.Columns, 3u);
    ASSERT_EQ(effect->GetParameterDesc("Lights", &d), D3D_OK);
    EXPECT_EQ(d.Elements, 2u);
    EXPECT_EQ(d.Bytes, 56u);
    // Null marks each lookup that leads nowhere: index 2 is past the end of a two-element array,
    // WorldViewProj is not an array, and Weights holds plain vectors without members.
    EXPECT_EQ(effect->GetParameterElement("Lights", 2), nullptr);
    EXPECT_EQ(effect->GetParameterElement("WorldViewProj", 0), nullptr);
    EXPECT_EQ(effect->GetParameterByName("Weights", "Color"), nullptr);
}

// A pass of fixed-function processing: the texture stages, a sampler bound to a stage and a
// colour written as four components.
const char* const kFixedFunction = R"(
texture Tex;
sampler S = sampler_state { Texture = <Tex>; MagFilter = Point; MinFilter = Point; };
technique Stages {
    pass {
        VertexShader = NULL;
        PixelShader = NULL;
        Lighting = false;
        ZEnable = false;
        CullMode = None;
        Sampler[0] = (S);
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = TFactor;
        AlphaOp[0] = SelectArg1;
        TextureFactor = {0, 1, 0.5, 1};
    }
}
)";

// Draws without shaders, so the colour comes from texture stage 0 alone. No transforms are set,
// and the default identity matrices leave the quad's corners in clip space.
TEST_F(Effect, AFixedFunctionPassSetsTheTextureStages) {
    std::string messages;
    ASSERT_EQ(create(kFixedFunction, &messages), D3D_OK) << messages;
    make_texture(0xff80ffff);
    ASSERT_EQ(effect->SetTexture("Tex", texture), D3D_OK);
    draw();
    // Modulate multiplies the texel 80 ff ff by the factor (0, 1, 0.5), giving 00 ff 80.
    EXPECT_TRUE(near_color(read_back()[24 * kWidth + 32], 0x00ff80)) << std::hex << read_back()[24 * kWidth + 32];
    DWORD value = 0;
    device->GetTextureStageState(0, D3DTSS_COLORARG2, &value);
    // D3DTA_CURRENT and a texture factor of all ones are the device's defaults, so these checks
    // show that End restores stage states as well as render states.
    EXPECT_EQ(value, static_cast<DWORD>(D3DTA_CURRENT));
    device->GetRenderState(D3DRS_TEXTUREFACTOR, &value);
    EXPECT_EQ(value, 0xffffffffu);
}

// Arguments in a compile statement are the entry's uniform parameters; shader variables
// stand for the compile they are initialised with.
const char* const kArguments = R"(
float4x4 WorldViewProj;
float4 Color = {0, 1, 0, 1};
float4 VS(float4 p : POSITION) : POSITION { return mul(p, WorldViewProj); }
float4 PS(uniform float scale, float2 uv : TEXCOORD0, uniform bool red) : COLOR {
    return red ? float4(scale, uv.x * 0, 0, 1) : Color * scale;
}
VertexShader TransformVS = compile vs_2_0 VS();
technique Half { pass { VertexShader = (TransformVS); PixelShader = compile ps_2_0 PS(0.5, true); ZEnable = false; CullMode = None; } }
technique Full { pass { VertexShader = <TransformVS>; PixelShader = compile ps_2_0 PS(1.0, false); ZEnable = false; CullMode = None; } }
)";

// Both techniques compile the same PS with different arguments, so the two colours show which
// values were bound.
TEST_F(Effect, CompileArgumentsBindTheEntrysUniformParameters) {
    std::string messages;
    ASSERT_EQ(create(kArguments, &messages), D3D_OK) << messages;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ASSERT_EQ(effect->SetMatrix("WorldViewProj", &identity), D3D_OK);
    draw();
    // Half passes 0.5 and true, which picks (0.5, 0, 0), or 800000. Full passes 1.0 and false,
    // which gives the default Color times 1, or 00ff00.
    EXPECT_TRUE(near_color(read_back()[24 * kWidth + 32], 0x800000)) << std::hex << read_back()[24 * kWidth + 32];
    ASSERT_EQ(effect->SetTechnique("Full"), D3D_OK);
    draw();
    EXPECT_TRUE(near_color(read_back()[24 * kWidth + 32], 0x00ff00)) << std::hex << read_back()[24 * kWidth + 32];
    // The uniform parameters given in the pass are no parameters of the effect; the shader
    // variable is one.
    D3DXEFFECT_DESC desc;
    ASSERT_EQ(effect->GetDesc(&desc), D3D_OK);
    // The three are WorldViewProj, Color and TransformVS.
    EXPECT_EQ(desc.Parameters, 3u);
}

// The effect files of the compiler's corpus: those written for Direct3D 9's effects are made;
// those that need what is not offered (Direct3D 10 sampler states) are refused with the state
// named, rather than drawn without it.
TEST_F(Effect, CorpusEffectFilesAreMadeOrRefusedWithTheStateNamed) {
    struct Case {
        const char* file;
        HRESULT hr;
        UINT techniques;
        const char* message;
    };
    // The technique count is read only for files that are made, so the 0 of the refused file is
    // never compared.
    const Case cases[] = {
        {"bloom.fx", D3D_OK, 1, ""},
        {"lit_mesh.fx", D3D_OK, 3, ""},
        {"fixed_states.fx", D3D_OK, 2, ""},
        {"terrain10.fx", D3DERR_INVALIDCALL, 0, "(28,5): error X3000: 'Filter'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(ORV_SOURCE_DIR) + "/tests/hlsl/shaders/effects/" + c.file;
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr, &effect, &errors),
                  c.hr);
        const std::string messages = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        if (errors) errors->Release();
        // An empty expected text is found in any string, so for files that are made this check
        // passes whatever the buffer says.
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        // A refused file leaves effect null, and there is nothing to describe or release.
        if (!effect) continue;
        D3DXEFFECT_DESC desc;
        ASSERT_EQ(effect->GetDesc(&desc), D3D_OK);
        EXPECT_EQ(desc.Techniques, c.techniques);
        EXPECT_EQ(effect->Release(), 0u);
        // Back to null, so that after a refused file the test above sees that call's result and
        // not an effect already released.
        effect = nullptr;
    }
}

}  // namespace
