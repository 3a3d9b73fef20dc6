// Whole compiled programs on the device against the reference interpreter: the shaders of
// the HLSL corpora, and assembly programs at the edges of the instructions' definitions.
#include "whole_shaders.h"
#include "whole_shaders_corpus.h"

#include "hlsl.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using whole::Sampling;

// The order matters: index 0 is the setting used for the unoptimised code and for the first run of
// an edge program, and the loop over the other modes starts at 1. The loops below spell out the
// length as 4, so a setting added here is not run until they change too.
const Sampling kSamplings[] = {{false, true}, {true, false}, {true, true}, {false, false}};

// Point sampling is exact; linear filtering weighs texels with 8 bits of sub-texel position,
// an error that a program's arithmetic then carries along.
float tolerance(Sampling s) { return s.linear ? 5e-2f : 2e-3f; }

// Programs whose result the comparison cannot predict, and why.
struct Unpredictable {
    // Compared whole with CorpusShader::name, so renaming a corpus entry without renaming it here
    // brings the comparison back.
    const char* name;
    // True would skip a program under linear filtering alone. Both entries below are false, so
    // they are left out under all four samplings and in the unoptimised pass as well.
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

// A file that cannot be opened gives an empty string, not an error; the caller's check for an
// empty source is what reports it. Binary mode keeps the bytes as they are on disk.
std::string shader_file(const char* name) {
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/hlsl/shaders/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string describe(Sampling s) {
    return std::string(s.linear ? "linear" : "point") + (s.wrap ? ", wrapped" : ", clamped");
}

// Compiles each corpus shader, runs the optimised code under the four samplings and then the code
// built without optimisation once. A failed ASSERT ends the whole test, later shaders included,
// while a disagreement is an EXPECT and lets the rest go on.
TEST_F(D3D9, CorpusShadersAgreeWithTheInterpreter) {
    make_device();
    whole::Harness harness(device);
    for (const whole::CorpusShader& shader : whole::kCorpus) {
        hlsl::Options options;
        options.entry = shader.entry;
        options.profile = shader.profile;
        // A null source, not an empty one, is what sends the lookup to the file.
        const std::string source = shader.source ? shader.source : shader_file(shader.file);
        ASSERT_FALSE(source.empty()) << shader.name;
        const hlsl::Result compiled = hlsl::compile(source, "corpus.hlsl", options);
        ASSERT_TRUE(compiled.ok) << shader.name << "\n" << compiled.messages;
        const std::vector<DWORD> tokens(compiled.code.begin(), compiled.code.end());
        // Whatever is not exactly "vs_2_0" goes down the pixel shader path, so a corpus entry with
        // another vertex profile would need this test widened.
        const bool vertex = std::string(shader.profile) == "vs_2_0";
        for (int n = 0; n < 4; ++n) {
            if (unpredictable(shader.name, kSamplings[n])) continue;
            // The second argument runs from 100 to 103 with the sampling. The unoptimised pass
            // below uses 100 again, the number that goes with kSamplings[0] here.
            const whole::Run run = whole::make_run(tokens, 100 + n, kSamplings[n]);
            const std::string report = vertex ? harness.vertex_shader(tokens, run, tolerance(kSamplings[n]))
                                              : harness.pixel_shader(tokens, run, tolerance(kSamplings[n]));
            // The harness answers with text: an empty report is agreement, and anything else is
            // printed by the failed comparison.
            EXPECT_EQ(report, "") << shader.name << " (" << shader.entry << ", " << describe(kSamplings[n]) << ")";
        }
        // The unoptimised code, where the compiler leaves more instructions for the device.
        if (unpredictable(shader.name, kSamplings[0])) continue;
        // Entry and profile stay in options from the first compilation, so the two programs differ
        // by this flag alone.
        options.flags = hlsl::kFlagSkipOptimization;
        const hlsl::Result plain = hlsl::compile(source, "corpus.hlsl", options);
        if (!plain.ok) continue;  // it may run out of registers or slots
        const std::vector<DWORD> plain_tokens(plain.code.begin(), plain.code.end());
        // The run is made afresh because make_run takes the token stream, and this one is not the
        // stream the earlier runs were made for.
        const whole::Run run = whole::make_run(plain_tokens, 100, kSamplings[0]);
        const std::string report = vertex ? harness.vertex_shader(plain_tokens, run, tolerance(kSamplings[0]))
                                          : harness.pixel_shader(plain_tokens, run, tolerance(kSamplings[0]));
        EXPECT_EQ(report, "") << shader.name << " (" << shader.entry << ", unoptimised)";
    }
}

// Programs at the edges of the instructions' definitions, over the grid's varying inputs (r0
// and r1 hold t0 and t1 of a pixel shader, v0 and v1 of a vertex shader, each running through
// negatives, 0 and positives across the grid), with the constants c0 to c3 as given; each
// writes r2, which the frame puts out through oC0 or oT0.
struct Edge {
    const char* name;
    // Each non-empty string ends in its own newline, since the frame adds none after it. The text
    // "dcl_2d" in here is also what makes a pixel program run under the other three samplings.
    const char* defs;  // before the frame's first instruction
    // Needs no final newline, as the frame adds one. A vertex program should leave r0 as it found
    // it, because the frame copies r0 to oPos at the end.
    const char* code;
    int only = 0;  // 1: vs_2_0 alone, 2: ps_2_0 alone
};

// c0 holds zeros of both signs and halves, c1 large values, c2 ordinary ones, c3 ends of range.
const float kEdgeConstants[4][4] = {
    {0, -0.0f, 0.5f, -1.5f}, {100, -100, 37.3f, 10}, {2.5f, -2.5f, 1.5f, -0.5f}, {127.5f, 128.5f, -150, 200}};

// Entries without a last number run as both shader types. As an example of how the constants steer
// a program, relative addressing first loads a0.x from c0.x, which is 0, so c[a0.x + 255].y reads
// 2 from c255 and c[a0.x + 254].z reads 7 from c254. The loop with i1 = 3, 1, 2 goes round three
// times with aL at 1, 3 and 5, adding c1, c3 and c5.
const Edge kEdges[] = {
    {"rcp of the inputs, of 0 and of -0", "", "rcp r2.x, r0.x\nrcp r2.y, c0.x\nrcp r2.z, c0.y\nrcp r2.w, -r0.y"},
    {"rsq of negatives and of 0", "", "rsq r2.x, r0.x\nrsq r2.y, c0.x\nrsq r2.z, -r0.y\nrsq r2.w, c0.w"},
    {"log of 0, of negatives and of the inputs", "", "log r2.x, r0.x\nlog r2.y, c0.x\nlog r2.z, -r0.y\nlog r2.w, c0.y"},
    {"exp of large and very negative values", "",
     "exp r2.x, c3.x\nexp r2.y, c3.y\nexp r2.z, c3.z\nmul r3.x, r0.x, c1.x\nexp r2.w, r3.x"},
    {"pow of 0 to 0, of 0 to negatives, of negatives", "",
     "pow r2.x, c0.x, c0.x\npow r2.y, c0.x, c2.y\npow r2.z, r0.x, c2.x\npow r2.w, r0.y, r1.x"},
    {"frc and floor of negatives and large values", "",
     "frc r2.xy, r0\nmul r3, r0, c1.z\nfrc r3, r3\nmov r2.z, r3.z\nfrc r4, -r0\nadd r2.w, -r4.w, -r0.w"},
    {"sincos within and outside -pi to pi",
     "def c4, -1.5500992e-006, -2.1701389e-005, 0.0026041667, 0.00026041668\n"
     "def c5, -0.020833334, -0.125, 1.0, 0.5\n",
     "sincos r2.xy, r0.x, c4, c5\nmul r3.x, r0.y, c1.w\nsincos r4.xy, r3.x, c4, c5\nmov r2.z, r4.x\nmov r2.w, r4.y"},
    {"nrm of a zero vector and of the inputs", "", "nrm r2.xyz, r0\nnrm r3.xyz, c0.x\nmov r2.w, r3.y"},
    {"cmp on zeros of both signs and the inputs", "", "cmp r2.xy, c0, c2, -c2\ncmp r2.zw, r0, r1, -r1", 2},
    {"lrp beyond 0 to 1", "", "mul r3, r0, c2.x\nlrp r2, r3, r1, c2"},
    {"dp2add", "", "dp2add r2, r0, r1, c2.z", 2},
    {"mad, min, max and abs on the inputs", "", "mad r3, r0, r1, c2\nmin r4, r3, r1\nmax r2, r4, -r0\nabs r2.w, r3"},
    {"crs and dp4 with negated and swizzled sources", "",
     "mov r3, -r1.yzxw\ncrs r2.xyz, r0, r3\ndp4 r2.w, r0.wzyx, -r1"},
    {"partial precision", "", "mul_pp r2, r0, r1\nrcp_pp r3.x, r0.x\nadd_pp r2.w, r2.w, r3.x", 2},
    {"saturated results", "", "mul_sat r2, r0, c2.xyzw", 2},
    {"mova rounding of the inputs and of halves",
     "def c8, 0.25, 0.5, 0.75, 1\ndef c9, 2, 3, 4, 5\ndef c10, 6, 7, 8, 9\ndef c11, 10, 11, 12, 13\n"
     "def c12, 14, 15, 16, 17\n",
     "mova a0.x, r0.x\nmov r2.x, c[a0.x + 10].x\nmova a0.xy, c0.zw\nmov r2.y, c[a0.x + 10].y\n"
     "mov r2.z, c[a0.y + 10].z\nmova a0.x, -c0.z\nmov r2.w, c[a0.x + 10].w",
     1},
    {"relative addressing at the ends of the constant registers",
     "def c255, 1, 2, 3, 4\ndef c254, 5, 6, 7, 8\ndef c4, 9, 10, 11, 12\n",
     "mova a0.x, c0.x\nmov r2.x, c[a0.x + 255].y\nmov r2.y, c[a0.x + 254].z\nmova a0.x, r0.x\n"
     "mov r3, c[a0.x + 2]\nmov r2.z, r3.w\nmov r2.w, c[a0.x + 252].x",
     1},
    {"sge, slt and sgn on the inputs and zeros", "",
     "sge r2.x, r0.x, c0.x\nslt r2.y, r0.y, c0.y\nsgn r2.zw, r0, r3, r4", 1},
    {"fog beyond 0 to 1 and colours left unwritten", "", "mul r2, r0, c2.x\nmov oFog, r2.x\nmov oD1, r1", 1},
    {"oDepth beyond 0 to 1", "", "mul r3, r0, c2.z\nmov oDepth, r3.x\nmov r2, r1", 2},
    {"oDepth of killed pixels", "", "mov oDepth, r1.x\ntexkill r0\nmov r2, r1", 2},
    {"texldp with w through 0 and below", "dcl_2d s0\n", "texldp r2, t0, s0", 2},
    {"texld, texldb and texldp of one texture at computed coordinates", "dcl_2d s0\ndcl_2d s1\n",
     "mul r3, r0, c2.x\ntexld r4, r3, s1\ntexldb r5, r0, s0\nadd r2, r4, r5\nmov r3.w, c2.z\ntexldp r4, r3, s0\nadd "
     "r2, r2, r4",
     2},
    {"a loop over constants with aL and application counts", "defi i1, 3, 1, 2, 0\n",
     "mov r2, c0\nloop aL, i1\nadd r2, r2, c[aL + 0]\nendloop\nrep i0\nadd r2, r2, r0\nendrep", 1},
    {"branches on application booleans and calls", "defb b3, true\n",
     "mov r2, r1\nif b0\nadd r2, r2, c2\nelse\ncall l1\nendif\ncallnz l1, b3\nret\nlabel l1\nmul r2, r2, c2.y\nret", 1},
    {"texkill of the inputs", "", "texkill r0\nmov r2, r1", 2},
    {"every colour output at once, beyond 0 to 1", "",
     "mul r2, r0, c2.x\nmov oC1, r1\nmul r3, r0, c1.w\nmov oC2, r3\nrcp r4, r1.y\nmov oC3, r4", 2},
    {"expp, logp and lit on the inputs", "",
     "expp r3, r0.x\nlogp r4, r0.y\nmov r2.xy, r3.yz\nmov r2.z, r4.z\nlit r5, r1\nmov r2.w, r5.z", 1},
};

// Wraps each entry in a small frame, assembles it and compares device and interpreter. Pixel
// programs get further passes: the other samplings if they declare a 2D sampler, then an 8-bit
// target.
TEST_F(D3D9, EdgeProgramsAgreeWithTheInterpreter) {
    make_device();
    whole::Harness harness(device);
    for (const Edge& edge : kEdges) {
        for (int vertex = 0; vertex < 2; ++vertex) {
            if ((edge.only == 1 && !vertex) || (edge.only == 2 && vertex)) continue;
            // Declarations and definitions have to come before the arithmetic, hence the order:
            // version, dcl, defs, the two movs that load r0 and r1, the entry's code, then the
            // outputs. A pixel program ends in "mov oC0, r2", a vertex program in "mov oT0, r2"
            // and "mov oPos, r0".
            const std::string code =
                std::string(vertex ? "vs_2_0\ndcl_texcoord0 v0\ndcl_texcoord1 v1\n" : "ps_2_0\ndcl t0\ndcl t1\n") +
                edge.defs + std::string("mov r0, ") + (vertex ? "v0" : "t0") + "\nmov r1, " + (vertex ? "v1" : "t1") +
                "\n" + edge.code + "\n" + (vertex ? "mov oT0, r2\nmov oPos, r0\n" : "mov oC0, r2\n");
            const std::vector<DWORD> tokens = assemble(code);
            whole::Run run = whole::make_run(tokens, 7, kSamplings[0]);
            // Overwrites c0 to c3 alone. Higher constants, such as the c5 that the aL loop
            // reaches, stay as make_run left them.
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k) run.c[r][k] = kEdgeConstants[r][k];
            const std::string report = vertex ? harness.vertex_shader(tokens, run, tolerance(kSamplings[0]))
                                              : harness.pixel_shader(tokens, run, tolerance(kSamplings[0]));
            EXPECT_EQ(report, "") << edge.name << (vertex ? " (vs_2_0)" : " (ps_2_0)");
            if (vertex) continue;
            // A program that samples does so in every filtering and addressing mode.
            for (int n = 1; n < 4 && std::string(edge.defs).find("dcl_2d") != std::string::npos; ++n) {
                // A copy, so that run keeps kSamplings[0] for the 8-bit pass. The constants set
                // above come along, and n starts at 1 because index 0 has just been run.
                whole::Run other = run;
                other.sampling = kSamplings[n];
                EXPECT_EQ(harness.pixel_shader(tokens, other, tolerance(kSamplings[n])), "")
                    << edge.name << " (ps_2_0, " << describe(kSamplings[n]) << ")";
            }
            // The same colours into 8-bit targets, which saturate and round them.
            run.float_target = false;
            // The allowance is one and a half steps of an 8-bit channel, about 0.0059: rounding to
            // the nearest step accounts for half of one, and the rest is room for the arithmetic.
            // This pass comes last because it changes run itself, which the copies above are taken
            // from.
            EXPECT_EQ(harness.pixel_shader(tokens, run, 1.5f / 255), "") << edge.name << " (ps_2_0, 8 bits)";
        }
    }
}

// oPts computed by a vertex shader, bounded by D3DRS_POINTSIZE_MAX: each point, centred on
// a pixel corner, covers the square of the size the interpreter gives.
TEST_F(D3D9, PointSizesFromTheShaderCoverTheirSquares) {
    make_device();
    // The size is c0.x * c0.y + c0.z, so each row of points below sets it through one constant
    // register.
    const std::vector<DWORD> vs_tokens =
        assemble("vs_2_0\ndcl_position v0\nmul r0.x, c0.x, c0.y\nadd r0.x, r0.x, c0.z\nmov oPts, r0.x\nmov oPos, v0\n");
    // White on a target cleared to black makes coverage something that can be counted.
    const std::vector<DWORD> ps_tokens = assemble("ps_2_0\ndef c0, 1, 1, 1, 1\nmov oC0, c0\n");
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vs_tokens.data(), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(ps_tokens.data(), &ps), D3D_OK);
    ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetVertexDeclaration(declaration);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    sm2::Program program;
    std::string why;
    // Validation also fills program, which execute needs below. The size is given in bytes, four
    // to a token.
    ASSERT_EQ(sm2::validate(vs_tokens.data(), vs_tokens.size() * 4, &why, &program), S_OK) << why;
    struct Point {
        float c0[4];
        float max_size;
    };
    // The rows give sizes 2, 4, 6 and 20, and the last is held to 8 by its maximum, so 4, 16, 36
    // and 64 pixels are expected. The sizes drawn are all even, so a square centred on a pixel
    // corner ends on pixel borders and no pixel is half covered.
    const Point points[] = {{{1, 2, 0, 0}, 64}, {{1.5f, 2, 1, 0}, 64}, {{-2, 1, 8, 0}, 64}, {{5, 4, 0, 0}, 8}};
    for (const Point& p : points) {
        sm2::Inputs in;
        // The interpreter gets the same four numbers that SetVertexShaderConstantF hands to the
        // device below; if the two drifted apart, the expected size would mean nothing.
        in.c[0] = {{p.c0[0], p.c0[1], p.c0[2], p.c0[3]}};
        sm2::Outputs out;
        ASSERT_TRUE(sm2::execute(program, in, &out, &why)) << why;
        // The device's limit is applied here by hand, since the interpreter is given no render
        // state. The cast drops a fraction, so a new row should give a whole number.
        const int size = static_cast<int>(std::clamp(out.point_size[0], 1.0f, p.max_size));
        float max_size = p.max_size;
        DWORD bits;
        // Render states are DWORDs, and this one wants the bit pattern of the float, not its value
        // converted: 8.0f has to arrive as 0x41000000, not as 8.
        std::memcpy(&bits, &max_size, 4);
        device->SetRenderState(D3DRS_POINTSIZE_MAX, bits);
        device->SetVertexShaderConstantF(0, p.c0, 1);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->BeginScene();
        ClipVertex v = at_pixel(15.5f, 15.5f, 0.5f, kWidth, kHeight);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v), D3D_OK);
        device->EndScene();
        const std::vector<D3DCOLOR> pixels = read_back();
        int covered = 0;
        // The mask drops alpha, so a pixel counts when its red, green and blue are full.
        for (D3DCOLOR c : pixels) covered += (c & 0xffffff) == 0xffffff;
        EXPECT_EQ(covered, size * size) << "oPts " << out.point_size[0];
    }
    // The device lets go of the shaders and the declaration before the test releases its own
    // references.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    vs->Release();
    ps->Release();
    declaration->Release();
}

}  // namespace
