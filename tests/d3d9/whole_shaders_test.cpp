// Whole compiled programs on the device against the reference interpreter: the shaders of
// the HLSL corpora, and assembly programs at the edges of the instructions' definitions.
#include "whole_shaders.h"
#include "whole_shaders_corpus.h"

#include "hlsl.h"

namespace {

using whole::Sampling;

const Sampling kSamplings[] = {{false, true}, {true, false}, {true, true}, {false, false}};

// Point sampling is exact; linear filtering weighs texels with 8 bits of sub-texel position.
float tolerance(Sampling s) { return s.linear ? 1.5e-2f : 2e-3f; }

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
            const whole::Run run = whole::make_run(tokens, 100 + n, kSamplings[n]);
            const std::string report = vertex ? harness.vertex_shader(tokens, run, tolerance(kSamplings[n]))
                                              : harness.pixel_shader(tokens, run, tolerance(kSamplings[n]));
            EXPECT_EQ(report, "") << shader.name << " (" << shader.entry << ", " << describe(kSamplings[n]) << ")";
        }
    }
}

}  // namespace
