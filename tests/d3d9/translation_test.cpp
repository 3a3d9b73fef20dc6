// The GLSL translation against the reference interpreter of the sm2 library: a table of
// instructions, each run on the device and in the interpreter with the same constants,
// the results compared through the colour they write.
//
// Results reach the back buffer through mad_sat with a scale and an offset chosen per
// case, so values outside [0, 1] and the edge results (rcp of 0 is FLT_MAX, not infinity)
// show as distinct colours.
#include "fixture.h"
#include "shaders.h"

#include <sm2_interp.h>
#include <sm2_program.h>

#include <cfloat>
#include <cmath>

namespace {

// One row of the table. The test assembles code twice, once to show r0's x, y and z and once to
// show its w, and gives the device and the interpreter the same constants.
struct Case {
    // Picks the device stage that runs the code, and with it the output that interpreted() reads:
    // oD0 for a vertex shader, oC0 for a pixel shader.
    bool vertex;       // run in the vertex shader (the colour goes out through oD0)
    const char* code;  // computes r0 from c1, c2, c3
    // Row 0 becomes c1, row 1 c2 and row 2 c3. Rows and components left out of the initializer are
    // zero, so code that reads them gets 0.
    float c[3][4];
    // Shown colour = r0 * scale + offset, clamped to [0, 1]. The defaults spread [-2, 2] over the
    // whole range: -2 gives 0, 0 gives 0.5 and 2 gives 1. A result outside that range saturates
    // and hides differences, so such a case needs its own pair.
    float scale = 0.25f;
    float offset = 0.5f;
};

// Scales FLT_MAX × 1e-20 to 0.5: infinity would give 1.
constexpr float kHugeScale = 0.5f / (FLT_MAX * 1e-20f);

// A case's position here decides where it is drawn, sixteen to a row of blocks. With kHugeScale,
// rcp of 0 gives FLT_MAX * 1e-20 * kHugeScale = 0.5, and log of 0, which is negative, uses
// -kHugeScale to reach the same 0.5. The m4x4 case takes its matrix from c2 to c5, so its last two
// rows are the sincos constants: w is -0.020833 - 0.0625 - 1 + 0.5 = -0.5833, shown as about
// 0.354.
const Case kCases[] = {
    {false, "mov r0, c1", {{0.5f, -1, 1.5f, 0.25f}}},
    {false, "add r0, c1, c2", {{0.5f, -1, 1.5f, 0.25f}, {0.25f, 0.5f, -1, 1}}},
    {false, "sub r0, c1, c2", {{0.5f, -1, 1.5f, 0.25f}, {0.25f, 0.5f, -1, 1}}},
    {false, "mul r0, c1, c2", {{0.5f, -1, 1.5f, 0.25f}, {3, 0.5f, -1, 4}}},
    {false, "mad r0, c1, c2, c3", {{0.5f, -1, 1.5f, 0.25f}, {3, 0.5f, -1, 4}, {-1, 0.25f, 1, -0.5f}}},
    {false, "min r0, c1, c2", {{0.5f, -1, 1.5f, 0.25f}, {0.25f, 0.5f, -1, 0.25f}}},
    {false, "max r0, c1, c2", {{0.5f, -1, 1.5f, 0.25f}, {0.25f, 0.5f, -1, 0.25f}}},
    {false, "rcp r0, c1.x", {{4, 0, 0, 0}}},
    {false, "rcp r0, c1.y", {{4, -0.5f, 0, 0}}},
    {false, "rcp r0, c1.x\nmul r0, r0, c2", {{0, 0, 0, 0}, {1e-20f, 1e-20f, 1e-20f, 1e-20f}}, kHugeScale, 0},
    {false, "rsq r0, c1.x", {{-4, 0, 0, 0}}},
    {false, "rsq r0, c1.x\nmul r0, r0, c2", {{0, 0, 0, 0}, {1e-20f, 1e-20f, 1e-20f, 1e-20f}}, kHugeScale, 0},
    {false, "exp r0, c1.x", {{-1, 0, 0, 0}}},
    {false, "log r0, c1.x", {{-0.25f, 0, 0, 0}}},
    {false, "log r0, c1.x\nmul r0, r0, c2", {{0, 0, 0, 0}, {1e-20f, 1e-20f, 1e-20f, 1e-20f}}, -kHugeScale, 0},
    {false, "pow r0, c1.x, c2.x", {{-4, 0, 0, 0}, {0.5f, 0, 0, 0}}},
    {false, "pow r0, c1.x, c2.x", {{0, 0, 0, 0}, {0, 0, 0, 0}}},
    {false, "frc r0, c1", {{-1.25f, 2.5f, 0.75f, -0.5f}}},
    {false, "abs r0, c1", {{-1.25f, 0.5f, -0.75f, 1}}},
    {false, "dp3 r0, c1, c2", {{0.5f, -1, 0.25f, 9}, {1, 0.5f, 2, 9}}},
    {false, "dp4 r0, c1, c2", {{0.5f, -1, 0.25f, 0.5f}, {1, 0.5f, 2, -1}}},
    {false, "dp2add r0, c1, c2, c3.z", {{0.5f, -1, 9, 9}, {1, 0.5f, 9, 9}, {0, 0, 0.75f, 0}}},
    {false, "nrm r0, c1", {{3, 4, 0, 5}}, 0.5f, 0.5f},
    {false, "nrm r0, c1", {{0, 0, 0, 1}}},
    {false, "mov r1, c1\nmov r2, c2\ncrs r0.xyz, r1, r2", {{1, 0, 0, 0}, {0, 0.5f, 0, 0}}},
    {false, "mov r1, c1\nsincos r0.xy, r1.x, c4, c5", {{0.5f, 0, 0, 0}}},
    {false, "lrp r0, c1, c2, c3", {{0.25f, 0.5f, 0, 1}, {1, -1, 0.5f, 0}, {0, 1, -0.5f, 2}}},
    {false, "cmp r0, c1, c2, c3", {{0, -0.5f, 1, -2}, {0.25f, 0.5f, 0.75f, 1}, {-1, -0.75f, -0.5f, -0.25f}}},
    {false, "m4x4 r0, c1, c2", {{1, 0.5f, -1, 1}}},
    {false, "add r0, -c1, c2", {{0.5f, -1, 1.5f, 0.25f}, {-0.25f, 0.5f, -1, 1}}},
    {false, "mov r0, c1.wzyx", {{0.5f, -1, 1.5f, 0.25f}}},
    {false, "mov r0, c1.y", {{0.5f, -1, 1.5f, 0.25f}}},
    {false, "mov r0.xz, c1", {{0.5f, -1, 1.5f, 0.25f}}},
    {false, "mov_sat r0, c1", {{0.5f, -1, 1.5f, 0.25f}}, 1, 0},
    {false, "def c1, 1, 0.5, 0.25, 0\nmov r0, c1", {{-1, -1, -1, -1}}},
    // Sampler 0 holds a black texel and a white one, point-sampled and wrapped.
    {false, "dcl_2d s0\nmov r1, c1\ntexld r0, r1, s0", {{0.75f, 0, 0, 4}}, 1, 0},
    {false, "dcl_2d s0\nmov r1, c1\ntexldp r0, r1, s0", {{3, 0, 0, 4}}, 1, 0},   // 3 / 4: white
    {false, "dcl_2d s0\nmov r1, c1\ntexldb r0, r1, s0", {{1.25f, 0, 0, 0.5f}}, 1, 0},
    {false, "mov r0, c2\nmov r1, c1\ntexkill r1", {{0.5f, -0.25f, 0, 0}, {1, 1, 1, 1}}, 1, 0},  // discarded
    {false, "mov r0, c2\nmov r1, c1\ntexkill r1", {{0.5f, 0.25f, 0, -1}, {1, 1, 1, 1}}, 1, 0},  // w counts too
    {true, "slt r0, c1, c2", {{0.5f, -1, 1.5f, 0.25f}, {0.5f, 0, 1, 1}}, 1, 0},
    {true, "sge r0, c1, c2", {{0.5f, -1, 1.5f, 0.25f}, {0.5f, 0, 1, 1}}, 1, 0},
    {true, "lit r0, c1", {{0.5f, 0.5f, 0, 2}}, 1, 0},
    {true, "lit r0, c1", {{-0.5f, 0.5f, 0, 2}}, 1, 0},
    {true, "lit r0, c1", {{0.5f, 0.999f, 0, 200}}, 1, 0},  // the power is clamped to 127.9961
    {true, "dst r0, c1, c2", {{9, 0.5f, 0.25f, 9}, {9, 0.5f, 9, 0.75f}}, 1, 0},
    {true, "mov r1, c1\nmov r2, c2\nsgn r0, c1, r1, r2", {{-3, 0, 0.5f, 2}}},
    {true, "expp r0, c1.x", {{-2, 0, 0, 0}}},
    {true, "logp r0, c1.x", {{8, 0, 0, 0}}, 0.125f, 0},
    {true, "mova a0.x, c1.x\nmov r0, c[a0.x + 2]", {{1.5f, 0, 0, 0}, {0, 0, 0, 0}, {0.75f, 0.5f, 0.25f, 1}}, 1, 0},
    {true, "def c3, 0.25, 0.5, 0.75, 1\nmova a0.x, c1.x\nmov r0, c[a0.x + 2]", {{0.6f, 0, 0, 0}}, 1, 0},
    {true, "m3x2 r0.xy, c1, c2", {{1, 0.5f, -1, 0}, {0.5f, 0.5f, 0.5f, 0}, {1, -1, 0, 0}}},
    {false, "m3x3 r0.xyz, c1, c2", {{1, 0.5f, -1, 9}, {0.5f, 0.5f, 0.5f, 9}, {1, -1, 0, 9}}},
    {false, "m4x3 r0.xyz, c1, c2", {{1, 0.5f, -1, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, -1, 0, -1}}},
    {true, "m3x4 r0, c1, c2", {{1, 0.5f, -1, 9}, {0.5f, 0.5f, 0.5f, 9}, {1, -1, 0, 9}}},
    {true, "defb b1, false\nmov r0, c1\ncallnz l2, b1\nret\nlabel l2\nmov r0, c2\nret",
     {{0.5f, 0.25f, 0.75f, 1}, {0, 0, 0, 0}}, 1, 0},
    {true, "defi i0, 3, 0, 0, 0\nmov r0, c1\nrep i0\nadd r0, r0, c2\nendrep", {{0, 0, 0, 0}, {0.25f, 0.1f, 0, 0.3f}},
     1, 0},
    {true, "defi i0, 2, 1, 1, 0\nmov r0, c1\nloop aL, i0\nadd r0, r0, c[aL + 1]\nendloop",
     {{0, 0, 0, 0}, {0.25f, 0.5f, 0, 0}, {0.5f, 0.25f, 0, 0}}, 1, 0},
    {true, "defb b0, true\nmov r0, c1\nif b0\nadd r0, r0, c2\nelse\nsub r0, r0, c2\nendif",
     {{0.5f, 0.5f, 0.5f, 0.5f}, {0.25f, -0.25f, 0, 0.5f}}, 1, 0},
    {true, "mov r0, c1\ncall l0\nmov r0.w, c2.w\nret\nlabel l0\nadd r0, r0, c2\nret",
     {{0.5f, 0.5f, 0.5f, 0.5f}, {0.25f, -0.25f, 0, 0.75f}}, 1, 0},
};

// The constants every case gets besides its own: sincos's two, and the output mapping.
const float kSinCos[2][4] = {{-1.5500992e-006f, -2.1701389e-005f, 0.0026041667f, 0.00026041668f},
                             {-0.020833334f, -0.125f, 1.0f, 0.5f}};

// Wraps a case's code in a complete shader. The declarations a case needs (def, defi, defb,
// dcl_2d) stand at the start of its code, so nothing but the version and the position's dcl may be
// put before it.
std::string shader_text(const Case& c, bool alpha) {
    // The comparison looks at red, green and blue, so w is invisible by itself. Copying it over
    // the whole register before the output mapping puts it in all three.
    const std::string finish = alpha ? "mov r0, r0.w\n" : "";
    // The position passes through v0 untouched, so a vertex case covers the same pixels whatever
    // its code computes. The mapping constants sit in c10 and c11, clear of c1 to c5, which the
    // cases use.
    if (c.vertex)
        return std::string("vs_2_0\ndcl_position v0\n") + c.code + "\n" + finish +
               "mad oD0, r0, c10, c11\nmov oPos, v0\n";  // oD0 is clamped to [0, 1] on its way out
    // Here the clamp is part of the instruction itself, where the vertex variant leaves it to the
    // colour output.
    return std::string("ps_2_0\n") + c.code + "\n" + finish + "mad_sat r0, r0, c10, c11\nmov oC0, r0\n";
}

// The colour the interpreter says the case writes.
D3DCOLOR interpreted(const std::vector<DWORD>& tokens, const Case& c, const float* constants) {
    // validate fills program as it checks the tokens, and execute then runs that program, so this
    // order is needed.
    sm2::Program program;
    std::string why;
    // The size is in bytes, four to a token. EXPECT rather than ASSERT, because ASSERT returns
    // without a value and this function returns a colour.
    EXPECT_EQ(sm2::validate(tokens.data(), tokens.size() * 4, &why, &program), S_OK) << why;
    sm2::Inputs in;
    // Loads c0 to c15 from the same sixteen-register array that the test uploads to the device, so
    // a difference in colour cannot come from the inputs.
    for (int r = 0; r < 16; ++r)
        for (int k = 0; k < 4; ++k) in.c[r][k] = constants[r * 4 + k];
    // The position a vertex case declares as v0. It goes on to oPos alone and no case computes
    // with it, so one fixed point stands for all four corners of the quad.
    in.v[0] = {{0, 0, 0.5f, 1}};
    // Stands in for the device's 2 × 1 texture: wrapped, point-sampled, with black on the left and
    // white on the right. It divides nothing by w itself, so for texldp the coordinate has to
    // arrive projected: 3 / 4 picks white, while a bare 3 would wrap to 0 and pick black.
    in.sample = [](uint32_t, sm2::TextureType, const sm2::Vec4& coord, float) {
        // Subtracting the floor wraps the coordinate into [0, 1), for negative values too: 1.25
        // becomes 0.25, which falls in the black half.
        const float u = coord[0] - std::floor(coord[0]);
        const float l = u < 0.5f ? 0.0f : 1.0f;
        // An L8 texel reads as its luminance in red, green and blue, with an alpha of 1. The w
        // half of the texture cases depends on that 1.
        return sm2::Vec4{{l, l, l, 1}};
    };
    sm2::Outputs out;
    EXPECT_TRUE(sm2::execute(program, in, &out, &why)) << why;
    if (out.killed) return 0;  // the cleared background
    // Chooses the output by stage, matching the register shader_text() wrote.
    const sm2::Vec4 v = c.vertex ? out.d[0] : out.color[0];
    // Clamps first, then rounds to the nearest of 256 steps: 0.5 is 127.5 and becomes 128. The
    // clamp also covers the vertex cases, whose mad has no _sat. Since fmax returns the operand
    // that is a number, a NaN comes out as 0.
    auto channel = [](float f) { return static_cast<D3DCOLOR>(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255)); };
    // Red, green and blue without alpha, so the expected colour has zero in its top byte.
    return channel(v[0]) << 16 | channel(v[1]) << 8 | channel(v[2]);
}

// Draws every case into its own block within one scene, computing the expected colour as it goes,
// then reads the back buffer once and compares block by block.
TEST_F(D3D9, TranslationAgreesWithTheInterpreter) {
    make_device();
    // The position alone is declared, at offset 0 of each vertex. The draw passes the size of a
    // ClipVertex as its stride, so the other members are stepped over.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    device->SetVertexDeclaration(declaration);
    // The quads do not overlap, so depth has no part in the result and the test is left off.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // The partners of the shaders under test: pass_vs feeds the pixel cases their positions, and
    // color_ps shows the oD0 that the vertex cases write. Each is kept simple so that a wrong
    // colour points to the case's own code.
    IDirect3DVertexShader9* pass_vs = nullptr;
    IDirect3DPixelShader9* color_ps = nullptr;
    std::vector<DWORD> pass = assemble("vs_2_0\ndcl_position v0\nmov oPos, v0\n");
    std::vector<DWORD> color = assemble("ps_2_0\ndcl v0\nmov oC0, v0\n");
    ASSERT_EQ(device->CreateVertexShader(pass.data(), &pass_vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(color.data(), &color_ps), D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    // One level, so that the bias of texldb has no smaller level to move to, and two texels, so
    // that the choice between them shows as black or white. The test sets no sampler state and
    // relies on the device's point filter and wrapped addressing.
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Texel 0 covers u from 0 to 0.5 and texel 1 the rest, the same split the interpreter's
    // sampler makes.
    static_cast<BYTE*>(locked.pBits)[0] = 0x00;
    static_cast<BYTE*>(locked.pBits)[1] = 0xff;
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    // Black is what a discarded pixel leaves behind, and interpreted() returns 0 for it.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device->BeginScene();

    // Each case fills a 4 × 2 block: its x, y and z on the left, its w on the right.
    struct Drawn {
        // Points into kCases, which outlives the test, so the code's text is still there for the
        // failure message.
        const Case* c;
        // The top left pixel of the case's block.
        int x, y;
        // Index 0 holds the colour of x, y and z, index 1 that of w.
        D3DCOLOR expected[2];
    };
    std::vector<Drawn> drawn;
    int index = 0;
    for (const Case& c : kCases) {
        // Registers that get no value below, c0 among them, stay zero for both sides.
        float constants[16][4] = {};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) constants[1 + r][k] = c.c[r][k];
        // c4 and c5 are what the sincos case names as its two extra operands. The scale and the
        // offset are repeated over all four components because the mad that uses them works on
        // whole registers.
        for (int k = 0; k < 4; ++k) {
            constants[4][k] = kSinCos[0][k];
            constants[5][k] = kSinCos[1][k];
            constants[10][k] = c.scale;
            constants[11][k] = c.offset;
        }
        // Sixteen blocks of four pixels make a row 64 pixels wide, and rows are two pixels high.
        // Case 17, for instance, starts at x = 4, y = 2.
        Drawn d = {&c, (index % 16) * 4, (index / 16) * 2, {}};
        for (int half = 0; half < 2; ++half) {
            std::vector<DWORD> tokens = assemble(shader_text(c, half == 1));
            // The interpreter gets the very tokens the device compiles, so both sides run one
            // program.
            d.expected[half] = interpreted(tokens, c, &constants[0][0]);
            IDirect3DVertexShader9* vs = nullptr;
            IDirect3DPixelShader9* ps = nullptr;
            if (c.vertex) {
                ASSERT_EQ(device->CreateVertexShader(tokens.data(), &vs), D3D_OK) << c.code;
                device->SetVertexShader(vs);
                device->SetPixelShader(color_ps);
                // Uploads c0 to c15 before the draw. In the case with def c1 this puts -1 in c1,
                // which the shader's own def must override.
                device->SetVertexShaderConstantF(0, &constants[0][0], 16);
            } else {
                ASSERT_EQ(device->CreatePixelShader(tokens.data(), &ps), D3D_OK) << c.code;
                device->SetVertexShader(pass_vs);
                device->SetPixelShader(ps);
                device->SetPixelShaderConstantF(0, &constants[0][0], 16);
            }
            // Direct3D 9 has its pixel centres at whole coordinates, so edges moved by half a
            // pixel cover whole pixels. For case 0 the w half runs from 1.5 to 3.5 and fills
            // columns 2 and 3.
            const float x0 = d.x + half * 2 - 0.5f, y0 = d.y - 0.5f;
            ClipVertex v[4] = {at_pixel(x0, y0, 0.5f, kWidth, kHeight), at_pixel(x0 + 2, y0, 0.5f, kWidth, kHeight),
                               at_pixel(x0, y0 + 2, 0.5f, kWidth, kHeight),
                               at_pixel(x0 + 2, y0 + 2, 0.5f, kWidth, kHeight)};
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK) << c.code;
            // Puts the lasting shaders back, so the ones released next are no longer bound. Just
            // one of vs and ps was created in this pass, hence the null tests.
            device->SetVertexShader(pass_vs);
            device->SetPixelShader(color_ps);
            if (vs) vs->Release();
            if (ps) ps->Release();
        }
        // Copied after both halves are done, since the expected colours are filled in by the loop
        // above.
        drawn.push_back(d);
        ++index;
    }
    device->EndScene();

    std::vector<D3DCOLOR> pixels = read_back();
    for (const Drawn& d : drawn) {
        for (int half = 0; half < 2; ++half) {
            // The lower left pixel of the half's 2 × 2 quad. The constants are the same for the
            // whole draw, so any of the four would do.
            const D3DCOLOR got = pixel(pixels, d.x + half * 2, d.y + 1);
            // The tolerance leaves room for rounding: 0.5 lies midway between 127 and 128, and the
            // device may choose the other one from lround.
            EXPECT_TRUE(near_color(got, d.expected[half], 1))
                << d.c->code << (half ? " (w)" : " (xyz)") << ": " << std::hex << got << " for " << d.expected[half];
        }
    }
    // Unbinds everything before the releases, so the device is not left with these objects set.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    device->SetTexture(0, nullptr);
    texture->Release();
    pass_vs->Release();
    color_ps->Release();
    declaration->Release();
}

// Integer and boolean registers that no def gives come from the application, through the
// device's shared registers: a shader reading them must still see each draw's values.
TEST_F(D3D9, LoopCountsAndBranchesFollowTheApplicationsRegisters) {
    make_device();
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
    device->SetVertexDeclaration(declaration);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // With i0 and b3 undefined in the shader, the colour is c1 + count * c2, plus c3 when b3 is
    // true. The count and the branch show in separate channels, red and green.
    std::vector<DWORD> vs_tokens = assemble(
        "vs_2_0\ndcl_position v0\nmov r0, c1\nrep i0\nadd r0, r0, c2\nendrep\n"
        "if b3\nadd r0, r0, c3\nendif\nmov oD0, r0\nmov oPos, v0\n");
    std::vector<DWORD> ps_tokens = assemble("ps_2_0\ndcl v0\nmov oC0, v0\n");
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vs_tokens.data(), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(ps_tokens.data(), &ps), D3D_OK);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    const float c[3][4] = {{0, 0, 0, 1}, {0.25f, 0, 0, 0}, {0, 0.5f, 0, 0}};
    // Starts at register 1, so the three rows land in c1, c2 and c3.
    device->SetVertexShaderConstantF(1, &c[0][0], 3);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device->BeginScene();
    struct Draw {
        int count;
        BOOL branch;
        D3DCOLOR expected;
    };
    // Two rounds of 0.25 make red 0.5, or 0x80, and the branch adds 0x80 of green. Three rounds
    // make 0.75, or 0xbf. A count of 0 must skip the body altogether and leave red at 0.
    const Draw draws[] = {{2, TRUE, 0x808000}, {3, FALSE, 0xbf0000}, {0, TRUE, 0x008000}};
    // The shaders stay bound throughout and just the registers change between draws. Values fixed
    // when the shader was created, or kept from the first draw, would give the later blocks the
    // wrong colour.
    for (int i = 0; i < 3; ++i) {
        // rep takes its count from x; the other components matter to loop, which this shader does
        // not use.
        const int counts[4] = {draws[i].count, 0, 1, 0};
        device->SetVertexShaderConstantI(0, counts, 1);
        device->SetVertexShaderConstantB(3, &draws[i].branch, 1);
        // Each draw has a 4 × 4 block of its own along the top edge, and the check reads a pixel
        // inside it.
        const float x0 = i * 4 - 0.5f, y0 = -0.5f;
        ClipVertex v[4] = {at_pixel(x0, y0, 0.5f, kWidth, kHeight), at_pixel(x0 + 4, y0, 0.5f, kWidth, kHeight),
                           at_pixel(x0, y0 + 4, 0.5f, kWidth, kHeight), at_pixel(x0 + 4, y0 + 4, 0.5f, kWidth, kHeight)};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    }
    device->EndScene();
    std::vector<D3DCOLOR> pixels = read_back();
    for (int i = 0; i < 3; ++i) {
        const D3DCOLOR got = pixel(pixels, i * 4 + 1, 1) & 0xffffff;
        EXPECT_TRUE(near_color(got, draws[i].expected)) << i << ": " << std::hex << got;
    }
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    vs->Release();
    ps->Release();
    declaration->Release();
}

// ps_2_0's texkill discards when any of the four components is negative, w as much as the
// others: a clip(float4) whose only negative component is w must leave the background.
TEST_F(D3D9, TexkillDiscardsWhenAnyOfTheFourComponentsIsNegative) {
    make_device();
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
    device->SetVertexDeclaration(declaration);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    std::vector<DWORD> vs_tokens = assemble("vs_2_0\ndcl_position v0\nmov oPos, v0\n");
    // The constant goes through r0 because texkill takes a temporary or texture register. A pixel
    // that survives gets c1, which is white.
    std::vector<DWORD> ps_tokens = assemble("ps_2_0\nmov r0, c0\ntexkill r0\nmov oC0, c1\n");
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vs_tokens.data(), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(ps_tokens.data(), &ps), D3D_OK);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    const float white[4] = {1, 1, 1, 1};
    device->SetPixelShaderConstantF(1, white, 1);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device->BeginScene();
    struct Draw {
        float c0[4];
        bool kept;
    };
    // One kept draw, then x, z and w negative in turn. The last has -0.0 in w, which is not less
    // than zero, so a test of the sign bit instead of the value would wrongly discard it.
    const Draw draws[] = {
        {{0.5f, 0.25f, 0, 1}, true},   {{-0.5f, 0.25f, 0, 1}, false}, {{0.5f, 0.25f, -1, 1}, false},
        {{0.5f, 0.25f, 0, -1}, false}, {{0, 0, 0, -0.0f}, true},
    };
    for (int i = 0; i < 5; ++i) {
        // c0 alone changes from draw to draw; c1 keeps the white set earlier.
        device->SetPixelShaderConstantF(0, draws[i].c0, 1);
        const float x0 = i * 4 - 0.5f, y0 = -0.5f;
        ClipVertex v[4] = {at_pixel(x0, y0, 0.5f, kWidth, kHeight), at_pixel(x0 + 4, y0, 0.5f, kWidth, kHeight),
                           at_pixel(x0, y0 + 4, 0.5f, kWidth, kHeight), at_pixel(x0 + 4, y0 + 4, 0.5f, kWidth, kHeight)};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
    }
    device->EndScene();
    std::vector<D3DCOLOR> pixels = read_back();
    for (int i = 0; i < 5; ++i) {
        const D3DCOLOR got = pixel(pixels, i * 4 + 1, 1) & 0xffffff;
        // Compared exactly, since the two possible colours, 0 and 1, convert to 0 and 255 without
        // rounding.
        EXPECT_EQ(got, draws[i].kept ? 0xffffffu : 0u) << i << ": " << std::hex << got;
    }
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    vs->Release();
    ps->Release();
    declaration->Release();
}

}  // namespace
