// What conformance tests check of a fresh device and of the Direct3D object: every stored
// state's documented default, Set and Get round trips, the answers to indices out of range
// and to NULL out-pointers, the swap chain's and the device surfaces' reference counts,
// and the adapter queries.
#include "fixture.h"

namespace {

// Float-valued states travel through the DWORD interface as raw IEEE 754 bits: an exponent of 127
// shifted left by 23 gives 0x3f800000. A plain integer 1 would be a different, tiny float and
// would not match.
constexpr DWORD kOne = 0x3f800000;  // 1.0f

// Runs in two passes. The first only reads, over all 256 numbers; the second reads each named
// state's default and then overwrites it. The order matters, because the first pass expects a
// device on which nothing has been set.
TEST_F(D3D9, EveryRenderStateStartsAtItsDocumentedDefault) {
    make_device();
    // A state missing from this table is expected to read 0, so a new entry is needed only where
    // the default should be spelled out or the round trip below should cover the state.
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } defaults[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_LASTPIXEL, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAREF, 0},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_DITHERENABLE, FALSE},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_FOGCOLOR, 0},
        {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
        {D3DRS_FOGSTART, 0},
        {D3DRS_FOGEND, kOne},
        {D3DRS_FOGDENSITY, kOne},
        {D3DRS_RANGEFOGENABLE, FALSE},
        {D3DRS_STENCILENABLE, FALSE},
        {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILREF, 0},
        {D3DRS_STENCILMASK, 0xffffffff},
        {D3DRS_STENCILWRITEMASK, 0xffffffff},
        {D3DRS_TEXTUREFACTOR, 0xffffffff},
        {D3DRS_WRAP0, 0},
        {D3DRS_WRAP1, 0},
        {D3DRS_WRAP2, 0},
        {D3DRS_WRAP3, 0},
        {D3DRS_WRAP4, 0},
        {D3DRS_WRAP5, 0},
        {D3DRS_WRAP6, 0},
        {D3DRS_WRAP7, 0},
        {D3DRS_CLIPPING, TRUE},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_AMBIENT, 0},
        {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_LOCALVIEWER, TRUE},
        {D3DRS_NORMALIZENORMALS, FALSE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
        {D3DRS_CLIPPLANEENABLE, 0},
        {D3DRS_POINTSIZE, kOne},
        {D3DRS_POINTSIZE_MIN, kOne},
        {D3DRS_POINTSPRITEENABLE, FALSE},
        {D3DRS_POINTSCALEENABLE, FALSE},
        {D3DRS_POINTSCALE_A, kOne},
        {D3DRS_POINTSCALE_B, 0},
        {D3DRS_POINTSCALE_C, 0},
        {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
        {D3DRS_MULTISAMPLEMASK, 0xffffffff},
        {D3DRS_PATCHEDGESTYLE, D3DPATCHEDGE_DISCRETE},
        {D3DRS_DEBUGMONITORTOKEN, D3DDMT_ENABLE},
        {D3DRS_POINTSIZE_MAX, 0x42800000},  // 64.0f, MaxPointSize
        {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
        {D3DRS_COLORWRITEENABLE, 0xf},
        {D3DRS_TWEENFACTOR, 0},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_POSITIONDEGREE, D3DDEGREE_CUBIC},
        {D3DRS_NORMALDEGREE, D3DDEGREE_LINEAR},
        {D3DRS_SCISSORTESTENABLE, FALSE},
        {D3DRS_SLOPESCALEDEPTHBIAS, 0},
        {D3DRS_ANTIALIASEDLINEENABLE, FALSE},
        {D3DRS_MINTESSELLATIONLEVEL, kOne},
        {D3DRS_MAXTESSELLATIONLEVEL, kOne},
        {D3DRS_ADAPTIVETESS_X, 0},
        {D3DRS_ADAPTIVETESS_Y, 0},
        {D3DRS_ADAPTIVETESS_Z, kOne},
        {D3DRS_ADAPTIVETESS_W, 0},
        {D3DRS_ENABLEADAPTIVETESSELLATION, FALSE},
        {D3DRS_TWOSIDEDSTENCILMODE, FALSE},
        {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
        {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
        {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_COLORWRITEENABLE1, 0xf},
        {D3DRS_COLORWRITEENABLE2, 0xf},
        {D3DRS_COLORWRITEENABLE3, 0xf},
        {D3DRS_BLENDFACTOR, 0xffffffff},
        {D3DRS_SRGBWRITEENABLE, 0},
        {D3DRS_DEPTHBIAS, 0},
        {D3DRS_WRAP8, 0},
        {D3DRS_WRAP9, 0},
        {D3DRS_WRAP10, 0},
        {D3DRS_WRAP11, 0},
        {D3DRS_WRAP12, 0},
        {D3DRS_WRAP13, 0},
        {D3DRS_WRAP14, 0},
        {D3DRS_WRAP15, 0},
        {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
        {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
        {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
        {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
    };
    // Every number up to 255 is a state the device keeps; those the table does not name
    // start at 0.
    for (DWORD state = 0; state < 256; ++state) {
        // The enumeration has gaps, and its first name, D3DRS_ZENABLE, is 7. Numbers 0 to 6, for
        // example, match no entry, stay unnamed and must read 0.
        bool named = false;
        for (const auto& d : defaults) named |= d.state == state;
        // None of the expected defaults equals this marker, so a Get that returns D3D_OK without
        // writing its result fails the comparison. The later loops use the same marker for the
        // same reason.
        DWORD value = 0xdeadbeef;
        EXPECT_EQ(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &value), D3D_OK) << state;
        // Named states are left to the second loop, which knows their expected value. Here only
        // their return code counts.
        if (!named) {
            EXPECT_EQ(value, 0u) << state;
        }
    }
    // Each default is read just before that state is set, after all the entries above it have been
    // changed. A Set that spilled into a later entry's state would therefore show up as a wrong
    // default there.
    for (const auto& d : defaults) {
        DWORD value = 0xdeadbeef;
        EXPECT_EQ(device->GetRenderState(d.state, &value), D3D_OK) << d.state;
        EXPECT_EQ(value, d.value) << d.state;
        // Each keeps any value set, unchecked, as the runtime does.
        EXPECT_EQ(device->SetRenderState(d.state, 0x12345670u + d.state), D3D_OK);
        // The value written depends on the state number, such as 0x12345677 for D3DRS_ZENABLE (7),
        // so two states sharing one slot cannot pass as correct. The variable still holds the
        // default here, so a Get that wrote nothing fails too.
        EXPECT_EQ(device->GetRenderState(d.state, &value), D3D_OK);
        EXPECT_EQ(value, 0x12345670u + d.state) << d.state;
    }
}

// Samplers and texture stages follow the same pattern: read the default, set a value derived from
// the type number, read it back. What differs is that a stage's defaults depend on which stage it
// is, while a sampler's do not.
TEST_F(D3D9, EverySamplerAndStageStateStartsAtItsDefaultAndKeepsWhatIsSet) {
    make_device();
    const struct {
        D3DSAMPLERSTATETYPE type;
        DWORD value;
    } samplers[] = {
        {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
        {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
        {D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
        {D3DSAMP_BORDERCOLOR, 0},
        {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
        {D3DSAMP_MINFILTER, D3DTEXF_POINT},
        {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
        {D3DSAMP_MIPMAPLODBIAS, 0},
        {D3DSAMP_MAXMIPLEVEL, 0},
        {D3DSAMP_MAXANISOTROPY, 1},
        {D3DSAMP_SRGBTEXTURE, 0},
        {D3DSAMP_ELEMENTINDEX, 0},
        {D3DSAMP_DMAPOFFSET, 0},
    };
    // Covers both ends of each valid range: 0 and 15 for the pixel samplers, 256 for the
    // displacement map sampler, and 257 and 260 for the vertex texture samplers. The numbers 16 to
    // 255 in between are not samplers. The casts give the list a single element type.
    for (DWORD sampler : {0u, 15u, static_cast<DWORD>(D3DDMAPSAMPLER), static_cast<DWORD>(D3DVERTEXTEXTURESAMPLER0),
                          static_cast<DWORD>(D3DVERTEXTEXTURESAMPLER3)}) {
        // Every sampler receives the same values, so storage shared between two of them shows as a
        // wrong default on the later one: sampler 15 would read 101 for D3DSAMP_ADDRESSU instead
        // of D3DTADDRESS_WRAP.
        for (const auto& d : samplers) {
            DWORD value = 0xdeadbeef;
            EXPECT_EQ(device->GetSamplerState(sampler, d.type, &value), D3D_OK) << sampler << " " << d.type;
            EXPECT_EQ(value, d.value) << sampler << " " << d.type;
            // D3DSAMP_ADDRESSU is 1 and so gets 101, which is no addressing mode. The call must
            // still succeed, since the value is to be stored without a check of its meaning.
            EXPECT_EQ(device->SetSamplerState(sampler, d.type, 100 + d.type), D3D_OK);
            // The return code is not looked at here; the comparison below is enough, because the
            // variable still holds the default until this call replaces it.
            device->GetSamplerState(sampler, d.type, &value);
            EXPECT_EQ(value, 100u + d.type);
        }
    }
    // Stage 0 is the only one that starts active, 1 is the first of the disabled ones, and 7 is
    // the last of the eight.
    for (DWORD stage : {0u, 1u, 7u}) {
        // Built anew for each stage because three defaults depend on it: the two operations and
        // the texture coordinate index. Stage 7, for example, expects both operations disabled and
        // coordinate set 7.
        const struct {
            D3DTEXTURESTAGESTATETYPE type;
            DWORD value;
        } stages[] = {
            {D3DTSS_COLOROP, stage == 0 ? static_cast<DWORD>(D3DTOP_MODULATE) : static_cast<DWORD>(D3DTOP_DISABLE)},
            {D3DTSS_COLORARG1, D3DTA_TEXTURE},
            {D3DTSS_COLORARG2, D3DTA_CURRENT},
            {D3DTSS_ALPHAOP, stage == 0 ? static_cast<DWORD>(D3DTOP_SELECTARG1) : static_cast<DWORD>(D3DTOP_DISABLE)},
            {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
            {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
            {D3DTSS_BUMPENVMAT00, 0},
            {D3DTSS_BUMPENVMAT01, 0},
            {D3DTSS_BUMPENVMAT10, 0},
            {D3DTSS_BUMPENVMAT11, 0},
            {D3DTSS_TEXCOORDINDEX, stage},
            {D3DTSS_BUMPENVLSCALE, 0},
            {D3DTSS_BUMPENVLOFFSET, 0},
            {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
            {D3DTSS_COLORARG0, D3DTA_CURRENT},
            {D3DTSS_ALPHAARG0, D3DTA_CURRENT},
            {D3DTSS_RESULTARG, D3DTA_CURRENT},
            {D3DTSS_CONSTANT, 0},
        };
        for (const auto& d : stages) {
            DWORD value = 0xdeadbeef;
            EXPECT_EQ(device->GetTextureStageState(stage, d.type, &value), D3D_OK) << stage << " " << d.type;
            EXPECT_EQ(value, d.value) << stage << " " << d.type;
            // The offset 200 keeps these values apart from the defaults: D3DTSS_COLOROP is 1 and
            // gets 201, D3DTSS_CONSTANT is 32 and gets 232.
            EXPECT_EQ(device->SetTextureStageState(stage, d.type, 200 + d.type), D3D_OK);
            device->GetTextureStageState(stage, d.type, &value);
            EXPECT_EQ(value, 200u + d.type);
        }
    }
}

// Beside the calls that must fail, the last valid index of both float constant files is tried as
// well, so that a limit set too low is caught along with one set too high.
TEST_F(D3D9, IndicesOutOfRangeAndNullOutPointersAreInvalidCalls) {
    make_device();
    DWORD value = 0;
    D3DLIGHT9 light = {};
    BOOL enabled = FALSE;
    float plane[4] = {};
    float constants[4] = {};
    // The calls run while this array is being initialised, in the order listed, and the loop below
    // only compares stored results. The two light entries rely on no earlier line having set or
    // enabled light 0.
    const struct {
        const char* call;
        HRESULT result;
    } cases[] = {
        {"GetSamplerState(16)", device->GetSamplerState(16, D3DSAMP_ADDRESSU, &value)},
        {"GetSamplerState(after the vertex samplers)",
         device->GetSamplerState(D3DVERTEXTEXTURESAMPLER3 + 1, D3DSAMP_ADDRESSU, &value)},
        {"GetSamplerState(NULL)", device->GetSamplerState(0, D3DSAMP_ADDRESSU, nullptr)},
        {"GetTextureStageState(NULL)", device->GetTextureStageState(0, D3DTSS_COLOROP, nullptr)},
        {"GetLight(never set)", device->GetLight(0, &light)},
        {"GetLightEnable(never set)", device->GetLightEnable(0, &enabled)},
        {"GetClipPlane(6)", device->GetClipPlane(6, plane)},
        {"GetClipPlane(NULL)", device->GetClipPlane(0, nullptr)},
        {"SetClipPlane(6)", device->SetClipPlane(6, plane)},
        {"GetViewport(NULL)", device->GetViewport(nullptr)},
        {"GetScissorRect(NULL)", device->GetScissorRect(nullptr)},
        {"GetMaterial(NULL)", device->GetMaterial(nullptr)},
        {"GetTransform(NULL)", device->GetTransform(D3DTS_WORLD, nullptr)},
        {"GetFVF(NULL)", device->GetFVF(nullptr)},
        {"GetVertexShaderConstantF(256)", device->GetVertexShaderConstantF(256, constants, 1)},
        {"GetPixelShaderConstantF(224)", device->GetPixelShaderConstantF(224, constants, 1)},
        {"GetVertexShaderConstantB(16)", device->GetVertexShaderConstantB(16, &enabled, 1)},
        {"GetStreamSource(16)", device->GetStreamSource(16, nullptr, nullptr, nullptr)},
        {"GetRasterStatus(1)", device->GetRasterStatus(1, nullptr)},
        {"GetRasterStatus(NULL)", device->GetRasterStatus(0, nullptr)},
        {"GetBackBuffer(0, 1)", device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, nullptr)},
        {"GetSwapChain(NULL)", device->GetSwapChain(0, nullptr)},
        {"GetDisplayMode(1)", device->GetDisplayMode(1, nullptr)},
    };
    // The stored call text names the entry that failed, since the line number would be the same
    // for all of them.
    for (const auto& c : cases) EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.call;
    // Register 255 plus a count of 1 ends exactly at the 256 vertex constants, while the table's
    // start at 256 lies just past them. One register is four floats, which is the size of the
    // buffer.
    EXPECT_EQ(device->GetVertexShaderConstantF(255, constants, 1), D3D_OK);
    // The pixel constants end at 224, so 223 is the last register that can be read.
    EXPECT_EQ(device->GetPixelShaderConstantF(223, constants, 1), D3D_OK);
    D3DRASTER_STATUS raster = {};
    EXPECT_EQ(device->GetRasterStatus(0, &raster), D3D_OK);
    // A non-null starting value lets the test tell a cleared pointer from an untouched one. It is
    // never dereferenced.
    IDirect3DSwapChain9* chain = reinterpret_cast<IDirect3DSwapChain9*>(1);
    // The only swap chain has index 0, so 1 is the first index out of range. The failing call must
    // also write NULL, so that a caller who ignores the error holds no stray pointer.
    EXPECT_EQ(device->GetSwapChain(1, &chain), D3DERR_INVALIDCALL);
    EXPECT_EQ(chain, nullptr);
}

// Where an output variable is preset below, it is to a value other than the expected one, so the
// expected value has to come from the device.
TEST_F(D3D9, AFreshDeviceHasTheDocumentedBindingsAndFixedFunctionState) {
    make_device();
    D3DMATRIX world = {};
    // World matrices occupy 256 transform slots starting at 256, so index 255 is transform 511,
    // the last one. Two diagonal elements and one off the diagonal stand in for a full identity
    // check.
    EXPECT_EQ(device->GetTransform(D3DTS_WORLDMATRIX(255), &world), D3D_OK);
    EXPECT_EQ(world._11, 1.0f);
    EXPECT_EQ(world._44, 1.0f);
    EXPECT_EQ(world._12, 0.0f);
    D3DMATERIAL9 material = {};
    // The default power is 0, which a zeroed structure would already hold; 7 makes the check
    // depend on the call writing the field.
    material.Power = 7.0f;
    EXPECT_EQ(device->GetMaterial(&material), D3D_OK);
    EXPECT_EQ(material.Power, 0.0f);
    D3DVIEWPORT9 viewport = {};
    EXPECT_EQ(device->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, static_cast<DWORD>(kWidth));
    EXPECT_EQ(viewport.Height, static_cast<DWORD>(kHeight));
    EXPECT_EQ(viewport.MaxZ, 1.0f);
    RECT scissor = {};
    EXPECT_EQ(device->GetScissorRect(&scissor), D3D_OK);
    EXPECT_EQ(scissor.right, kWidth);
    EXPECT_EQ(scissor.bottom, kHeight);
    // The expected 0 means that no fixed vertex format is set, so the variable has to start at
    // something else.
    DWORD fvf = 1;
    EXPECT_EQ(device->GetFVF(&fvf), D3D_OK);
    EXPECT_EQ(fvf, 0u);
    // A frequency of 1 is the ordinary, non-instanced setting, and a stream that was never bound
    // must report it too.
    UINT frequency = 0;
    EXPECT_EQ(device->GetStreamSourceFreq(3, &frequency), D3D_OK);
    EXPECT_EQ(frequency, 1u);
    // Nothing is bound, so the call must succeed and overwrite this placeholder with NULL. No
    // reference is handed out, and there is nothing to release.
    IDirect3DBaseTexture9* texture = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    EXPECT_EQ(device->GetTexture(D3DVERTEXTEXTURESAMPLER2, &texture), D3D_OK);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(device->GetNPatchMode(), 0.0f);
    // Enabling a light never set makes it the default light: white, directional, down +z.
    EXPECT_EQ(device->LightEnable(2, TRUE), D3D_OK);
    // LightEnable alone must have created the entry for index 2. Without it this GetLight would
    // fail, as it does for a light never set.
    D3DLIGHT9 light = {};
    EXPECT_EQ(device->GetLight(2, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(light.Direction.z, 1.0f);
    BOOL enabled = FALSE;
    EXPECT_EQ(device->GetLightEnable(2, &enabled), D3D_OK);
    // Compared with FALSE and not with TRUE because any nonzero BOOL means enabled.
    EXPECT_NE(enabled, FALSE);
}

// First checks the bookkeeping of sparse light indices, then renders a quad to see that a light
// with a high index really takes part in lighting.
TEST_F(D3D9, LightsMayHaveAnyIndexAndTheFirstEightEnabledLight) {
    make_device();
    D3DLIGHT9 red = {};
    red.Type = D3DLIGHT_DIRECTIONAL;
    red.Diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    red.Direction = {0.0f, 0.0f, 1.0f};
    // An assertion, because both the queries and the rendering below depend on this light being
    // stored.
    ASSERT_EQ(device->SetLight(1000, &red), D3D_OK);
    D3DLIGHT9 got = {};
    EXPECT_EQ(device->GetLight(1000, &got), D3D_OK);
    EXPECT_EQ(got.Diffuse.r, 1.0f);
    // Setting index 1000 creates that one entry and does not make its neighbours valid.
    EXPECT_EQ(device->GetLight(1001, &got), D3DERR_INVALIDCALL);
    // Starts as TRUE so that the expected FALSE must be written by the call: SetLight defines a
    // light but does not switch it on.
    BOOL enabled = TRUE;
    EXPECT_EQ(device->GetLightEnable(1000, &enabled), D3D_OK);
    EXPECT_EQ(enabled, FALSE);
    // More lights on than MaxActiveLights is no error.
    for (DWORD i = 0; i < 12; ++i) EXPECT_EQ(device->LightEnable(50 + i, TRUE), D3D_OK) << i;
    // Lights 50 to 61 were never set, so enabling them made them white default lights. Left on,
    // they would spoil both the black and the red result below.
    for (DWORD i = 0; i < 12; ++i) EXPECT_EQ(device->LightEnable(50 + i, FALSE), D3D_OK) << i;

    // A lit quad facing the light: red from the light at index 1000 alone.
    struct Vertex {
        // Position then normal, the order that D3DFVF_XYZ with D3DFVF_NORMAL prescribes. The
        // transforms are still identity, so x and y from -1 to 1 fill the viewport, and depth 0.5
        // passes against the cleared 1.0. The normal (0, 0, -1) is exactly opposite to the light's
        // direction (0, 0, 1), which gives a diffuse factor of 1.
        float x, y, z, nx, ny, nz;
    } quad[] = {{-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}};
    // White diffuse passes the light's colour through unchanged, and the other colours stay zero
    // and add nothing. The vertices carry no colour, so the diffuse term comes from this material.
    D3DMATERIAL9 material = {};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    device->SetMaterial(&material);
    // With culling off, the winding of the strip does not matter.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    // Clears colour and depth on every call, so each result stands alone and the function can be
    // called repeatedly. It returns the pixel at the centre, which the quad covers.
    auto draw = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
        device->EndScene();
        return pixel(read_back(), kWidth / 2, kHeight / 2);
    };
    // Light 1000 is defined but still off, and the ambient state is 0 by default, so a lit quad
    // comes out black.
    EXPECT_EQ(draw(), 0u);
    ASSERT_EQ(device->LightEnable(1000, TRUE), D3D_OK);
    // Red light (1, 0, 0) times white material times a factor of 1 gives 0xff0000, with a
    // tolerance for rounding. The second draw runs only when the check fails, to print the colour
    // found.
    EXPECT_TRUE(near_color(draw(), 0xff0000)) << std::hex << draw();
}

// Follows two counts at once: each object's own, read from what AddRef and Release return, and the
// device's, which rises by one while the caller holds an object and must fall back to its starting
// value at the end.
TEST_F(D3D9, TheSwapChainAndTheDeviceSurfacesCountTheirOwnReferencesAndHoldTheDevice) {
    make_device();
    // COM offers no way to read a count directly. A paired AddRef and Release leaves it unchanged,
    // and the Release returns it.
    auto device_count = [&] {
        device->AddRef();
        return device->Release();
    };
    // Later device counts are compared with this baseline, so the test does not depend on how many
    // references exist at the start.
    const ULONG alone = device_count();
    EXPECT_EQ(device->GetNumberOfSwapChains(), 1u);
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(device->GetSwapChain(0, &chain), D3D_OK);
    EXPECT_EQ(device_count(), alone + 1);
    EXPECT_EQ(chain->AddRef(), 2u);
    EXPECT_EQ(chain->Release(), 1u);
    IDirect3DSurface9* from_chain = nullptr;
    IDirect3DSurface9* from_device = nullptr;
    ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &from_chain), D3D_OK);
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &from_device), D3D_OK);
    // Both routes must give the same surface object. Its own count is then 2, but it holds the
    // device only once, which is why the next check expects two more than the baseline and not
    // three.
    EXPECT_EQ(from_chain, from_device);
    EXPECT_EQ(device_count(), alone + 2);  // the swap chain, and the back buffer once
    D3DPRESENT_PARAMETERS presented = {};
    EXPECT_EQ(chain->GetPresentParameters(&presented), D3D_OK);
    EXPECT_EQ(presented.BackBufferWidth, static_cast<UINT>(kWidth));
    EXPECT_EQ(presented.BackBufferFormat, D3DFMT_X8R8G8B8);
    D3DRASTER_STATUS raster = {};
    EXPECT_EQ(chain->GetRasterStatus(&raster), D3D_OK);
    D3DDISPLAYMODE mode = {};
    EXPECT_EQ(chain->GetDisplayMode(&mode), D3D_OK);
    IDirect3DDevice9* owner = nullptr;
    EXPECT_EQ(chain->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    // GetDevice added a reference for the caller. Without this release the final comparison with
    // the baseline would be off by one.
    owner->Release();
    EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
    // Two pointers to one surface mean two releases, from 2 to 1 and from 1 to 0. Only the last
    // one gives the device reference back.
    EXPECT_EQ(from_chain->Release(), 1u);
    EXPECT_EQ(from_device->Release(), 0u);
    EXPECT_EQ(chain->Release(), 0u);
    EXPECT_EQ(device_count(), alone);

    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    // The depth surface follows the same rule as the back buffer: the first reference given out
    // holds the device once.
    EXPECT_EQ(device_count(), alone + 1);
    EXPECT_EQ(depth->Release(), 0u);
    // Without one, the call says so and hands back nothing.
    ASSERT_EQ(device->SetDepthStencilSurface(nullptr), D3D_OK);
    // Not a real surface, just a non-null marker that the failing call must replace with NULL.
    depth = reinterpret_cast<IDirect3DSurface9*>(1);
    EXPECT_EQ(device->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
    EXPECT_EQ(depth, nullptr);
    // Confirms that the failed query took no device reference.
    EXPECT_EQ(device_count(), alone);
}

TEST_F(D3D9, TheDeviceWideQueriesAnswerAsOnAnAdapterThatIsNotLost) {
    make_device();
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    const UINT memory = device->GetAvailableTextureMem();
    EXPECT_GT(memory, 0u);
    // One megabyte is 1 << 20, or 1048576 bytes, so a rounded amount leaves no remainder.
    EXPECT_EQ(memory % (1u << 20), 0u);  // rounded to a megabyte
    EXPECT_EQ(device->EvictManagedResources(), D3D_OK);
}

// Works on the Direct3D object alone and creates no device. Two kinds of refusal are kept apart:
// an adapter or mode index out of range is an invalid call, while an unsupported format is not
// available.
TEST_F(D3D9, TheAdapterQueriesAnswerForTheOneAdapterAndItsDisplayFormats) {
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    // Kept because it also serves below as the first mode index out of range: with three modes, 0
    // to 2 are valid and 3 must fail.
    const UINT modes = d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
    EXPECT_GE(modes, 1u);
    EXPECT_EQ(d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_A8R8G8B8), 0u);  // no display format
    // The method returns a count and not an HRESULT, so a bad adapter can only be reported as zero
    // modes.
    EXPECT_EQ(d3d->GetAdapterModeCount(1, D3DFMT_X8R8G8B8), 0u);
    D3DDISPLAYMODE mode = {};
    EXPECT_EQ(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, 0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_GT(mode.Width, 0u);
    EXPECT_EQ(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, modes, &mode), D3DERR_INVALIDCALL);
    // Index 0 would be valid for a display format, so the error here is about the format and
    // differs from the one for an index past the end.
    EXPECT_EQ(d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_A8R8G8B8, 0, &mode), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->EnumAdapterModes(1, D3DFMT_X8R8G8B8, 0, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, nullptr), D3DERR_INVALIDCALL);

    // The adapter format must be a display format, which rules out one with alpha, although the
    // back buffer may have alpha. An unknown back buffer format is accepted in a window, where it
    // stands for the current display format. A depth format cannot serve as a back buffer.
    const struct {
        D3DFORMAT adapter, back_buffer;
        BOOL windowed;
        HRESULT result;
    } types[] = {
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE, D3D_OK},
        {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE, D3D_OK},
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, D3D_OK},
        {D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN, TRUE, D3D_OK},
        {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, TRUE, D3DERR_NOTAVAILABLE},
        {D3DFMT_X8R8G8B8, D3DFMT_D24S8, TRUE, D3DERR_NOTAVAILABLE},
    };
    for (const auto& t : types)
        EXPECT_EQ(d3d->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, t.adapter, t.back_buffer, t.windowed),
                  t.result)
            << t.adapter << " " << t.back_buffer << " " << t.windowed;
    EXPECT_EQ(d3d->CheckDeviceType(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3DERR_INVALIDCALL);

    // Two conditions are tested separately: the second format must be a depth format, and the
    // first must be one that can be a render target, which compressed DXT1 is not.
    const struct {
        D3DFORMAT target, depth;
        HRESULT result;
    } matches[] = {
        {D3DFMT_X8R8G8B8, D3DFMT_D24S8, D3D_OK},
        {D3DFMT_A8R8G8B8, D3DFMT_D16, D3D_OK},
        {D3DFMT_A16B16G16R16F, D3DFMT_D24X8, D3D_OK},  // any target the device draws into
        {D3DFMT_R32F, D3DFMT_D24S8, D3D_OK},
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DERR_NOTAVAILABLE},
        {D3DFMT_DXT1, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
    };
    for (const auto& m : matches)
        EXPECT_EQ(d3d->CheckDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, m.target, m.depth),
                  m.result)
            << m.target << " " << m.depth;

    // Conversion to the display format is accepted from the same format and from its variant with
    // alpha, but not from a compressed one. The last call has a valid format pair, so its error
    // comes from the adapter index alone.
    EXPECT_EQ(d3d->CheckDeviceFormatConversion(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormatConversion(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormatConversion(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_DXT1, D3DFMT_X8R8G8B8),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceFormatConversion(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8),
              D3DERR_INVALIDCALL);
}

}  // namespace
