// ID3DXEffect's values as programs read and write them: parameters named by paths, the array
// and transposed getters against their setters, raw writes, array ranges, and the state
// managers that take the state a pass sets in place of the device.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../d3d9/fixture.h"

namespace {

// Builds small effects from source strings and checks them through the public ID3DXEffect
// interface, with no access to internals. The first fixture compiles this source, whose parameters
// cover structs, arrays, both matrix layouts and initial values; its tests write by one route and
// read by another, so a mistake shared by a setter and its own getter still shows. The second
// routes pass state to a recording object and compares that with the device. The third draws with
// clones and reads a pixel back. Reference counts are checked throughout, so each test has to
// release what it was given.
const char* const kValues = R"(
struct Light { float3 Dir; float4 Color; };
struct Material { float4 diffuse; float power; };
Light Lights[2];
Material material;
float4x4 Bones[2];
row_major float4x3 Placement;
float3x2 Small;
float4 Weights[3];
int Counts[2] = {3, -4};
bool Flags[2] = {true, false};
float Scale = 2;

float4 VS(float4 p : POSITION) : POSITION {
    return mul(p, Bones[0]) + mul(p, Bones[1]) + float4(mul(p, Placement), 0) * Scale;
}
float4 PS() : COLOR {
    return Lights[1].Color * material.diffuse * material.power + Weights[2] + float4(Small[0], 0, 0);
}
technique T { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

// Compiles kValues afresh for each test, so a test starts from the initial values in the source:
// Scale 2, Counts 3 and -4, and zeros where the source gives none.
class EffectValues : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
        ID3DXBuffer* errors = nullptr;
        ASSERT_EQ(D3DXCreateEffect(device, kValues, static_cast<UINT>(std::strlen(kValues)), nullptr, nullptr, 0,
                                   nullptr, &effect, &errors),
                  D3D_OK)
            << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        // The buffer is filled only when the compiler has something to say, so it may be null even
        // here, after success.
        if (errors) errors->Release();
    }
    // A count of 0 from Release shows that the test left no reference to the effect behind. The
    // effect goes before the base fixture's TearDown, and is null if SetUp stopped early.
    void TearDown() override {
        if (effect) {
            EXPECT_EQ(effect->Release(), 0u);
        }
        D3D9::TearDown();
    }

    // Fills the matrix in memory order, row by row: counting(1) has _11 = 1, _12 = 2 and _21 = 5.
    // With sixteen different values, a swapped row and column or a shifted element cannot pass for
    // the right one.
    static D3DXMATRIX counting(float from) {
        D3DXMATRIX m;
        for (int k = 0; k < 16; ++k) (&m._11)[k] = from + static_cast<float>(k);
        return m;
    }

    ID3DXEffect* effect = nullptr;
};

TEST_F(EffectValues, PathsNameElementsAndMembersWhereverAHandleGoes) {
    // Reached step by step, element first and then member, so that the paths below are compared
    // with a handle found without a path.
    const D3DXHANDLE color = effect->GetParameterByName(effect->GetParameterElement("Lights", 1), "Color");
    ASSERT_NE(color, nullptr);
    struct Case {
        D3DXHANDLE parent;
        const char* path;
        D3DXHANDLE expected;
    };
    const D3DXHANDLE light1 = effect->GetParameterElement("Lights", 1);
    const D3DXHANDLE material = effect->GetParameterByName(nullptr, "material");
    // Handles are compared as pointers: a path has to give the very handle that the stepwise calls
    // give. Names are looked up relative to the parent, so "Color" works under Lights[1] but not
    // under Weights, which has no members. The malformed and out-of-range paths must give null
    // rather than the nearest match.
    const Case cases[] = {
        {nullptr, "Lights[1].Color", color},
        {nullptr, "Lights[1]", light1},
        {light1, "Color", color},
        {nullptr, "material.diffuse", effect->GetParameter(material, 0)},
        {nullptr, "Weights[2]", effect->GetParameterElement("Weights", 2)},
        {nullptr, "Bones[1]", effect->GetParameterElement("Bones", 1)},
        {nullptr, "Lights[2].Color", nullptr},  // past the end
        {nullptr, "Lights.Color", nullptr},     // a member of an array, not of an element
        {nullptr, "Lights[1].Colour", nullptr},
        {nullptr, "Lights[x]", nullptr},
        {nullptr, "Lights[1", nullptr},
        {nullptr, "Scale[0]", nullptr},
        {nullptr, "material.diffuse.x", nullptr},
        {effect->GetParameterByName(nullptr, "Weights"), "Color", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(effect->GetParameterByName(c.parent, c.path), c.expected) << c.path;

    // A path given as the handle itself sets and reads the same value.
    const D3DXVECTOR4 blue(0, 0, 1, 1);
    // Written through the path and read through the handle, which shows that both reach the same
    // storage.
    ASSERT_EQ(effect->SetVector("Lights[1].Color", &blue), D3D_OK);
    D3DXVECTOR4 back;
    ASSERT_EQ(effect->GetVector(color, &back), D3D_OK);
    EXPECT_EQ(back, blue);
    ASSERT_EQ(effect->SetFloat("material.power", 0.5f), D3D_OK);
    float power = 0;
    ASSERT_EQ(effect->GetFloat(effect->GetParameterByName(material, "power"), &power), D3D_OK);
    EXPECT_EQ(power, 0.5f);
    // The struct exists but the member does not. The setter has to refuse this rather than fall
    // back to the struct itself.
    EXPECT_EQ(effect->SetFloat("material.shine", 1.0f), D3DERR_INVALIDCALL);
}

TEST_F(EffectValues, ArrayGettersReadWhatTheSettersWrote) {
    const BOOL flags[2] = {FALSE, TRUE};
    ASSERT_EQ(effect->SetBoolArray("Flags", flags, 2), D3D_OK);
    // 7 is neither FALSE nor TRUE, so an entry the getter failed to write would fail the
    // comparisons below.
    BOOL flags_back[2] = {7, 7};
    ASSERT_EQ(effect->GetBoolArray("Flags", flags_back, 2), D3D_OK);
    EXPECT_EQ(flags_back[0], FALSE);
    EXPECT_EQ(flags_back[1], TRUE);

    INT counts[2] = {};
    ASSERT_EQ(effect->GetIntArray("Counts", counts, 2), D3D_OK);  // the initial values
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(counts[1], -4);

    const D3DXVECTOR4 w[3] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    ASSERT_EQ(effect->SetVectorArray("Weights", w, 3), D3D_OK);
    D3DXVECTOR4 w_back[3];
    ASSERT_EQ(effect->GetVectorArray("Weights", w_back, 3), D3D_OK);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(w_back[k], w[k]) << k;
    // A scalar read as a vector fills its first component and zeroes the rest.
    D3DXVECTOR4 scale;
    // Scale still has its initial value of 2, hence (2, 0, 0, 0). It counts as an array of one
    // here, although it is not declared as an array.
    ASSERT_EQ(effect->GetVectorArray("Scale", &scale, 1), D3D_OK);
    EXPECT_EQ(scale, D3DXVECTOR4(2, 0, 0, 0));

    // The two ranges, 0 to 15 and 100 to 115, do not overlap, so a value that lands in the wrong
    // element is noticed.
    const D3DXMATRIX bones[2] = {counting(0), counting(100)};
    ASSERT_EQ(effect->SetMatrixArray("Bones", bones, 2), D3D_OK);
    D3DXMATRIX bones_back[2];
    ASSERT_EQ(effect->GetMatrixArray("Bones", bones_back, 2), D3D_OK);
    EXPECT_EQ(bones_back[0], bones[0]);
    EXPECT_EQ(bones_back[1], bones[1]);
    D3DXMATRIX a, b;
    // Crossed on purpose: element 0 goes to b and element 1 to a. A getter that wrote both
    // matrices in a row from the first pointer would not put them where they are expected.
    D3DXMATRIX* pointers[2] = {&b, &a};
    ASSERT_EQ(effect->GetMatrixPointerArray("Bones", pointers, 2), D3D_OK);
    EXPECT_EQ(b, bones[0]);
    EXPECT_EQ(a, bones[1]);

    struct Refusal {
        const char* what;
        HRESULT hr;
    };
    D3DXMATRIX m;
    D3DXVECTOR4 v;
    INT n[2];
    // The calls run while the table is being filled, in the order written, and the loop afterwards
    // only compares their results. Each has a valid neighbour above: Weights reads as vectors but
    // not as matrices, and Flags reads once there is somewhere to put it.
    const Refusal refusals[] = {
        {"matrices of a vector", effect->GetMatrixArray("Weights", &m, 1)},
        {"transpose of a scalar", effect->GetMatrixTranspose("Scale", &m)},
        {"vectors of a struct", effect->GetVectorArray("material", &v, 1)},
        {"ints of an unknown name", effect->GetIntArray("Nothing", n, 2)},
        {"no destination", effect->GetBoolArray("Flags", nullptr, 2)},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(r.hr, D3DERR_INVALIDCALL) << r.what;
}

TEST_F(EffectValues, TransposeGettersAndSettersMirrorEachOther) {
    const D3DXMATRIX m = counting(1);
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &m);
    // Set plain and read transposed: m has 2 in _12 and 5 in _21, so back must have 5 in _12 and 2
    // in _21.
    ASSERT_EQ(effect->SetMatrix("Bones[0]", &m), D3D_OK);
    D3DXMATRIX back;
    ASSERT_EQ(effect->GetMatrixTranspose("Bones[0]", &back), D3D_OK);
    EXPECT_EQ(back, t);

    const D3DXMATRIX pair[2] = {counting(0), counting(50)};
    // The sources are crossed, so element 0 takes the transpose of pair[1]. Its first row then
    // reads 50, 54, 58, 62 through the plain getter, which shows that the setter transposed as
    // well as followed the pointers.
    const D3DXMATRIX* pointers[2] = {&pair[1], &pair[0]};
    ASSERT_EQ(effect->SetMatrixTransposePointerArray("Bones", pointers, 2), D3D_OK);
    D3DXMATRIX first;
    ASSERT_EQ(effect->GetMatrix("Bones[0]", &first), D3D_OK);
    D3DXMatrixTranspose(&t, &pair[1]);
    EXPECT_EQ(first, t);
    D3DXMATRIX both[2];
    // Transposing on the way out undoes the transposing on the way in, so the original matrices
    // come back, still in crossed order.
    ASSERT_EQ(effect->GetMatrixTransposeArray("Bones", both, 2), D3D_OK);
    EXPECT_EQ(both[0], pair[1]);
    EXPECT_EQ(both[1], pair[0]);
    D3DXMATRIX x, y;
    D3DXMATRIX* out[2] = {&x, &y};
    ASSERT_EQ(effect->GetMatrixTransposePointerArray("Bones", out, 2), D3D_OK);
    EXPECT_EQ(x, pair[1]);
    EXPECT_EQ(y, pair[0]);

    // A smaller matrix reads into the top-left corner, the rest zero, either way round.
    const D3DXMATRIX full = counting(1);
    // Small is float3x2, so of the sixteen values it keeps rows (1, 2), (5, 6) and (9, 10).
    ASSERT_EQ(effect->SetMatrix("Small", &full), D3D_OK);
    ASSERT_EQ(effect->GetMatrixTranspose("Small", &back), D3D_OK);
    // The transpose of those three rows is two rows, (1, 5, 9) and (2, 6, 10), and the other ten
    // floats must be zero. back still holds an earlier matrix, so the getter has to write the
    // zeros itself.
    const float expected[16] = {1, 5, 9, 0, 2, 6, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&back._11, expected, sizeof expected), 0);
}

TEST_F(EffectValues, RawValuesAreRegisterOrderFloatsAndColumnMajorMatricesComeByColumn) {
    // Two float4 elements from the second on: no conversion, straight into the value.
    const float weights[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The offset and the size are in bytes: 16 skips one float4, and 32 bytes then fill Weights[1]
    // and Weights[2]. Weights[0] was never set and stays zero.
    ASSERT_EQ(effect->SetRawValue("Weights", weights, 16, sizeof weights), D3D_OK);
    D3DXVECTOR4 w[3];
    ASSERT_EQ(effect->GetVectorArray("Weights", w, 3), D3D_OK);
    EXPECT_EQ(w[0], D3DXVECTOR4(0, 0, 0, 0));
    EXPECT_EQ(w[1], D3DXVECTOR4(1, 2, 3, 4));
    EXPECT_EQ(w[2], D3DXVECTOR4(5, 6, 7, 8));

    // A column-major matrix takes its raw floats column by column, as its registers hold it.
    const D3DXMATRIX m = counting(0);
    // 64 bytes is one float4x4, so this lands in Bones[1]. The first four floats, 0 to 3, become
    // its first column, and reading the transpose turns that column back into the first row of m.
    ASSERT_EQ(effect->SetRawValue("Bones", &m, 64, sizeof m), D3D_OK);
    D3DXMATRIX back;
    ASSERT_EQ(effect->GetMatrixTranspose("Bones[1]", &back), D3D_OK);
    EXPECT_EQ(back, m);
    // A row-major one row by row.
    const float rows[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Rows follow each other three floats apart with no padding: the fourth float starts the
    // second row as _21, and the twelfth ends the last row as _43.
    ASSERT_EQ(effect->SetRawValue("Placement", rows, 0, sizeof rows), D3D_OK);
    ASSERT_EQ(effect->GetMatrix("Placement", &back), D3D_OK);
    EXPECT_EQ(back._12, 2.0f);
    EXPECT_EQ(back._21, 4.0f);
    EXPECT_EQ(back._43, 12.0f);

    struct Refusal {
        const char* what;
        HRESULT hr;
    };
    // Weights is three float4s, 48 bytes. 32 + 32 makes 64 and runs over; an offset of 64 is
    // refused even with nothing to write; an offset of 2 would split a float.
    const Refusal refusals[] = {
        {"past the end", effect->SetRawValue("Weights", weights, 32, 32)},
        {"offset past the end", effect->SetRawValue("Weights", weights, 64, 0)},
        {"not a whole float", effect->SetRawValue("Weights", weights, 2, 4)},
        {"no data", effect->SetRawValue("Weights", nullptr, 0, 16)},
        {"unknown name", effect->SetRawValue("Nothing", weights, 0, 4)},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(r.hr, D3DERR_INVALIDCALL) << r.what;
}

// The arguments are a first element and an end one past the last: 0 to 3 covers the three Weights
// and 0 to 4 is too long. A reversed range, a parameter that is not an array and an unknown name
// are refused too.
TEST_F(EffectValues, ArrayRangesOfArraysAreAcceptedAndChangeNothingSent) {
    EXPECT_EQ(effect->SetArrayRange("Weights", 0, 3), D3D_OK);
    EXPECT_EQ(effect->SetArrayRange("Weights", 1, 2), D3D_OK);
    EXPECT_EQ(effect->SetArrayRange("Weights", 2, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetArrayRange("Weights", 0, 4), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetArrayRange("Scale", 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->SetArrayRange("Nothing", 0, 1), D3DERR_INVALIDCALL);
}

TEST_F(EffectValues, AnEffectFromAFileHasNoFunctionsToName) {
    D3DXEFFECT_DESC desc;
    ASSERT_EQ(effect->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Functions, 0u);
    EXPECT_EQ(effect->GetFunction(0), nullptr);
    // VS is a real function in the source and the technique compiles it, yet it is not exposed by
    // name. The shader is reachable through its pass, not as an effect function.
    EXPECT_EQ(effect->GetFunctionByName("VS"), nullptr);
    D3DXFUNCTION_DESC f;
    EXPECT_EQ(effect->GetFunctionDesc("VS", &f), D3DERR_INVALIDCALL);
}

// Follows a block through its life: record, apply, delete, then use after deletion. Scale is set
// before and after the recording but not during it, and serves as the control.
TEST_F(EffectValues, ParameterBlocksPutBackTheValuesSetWhileTheyWereRecorded) {
    const D3DXVECTOR4 red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    ASSERT_EQ(effect->SetFloat("Scale", 5), D3D_OK);
    ASSERT_EQ(effect->BeginParameterBlock(), D3D_OK);
    // The refusal does not disturb the recording already open, which goes on to collect the three
    // sets below.
    EXPECT_EQ(effect->BeginParameterBlock(), D3DERR_INVALIDCALL);  // one at a time
    ASSERT_EQ(effect->SetVector("Lights[1].Color", &green), D3D_OK);
    ASSERT_EQ(effect->SetVector("Lights[1].Color", &red), D3D_OK);  // the last value set is kept
    ASSERT_EQ(effect->SetVector("Weights[2]", &blue), D3D_OK);
    const D3DXHANDLE reds = effect->EndParameterBlock();
    ASSERT_NE(reds, nullptr);
    EXPECT_EQ(effect->EndParameterBlock(), nullptr);  // nothing is being recorded

    // Recording set the values as well.
    D3DXVECTOR4 v;
    ASSERT_EQ(effect->GetVector("Lights[1].Color", &v), D3D_OK);
    EXPECT_EQ(v, red);

    // Each value is moved away from what it was at the end of recording. Otherwise
    // ApplyParameterBlock could do nothing and the checks would still pass.
    ASSERT_EQ(effect->SetVector("Lights[1].Color", &green), D3D_OK);
    ASSERT_EQ(effect->SetVector("Weights[2]", &green), D3D_OK);
    ASSERT_EQ(effect->SetFloat("Scale", 7), D3D_OK);
    ASSERT_EQ(effect->ApplyParameterBlock(reds), D3D_OK);
    ASSERT_EQ(effect->GetVector("Lights[1].Color", &v), D3D_OK);
    EXPECT_EQ(v, red);
    ASSERT_EQ(effect->GetVector("Weights[2]", &v), D3D_OK);
    EXPECT_EQ(v, blue);
    float scale = 0;
    ASSERT_EQ(effect->GetFloat("Scale", &scale), D3D_OK);
    EXPECT_EQ(scale, 7.0f);  // not set while recording: not in the block

    ASSERT_EQ(effect->DeleteParameterBlock(reds), D3D_OK);
    // A deleted handle has to be recognised as stale, both here and in a second delete. A
    // parameter's name is a valid handle elsewhere but does not name a block.
    EXPECT_EQ(effect->ApplyParameterBlock(reds), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->DeleteParameterBlock(reds), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->ApplyParameterBlock("Scale"), D3DERR_INVALIDCALL);
    // A block left undeleted goes with the effect.
    ASSERT_EQ(effect->BeginParameterBlock(), D3D_OK);
    ASSERT_EQ(effect->SetFloat("Scale", 1), D3D_OK);
    EXPECT_NE(effect->EndParameterBlock(), nullptr);
}

// Counts references on one texture as they pass between the test, the block and the parameter. The
// order of the steps matters, since each expected count depends on who has let go before it.
TEST_F(EffectValues, AParameterBlockHoldsItsTexturesUntilDeleted) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ID3DXBuffer* errors = nullptr;
    const char* source = "texture Tex; float4 PS() : COLOR { return 1; } technique T { pass { PixelShader = "
                         "compile ps_2_0 PS(); Texture[0] = <Tex>; } }";
    ID3DXEffect* textured = nullptr;
    ASSERT_EQ(D3DXCreateEffect(device, source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, 0, nullptr,
                               &textured, &errors),
              D3D_OK);
    ASSERT_EQ(textured->BeginParameterBlock(), D3D_OK);
    ASSERT_EQ(textured->SetTexture("Tex", texture), D3D_OK);
    const D3DXHANDLE block = textured->EndParameterBlock();
    ASSERT_NE(block, nullptr);
    // Clears the parameter's own reference, so that what is left beyond the test's one can only be
    // the block's.
    ASSERT_EQ(textured->SetTexture("Tex", nullptr), D3D_OK);
    // Release returns the count that remains, so an AddRef and Release pair reads the count
    // without changing it.
    texture->AddRef();
    EXPECT_EQ(texture->Release(), 2u);  // ours and the block's
    ASSERT_EQ(textured->ApplyParameterBlock(block), D3D_OK);
    IDirect3DBaseTexture9* got = nullptr;
    ASSERT_EQ(textured->GetTexture("Tex", &got), D3D_OK);
    EXPECT_EQ(got, texture);
    // GetTexture adds a reference for the caller. Kept, it would stop the final count from
    // reaching zero.
    got->Release();
    // Applying gave the parameter a reference again, so both the block's and the parameter's have
    // to go before the test's own is the last one.
    ASSERT_EQ(textured->DeleteParameterBlock(block), D3D_OK);
    ASSERT_EQ(textured->SetTexture("Tex", nullptr), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(textured->Release(), 0u);
}

// Records what an effect asks of it and passes nothing on.
class RecordingManager final : public ID3DXEffectStateManager {
public:
    // The out pointer is cleared before the interface is checked, so a refusal leaves null behind.
    // A match adds the reference that the caller must release.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_ID3DXEffectStateManager) return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Reaching zero destroys nothing: the object is a plain member of the fixture and lives as
    // long as it does. The count is there to be compared.
    ULONG Release() override { return --refs; }

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, CONST D3DMATRIX*) override { return note("SetTransform"); }
    HRESULT SetMaterial(CONST D3DMATERIAL9*) override { return note("SetMaterial"); }
    HRESULT SetLight(DWORD, CONST D3DLIGHT9*) override { return note("SetLight"); }
    HRESULT LightEnable(DWORD, BOOL) override { return note("LightEnable"); }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        // Keeps the last value for each state. After End this is the restored value, not the one
        // the pass set.
        render_states[state] = value;
        return note("SetRenderState");
    }
    HRESULT SetTexture(DWORD stage, LPDIRECT3DBASETEXTURE9 texture) override {
        // The bare pointer is kept without a reference, so the counts that tests check are
        // unaffected. It is good for comparing, and for following only while the test still holds
        // the texture.
        textures[stage] = texture;
        return note("SetTexture");
    }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override {
        return note("SetTextureStageState");
    }
    HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return note("SetSamplerState"); }
    HRESULT SetNPatchMode(FLOAT) override { return note("SetNPatchMode"); }
    HRESULT SetFVF(DWORD) override { return note("SetFVF"); }
    HRESULT SetVertexShader(LPDIRECT3DVERTEXSHADER9 shader) override {
        vertex_shader = shader;
        return note("SetVertexShader");
    }
    // count is in registers of four floats, while the map has one key per float: the second
    // component of register 2 is at 4 * 2 + 1 = 9. The floats are copied, because data belongs to
    // the caller.
    HRESULT SetVertexShaderConstantF(UINT reg, CONST FLOAT* data, UINT count) override {
        for (UINT k = 0; k < 4 * count; ++k) vs_constants[4 * reg + k] = data[k];
        return note("SetVertexShaderConstantF");
    }
    HRESULT SetVertexShaderConstantI(UINT, CONST INT*, UINT) override { return note("SetVertexShaderConstantI"); }
    HRESULT SetVertexShaderConstantB(UINT, CONST BOOL*, UINT) override { return note("SetVertexShaderConstantB"); }
    HRESULT SetPixelShader(LPDIRECT3DPIXELSHADER9 shader) override {
        pixel_shader = shader;
        return note("SetPixelShader");
    }
    HRESULT SetPixelShaderConstantF(UINT reg, CONST FLOAT* data, UINT count) override {
        for (UINT k = 0; k < 4 * count; ++k) ps_constants[4 * reg + k] = data[k];
        return note("SetPixelShaderConstantF");
    }
    HRESULT SetPixelShaderConstantI(UINT, CONST INT*, UINT) override { return note("SetPixelShaderConstantI"); }
    HRESULT SetPixelShaderConstantB(UINT, CONST BOOL*, UINT) override { return note("SetPixelShaderConstantB"); }

    // Starts at 1 for the fixture itself. An effect that holds the manager brings it to 2.
    ULONG refs = 1;
    // Looking a name up with [] adds it with a count of 0. A test that asks whether the map is
    // empty must therefore not look anything up first.
    std::map<std::string, int> calls;
    std::map<D3DRENDERSTATETYPE, DWORD> render_states;
    std::map<DWORD, IDirect3DBaseTexture9*> textures;
    std::map<UINT, float> vs_constants, ps_constants;
    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DPixelShader9* pixel_shader = nullptr;

private:
    HRESULT note(const char* what) {
        ++calls[what];
        return D3D_OK;
    }
};

// Tint's components are exact in binary, so they can be compared with ==. Offset feeds the vertex
// shader alone, so changing it has to cause a vertex constant upload. Clockwise culling differs
// from the device's default, which makes a pass that reaches the device visible.
const char* const kManaged = R"(
float4 Tint = {0.25, 0.5, 0.75, 1};
float4 Offset = {0, 0, 0, 0};
texture Tex;
sampler S = sampler_state { Texture = <Tex>; MinFilter = Point; };
float4 VS(float4 p : POSITION) : POSITION { return p + Offset; }
float4 PS(float2 uv : TEXCOORD0) : COLOR { return tex2D(S, uv) * Tint; }
technique T {
    pass P {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PS();
        CullMode = CW;
        ZEnable = false;
    }
}
)";

// Compiles kManaged but leaves the manager unattached, since the tests differ in when they attach
// it. The manager is a member, so it outlives the effect that refers to it.
class EffectStateManager : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
        ASSERT_EQ(D3DXCreateEffect(device, kManaged, static_cast<UINT>(std::strlen(kManaged)), nullptr, nullptr, 0,
                                   nullptr, &effect, nullptr),
                  D3D_OK);
    }
    // The effect must be released before the manager's count is read: a test may end with the
    // manager still attached, and the count is then 2 until the effect goes.
    void TearDown() override {
        if (effect) {
            EXPECT_EQ(effect->Release(), 0u);
        }
        EXPECT_EQ(manager.refs, 1u);  // the effect let go of it
        D3D9::TearDown();
    }
    RecordingManager manager;
    ID3DXEffect* effect = nullptr;
};

TEST_F(EffectStateManager, PassesSetTheirStatesShadersAndConstantsThroughTheManagerAlone) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(effect->SetTexture("Tex", texture), D3D_OK);
    ASSERT_EQ(effect->SetStateManager(&manager), D3D_OK);
    // Read before the pass begins, to be compared with the device after End and with the last
    // value the manager was given.
    DWORD cull_before = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull_before);

    UINT passes = 0;
    // Flags of 0 ask the effect to save the state it changes and to put it back in End. The
    // manager therefore sees the cull mode twice, once from the pass and once from the restore.
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    EXPECT_EQ(manager.render_states[D3DRS_CULLMODE], static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(manager.render_states[D3DRS_ZENABLE], static_cast<DWORD>(D3DZB_FALSE));
    EXPECT_NE(manager.vertex_shader, nullptr);
    EXPECT_NE(manager.pixel_shader, nullptr);
    EXPECT_EQ(manager.textures[0], texture);
    EXPECT_GE(manager.calls["SetSamplerState"], 1);
    // Tint reaches the pixel shader's registers through the manager.
    bool tint = false;
    // The shader compiler picks the register, so the first eight are searched for one starting
    // 0.25, 0.5, 0.75. count() comes first so that [] does not add entries for registers that were
    // never set.
    for (UINT reg = 0; reg < 8 && !tint; ++reg)
        tint = manager.ps_constants.count(4 * reg) && manager.ps_constants[4 * reg] == 0.25f &&
               manager.ps_constants[4 * reg + 1] == 0.5f && manager.ps_constants[4 * reg + 2] == 0.75f;
    EXPECT_TRUE(tint);
    // What was set since goes the same way on CommitChanges.
    const int vs_sets = manager.calls["SetVertexShaderConstantF"];
    const D3DXVECTOR4 offset(1, 2, 3, 4);
    ASSERT_EQ(effect->SetVector("Offset", &offset), D3D_OK);
    // Within an open pass a new value stays in the effect until CommitChanges sends it on.
    ASSERT_EQ(effect->CommitChanges(), D3D_OK);
    EXPECT_GT(manager.calls["SetVertexShaderConstantF"], vs_sets);
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);

    // The device itself was left alone: End put the saved value back through the manager too.
    DWORD cull_after = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull_after);
    EXPECT_EQ(cull_after, cull_before);
    // Starts as a pointer that is not null, so the check for null passes only if GetVertexShader
    // really wrote it.
    IDirect3DVertexShader9* vs = reinterpret_cast<IDirect3DVertexShader9*>(1);
    device->GetVertexShader(&vs);
    EXPECT_EQ(vs, nullptr);
    EXPECT_EQ(manager.render_states[D3DRS_CULLMODE], cull_before);
    ASSERT_EQ(effect->SetTexture("Tex", nullptr), D3D_OK);
    texture->Release();
}

TEST_F(EffectStateManager, TheEffectHoldsAReferenceAndGetStateManagerGivesOne) {
    // Not null to begin with: having no manager is a success that writes null, not a failure that
    // leaves the pointer alone.
    ID3DXEffectStateManager* got = reinterpret_cast<ID3DXEffectStateManager*>(1);
    ASSERT_EQ(effect->GetStateManager(&got), D3D_OK);
    EXPECT_EQ(got, nullptr);
    ASSERT_EQ(effect->SetStateManager(&manager), D3D_OK);
    EXPECT_EQ(manager.refs, 2u);
    ASSERT_EQ(effect->GetStateManager(&got), D3D_OK);
    EXPECT_EQ(got, &manager);
    // One for the fixture, one for the effect and one for got, which the Release below gives back.
    EXPECT_EQ(manager.refs, 3u);
    got->Release();
    EXPECT_EQ(effect->GetStateManager(nullptr), D3DERR_INVALIDCALL);

    // Back to the device with NULL: the pass's state lands there, not in the manager.
    ASSERT_EQ(effect->SetStateManager(nullptr), D3D_OK);
    EXPECT_EQ(manager.refs, 1u);
    // Attached and detached again before the pass, so the check covers an effect that has had a
    // manager as well as one that never did.
    ASSERT_EQ(effect->SetStateManager(&manager), D3D_OK);
    ASSERT_EQ(effect->SetStateManager(nullptr), D3D_OK);
    // With D3DXFX_DONOTSAVESTATE nothing is saved or put back. The pass count is not needed, so
    // null is passed for it.
    ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    DWORD cull = 0;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CW));
    EXPECT_TRUE(manager.calls.empty());
    ASSERT_EQ(effect->EndPass(), D3D_OK);
    ASSERT_EQ(effect->End(), D3D_OK);

    // Released with the effect.
    ASSERT_EQ(effect->SetStateManager(&manager), D3D_OK);
}

// The techniques differ in their pixel shader alone, so the colour drawn tells which technique ran
// and which value it used. Depth testing and culling are off, so the quad's depth and winding
// cannot hide it.
const char* const kTinted = R"(
float4 Tint = {1, 0, 0, 1};
float4 Other = {0, 0, 1, 1};
float4 VS(float4 p : POSITION) : POSITION { return p; }
float4 TintPS() : COLOR { return Tint; }
float4 OtherPS() : COLOR { return Other; }
technique First { pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 TintPS();
                         ZEnable = false; CullMode = None; } }
technique Second { pass { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 OtherPS();
                          ZEnable = false; CullMode = None; } }
)";

// Makes the device but no effect, since the tests need different creation flags, devices and
// sources. Each test releases its own effects and checks that the count reaches zero.
class EffectClone : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
    }
    HRESULT create(IDirect3DDevice9* on, DWORD flags, ID3DXEffect** made) {
        return D3DXCreateEffect(on, kTinted, static_cast<UINT>(std::strlen(kTinted)), nullptr, nullptr, flags,
                                nullptr, made, nullptr);
    }
    // The centre pixel of one quad over the target drawn with every pass of e's technique.
    D3DCOLOR draw(IDirect3DDevice9* on, ID3DXEffect* e) {
        // Four corners in clip space as a triangle strip, two triangles covering the whole target.
        // A vertex is three floats, which gives the stride of 12 bytes passed below.
        const float quad[] = {-1, -1, 0.5f, -1, 1, 0.5f, 1, -1, 0.5f, 1, 1, 0.5f};
        // Cleared to black, which no test expects, so a quad that was not drawn cannot pass.
        EXPECT_EQ(on->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3D_OK);
        EXPECT_EQ(on->BeginScene(), D3D_OK);
        UINT passes = 0;
        EXPECT_EQ(e->Begin(&passes, 0), D3D_OK);
        for (UINT p = 0; p < passes; ++p) {
            EXPECT_EQ(e->BeginPass(p), D3D_OK);
            on->SetFVF(D3DFVF_XYZ);
            EXPECT_EQ(on->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 12), D3D_OK);
            EXPECT_EQ(e->EndPass(), D3D_OK);
        }
        EXPECT_EQ(e->End(), D3D_OK);
        EXPECT_EQ(on->EndScene(), D3D_OK);
        // Rows are stored one after another, so the pixel at x, y is at y * kWidth + x. The middle
        // lies well inside the quad, away from its edges.
        return ReadBackBuffer(on)[(kHeight / 2) * kWidth + kWidth / 2];
    }
};

TEST_F(EffectClone, ACloneKeepsTheValuesAndTechniqueAndThenGoesItsOwnWay) {
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(create(device, 0, &effect), D3D_OK);
    const D3DXVECTOR4 green(0, 1, 0, 1), white(1, 1, 1, 1);
    // Both settings differ from what a fresh effect would have: Other starts blue and the first
    // technique draws Tint. Green from the clone therefore means that the current value and
    // technique were copied.
    ASSERT_EQ(effect->SetVector("Other", &green), D3D_OK);
    ASSERT_EQ(effect->SetTechnique("Second"), D3D_OK);
    ID3DXEffect* clone = nullptr;
    ASSERT_EQ(effect->CloneEffect(device, &clone), D3D_OK);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, effect);
    D3DXTECHNIQUE_DESC td;
    ASSERT_EQ(clone->GetTechniqueDesc(clone->GetCurrentTechnique(), &td), D3D_OK);
    EXPECT_STREQ(td.Name, "Second");
    EXPECT_TRUE(near_color(draw(device, clone), 0x00ff00));

    // Each has values of its own from now on.
    ASSERT_EQ(effect->SetVector("Other", &white), D3D_OK);
    EXPECT_TRUE(near_color(draw(device, clone), 0x00ff00));
    EXPECT_TRUE(near_color(draw(device, effect), 0xffffff));
    IDirect3DDevice9* on = nullptr;
    ASSERT_EQ(clone->GetDevice(&on), D3D_OK);
    EXPECT_EQ(on, device);
    on->Release();
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(effect->Release(), 0u);
}

// Textures belong to the device that made them, so the clone starts with Tex empty, while Tint,
// which is plain data, comes across as blue instead of its initial red.
TEST_F(EffectClone, OntoAnotherDeviceTheCloneDrawsThereWithoutTheFirstDevicesTextures) {
    IDirect3DDevice9* other = nullptr;
    ASSERT_EQ(test_window->create_device(d3d, parameters(), &other), D3D_OK);
    const char* source = "float4 Tint = {1, 0, 0, 1}; texture Tex; float4 PS() : COLOR { return Tint; } "
                         "float4 VS(float4 p : POSITION) : POSITION { return p; } technique T { pass { "
                         "VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); "
                         "ZEnable = false; CullMode = None; Texture[1] = <Tex>; } }";
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(D3DXCreateEffect(device, source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, 0, nullptr,
                               &effect, nullptr),
              D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(effect->SetTexture("Tex", texture), D3D_OK);
    const D3DXVECTOR4 blue(0, 0, 1, 1);
    ASSERT_EQ(effect->SetVector("Tint", &blue), D3D_OK);
    ID3DXEffect* clone = nullptr;
    ASSERT_EQ(effect->CloneEffect(other, &clone), D3D_OK);
    IDirect3DDevice9* on = nullptr;
    ASSERT_EQ(clone->GetDevice(&on), D3D_OK);
    EXPECT_EQ(on, other);
    on->Release();
    // Starts as a pointer that is not null, to show that GetTexture succeeds and writes null for
    // the empty parameter.
    IDirect3DBaseTexture9* got = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    ASSERT_EQ(clone->GetTexture("Tex", &got), D3D_OK);
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(near_color(draw(other, clone), 0x0000ff));
    // The order gives each count its meaning: the effect drops its hold on the texture before the
    // test's last reference goes, and the clone lets go of the second device before that is
    // released.
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(effect->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(other->Release(), 0u);
}

TEST_F(EffectClone, AnEffectMadeNotCloneableOrGivenNoDeviceIsNotCloned) {
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(create(device, D3DXFX_NOT_CLONEABLE, &effect), D3D_OK);
    // Starts as a pointer that is not null: a refused clone must also clear the caller's pointer,
    // not leave it as it was.
    ID3DXEffect* clone = reinterpret_cast<ID3DXEffect*>(1);
    EXPECT_EQ(effect->CloneEffect(device, &clone), D3DERR_INVALIDCALL);
    EXPECT_EQ(clone, nullptr);
    EXPECT_EQ(effect->Release(), 0u);
    ASSERT_EQ(create(device, 0, &effect), D3D_OK);
    EXPECT_EQ(effect->CloneEffect(nullptr, &clone), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->CloneEffect(device, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect->Release(), 0u);
}

}  // namespace
