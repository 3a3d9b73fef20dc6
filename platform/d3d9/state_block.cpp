// State blocks: the sets of states each type names, capture from the device, and apply
// through the device's Set* calls.
#include "state_block.h"

#include "buffer.h"
#include "declaration.h"
#include "device.h"
#include "shader.h"
#include "texture.h"

#include <cstring>

namespace d3d9 {

namespace {

// Points a slot at another object and moves the binding with it; either side may be null. The new
// object is bound before the old one is unbound, and the slot is updated in between, so whatever
// unbind sets off finds the slot already naming the new object. Each object pointer in values_
// changes through here, which keeps bind and unbind calls paired.
template <class T>
void rebind(T*& slot, T* object) {
    // Nothing changes hands, so the binding the slot already has stays as it is.
    if (slot == object) return;
    if (object) object->bind();
    T* old = slot;
    slot = object;
    if (old) old->unbind();
}

// The render states of the pixel pipeline, and of the vertex pipeline; D3DRS_FOGSTART,
// FOGEND and FOGDENSITY are in both.
constexpr D3DRENDERSTATETYPE kPixelRenderStates[] = {
    D3DRS_ZENABLE,
    D3DRS_SPECULARENABLE,
    D3DRS_FILLMODE,
    D3DRS_SHADEMODE,
    D3DRS_ZWRITEENABLE,
    D3DRS_ALPHATESTENABLE,
    D3DRS_LASTPIXEL,
    D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,
    D3DRS_ZFUNC,
    D3DRS_ALPHAREF,
    D3DRS_ALPHAFUNC,
    D3DRS_DITHERENABLE,
    D3DRS_FOGSTART,
    D3DRS_FOGEND,
    D3DRS_FOGDENSITY,
    D3DRS_ALPHABLENDENABLE,
    D3DRS_DEPTHBIAS,
    D3DRS_STENCILENABLE,
    D3DRS_STENCILFAIL,
    D3DRS_STENCILZFAIL,
    D3DRS_STENCILPASS,
    D3DRS_STENCILFUNC,
    D3DRS_STENCILREF,
    D3DRS_STENCILMASK,
    D3DRS_STENCILWRITEMASK,
    D3DRS_TEXTUREFACTOR,
    D3DRS_WRAP0,
    D3DRS_WRAP1,
    D3DRS_WRAP2,
    D3DRS_WRAP3,
    D3DRS_WRAP4,
    D3DRS_WRAP5,
    D3DRS_WRAP6,
    D3DRS_WRAP7,
    D3DRS_WRAP8,
    D3DRS_WRAP9,
    D3DRS_WRAP10,
    D3DRS_WRAP11,
    D3DRS_WRAP12,
    D3DRS_WRAP13,
    D3DRS_WRAP14,
    D3DRS_WRAP15,
    D3DRS_COLORWRITEENABLE,
    D3DRS_BLENDOP,
    D3DRS_SCISSORTESTENABLE,
    D3DRS_SLOPESCALEDEPTHBIAS,
    D3DRS_ANTIALIASEDLINEENABLE,
    D3DRS_TWOSIDEDSTENCILMODE,
    D3DRS_CCW_STENCILFAIL,
    D3DRS_CCW_STENCILZFAIL,
    D3DRS_CCW_STENCILPASS,
    D3DRS_CCW_STENCILFUNC,
    D3DRS_COLORWRITEENABLE1,
    D3DRS_COLORWRITEENABLE2,
    D3DRS_COLORWRITEENABLE3,
    D3DRS_BLENDFACTOR,
    D3DRS_SRGBWRITEENABLE,
    D3DRS_SEPARATEALPHABLENDENABLE,
    D3DRS_SRCBLENDALPHA,
    D3DRS_DESTBLENDALPHA,
    D3DRS_BLENDOPALPHA,
};

// The three fog states shared with the pixel list do no harm in a block of all state: both lists
// set bits in the same set, and a bit set twice is still one entry.
constexpr D3DRENDERSTATETYPE kVertexRenderStates[] = {
    D3DRS_CULLMODE,
    D3DRS_FOGCOLOR,
    D3DRS_FOGTABLEMODE,
    D3DRS_FOGSTART,
    D3DRS_FOGEND,
    D3DRS_FOGDENSITY,
    D3DRS_RANGEFOGENABLE,
    D3DRS_AMBIENT,
    D3DRS_COLORVERTEX,
    D3DRS_FOGVERTEXMODE,
    D3DRS_CLIPPING,
    D3DRS_LIGHTING,
    D3DRS_LOCALVIEWER,
    D3DRS_EMISSIVEMATERIALSOURCE,
    D3DRS_AMBIENTMATERIALSOURCE,
    D3DRS_DIFFUSEMATERIALSOURCE,
    D3DRS_SPECULARMATERIALSOURCE,
    D3DRS_VERTEXBLEND,
    D3DRS_CLIPPLANEENABLE,
    D3DRS_POINTSIZE,
    D3DRS_POINTSIZE_MIN,
    D3DRS_POINTSPRITEENABLE,
    D3DRS_POINTSCALEENABLE,
    D3DRS_POINTSCALE_A,
    D3DRS_POINTSCALE_B,
    D3DRS_POINTSCALE_C,
    D3DRS_MULTISAMPLEANTIALIAS,
    D3DRS_MULTISAMPLEMASK,
    D3DRS_PATCHEDGESTYLE,
    D3DRS_POINTSIZE_MAX,
    D3DRS_INDEXEDVERTEXBLENDENABLE,
    D3DRS_TWEENFACTOR,
    D3DRS_POSITIONDEGREE,
    D3DRS_NORMALDEGREE,
    D3DRS_MINTESSELLATIONLEVEL,
    D3DRS_MAXTESSELLATIONLEVEL,
    D3DRS_ADAPTIVETESS_X,
    D3DRS_ADAPTIVETESS_Y,
    D3DRS_ADAPTIVETESS_Z,
    D3DRS_ADAPTIVETESS_W,
    D3DRS_ENABLEADAPTIVETESSELLATION,
    D3DRS_NORMALIZENORMALS,
};

// Texture coordinates feed both pipelines; every other stage state is pixel state.
bool vertex_stage_state(DWORD type) { return type == D3DTSS_TEXCOORDINDEX || type == D3DTSS_TEXTURETRANSFORMFLAGS; }

// The displacement-map offset is the one sampler state of the vertex pipeline.
bool vertex_sampler_state(DWORD type) { return type == D3DSAMP_DMAPOFFSET; }

// Marks count registers from start: start 4 and count 3 mark 4, 5 and 6. The range must lie within
// N, since std::bitset::set throws beyond it; a count of 0 marks nothing.
template <size_t N>
void hold_range(std::bitset<N>* held, UINT start, UINT count) {
    for (UINT i = 0; i < count; ++i) held->set(start + i);
}

// Sets the held registers, a run of consecutive ones per call.
template <size_t N, class Set>
void apply_runs(const std::bitset<N>& held, Set set) {
    // With registers 3, 4, 5 and 9 held, set is called as (3, 3) and then (9, 1). Registers
    // outside the runs are not passed on, so applying a block leaves them as the device has them.
    for (unsigned i = 0; i < N;) {
        if (!held[i]) {
            ++i;
            continue;
        }
        // The first step of the inner loop succeeds, because held[i] was just found set, so a run
        // has at least one register and i moves forward.
        unsigned end = i;
        while (end < N && held[end]) ++end;
        set(i, end - i);
        // The register at end is either not held or past the last, so the search resumes there
        // without missing one.
        i = end;
    }
}

}  // namespace

// Marks which states the block holds but reads no state values from the device; Capture does that.
// A type outside the three cases leaves the block holding nothing, ready for the record_ methods
// to fill.
StateBlock::StateBlock(Device* device, D3DSTATEBLOCKTYPE type) : DeviceChild(device, device), device_(device) {
    // Capture and Apply walk the device's transform and clip-plane arrays with this class's
    // counts, so a mismatch would miss entries or run past the end.
    static_assert(kTransformCount == Device::kTransformCount && kClipPlaneCount == Device::kClipPlaneCount);
    switch (type) {
    case D3DSBT_ALL: hold_everything(); break;
    case D3DSBT_PIXELSTATE: hold_pixel_state(); break;
    case D3DSBT_VERTEXSTATE: hold_vertex_state(); break;
    default: break;
    }
}

// Gives back the bindings that Capture or recording took. The template argument is spelled out
// because T cannot be deduced from nullptr. Slots that were never filled are null, and rebind
// returns at once for them.
StateBlock::~StateBlock() {
    for (TextureStorage*& texture : values_.textures) rebind<TextureStorage>(texture, nullptr);
    for (Stream& stream : values_.streams) rebind<VertexBuffer>(stream.buffer, nullptr);
    rebind<IndexBuffer>(values_.indices, nullptr);
    rebind<VertexDeclaration>(values_.declaration, nullptr);
    rebind<VertexShader>(values_.vertex_shader, nullptr);
    rebind<PixelShader>(values_.pixel_shader, nullptr);
}

// Adds the pixel pipeline's states to the held set. It sets bits and clears none, which lets
// hold_everything call it together with hold_vertex_state. Bound textures are not among them; of
// the preset types, only D3DSBT_ALL holds those.
void StateBlock::hold_pixel_state() {
    for (D3DRENDERSTATETYPE state : kPixelRenderStates) held_.render.set(state);
    // This takes in the two texture-coordinate states as well, although hold_vertex_state also
    // claims them; they belong to both kinds of block.
    for (auto& stage : held_.stage)
        for (DWORD type = 0; type < kTextureStageStateCount; ++type)
            if (texture_stage_state_valid(type)) stage.set(type);
    // Covers the displacement-map and vertex samplers too, as the loop runs over the whole slot
    // table. D3DSAMP_DMAPOFFSET is left to the vertex block.
    for (auto& sampler : held_.sampler)
        for (DWORD type = 0; type < kSamplerStateCount; ++type)
            if (sampler_state_valid(type) && !vertex_sampler_state(type)) sampler.set(type);
    held_.pixel_shader = true;
    held_.pixel_floats.set();
    held_.pixel_ints.set();
    held_.pixel_bools.set();
}

// Adds the vertex pipeline's states. Stream frequencies are included, but the stream buffers and
// the indices are not; hold_everything adds those. Lights are listed by index instead of by bit,
// and their entries start blank and disabled until Capture fills them.
void StateBlock::hold_vertex_state() {
    for (D3DRENDERSTATETYPE state : kVertexRenderStates) held_.render.set(state);
    for (auto& stage : held_.stage)
        for (DWORD type = 0; type < kTextureStageStateCount; ++type)
            if (vertex_stage_state(type)) stage.set(type);
    for (auto& sampler : held_.sampler) sampler.set(D3DSAMP_DMAPOFFSET);
    held_.frequencies.set();
    held_.declaration = true;
    held_.vertex_shader = true;
    held_.vertex_floats.set();
    held_.vertex_ints.set();
    held_.vertex_bools.set();
    held_.npatch = true;
    // The lights the device has now; one set later is no part of the block.
    for (const auto& [index, light] : device_->all_lights_) lights_[index] = {true, true, {}, FALSE};
}

// Builds on the two partial sets and adds what neither has: textures, streams, indices,
// transforms, clip planes, viewport, scissor, material and palette.
void StateBlock::hold_everything() {
    hold_pixel_state();
    hold_vertex_state();
    // The two lists together do not name every valid state; D3DRS_DEBUGMONITORTOKEN is in neither.
    // Going through render_state_valid picks up such states.
    for (DWORD state = 0; state < kRenderStateCount; ++state)
        if (render_state_valid(state)) held_.render.set(state);
    held_.textures.set();
    held_.streams.set();
    held_.indices = true;
    held_.transforms.set();
    held_.clip_planes.set();
    held_.viewport = held_.scissor = held_.material = held_.palette = true;
}

// Refreshes the values of the states already held from the device; it does not change which states
// are held. For a recorded block this means the recorded values are replaced by the device's
// present ones, for the same states.
HRESULT StateBlock::Capture() {
    journal::Call call("IDirect3DStateBlock9::Capture");
    call.obj(static_cast<IDirect3DStateBlock9*>(this));
    D3D9_INJECT(call, "IDirect3DStateBlock9::Capture");
    // A block cannot capture while the device records into a block.
    if (device_->recording_) return call.ret(D3DERR_INVALIDCALL);
    // Read straight from the device's tables, not through its Get* methods; the const reference
    // keeps this method from altering them.
    const Device& d = *device_;
    for (DWORD state = 0; state < kRenderStateCount; ++state)
        if (held_.render[state]) values_.render[state] = d.render_states_[state];
    for (unsigned slot = 0; slot < kSamplerCount; ++slot)
        for (DWORD type = 0; type < kSamplerStateCount; ++type)
            if (held_.sampler[slot][type]) values_.sampler[slot][type] = d.sampler_states_[slot][type];
    for (unsigned stage = 0; stage < kTextureStageCount; ++stage)
        for (DWORD type = 0; type < kTextureStageStateCount; ++type)
            if (held_.stage[stage][type]) values_.stage[stage][type] = d.texture_stage_states_[stage][type];
    // Objects go through rebind, not plain assignment, so the block keeps its own binding on what
    // it captured and drops the one on what it held before.
    for (unsigned slot = 0; slot < kSamplerCount; ++slot)
        if (held_.textures[slot]) rebind(values_.textures[slot], d.textures_[slot]);
    for (unsigned i = 0; i < kStreamCount; ++i) {
        if (held_.streams[i]) {
            rebind(values_.streams[i].buffer, d.streams_[i].buffer);
            values_.streams[i].offset = d.streams_[i].offset;
            values_.streams[i].stride = d.streams_[i].stride;
        }
        // The frequency is held apart from the buffer: a vertex-state block has the first without
        // the second, and recording can set either alone.
        if (held_.frequencies[i]) values_.streams[i].frequency = d.streams_[i].frequency;
    }
    if (held_.indices) rebind(values_.indices, d.indices_);
    // The FVF travels with the declaration, because Apply chooses between the two by whether the
    // FVF is zero.
    if (held_.declaration) {
        rebind(values_.declaration, d.declaration_);
        values_.fvf = d.fvf_;
    }
    if (held_.vertex_shader) rebind(values_.vertex_shader, d.vertex_shader_);
    if (held_.pixel_shader) rebind(values_.pixel_shader, d.pixel_shader_);
    // Constants are copied one register at a time, since a recorded block may hold any scattered
    // subset of them.
    for (unsigned i = 0; i < kVertexConstantsF; ++i)
        if (held_.vertex_floats[i])
            std::memcpy(values_.vertex_floats[i], d.vertex_float_[i], sizeof values_.vertex_floats[i]);
    for (unsigned i = 0; i < kPixelConstantsF; ++i)
        if (held_.pixel_floats[i])
            std::memcpy(values_.pixel_floats[i], d.pixel_float_[i], sizeof values_.pixel_floats[i]);
    for (unsigned i = 0; i < kConstantsI; ++i) {
        if (held_.vertex_ints[i])
            std::memcpy(values_.vertex_ints[i], d.vertex_int_.ints[i], sizeof values_.vertex_ints[i]);
        if (held_.pixel_ints[i]) std::memcpy(values_.pixel_ints[i], d.pixel_int_.ints[i], sizeof values_.pixel_ints[i]);
    }
    for (unsigned i = 0; i < kConstantsB; ++i) {
        if (held_.vertex_bools[i]) values_.vertex_bools[i] = d.vertex_int_.bools[i];
        if (held_.pixel_bools[i]) values_.pixel_bools[i] = d.pixel_int_.bools[i];
    }
    for (unsigned i = 0; i < kTransformCount; ++i)
        if (held_.transforms[i]) values_.transforms[i] = d.transforms_[i];
    // Walks the block's lights, not the device's, so a light the device gained after the block was
    // made is not added. The entries are taken by reference so that the new values land in the
    // map.
    for (auto& [index, light] : lights_) {
        // A light the device never had stays as the block has it.
        auto found = d.all_lights_.find(index);
        if (found == d.all_lights_.end()) continue;
        // The light and its enable flag are tested separately, because recording may have stored
        // just one of them.
        if (light.holds_light) light.light = found->second.light;
        if (light.holds_enable) light.enabled = found->second.enabled;
    }
    for (unsigned i = 0; i < kClipPlaneCount; ++i)
        if (held_.clip_planes[i]) std::memcpy(values_.clip_planes[i], d.clip_planes_[i], sizeof values_.clip_planes[i]);
    if (held_.viewport) values_.viewport = d.viewport_;
    if (held_.scissor) values_.scissor = d.scissor_;
    if (held_.material) values_.material = d.material_;
    if (held_.npatch) values_.npatch = d.npatch_segments_;
    if (held_.palette) values_.palette = d.texture_palette_;
    return call.ret(D3D_OK);
}

// Replays the held values through the device's own Set* methods, so a state goes through the same
// path as one the program sets itself. States the block does not hold are left untouched. The
// block keeps its values and can be applied again.
HRESULT StateBlock::Apply() {
    journal::Call call("IDirect3DStateBlock9::Apply");
    call.obj(static_cast<IDirect3DStateBlock9*>(this));
    D3D9_INJECT(call, "IDirect3DStateBlock9::Apply");
    // While the device records, its Set* calls go to the block being recorded, so replaying this
    // one would not reach the device's state.
    if (device_->recording_) return call.ret(D3DERR_INVALIDCALL);
    // The layer's own calls: no journal lines, no faults.
    QuietJournal quiet;
    Device& d = *device_;
    const Values& v = values_;
    for (DWORD state = 0; state < kRenderStateCount; ++state)
        if (held_.render[state]) d.SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), v.render[state]);
    for (unsigned slot = 0; slot < kSamplerCount; ++slot) {
        // Turns a slot back into the sampler number the API takes, the reverse of sampler_slot:
        // slot 5 stays 5, slot 16 becomes D3DDMAPSAMPLER (256) and slot 20 becomes 260, the last
        // vertex sampler.
        const DWORD sampler = slot < kPixelSamplerCount ? slot : D3DDMAPSAMPLER + (slot - kPixelSamplerCount);
        for (DWORD type = 0; type < kSamplerStateCount; ++type)
            if (held_.sampler[slot][type])
                d.SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(type), v.sampler[slot][type]);
        // A held slot with a null texture is still applied: it clears the sampler, which differs
        // from a slot that is not held.
        if (held_.textures[slot])
            d.SetTexture(sampler, v.textures[slot] ? v.textures[slot]->base_interface() : nullptr);
    }
    for (DWORD stage = 0; stage < kTextureStageCount; ++stage)
        for (DWORD type = 0; type < kTextureStageStateCount; ++type)
            if (held_.stage[stage][type])
                d.SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), v.stage[stage][type]);
    // The source and the frequency are separate calls because they are held separately.
    for (UINT i = 0; i < kStreamCount; ++i) {
        if (held_.streams[i]) d.SetStreamSource(i, v.streams[i].buffer, v.streams[i].offset, v.streams[i].stride);
        if (held_.frequencies[i]) d.SetStreamSourceFreq(i, v.streams[i].frequency);
    }
    if (held_.indices) d.SetIndices(v.indices);
    if (held_.declaration) {
        // A nonzero FVF is replayed as an FVF, so the device gets its FVF code back and not just a
        // declaration. The stored declaration is used when the FVF is 0, and may then be null.
        if (v.fvf) d.SetFVF(v.fvf);
        else d.SetVertexDeclaration(v.declaration);
    }
    if (held_.vertex_shader) d.SetVertexShader(v.vertex_shader);
    if (held_.pixel_shader) d.SetPixelShader(v.pixel_shader);
    // Runs keep the number of calls low: a block holding all 256 vertex float registers makes one
    // call instead of 256. One pointer is enough for a run because the rows of the array lie next
    // to each other in memory; start and count are in registers, not in floats.
    apply_runs(held_.vertex_floats,
               [&](UINT start, UINT count) { d.SetVertexShaderConstantF(start, v.vertex_floats[start], count); });
    apply_runs(held_.vertex_ints,
               [&](UINT start, UINT count) { d.SetVertexShaderConstantI(start, v.vertex_ints[start], count); });
    // A boolean register is a single BOOL, so the run starts at an element and not at a row as for
    // the floats and integers.
    apply_runs(held_.vertex_bools,
               [&](UINT start, UINT count) { d.SetVertexShaderConstantB(start, v.vertex_bools + start, count); });
    apply_runs(held_.pixel_floats,
               [&](UINT start, UINT count) { d.SetPixelShaderConstantF(start, v.pixel_floats[start], count); });
    apply_runs(held_.pixel_ints,
               [&](UINT start, UINT count) { d.SetPixelShaderConstantI(start, v.pixel_ints[start], count); });
    apply_runs(held_.pixel_bools,
               [&](UINT start, UINT count) { d.SetPixelShaderConstantB(start, v.pixel_bools + start, count); });
    for (unsigned i = 0; i < kTransformCount; ++i) {
        if (!held_.transforms[i]) continue;
        // Slots 0 to 23 are the transform numbers themselves, which covers view, projection and
        // the texture matrices. World matrices are numbered from 256, so slot 24 becomes 256
        // (D3DTS_WORLD) and slot 26 becomes 258.
        const DWORD state = i < 24 ? i : 256 + (i - 24);
        d.SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state), &v.transforms[i]);
    }
    for (const auto& [index, light] : lights_) {
        // The light is set before it is enabled, because Direct3D 9 gives an undefined light
        // default properties when it is enabled.
        if (light.holds_light) d.SetLight(index, &light.light);
        if (light.holds_enable) d.LightEnable(index, light.enabled);
    }
    for (DWORD i = 0; i < kClipPlaneCount; ++i)
        if (held_.clip_planes[i]) d.SetClipPlane(i, v.clip_planes[i]);
    if (held_.viewport) d.SetViewport(&v.viewport);
    if (held_.scissor) d.SetScissorRect(&v.scissor);
    if (held_.material) d.SetMaterial(&v.material);
    if (held_.npatch) d.SetNPatchMode(v.npatch);
    if (held_.palette) d.SetCurrentTexturePalette(v.palette);
    return call.ret(D3D_OK);
}

// ---- Recording ------------------------------------------------------------------------------

void StateBlock::record_render_state(DWORD state, DWORD value) {
    // The record_ methods share one pattern: mark the state as held, then store its value in the
    // block, without touching the device. Recording the same state again overwrites the value, so
    // the last call wins.
    held_.render.set(state);
    values_.render[state] = value;
}

// Takes a slot as sampler_slot returns it, not an API sampler number, and the caller must have
// ruled out -1. The type must be below kSamplerStateCount.
void StateBlock::record_sampler_state(unsigned slot, DWORD type, DWORD value) {
    held_.sampler[slot].set(type);
    values_.sampler[slot][type] = value;
}

// Stage and type index the tables directly, so both must already be in range; clamp_stage and
// clamp_stage_type give such values.
void StateBlock::record_texture_stage_state(DWORD stage, DWORD type, DWORD value) {
    held_.stage[stage].set(type);
    values_.stage[stage][type] = value;
}

// A null texture is recorded as well, and makes Apply clear the slot.
void StateBlock::record_texture(unsigned slot, TextureStorage* texture) {
    held_.textures.set(slot);
    rebind(values_.textures[slot], texture);
}

// Leaves the stream's frequency alone, even though it sits in the same entry;
// record_stream_frequency marks and stores that.
void StateBlock::record_stream(UINT stream, VertexBuffer* buffer, UINT offset, UINT stride) {
    held_.streams.set(stream);
    rebind(values_.streams[stream].buffer, buffer);
    values_.streams[stream].offset = offset;
    values_.streams[stream].stride = stride;
}

void StateBlock::record_stream_frequency(UINT stream, UINT setting) {
    held_.frequencies.set(stream);
    values_.streams[stream].frequency = setting;
}

void StateBlock::record_indices(IndexBuffer* indices) {
    held_.indices = true;
    rebind(values_.indices, indices);
}

// An fvf of 0 makes Apply set the declaration itself; any other value makes it call SetFVF, and
// the declaration is then merely kept bound.
void StateBlock::record_declaration(VertexDeclaration* declaration, DWORD fvf) {
    held_.declaration = true;
    rebind(values_.declaration, declaration);
    values_.fvf = fvf;
}

void StateBlock::record_vertex_shader(VertexShader* shader) {
    held_.vertex_shader = true;
    rebind(values_.vertex_shader, shader);
}

void StateBlock::record_pixel_shader(PixelShader* shader) {
    held_.pixel_shader = true;
    rebind(values_.pixel_shader, shader);
}

// Start and count are in registers and must lie within the table, as the copy does not check them.
// The size of one row scales the count to bytes: with four floats to a register, two registers are
// 32 bytes.
void StateBlock::record_vertex_floats(UINT start, const float* data, UINT count) {
    hold_range(&held_.vertex_floats, start, count);
    std::memcpy(values_.vertex_floats[start], data, count * sizeof values_.vertex_floats[0]);
}

void StateBlock::record_vertex_ints(UINT start, const int* data, UINT count) {
    hold_range(&held_.vertex_ints, start, count);
    std::memcpy(values_.vertex_ints[start], data, count * sizeof values_.vertex_ints[0]);
}

// Here one element is one register, so the byte count comes from BOOL and not from a row. The
// values are stored as given, without being reduced to TRUE or FALSE.
void StateBlock::record_vertex_bools(UINT start, const BOOL* data, UINT count) {
    hold_range(&held_.vertex_bools, start, count);
    std::memcpy(values_.vertex_bools + start, data, count * sizeof(BOOL));
}

void StateBlock::record_pixel_floats(UINT start, const float* data, UINT count) {
    hold_range(&held_.pixel_floats, start, count);
    std::memcpy(values_.pixel_floats[start], data, count * sizeof values_.pixel_floats[0]);
}

void StateBlock::record_pixel_ints(UINT start, const int* data, UINT count) {
    hold_range(&held_.pixel_ints, start, count);
    std::memcpy(values_.pixel_ints[start], data, count * sizeof values_.pixel_ints[0]);
}

void StateBlock::record_pixel_bools(UINT start, const BOOL* data, UINT count) {
    hold_range(&held_.pixel_bools, start, count);
    std::memcpy(values_.pixel_bools + start, data, count * sizeof(BOOL));
}

// The slot follows the numbering Apply undoes: transform numbers below 24 as they are, then world
// matrix n at 24 + n.
void StateBlock::record_transform(unsigned slot, const D3DMATRIX& matrix) {
    held_.transforms.set(slot);
    values_.transforms[slot] = matrix;
}

void StateBlock::record_viewport(const D3DVIEWPORT9& viewport) {
    held_.viewport = true;
    values_.viewport = viewport;
}

void StateBlock::record_scissor(const RECT& rect) {
    held_.scissor = true;
    values_.scissor = rect;
}

void StateBlock::record_material(const D3DMATERIAL9& material) {
    held_.material = true;
    values_.material = material;
}

// The index can be any number, since lights live in a map; the entry is made on first use. That
// lets the light and its enable flag be recorded in either order.
void StateBlock::record_light(DWORD index, const D3DLIGHT9& light) {
    Light& held = lights_[index];
    held.holds_light = true;
    held.light = light;
}

void StateBlock::record_light_enable(DWORD index, BOOL enable) {
    Light& held = lights_[index];
    held.holds_enable = true;
    // Any nonzero value becomes TRUE, so 5 is stored as 1.
    held.enabled = enable ? TRUE : FALSE;
}

// Copies one whole row, so the caller's plane must supply as many floats as a row has; the pointer
// is not kept afterwards.
void StateBlock::record_clip_plane(DWORD index, const float* plane) {
    held_.clip_planes.set(index);
    std::memcpy(values_.clip_planes[index], plane, sizeof values_.clip_planes[index]);
}

void StateBlock::record_npatch_mode(float segments) {
    held_.npatch = true;
    values_.npatch = segments;
}

void StateBlock::record_texture_palette(UINT palette) {
    held_.palette = true;
    values_.palette = palette;
}

}  // namespace d3d9
