// Shaders of the first models on the device: a table of ps_1_x programs drawn behind a
// vs_1_1 shader and compared with the reference interpreter, then each first-model side
// paired with a 2_0 shader or the fixed function on the other.
#include "fixture.h"
#include "shaders.h"

#include <sm2_interp.h>
#include <sm2_program.h>

#include <cmath>
#include <cstring>

namespace {

// The texture of every stage: 2 × 2 texels, point-sampled and wrapped. Its channels are a
// quarter or three quarters, so that coordinates taken from them land inside texels.
const D3DCOLOR kTexels[2][2] = {{0xc0c04040, 0x4040c040}, {0xc04040c0, 0x40c0c0c0}};  // [row][column]

// Point-samples kTexels the way a wrapping sampler would, for the interpreter's side of the
// comparison. Subtracting the floor leaves the fraction, so u = -0.25 becomes 0.75 and lands in
// column 1. The mask matters when a tiny negative coordinate rounds to a fraction of 1.0: the
// index would be 2, past the row, and becomes 0.
sm2::Vec4 texel(float u, float v) {
    const int i = static_cast<int>(std::floor((u - std::floor(u)) * 2)) & 1;
    const int j = static_cast<int>(std::floor((v - std::floor(v)) * 2)) & 1;
    // v picks the row and u the column: texel(0.75, 0.25) reads kTexels[0][1], which is
    // 0x4040c040.
    const D3DCOLOR c = kTexels[j][i];
    auto channel = [c](int shift) { return static_cast<float>((c >> shift) & 0xff) / 255.0f; };
    // A D3DCOLOR keeps alpha in its top byte, while the vector is in register order, red first and
    // alpha last.
    return sm2::Vec4{{channel(16), channel(8), channel(0), channel(24)}};
}

// What every case reads: the pixel constants, the texture coordinates and colours the vertex
// shader passes on (from its c10 to c15), and stage 1's bump matrix.
const float kPixelConstants[8][4] = {{0.5f, 0.25f, 1, 0.75f}, {2, -3, 0.5f, 1},  {0.25f, 0.5f, 0.75f, 0.25f},
                                     {0, -0.5f, 0.5f, -1},    {0.125f, 0.125f, 0.125f, 0.125f},
                                     {0, 1.5f, 0.25f, 0},     {1, 1, 1, 1},      {0.5f, 0.5f, 0.5f, 0.5f}};
// Rows 0 to 3 arrive as t0 to t3, rows 4 and 5 as v0 and v1. Some cases depend on the exact
// values: texkill t3 discards its pixels because y is -0.25, while t2 is negative in w alone. The
// cnd cases on r0.a see 0.8 from v0 and 0.3 from v1, either side of the 0.5 threshold, so one
// takes c2 and the other c0.
const float kVertexOutputs[6][4] = {{0.25f, 0.25f, 0.5f, 2}, {0.75f, 0.25f, 0.5f, 0.5f}, {0, 1, 0, -0.25f},
                                    {0.5f, -0.25f, 0.5f, 1}, {0.2f, 0.4f, 0.6f, 0.8f},   {0.9f, 0.1f, 0.5f, 0.3f}};
// The elements are 00, 01, 10 and 11. In the texbem case t0 is the texel 0xc0c04040, so the lookup
// moves from t1's (0.75, 0.25) to (0.75 + 0.66 × 0.753, 0.25 + 1.33 × 0.251), about (1.247,
// 0.584), which wraps to column 0 of row 1.
const float kBump[4] = {0.66f, 0, 0, 1.33f};
// texbeml multiplies its sampled colour by the bump texel's blue times the scale plus the offset,
// here 0.251 × 0.5 + 0.25, about 0.376.
const float kLuminanceScale = 0.5f, kLuminanceOffset = 0.25f;

// Each program must leave its result in r0 and end without a newline, because the test appends
// either a newline or one more instruction. The range cases show in the numbers: in the mul_x8
// case 1 × 1 × 8 is 8, the add_x8 would give 128 but stops at 8, and 8 × 0.5 / 8 leaves 0.5. In
// the cmp case c3 is (0, -0.5, 0.5, -1), and its zero counts as not negative, so red and blue come
// from c2, green and alpha from c0.
const char* const kCases[] = {
    "ps_1_1\ntex t0\nmov r0, t0",
    "ps_1_1\ntexcoord t3\nmov r0, t3",
    "ps_1_1\ntex t1\nmul_x2 r0, t1, v0",
    "ps_1_1\nmov r0.rgb, c0\n+mov r0.a, v1.b",
    "ps_1_1\nmov r0, v0\ncnd r0, r0.a, c2, c0",
    "ps_1_1\nmov r0, v1\ncnd r0, r0.a, c2, c0",
    "ps_1_2\ncmp r0, c3, c2, c0",
    "ps_1_1\nlrp r0, v0, c0, c2",
    "ps_1_1\nadd_d2 r0, c2_bx2, 1-c0",
    "ps_1_1\nadd r0, -c2_bias, c0",
    "ps_1_4\nmul_x4_sat r0, c2, c0",
    "ps_1_1\nadd r0, c1, c5",                                          // constants within [-1, 1]
    "ps_1_4\nmul_x8 r0, c6, c6\nadd_x8 r0, r0, r0\nmul_d8 r0, r0, c7",  // results within [-8, 8]
    "ps_1_1\ndp3 r0, v0, c2",
    "ps_1_2\ndp4 r0, v0, c2",
    "ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1",
    "ps_1_1\ntex t0\ntexbeml t1, t0\nmov r0, t1",
    "ps_1_1\ntex t1\ntexreg2ar t2, t1\nmov r0, t2",
    "ps_1_1\ntex t1\ntexreg2gb t2, t1\nmov r0, t2",
    "ps_1_1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2",
    "ps_1_2\ntex t0\ntexdp3tex t1, t0\nmov r0, t1",
    "ps_1_2\ntex t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\ntexm3x3 t3, t0\nmov r0, t3",
    "ps_1_1\ntexkill t3\nmov r0, c0",
    "ps_1_1\ntexkill t2\nmov r0, c0",  // w is not tested
    "ps_1_4\ntexld r1, t0\ntexld r0, t1\nadd r0, r0, r1",
    "ps_1_4\ntexcrd r0.rgb, t3\nmov r0.a, c0",
    "ps_1_4\ntexld r0, t0_dw.xyw",
    "ps_1_4\ntexcrd r0.rgb, t1\ntexld r1, t0\nbem r1.rg, r0, r1\nphase\ntexld r1, r1\nmul r0, r1, v0",
    "ps_1_4\ndef c4, 0.6, 0.4, 0.55, 0.45\ntexld r0, t0\ncnd r0, c4, r0, v1",
    "ps_1_4\ntexld r1, t1\ntexld r0, r1\nmul r0, r0, v1",
};

// The outputs are constants, so they are the same at all four corners of a quad and interpolation
// cannot change them. The vertex's own texture coordinate is not read.
constexpr const char* kVertexShader =
    "vs.1.1\ndcl_position v0\nmov oPos, v0\nmov oT0, c10\nmov oT1, c11\nmov oT2, c12\nmov oT3, c13\n"
    "mov oD0, c14\nmov oD1, c15\n";

// Runs an assembled pixel program once on the shared inputs and packs the result as 0xRRGGBB. Once
// is enough, since the inputs do not vary across a block. The checks are EXPECT because ASSERT can
// only be used in a function that returns void.
D3DCOLOR interpreted(const std::vector<DWORD>& tokens) {
    sm2::Program program;
    std::string why;
    // The size is given in bytes, four to a token. The same call fills in the program that execute
    // runs below.
    EXPECT_EQ(sm2::validate(tokens.data(), tokens.size() * 4, &why, &program), S_OK) << why;
    sm2::Inputs in;
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 4; ++k) in.c[r][k] = kPixelConstants[r][k];
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) in.t[r][k] = kVertexOutputs[r][k];
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 4; ++k) in.v[r][k] = kVertexOutputs[4 + r][k];
    // Stage 1 is the one the bump cases use, through texbem and texbeml on t1 and bem on r1. SetUp
    // gives the device's stage 1 the same values.
    for (int k = 0; k < 4; ++k) in.stage[1].bump[k] = kBump[k];
    in.stage[1].lscale = kLuminanceScale;
    in.stage[1].loffset = kLuminanceOffset;
    // The stage, the texture type and the last argument are ignored: SetUp binds the same
    // single-level 2D texture to all four stages.
    in.sample = [](uint32_t, sm2::TextureType, const sm2::Vec4& c, float) { return texel(c[0], c[1]); };
    sm2::Outputs out;
    EXPECT_TRUE(sm2::execute(program, in, &out, &why)) << why;
    if (out.killed) return 0;  // the cleared background
    // Clamps as the render target does, then rounds to nearest: 0.5 becomes 127.5 and so 0x80.
    // fmax also turns a NaN into 0.
    auto channel = [](float f) { return static_cast<D3DCOLOR>(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255)); };
    const sm2::Vec4& v = out.color[0];
    // Alpha is dropped here, so the test looks at it through a second program that copies it into
    // the colour.
    return channel(v[0]) << 16 | channel(v[1]) << 8 | channel(v[2]);
}

// Texture stage states are DWORDs, and the float ones take the float's bit pattern: 0.5f must be
// passed as 0x3f000000, where a plain cast would pass 0.
DWORD bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

// Gives the device the same texture, bump matrix and constants that interpreted() feeds the
// interpreter, so the two sides may only be changed together. Tests that need other constants
// overwrite the registers; nothing puts them back within a test.
class Shader1x : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
        ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
        device->SetVertexDeclaration(declaration);
        // The quads are all drawn at depth 0.5, and without a depth test none can reject another.
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // Needed by the pair that has no vertex shader: the vertices carry no normal, and the
        // fixed function would otherwise light them instead of using white.
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        // Rows are copied one at a time because the pitch may be larger than the 8 bytes that two
        // texels take.
        for (int row = 0; row < 2; ++row)
            std::memcpy(static_cast<BYTE*>(locked.pBits) + row * locked.Pitch, kTexels[row], 8);
        texture->UnlockRect(0);
        for (DWORD stage = 0; stage < 4; ++stage) device->SetTexture(stage, texture);
        // The four matrix states have consecutive values in the order of kBump, so adding k steps
        // through them.
        for (int k = 0; k < 4; ++k)
            device->SetTextureStageState(1, static_cast<D3DTEXTURESTAGESTATETYPE>(D3DTSS_BUMPENVMAT00 + k), bits(kBump[k]));
        device->SetTextureStageState(1, D3DTSS_BUMPENVLSCALE, bits(kLuminanceScale));
        device->SetTextureStageState(1, D3DTSS_BUMPENVLOFFSET, bits(kLuminanceOffset));
        device->SetPixelShaderConstantF(0, &kPixelConstants[0][0], 8);
        // Starts at c10, where kVertexShader reads t0 to t3 and the two colours.
        device->SetVertexShaderConstantF(10, &kVertexOutputs[0][0], 6);
    }
    // Everything is unbound before its last release, and the base class comes last so that the
    // objects go before their device. The null tests cover a SetUp that stopped at a failed
    // ASSERT.
    void TearDown() override {
        if (device) {
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            device->SetVertexDeclaration(nullptr);
            for (DWORD stage = 0; stage < 4; ++stage) device->SetTexture(stage, nullptr);
        }
        if (texture) texture->Release();
        if (declaration) declaration->Release();
        D3D9::TearDown();
    }

    // Fills the block of pixels at (x, y) with a quad; the quad's texture coordinate is u, v.
    void draw_block(int x, int y, int size, float u = 0, float v = 0) {
        // Pixel centres are at integers, so the edges go halfway between them: x = 4 with size 2
        // spans 3.5 to 5.5 and covers pixels 4 and 5 exactly.
        const float x0 = x - 0.5f, y0 = y - 0.5f;
        // Top left, top right, bottom left, bottom right: the strip's first triangle is clockwise
        // on screen, which the default cull mode keeps.
        ClipVertex q[4] = {at_pixel(x0, y0, 0.5f, kWidth, kHeight, u, v),
                           at_pixel(x0 + size, y0, 0.5f, kWidth, kHeight, u, v),
                           at_pixel(x0, y0 + size, 0.5f, kWidth, kHeight, u, v),
                           at_pixel(x0 + size, y0 + size, 0.5f, kWidth, kHeight, u, v)};
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof q[0]), D3D_OK);
    }

    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DTexture9* texture = nullptr;
};

// Draws all cases in one scene and reads the target back once, after EndScene. The expected
// colours are therefore stored with each block's position until the pixels can be compared.
TEST_F(Shader1x, PixelProgramsAgreeWithTheInterpreter) {
    std::vector<DWORD> vs_tokens = assemble(kVertexShader);
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vs_tokens.data(), &vs), D3D_OK);
    device->SetVertexShader(vs);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device->BeginScene();
    // Each case fills a 4 × 2 block: its colour on the left, its alpha on the right.
    struct Drawn {
        const char* text;
        int x, y;
        D3DCOLOR expected[2];
    };
    std::vector<Drawn> drawn;
    int index = 0;
    for (const char* text : kCases) {
        // Sixteen cases fit in a row of blocks, so case 17 is drawn at (4, 2).
        Drawn d = {text, (index % 16) * 4, (index / 16) * 2, {}};
        for (int half = 0; half < 2; ++half) {
            // The right half runs the same program with r0.a copied over r0, which makes alpha
            // visible as a grey.
            std::vector<DWORD> tokens = assemble(std::string(text) + (half ? "\nmov r0, r0.a\n" : "\n"));
            d.expected[half] = interpreted(tokens);
            IDirect3DPixelShader9* ps = nullptr;
            ASSERT_EQ(device->CreatePixelShader(tokens.data(), &ps), D3D_OK) << text;
            device->SetPixelShader(ps);
            draw_block(d.x + half * 2, d.y, 2);
            device->SetPixelShader(nullptr);
            ps->Release();
        }
        drawn.push_back(d);
        ++index;
    }
    device->EndScene();
    std::vector<D3DCOLOR> pixels = read_back();
    for (const Drawn& d : drawn) {
        for (int half = 0; half < 2; ++half) {
            const D3DCOLOR got = pixel(pixels, d.x + half * 2, d.y + 1) & 0xffffff;
            EXPECT_TRUE(near_color(got, d.expected[half], 2))
                << d.text << (half ? " (alpha)" : " (colour)") << ": " << std::hex << got << " for " << d.expected[half];
        }
    }
    vs->Release();
}

// Runs each vertex program in the interpreter and on the device. Worked results: expp of 1.5 gives
// (2, 0.5, 2.828), times c2 (0.5, 0.25, 0.354); frc gives 0.7 for both 1.7 and -1.3; in the last
// case green is 0.25 × 0.5 + 1.3 = 1.425, which shows as full.
TEST_F(Shader1x, VertexProgramsAgreeWithTheInterpreter) {
    // Each computes oD0 from c1 to c7; the pixel side passes the colour on.
    const char* const cases[] = {
        "mov a0.x, c1.x\nmov oD0, c[a0.x + 4]",  // 1.7 rounds to 2: c6
        "mov a0.x, c1.y\nmov oD0, c[a0.x + 6]",  // -1.3 rounds to -1: c5
        "expp r0, c1.z\nmul oD0, r0, c2",
        "logp r0, c1.w\nmul oD0, r0, c2",
        "mov r0, c3\nfrc r0.xy, c1\nmov oD0, r0",
        "mov r1, c3\nmov r2, c1\nmad r0, r1, c2, -r2\nmax oD0, r0, c5",
    };
    const float constants[8][4] = {{0, 0, 0, 0},          {1.7f, -1.3f, 1.5f, 5},    {0.25f, 0.5f, 0.125f, 1},
                                   {0.5f, 0.25f, 0.75f, 1}, {0, 0, 0, 0},             {0.2f, 0.4f, 0.6f, 1},
                                   {0.9f, 0.6f, 0.3f, 1},   {0, 0, 0, 0}};
    std::vector<DWORD> ps_tokens = assemble("ps_1_1\nmov r0, v0\n");
    IDirect3DPixelShader9* ps = nullptr;
    ASSERT_EQ(device->CreatePixelShader(ps_tokens.data(), &ps), D3D_OK);
    device->SetPixelShader(ps);
    // Replaces c0 to c7 only on the vertex side; the pixel shader here reads no constants.
    device->SetVertexShaderConstantF(0, &constants[0][0], 8);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device->BeginScene();
    std::vector<D3DCOLOR> expected;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        std::vector<DWORD> tokens = assemble(std::string("vs_1_1\ndcl_position v0\nmov oPos, v0\n") + cases[i] + "\n");
        sm2::Program program;
        std::string why;
        ASSERT_EQ(sm2::validate(tokens.data(), tokens.size() * 4, &why, &program), S_OK) << why;
        sm2::Inputs in;
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 4; ++k) in.c[r][k] = constants[r][k];
        sm2::Outputs out;
        ASSERT_TRUE(sm2::execute(program, in, &out, &why)) << why;
        auto channel = [](float f) { return static_cast<D3DCOLOR>(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255)); };
        expected.push_back(channel(out.d[0][0]) << 16 | channel(out.d[0][1]) << 8 | channel(out.d[0][2]));
        IDirect3DVertexShader9* vs = nullptr;
        ASSERT_EQ(device->CreateVertexShader(tokens.data(), &vs), D3D_OK) << cases[i];
        device->SetVertexShader(vs);
        draw_block(static_cast<int>(i) * 4, 0, 4);
        device->SetVertexShader(nullptr);
        vs->Release();
    }
    device->EndScene();
    std::vector<D3DCOLOR> pixels = read_back();
    for (size_t i = 0; i < expected.size(); ++i) {
        const D3DCOLOR got = pixel(pixels, static_cast<int>(i) * 4 + 2, 2) & 0xffffff;
        EXPECT_TRUE(near_color(got, expected[i], 2)) << cases[i] << ": " << std::hex << got << " for " << expected[i];
    }
    device->SetPixelShader(nullptr);
    ps->Release();
}

// For the c0 case N.N is 1.3125 and N.E is 0.25, so the reflection is about (-0.905, 0.190,
// 0.381). For the rows' w N.E is -0.5 and it is about (-0.190, 0.619, -0.762). The largest
// component picks the face.
TEST_F(Shader1x, MatrixLookupsSampleACubeByTheirVector) {
    // A cube of one colour a face on stage 3; the three rows in t1 to t3 are the identity,
    // so the normal is t0's coordinate (0.25, 0.5, 1): +z.
    const D3DCOLOR faces[6] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0x00ffff, 0xff00ff};  // +x -x +y -y +z -z
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    for (int f = 0; f < 6; ++f) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 0, &locked, nullptr, 0), D3D_OK);
        *static_cast<D3DCOLOR*>(locked.pBits) = faces[f];
        cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 0);
    }
    device->SetTexture(3, cube);
    // texcoord clamps to the range 0 to 1, so t0's vector has to stay inside it to arrive
    // unchanged.
    const float outputs[4][4] = {{0.25f, 0.5f, 1, 1}, {1, 0, 0, 0}, {0, 1, 0, -1}, {0, 0, 1, 0}};
    device->SetVertexShaderConstantF(10, &outputs[0][0], 4);
    const float eye[4] = {1, 0, 0, 0};
    device->SetPixelShaderConstantF(0, eye, 1);
    std::vector<DWORD> vs_tokens = assemble(kVertexShader);
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vs_tokens.data(), &vs), D3D_OK);
    device->SetVertexShader(vs);
    struct Case {
        const char* last_row;
        D3DCOLOR expected;
    };
    // The reflections 2 N (N.E) / (N.N) - E: of (1, 0, 0) about N, nearest -x; of the rows'
    // w, (0, -1, 0), nearest -z.
    const Case cases[] = {{"texm3x3tex t3, t0", 0x00ffff}, {"texm3x3spec t3, t0, c0", 0x00ff00},
                          {"texm3x3vspec t3, t0", 0xff00ff}};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device->BeginScene();
    std::vector<IDirect3DPixelShader9*> shaders;
    for (int i = 0; i < 3; ++i) {
        std::vector<DWORD> tokens = assemble(std::string("ps_1_1\ntexcoord t0\ntexm3x3pad t1, t0\ntexm3x3pad t2, t0\n") +
                                             cases[i].last_row + "\nmov r0, t3\n");
        IDirect3DPixelShader9* ps = nullptr;
        ASSERT_EQ(device->CreatePixelShader(tokens.data(), &ps), D3D_OK) << cases[i].last_row;
        device->SetPixelShader(ps);
        draw_block(i * 8, 0, 4);
        shaders.push_back(ps);
    }
    device->EndScene();
    std::vector<D3DCOLOR> pixels = read_back();
    for (int i = 0; i < 3; ++i) {
        const D3DCOLOR got = pixel(pixels, i * 8 + 2, 2) & 0xffffff;
        EXPECT_TRUE(near_color(got, cases[i].expected, 2)) << cases[i].last_row << ": " << std::hex << got;
    }
    device->SetPixelShader(nullptr);
    for (IDirect3DPixelShader9* ps : shaders) ps->Release();
    device->SetVertexShader(nullptr);
    vs->Release();
    device->SetTexture(3, nullptr);
    cube->Release();
}

TEST_F(Shader1x, FirstModelsPairWithTheOtherSides) {
    // Each pair draws the texel at (0.75, 0.25), 0x40c040, times the diffuse colour (0x80 grey
    // where the vertex side gives it), into its own block.
    std::vector<DWORD> vs11 = assemble("vs_1_1\ndcl_position v0\ndcl_texcoord v1\nmov oPos, v0\nmov oT0, v1\n"
                                       "mov oD0, c14\n");
    std::vector<DWORD> vs20 = assemble("vs_2_0\ndcl_position v0\ndcl_texcoord v1\nmov oPos, v0\nmov oT0, v1\n"
                                       "mov oD0, c14\n");
    std::vector<DWORD> ps11 = assemble("ps.1.1\ntex t0\nmul r0, t0, v0\n");
    // Unlike the 1_1 program, which reads stage 0 through tex t0, this one declares its inputs and
    // sampler and writes oC0. Both compute texel times diffuse.
    std::vector<DWORD> ps20 = assemble("ps_2_0\ndcl t0\ndcl v0\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, v0\n"
                                       "mov oC0, r0\n");
    IDirect3DVertexShader9 *v1 = nullptr, *v2 = nullptr;
    IDirect3DPixelShader9 *p1 = nullptr, *p2 = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vs11.data(), &v1), D3D_OK);
    ASSERT_EQ(device->CreateVertexShader(vs20.data(), &v2), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(ps11.data(), &p1), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(ps20.data(), &p2), D3D_OK);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    device->SetVertexShaderConstantF(14, grey, 1);
    // The fixed function's side: the diffuse colour from the material-less vertex is white,
    // and its stage 0 modulates the texture by it.
    struct Pair {
        IDirect3DVertexShader9* vs;
        IDirect3DPixelShader9* ps;
        D3DCOLOR expected;
    };
    // With the grey diffuse, 0x40 halves to 0x20 and 0xc0 to 0x60. With no vertex shader the
    // diffuse is white, so the texel comes through unchanged.
    const Pair pairs[] = {
        {v1, p1, 0x206020}, {v1, p2, 0x206020}, {v2, p1, 0x206020}, {nullptr, p1, 0x40c040}, {v1, nullptr, 0x206020},
    };
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1.0f, 0);
    device->BeginScene();
    for (int i = 0; i < 5; ++i) {
        device->SetVertexShader(pairs[i].vs);
        device->SetPixelShader(pairs[i].ps);
        draw_block(i * 8, 8, 6, 0.75f, 0.25f);
    }
    device->EndScene();
    std::vector<D3DCOLOR> pixels = read_back();
    for (int i = 0; i < 5; ++i) {
        // A point well inside the 6 × 6 block, which begins at (i * 8, 8).
        const D3DCOLOR got = pixel(pixels, i * 8 + 3, 11) & 0xffffff;
        EXPECT_TRUE(near_color(got, pairs[i].expected, 2)) << "pair " << i << ": " << std::hex << got;
    }
    v1->Release();
    v2->Release();
    p1->Release();
    p2->Release();
}

}  // namespace
