// Fog in draws with shaders: after a vs_2_0 / ps_2_0 pair, or either one with the fixed
// function on the other side, the fog blend still runs. Vertex fog takes the factor the
// vertex shader writes to oFog (clamped to [0, 1]); table fog computes it from the pixel's
// depth, over w under a perspective projection and over z under an orthographic one.
// Every quad is at camera distance 2 (world z = 0, the eye at z = -2), half transparent
// and blended over black, so that a fogged alpha would show in the colour.
#include "fixture.h"

#include <cstring>

namespace {

struct ColorVertex {
    FLOAT x, y, z;
    DWORD color;
};

DWORD bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

constexpr D3DCOLOR kColor = D3DCOLOR_ARGB(0x80, 255, 64, 0), kFog = D3DCOLOR_XRGB(0, 128, 255);
constexpr float kAlpha = 0x80 / 255.0f;

// The pixel for a fog factor f: f · colour + (1 - f) · fog colour, then blended by the
// vertex's own alpha over the black clear.
D3DCOLOR fogged(float f) {
    auto mix = [&](int shift) {
        return kAlpha * (f * ((kColor >> shift) & 0xff) + (1 - f) * ((kFog >> shift) & 0xff)) / 255.0f;
    };
    return Rgb(mix(16), mix(8), mix(0));
}

// The position through the matrix in c0–c3, the colour through, and the factor in c4.x
// as the fog; the second writes no fog at all.
const char kFogVertexShader[] = R"(
float4x4 world_view_projection : register(c0);
float fog_factor : register(c4);
struct VertexOut {
    float4 position : POSITION;
    float4 color : COLOR0;
    float fog : FOG;
};
VertexOut main(float4 position : POSITION, float4 color : COLOR0) {
    VertexOut o;
    o.position = mul(position, world_view_projection);
    o.color = color;
    o.fog = fog_factor;
    return o;
}
)";
const char kPlainVertexShader[] = R"(
float4x4 world_view_projection : register(c0);
void main(float4 position : POSITION, float4 color : COLOR0, out float4 o_position : POSITION,
          out float4 o_color : COLOR0) {
    o_position = mul(position, world_view_projection);
    o_color = color;
}
)";
const char kPixelShader[] = R"(
float4 main(float4 color : COLOR0) : COLOR { return color; }
)";

class ShaderFog : public FixedFunction {
protected:
    void SetUp() override {
        FixedFunction::SetUp();
        D3DXVECTOR3 eye(0.0f, 0.0f, -2.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&perspective, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
        device->SetTransform(D3DTS_VIEW, &view);
        project(perspective);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        // The stages pass the vertex's alpha on too, as the pixel shader does.
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_FOGCOLOR, kFog);
        device->SetRenderState(D3DRS_FOGSTART, bits(1.0f));
        device->SetRenderState(D3DRS_FOGEND, bits(5.0f));
        fog_vs = vertex_shader(kFogVertexShader);
        plain_vs = vertex_shader(kPlainVertexShader);
        ps = pixel_shader(kPixelShader);
        ASSERT_TRUE(fog_vs && plain_vs && ps);
    }

    // Sets the projection for the fixed function and the shaders alike.
    void project(const D3DXMATRIX& projection) {
        device->SetTransform(D3DTS_PROJECTION, &projection);
        D3DXMATRIX all = view * projection, transposed;
        D3DXMatrixTranspose(&transposed, &all);
        device->SetVertexShaderConstantF(0, transposed, 4);
    }

    ID3DXBuffer* compile(const char* source, const char* profile) {
        ID3DXBuffer *code = nullptr, *errors = nullptr;
        HRESULT hr = D3DXCompileShader(source, static_cast<UINT>(std::strlen(source)), NULL, NULL, "main", profile, 0,
                                       &code, &errors, NULL);
        EXPECT_EQ(hr, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        if (errors) errors->Release();
        return SUCCEEDED(hr) ? code : nullptr;
    }
    IDirect3DVertexShader9* vertex_shader(const char* source) {
        ID3DXBuffer* code = compile(source, "vs_2_0");
        IDirect3DVertexShader9* shader = nullptr;
        if (code) device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader);
        if (code) code->Release();
        if (shader) made.push_back(shader);
        return shader;
    }
    IDirect3DPixelShader9* pixel_shader(const char* source) {
        ID3DXBuffer* code = compile(source, "ps_2_0");
        IDirect3DPixelShader9* shader = nullptr;
        if (code) device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader);
        if (code) code->Release();
        if (shader) made.push_back(shader);
        return shader;
    }

    D3DCOLOR draw(IDirect3DVertexShader9* vs, IDirect3DPixelShader9* pixel, float factor = 0.0f) {
        const float constant[4] = {factor, 0.0f, 0.0f, 0.0f};
        device->SetVertexShaderConstantF(4, constant, 1);
        ColorVertex quad[] = {{-1, 1, 0, kColor}, {1, 1, 0, kColor}, {-1, -1, 0, kColor}, {1, -1, 0, kColor}};
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        device->SetVertexShader(vs);
        device->SetPixelShader(pixel);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
        device->EndScene();
        return at(frame(), 32, 32);
    }

    void fog(BOOL enabled, DWORD vertex_mode, DWORD table_mode, float density = 0.0f) {
        device->SetRenderState(D3DRS_FOGENABLE, enabled);
        device->SetRenderState(D3DRS_FOGVERTEXMODE, vertex_mode);
        device->SetRenderState(D3DRS_FOGTABLEMODE, table_mode);
        device->SetRenderState(D3DRS_FOGDENSITY, bits(density));
    }

    D3DXMATRIX view, perspective;
    IDirect3DVertexShader9 *fog_vs = nullptr, *plain_vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
};

TEST_F(ShaderFog, VertexFogTakesTheClampedFactorOfOFog) {
    struct Case {
        const char* name;
        BOOL enabled;
        DWORD vertex_mode;
        float written, factor;
    } cases[] = {
        {"fog off", FALSE, D3DFOG_NONE, 0.25f, 1.0f},
        {"a quarter", TRUE, D3DFOG_NONE, 0.25f, 0.25f},
        // The shader computes the factor: the vertex formula does not apply to it.
        {"a quarter under a vertex formula", TRUE, D3DFOG_LINEAR, 0.25f, 0.25f},
        {"above one", TRUE, D3DFOG_NONE, 1.75f, 1.0f},
        {"below zero", TRUE, D3DFOG_EXP, -0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fog(c.enabled, c.vertex_mode, D3DFOG_NONE, 0.5f);
        EXPECT_TRUE(Near(draw(fog_vs, ps, c.written), fogged(c.factor)));
        // With the fixed-function stages in place of the pixel shader, the same.
        EXPECT_TRUE(Near(draw(fog_vs, nullptr, c.written), fogged(c.factor)));
    }
}

TEST_F(ShaderFog, TableFogFollowsItsFormulaOverTheEyeDistance) {
    struct Case {
        const char* name;
        DWORD table_mode;
        float density, factor;
    } cases[] = {
        {"linear", D3DFOG_LINEAR, 0.0f, 0.75f},
        {"exp", D3DFOG_EXP, 0.5f, std::exp(-1.0f)},
        {"exp2", D3DFOG_EXP2, 0.25f, std::exp(-0.25f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table's factor wins over the one the vertex shader writes.
        fog(TRUE, D3DFOG_NONE, c.table_mode, c.density);
        EXPECT_TRUE(Near(draw(fog_vs, ps, 0.1f), fogged(c.factor)));
        EXPECT_TRUE(Near(draw(plain_vs, ps), fogged(c.factor)));
        // A pixel shader after the fixed-function vertex pipeline, and the stages after a
        // vertex shader.
        EXPECT_TRUE(Near(draw(nullptr, ps), fogged(c.factor)));
        EXPECT_TRUE(Near(draw(plain_vs, nullptr), fogged(c.factor)));
    }
}

TEST_F(ShaderFog, TableFogUnderAnOrthographicProjectionIsOverTheDepth) {
    D3DXMATRIX ortho;
    D3DXMatrixOrthoLH(&ortho, 4.0f, 4.0f, 0.0f, 4.0f);  // camera distance 2 is depth 0.5
    project(ortho);
    fog(TRUE, D3DFOG_NONE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGSTART, bits(0.25f));
    device->SetRenderState(D3DRS_FOGEND, bits(0.75f));
    EXPECT_TRUE(Near(draw(plain_vs, ps), fogged(0.5f)));
    // Back to a perspective projection, the same program fogs over w again.
    project(perspective);
    device->SetRenderState(D3DRS_FOGSTART, bits(1.0f));
    device->SetRenderState(D3DRS_FOGEND, bits(5.0f));
    EXPECT_TRUE(Near(draw(plain_vs, ps), fogged(0.75f)));
}

TEST_F(ShaderFog, APixelShaderAfterFixedVertexFogTakesTheVertexFactor) {
    fog(TRUE, D3DFOG_LINEAR, D3DFOG_NONE);
    EXPECT_TRUE(Near(draw(nullptr, ps), fogged(0.75f)));
    fog(TRUE, D3DFOG_EXP, D3DFOG_NONE, 0.5f);
    EXPECT_TRUE(Near(draw(nullptr, ps), fogged(std::exp(-1.0f))));
    // With no vertex formula the fixed function gives no factor, and nothing fogs.
    fog(TRUE, D3DFOG_NONE, D3DFOG_NONE);
    EXPECT_TRUE(Near(draw(nullptr, ps), fogged(1.0f)));
}

// Direct3D leaves the factor of a shader that writes no oFog undefined; a shader that
// computes no fog is taken to want none.
TEST_F(ShaderFog, AVertexShaderWritingNoFogLeavesItsPixelsUnfoggedByVertexFog) {
    fog(TRUE, D3DFOG_LINEAR, D3DFOG_NONE);
    EXPECT_TRUE(Near(draw(plain_vs, ps), fogged(1.0f)));
    EXPECT_TRUE(Near(draw(plain_vs, nullptr), fogged(1.0f)));
}

TEST_F(ShaderFog, FogColourAlphaIsIgnoredAndAnAlphaTestSeesTheShadersAlpha) {
    device->SetRenderState(D3DRS_FOGCOLOR, kFog | 0xff000000u);
    fog(TRUE, D3DFOG_NONE, D3DFOG_NONE);
    EXPECT_TRUE(Near(draw(fog_vs, ps, 0.5f), fogged(0.5f)));
    // The vertex alpha is 0x80; fog leaves it so, and the test passes or fails by it.
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    EXPECT_TRUE(Near(draw(fog_vs, ps, 0.5f), fogged(0.5f)));
    device->SetRenderState(D3DRS_ALPHAREF, 0x7f);
    EXPECT_TRUE(Near(draw(fog_vs, ps, 0.5f), 0));
}

TEST_F(ShaderFog, APixelShaderAfterPreTransformedVerticesFogsByTheirSpecularAlphaOrOverW) {
    // rhw 0.5: w is 2, the eye distance of the other quads.
    struct {
        FLOAT x, y, z, rhw;
        DWORD diffuse, specular;
    } quad[] = {{-0.5f, -0.5f, 0.5f, 0.5f, kColor, 0x40000000},
                {63.5f, -0.5f, 0.5f, 0.5f, kColor, 0x40000000},
                {-0.5f, 63.5f, 0.5f, 0.5f, kColor, 0x40000000},
                {63.5f, 63.5f, 0.5f, 0.5f, kColor, 0x40000000}};
    auto draw_quad = [&] {
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(ps);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
        device->EndScene();
        return at(frame(), 32, 32);
    };
    fog(TRUE, D3DFOG_NONE, D3DFOG_NONE);
    EXPECT_TRUE(Near(draw_quad(), fogged(0x40 / 255.0f)));
    // Under an orthographic projection still: pre-transformed vertices fog over w.
    D3DXMATRIX ortho;
    D3DXMatrixOrthoLH(&ortho, 4.0f, 4.0f, 0.0f, 4.0f);
    project(ortho);
    fog(TRUE, D3DFOG_NONE, D3DFOG_LINEAR);
    EXPECT_TRUE(Near(draw_quad(), fogged(0.75f)));
}

TEST_F(ShaderFog, FogsInTheFlatAndClippedVariantsOfTheShaders) {
    fog(TRUE, D3DFOG_NONE, D3DFOG_NONE);
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    EXPECT_TRUE(Near(draw(fog_vs, ps, 0.25f), fogged(0.25f)));
    // A plane that keeps the whole quad.
    const float plane[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    device->SetClipPlane(0, plane);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    EXPECT_TRUE(Near(draw(fog_vs, ps, 0.25f), fogged(0.25f)));
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    EXPECT_TRUE(Near(draw(fog_vs, nullptr, 0.25f), fogged(0.25f)));
}

}  // namespace
