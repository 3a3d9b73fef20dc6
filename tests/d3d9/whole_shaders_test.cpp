// Whole compiled programs on the device against the reference interpreter: the shaders of
// the HLSL corpora, and assembly programs at the edges of the instructions' definitions.
#include "whole_shaders.h"
#include "whole_shaders_corpus.h"

#include "hlsl.h"

namespace {

using whole::Sampling;

const Sampling kSamplings[] = {{false, true}, {true, false}, {true, true}, {false, false}};

// Point sampling is exact; linear filtering weighs texels with 8 bits of sub-texel position,
// an error that a program's arithmetic then carries along.
float tolerance(Sampling s) { return s.linear ? 5e-2f : 2e-3f; }

// Programs whose result the comparison cannot predict, and why.
struct Unpredictable {
    const char* name;
    bool linear_only;
    const char* why;
};

const Unpredictable kUnpredictable[] = {
    {"realistic/kDither", false, "frac(sin(x) * 43758.5453) makes sin's last bits the whole result"},
    {"engine_pixel/kGlass", false, "refract's zero vector under total reflection selects no cube face"},
};

bool unpredictable(const char* name, Sampling s) {
    for (const Unpredictable& u : kUnpredictable)
        if (std::string(u.name) == name && (!u.linear_only || s.linear)) return true;
    return false;
}

std::string describe(Sampling s) {
    return std::string(s.linear ? "linear" : "point") + (s.wrap ? ", wrapped" : ", clamped");
}

TEST_F(D3D9, CorpusShadersAgreeWithTheInterpreter) {
    make_device();
    whole::Harness harness(device);
    for (const whole::CorpusShader& shader : whole::kCorpus) {
        hlsl::Options options;
        options.entry = shader.entry;
        options.profile = shader.profile;
        const hlsl::Result compiled = hlsl::compile(shader.source, "corpus.hlsl", options);
        ASSERT_TRUE(compiled.ok) << shader.name << "\n" << compiled.messages;
        const std::vector<DWORD> tokens(compiled.code.begin(), compiled.code.end());
        const bool vertex = std::string(shader.profile) == "vs_2_0";
        for (int n = 0; n < 4; ++n) {
            if (unpredictable(shader.name, kSamplings[n])) continue;
            const whole::Run run = whole::make_run(tokens, 100 + n, kSamplings[n]);
            const std::string report = vertex ? harness.vertex_shader(tokens, run, tolerance(kSamplings[n]))
                                              : harness.pixel_shader(tokens, run, tolerance(kSamplings[n]));
            EXPECT_EQ(report, "") << shader.name << " (" << shader.entry << ", " << describe(kSamplings[n]) << ")";
        }
    }
}


// Programs at the edges of the instructions' definitions, over the grid's varying inputs: t0
// to t7 and v0, v1 of a pixel shader, v0 to v15 of a vertex shader; c0 to c3 as given.
struct Edge {
    const char* code;
    float c[4][4];
};

const Edge kEdges[] = {
    {"ps_2_0\ndcl t0\ndcl_cube s0\ntexld r0, t0, s0\nmov oC0, r0", {}},
    {"ps_2_0\ndcl t0.xy\ndcl t1.xyz\ndcl t2.xyz\ndcl_cube s0\ndcl_2d s1\ndef c2, 2, 1, 0, 0\nnrm r0.xyz, t1\nnrm r1.xyz, t2\ndp3 r2.x, r0, -r1\nmul r3.x, r2, c2.x\nmad r4.xyz, -r3.x, r0, -r1\nmov oC0, r4", {}},
    {"ps_2_0\ndcl t0.xy\ndcl t1.xyz\ndcl t2.xyz\ndcl_cube s0\ndcl_2d s1\ndef c2, 2, 1, 0, 0\nnrm r0.xyz, t1\nnrm r1.xyz, t2\ndp3 r2.x, r0, -r1\nmul r3.x, r2, c2.x\nmad r4.xyz, -r3.x, r0, -r1\ntexld r6, r4, s0\nmov oC0, r6", {}},
    {"ps_2_0\ndcl t0.xy\ndcl t1.xyz\ndcl t2.xyz\ndcl_cube s0\ndcl_2d s1\ndef c2, 2, 1, 0, 0\nnrm r0.xyz, t1\nnrm r1.xyz, t2\ndp3 r2.x, r0, -r1\nmul r3.x, r2, c2.x\nmad r4.xyz, -r3.x, r0, -r1\nadd r2.x, c2.y, -c0\ndp3_sat r0.x, r0, r1\nadd r0.x, c2.y, -r0\npow r0.x, r0.x, c1.x\nmad r0.x, r2, r0, c0\nmov oC0, r0.x", {{0.25f}, {2.5f}}},
    {"ps_2_0\ndcl t0.xy\ndcl t1.xyz\ndcl t2.xyz\ndcl_cube s0\ndcl_2d s1\ndef c2, 2, 1, 0, 0\nnrm r0.xyz, t1\nnrm r1.xyz, t2\ndp3 r2.x, r0, -r1\nmul r3.x, r2, c2.x\nmad r4.xyz, -r3.x, r0, -r1\nadd r2.x, c2.y, -c0\ndp3_sat r0.x, r0, r1\nadd r0.x, c2.y, -r0\npow r0.x, r0.x, c1.x\nmad r0.x, r2, r0, c0\nmov oC0, r0.x", {{0.25f}, {-1.5f}}},
    {"ps_2_0\ndcl t0.xy\ndcl t1.xyz\ndcl t2.xyz\ndcl_cube s0\ndcl_2d s1\ndef c2, 2, 1, 0, 0\nnrm r0.xyz, t1\nnrm r1.xyz, t2\ndp3 r2.x, r0, -r1\nmul r3.x, r2, c2.x\nmad r4.xyz, -r3.x, r0, -r1\nadd r2.x, c2.y, -c0\ndp3_sat r0.x, r0, r1\nadd r0.x, c2.y, -r0\npow r0.x, r0.x, c1.x\nmad r0.x, r2, r0, c0\ntexld r5, t0, s1\ntexld r6, r4, s0\nlrp r1, r0.x, r6, r5\nmov oC0, r1", {{0.25f}, {-1.5f}}},
};

TEST_F(D3D9, EdgeProgramsAgreeWithTheInterpreter) {
    make_device();
    whole::Harness harness(device);
    for (const Edge& edge : kEdges) {
        const std::vector<DWORD> tokens = assemble(edge.code);
        const bool vertex = std::string(edge.code).rfind("vs", 0) == 0;
        for (int n = 0; n < 4; ++n) {
            whole::Run run = whole::make_run(tokens, 200 + n, kSamplings[n]);
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k) run.c[r][k] = edge.c[r][k];
            const std::string report = vertex ? harness.vertex_shader(tokens, run, tolerance(kSamplings[n]))
                                              : harness.pixel_shader(tokens, run, tolerance(kSamplings[n]));
            EXPECT_EQ(report, "") << edge.code << "\n(" << describe(kSamplings[n]) << ")";
        }
    }
}

}  // namespace
