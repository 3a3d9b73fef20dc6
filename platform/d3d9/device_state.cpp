// The device's Set*/Get* pairs for render, sampler and texture-stage states, the viewport
// and scissor rectangle, and the fixed-function state (transforms, material, lights).
//
// A Set stores into the shadow state and marks the group of GL state it feeds; nothing
// here calls OpenGL.
#include "device.h"
#include "state_block.h"

#include <cstring>

namespace d3d9 {

namespace {

// Turns a transform state into an index into transforms_, or -1 for a state that has no slot.
// View, projection and the texture matrices keep their own numbers, which all lie below 24; the
// 256 world matrices follow them.
int transform_slot(D3DTRANSFORMSTATETYPE state) {
    if (state == D3DTS_VIEW || state == D3DTS_PROJECTION ||
        (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7))
        return static_cast<int>(state);
    // D3DTS_WORLD is 256 and lands in slot 24, world matrix 5 (261) in slot 29, and the last one
    // (511) in slot 279, so transforms_ needs at least 280 entries.
    if (state >= 256 && state < 512) return 24 + static_cast<int>(state - 256);
    return -1;
}

// Computes a times b, rows of a by columns of b.
void multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out) {
    // The product is built in a local because out may be one of the inputs, as in
    // MultiplyTransform. Writing straight to out would overwrite elements of b that later sums
    // still read.
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    *out = r;
}

}  // namespace

// Gives the groups of GL state to be marked when a render state changes. A state may feed more
// than one group, and the result is then the union of their bits.
unsigned Device::dirty_bits_of(D3DRENDERSTATETYPE state) {
    switch (state) {
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC:
        return kDirtyDepth;
    case D3DRS_CULLMODE:
        return kDirtyCull;
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA:
    case D3DRS_BLENDFACTOR:
        return kDirtyBlend;
    // The four write masks share one bit, so a change to any of them marks the masks of all render
    // targets together.
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_COLORWRITEENABLE1:
    case D3DRS_COLORWRITEENABLE2:
    case D3DRS_COLORWRITEENABLE3:
        return kDirtyColorMask;
    case D3DRS_FILLMODE:
        return kDirtyFill;
    // Shares its bit with SetScissorRect, so whoever handles it has to look at both the switch and
    // the rectangle.
    case D3DRS_SCISSORTESTENABLE:
        return kDirtyScissor;
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TWOSIDEDSTENCILMODE:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
    case D3DRS_CCW_STENCILFUNC:
        return kDirtyStencil;
    case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS:
        return kDirtyDepthBias;
    // The shade mode marks the program and not a parameter, so switching between flat and Gouraud
    // shading may call for another program.
    case D3DRS_SHADEMODE:
        return kDirtyProgram;
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSIZE_MAX:
    case D3DRS_POINTSCALEENABLE:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C:
        return kDirtyParameters;
    case D3DRS_CLIPPLANEENABLE:  // a vertex shader writes clip distances only when planes are on
    case D3DRS_POINTSPRITEENABLE:  // and a pixel shader reads sprite coordinates only for sprites
        return kDirtyParameters | kDirtyProgram;
    // Turning the test on or off marks the program as well, while the compare function and
    // reference below mark only the parameters.
    case D3DRS_ALPHATESTENABLE:
        return kDirtyParameters | kDirtyProgram;
    case D3DRS_ALPHAFUNC:
    case D3DRS_ALPHAREF:
        return kDirtyParameters;
    // What shapes the fixed-function programs …
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_SPECULARENABLE:
    case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_INDEXEDVERTEXBLENDENABLE:
        return kDirtyProgram;
    case D3DRS_VERTEXBLEND:  // and the blended matrices are filled in only while it is on
        return kDirtyProgram | kDirtyFixed;
    // … and the values they read.
    case D3DRS_AMBIENT:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_TEXTUREFACTOR:
        return kDirtyFixed;
    // A state that is not listed has no GL state to refresh from here. It is still stored by
    // SetRenderState and can be read back, so 0 does not mean an error.
    default:
        return 0;
    }
}

// The pattern of most Set calls here: while recording_ is set the value goes to the state block
// and the device keeps its own; otherwise it is stored and its dirty bits are added.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
    journal::Call call("IDirect3DDevice9::SetRenderState");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(static_cast<unsigned>(State)).arg(Value);
    D3D9_INJECT(call, "IDirect3DDevice9::SetRenderState");
    // Checked before the recording branch, so the block gets no index past render_states_ either.
    if (State >= kRenderStateCount) return call.ret(D3DERR_INVALIDCALL);
    if (recording_) {
        recording_->record_render_state(State, Value);
        return call.ret(D3D_OK);
    }
    // Games often set the same value again; leaving early keeps the group from being marked and
    // applied for nothing.
    if (render_states_[State] == Value) return call.ret(D3D_OK);
    render_states_[State] = Value;
    dirty_ |= dirty_bits_of(State);
    return call.ret(D3D_OK);
}

// Reads the device's own value, even between BeginStateBlock and EndStateBlock. A value set during
// recording is therefore not what this returns.
HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) {
    journal::Call call("IDirect3DDevice9::GetRenderState");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(static_cast<unsigned>(State));
    D3D9_INJECT(call, "IDirect3DDevice9::GetRenderState");
    if (!pValue || State >= kRenderStateCount) return call.ret(D3DERR_INVALIDCALL);
    *pValue = render_states_[State];
    return call.ret(D3D_OK);
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) {
    journal::Call call("IDirect3DDevice9::SetSamplerState");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Sampler).arg(static_cast<unsigned>(Type)).arg(Value);
    D3D9_INJECT(call, "IDirect3DDevice9::SetSamplerState");
    int slot = sampler_slot(Sampler);
    // A negative slot means that the sampler number has no place in sampler_states_. Both tests
    // have to come before the recording branch, which casts slot to unsigned.
    if (slot < 0 || !sampler_state_valid(Type)) return call.ret(D3DERR_INVALIDCALL);
    if (recording_) {
        recording_->record_sampler_state(static_cast<unsigned>(slot), Type, Value);
        return call.ret(D3D_OK);
    }
    DWORD& stored = sampler_states_[slot][Type];
    if (stored == Value) return call.ret(D3D_OK);
    stored = Value;
    // Samplers are marked one by one, not through dirty_: slot 3 sets bit 3, value 8. This needs
    // the slots to fit in the bits of an unsigned.
    dirty_samplers_ |= 1u << slot;
    return call.ret(D3D_OK);
}

HRESULT Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) {
    journal::Call call("IDirect3DDevice9::GetSamplerState");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Sampler).arg(static_cast<unsigned>(Type));
    D3D9_INJECT(call, "IDirect3DDevice9::GetSamplerState");
    int slot = sampler_slot(Sampler);
    // Tests the same limits as SetSamplerState, because Type and slot index the table directly
    // below.
    if (!pValue || slot < 0 || !sampler_state_valid(Type)) return call.ret(D3DERR_INVALIDCALL);
    *pValue = sampler_states_[slot][Type];
    return call.ret(D3D_OK);
}

HRESULT Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) {
    journal::Call call("IDirect3DDevice9::SetTextureStageState");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Stage).arg(static_cast<unsigned>(Type)).arg(Value);
    D3D9_INJECT(call, "IDirect3DDevice9::SetTextureStageState");
    // Stage and type are brought into range and not refused, so this call has no
    // D3DERR_INVALIDCALL of its own. It happens before recording, so the block stores the adjusted
    // indices.
    Stage = clamp_stage(Stage);
    Type = static_cast<D3DTEXTURESTAGESTATETYPE>(clamp_stage_type(Type));
    if (recording_) {
        recording_->record_texture_stage_state(Stage, Type, Value);
        return call.ret(D3D_OK);
    }
    if (texture_stage_states_[Stage][Type] == Value) return call.ret(D3D_OK);
    texture_stage_states_[Stage][Type] = Value;
    // The stage constant is only a value to be read, so it marks kDirtyFixed. Any other type may
    // change what the stages compute and marks the program; the bump and transform types add the
    // parameters to that below.
    dirty_ |= Type == D3DTSS_CONSTANT ? kDirtyFixed : kDirtyProgram;
    // What ps_1_x texture instructions read of a stage is in the parameter block.
    if ((Type >= D3DTSS_BUMPENVMAT00 && Type <= D3DTSS_BUMPENVMAT11) || Type == D3DTSS_BUMPENVLSCALE ||
        Type == D3DTSS_BUMPENVLOFFSET || Type == D3DTSS_TEXTURETRANSFORMFLAGS)
        dirty_ |= kDirtyParameters;
    return call.ret(D3D_OK);
}

// Uses the same two adjustments as SetTextureStageState, so reading with some out-of-range stage
// or type finds the entry that a Set with the same arguments wrote.
HRESULT Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) {
    journal::Call call("IDirect3DDevice9::GetTextureStageState");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Stage).arg(static_cast<unsigned>(Type));
    D3D9_INJECT(call, "IDirect3DDevice9::GetTextureStageState");
    if (!pValue) return call.ret(D3DERR_INVALIDCALL);
    *pValue = texture_stage_states_[clamp_stage(Stage)][clamp_stage_type(Type)];
    return call.ret(D3D_OK);
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* pViewport) {
    journal::Call call("IDirect3DDevice9::SetViewport");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    // The arguments are journaled before the null check, so the pointer has to be tested here as
    // well.
    if (pViewport) {
        call.arg(pViewport->X).arg(pViewport->Y).arg(pViewport->Width).arg(pViewport->Height);
        call.arg(pViewport->MinZ).arg(pViewport->MaxZ);
    }
    D3D9_INJECT(call, "IDirect3DDevice9::SetViewport");
    if (!pViewport) return call.ret(D3DERR_INVALIDCALL);
    // Direct3D 9 takes any viewport, one reaching past the render target too (Direct3D 8
    // refused those); what lies outside the target is not drawn.
    const D3DVIEWPORT9& v = *pViewport;
    if (recording_) {
        recording_->record_viewport(v);
        return call.ret(D3D_OK);
    }
    // The structure is four DWORDs and two floats without padding, so comparing bytes is sound.
    // 0.0 and -0.0 count as different, which costs no more than a needless update.
    if (std::memcmp(&viewport_, &v, sizeof v) == 0) return call.ret(D3D_OK);
    viewport_ = v;
    // The viewport feeds three groups: the GL viewport itself, the shader parameter block and the
    // fixed-function values. Dropping one of the bits would leave that group with the old size.
    dirty_ |= kDirtyViewport | kDirtyParameters | kDirtyFixed;
    return call.ret(D3D_OK);
}

HRESULT Device::GetViewport(D3DVIEWPORT9* pViewport) {
    journal::Call call("IDirect3DDevice9::GetViewport");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::GetViewport");
    if (!pViewport) return call.ret(D3DERR_INVALIDCALL);
    *pViewport = viewport_;
    return call.ret(D3D_OK);
}

// The rectangle is taken as it is, with no test for its order or for the size of the render
// target.
HRESULT Device::SetScissorRect(const RECT* pRect) {
    journal::Call call("IDirect3DDevice9::SetScissorRect");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    if (pRect) call.arg(pRect->left).arg(pRect->top).arg(pRect->right).arg(pRect->bottom);
    D3D9_INJECT(call, "IDirect3DDevice9::SetScissorRect");
    if (!pRect) return call.ret(D3DERR_INVALIDCALL);
    if (recording_) {
        recording_->record_scissor(*pRect);
        return call.ret(D3D_OK);
    }
    // RECT is four LONGs with no padding, so equal rectangles have equal bytes.
    if (std::memcmp(&scissor_, pRect, sizeof scissor_) == 0) return call.ret(D3D_OK);
    scissor_ = *pRect;
    dirty_ |= kDirtyScissor;
    return call.ret(D3D_OK);
}

HRESULT Device::GetScissorRect(RECT* pRect) {
    journal::Call call("IDirect3DDevice9::GetScissorRect");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::GetScissorRect");
    if (!pRect) return call.ret(D3DERR_INVALIDCALL);
    *pRect = scissor_;
    return call.ret(D3D_OK);
}

// ---- Fixed-function state ----------------------------------------------------------------

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) {
    journal::Call call("IDirect3DDevice9::SetTransform");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(static_cast<unsigned>(State));
    // Passes the matrix as 16 floats in a row starting at _11, the row-by-row layout of D3DMATRIX.
    if (pMatrix) call.floats(&pMatrix->_11, 16);
    D3D9_INJECT(call, "IDirect3DDevice9::SetTransform");
    int slot = transform_slot(State);
    // transform_slot returns -1 for an unknown state, and this test keeps that from becoming an
    // index, here and in the block's cast to unsigned.
    if (!pMatrix || slot < 0) return call.ret(D3DERR_INVALIDCALL);
    if (recording_) {
        recording_->record_transform(static_cast<unsigned>(slot), *pMatrix);
        return call.ret(D3D_OK);
    }
    // There is no comparison with the old matrix, unlike in SetRenderState, so setting an
    // identical one still marks the state.
    transforms_[slot] = *pMatrix;
    // The projection also decides whether table fog is over w or z.
    dirty_ |= State == D3DTS_PROJECTION ? kDirtyFixed | kDirtyProgram : kDirtyFixed;
    return call.ret(D3D_OK);
}

// Finds the matrix through transform_slot as SetTransform does; a slot that was never set returns
// whatever transforms_ was initialised with.
HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) {
    journal::Call call("IDirect3DDevice9::GetTransform");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(static_cast<unsigned>(State));
    D3D9_INJECT(call, "IDirect3DDevice9::GetTransform");
    int slot = transform_slot(State);
    if (!pMatrix || slot < 0) return call.ret(D3DERR_INVALIDCALL);
    *pMatrix = transforms_[slot];
    return call.ret(D3D_OK);
}

// Puts the given matrix in front of the current one. Direct3D uses row vectors, so the given one
// acts first: with a current scale by 2 and a given translation by 1 along x, a point at x = 3
// goes to (3 + 1) * 2 = 8, not 3 * 2 + 1 = 7.
HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) {
    journal::Call call("IDirect3DDevice9::MultiplyTransform");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(static_cast<unsigned>(State));
    D3D9_INJECT(call, "IDirect3DDevice9::MultiplyTransform");
    int slot = transform_slot(State);
    if (!pMatrix || slot < 0) return call.ret(D3DERR_INVALIDCALL);
    // Not one of the calls a state block records: it changes the device even then.
    multiply(*pMatrix, transforms_[slot], &transforms_[slot]);
    // The same bits as in SetTransform; the two have to stay in step, or a projection changed by
    // multiplication would keep a program chosen for the old one.
    dirty_ |= State == D3DTS_PROJECTION ? kDirtyFixed | kDirtyProgram : kDirtyFixed;
    return call.ret(D3D_OK);
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* pMaterial) {
    journal::Call call("IDirect3DDevice9::SetMaterial");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::SetMaterial");
    if (!pMaterial) return call.ret(D3DERR_INVALIDCALL);
    if (recording_) {
        recording_->record_material(*pMaterial);
        return call.ret(D3D_OK);
    }
    material_ = *pMaterial;
    // Only the values are marked. Which colours come from the material and which from the vertex
    // is chosen by the material source render states, and those mark the program.
    dirty_ |= kDirtyFixed;
    return call.ret(D3D_OK);
}

HRESULT Device::GetMaterial(D3DMATERIAL9* pMaterial) {
    journal::Call call("IDirect3DDevice9::GetMaterial");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::GetMaterial");
    if (!pMaterial) return call.ret(D3DERR_INVALIDCALL);
    *pMaterial = material_;
    return call.ret(D3D_OK);
}

// Rebuilds the fixed arrays lights_ and light_enabled_ from all_lights_, leaving no gaps. With
// lights 2, 5 and 9 on they take slots 0, 1 and 2; turning 5 off moves 9 to slot 1. It has to run
// after each change to an enabled light or to an enabled flag.
void Device::pack_lights() {
    // Zeroed, so slots past the last enabled light hold no remains of an earlier packing.
    D3DLIGHT9 packed[kLightCount] = {};
    BOOL enabled[kLightCount] = {};
    unsigned count = 0;
    for (const auto& [index, entry] : all_lights_) {
        // Once the arrays are full, further enabled lights are passed over. They stay in
        // all_lights_ and move up when an earlier one is turned off. The order of the map
        // therefore decides which lights count.
        if (!entry.enabled || count == kLightCount) continue;
        packed[count] = entry.light;
        enabled[count] = TRUE;
        ++count;
    }
    // The program changes with which lights are on and their types; the uniforms with the rest.
    for (unsigned i = 0; i < kLightCount; ++i)
        if (enabled[i] != light_enabled_[i] || (enabled[i] && packed[i].Type != lights_[i].Type))
            dirty_ |= kDirtyProgram;
    // The copy must come after the comparison above, which needs the old contents to see whether a
    // slot was switched or changed its type, such as from point to spot.
    std::memcpy(lights_, packed, sizeof lights_);
    std::memcpy(light_enabled_, enabled, sizeof light_enabled_);
    dirty_ |= kDirtyFixed;
}

HRESULT Device::SetLight(DWORD Index, const D3DLIGHT9* pLight) {
    journal::Call call("IDirect3DDevice9::SetLight");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Index);
    D3D9_INJECT(call, "IDirect3DDevice9::SetLight");
    // The types run from D3DLIGHT_POINT (1) to D3DLIGHT_DIRECTIONAL (3), so a zeroed structure,
    // with type 0, is refused.
    if (!pLight || pLight->Type < D3DLIGHT_POINT || pLight->Type > D3DLIGHT_DIRECTIONAL)
        return call.ret(D3DERR_INVALIDCALL);
    if (recording_) {
        recording_->record_light(Index, *pLight);
        return call.ret(D3D_OK);
    }
    // Inserts only when the index is new, and then with the light off: setting a light does not
    // turn it on.
    auto [entry, made] = all_lights_.try_emplace(Index, Light{*pLight, FALSE});
    // For an existing index only the description is replaced, so a light that is on stays on.
    if (!made) entry->second.light = *pLight;
    // A light that is off is not in the packed arrays, so changing it needs no packing and marks
    // nothing.
    if (entry->second.enabled) pack_lights();
    return call.ret(D3D_OK);
}

// Looks in all_lights_ and not in the packed arrays, so it also finds lights that are off or
// beyond the packed ones. An index that was neither set nor enabled before fails.
HRESULT Device::GetLight(DWORD Index, D3DLIGHT9* pLight) {
    journal::Call call("IDirect3DDevice9::GetLight");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Index);
    D3D9_INJECT(call, "IDirect3DDevice9::GetLight");
    auto entry = all_lights_.find(Index);
    if (!pLight || entry == all_lights_.end()) return call.ret(D3DERR_INVALIDCALL);
    *pLight = entry->second.light;
    return call.ret(D3D_OK);
}

HRESULT Device::LightEnable(DWORD Index, BOOL Enable) {
    journal::Call call("IDirect3DDevice9::LightEnable");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Index).arg(Enable);
    D3D9_INJECT(call, "IDirect3DDevice9::LightEnable");
    if (recording_) {
        recording_->record_light_enable(Index, Enable);
        return call.ret(D3D_OK);
    }
    // Enabling a light that was never set gives it Direct3D's default, a white
    // directional light down +z. Any number may be on; the first eight by index light.
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    // The default is used only if the index is new. The entry is made even when Enable is FALSE,
    // so after LightEnable(7, FALSE) on an unused index, GetLight(7) succeeds and returns the
    // default light.
    auto [entry, made] = all_lights_.try_emplace(Index, Light{light, FALSE});
    // A BOOL may be any nonzero number. Reducing 5 to TRUE lets the comparison below see that an
    // enabled light has not changed.
    const BOOL enabled = Enable ? TRUE : FALSE;
    if (entry->second.enabled == enabled) return call.ret(D3D_OK);
    entry->second.enabled = enabled;
    pack_lights();
    return call.ret(D3D_OK);
}

// TRUE tells that the light was switched on, not that it has a slot in the packed arrays.
HRESULT Device::GetLightEnable(DWORD Index, BOOL* pEnable) {
    journal::Call call("IDirect3DDevice9::GetLightEnable");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Index);
    D3D9_INJECT(call, "IDirect3DDevice9::GetLightEnable");
    auto entry = all_lights_.find(Index);
    if (!pEnable || entry == all_lights_.end()) return call.ret(D3DERR_INVALIDCALL);
    *pEnable = entry->second.enabled;
    return call.ret(D3D_OK);
}

HRESULT Device::SetClipPlane(DWORD Index, const float* pPlane) {
    journal::Call call("IDirect3DDevice9::SetClipPlane");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Index);
    D3D9_INJECT(call, "IDirect3DDevice9::SetClipPlane");
    // Index is checked before recording, so the block too only gets planes below kClipPlaneCount.
    if (!pPlane || Index >= kClipPlaneCount) return call.ret(D3DERR_INVALIDCALL);
    if (recording_) {
        recording_->record_clip_plane(Index, pPlane);
        return call.ret(D3D_OK);
    }
    // The size comes from the stored plane, so pPlane has to point at that many floats, the four
    // coefficients of the plane.
    std::memcpy(clip_planes_[Index], pPlane, sizeof clip_planes_[Index]);
    dirty_ |= kDirtyParameters | kDirtyFixed;  // a shader's planes, and the fixed function's
    return call.ret(D3D_OK);
}

HRESULT Device::GetClipPlane(DWORD Index, float* pPlane) {
    journal::Call call("IDirect3DDevice9::GetClipPlane");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Index);
    D3D9_INJECT(call, "IDirect3DDevice9::GetClipPlane");
    if (!pPlane || Index >= kClipPlaneCount) return call.ret(D3DERR_INVALIDCALL);
    std::memcpy(pPlane, clip_planes_[Index], sizeof clip_planes_[Index]);
    return call.ret(D3D_OK);
}

// Stored for GetClipStatus alone: no dirty bit is set, and it goes to the device even while a
// state block is being recorded.
HRESULT Device::SetClipStatus(const D3DCLIPSTATUS9* pClipStatus) {
    journal::Call call("IDirect3DDevice9::SetClipStatus");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::SetClipStatus");
    if (!pClipStatus) return call.ret(D3DERR_INVALIDCALL);
    clip_status_ = *pClipStatus;
    return call.ret(D3D_OK);
}

HRESULT Device::GetClipStatus(D3DCLIPSTATUS9* pClipStatus) {
    journal::Call call("IDirect3DDevice9::GetClipStatus");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::GetClipStatus");
    if (!pClipStatus) return call.ret(D3DERR_INVALIDCALL);
    *pClipStatus = clip_status_;
    return call.ret(D3D_OK);
}

HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) {
    journal::Call call("IDirect3DDevice9::CreateStateBlock");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(static_cast<unsigned>(Type));
    D3D9_INJECT(call, "IDirect3DDevice9::CreateStateBlock");
    if (!ppSB) return call.ret(D3DERR_INVALIDCALL);
    *ppSB = nullptr;
    // Only the three documented types may be captured. BeginStateBlock passes 0 to the constructor
    // for its own use, and an application cannot ask for that here.
    if (Type != D3DSBT_ALL && Type != D3DSBT_PIXELSTATE && Type != D3DSBT_VERTEXSTATE)
        return call.ret(D3DERR_INVALIDCALL);
    // Not while recording: the block would capture state the recording has not applied.
    if (recording_) return call.ret(D3DERR_INVALIDCALL);
    StateBlock* block = new StateBlock(this, Type);
    {
        // The inner braces end this object before journal_new_object runs, so it covers the
        // Capture call alone, which the device makes and not the application.
        QuietJournal quiet;
        block->Capture();
    }
    journal_new_object(static_cast<IDirect3DStateBlock9*>(block));
    *ppSB = block;
    return call.ret_made(D3D_OK, static_cast<IDirect3DStateBlock9*>(block));
}

// Setting recording_ is what diverts the Set calls that test it. The calls that do not, such as
// MultiplyTransform and SetClipStatus, keep acting on the device.
HRESULT Device::BeginStateBlock() {
    journal::Call call("IDirect3DDevice9::BeginStateBlock");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::BeginStateBlock");
    // Recordings do not nest; a second Begin is refused and the one under way goes on.
    if (recording_) return call.ret(D3DERR_INVALIDCALL);
    // Type 0 is none of the D3DSBT values, which start at 1, so it sets a recorded block apart
    // from a captured one.
    recording_ = new StateBlock(this, static_cast<D3DSTATEBLOCKTYPE>(0));
    // The device owns the block while it records; its reference on the device comes back
    // when EndStateBlock hands it out.
    drop();
    return call.ret(D3D_OK);
}

HRESULT Device::EndStateBlock(IDirect3DStateBlock9** ppSB) {
    journal::Call call("IDirect3DDevice9::EndStateBlock");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::EndStateBlock");
    // With a null ppSB the recording is not ended, and the caller can call again with a valid
    // pointer.
    if (!ppSB || !recording_) return call.ret(D3DERR_INVALIDCALL);
    StateBlock* block = recording_;
    // From here on Set calls reach the device again. The block belongs to the caller once it is
    // stored in *ppSB.
    recording_ = nullptr;
    // Pairs with the drop() in BeginStateBlock. Without it the block's release would take away a
    // reference on the device that it no longer holds.
    retain();
    journal_new_object(static_cast<IDirect3DStateBlock9*>(block));
    *ppSB = block;
    return call.ret_made(D3D_OK, static_cast<IDirect3DStateBlock9*>(block));
}

// Checks the current stage operations and filters against what can be drawn. The pass count of 1
// is written before those checks, so it is there even when they refuse the state.
HRESULT Device::ValidateDevice(DWORD* pNumPasses) {
    journal::Call call("IDirect3DDevice9::ValidateDevice");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::ValidateDevice");
    if (!pNumPasses) return call.ret(D3DERR_INVALIDCALL);
    *pNumPasses = 1;
    // What the caps leave out cannot be drawn: the stage operations of premodulation and
    // bump mapping, and the filters beyond anisotropic.
    auto unsupported_op = [](DWORD op) {
        // The operations run from D3DTOP_DISABLE (1) to D3DTOP_LERP (26). The range test also
        // catches 0 and made-up numbers, as the stage states are stored without a check of their
        // value.
        return op == D3DTOP_PREMODULATE || op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE ||
               op < D3DTOP_DISABLE || op > D3DTOP_LERP;
    };
    // A pixel shader replaces the texture stages, so their operations do not matter while one is
    // set.
    if (!pixel_shader_) {
        for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
            const DWORD* states = texture_stage_states_[stage];
            // The first disabled colour operation ends the chain. With stage 1 disabled, a bump
            // mapping operation left in stage 2 is not used and does not fail the check.
            if (states[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
            if (unsupported_op(states[D3DTSS_COLOROP])) return call.ret(D3DERR_UNSUPPORTEDCOLOROPERATION);
            if (unsupported_op(states[D3DTSS_ALPHAOP])) return call.ret(D3DERR_UNSUPPORTEDALPHAOPERATION);
        }
    }
    for (unsigned slot = 0; slot < kSamplerCount; ++slot) {
        const DWORD* states = sampler_states_[slot];
        // No filter at all is no way to minify or magnify, texture or none; the filters past
        // anisotropic count where a texture is sampled.
        const bool none = states[D3DSAMP_MINFILTER] == D3DTEXF_NONE || states[D3DSAMP_MAGFILTER] == D3DTEXF_NONE;
        // A mip filter of none is fine and means no mipmapping; only values past linear are
        // refused for it, while minify and magnify may go up to anisotropic.
        const bool unknown = states[D3DSAMP_MINFILTER] > D3DTEXF_ANISOTROPIC ||
                             states[D3DSAMP_MAGFILTER] > D3DTEXF_ANISOTROPIC ||
                             states[D3DSAMP_MIPFILTER] > D3DTEXF_LINEAR;
        // An empty slot 0 with no minify filter fails, but an empty slot with a filter past
        // anisotropic passes. Slots from kPixelSamplerCount up may have no filter.
        if ((slot < kPixelSamplerCount && none) || (textures_[slot] && unknown))
            return call.ret(D3DERR_UNSUPPORTEDTEXTUREFILTER);
    }
    return call.ret(D3D_OK);
}

HRESULT Device::SetPaletteEntries(UINT PaletteNumber, const PALETTEENTRY* pEntries) {
    journal::Call call("IDirect3DDevice9::SetPaletteEntries");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(PaletteNumber);
    journal_memory(call, pEntries);
    D3D9_INJECT(call, "IDirect3DDevice9::SetPaletteEntries");
    if (!pEntries) return call.ret(D3DERR_INVALIDCALL);
    // Palettes are kept for GetPaletteEntries; no palettized format is offered. Without
    // D3DPTEXTURECAPS_ALPHAPALETTE every entry is opaque.
    for (int i = 0; i < 256; ++i)
        if (pEntries[i].peFlags != 0xff) return call.ret(D3DERR_INVALIDCALL);
    // operator[] makes the palette on first use. The opacity check runs over all 256 entries
    // before this, so a refused call neither creates a palette nor changes part of one.
    std::memcpy(palettes_[PaletteNumber].data(), pEntries, 256 * sizeof(PALETTEENTRY));
    return call.ret(D3D_OK);
}

HRESULT Device::GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) {
    journal::Call call("IDirect3DDevice9::GetPaletteEntries");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(PaletteNumber);
    D3D9_INJECT(call, "IDirect3DDevice9::GetPaletteEntries");
    // Uses find and not operator[], so asking for a palette that was never set fails and does not
    // create it.
    auto palette = palettes_.find(PaletteNumber);
    if (!pEntries || palette == palettes_.end()) return call.ret(D3DERR_INVALIDCALL);
    std::memcpy(pEntries, palette->second.data(), 256 * sizeof(PALETTEENTRY));
    return call.ret(D3D_OK);
}

// The number is not looked up in palettes_, so one without entries is accepted. Nothing is marked
// dirty, as no texture is drawn through a palette.
HRESULT Device::SetCurrentTexturePalette(UINT PaletteNumber) {
    journal::Call call("IDirect3DDevice9::SetCurrentTexturePalette");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(PaletteNumber);
    D3D9_INJECT(call, "IDirect3DDevice9::SetCurrentTexturePalette");
    if (recording_) {
        recording_->record_texture_palette(PaletteNumber);
        return call.ret(D3D_OK);
    }
    texture_palette_ = PaletteNumber;
    return call.ret(D3D_OK);
}

HRESULT Device::GetCurrentTexturePalette(UINT* PaletteNumber) {
    journal::Call call("IDirect3DDevice9::GetCurrentTexturePalette");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::GetCurrentTexturePalette");
    if (!PaletteNumber) return call.ret(D3DERR_INVALIDCALL);
    *PaletteNumber = texture_palette_;
    return call.ret(D3D_OK);
}

HRESULT Device::SetSoftwareVertexProcessing(BOOL bSoftware) {
    journal::Call call("IDirect3DDevice9::SetSoftwareVertexProcessing");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(bSoftware);
    D3D9_INJECT(call, "IDirect3DDevice9::SetSoftwareVertexProcessing");
    // Only a mixed-mode device may switch.
    if (!(creation_.BehaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING)) return call.ret(D3DERR_INVALIDCALL);
    software_vertex_processing_ = bSoftware ? TRUE : FALSE;
    return call.ret(D3D_OK);
}

BOOL Device::GetSoftwareVertexProcessing() {
    journal::Call call("IDirect3DDevice9::GetSoftwareVertexProcessing");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    // A device created for software processing cannot use the setter, so its creation flag has to
    // be counted here for the answer to be TRUE.
    BOOL software = software_vertex_processing_ ||
                    (creation_.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    return static_cast<BOOL>(call.ret_value(software));
}

// The segment count is stored or recorded without a range check and marks nothing dirty.
HRESULT Device::SetNPatchMode(float nSegments) {
    journal::Call call("IDirect3DDevice9::SetNPatchMode");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(nSegments);
    D3D9_INJECT(call, "IDirect3DDevice9::SetNPatchMode");
    if (recording_) {
        recording_->record_npatch_mode(nSegments);
        return call.ret(D3D_OK);
    }
    npatch_segments_ = nSegments;
    return call.ret(D3D_OK);
}

float Device::GetNPatchMode() {
    journal::Call call("IDirect3DDevice9::GetNPatchMode");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    // The result is a float and is not passed to the journal; done() closes the entry in place of
    // ret.
    call.done();
    return npatch_segments_;
}

}  // namespace d3d9
