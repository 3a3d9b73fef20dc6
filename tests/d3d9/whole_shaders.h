// Whole programs run on the device and in the reference interpreter of the sm2 library, pixel
// by pixel, with the same constants, textures and inputs.
//
// A pixel shader runs over an 8 × 8 grid behind a pass-through vertex shader: every input
// register is an affine function of the pixel's position, so its value at each pixel centre
// is known exactly, and the grid's outputs are read back from A32B32G32R32F targets so that
// values outside [0, 1] show.
//
// A vertex shader runs once per cell of the same grid, all six vertices of a cell with the
// same inputs; its writes to oPos are moved to a spare oT register and a position of the
// harness's own is put in their place, so that each cell lands on its pixel whatever the
// program computes. Each output then reaches a float target through a pixel shader that
// copies it.
//
// oFog shows through the device's fog blend of white towards black; oDepth through a count
// of depth tests passed by quads at 64 depths.
//
// Textures are 4 × 4 with distinct texels, sampled point and linear, wrapped and clamped,
// and the interpreter's sampler does the same filtering on the same texels.
#pragma once

#include "fixture.h"
#include "shaders.h"

#include <sm2_ctab.h>
#include <sm2_interp.h>
#include <sm2_program.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace whole {

constexpr int kGrid = 8;
constexpr int kSide = 4;  // texels along each side of a 2D texture

struct Sampling {
    bool linear;
    bool wrap;
};

// The values of one run: constants, integer and boolean registers, per-input affine planes.
struct Run {
    sm2::Vec4 c[256];
    int32_t i[16][4] = {};
    BOOL b[16] = {};
    // value of input r, component k at pixel (x, y): base + dx * x + dy * y
    float base[16][4], dx[16][4], dy[16][4];
    Sampling sampling{false, true};
    bool float_target = true;  // else A8R8G8B8 targets, which saturate and round
};

struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 7) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    // Uniform in [lo, hi), never a round number.
    float in(float lo, float hi) { return lo + (hi - lo) * (static_cast<float>(next() % 100003) / 100003.0f); }
};

// A texel of sampler s's 2D texture as bytes, alpha in the top byte: every texel differs in
// every channel, and neighbours by little, so that the 8-bit weights of linear filtering stay
// within the tolerance even where a program multiplies what it samples.
inline uint32_t texel_bits(int s, int x, int y) {
    const uint32_t r = 40 + x * 13 + y * 3 + s * 17, g = 60 + x * 3 + y * 13 + s * 11, b = 150 + x * 7 + y * 9 + s * 5,
                   a = 90 + x * 11 + y * 2 + s * 19;
    return (a & 0xff) << 24 | (r & 0xff) << 16 | (g & 0xff) << 8 | (b & 0xff);
}

inline sm2::Vec4 texel(int s, int x, int y) {
    const uint32_t t = texel_bits(s, x, y);
    return {{((t >> 16) & 0xff) / 255.0f, ((t >> 8) & 0xff) / 255.0f, (t & 0xff) / 255.0f, (t >> 24) / 255.0f}};
}

// The colour of each face of sampler s's 1 × 1 cube texture, and of its 1 × 1 × 1 volume.
inline uint32_t face_bits(int s, int face) {
    return 0xff000000u | ((s * 0x130b07u + face * 0x2a1d33u + 0x203040u) & 0xffffff);
}

inline sm2::Vec4 unpack(uint32_t t) {
    return {{((t >> 16) & 0xff) / 255.0f, ((t >> 8) & 0xff) / 255.0f, (t & 0xff) / 255.0f, (t >> 24) / 255.0f}};
}

inline int address(int i, bool wrap) {
    if (wrap) return ((i % kSide) + kSide) % kSide;
    return i < 0 ? 0 : i >= kSide ? kSide - 1 : i;
}

// `shift` moves the sub-texel position of linear filtering, in texels, and rounds the
// filtered value down (shift < 0) or up to 8 bits.
inline sm2::Vec4 sample_2d(int s, float u, float v, Sampling m, float shift = 0) {
    if (!m.linear) {
        const int x = address(static_cast<int>(std::floor(u * kSide)), m.wrap);
        const int y = address(static_cast<int>(std::floor(v * kSide)), m.wrap);
        return texel(s, x, y);
    }
    const float fu = u * kSide - 0.5f + shift, fv = v * kSide - 0.5f + shift;
    const int x0 = static_cast<int>(std::floor(fu)), y0 = static_cast<int>(std::floor(fv));
    const float a = fu - x0, b = fv - y0;
    sm2::Vec4 r;
    for (int k = 0; k < 4; ++k) {
        const float t00 = texel(s, address(x0, m.wrap), address(y0, m.wrap))[k];
        const float t10 = texel(s, address(x0 + 1, m.wrap), address(y0, m.wrap))[k];
        const float t01 = texel(s, address(x0, m.wrap), address(y0 + 1, m.wrap))[k];
        const float t11 = texel(s, address(x0 + 1, m.wrap), address(y0 + 1, m.wrap))[k];
        r[k] = (t00 * (1 - a) + t10 * a) * (1 - b) + (t01 * (1 - a) + t11 * a) * b;
        // and results of 8 bits: a shift either way rounds them that way too
        if (shift < 0) r[k] = std::floor(r[k] * 255) / 255;
        if (shift > 0) r[k] = std::ceil(r[k] * 255) / 255;
    }
    return r;
}

// The face a direction selects: +x, -x, +y, -y, +z, -z by its largest component.
inline int cube_face(const sm2::Vec4& c) {
    const float ax = std::fabs(c[0]), ay = std::fabs(c[1]), az = std::fabs(c[2]);
    if (ax >= ay && ax >= az) return c[0] >= 0 ? 0 : 1;
    if (ay >= az) return c[1] >= 0 ? 2 : 3;
    return c[2] >= 0 ? 4 : 5;
}

inline sm2::SamplerFn sampler(Sampling m, float shift = 0) {
    return [m, shift](uint32_t s, sm2::TextureType type, const sm2::Vec4& c, float) {
        if (type == sm2::TextureType::Cube) return unpack(face_bits(static_cast<int>(s), cube_face(c)));
        if (type == sm2::TextureType::Volume) return unpack(face_bits(static_cast<int>(s), 6));
        return sample_2d(static_cast<int>(s), c[0], c[1], m, shift);
    };
}

// Agreement within what GPU float arithmetic and 8-bit sub-texel filtering allow.
inline bool near(float device, float reference, float tolerance) {
    if (std::isnan(device) || std::isnan(reference)) return std::isnan(device) && std::isnan(reference);
    if (std::isinf(device) || std::isinf(reference)) return device == reference;
    const float scale = std::fmax(1.0f, std::fmax(std::fabs(device), std::fabs(reference)));
    return std::fabs(device - reference) <= tolerance * scale;
}

inline std::string show(const float* v) {
    char b[160];
    std::snprintf(b, sizeof b, "(%.7g, %.7g, %.7g, %.7g)", v[0], v[1], v[2], v[3]);
    return b;
}

// The harness on a device of the fixture. Every object it makes is released by its end.
class Harness {
public:
    explicit Harness(IDirect3DDevice9* device) : device_(device) {}

    // Runs a ps_2_0 program over the grid with `run`'s inputs; empty when device and
    // interpreter agree everywhere, else the first disagreements.
    std::string pixel_shader(const std::vector<DWORD>& tokens, const Run& run, float tolerance);
    // The same for a vs_2_0 program, output by output.
    std::string vertex_shader(const std::vector<DWORD>& tokens, const Run& run, float tolerance);

private:
    struct Targets {
        IDirect3DSurface9* rt[4] = {};
        IDirect3DSurface9* copy = nullptr;
        IDirect3DSurface9* back = nullptr;
        D3DFORMAT format = D3DFMT_A32B32G32R32F;
    };
    bool begin(Targets* t, int count, D3DFORMAT format = D3DFMT_A32B32G32R32F);
    void end(Targets* t);
    std::vector<float> read(Targets* t, int target);
    bool bind_textures(const sm2::Program& program, const Run& run, std::vector<IUnknown*>* made);
    void set_constants(bool vertex, const Run& run);

    IDirect3DDevice9* device_;
};

// Inputs for a run from a seed: constants as the constant table lays them out, and planes
// whose colour registers (v0, v1 of a pixel shader) stay within [0, 1].
Run make_run(const std::vector<DWORD>& tokens, uint64_t seed, Sampling sampling);

}  // namespace whole
