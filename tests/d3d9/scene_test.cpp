// A small lit scene as a Direct3D 9 program draws it: a textured triangle strip through a
// transform, lit per vertex by hand-assembled vs_2_0 and ps_2_0 shaders, read back pixel
// by pixel against the values Direct3D 9 gives.
#include "fixture.h"
#include "shaders.h"

#include <cmath>
#include <cstring>

namespace {

struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

const D3DVERTEXELEMENT9 kLitElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

// c0-c3: the transform, one row per output component; c4: the direction towards the
// light; c5: (0, ambient, 0, 0).
const char kLitVertexShader[] =
    "vs_2_0\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_texcoord v2\n"
    "m4x4 oPos, v0, c0\n"
    "dp3 r0.x, v1, c4\n"
    "max r0.x, r0.x, c5.x\n"
    "add oD0, r0.x, c5.y\n"
    "mov oT0.xy, v2\n";

const char kTexturedPixelShader[] =
    "ps_2_0\n"
    "dcl v0\n"
    "dcl t0.xy\n"
    "dcl_2d s0\n"
    "texld r0, t0, s0\n"
    "mul r0, r0, v0\n"
    "mov oC0, r0\n";

TEST_F(D3D9, LitTexturedStripGivesTheExactPixels) {
    make_device();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);

    // A 2 × 2 texture: one colour per quadrant of the strip.
    const D3DCOLOR texels[2][2] = {{0xffff0000, 0xff00ff00}, {0xff0000ff, 0xff808040}};
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, texels[y], sizeof texels[y]);
    texture->UnlockRect(0);

    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    std::vector<DWORD> vs_code = assemble(kLitVertexShader), ps_code = assemble(kTexturedPixelShader);
    ASSERT_EQ(device->CreateVertexDeclaration(kLitElements, &declaration), D3D_OK);
    ASSERT_EQ(device->CreateVertexShader(vs_code.data(), &vs), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(ps_code.data(), &ps), D3D_OK);

    // The unit square goes to the screen rectangle 7.5 … 39.5, so that it covers exactly
    // the pixels 8 … 39 of both axes, and each texel a 16 × 16 block of them.
    const float scale_x = 32.0f * 2 / kWidth, scale_y = 32.0f * 2 / kHeight;
    const float transform[4][4] = {
        {scale_x, 0, 0, 7.5f * 2 / kWidth - 1},
        {0, -scale_y, 0, 1 - 7.5f * 2 / kHeight},
        {0, 0, 0, 0.5f},
        {0, 0, 0, 1},
    };
    const float light[4] = {0, 0, -0.5f, 0};  // N·L = 0.5 for the normal (0, 0, -1)
    const float ambient[4] = {0, 0.25f, 0, 0};
    device->SetVertexShaderConstantF(0, &transform[0][0], 4);
    device->SetVertexShaderConstantF(4, light, 1);
    device->SetVertexShaderConstantF(5, ambient, 1);

    const LitVertex strip[] = {
        {0, 0, 0, 0, 0, -1, 0, 0},
        {1, 0, 0, 0, 0, -1, 1, 0},
        {0, 1, 0, 0, 0, -1, 0, 1},
        {1, 1, 0, 0, 0, -1, 1, 1},
    };
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof strip, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, sizeof strip, &data, 0), D3D_OK);
    std::memcpy(data, strip, sizeof strip);
    buffer->Unlock();

    device->SetVertexDeclaration(declaration);
    device->SetVertexShader(vs);
    device->SetPixelShader(ps);
    device->SetTexture(0, texture);
    device->SetStreamSource(0, buffer, 0, sizeof(LitVertex));
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // Every covered pixel is its texel times the light, 0.5 + 0.25.
    auto lit = [](D3DCOLOR texel) {
        D3DCOLOR out = 0;
        for (int shift = 0; shift < 24; shift += 8)
            out |= static_cast<D3DCOLOR>(std::lround(((texel >> shift) & 0xff) * 0.75)) << shift;
        return out;
    };
    std::vector<D3DCOLOR> pixels = read_back();
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool inside = x >= 8 && x < 40 && y >= 8 && y < 40;
            const D3DCOLOR expected = inside ? lit(texels[(y - 8) / 16][(x - 8) / 16]) : 0;
            if (!near_color(pixel(pixels, x, y), expected, 1)) {
                if (++wrong < 5) ADD_FAILURE() << x << "," << y << ": " << std::hex << pixel(pixels, x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);

    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
    texture->Release();
    declaration->Release();
    vs->Release();
    ps->Release();
}

}  // namespace
