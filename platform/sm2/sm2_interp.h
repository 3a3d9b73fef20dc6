// The reference interpreter: runs one vertex (vs_1_1, vs_2_0, vs_2_x) or one pixel (ps_1_1 to
// ps_1_4, ps_2_0, ps_2_x) of a validated program in single precision with the documented
// Direct3D 9 result of every instruction. It runs one pixel alone, so it refuses dsx and dsy,
// which need the pixel's neighbours; texldd samples as texld does (the sampler model has no
// level of detail). A ps_1_x texture instruction samples the stage of its register
// number (sampler = stage, type Unknown: the caller knows what is bound there), and
// ps_1_x's colour is r0 at the end, given as color[0].
// It is the yardstick that the compiler's output and the device's GL translation are
// compared with.
//
// Usage:
//   sm2::Inputs in;                       // zero-filled
//   in.v[0] = {1, 2, 3, 1};               // vs: vertex inputs v#; ps: colour inputs v0-v1
//   in.t[0] = {0.5f, 0.5f, 0, 1};         // ps: texture coordinates t#
//   in.c[0] = {...}; in.i[0] = {4, 0, 1, 0}; in.b[0] = true;
//   in.sample = [](uint32_t s, sm2::TextureType type, const sm2::Vec4& coord, float bias) {
//     return sm2::Vec4{coord[0], coord[1], 0, 1}; };
//   sm2::Outputs out; std::string why;
//   if (!sm2::execute(program, in, &out, &why)) ...;   // why: "unsupported opcode …" etc.
//   out.pos, out.d[0], out.t[0], out.fog …   (vs)   out.color[0], out.depth, out.killed  (ps)
// def constants in the program override in.c / in.i / in.b, as in Direct3D.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sm2_program.h"

namespace sm2 {

struct Vec4 {
    float v[4] = {0, 0, 0, 0};
    float& operator[](int i) { return v[i]; }
    float operator[](int i) const { return v[i]; }
    bool operator==(const Vec4&) const = default;
};

// Returns the sampled colour. coord is the (swizzle-free) coordinate register; for texldp it
// has already been divided by its w; bias is the LOD bias of texldb (coord.w), 0 otherwise.
using SamplerFn = std::function<Vec4(uint32_t sampler, TextureType type, const Vec4& coord, float bias)>;

struct Inputs {
    Vec4 v[16];
    Vec4 t[8];
    Vec4 c[256];
    int32_t i[16][4] = {};
    bool b[16] = {};
    SamplerFn sample;  // when empty, every sample is (0, 0, 0, 1)
    // Round results written with _pp through half precision (s10e5), as a partial-precision
    // implementation may; off, every result is single precision.
    bool emulate_partial_precision = false;
    // ps_1_x: the texture stage states its texture instructions read, per stage, and the
    // range of its registers (D3DCAPS9.PixelShader1xMaxValue).
    struct Stage {
        float bump[4] = {0, 0, 0, 0};  // D3DTSS_BUMPENVMAT00, 01, 10, 11
        float lscale = 0;              // D3DTSS_BUMPENVLSCALE
        float loffset = 0;             // D3DTSS_BUMPENVLOFFSET
        bool projected = false;        // D3DTTFF_PROJECTED in D3DTSS_TEXTURETRANSFORMFLAGS
    };
    Stage stage[8];
    float max_value_1x = 8;
};

struct Outputs {
    // vertex shader
    Vec4 pos;         // oPos
    Vec4 fog;         // oFog (x)
    Vec4 point_size;  // oPts (x)
    Vec4 d[2];        // oD0-oD1
    Vec4 t[8];        // oT0-oT7
    // pixel shader
    Vec4 color[4];    // oC0-oC3
    float depth = 0;  // oDepth
    bool depth_written = false;
    bool killed = false;  // texkill discarded the pixel
    // which outputs were written, one bit per register: bit n of written_t is oTn …
    uint32_t written_pos = 0, written_d = 0, written_t = 0, written_color = 0;
};

// Runs the program once. False with a reason for a program of another version or one that
// uses something the interpreter cannot run (a loop that does not terminate in time).
bool execute(const Program& program, const Inputs& in, Outputs* out, std::string* reason);

}  // namespace sm2
