// The device's shadow of Direct3D 9 state: the sizes of every state table and the
// documented default of every render, sampler and texture-stage state, in one place.
#pragma once

#include <d3d9.h>

namespace d3d9 {

constexpr unsigned kRenderStateCount = 210;  // D3DRS_BLENDOPALPHA + 1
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

bool render_state_valid(DWORD state);
// Fills states[0 … kRenderStateCount) with the defaults; D3DRS_ZENABLE is true only when
// the device has an automatic depth buffer.
void default_render_states(DWORD* states, bool auto_depth_stencil);

// The slot of a sampler number (0–15, D3DDMAPSAMPLER, D3DVERTEXTEXTURESAMPLER0–3), or -1.
int sampler_slot(DWORD sampler);
bool sampler_state_valid(DWORD type);
void default_sampler_states(DWORD* states);

bool texture_stage_state_valid(DWORD type);
void default_texture_stage_states(DWORD stage, DWORD* states);

}  // namespace d3d9
