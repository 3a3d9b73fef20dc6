// The texture stages: each colour and alpha operation and argument over one to three
// stages, on a pre-transformed quad that covers the window, blended onto black with its
// own alpha so that one pixel shows both the colour and the alpha a stage made. The
// expected values come from the operations as Direct3D documents them, computed here.
#include "fixture.h"

#include <array>

namespace {

// The members follow the order in which kScreenFvf lays out a vertex: position with rhw, diffuse,
// specular, then two sets of texture coordinates. DrawPrimitiveUP reads this memory by the FVF, so
// a member added or moved here needs the matching change there, and the stride is taken from
// sizeof.
struct ScreenVertex {
    FLOAT x, y, z, rhw;
    DWORD diffuse, specular;
    FLOAT u0, v0, u1, v1;
};
const DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;

using Rgba = std::array<float, 4>;

// Unpacks an ARGB colour into fractions with red, green and blue at 0 to 2 and alpha last, at 3.
// The loops over three colour channels and the many [3] lookups rely on that order.
Rgba rgba(D3DCOLOR c) {
    return {((c >> 16) & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, (c & 0xff) / 255.0f, (c >> 24) / 255.0f};
}

// As fractions, kDiffuse is (0.2, 0.4, 0.6) with alpha 0.6. The five alphas here all differ (about
// 0.6, 0.25, 0.38, 0.8 and 0.4), so an operation that blends by the wrong source gives a different
// number.
constexpr D3DCOLOR kDiffuse = 0x99336699, kSpecular = 0x40204060, kFactor = 0x60c08040;
constexpr D3DCOLOR kTexture0 = 0xcc8040ff, kTexture1 = 0x66ffc020;

// The test tables fill this by position: colour operation and its two arguments, the same for
// alpha, then optionally arg0 and the result register. An entry with six values keeps
// D3DTA_CURRENT for both of the last two.
struct Stage {
    DWORD color_op, color_arg1, color_arg2;
    DWORD alpha_op, alpha_arg1, alpha_arg2;
    // The third operand, read by multiply-add and lerp. One value serves the colour and the alpha
    // operation alike, both in set_stages() and in Reference::run().
    DWORD arg0 = D3DTA_CURRENT;
    // With D3DTA_TEMP the stage leaves the current register alone. In the temporary register case
    // stage 0 stores the texture in temp, stage 1 sets current to the factor, and stage 2
    // multiplies the two: red 0.502 · 0.753 = 0.378.
    DWORD result = D3DTA_CURRENT;
};

// Direct3D's stage arithmetic, for the expected values.
struct Reference {
    // Before a stage has written it, the current register holds the diffuse colour, which is why
    // D3DTA_CURRENT in stage 0 means diffuse.
    Rgba current = rgba(kDiffuse), temp = {0, 0, 0, 0};
    // Indexed by stage number, so an expected value can use the texture, as an argument or as a
    // blend alpha, in stages 0 and 1 only.
    Rgba texture[2] = {rgba(kTexture0), rgba(kTexture1)};

    // Resolves one stage argument: the low bits select the source, then the modifier flags apply
    // to all four channels.
    Rgba arg(DWORD a, int stage) const {
        Rgba v;
        switch (a & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: v = rgba(kDiffuse); break;
        case D3DTA_CURRENT: v = current; break;
        case D3DTA_TEXTURE: v = texture[stage]; break;
        case D3DTA_TFACTOR: v = rgba(kFactor); break;
        case D3DTA_SPECULAR: v = rgba(kSpecular); break;
        case D3DTA_TEMP: v = temp; break;
        default: v = {0, 0, 0, 0}; break;
        }
        // Replication comes before the complement, so an argument with both flags gives 1 - alpha
        // in every channel. DIF | REP alone gives 0.6 throughout.
        if (a & D3DTA_ALPHAREPLICATE) v = {v[3], v[3], v[3], v[3]};
        if (a & D3DTA_COMPLEMENT)
            for (float& x : v) x = 1.0f - x;
        return v;
    }

    // Computes channel k of one operation, without clamping: run() does that. The whole colours
    // are passed, not just channel k, because some operations also need the alpha of an argument
    // or all three colour channels.
    float op(DWORD o, const Rgba& a0, const Rgba& a1, const Rgba& a2, int k, int stage) const {
        const float x0 = a0[k], x1 = a1[k], x2 = a2[k];
        // An alpha of 1 gives the first argument and 0 the second. The blend operations below
        // differ only in where this alpha comes from.
        auto blend = [&](float alpha) { return x1 * alpha + x2 * (1.0f - alpha); };
        switch (o) {
        case D3DTOP_SELECTARG1: return x1;
        case D3DTOP_SELECTARG2: return x2;
        case D3DTOP_MODULATE: return x1 * x2;
        case D3DTOP_MODULATE2X: return 2 * x1 * x2;
        case D3DTOP_MODULATE4X: return 4 * x1 * x2;
        case D3DTOP_ADD: return x1 + x2;
        // The 0.5 bias lets an argument darken as well as brighten: red of texture and diffuse
        // gives 0.502 + 0.2 - 0.5 = 0.202.
        case D3DTOP_ADDSIGNED: return x1 + x2 - 0.5f;
        case D3DTOP_ADDSIGNED2X: return 2 * (x1 + x2 - 0.5f);
        case D3DTOP_SUBTRACT: return x1 - x2;
        case D3DTOP_ADDSMOOTH: return x1 + x2 - x1 * x2;
        case D3DTOP_BLENDDIFFUSEALPHA: return blend(rgba(kDiffuse)[3]);
        case D3DTOP_BLENDTEXTUREALPHA: return blend(texture[stage][3]);
        case D3DTOP_BLENDFACTORALPHA: return blend(rgba(kFactor)[3]);
        case D3DTOP_BLENDCURRENTALPHA: return blend(current[3]);
        // The first argument is taken as already multiplied by its alpha, so only the second is
        // scaled.
        case D3DTOP_BLENDTEXTUREALPHAPM: return x1 + x2 * (1.0f - texture[stage][3]);
        // The alpha is that of the first argument itself, not of the texture or the current
        // register. With diffuse and texture, red is 0.2 + 0.6 · 0.502 = 0.501.
        case D3DTOP_MODULATEALPHA_ADDCOLOR: return x1 + a1[3] * x2;
        case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return x1 + (1.0f - a1[3]) * x2;
        // Each channel stands for a signed value 2x - 1. Taking the two factors of 2 out of the
        // products leaves the 4 in front. The result does not depend on k, so all channels get the
        // same number.
        case D3DTOP_DOTPRODUCT3:
            return 4 * ((a1[0] - 0.5f) * (a2[0] - 0.5f) + (a1[1] - 0.5f) * (a2[1] - 0.5f) + (a1[2] - 0.5f) * (a2[2] - 0.5f));
        case D3DTOP_MULTIPLYADD: return x0 + x1 * x2;
        // arg0 is the weight of the first argument. In the lerp case it is the diffuse colour, so
        // red is 0.2 · 0.502 + 0.8 · 0.753 = 0.703.
        case D3DTOP_LERP: return x0 * x1 + (1.0f - x0) * x2;
        default: return 0.0f;
        }
    }

    // Applies one stage to the registers. A disabled stage changes nothing here, but ending the
    // chain at it is left to the caller.
    void run(const Stage& s, int stage) {
        if (s.color_op == D3DTOP_DISABLE) return;
        // The result is gathered apart from the registers, because arguments and blend alphas may
        // read current for every channel. Writing current channel by channel would feed a
        // half-updated value to the later ones.
        Rgba out;
        // The clamp applies at each stage, not just at the end, so a later stage sees saturated
        // input. Modulate 4x takes blue to 4 · 1 · 0.6 = 2.4, stored as 1; subtract takes green to
        // 0.251 - 0.4, stored as 0.
        for (int k = 0; k < 3; ++k)
            out[k] = std::clamp(op(s.color_op, arg(s.arg0, stage), arg(s.color_arg1, stage), arg(s.color_arg2, stage), k,
                                   stage),
                                0.0f, 1.0f);
        // A dot product in the colour operation also replaces the alpha, and the stage's alpha
        // operation is then ignored.
        out[3] = s.color_op == D3DTOP_DOTPRODUCT3 ? out[0]
                                                   : std::clamp(op(s.alpha_op, arg(s.arg0, stage), arg(s.alpha_arg1, stage),
                                                                   arg(s.alpha_arg2, stage), 3, stage),
                                                                0.0f, 1.0f);
        (s.result == D3DTA_TEMP ? temp : current) = out;
    }
};

// Binds one texture to each of the first two stages and turns on source-alpha blending. Over a
// black clear the destination term vanishes, so a pixel is the stage colour times the stage alpha.
class Stages : public FixedFunction {
protected:
    void SetUp() override {
        FixedFunction::SetUp();
        device->SetTexture(0, solid_texture(kTexture0));
        device->SetTexture(1, solid_texture(kTexture1));
        device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }

    void set_stages(const std::vector<Stage>& stages) {
        // Writes all three stages on every call, filling those not listed with a disabled one.
        // Otherwise a one-stage case would inherit stages 1 and 2 from the case before it.
        for (DWORD n = 0; n < 3; ++n) {
            const Stage s = n < stages.size() ? stages[n] : Stage{D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT,
                                                                  D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT};
            device->SetTextureStageState(n, D3DTSS_COLOROP, s.color_op);
            device->SetTextureStageState(n, D3DTSS_COLORARG1, s.color_arg1);
            device->SetTextureStageState(n, D3DTSS_COLORARG2, s.color_arg2);
            device->SetTextureStageState(n, D3DTSS_ALPHAOP, s.alpha_op);
            device->SetTextureStageState(n, D3DTSS_ALPHAARG1, s.alpha_arg1);
            device->SetTextureStageState(n, D3DTSS_ALPHAARG2, s.alpha_arg2);
            device->SetTextureStageState(n, D3DTSS_COLORARG0, s.arg0);
            device->SetTextureStageState(n, D3DTSS_ALPHAARG0, s.arg0);
            device->SetTextureStageState(n, D3DTSS_RESULTARG, s.result);
        }
    }

    // The bounds are in whole pixels with right and bottom excluded, so the defaults cover pixels
    // 0 to kSize - 1. The caller must have begun the scene and set the stages.
    void draw_screen_quad(float left = 0, float top = 0, float right = kSize, float bottom = kSize) {
        // Pixel centres are at integer coordinates: a quad from -0.5 covers pixel 0.
        const float l = left - 0.5f, t = top - 0.5f, r = right - 0.5f, b = bottom - 0.5f;
        ScreenVertex quad[] = {{l, t, 0.5f, 1.0f, kDiffuse, kSpecular, 0, 0, 0, 0},
                               {r, t, 0.5f, 1.0f, kDiffuse, kSpecular, 1, 0, 1, 0},
                               {l, b, 0.5f, 1.0f, kDiffuse, kSpecular, 0, 1, 0, 1},
                               {r, b, 0.5f, 1.0f, kDiffuse, kSpecular, 1, 1, 1, 1}};
        device->SetFVF(kScreenFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), D3D_OK);
    }
};

// Runs each table entry through the device and through Reference and compares one pixel. A new
// operation needs a case in Reference::op() as well, as its default yields 0.
TEST_F(Stages, EachOperationAndArgumentCombinesAsDocumented) {
    const DWORD TEX = D3DTA_TEXTURE, DIF = D3DTA_DIFFUSE, CUR = D3DTA_CURRENT, TF = D3DTA_TFACTOR,
                SPE = D3DTA_SPECULAR, TMP = D3DTA_TEMP, INV = D3DTA_COMPLEMENT, REP = D3DTA_ALPHAREPLICATE;
    struct Case {
        const char* name;
        std::vector<Stage> stages;
    } cases[] = {
        {"the default first stage", {{D3DTOP_MODULATE, TEX, CUR, D3DTOP_SELECTARG1, TEX, CUR}}},
        {"select the diffuse colour", {{D3DTOP_SELECTARG2, TEX, DIF, D3DTOP_SELECTARG2, TEX, DIF}}},
        {"modulate 2x", {{D3DTOP_MODULATE2X, TEX, DIF, D3DTOP_MODULATE2X, TEX, DIF}}},
        {"modulate 4x saturates", {{D3DTOP_MODULATE4X, TEX, DIF, D3DTOP_MODULATE, TEX, DIF}}},
        {"add", {{D3DTOP_ADD, TEX, DIF, D3DTOP_ADD, DIF, SPE}}},
        {"add signed", {{D3DTOP_ADDSIGNED, TEX, DIF, D3DTOP_ADDSIGNED, TEX, DIF}}},
        {"add signed 2x", {{D3DTOP_ADDSIGNED2X, TEX, DIF, D3DTOP_SELECTARG1, TEX, DIF}}},
        {"subtract", {{D3DTOP_SUBTRACT, TEX, DIF, D3DTOP_SUBTRACT, TEX, DIF}}},
        {"add smooth", {{D3DTOP_ADDSMOOTH, TEX, DIF, D3DTOP_SELECTARG1, DIF, TEX}}},
        {"blend by the diffuse alpha", {{D3DTOP_BLENDDIFFUSEALPHA, TEX, TF, D3DTOP_SELECTARG1, TEX, DIF}}},
        {"blend by the texture alpha", {{D3DTOP_BLENDTEXTUREALPHA, TEX, DIF, D3DTOP_BLENDTEXTUREALPHA, TF, DIF}}},
        {"blend by the factor alpha", {{D3DTOP_BLENDFACTORALPHA, TEX, DIF, D3DTOP_SELECTARG1, TF, DIF}}},
        {"premultiplied texture blend", {{D3DTOP_BLENDTEXTUREALPHAPM, TEX, DIF, D3DTOP_SELECTARG1, DIF, DIF}}},
        {"modulate alpha, add colour", {{D3DTOP_MODULATEALPHA_ADDCOLOR, DIF, TEX, D3DTOP_SELECTARG1, DIF, DIF}}},
        {"dot product to all channels", {{D3DTOP_DOTPRODUCT3, TEX, TF, D3DTOP_SELECTARG1, DIF, DIF}}},
        {"multiply-add", {{D3DTOP_MULTIPLYADD, TEX, DIF, D3DTOP_MULTIPLYADD, TEX, DIF, SPE}}},
        {"lerp", {{D3DTOP_LERP, TEX, TF, D3DTOP_LERP, TEX, TF, DIF}}},
        {"complement and alpha replicate", {{D3DTOP_MODULATE, TEX | INV, DIF | REP, D3DTOP_SELECTARG1, TF | INV, DIF}}},
        {"the specular colour", {{D3DTOP_SELECTARG1, SPE, DIF, D3DTOP_SELECTARG2, SPE, TF}}},
        {"two stages: a light map over a texture",
         {{D3DTOP_MODULATE, TEX, DIF, D3DTOP_SELECTARG1, TEX, DIF}, {D3DTOP_MODULATE, TEX, CUR, D3DTOP_MODULATE, TEX, CUR}}},
        {"two stages: blend by the current alpha",
         {{D3DTOP_SELECTARG1, TEX, DIF, D3DTOP_SELECTARG1, DIF, DIF},
          {D3DTOP_BLENDCURRENTALPHA, TEX, CUR, D3DTOP_ADD, TEX, CUR}}},
        {"a temporary register between stages",
         {{D3DTOP_SELECTARG1, TEX, DIF, D3DTOP_SELECTARG1, TEX, DIF, CUR, TMP},
          {D3DTOP_SELECTARG1, TF, DIF, D3DTOP_SELECTARG1, TF, DIF},
          {D3DTOP_MODULATE, TMP, CUR, D3DTOP_ADD, TMP, CUR}}},
        {"a disabled stage ends the chain",
         {{D3DTOP_SELECTARG2, TEX, DIF, D3DTOP_SELECTARG2, TEX, DIF},
          {D3DTOP_DISABLE, TEX, CUR, D3DTOP_DISABLE, TEX, CUR},
          {D3DTOP_SELECTARG1, TF, CUR, D3DTOP_SELECTARG1, TF, CUR}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_stages(c.stages);
        Reference reference;
        // The break is what ends the chain, since run() would skip just the one stage. In the
        // disabled stage case the factor selected by stage 2 must not show, and the diffuse colour
        // of stage 0 remains.
        for (size_t n = 0; n < c.stages.size(); ++n) {
            if (c.stages[n].color_op == D3DTOP_DISABLE) break;
            reference.run(c.stages[n], static_cast<int>(n));
        }
        const Rgba& out = reference.current;
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        draw_screen_quad();
        device->EndScene();
        // The colour is multiplied by the alpha because of the blend over black. For the default
        // first stage, red is 0.502 · 0.2 · 0.8 = 0.080, about 20 of 255.
        EXPECT_TRUE(Near(at(frame(), 32, 32), Rgb(out[0] * out[3], out[1] * out[3], out[2] * out[3]), 4));
    }
}

TEST_F(Stages, TheSpecularColourIsAddedAfterTheStagesWhenEnabled) {
    set_stages({{D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT}});
    // Without blending the alpha does not scale the pixel, and the sum can be read directly: 51 +
    // 32 = 83 for red, 102 + 64 = 166 for green and 153 + 96 = 249 for blue, none of which
    // saturates.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    const Rgba d = rgba(kDiffuse), s = rgba(kSpecular);
    for (BOOL enabled : {FALSE, TRUE}) {
        SCOPED_TRACE(enabled);
        device->SetRenderState(D3DRS_SPECULARENABLE, enabled);
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        draw_screen_quad();
        device->EndScene();
        const float k = enabled ? 1.0f : 0.0f;
        EXPECT_TRUE(Near(at(frame(), 32, 32), Rgb(d[0] + k * s[0], d[1] + k * s[1], d[2] + k * s[2])));
    }
}

// The shader passes its one texture coordinate to both oT0 and oT1, so that stages 0 and 1 each
// have coordinates to sample with. Positions go through unchanged, so the quad is given in clip
// space.
TEST_F(Stages, AVertexShaderWithoutAPixelShaderFeedsTheStages) {
    const char* source =
        "vs_2_0\n"
        "dcl_position v0\n"
        "dcl_color v1\n"
        "dcl_texcoord v2\n"
        "mov oPos, v0\n"
        "mov oD0, v1\n"
        "mov oT0, v2\n"
        "mov oT1, v2\n";
    ID3DXBuffer* code = nullptr;
    ASSERT_EQ(D3DXAssembleShader(source, static_cast<UINT>(strlen(source)), NULL, NULL, 0, &code, NULL), D3D_OK);
    IDirect3DVertexShader9* shader = nullptr;
    ASSERT_EQ(device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader), D3D_OK);
    code->Release();
    made.push_back(shader);
    // The offsets mirror the quad structure below: four floats take bytes 0 to 15, the colour 16
    // to 19, and the coordinates start at 20.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    made.push_back(declaration);
    struct {
        FLOAT x, y, z, w;
        DWORD color;
        FLOAT u, v;
    } quad[] = {{-1, 1, 0.5f, 1, kDiffuse, 0, 0}, {1, 1, 0.5f, 1, kDiffuse, 1, 0}, {-1, -1, 0.5f, 1, kDiffuse, 0, 1},
                {1, -1, 0.5f, 1, kDiffuse, 1, 1}};
    // Stage 0 multiplies texture 0 by the shader's colour and stage 1 adds texture 1: green is
    // 0.251 · 0.4 + 0.753 = 0.853 and blue 1 · 0.6 + 0.125 = 0.725.
    set_stages({{D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT},
                {D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_CURRENT}});
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    device->SetVertexShader(shader);
    device->SetVertexDeclaration(declaration);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    device->SetVertexShader(NULL);
    device->SetVertexDeclaration(NULL);
    device->EndScene();
    const Rgba d = rgba(kDiffuse), t0 = rgba(kTexture0), t1 = rgba(kTexture1);
    EXPECT_TRUE(Near(at(frame(), 32, 32), Rgb(t0[0] * d[0] + t1[0], t0[1] * d[1] + t1[1], t0[2] * d[2] + t1[2]), 4));
}

TEST_F(Stages, AnAlphaBlendedCrateShowsTheBackgroundThroughItsGaps) {
    // Opaque brown planks on the left half of the texture, a gap of 25 % cover on the right.
    IDirect3DTexture9* crate = quadrant_texture(16, 0xff8b5a2b, 0x40ffffff, 0xff8b5a2b, 0x40ffffff);
    ASSERT_NE(crate, nullptr);
    device->SetTexture(0, crate);
    device->SetTexture(1, NULL);
    // The vertices carry no diffuse colour, which then counts as opaque white, so the modulate
    // leaves the texture's colour as it is. The alpha comes from the texture alone.
    set_stages({{D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE}});
    D3DXMATRIX world, view, projection;
    D3DXMatrixRotationY(&world, 0.0f);
    D3DXVECTOR3 eye(0.0f, 0.0f, -2.0f), target(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    // A 90 degree field of view seen from distance 2 shows 2 units to each side, so the face from
    // -1 to 1 fills the middle half of the window: pixels 16 to 48 of 64. The probes at 24 and 40
    // fall in the middle of its left and right halves, and (4, 4) lies outside it.
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1.0f, 1.0f, 10.0f);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    struct {
        FLOAT x, y, z;
        FLOAT u, v;
    } face[] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 200), 1.0f, 0);
    device->BeginScene();
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, face, sizeof face[0]), D3D_OK);
    device->EndScene();
    std::vector<D3DCOLOR> pixels = frame();
    EXPECT_TRUE(Near(at(pixels, 24, 32), 0x8b5a2b));
    // White at alpha 0.251 over blue 200 gives 64 for red and green, and 64 + 0.749 · 200 = 214
    // for blue.
    const float a = 0x40 / 255.0f;
    EXPECT_TRUE(Near(at(pixels, 40, 32), Rgb(a, a, a + (1 - a) * 200 / 255.0f)));
    EXPECT_TRUE(Near(at(pixels, 4, 4), 0x0000c8));

    // Cut out instead of blended: the alpha test drops the gaps altogether.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The planks' alpha of 0xff passes this threshold and the gaps' 0x40 fails.
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    // The gaps write nothing in this pass, so without a new clear they would still show the
    // blended white of the first one.
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 200), 1.0f, 0);
    device->BeginScene();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, face, sizeof face[0]), D3D_OK);
    device->EndScene();
    pixels = frame();
    EXPECT_TRUE(Near(at(pixels, 24, 32), 0x8b5a2b));
    EXPECT_TRUE(Near(at(pixels, 40, 32), 0x0000c8));
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

}  // namespace

namespace {

// Checks the reported capabilities against what the tests rely on. Comparing a masked value with
// the mask itself demands every listed bit and leaves the others free; comparing it with 0 demands
// that none is set.
TEST_F(FixedFunction, TheCapsOfferWhatThePipelineDraws) {
    D3DCAPS9 caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
    const DWORD ops = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADDSIGNED2X |
                      D3DTEXOPCAPS_BLENDTEXTUREALPHAPM | D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_MULTIPLYADD |
                      D3DTEXOPCAPS_LERP;
    EXPECT_EQ(caps.TextureOpCaps & ops, ops);
    // Neither of these operations has a case in Reference::op().
    EXPECT_EQ(caps.TextureOpCaps & (D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_PREMODULATE), 0u);
    const DWORD vertex = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                         D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER | D3DVTXPCAPS_TEXGEN_SPHEREMAP;
    EXPECT_EQ(caps.VertexProcessingCaps & vertex, vertex);
    EXPECT_EQ(caps.VertexProcessingCaps & D3DVTXPCAPS_TWEENING, 0u);
    EXPECT_EQ(caps.MaxVertexBlendMatrices, 4u);
    // This is the highest index, not a count: indices 0 to 7 address eight matrices, of which one
    // vertex blends up to four.
    EXPECT_EQ(caps.MaxVertexBlendMatrixIndex, 7u);
    const DWORD fog = D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_WFOG;
    EXPECT_EQ(caps.RasterCaps & fog, fog);
    // Needed for D3DTA_TEMP, as an argument and as a stage's result.
    EXPECT_NE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP, 0u);
}

}  // namespace
