// The documented defaults of Direct3D 9's render, sampler and texture-stage states.
//
// The render-state table is the one list of valid states: a state it does not name is
// not a Direct3D 9 render state.
#include "state.h"

namespace d3d9 {

namespace {

// Render states hold raw 32-bit words, so float states store the bits of the float, not its
// integer value. Here the exponent field is 127, which gives 2^0 = 1.0.
constexpr DWORD kOne = 0x3f800000;  // 1.0f
// The exponent field is 0x85 = 133, and 133 - 127 = 6 gives 2^6 = 64.
constexpr DWORD kSixtyFour = 0x42800000;  // 64.0f

// One table row. The value is the word as SetRenderState takes it: an enum, a flag, a mask, or the
// bits of a float.
struct RenderStateDefault {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

// Rows whose value is 0 look redundant, because default_render_states clears the array first, but
// they must stay: ValidStates is built from the same rows. Dropping D3DRS_FOGCOLOR, for example,
// would leave its default at 0 yet make render_state_valid refuse it. The order of rows has no
// effect as long as no state appears twice with different values.
constexpr RenderStateDefault kRenderStateDefaults[] = {
    {D3DRS_ZENABLE, D3DZB_FALSE},  // true with an automatic depth buffer, set below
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
    {D3DRS_POINTSIZE_MAX, kSixtyFour},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, 0x0000000f},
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
    {D3DRS_COLORWRITEENABLE1, 0x0000000f},
    {D3DRS_COLORWRITEENABLE2, 0x0000000f},
    {D3DRS_COLORWRITEENABLE3, 0x0000000f},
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

// Turns the table into a lookup by state number, so that a validity check is one array read
// instead of a search.
struct ValidStates {
    bool render[kRenderStateCount] = {};
    constexpr ValidStates() {
        for (const RenderStateDefault& entry : kRenderStateDefaults) render[entry.state] = true;
    }
};
// Built at compile time, so a row whose state number did not fit the array would stop the build
// rather than write past its end.
constexpr ValidStates kValid;

}  // namespace

// The range test must come first, since it guards the array read. D3DRS_BLENDOPALPHA (209) passes
// both tests; 210 is within the array but has no row, so it is refused; 256 is stopped by the
// range test.
bool render_state_valid(DWORD state) { return state < kRenderStateCount && kValid.render[state]; }

// The caller provides room for kRenderStateCount words.
void default_render_states(DWORD* states, bool auto_depth_stencil) {
    // Numbers without a row in the table start at 0; without this pass they would keep whatever
    // the array held.
    for (unsigned i = 0; i < kRenderStateCount; ++i) states[i] = 0;
    for (const RenderStateDefault& entry : kRenderStateDefaults) states[entry.state] = entry.value;
    // Must follow the table pass, whose D3DRS_ZENABLE row would otherwise overwrite this choice
    // with D3DZB_FALSE.
    states[D3DRS_ZENABLE] = auto_depth_stencil ? D3DZB_TRUE : D3DZB_FALSE;
}

// Packs the two separate ranges of sampler numbers into one dense index below kSamplerCount.
// StateBlock::Apply does the reverse, so the two mappings must change together.
int sampler_slot(DWORD sampler) {
    if (sampler < kPixelSamplerCount) return static_cast<int>(sampler);
    // D3DDMAPSAMPLER is 256 and the vertex samplers follow it directly, so 256 becomes slot 16,
    // 257 becomes 17 and 260 becomes 20.
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3)
        return static_cast<int>(kPixelSamplerCount + (sampler - D3DDMAPSAMPLER));
    // Reached by 16 to 255 and by numbers above 260. Callers must test for it before they index
    // with the result.
    return -1;
}

// Sampler states are numbered 1 to 13 without gaps, so a range test is enough; 0 is refused.
bool sampler_state_valid(DWORD type) { return type >= D3DSAMP_ADDRESSU && type <= D3DSAMP_DMAPOFFSET; }

// Takes no slot number, because the defaults are the same whichever sampler the array belongs to.
// The array must have room for kSamplerStateCount words.
void default_sampler_states(DWORD* states) {
    // Also clears element 0, which belongs to no state, as the numbers start at 1.
    for (unsigned i = 0; i < kSamplerStateCount; ++i) states[i] = 0;
    states[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    states[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    states[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    states[D3DSAMP_BORDERCOLOR] = 0;
    states[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    states[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    // With no mip filter, sampling stays on a single level of the texture.
    states[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    states[D3DSAMP_MIPMAPLODBIAS] = 0;
    states[D3DSAMP_MAXMIPLEVEL] = 0;
    states[D3DSAMP_MAXANISOTROPY] = 1;
    states[D3DSAMP_SRGBTEXTURE] = 0;
    states[D3DSAMP_ELEMENTINDEX] = 0;
    states[D3DSAMP_DMAPOFFSET] = 0;
}

// The numbers have gaps, such as 12 to 21 between D3DTSS_TEXCOORDINDEX and D3DTSS_BUMPENVLSCALE,
// so the states are listed by name instead of tested as a range. State blocks use this list too,
// to choose the stage states they hold.
bool texture_stage_state_valid(DWORD type) {
    switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAOP:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_TEXCOORDINDEX:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET:
    case D3DTSS_TEXTURETRANSFORMFLAGS:
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_RESULTARG:
    case D3DTSS_CONSTANT:
        return true;
    default:
        return false;
    }
}

// Takes the stage number because the two operations and the coordinate index depend on it.
void default_texture_stage_states(DWORD stage, DWORD* states) {
    for (unsigned i = 0; i < kTextureStageStateCount; ++i) states[i] = 0;
    // Stage 0 modulates the texture with the diffuse colour; the others start disabled.
    states[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    states[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    states[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    // With D3DTSS_ALPHAARG1 set to the texture, stage 0 takes its alpha from the texture alone,
    // while its colour is a product.
    states[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    states[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    states[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Stage 3, for instance, reads texture coordinate set 3.
    states[D3DTSS_TEXCOORDINDEX] = stage;
    states[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    states[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    states[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    states[D3DTSS_RESULTARG] = D3DTA_CURRENT;
}

}  // namespace d3d9
