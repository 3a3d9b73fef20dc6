// IDirect3DStateBlock9: a set of device states and their values.
//
// A block holds a chosen part of the device's state (which parts, `Held`) and a value
// for each part it holds (`Values`). CreateStateBlock makes one holding the set its type
// names and captures it; BeginStateBlock/EndStateBlock make one holding exactly what the
// program set in between, with the values it set. Capture reads only what the block
// holds, Apply sets only that, through the device's own Set* calls so that each lands
// where a call of the program would.
#pragma once

#include "resource.h"
#include "state.h"

#include <bitset>
#include <map>

namespace d3d9 {

class TextureStorage;
class VertexBuffer;
class IndexBuffer;
class VertexDeclaration;
class VertexShader;
class PixelShader;

class StateBlock final : public DeviceChild<StateBlock, IDirect3DStateBlock9> {
public:
    static constexpr unsigned kTransformCount = 24 + 256;  // as the device keeps them
    static constexpr unsigned kClipPlaneCount = 6;

    // A block holding the states of `type` (D3DSBT_ALL, PIXELSTATE, VERTEXSTATE), not yet
    // captured; a block holding nothing for recording when `type` is 0.
    StateBlock(Device* device, D3DSTATEBLOCKTYPE type);

    HRESULT Capture() override;
    HRESULT Apply() override;

    // What a Set* call made while recording puts in the block; the arguments are valid.
    void record_render_state(DWORD state, DWORD value);
    void record_sampler_state(unsigned slot, DWORD type, DWORD value);
    void record_texture_stage_state(DWORD stage, DWORD type, DWORD value);
    void record_texture(unsigned slot, TextureStorage* texture);
    void record_stream(UINT stream, VertexBuffer* buffer, UINT offset, UINT stride);
    void record_stream_frequency(UINT stream, UINT setting);
    void record_indices(IndexBuffer* indices);
    void record_declaration(VertexDeclaration* declaration, DWORD fvf);
    void record_vertex_shader(VertexShader* shader);
    void record_pixel_shader(PixelShader* shader);
    void record_vertex_floats(UINT start, const float* data, UINT count);
    void record_vertex_ints(UINT start, const int* data, UINT count);
    void record_vertex_bools(UINT start, const BOOL* data, UINT count);
    void record_pixel_floats(UINT start, const float* data, UINT count);
    void record_pixel_ints(UINT start, const int* data, UINT count);
    void record_pixel_bools(UINT start, const BOOL* data, UINT count);
    void record_transform(unsigned slot, const D3DMATRIX& matrix);
    void record_viewport(const D3DVIEWPORT9& viewport);
    void record_scissor(const RECT& rect);
    void record_material(const D3DMATERIAL9& material);
    void record_light(DWORD index, const D3DLIGHT9& light);
    void record_light_enable(DWORD index, BOOL enable);
    void record_clip_plane(DWORD index, const float* plane);
    void record_npatch_mode(float segments);
    void record_texture_palette(UINT palette);

private:
    ~StateBlock() override;
    // A Reset waits for the program to release its state blocks, as for the default pool.
    bool lost_on_reset() const override { return true; }
    void hold_everything();
    void hold_pixel_state();
    void hold_vertex_state();

    struct Held {
        std::bitset<kRenderStateCount> render;
        std::bitset<kSamplerStateCount> sampler[kSamplerCount];
        std::bitset<kTextureStageStateCount> stage[kTextureStageCount];
        std::bitset<kSamplerCount> textures;
        std::bitset<kStreamCount> streams, frequencies;
        bool indices = false, declaration = false, vertex_shader = false, pixel_shader = false;
        std::bitset<kVertexConstantsF> vertex_floats;
        std::bitset<kPixelConstantsF> pixel_floats;
        std::bitset<kConstantsI> vertex_ints, pixel_ints;
        std::bitset<kConstantsB> vertex_bools, pixel_bools;
        std::bitset<kTransformCount> transforms;
        std::bitset<kClipPlaneCount> clip_planes;
        bool viewport = false, scissor = false, material = false, npatch = false, palette = false;
    };
    struct Stream {
        VertexBuffer* buffer = nullptr;
        UINT offset = 0, stride = 0, frequency = 1;
    };
    struct Values {
        DWORD render[kRenderStateCount] = {};
        DWORD sampler[kSamplerCount][kSamplerStateCount] = {};
        DWORD stage[kTextureStageCount][kTextureStageStateCount] = {};
        // The objects are bound to the block as they are to the device: held alive, unseen
        // in the program's count.
        TextureStorage* textures[kSamplerCount] = {};
        Stream streams[kStreamCount];
        IndexBuffer* indices = nullptr;
        VertexDeclaration* declaration = nullptr;
        DWORD fvf = 0;  // the format SetFVF named, which Apply sets again rather than its declaration
        VertexShader* vertex_shader = nullptr;
        PixelShader* pixel_shader = nullptr;
        float vertex_floats[kVertexConstantsF][4] = {};
        float pixel_floats[kPixelConstantsF][4] = {};
        int vertex_ints[kConstantsI][4] = {}, pixel_ints[kConstantsI][4] = {};
        BOOL vertex_bools[kConstantsB] = {}, pixel_bools[kConstantsB] = {};
        D3DMATRIX transforms[kTransformCount] = {};
        float clip_planes[kClipPlaneCount][4] = {};
        D3DVIEWPORT9 viewport = {};
        RECT scissor = {};
        D3DMATERIAL9 material = {};
        float npatch = 0.0f;
        UINT palette = 0;
    };

    // The lights the block holds, at any index: their properties, their being on, or both.
    struct Light {
        bool holds_light = false, holds_enable = false;
        D3DLIGHT9 light = {};
        BOOL enabled = FALSE;
    };

    Device* device_;
    Held held_;
    Values values_;
    std::map<DWORD, Light> lights_;
};

}  // namespace d3d9
