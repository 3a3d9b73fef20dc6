// Whole effect files in the styles sample, tool and engine files are written in, made from
// disk beside the headers they include, their techniques validated and drawn on the device,
// with the states, shaders and values the files give checked through the device's getters,
// its pixels and the effect's own getters.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <string>
#include <vector>

#include "../d3d9/fixture.h"

namespace {

// Loads effect files from the source tree, or short effects from strings, and checks what their
// passes do to a live device. In each test load or make creates the effect and keeps the
// compiler's messages, the test sets parameters, and then it either draws a full-screen quad
// through draw and looks at pixels, or steps through Begin, BeginPass, EndPass and End by hand and
// reads device state in between. Begin and End must be paired, since End restores what Begin
// saved. The fixture owns the effect and the textures and releases them in TearDown.
std::string fx_path(const char* name) { return std::string(ORV_SOURCE_DIR) + "/tests/d3dx9_effect/fx/" + name; }

// The members must stay in the order that kFvf declares: position, normal, then one pair of
// texture coordinates. That is 3 + 3 + 2 floats, 32 bytes, and quad passes sizeof(Vertex) as the
// stride.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
const DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// A test that releases effect itself must set it to null afterwards, or TearDown would release it
// a second time. The same holds before a second load, which overwrites the pointer without
// releasing the old effect.
class EffectFile : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
    }
    // The effect goes first and must reach a count of zero, which shows that the test left no
    // reference to it. The textures follow, and all of this happens before the base class tears
    // down its part.
    void TearDown() override {
        if (effect) {
            EXPECT_EQ(effect->Release(), 0u);
        }
        for (IDirect3DBaseTexture9* t : textures) t->Release();
        D3D9::TearDown();
    }

    // Stores the new effect in the fixture's member unless out is given, in which case the caller
    // has to release it. messages is replaced on every call and is empty when the compiler said
    // nothing, so a test can also check for silence.
    HRESULT load(const char* name, const D3DXMACRO* macros = nullptr, ID3DXEffectPool* pool = nullptr,
                 ID3DXEffect** out = nullptr) {
        ID3DXBuffer* errors = nullptr;
        HRESULT hr = D3DXCreateEffectFromFileA(device, fx_path(name).c_str(), macros, nullptr, 0, pool,
                                               out ? out : &effect, &errors);
        messages = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        if (errors) errors->Release();
        return hr;
    }
    // The same for source held in memory. There is no file name here, so messages give the place
    // as "memory".
    HRESULT make(const char* source) {
        ID3DXBuffer* errors = nullptr;
        HRESULT hr = D3DXCreateEffect(device, source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, 0,
                                      nullptr, &effect, &errors);
        messages = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        if (errors) errors->Release();
        return hr;
    }

    // A 2x2 texture of one colour, released with the fixture.
    IDirect3DTexture9* texture(D3DCOLOR color) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT r;
        EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        // Rows are Pitch bytes apart, which may be more than the two texels need, so the row is
        // found in bytes and the column then in texels.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] = color;
        t->UnlockRect(0);
        // The list takes over the creation reference, so callers use the returned pointer without
        // releasing it.
        textures.push_back(t);
        return t;
    }

    // A quad over the whole of clip space at depth 0.5, facing -z.
    void quad() {
        // The strip runs bottom left, top left, bottom right, top right. Its first triangle is
        // clockwise on the screen, which Direct3D's default culling of counter-clockwise faces
        // keeps. The last two numbers are texture coordinates, with v = 0 at the top.
        const Vertex v[] = {{-1, -1, 0.5f, 0, 0, -1, 0, 1},
                            {-1, 1, 0.5f, 0, 0, -1, 0, 0},
                            {1, -1, 0.5f, 0, 0, -1, 1, 1},
                            {1, 1, 0.5f, 0, 0, -1, 1, 0}};
        device->SetFVF(kFvf);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
    }

    // Every pass of the current technique over the quad; the pixels drawn.
    std::vector<D3DCOLOR> draw(ID3DXEffect* e = nullptr) {
        // Without an argument the fixture's own effect is drawn; the pool test passes in another
        // one.
        e = e ? e : effect;
        // The target is cleared to zero, so a pixel that no pass touched reads as black. Depth is
        // not cleared, so a test whose effect leaves the depth test on depends on what the buffer
        // already holds.
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3D_OK);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        UINT passes = 0;
        EXPECT_EQ(e->Begin(&passes, 0), D3D_OK);
        for (UINT p = 0; p < passes; ++p) {
            EXPECT_EQ(e->BeginPass(p), D3D_OK);
            quad();
            EXPECT_EQ(e->EndPass(), D3D_OK);
        }
        EXPECT_EQ(e->End(), D3D_OK);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        return read_back();
    }

    DWORD render_state(D3DRENDERSTATETYPE s) {
        // The odd starting value makes a getter that wrote nothing stand out in a failed
        // comparison.
        DWORD v = 0xdeadbeef;
        device->GetRenderState(s, &v);
        return v;
    }

    // Makes the named matrix leave the quad where it is. A failure here is recorded, but it
    // returns only from this helper and the test goes on.
    void identity(const char* name) {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        ASSERT_EQ(effect->SetMatrix(name, &m), D3D_OK);
    }

    ID3DXEffect* effect = nullptr;
    std::string messages;
    // Held by the base interface, so that 2D, cube and volume textures can share one list.
    std::vector<IDirect3DBaseTexture9*> textures;
};

TEST_F(EffectFile, EveryFileIsMadeWithItsTechniquesAndTheFirstValidOneIsFound) {
    struct Case {
        const char* file;
        UINT techniques;
        const char* first_valid;
    };
    // A first valid name that is not the file's first technique tells the most: fallback.fx has
    // three techniques, and its HighQuality_SM3 is passed over for Medium_SM2.
    const Case cases[] = {
        {"asm_shaders.fx", 1, "AssemblyShaders"}, {"environment.fx", 1, "Environment"},
        {"fallback.fx", 3, "Medium_SM2"},         {"fixed_function.fx", 2, "FixedFunction"},
        {"foliage.fx", 1, "Leaves"},              {"glass.fx", 1, "Glass"},
        {"lambert_fog.fx", 1, "Lambert"},         {"phong.fx", 2, "Textured"},
        {"pool_opaque.fx", 1, "Opaque"},          {"pool_pulse.fx", 1, "Pulse"},
        {"postprocess.fx", 2, "BrightPass"},      {"shadow_volume.fx", 3, "ShadowVolumeTwoSided"},
        {"skinning.fx", 1, "t0"},                 {"toon.fx", 1, "Toon"},
        {"lightmap.fx", 2, "LightMapped"},        {"engine_material.fx", 2, "TwoLights"},
        {"legacy_asm.fx", 1, "Legacy"},           {"particles.fx", 1, "Sprites"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(load(c.file), D3D_OK) << messages;
        D3DXEFFECT_DESC desc;
        ASSERT_EQ(effect->GetDesc(&desc), D3D_OK);
        EXPECT_EQ(desc.Techniques, c.techniques);
        D3DXHANDLE first = nullptr;
        // A null handle starts the search at the first technique; any other handle starts it after
        // that technique.
        ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &first), D3D_OK);
        D3DXTECHNIQUE_DESC td;
        ASSERT_EQ(effect->GetTechniqueDesc(first, &td), D3D_OK);
        EXPECT_STREQ(td.Name, c.first_valid);
        EXPECT_EQ(effect->ValidateTechnique(first), D3D_OK);
        // Each round has to drop its effect and clear the pointer, because the next load writes
        // over it and TearDown releases whatever is left.
        EXPECT_EQ(effect->Release(), 0u);
        effect = nullptr;
    }
}

// A technique whose shaders need shader model 3 is made but is not valid here: programs walk
// the techniques with FindNextValidTechnique and take the fallbacks.
TEST_F(EffectFile, TechniquesBeyondTheDeviceAreSkippedForTheirFallbacks) {
    ASSERT_EQ(load("fallback.fx"), D3D_OK) << messages;
    // An empty text shows that the technique the device cannot run is accepted without even a
    // warning.
    EXPECT_EQ(messages, "");
    EXPECT_EQ(effect->ValidateTechnique("HighQuality_SM3"), D3DERR_INVALIDCALL);
    D3DXHANDLE next = nullptr;
    // The search starts after the technique it is given, so it moves on from Medium_SM2 to the
    // next valid one.
    ASSERT_EQ(effect->FindNextValidTechnique(effect->GetTechniqueByName("Medium_SM2"), &next), D3D_OK);
    EXPECT_EQ(next, effect->GetTechniqueByName("Low_FixedFunction"));
    // Running out of techniques is not an error: the call succeeds and gives a null handle, which
    // is how a loop over the valid ones ends.
    ASSERT_EQ(effect->FindNextValidTechnique(next, &next), D3D_OK);
    EXPECT_EQ(next, nullptr);
    // Begun anyway, its pass is not drawn with other shaders in place of its own.
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    // BeginPass failed, so there is no EndPass to call, but Begin succeeded and still needs its
    // End.
    ASSERT_EQ(effect->End(), D3D_OK);

    ASSERT_EQ(effect->SetTechnique("Low_FixedFunction"), D3D_OK);
    // These are set on the device and not by the effect. With lighting, culling and the depth test
    // off, the effect's colour alone decides the pixel.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0x00ff00));
    ASSERT_EQ(effect->SetTechnique("Medium_SM2"), D3D_OK);
    identity("WorldViewProj");
    const D3DXVECTOR4 blue(0, 0, 1, 1);
    ASSERT_EQ(effect->SetVector("Color", &blue), D3D_OK);
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0x0000ff));
}

// AlphaRef = (int)(Cutoff * 255): the expression is evaluated with the parameter's value of
// the moment, at BeginPass and at CommitChanges, and End puts the device's value back.
TEST_F(EffectFile, StateExpressionsFollowTheParametersTheyRead) {
    ASSERT_EQ(load("foliage.fx"), D3D_OK) << messages;
    // A value that the pass itself does not produce, so that finding 7 again after End proves it
    // was put back.
    device->SetRenderState(D3DRS_ALPHAREF, 7);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // The cast cuts the fraction off: a Cutoff of 0.5 gives 127.5 and so 127, not 128.
    EXPECT_EQ(render_state(D3DRS_ALPHAREF), 127u);
    EXPECT_EQ(render_state(D3DRS_ALPHATESTENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(render_state(D3DRS_ALPHAFUNC), static_cast<DWORD>(D3DCMP_GREATEREQUAL));
    ASSERT_EQ(effect->SetFloat("Cutoff", 1.0f), D3D_OK);
    // Setting a parameter inside a pass does not reach the device by itself. The old 127 stays
    // until CommitChanges evaluates the expression again, and 1.0 * 255 then gives 255.
    EXPECT_EQ(render_state(D3DRS_ALPHAREF), 127u);
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    EXPECT_EQ(render_state(D3DRS_ALPHAREF), 255u);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->SetFloat("Cutoff", 0.25f), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // 0.25 * 255 is 63.75, cut to 63. No CommitChanges is needed this time, because the parameter
    // was set between the passes and BeginPass evaluates it.
    EXPECT_EQ(render_state(D3DRS_ALPHAREF), 63u);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    EXPECT_EQ(render_state(D3DRS_ALPHAREF), 7u);

    // The sampler's states from the parameters, at the register the shader reads it from.
    D3DXPASS_DESC pass;
    // The compiler chooses the sampler's register, so the test asks the pixel shader's constant
    // table for it instead of assuming stage 0. Only the index is kept, so the table can go at
    // once.
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass("Leaves", 0), &pass), D3D_OK);
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(pass.pPixelShaderFunction, &table), D3D_OK);
    const UINT sampler = table->GetSamplerIndex("LeafSampler");
    table->Release();
    // Set before Begin, so the sampler state computed from Quality must already show the new value
    // when the pass begins.
    ASSERT_EQ(effect->SetInt("Quality", 4), D3D_OK);
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    DWORD anisotropy = 0, bias = 0;
    device->GetSamplerState(sampler, D3DSAMP_MAXANISOTROPY, &anisotropy);
    device->GetSamplerState(sampler, D3DSAMP_MIPMAPLODBIAS, &bias);
    EXPECT_EQ(anisotropy, 16u);
    float bias_value;
    // Direct3D passes float states as the bits of a DWORD. Copying the bytes gives the float back,
    // whereas a cast would convert the integer's value.
    std::memcpy(&bias_value, &bias, 4);
    EXPECT_EQ(bias_value, -0.5f);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    EXPECT_TRUE(effect->IsParameterUsed("Quality", "Leaves"));

    // A parameter read only by a state's expression is used by the technique.
    EXPECT_TRUE(effect->IsParameterUsed("Cutoff", "Leaves"));
    EXPECT_TRUE(effect->IsParameterUsed("WindStrength", "Leaves"));
    FLOAT max = 0;
    ASSERT_EQ(effect->GetFloat(effect->GetAnnotationByName("Cutoff", "UIMax"), &max), D3D_OK);
    EXPECT_EQ(max, 1.0f);
}

TEST_F(EffectFile, StateExpressionsNamingNoParameterAreRefusedWithTheirPlace) {
    const char* const kMissing = R"(float Cutoff = 0.5;
technique T { pass P {
    AlphaRef = (int)(Cuttoff * 255);
} }
)";
    EXPECT_EQ(make(kMissing), D3DERR_INVALIDCALL);
    EXPECT_NE(messages.find("(3,16): error X3000: invalid value for state 'AlphaRef'"), std::string::npos)
        << messages;
    const char* const kBadAsm = R"(technique T { pass P {
    PixelShader = asm { ps_2_0
        mov oC0, r9x
    };
} }
)";
    // An assembler failure has its own result code, different from the one for a state value that
    // cannot be resolved.
    EXPECT_EQ(make(kBadAsm), D3DXERR_INVALIDDATA);
    // The assembler's message, at the line of the file it is on.
    EXPECT_EQ(messages.rfind("memory(3,1): error X", 0), 0u) << messages;
}

// VertexShader = (vsArray[CurNumBones]): the shader is the element the int parameter picks
// as the pass begins; an index outside the array makes BeginPass fail.
TEST_F(EffectFile, AnIntParameterPicksTheShaderOfAnArray) {
    ASSERT_EQ(load("skinning.fx"), D3D_OK) << messages;
    D3DXHANDLE array = effect->GetParameterByName(nullptr, "vsArray");
    D3DXPARAMETER_DESC desc;
    ASSERT_EQ(effect->GetParameterDesc(array, &desc), D3D_OK);
    EXPECT_EQ(desc.Type, D3DXPT_VERTEXSHADER);
    EXPECT_EQ(desc.Class, D3DXPC_OBJECT);
    EXPECT_EQ(desc.Elements, 4u);
    IDirect3DVertexShader9* shaders[4] = {};
    for (UINT k = 0; k < 4; ++k) {
        // Each getter call adds a reference to the shader, and the loop at the end of the test
        // releases them.
        ASSERT_EQ(effect->GetVertexShader(effect->GetParameterElement(array, k), &shaders[k]), D3D_OK);
        ASSERT_NE(shaders[k], nullptr);
    }
    EXPECT_NE(shaders[1], shaders[2]);
    // The getter wants a single shader, so the handle of the whole array is refused; elements are
    // reached through GetParameterElement.
    EXPECT_EQ(effect->GetVertexShader(array, &shaders[0]), D3DERR_INVALIDCALL);
    for (int bones : {2, 3}) {
        ASSERT_EQ(effect->SetInt("CurNumBones", bones), D3D_OK);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
        ASSERT_EQ(effect->BeginPass(0), D3D_OK);
        IDirect3DVertexShader9* set = nullptr;
        device->GetVertexShader(&set);
        // The device must hold the very object that the array element holds, not an equal copy.
        EXPECT_EQ(set, shaders[bones]);
        if (set) set->Release();
        D3DXPASS_DESC pass;
        // The pass description follows the current value of the parameter too: its vertex shader
        // code must be that of the element picked now.
        ASSERT_EQ(effect->GetPassDesc(effect->GetPass("t0", 0), &pass), D3D_OK);
        UINT size = 0;
        ASSERT_EQ(shaders[bones]->GetFunction(nullptr, &size), D3D_OK);
        // GetFunction reports its size in bytes, hence the division by 4 for a vector of DWORDs.
        std::vector<DWORD> code(size / 4);
        ASSERT_EQ(shaders[bones]->GetFunction(code.data(), &size), D3D_OK);
        ASSERT_NE(pass.pVertexShaderFunction, nullptr);
        EXPECT_EQ(std::memcmp(pass.pVertexShaderFunction, code.data(), size), 0);
        ASSERT_EQ(effect->EndPass(), D3D_OK);
        ASSERT_EQ(effect->End(), D3D_OK);
    }
    // The array has 4 elements, so 3 is the last valid index. SetInt accepts 4 because it knows
    // nothing of the array; the range matters when the pass looks the shader up.
    ASSERT_EQ(effect->SetInt("CurNumBones", 4), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);
    ASSERT_EQ(effect->End(), D3D_OK);
    // Both count as used by the technique: the matrices because the array's shaders read them, and
    // the bone count because it picks the shader.
    EXPECT_TRUE(effect->IsParameterUsed("mWorldMatrixArray", "t0"));
    EXPECT_TRUE(effect->IsParameterUsed("CurNumBones", "t0"));
    for (IDirect3DVertexShader9* s : shaders) s->Release();
}

// Shader variables named by the passes, <Name> or (Name), are the parameters' shaders.
TEST_F(EffectFile, PassesSetTheShadersOfTheVariablesTheyName) {
    ASSERT_EQ(load("toon.fx"), D3D_OK) << messages;
    IDirect3DVertexShader9* outline = nullptr;
    IDirect3DPixelShader9* bands = nullptr;
    // These getters add references, released further down once the passes have been compared with
    // them.
    ASSERT_EQ(effect->GetVertexShader("OutlineShader", &outline), D3D_OK);
    ASSERT_EQ(effect->GetPixelShader("ToonColorShader", &bands), D3D_OK);
    // The getters check the type: a vertex shader parameter cannot be read as a pixel shader.
    EXPECT_EQ(effect->GetPixelShader("OutlineShader", &bands), D3DERR_INVALIDCALL);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 2u);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    IDirect3DVertexShader9* vs = nullptr;
    device->GetVertexShader(&vs);
    // Comparing pointers shows that the pass uses the parameter's own shader object and did not
    // create another.
    EXPECT_EQ(vs, outline);
    if (vs) vs->Release();
    EXPECT_EQ(render_state(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->BeginPass(1), D3D_OK);
    IDirect3DPixelShader9* ps = nullptr;
    device->GetPixelShader(&ps);
    EXPECT_EQ(ps, bands);
    if (ps) ps->Release();
    EXPECT_EQ(render_state(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    outline->Release();
    bands->Release();
    EXPECT_TRUE(effect->IsParameterUsed("OutlineShader", "Toon"));
    LPCSTR purpose = nullptr;
    // An annotation is read with the same getters as a parameter, through its handle. The string
    // belongs to the effect and is not freed here.
    ASSERT_EQ(effect->GetString(effect->GetAnnotationByName("OutlineShader", "Purpose"), &purpose), D3D_OK);
    EXPECT_STREQ(purpose, "outline");
    EXPECT_TRUE(effect->IsParameterUsed("OutlineWidth", "Toon"));

    // The technique's and the passes' annotations.
    INT count = 0;
    ASSERT_EQ(effect->GetInt(effect->GetAnnotationByName("Toon", "Passes"), &count), D3D_OK);
    EXPECT_EQ(count, 2);
    LPCSTR description = nullptr;
    ASSERT_EQ(effect->GetString(effect->GetAnnotationByName("Toon", "Description"), &description), D3D_OK);
    EXPECT_STREQ(description, "outline then bands");
    // Starts as TRUE so that the false expected below must come from the annotation.
    BOOL flag = TRUE;
    ASSERT_EQ(effect->GetBool(effect->GetAnnotation(effect->GetPass("Toon", 1), 0), &flag), D3D_OK);
    EXPECT_FALSE(flag);
}

// Hand-written assembly in asm blocks, its constants set by the pass from the parameters: a
// column-major matrix goes in as its columns, as a compiled shader would read it.
TEST_F(EffectFile, AsmBlocksDrawWithTheConstantsThePassSets) {
    ASSERT_EQ(load("asm_shaders.fx"), D3D_OK) << messages;
    // The translation sits in the matrix's fourth row, so its first column is (1, 0, 0, 1), and a
    // dp4 of the position with that column gives x + 1. The quad then spans 0 to 2 in clip space
    // and covers only the right half of the target, which is why pixel 48 is coloured and pixel 16
    // stays clear. Sent as rows, the matrix would change w instead of x.
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, 1.0f, 0, 0);
    ASSERT_EQ(effect->SetMatrix("WorldViewProj", &shift), D3D_OK);
    std::vector<D3DCOLOR> pixels = draw();
    EXPECT_TRUE(near_color(pixel(pixels, 48, 24), 0x800000)) << std::hex << pixel(pixels, 48, 24);
    EXPECT_TRUE(near_color(pixel(pixels, 16, 24), 0x000000)) << std::hex << pixel(pixels, 16, 24);
    const D3DXVECTOR4 white(1, 1, 1, 1);
    ASSERT_EQ(effect->SetVector("Tint", &white), D3D_OK);
    pixels = draw();
    // With a white tint every channel comes out at 0x80, the level that red had alone before, so
    // the shader's halving applies to all three.
    EXPECT_TRUE(near_color(pixel(pixels, 48, 24), 0x808080)) << std::hex << pixel(pixels, 48, 24);
    D3DXPASS_DESC pass;
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass("AssemblyShaders", 0), &pass), D3D_OK);
    ASSERT_NE(pass.pPixelShaderFunction, nullptr);
    // 0xffff marks a pixel shader and 0xfffe a vertex shader; 0200 is version 2.0 in both.
    EXPECT_EQ(pass.pPixelShaderFunction[0], 0xffff0200u);
    ASSERT_NE(pass.pVertexShaderFunction, nullptr);
    EXPECT_EQ(pass.pVertexShaderFunction[0], 0xfffe0200u);
}

// A fixed-function pass: the transforms, the light and the material it names are set on the
// device from the parameters and lit by it; End puts the device's own back.
TEST_F(EffectFile, AFixedFunctionPassSetsTransformsLightAndMaterial) {
    ASSERT_EQ(load("fixed_function.fx"), D3D_OK) << messages;
    ASSERT_EQ(effect->SetTexture("BaseTexture", texture(0xffffffff)), D3D_OK);
    D3DXMATRIX world, view, projection, mine;
    D3DXMatrixScaling(&world, 0.5f, 0.5f, 1);
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&projection);
    // A world matrix unlike the effect's, put on the device before Begin so that End has something
    // recognisable to restore.
    D3DXMatrixTranslation(&mine, 3, 0, 0);
    ASSERT_EQ(effect->SetMatrix("World", &world), D3D_OK);
    ASSERT_EQ(effect->SetMatrix("View", &view), D3D_OK);
    ASSERT_EQ(effect->SetMatrix("Projection", &projection), D3D_OK);
    device->SetTransform(D3DTS_WORLD, &mine);

    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    D3DMATRIX got;
    device->GetTransform(D3DTS_WORLD, &got);
    EXPECT_EQ(std::memcmp(&got, &world, sizeof got), 0);
    D3DLIGHT9 light{};
    ASSERT_EQ(device->GetLight(0, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    // The light travels towards +z and the quad's normal is -z, so it is struck head-on and the
    // diffuse term is at its full 1.
    EXPECT_EQ(light.Direction.z, 1.0f);
    EXPECT_EQ(light.Diffuse.g, 1.0f);
    BOOL on = FALSE;
    device->GetLightEnable(0, &on);
    EXPECT_TRUE(on);
    D3DMATERIAL9 material{};
    device->GetMaterial(&material);
    EXPECT_EQ(material.Diffuse.g, 0.5f);
    EXPECT_EQ(material.Diffuse.b, 0.25f);
    EXPECT_EQ(material.Power, 1.0f);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    device->GetTransform(D3DTS_WORLD, &got);
    // The device's own translation is back, and the light that the pass switched on is off again
    // below.
    EXPECT_EQ(std::memcmp(&got, &mine, sizeof got), 0);
    device->GetLightEnable(0, &on);
    EXPECT_FALSE(on);

    // Lit head-on, the half-size quad is the material's colour; outside it, the clear.
    std::vector<D3DCOLOR> pixels = draw();
    // The material's green 0.5 and blue 0.25 become 0x80 and 0x40, being 127.5 and 63.75 of 255;
    // the tolerance of 3 takes in rounding along the way. The world matrix halves the quad, so the
    // corner pixel (4, 4) lies outside it.
    EXPECT_TRUE(near_color(pixel(pixels, 32, 24), 0xff8040, 3)) << std::hex << pixel(pixels, 32, 24);
    EXPECT_TRUE(near_color(pixel(pixels, 4, 4), 0x000000)) << std::hex << pixel(pixels, 4, 4);

    // The parameter the light direction comes from turns the light away.
    const D3DXVECTOR4 away(0, 0, -1, 0);
    ASSERT_EQ(effect->SetVector("LightDirection", &away), D3D_OK);
    pixels = draw();
    EXPECT_TRUE(near_color(pixel(pixels, 32, 24), 0x000000, 3)) << std::hex << pixel(pixels, 32, 24);

    ASSERT_EQ(effect->SetTechnique("Unlit"), D3D_OK);
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    EXPECT_EQ(render_state(D3DRS_FOGTABLEMODE), static_cast<DWORD>(D3DFOG_LINEAR));
    EXPECT_EQ(render_state(D3DRS_FOGCOLOR), 0x00808080u);
    // The fog end is a float stored as bits in the DWORD state, so it is copied back into a float
    // before it is compared.
    const DWORD end = render_state(D3DRS_FOGEND);
    float end_value;
    std::memcpy(&end_value, &end, 4);
    EXPECT_EQ(end_value, 100.0f);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
}

// The stencil states of shadow volumes, two-sided and in two passes.
TEST_F(EffectFile, StencilShadowPassesSetTheirStencilStates) {
    ASSERT_EQ(load("shadow_volume.fx"), D3D_OK) << messages;
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // Two-sided mode lets one pass treat both kinds of face: clockwise ones use the plain stencil
    // states and counter-clockwise ones the CCW states. One side increments and the other
    // decrements.
    EXPECT_EQ(render_state(D3DRS_TWOSIDEDSTENCILMODE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(render_state(D3DRS_STENCILZFAIL), static_cast<DWORD>(D3DSTENCILOP_INCR));
    EXPECT_EQ(render_state(D3DRS_CCW_STENCILZFAIL), static_cast<DWORD>(D3DSTENCILOP_DECR));
    EXPECT_EQ(render_state(D3DRS_CCW_STENCILFUNC), static_cast<DWORD>(D3DCMP_ALWAYS));
    // With all colour writes off, drawing the volume changes the stencil and leaves the picture
    // alone.
    EXPECT_EQ(render_state(D3DRS_COLORWRITEENABLE), 0u);
    EXPECT_EQ(render_state(D3DRS_STENCILMASK), 0xffffffffu);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    EXPECT_EQ(render_state(D3DRS_TWOSIDEDSTENCILMODE), static_cast<DWORD>(FALSE));
    // 0xf is all four channels, the device's own setting, restored by End.
    EXPECT_EQ(render_state(D3DRS_COLORWRITEENABLE), 0xfu);

    ASSERT_EQ(effect->SetTechnique("ShadowVolume"), D3D_OK);
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 2u);
    // The second pass is begun without the first, so the states checked here have to come from
    // this pass itself.
    ASSERT_EQ(effect->BeginPass(1), D3D_OK);
    EXPECT_EQ(render_state(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(render_state(D3DRS_STENCILZFAIL), static_cast<DWORD>(D3DSTENCILOP_DECR));
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    ASSERT_EQ(effect->SetTechnique("Darken"), D3D_OK);
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // The last technique draws only where the stencil differs from the reference, and so has
    // colour writes on again.
    EXPECT_EQ(render_state(D3DRS_STENCILFUNC), static_cast<DWORD>(D3DCMP_NOTEQUAL));
    EXPECT_EQ(render_state(D3DRS_COLORWRITEENABLE), 0xfu);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
}

// Effects made with one pool see each other's shared parameters; the others stay their own.
TEST_F(EffectFile, SharedParametersOfAPoolAreSeenByEveryEffectOfIt) {
    ID3DXEffectPool* pool = nullptr;
    ASSERT_EQ(D3DXCreateEffectPool(&pool), D3D_OK);
    ID3DXEffect* pulse = nullptr;
    // Both effects are created with the same pool; without it each would keep its own copy of the
    // shared parameters. pulse is stored outside the fixture, so this test releases it.
    ASSERT_EQ(load("pool_opaque.fx", nullptr, pool), D3D_OK) << messages;
    ASSERT_EQ(load("pool_pulse.fx", nullptr, pool, &pulse), D3D_OK) << messages;
    ID3DXEffectPool* got = nullptr;
    ASSERT_EQ(pulse->GetPool(&got), D3D_OK);
    EXPECT_EQ(got, pool);
    // GetPool adds a reference. Left unreleased, it would keep the pool from reaching zero in the
    // last check.
    if (got) got->Release();

    D3DXPARAMETER_DESC desc;
    ASSERT_EQ(effect->GetParameterDesc("SunColor", &desc), D3D_OK);
    EXPECT_TRUE(desc.Flags & D3DX_PARAMETER_SHARED);
    ASSERT_EQ(effect->GetParameterDesc("Albedo", &desc), D3D_OK);
    EXPECT_FALSE(desc.Flags & D3DX_PARAMETER_SHARED);

    // Set through one effect, drawn by the other.
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    // ViewProjection is set on pulse and World on effect, yet effect draws next with both, so the
    // shared one must have reached it.
    ASSERT_EQ(pulse->SetMatrix("ViewProjection", &m), D3D_OK);
    ASSERT_EQ(effect->SetMatrix("World", &m), D3D_OK);
    const D3DXVECTOR4 blue(0, 0, 1, 1);
    ASSERT_EQ(pulse->SetVector("SunColor", &blue), D3D_OK);
    // The pixel is tested on what draw returns. The read_back in the message reads the same target
    // again, as nothing has been drawn since.
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0x0000ff)) << std::hex << pixel(read_back(), 32, 24);
    ASSERT_EQ(effect->SetFloat("Time", 0.5f), D3D_OK);
    // Time was set to 0.5 on the other effect, and pulse still draws blue at half strength: 0.5 *
    // 255 is about 0x80.
    EXPECT_TRUE(near_color(pixel(draw(pulse), 32, 24), 0x000080)) << std::hex << pixel(read_back(), 32, 24);
    D3DXVECTOR4 seen;
    ASSERT_EQ(effect->GetVector("SunColor", &seen), D3D_OK);
    EXPECT_EQ(seen.z, 1.0f);
    IDirect3DTexture9* shadow = texture(0xff000000);
    ASSERT_EQ(effect->SetTexture("SharedShadowMap", shadow), D3D_OK);
    IDirect3DBaseTexture9* held = nullptr;
    ASSERT_EQ(pulse->GetTexture("SharedShadowMap", &held), D3D_OK);
    // Shared textures pass through the pool as well: the same object comes back from the other
    // effect, with a reference to release.
    EXPECT_EQ(held, shadow);
    if (held) held->Release();

    // A third effect takes the pool's values of now, not its file's.
    ID3DXEffect* third = nullptr;
    ASSERT_EQ(load("pool_pulse.fx", nullptr, pool, &third), D3D_OK) << messages;
    ASSERT_EQ(third->GetVector("SunColor", &seen), D3D_OK);
    EXPECT_EQ(seen.x, 0.0f);
    EXPECT_EQ(seen.z, 1.0f);
    FLOAT speed = 0;
    // Speed is not shared, so setting it on pulse must leave third at 1, although both come from
    // the same file.
    ASSERT_EQ(pulse->SetFloat("Speed", 3.0f), D3D_OK);
    ASSERT_EQ(third->GetFloat("Speed", &speed), D3D_OK);
    EXPECT_EQ(speed, 1.0f);
    EXPECT_EQ(third->Release(), 0u);

    // A clone is made in its effect's pool.
    ID3DXEffect* clone = nullptr;
    ASSERT_EQ(pulse->CloneEffect(device, &clone), D3D_OK);
    const D3DXVECTOR4 red(1, 0, 0, 1);
    // Set on the clone and read from the first effect, so the clone has to be using the pool's
    // copy and not a private one.
    ASSERT_EQ(clone->SetVector("SunColor", &red), D3D_OK);
    ASSERT_EQ(effect->GetVector("SunColor", &seen), D3D_OK);
    EXPECT_EQ(seen.x, 1.0f);
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(pulse->Release(), 0u);
    EXPECT_EQ(effect->Release(), 0u);
    effect = nullptr;

    // The pool keeps its values when its effects are gone; a shared parameter declared with
    // another type than the one it holds is refused.
    const char* const kOther = "shared float4x4 ViewProjection; technique T { pass P { } }";
    const char* const kClash = "shared float3 SunColor; technique T { pass P { } }";
    ID3DXEffect* clash = nullptr;
    EXPECT_EQ(D3DXCreateEffect(device, kOther, static_cast<UINT>(std::strlen(kOther)), nullptr, nullptr, 0, pool,
                               &clash, nullptr),
              D3D_OK);
    if (clash) clash->Release();
    clash = nullptr;
    EXPECT_EQ(D3DXCreateEffect(device, kClash, static_cast<UINT>(std::strlen(kClash)), nullptr, nullptr, 0, pool,
                               &clash, nullptr),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(clash, nullptr);
    // Zero shows that every effect gave up its reference to the pool as it went, the clone and the
    // refused one included.
    EXPECT_EQ(pool->Release(), 0u);
}

// #include beside the file, and the application's macros choosing what the shaders do.
TEST_F(EffectFile, IncludesBesideTheFileAndMacrosShapeTheShaders) {
    // The file leaves culling and depth to the application.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    ASSERT_EQ(load("lambert_fog.fx"), D3D_OK) << messages;
    identity("matWorldViewProj");
    identity("matWorld");
    // Lit at 45 degrees (0.707), a little fogged towards grey at distance 1.
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0xb3b3b3, 3)) << std::hex << pixel(read_back(), 32, 24);
    // The macros take effect when the file is compiled, so a new effect has to be made; the old
    // one is released first because load overwrites the pointer.
    EXPECT_EQ(effect->Release(), 0u);
    effect = nullptr;

    // USE_TEXTURE needs no value to be defined, and a density of 0 takes the fog away. The bare
    // lighting is then left: 0.707 * 255 is about 180, or 0xb4, where the fogged version gave
    // 0xb3. The red texture keeps only the red channel.
    const D3DXMACRO macros[] = {{"USE_TEXTURE", nullptr}, {"FOG_DENSITY", "0"}, {nullptr, nullptr}};
    ASSERT_EQ(load("lambert_fog.fx", macros), D3D_OK) << messages;
    identity("matWorldViewProj");
    identity("matWorld");
    ASSERT_EQ(effect->SetTexture("tDiffuse", texture(0xffff0000)), D3D_OK);
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0xb40000, 3)) << std::hex << pixel(read_back(), 32, 24);
    EXPECT_TRUE(effect->IsParameterUsed("tDiffuse", "Lambert"));
}

// A tool's material file: semantics, annotations of every type, pass descriptions and states.
TEST_F(EffectFile, ToolAnnotationsSemanticsAndDescriptionsReadAsWritten) {
    ASSERT_EQ(load("phong.fx"), D3D_OK) << messages;
    // Looking up by semantic and by name must give the same handle, so either can be used for the
    // same parameter.
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "WorldViewProjection"),
              effect->GetParameterByName(nullptr, "WorldViewProj"));
    D3DXHANDLE shininess = effect->GetParameterByName(nullptr, "Shininess");
    D3DXPARAMETER_DESC desc;
    ASSERT_EQ(effect->GetParameterDesc(shininess, &desc), D3D_OK);
    EXPECT_EQ(desc.Annotations, 5u);
    FLOAT value = 0;
    ASSERT_EQ(effect->GetFloat(shininess, &value), D3D_OK);
    EXPECT_EQ(value, 32.0f);
    // The annotation goes through the same GetFloat as the parameter; only the handle differs.
    ASSERT_EQ(effect->GetFloat(effect->GetAnnotationByName(shininess, "UIMax"), &value), D3D_OK);
    EXPECT_EQ(value, 128.0f);
    LPCSTR text = nullptr;
    ASSERT_EQ(effect->GetString(effect->GetAnnotationByName("DiffuseMap", "ResourceName"), &text), D3D_OK);
    EXPECT_STREQ(text, "default_color.dds");
    ASSERT_EQ(effect->GetParameterDesc("DiffuseMap", &desc), D3D_OK);
    EXPECT_EQ(desc.Type, D3DXPT_TEXTURE);
    EXPECT_STREQ(desc.Semantic, "DIFFUSE");
    ASSERT_EQ(effect->GetString(effect->GetAnnotationByName("Textured", "Script"), &text), D3D_OK);
    EXPECT_STREQ(text, "Pass=p0;");
    ASSERT_EQ(effect->GetString(effect->GetAnnotationByName(effect->GetPass("Textured", 0), "Script"), &text),
              D3D_OK);
    EXPECT_STREQ(text, "Draw=geometry;");
    D3DXPASS_DESC pass;
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass("Textured", 0), &pass), D3D_OK);
    EXPECT_STREQ(pass.Name, "p0");
    ASSERT_NE(pass.pVertexShaderFunction, nullptr);
    ASSERT_NE(pass.pPixelShaderFunction, nullptr);
    // The pixel shader's own table places the sampler the pass sets.
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(pass.pPixelShaderFunction, &table), D3D_OK);
    ASSERT_NE(table->GetConstantByName(nullptr, "DiffuseSampler"), nullptr);
    const UINT sampler = table->GetSamplerIndex("DiffuseSampler");
    table->Release();
    EXPECT_TRUE(effect->IsParameterUsed("SpecularLevel", "Textured"));
    // The second technique does not sample the map, so use is worked out per technique and not for
    // the whole file.
    EXPECT_FALSE(effect->IsParameterUsed("DiffuseMap", "Untextured"));

    IDirect3DTexture9* map = texture(0xffffffff);
    ASSERT_EQ(effect->SetTexture("DiffuseMap", map), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    EXPECT_EQ(render_state(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
    EXPECT_EQ(render_state(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    DWORD address = 0;
    // The two axes have different modes, clamp for V and wrap for U, so mixing them up would show.
    device->GetSamplerState(sampler, D3DSAMP_ADDRESSV, &address);
    EXPECT_EQ(address, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    device->GetSamplerState(sampler, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(address, static_cast<DWORD>(D3DTADDRESS_WRAP));
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(sampler, &bound);
    // The texture set on the parameter must be on the stage where the shader reads its sampler.
    // GetTexture adds a reference, released right after.
    EXPECT_EQ(bound, map);
    if (bound) bound->Release();
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
}

// A compositor's file: strings, bools, ints and arrays of vectors through the getters, the
// Technique and TECHNIQUE spellings, and the blur drawn from its input.
TEST_F(EffectFile, PostProcessValuesAndSpellingsAndTheBlurDrawn) {
    ASSERT_EQ(load("postprocess.fx"), D3D_OK) << messages;
    LPCSTR label = nullptr;
    ASSERT_EQ(effect->GetString("Label", &label), D3D_OK);
    EXPECT_STREQ(label, "bloom");
    ASSERT_EQ(effect->SetString("Label", "glow"), D3D_OK);
    // The pointer is fetched again after SetString, since the one obtained earlier belongs to the
    // previous value.
    ASSERT_EQ(effect->GetString("Label", &label), D3D_OK);
    EXPECT_STREQ(label, "glow");
    LPCSTR name = nullptr;
    ASSERT_EQ(effect->GetString(effect->GetParameterElement("PassNames", 1), &name), D3D_OK);
    EXPECT_STREQ(name, "blur");
    // An element can be named by a path in the string as well as reached through a handle, as for
    // element 1 above.
    ASSERT_EQ(effect->SetString("PassNames[0]", "first"), D3D_OK);
    ASSERT_EQ(effect->GetString("PassNames[0]", &name), D3D_OK);
    EXPECT_STREQ(name, "first");
    BOOL enabled = FALSE;
    ASSERT_EQ(effect->GetBool("Enabled", &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
    INT taps = 0;
    ASSERT_EQ(effect->GetInt("Taps", &taps), D3D_OK);
    EXPECT_EQ(taps, 4);
    D3DXVECTOR4 offset;
    ASSERT_EQ(effect->GetVector(effect->GetParameterElement("Offsets", 2), &offset), D3D_OK);
    EXPECT_EQ(offset.x, 2.0f);
    EXPECT_NE(effect->GetTechniqueByName("Blur"), nullptr);
    EXPECT_NE(effect->GetPassByName("BrightPass", "Bright"), nullptr);
    EXPECT_NE(effect->GetPassByName("Blur", "Horizontal"), nullptr);
    LPCSTR script = nullptr;
    ASSERT_EQ(effect->GetString(effect->GetAnnotationByName("Script", "ScriptOrder"), &script), D3D_OK);
    EXPECT_STREQ(script, "postprocess");
    // The semantic is asked for in capitals and must lead to the same parameter as the name does.
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "VIEWPORTPIXELSIZE"),
              effect->GetParameterByName(nullptr, "ViewportSize"));

    // The blur's weights add to 1: a flat input stays as it is.
    ASSERT_EQ(effect->SetTexture("SceneTexture", texture(0xff808080)), D3D_OK);
    ASSERT_EQ(effect->SetTechnique("Blur"), D3D_OK);
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0x808080, 3)) << std::hex << pixel(read_back(), 32, 24);
    // The bright pass keeps what is above the threshold, stretched.
    ASSERT_EQ(effect->SetTechnique("BrightPass"), D3D_OK);
    ASSERT_EQ(effect->SetFloat("Threshold", 0.25f), D3D_OK);
    // The input is 0x80, about 0.502. Less the threshold and stretched over the range left, that
    // is (0.502 - 0.25) / 0.75, about 0.336, or 0x55 within the tolerance.
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0x555555, 3)) << std::hex << pixel(read_back(), 32, 24);
    ASSERT_EQ(effect->SetBool("Enabled", FALSE), D3D_OK);
    // With Enabled off the same technique hands the input through unchanged.
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0x808080, 3)) << std::hex << pixel(read_back(), 32, 24);
}

// Cube, volume and 1D samplers: each pass binds the textures and sampler states at the
// registers the shaders' tables give.
TEST_F(EffectFile, CubeVolumeAndLineSamplersAreBoundWhereTheShaderReadsThem) {
    ASSERT_EQ(load("environment.fx"), D3D_OK) << messages;
    D3DXPARAMETER_DESC desc;
    ASSERT_EQ(effect->GetParameterDesc("EnvSampler", &desc), D3D_OK);
    EXPECT_EQ(desc.Type, D3DXPT_SAMPLERCUBE);
    ASSERT_EQ(effect->GetParameterDesc("NoiseVolume", &desc), D3D_OK);
    EXPECT_EQ(desc.Type, D3DXPT_TEXTURE3D);
    IDirect3DCubeTexture9* cube = nullptr;
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    // Added to the fixture's list at once, so the texture is released even if a later assertion
    // ends the test.
    textures.push_back(cube);
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    textures.push_back(volume);
    ASSERT_EQ(effect->SetTexture("EnvironmentMap", cube), D3D_OK);
    ASSERT_EQ(effect->SetTexture("NoiseVolume", volume), D3D_OK);
    D3DXPASS_DESC pass;
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass("Environment", 0), &pass), D3D_OK);
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(pass.pPixelShaderFunction, &table), D3D_OK);
    const UINT env = table->GetSamplerIndex("EnvSampler"), noise = table->GetSamplerIndex("NoiseSampler");
    table->Release();
    // With two different registers, each texture can be seen to go to its own sampler.
    EXPECT_NE(env, noise);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    IDirect3DBaseTexture9* bound = nullptr;
    device->GetTexture(env, &bound);
    EXPECT_EQ(bound, cube);
    if (bound) bound->Release();
    device->GetTexture(noise, &bound);
    EXPECT_EQ(bound, volume);
    if (bound) bound->Release();
    DWORD v = 0;
    // W is the third coordinate, which a cube or volume lookup uses and a plain 2D one does not.
    device->GetSamplerState(env, D3DSAMP_ADDRESSW, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    device->GetSamplerState(noise, D3DSAMP_MINFILTER, &v);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTEXF_POINT));
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
}

// Glass: blending set by the first pass stays for the second, which only changes the culling
// and its shader's uniform argument.
TEST_F(EffectFile, ALaterPassKeepsTheStatesAnEarlierOneSet) {
    ASSERT_EQ(load("glass.fx"), D3D_OK) << messages;
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    IDirect3DPixelShader9* back = nullptr;
    device->GetPixelShader(&back);
    EXPECT_EQ(render_state(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    // The alpha test from a component of the colour parameter.
    EXPECT_EQ(render_state(D3DRS_ALPHATESTENABLE), static_cast<DWORD>(TRUE));
    // The component is scaled by 255 and the fraction cut off: a value of 0.125, for instance,
    // gives 31.875 and so 31.
    EXPECT_EQ(render_state(D3DRS_ALPHAREF), 31u);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->BeginPass(1), D3D_OK);
    IDirect3DPixelShader9* front = nullptr;
    device->GetPixelShader(&front);
    // The same shader function compiled with another uniform argument is another shader, so the
    // two passes must set different objects.
    EXPECT_NE(front, back);
    EXPECT_EQ(render_state(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    // EndPass does not undo a pass's states; they stay on the device until End. This pass can
    // therefore rely on the blending set before it, and a pass that needs other values has to set
    // them.
    EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(render_state(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    if (back) back->Release();
    if (front) front->Release();
    EXPECT_EQ(render_state(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
}

// Two texture stages set by the pass; Texture[1] = NULL leaves the second stage empty.
TEST_F(EffectFile, LightMapStagesModulateAndANullTextureEmptiesAStage) {
    ASSERT_EQ(load("lightmap.fx"), D3D_OK) << messages;
    IDirect3DTexture9* base = texture(0xffff8040);
    ASSERT_EQ(effect->SetTexture("BaseMap", base), D3D_OK);
    ASSERT_EQ(effect->SetTexture("LightMap", texture(0xff808080)), D3D_OK);
    // Base times light map, channel by channel: ff, 80 and 40 multiplied by 0x80 / 255 give 80, 40
    // and 20.
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0x804020, 3)) << std::hex << pixel(read_back(), 32, 24);
    ASSERT_EQ(effect->SetTechnique("BaseOnly"), D3D_OK);
    UINT passes = 0;
    // Begun with the flag that saves no state, so End leaves the device as the pass set it.
    ASSERT_EQ(effect->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // Starts as a real texture, so the null expected below must have been written by GetTexture.
    IDirect3DBaseTexture9* bound = base;
    device->GetTexture(1, &bound);
    EXPECT_EQ(bound, nullptr);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0xff8040, 3)) << std::hex << pixel(read_back(), 32, 24);
}

// An array of light structs set member by member through paths, the loop's count given by
// the technique's compile arguments, and states computed from the material's parameters.
TEST_F(EffectFile, AnEngineMaterialLightsByItsStructsAndBiasesByItsParameters) {
    ASSERT_EQ(load("engine_material.fx"), D3D_OK) << messages;
    identity("WorldViewProj");
    identity("World");
    // Far along -z, the side the quad faces, so the light arrives almost straight on at every
    // pixel. The huge range set below keeps the falloff with distance negligible.
    const float far_away[3] = {0, 0, -1000};
    const D3DXVECTOR4 red(0.5f, 0, 0, 1), green(0, 0.5f, 0, 1);
    for (const char* light : {"Lights[0]", "Lights[1]"}) {
        const std::string at(light);
        ASSERT_EQ(effect->SetFloatArray((at + ".Position").c_str(), far_away, 3), D3D_OK);
        ASSERT_EQ(effect->SetFloat((at + ".Range").c_str(), 1e6f), D3D_OK);
    }
    ASSERT_EQ(effect->SetVector("Lights[0].Color", &red), D3D_OK);
    // The same kind of member reached through handles, element first and then its Color, where the
    // line above uses a path.
    ASSERT_EQ(effect->SetVector(effect->GetParameterByName(effect->GetParameterElement("Lights", 1), "Color"), &green),
              D3D_OK);
    // Half red from one light and half green from the other add up to 0x808000. The OneLight
    // technique stops after Lights[0], so only the red is left.
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0x808000, 3)) << std::hex << pixel(read_back(), 32, 24);
    ASSERT_EQ(effect->SetTechnique("OneLight"), D3D_OK);
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0x800000, 3)) << std::hex << pixel(read_back(), 32, 24);
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "LIGHTS"), effect->GetParameterByName(nullptr, "Lights"));

    ASSERT_EQ(effect->SetTechnique("TwoLights"), D3D_OK);
    ASSERT_EQ(effect->SetFloat("DecalBias", 3.0f), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // Float colours are packed into a D3DCOLOR with rounding: 0x40, 0x80 and 0xbf are 0.25, 0.5
    // and 0.75 of 255.
    EXPECT_EQ(render_state(D3DRS_FOGCOLOR), 0xff4080bfu);
    EXPECT_EQ(render_state(D3DRS_TEXTUREFACTOR), 0xffff8000u);
    const DWORD bias = render_state(D3DRS_DEPTHBIAS), slope = render_state(D3DRS_SLOPESCALEDEPTHBIAS);
    float bias_value, slope_value;
    std::memcpy(&bias_value, &bias, 4);
    std::memcpy(&slope_value, &slope, 4);
    // Each unit of DecalBias counts for -0.0005, so 3 gives -0.0015. That has no exact float form,
    // hence the tolerant comparison, while the slope of 2 is checked exactly.
    EXPECT_FLOAT_EQ(bias_value, -0.0015f);
    EXPECT_EQ(slope_value, 2.0f);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    EXPECT_TRUE(effect->IsParameterUsed("FogTint", "TwoLights"));
    // FogTint is read by a state of one technique only, so it must not count as used by the other.
    EXPECT_FALSE(effect->IsParameterUsed("FogTint", "OneLight"));
}

// What Begin saves, by its flags: without the shader state the pass's shaders stay after End,
// without the sampler state its sampler states do, and the render states come back either way.
TEST_F(EffectFile, BeginsFlagsLeaveOutTheShaderOrSamplerStateFromWhatEndPutsBack) {
    ASSERT_EQ(load("postprocess.fx"), D3D_OK) << messages;
    ASSERT_EQ(effect->SetTexture("SceneTexture", texture(0xff000000)), D3D_OK);
    D3DXPASS_DESC pass;
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass("BrightPass", 0), &pass), D3D_OK);
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(pass.pPixelShaderFunction, &table), D3D_OK);
    const UINT sampler = table->GetSamplerIndex("SceneSampler");
    table->Release();
    for (DWORD flags : {static_cast<DWORD>(D3DXFX_DONOTSAVESHADERSTATE), static_cast<DWORD>(D3DXFX_DONOTSAVESAMPLERSTATE)}) {
        SCOPED_TRACE(flags);
        // Each round starts from the same known state, because the first one deliberately leaves
        // its shaders bound on the device.
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        // The pass sets this sampler to clamp, so wrap afterwards means restored and clamp means
        // left as the pass set it.
        device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        UINT passes = 0;
        ASSERT_EQ(effect->Begin(&passes, flags), D3D_OK);
        ASSERT_EQ(effect->BeginPass(0), D3D_OK);
        ASSERT_EQ(effect->EndPass(), D3D_OK);
        ASSERT_EQ(effect->End(), D3D_OK);
        IDirect3DPixelShader9* ps = nullptr;
        device->GetPixelShader(&ps);
        // A shader is still bound only in the round that left the shader state unsaved; in the
        // other, End put the null back.
        EXPECT_EQ(ps != nullptr, flags == D3DXFX_DONOTSAVESHADERSTATE);
        if (ps) ps->Release();
        DWORD address = 0;
        device->GetSamplerState(sampler, D3DSAMP_ADDRESSU, &address);
        EXPECT_EQ(address, static_cast<DWORD>(flags == D3DXFX_DONOTSAVESAMPLERSTATE ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP));
        EXPECT_EQ(render_state(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
    }
}

// A program's reset: the effect is told before and after, and draws as before with the values
// it was given.
TEST_F(EffectFile, AnEffectDrawsAsBeforeAcrossADeviceReset) {
    ASSERT_EQ(load("fallback.fx"), D3D_OK) << messages;
    ASSERT_EQ(effect->SetTechnique("Medium_SM2"), D3D_OK);
    identity("WorldViewProj");
    const D3DXVECTOR4 yellow(1, 1, 0, 1);
    ASSERT_EQ(effect->SetVector("Color", &yellow), D3D_OK);
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0xffff00));
    // Direct3D's Reset fails while default-pool resources are still held, so the effect must be
    // told before it and may take them up again only after it.
    ASSERT_EQ(effect->OnLostDevice(), D3D_OK);
    D3DPRESENT_PARAMETERS p = parameters();
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    ASSERT_EQ(effect->OnResetDevice(), D3D_OK);
    // The technique, matrix and colour are not set again: the effect keeps them and puts them back
    // on the new device state as it draws.
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0xffff00));
}

// <Shaders[Mode]>, the other spelling of an element of a shader array, drawn.
TEST_F(EffectFile, AReferenceToAnArrayElementPicksItsPixelShader) {
    // Modes holds two compilations of PS with different constant arguments, red at 0 and green at
    // 1, and an explicit NULL at 2.
    const char* const kModes = R"(
float4x4 WorldViewProj;
int Mode = 0;
float4 VS(float4 p : POSITION) : POSITION { return mul(p, WorldViewProj); }
float4 PS(uniform float3 c) : COLOR { return float4(c, 1); }
PixelShader Modes[3] = { compile ps_2_0 PS(float3(1, 0, 0)), compile ps_2_0 PS(float3(0, 1, 0)), NULL };
technique T { pass P {
    VertexShader = compile vs_2_0 VS();
    PixelShader = <Modes[Mode]>;
    ZEnable = false;
    CullMode = None;
} }
)";
    ASSERT_EQ(make(kModes), D3D_OK) << messages;
    identity("WorldViewProj");
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0xff0000)) << std::hex << pixel(read_back(), 32, 24);
    // Nothing is compiled again: the next BeginPass reads Mode and takes the other element.
    ASSERT_EQ(effect->SetInt("Mode", 1), D3D_OK);
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0x00ff00)) << std::hex << pixel(read_back(), 32, 24);
    // The dummy start value makes the null meaningful. Reading an empty element succeeds and gives
    // null; it is not an error.
    IDirect3DPixelShader9* none = reinterpret_cast<IDirect3DPixelShader9*>(1);
    ASSERT_EQ(effect->GetPixelShader(effect->GetParameterElement("Modes", 2), &none), D3D_OK);
    EXPECT_EQ(none, nullptr);
}

// Initial values written as constant expressions are folded as the compiler folds them: a
// scalar fills a vector, integers divide as integers, static consts are read by name.
TEST_F(EffectFile, InitialValuesAreTheConstantExpressionsFolded) {
    // Half and Scale divide the same numbers: 7 / 2 on integers is 3, while the cast applies
    // before the division and gives 3.5.
    const char* const kFolded = R"(
static const float Size = 512;
float2 Texel = {1.0 / Size, 2.0 / Size};
float4 Ambient = 0.25;
int Half = 7 / 2;
float Scale = (float)7 / 2;
float4 Doubled = float4(0.25, 0.125, 0, 0.5) * 2;
float Negative = -(1 + 2);
float4x4 WorldViewProj;
float4 VS(float4 p : POSITION) : POSITION { return mul(p, WorldViewProj); }
float4 PS() : COLOR { return Ambient + Doubled * 0; }
technique T { pass P {
    VertexShader = compile vs_2_0 VS();
    PixelShader = compile ps_2_0 PS();
    ZEnable = false;
    CullMode = None;
} }
)";
    ASSERT_EQ(make(kFolded), D3D_OK) << messages;
    float texel[2] = {};
    ASSERT_EQ(effect->GetFloatArray("Texel", texel, 2), D3D_OK);
    // 1 / 512 and 2 / 512 are powers of two and exact in a float, so they can be compared for
    // equality.
    EXPECT_EQ(texel[0], 1.0f / 512);
    EXPECT_EQ(texel[1], 2.0f / 512);
    D3DXVECTOR4 v;
    ASSERT_EQ(effect->GetVector("Ambient", &v), D3D_OK);
    EXPECT_EQ(v, D3DXVECTOR4(0.25f, 0.25f, 0.25f, 0.25f));
    ASSERT_EQ(effect->GetVector("Doubled", &v), D3D_OK);
    // The factor 2 applies to each component: 0.25, 0.125, 0 and 0.5 become 0.5, 0.25, 0 and 1.
    EXPECT_EQ(v, D3DXVECTOR4(0.5f, 0.25f, 0, 1));
    INT half = 0;
    ASSERT_EQ(effect->GetInt("Half", &half), D3D_OK);
    EXPECT_EQ(half, 3);
    FLOAT f = 0;
    ASSERT_EQ(effect->GetFloat("Scale", &f), D3D_OK);
    EXPECT_EQ(f, 3.5f);
    ASSERT_EQ(effect->GetFloat("Negative", &f), D3D_OK);
    EXPECT_EQ(f, -3.0f);
    identity("WorldViewProj");
    // Doubled * 0 adds nothing, so the picture shows Ambient alone: 0.25 * 255 is 63.75, or 0x40.
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0x404040)) << std::hex << pixel(read_back(), 32, 24);
}

// An old file's vs_1_1 vertex shader is made and drawn (as vs_2_0 here).
TEST_F(EffectFile, AFirstModelVertexShaderOfAnOldFileDraws) {
    // There is no pixel shader, so the first texture stage decides the colour. It selects Diffuse,
    // the colour that the vertex shader wrote to COLOR0.
    const char* const kOld = R"(
float4x4 WorldViewProj;
float4 Diffuse = {0, 0, 1, 1};
struct VsOut { float4 pos : POSITION; float4 color : COLOR0; };
VsOut VS(float4 p : POSITION) { VsOut o; o.pos = mul(p, WorldViewProj); o.color = Diffuse; return o; }
technique OldCard { pass P0 {
    VertexShader = compile vs_1_1 VS();
    PixelShader = NULL;
    Lighting = false;
    ColorOp[0] = SelectArg1;
    ColorArg1[0] = Diffuse;
    ZEnable = false;
    CullMode = None;
} }
)";
    ASSERT_EQ(make(kOld), D3D_OK) << messages;
    EXPECT_EQ(effect->ValidateTechnique("OldCard"), D3D_OK);
    identity("WorldViewProj");
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0x0000ff)) << std::hex << pixel(read_back(), 32, 24);
}

// First-model assembly with both kinds of comment, its constant from the parameter.
TEST_F(EffectFile, FirstModelAssemblyDrawsTheColourThePassGivesIt) {
    ASSERT_EQ(load("legacy_asm.fx"), D3D_OK) << messages;
    // Drawn before any parameter is set, so this red is the file's own initial value reaching the
    // shader's constant.
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0xff0000)) << std::hex << pixel(read_back(), 32, 24);
    const D3DXVECTOR4 teal(0, 0.5f, 0.5f, 1);
    ASSERT_EQ(effect->SetVector("Tint", &teal), D3D_OK);
    EXPECT_TRUE(near_color(pixel(draw(), 32, 24), 0x008080)) << std::hex << pixel(read_back(), 32, 24);
    D3DXPASS_DESC pass;
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass("Legacy", 0), &pass), D3D_OK);
    ASSERT_NE(pass.pVertexShaderFunction, nullptr);
    // 0xfffe marks a vertex shader and 0101 version 1.1, so the assembled code keeps its
    // first-model version.
    EXPECT_EQ(pass.pVertexShaderFunction[0], 0xfffe0101u);
}

// Point sprites: the size from the parameter, the point, wrap, fog and material-source states
// with their words.
TEST_F(EffectFile, PointSpriteStatesTakeTheirWordsAndTheSizeParameter) {
    ASSERT_EQ(load("particles.fx"), D3D_OK) << messages;
    ASSERT_EQ(effect->SetFloat("ParticleSize", 12.0f), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // These states carry a float's bits in a DWORD; copying the bytes recovers the float without
    // converting the number.
    auto as_float = [](DWORD d) {
        float f;
        std::memcpy(&f, &d, 4);
        return f;
    };
    EXPECT_EQ(as_float(render_state(D3DRS_POINTSIZE)), 12.0f);
    EXPECT_EQ(as_float(render_state(D3DRS_POINTSIZE_MAX)), 64.0f);
    EXPECT_EQ(as_float(render_state(D3DRS_POINTSCALE_C)), 1.0f);
    EXPECT_EQ(render_state(D3DRS_POINTSPRITEENABLE), static_cast<DWORD>(TRUE));
    // Two words joined in the file must arrive as both flags set in the one state.
    EXPECT_EQ(render_state(D3DRS_WRAP0), static_cast<DWORD>(D3DWRAP_U | D3DWRAP_V));
    EXPECT_EQ(render_state(D3DRS_FOGVERTEXMODE), static_cast<DWORD>(D3DFOG_LINEAR));
    EXPECT_EQ(render_state(D3DRS_DIFFUSEMATERIALSOURCE), static_cast<DWORD>(D3DMCS_COLOR1));
    EXPECT_EQ(render_state(D3DRS_VERTEXBLEND), static_cast<DWORD>(D3DVBF_DISABLE));
    EXPECT_EQ(render_state(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);
    // The pass's states end with the effect, so sprites are off again for whatever is drawn next.
    EXPECT_EQ(render_state(D3DRS_POINTSPRITEENABLE), static_cast<DWORD>(FALSE));
}

}  // namespace
