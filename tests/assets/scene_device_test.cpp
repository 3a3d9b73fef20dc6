// The scene's data on a real device: the four compiled shaders create, and a wall drawn with
// the room's shaders and its two bitmaps, lit from in front, comes out lit where the light is
// near and dark where it is far, with the normal map's relief in it.
#include <gtest/gtest.h>

#include "test_window.h"

#include <d3d9.h>
#include <d3dx9.h>
#include <orv_d3d9.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hlsl.h"
#include "sm2.h"
#include "torus_model.h"

namespace {

// Each test gets its own window, Direct3D object and device from the fixture, which also counts
// references when the test ends. Shaders are compiled from source at run time, and the constant
// table read from the compiled code tells the test which registers to fill, so no register number
// is written down here. One test stops at creating the shaders. The other draws a quad, reads the
// back buffer and compares brightness over blocks of pixels, as differences and bounds and not as
// exact colours.
constexpr int kSize = 64;

// Objects a test creates go into "made", which owns one reference to each; the pointers handed to
// the test are borrowed and must not be released there.
class SceneOnDevice : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body but not TearDown, which is why TearDown checks both
    // pointers for null.
    void SetUp() override {
        ASSERT_NE(test_window.handle, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS p = test_window.parameters();
        p.BackBufferWidth = kSize;
        p.BackBufferHeight = kSize;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        // Without a depth buffer the later Clear may name only the colour target.
        p.EnableAutoDepthStencil = FALSE;
        p.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
        ASSERT_EQ(test_window.create_device(d3d, p, &device), D3D_OK);
    }

    void TearDown() override {
        // The order matters: the created objects go first, then the device, then the Direct3D
        // object, so that each count can be expected to reach zero.
        for (IUnknown* object : made) object->Release();
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        EXPECT_EQ(d3d9::live_objects(), 0u);
    }

    // Compiles a file of data/ and creates its shader; the constant table comes back too.
    IUnknown* create(const char* file, const char* profile, sm2::ConstantTable* table) {
        hlsl::Options options;
        options.profile = profile;
        options.flags = 1;  // D3DXSHADER_DEBUG
        hlsl::Result r = hlsl::compile(torus_model::shader_source(file), file, options);
        // EXPECT is used because ASSERT needs a function returning void; the null result lets the
        // caller stop the test instead.
        EXPECT_TRUE(r.ok) << r.messages;
        if (!r.ok) return nullptr;
        const uint32_t* data = nullptr;
        size_t bytes = 0;
        std::string why;
        // The code is held in 32-bit words, so its length times 4 gives the bytes.
        EXPECT_TRUE(sm2::find_constant_table(r.code.data(), r.code.size() * 4, &data, &bytes));
        EXPECT_TRUE(data && sm2::read_constant_table(data, bytes, table, &why)) << why;
        const DWORD* code = reinterpret_cast<const DWORD*>(r.code.data());
        IUnknown* shader = nullptr;
        // The profile's first letter picks the interface: "vs_2_0" makes a vertex shader, anything
        // else a pixel shader. Callers that cast the result down rely on this match.
        if (profile[0] == 'v') {
            IDirect3DVertexShader9* vs = nullptr;
            EXPECT_EQ(device->CreateVertexShader(code, &vs), D3D_OK) << file;
            shader = vs;
        } else {
            IDirect3DPixelShader9* ps = nullptr;
            EXPECT_EQ(device->CreatePixelShader(code, &ps), D3D_OK) << file;
            shader = ps;
        }
        // A null is kept out of the list, since TearDown calls Release on every entry unchecked.
        if (shader) made.push_back(shader);
        return shader;
    }

    // Looks a constant or sampler up by name. A missing name records a failure and yields register
    // 0, so the test runs on but is already marked as failed.
    static int reg(const sm2::ConstantTable& table, const char* name) {
        for (const sm2::ConstantInfo& c : table.constants) {
            if (c.name == name) return c.index;
        }
        ADD_FAILURE() << "no constant " << name;
        return 0;
    }

    std::vector<D3DCOLOR> read_back() { return ReadBackBuffer(device); }

    TestWindow test_window{kSize, kSize};
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::vector<IUnknown*> made;
};

TEST_F(SceneOnDevice, AllFourShadersCreate) {
    sm2::ConstantTable table;
    EXPECT_NE(create("vs_pass.cg", "vs_2_0", &table), nullptr);
    EXPECT_NE(create("ps_pass.cg", "ps_2_0", &table), nullptr);
    EXPECT_NE(create("vs_torus.cg", "vs_2_0", &table), nullptr);
    EXPECT_NE(create("ps_torus.cg", "ps_2_0", &table), nullptr);
}

// Sums red, green and blue to a value from 0 to 765 and ignores the top byte: 0x00ff8040 gives 255
// + 128 + 64 = 447.
int brightness(D3DCOLOR c) { return (c >> 16 & 0xff) + (c >> 8 & 0xff) + (c & 0xff); }

TEST_F(SceneOnDevice, WallIsLitNearTheLightWithItsRelief) {
    sm2::ConstantTable vs_table, ps_table;
    auto* vs = static_cast<IDirect3DVertexShader9*>(create("vs_pass.cg", "vs_2_0", &vs_table));
    auto* ps = static_cast<IDirect3DPixelShader9*>(create("ps_pass.cg", "ps_2_0", &ps_table));
    ASSERT_TRUE(vs && ps);
    IDirect3DTexture9* decal = nullptr;
    IDirect3DTexture9* bump = nullptr;
    const std::string data = std::string(ORV_SOURCE_DIR) + "/data/";
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, (data + "metal.bmp").c_str(), &decal), D3D_OK);
    made.push_back(decal);
    ASSERT_EQ(D3DXCreateTextureFromFileA(device, (data + "normal_map.bmp").c_str(), &bump), D3D_OK);
    made.push_back(bump);

    // RoomVertex: position, normal, tangent, two texture coordinates; the wall fills the
    // screen, facing the eye (N = -z), u to the right and v down.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
        {0, 44, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    made.push_back(declaration);
    // The fields must stay in step with the declaration's offsets: 12, 24, 36 and 44 bytes, 52 in
    // total, which is also the stride given to the draw call.
    struct Vertex {
        float p[3], n[3], t[3], uv[2], uv2[2];
    };
    // Corners run top left, top right, bottom left, bottom right, the order in which a strip of
    // two triangles covers the whole square.
    const Vertex quad[4] = {
        {{-1, 1, 0.5f}, {0, 0, -1}, {1, 0, 0}, {0, 0}, {0, 0}},
        {{1, 1, 0.5f}, {0, 0, -1}, {1, 0, 0}, {1, 0}, {1, 0}},
        {{-1, -1, 0.5f}, {0, 0, -1}, {1, 0, 0}, {0, 1}, {0, 1}},
        {{1, -1, 0.5f}, {0, 0, -1}, {1, 0, 0}, {1, 1}, {1, 1}},
    };

    // With the identity, positions are already clip coordinates, and its transpose is the same
    // matrix, so the register layout cannot matter.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float light[4] = {0, 0, -0.3f, 1};  // 0.8 in front of the wall's centre
    // The call copies whole registers of four floats, so a single float is padded to four.
    auto scalar = [&](const char* name, float v) {
        const float value[4] = {v, 0, 0, 0};
        device->SetPixelShaderConstantF(reg(ps_table, name), value, 1);
    };
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetVertexDeclaration(declaration);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetVertexShaderConstantF(reg(vs_table, "modelViewProj"), identity, 4);
    device->SetVertexShaderConstantF(reg(vs_table, "lightPos"), light, 1);
    device->SetPixelShaderConstantF(reg(ps_table, "lightPos"), light, 1);
    scalar("kC", 0.1f);
    scalar("kL", 0.5f);
    scalar("kQ", 1.0f);
    scalar("kD", 1.0f);
    // No ambient share: it would lift the dark corner and shrink the contrast measured below.
    scalar("kA", 0.0f);
    device->SetTexture(reg(ps_table, "decal"), decal);
    device->SetTexture(reg(ps_table, "bump"), bump);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    std::vector<D3DCOLOR> pixels = read_back();

    // Averages an n × n block whose top left pixel is (x0, y0), so single bright or dark texels
    // weigh little.
    auto mean = [&](int x0, int y0, int n) {
        int sum = 0;
        for (int y = y0; y < y0 + n; ++y) {
            for (int x = x0; x < x0 + n; ++x) sum += brightness(pixels[y * kSize + x]);
        }
        return sum / (n * n);
    };
    int centre = mean(kSize / 2 - 4, kSize / 2 - 4, 8);
    int corner = mean(0, 0, 8);
    EXPECT_GT(centre, 300) << "the wall is lit where the light is close";
    // For a flat normal the light is cos / (0.1 + 0.5 d + d²). At the centre d = 0.8 gives about
    // 0.88; in the middle of the corner block d is about 1.47 and cos 0.54, giving about 0.18,
    // nearly five times less.
    EXPECT_GT(centre, 4 * corner) << "and falls off with distance";
    // The seams and rivets of the normal map break up the light: not every pixel near the
    // centre has the same brightness.
    int lowest = 765, highest = 0;
    // Scans the middle half of the picture; the starting values are the opposite extremes, so the
    // first pixel replaces both.
    for (int y = 16; y < 48; ++y) {
        for (int x = 16; x < 48; ++x) {
            lowest = std::min(lowest, brightness(pixels[y * kSize + x]));
            highest = std::max(highest, brightness(pixels[y * kSize + x]));
        }
    }
    EXPECT_GT(highest - lowest, 60);
}

}  // namespace
