// Shaders for the tests, written in assembly and assembled by the sm2 library, and the
// small functions that draw with them.
#pragma once

#include <d3d9.h>
#include <sm2_asm.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<DWORD> assemble(const std::string& text) {
    sm2::AsmResult result = sm2::assemble(text, "test.asm");
    EXPECT_TRUE(result.ok()) << result.messages << text;
    return std::vector<DWORD>(result.tokens.begin(), result.tokens.end());
}

// A vertex shader that passes clip-space positions through and copies v1 to oT0 and oD0.
inline const char* const kPassVertexShader =
    "vs_2_0\n"
    "dcl_position v0\n"
    "dcl_texcoord v1\n"
    "mov oPos, v0\n"
    "mov oT0, v1\n"
    "mov oD0, v1\n";

// A pixel shader of one colour, c0.
inline const char* const kConstantPixelShader =
    "ps_2_0\n"
    "mov oC0, c0\n";

struct ClipVertex {
    float x, y, z, w;
    float u, v, s, t;
};

// The declaration of ClipVertex: position, then texture coordinate 0.
inline const D3DVERTEXELEMENT9 kClipVertexElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 16, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

// The clip-space x and y of a point given in Direct3D's screen coordinates, whose pixel
// centres are at integers, over a width × height viewport.
inline ClipVertex at_pixel(float px, float py, float z, int width, int height, float u = 0, float v = 0) {
    return {px * 2.0f / width - 1.0f, 1.0f - py * 2.0f / height, z, 1.0f, u, v, 0.0f, 1.0f};
}
