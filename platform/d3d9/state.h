// The device's shadow of Direct3D 9 state: the sizes of every state table and the
// documented default of every render, sampler and texture-stage state, in one place.
#pragma once

#include <d3d9.h>

namespace d3d9 {

// Every state number below 256 is kept, as Direct3D 9 keeps it, those it does not name
// included; the named ones end at D3DRS_BLENDOPALPHA (209).
constexpr unsigned kRenderStateCount = 256;
constexpr unsigned kSamplerStateCount = 14;  // D3DSAMP_DMAPOFFSET + 1
constexpr unsigned kTextureStageCount = 8;
constexpr unsigned kTextureStageStateCount = 33;  // D3DTSS_CONSTANT + 1
// Sixteen pixel samplers, then the displacement-map sampler and four vertex samplers.
constexpr unsigned kSamplerCount = 21;
constexpr unsigned kPixelSamplerCount = 16;
constexpr unsigned kStreamCount = 16;
constexpr unsigned kVertexConstantsF = 256;
constexpr unsigned kPixelConstantsF = 224;
constexpr unsigned kConstantsI = 16;
constexpr unsigned kConstantsB = 16;

// Whether a state number is one Direct3D 9 names (and a state block of all state holds).
bool render_state_valid(DWORD state);
// Fills states[0 … kRenderStateCount) with the defaults; D3DRS_ZENABLE is true only when
// the device has an automatic depth buffer.
void default_render_states(DWORD* states, bool auto_depth_stencil);

// The slot of a sampler number (0–15, D3DDMAPSAMPLER, D3DVERTEXTEXTURESAMPLER0–3), or -1.
int sampler_slot(DWORD sampler);
bool sampler_state_valid(DWORD type);
void default_sampler_states(DWORD* states);

bool texture_stage_state_valid(DWORD type);
// Direct3D 9 takes any stage and type, keeping those past the last in the last.
inline DWORD clamp_stage(DWORD stage) { return stage < kTextureStageCount ? stage : kTextureStageCount - 1; }
inline DWORD clamp_stage_type(DWORD type) {
    return type < kTextureStageStateCount ? type : kTextureStageStateCount - 1;
}
void default_texture_stage_states(DWORD stage, DWORD* states);

}  // namespace d3d9
