// Render, sampler and texture-stage states: their documented defaults, and the checks of
// Set and Get.
#include "fixture.h"

namespace {

// Runs a table of states against a device on which nothing has been set, so the rows don't depend
// on their order. States that hold floats are compared by their bits: 0x3f800000 is 1.0f and
// 0x42800000 is 64.0f.
TEST_F(D3D9, RenderStatesStartAtTheirDocumentedDefaults) {
    make_device();
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},  // the device has an automatic depth buffer
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ALPHATESTENABLE, FALSE},
        {D3DRS_LASTPIXEL, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_FOGEND, 0x3f800000},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILMASK, 0xffffffff},
        {D3DRS_TEXTUREFACTOR, 0xffffffff},
        {D3DRS_CLIPPING, TRUE},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_POINTSIZE_MAX, 0x42800000},
        {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
        {D3DRS_COLORWRITEENABLE, 0xf},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_POSITIONDEGREE, D3DDEGREE_CUBIC},
        {D3DRS_NORMALDEGREE, D3DDEGREE_LINEAR},
        {D3DRS_SCISSORTESTENABLE, FALSE},
        {D3DRS_ADAPTIVETESS_Z, 0x3f800000},
        {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_BLENDFACTOR, 0xffffffff},
        {D3DRS_WRAP15, 0},
        {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
    };
    for (const Case& c : cases) {
        // The seed matches no expected value in the table, so a call that reports D3D_OK without
        // writing anything still fails the next check.
        DWORD value = 0xdeadbeef;
        EXPECT_EQ(device->GetRenderState(c.state, &value), D3D_OK) << c.state;
        EXPECT_EQ(value, c.value) << c.state;
    }
}

// The counterpart of the first row above: the default of D3DRS_ZENABLE follows from how the device
// was created, not from a fixed constant.
TEST_F(D3D9, DepthTestStartsOffWithoutAnAutomaticDepthBuffer) {
    D3DPRESENT_PARAMETERS p = parameters();
    // Has to be changed before create_device, which takes the parameters as they are then.
    p.EnableAutoDepthStencil = FALSE;
    ASSERT_EQ(create_device(p), D3D_OK);
    DWORD value = 0xdeadbeef;
    EXPECT_EQ(device->GetRenderState(D3DRS_ZENABLE, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DZB_FALSE));
}

// Covers both sides of the limit: states up to 255 store and return a value, and 256 is the first
// to be refused.
TEST_F(D3D9, RenderStatesKeepWhatIsSetUpToState255AndRefuseStatesPastIt) {
    make_device();
    EXPECT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    EXPECT_EQ(device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    DWORD value = 0;
    // Both states are read only after both were set, so a second Set that disturbed the first
    // would show.
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
    device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, static_cast<DWORD>(FALSE));
    // Numbers Direct3D 9 does not name are kept all the same, from 0, up to 255.
    for (DWORD unnamed : {0u, 6u, 10u, 138u, 196u, 210u, 255u}) {
        // Reset to a non-zero value because the check below expects 0. On the first pass value
        // still holds FALSE from the lighting check, which would match even if nothing were
        // written.
        value = 7;
        EXPECT_EQ(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(unnamed), &value), D3D_OK) << unnamed;
        EXPECT_EQ(value, 0u) << unnamed;
        // Adding 1 keeps the stored value apart from the initial 0 even for state 0; state 255
        // gets 256.
        EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(unnamed), 1 + unnamed), D3D_OK) << unnamed;
        EXPECT_EQ(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(unnamed), &value), D3D_OK);
        EXPECT_EQ(value, 1 + unnamed);
    }
    for (DWORD past : {256u, 100000u}) {
        EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(past), 1), D3DERR_INVALIDCALL) << past;
        EXPECT_EQ(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(past), &value), D3DERR_INVALIDCALL);
    }
    // The state itself is valid, so the null pointer is what gets refused.
    EXPECT_EQ(device->GetRenderState(D3DRS_ZENABLE, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(D3D9, SamplerAndStageStatesStartAtTheirDefaults) {
    make_device();
    struct Case {
        // A DWORD, not an index into sixteen: vertex texture samplers are numbered from 257, apart
        // from pixel samplers 0 to 15.
        DWORD sampler;
        D3DSAMPLERSTATETYPE type;
        DWORD value;
    } samplers[] = {
        {0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
        {15, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
        {D3DVERTEXTEXTURESAMPLER0, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
        {3, D3DSAMP_MAGFILTER, D3DTEXF_POINT},
        {3, D3DSAMP_MINFILTER, D3DTEXF_POINT},
        {3, D3DSAMP_MIPFILTER, D3DTEXF_NONE},
        {3, D3DSAMP_MAXANISOTROPY, 1},
        {3, D3DSAMP_BORDERCOLOR, 0},
    };
    for (const auto& c : samplers) {
        DWORD value = 0xdeadbeef;
        EXPECT_EQ(device->GetSamplerState(c.sampler, c.type, &value), D3D_OK);
        EXPECT_EQ(value, c.value) << c.sampler << " " << c.type;
    }
    DWORD value = 0;
    // 16 lies in the gap between the pixel and the vertex samplers, so checking against the
    // highest number alone would let it through.
    EXPECT_EQ(device->GetSamplerState(16, D3DSAMP_ADDRESSU, &value), D3DERR_INVALIDCALL);
    // Sampler 0 is valid; the type is one past D3DSAMP_DMAPOFFSET, which is 13.
    EXPECT_EQ(device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(2, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    device->GetSamplerState(2, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTEXF_LINEAR));

    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));
    // This default differs by stage: it is the stage's own number.
    device->GetTextureStageState(5, D3DTSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, 5u);
    // A stage past the last is the last.
    EXPECT_EQ(device->GetTextureStageState(8, D3DTSS_TEXCOORDINDEX, &value), D3D_OK);
    // Stage 7's default index is 7, so the answer tells which stage was read; value held 5 before
    // the call.
    EXPECT_EQ(value, 7u);
}

}  // namespace
