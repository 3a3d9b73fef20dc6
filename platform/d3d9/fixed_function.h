// Fixed-function vertex and pixel processing as GLSL generated from the state that shapes
// it: transforms, lighting, fog, texture-coordinate generation and the texture stages.
//
// A key holds only the state that changes the program's code (which lights are on and of
// what type, where each material colour comes from, each stage's operation …); the values
// (matrices, colours, ranges) are uniforms of the OrvFixed block. The device builds a
// shader once per key and keeps it, so a frame only looks keys up.
#pragma once

#include "glsl.h"

#include <d3d9.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace d3d9 {

constexpr unsigned kFixedLightCount = 8;
constexpr unsigned kFixedStageCount = 8;

// Where each vertex element reaches the generated vertex shader.
enum FixedLocation : uint8_t {
    kLocationPosition = 0,
    kLocationNormal = 1,
    kLocationDiffuse = 2,
    kLocationSpecular = 3,
    kLocationTexcoord0 = 4,  // … 11
    kLocationBlendWeight = 12,
    kLocationBlendIndices = 13,
    kLocationPointSize = 14,
};

// The world matrices vertex blending reads: the first four without indices, the first
// eight by index.
constexpr unsigned kFixedBlendMatrixCount = 8;

// What shapes the generated vertex shader. Zero-filled, then set, so that it compares and
// hashes as bytes.
struct FixedVertexKey {
    uint8_t pretransformed;  // D3DFVF_XYZRHW: no transform, no lighting
    uint8_t has_normal, has_diffuse, has_specular;
    uint8_t lighting, normalize_normals, local_viewer, specular;
    // 0 material, 1 diffuse colour, 2 specular colour; a colour the vertex lacks is resolved
    // to the material before the key is made.
    uint8_t diffuse_source, ambient_source, specular_source, emissive_source;
    uint8_t fog_mode;  // vertex fog (D3DFOG_*), 0 when off or when table fog is used
    uint8_t range_fog;
    uint8_t clip_planes;     // user clip planes are on: the shader writes clip distances
    uint8_t blend_matrices;  // the world matrices a vertex blends (1–4), 0 for the world alone
    uint8_t light_type[kFixedLightCount];  // D3DLIGHTTYPE of each enabled light, 0 when off
    uint8_t texcoord_dims[8];              // components of each texture-coordinate set, 0 when absent
    // Per stage: the set it reads, its generation (D3DTSS_TCI_* >> 16), the transform's
    // output count (0: no transform).
    uint8_t stage_set[kFixedStageCount], stage_gen[kFixedStageCount], stage_count[kFixedStageCount];
    uint8_t stages;  // how many stages get coordinates
    uint8_t blend_weights;  // the weights the vertex brings (0–4)
    // Indexed blending: 0 off, 1 indices as UBYTE4, 2 as a D3DCOLOR (byte 0 in its blue).
    uint8_t blend_indices;
    uint8_t pad2;
    uint8_t fog_output;  // a pixel shader fogs: the specular alpha goes to it in orv_fog
    uint8_t has_psize;   // the vertex brings its point size (D3DFVF_PSIZE), used for D3DRS_POINTSIZE
};

struct FixedStage {
    uint8_t color_op, color_arg[3];  // arg[0] is D3DTSS_COLORARG0
    uint8_t alpha_op, alpha_arg[3];
    uint8_t result;    // D3DTA_CURRENT or D3DTA_TEMP
    uint8_t textured;  // a texture is bound to the stage
    uint8_t divide;    // a projected lookup divides by this coordinate (1–3), 0 for none
    uint8_t kind;      // the texture's: 0 2D, 1 a cube, 2 a volume (both take three coordinates)
};

// What shapes the generated pixel stages.
struct FixedPixelKey {
    FixedStage stage[kFixedStageCount];
    uint8_t stages;    // the stages before the first disabled one
    uint8_t specular;  // D3DRS_SPECULARENABLE: the specular colour is added after the stages
    // 0 none, 1 the vertex's factor (in the specular alpha), else table fog: D3DFOG_* + 1
    uint8_t fog;
    uint8_t w_fog;  // table fog over the eye distance (w) rather than the depth (z)
    uint8_t sprites;  // points drawn as sprites: the texture coordinates run over the point
    uint8_t shader_fog;  // the vertex's factor comes from a vertex shader's oFog, in orv_fog
};

template <class Key>
struct KeyBytes {
    bool operator()(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof(Key)) == 0; }
    size_t operator()(const Key& k) const {
        const auto* p = reinterpret_cast<const unsigned char*>(&k);
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < sizeof(Key); ++i) h = (h ^ p[i]) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

// The OrvFixed uniform block as the CPU fills it (std140: every member a vec4 or mat4).
// Matrices keep Direct3D's row-major memory order; GLSL reads them transposed, so that
// `M * v` there is Direct3D's `v * M`.
struct FixedUniforms {
    float world_view[16];
    float projection[16];
    float normal[16];  // the inverse transpose of world_view's upper 3 × 3
    float texture[kFixedStageCount][16];
    float material[5][4];  // diffuse, ambient, specular, emissive, (power, 0, 0, 0)
    float ambient[4];
    // Per light: diffuse, specular, ambient, camera-space position, camera-space direction,
    // (range, falloff, attenuation 0, attenuation 1), (attenuation 2, cos θ/2, cos φ/2, 0).
    float lights[kFixedLightCount][7][4];
    // start, end, density, and for a pixel shader's fog the factor's source (kFogFrom*)
    float fog[4];
    float fog_color[4];
    float texture_factor[4];
    float viewport[4];  // x, y, width, height
    float stage_constant[kFixedStageCount][4];
    float clip[6][4];  // the user clip planes in camera space
    // World-view matrices of the world matrices blending reads, and their normal matrices.
    float blend[kFixedBlendMatrixCount][16];
    float blend_normal[kFixedBlendMatrixCount][16];
};

// Where a translated pixel shader's fog factor comes from (the fourth of
// FixedUniforms::fog): the vertex's, or the depth by a table formula (D3DFOG_*), over w when
// kFogFromW is added.
constexpr float kFogFromVertex = 0.0f;
constexpr float kFogFromW = 4.0f;

// A translated shader's source made to fog, for draws with D3DRS_FOGENABLE: a vertex shader
// passes its factor on, a pixel shader blends its colour with the fog colour.
std::string with_fog(const std::string& source, bool vertex);

// The vertex shader of a key, and the inputs it reads (its v# registers are the
// FixedLocation of each element).
std::string fixed_vertex_shader(const FixedVertexKey& key, std::vector<VertexInput>* inputs);
// The fragment shader of a key; it reads the same interface that translated vertex shaders
// write.
std::string fixed_pixel_shader(const FixedPixelKey& key);

}  // namespace d3d9
