// The translation of validated vs_1_1, vs_2_0, ps_1_1 to ps_1_4 and ps_2_0 programs into
// GLSL 3.30.
//
// The shader's registers become GLSL variables of the same names (r0, v1, t2, oD0 …);
// constant registers are read from uniform blocks that all programs of a device share,
// so that they are device state as in Direct3D. The fixed parts that make OpenGL behave
// like Direct3D 9 (pixel centres, the y direction and clip-space depth, the alpha test)
// are in the epilogue of each translated shader and read the parameter block.
#pragma once

#include <sm2_program.h>

#include <cstdint>
#include <string>
#include <vector>

namespace d3d9 {

// Binding points of the uniform blocks, and their names in every translated shader.
enum UniformBlock : unsigned {
    kVertexFloatBlock = 0,   // OrvVertexFloat { vec4 vc[256]; }
    kVertexIntBlock = 1,     // OrvVertexInt { ivec4 vi[16]; ivec4 vb[4]; }
    kPixelFloatBlock = 2,    // OrvPixelFloat { vec4 pc[224]; }
    kPixelIntBlock = 3,      // OrvPixelInt { ivec4 pi[16]; ivec4 pb[4]; }
    kParameterBlock = 4,     // OrvParameters, below
    kFixedBlock = 5,         // OrvFixed: the fixed-function state (fixed_function.h)
    kUniformBlockCount = 6,
};
extern const char* const kUniformBlockNames[kUniformBlockCount];

// The parameter block as the CPU fills it (std140).
struct ShaderParameters {
    float pixel[4];  // 1 / viewport width, 1 / viewport height, alpha reference (0–255), dsy's sign
    int32_t flags[4];  // inputs whose w is 1, alpha function (0: none), clip-space z in [0, w] natively,
                       // point sprites drawn now
    float point[4];  // D3DRS_POINTSIZE, the smallest and the largest size, 0
    float clip[6][4];  // the user clip planes, 0 where disabled
    float point_scale[4];  // D3DRS_POINTSCALE_A, _B, _C, and 1 when D3DRS_POINTSCALEENABLE
    // The texture stage states that ps_1_x texture instructions read, per stage.
    float bump[8][4];   // D3DTSS_BUMPENVMAT00, 01, 10, 11
    float stage[8][4];  // D3DTSS_BUMPENVLSCALE, D3DTSS_BUMPENVLOFFSET, 1 when D3DTTFF_PROJECTED, 0
};

struct VertexInput {
    uint8_t reg;  // v#
    uint8_t usage;
    uint8_t usage_index;
};

struct Translation {
    std::string source;
    std::vector<VertexInput> inputs;  // vertex shaders: the declared inputs
    uint32_t samplers = 0;            // pixel shaders: one bit per declared sampler (ps_1_x: stage sampled)
};

// Translates a program that sm2::validate accepted. False, with a reason, for an
// instruction the translation does not offer.
bool translate(const sm2::Program& program, Translation* out, std::string* reason);

// A translated pixel shader's source with its alpha test compiled in.
std::string with_alpha_test(const std::string& source);
// A translated vertex shader's source with its clip distances written, for draws with clip
// planes on.
std::string with_clip_planes(const std::string& source);
// A translated pixel shader's source with every texture coordinate taken from the point
// sprite, for points drawn with D3DRS_POINTSPRITEENABLE.
std::string with_point_sprites(const std::string& source);

// A shader's source (translated or generated) with its two colours flat: each primitive
// takes its first vertex's, as D3DSHADE_FLAT draws.
std::string with_flat_colors(const std::string& source);

// The first lines of every generated shader: the version, the parameter block and the
// orv_ functions; and the alpha test that ends a pixel shader (it reads oC0 and writes
// orv_color). The fixed-function generator shares them.
std::string glsl_header();
std::string glsl_alpha_test();

}  // namespace d3d9
