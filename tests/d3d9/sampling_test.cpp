// Textures sampled through their levels and faces: the mip filters choosing among a
// chain's levels by the footprint of a pixel, D3DSAMP_MAXMIPLEVEL bounding the most
// detailed one, and cube textures sampled by direction onto the face and texel Direct3D's
// cube mapping gives.
#include "fixture.h"
#include "shaders.h"

namespace {

// Draws textured shapes and reads pixels back to see which mip level, cube face and texel the
// sampler chose. SetUp creates and binds a pass-through vertex shader, a 2D texture shader and a
// declaration, which the tests share; TearDown unbinds and releases them before the base class
// ends. The mip test varies the size of a quad drawn by draw_square, while the cube test swaps in
// its own pixel shader and must put the shared one back. Texels get distinct colours, by level or
// by face, column and row, so a wrong colour shows what was sampled instead.
class Sampling : public D3D9 {
protected:
    // The base class goes first, then the device, since all that follows is created on it. A
    // failed ASSERT returns early and leaves the later pointers null.
    void SetUp() override {
        D3D9::SetUp();
        make_device();
        std::vector<DWORD> vs = assemble(kPassVertexShader);
        std::vector<DWORD> ps = assemble("ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n");
        ASSERT_EQ(device->CreateVertexShader(vs.data(), &vertex_shader), D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(ps.data(), &pixel_shader), D3D_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
        device->SetVertexShader(vertex_shader);
        device->SetPixelShader(pixel_shader);
        device->SetVertexDeclaration(declaration);
    }
    // Runs after a failed SetUp too, hence the null checks. Bindings are cleared before the
    // releases, and the base class comes last because the device must still exist here.
    void TearDown() override {
        if (device) {
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            device->SetVertexDeclaration(nullptr);
            device->SetTexture(0, nullptr);
        }
        if (vertex_shader) vertex_shader->Release();
        if (pixel_shader) pixel_shader->Release();
        if (declaration) declaration->Release();
        D3D9::TearDown();
    }
    // A quad of `size` pixels from the top-left corner, texture coordinates 0 to 1.
    void draw_square(float size) {
        // Direct3D 9 puts pixel centres at whole coordinates, so edges at -0.5 and size - 0.5
        // cover exactly pixels 0 to size - 1. At size 4 the first pixel samples at 0.5 / 4 =
        // 0.125.
        ClipVertex v[6] = {at_pixel(-0.5f, -0.5f, 0.5f, kWidth, kHeight, 0, 0),
                           at_pixel(size - 0.5f, -0.5f, 0.5f, kWidth, kHeight, 1, 0),
                           at_pixel(-0.5f, size - 0.5f, 0.5f, kWidth, kHeight, 0, 1)};
        // The second triangle reuses the diagonal as bottom left, top right, then bottom right,
        // which winds the same way as the first, so culling treats both alike.
        v[3] = v[2];
        v[4] = v[1];
        v[5] = at_pixel(size - 0.5f, size - 0.5f, 0.5f, kWidth, kHeight, 1, 1);
        // Cases draw quads of different sizes over each other, so colour and depth are reset to
        // keep an earlier one from showing through.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(ClipVertex)), D3D_OK);
        device->EndScene();
    }
    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DPixelShader9* pixel_shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
};

TEST_F(Sampling, MipFiltersChooseTheLevelOfThePixelsFootprint) {
    // 8 × 8 with four levels, each one colour.
    const D3DCOLOR colors[] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff};
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    for (UINT level = 0; level < 4; ++level) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
        const UINT size = 8u >> level;
        // Rows are found by the pitch in bytes and only then indexed as colours, since a row may
        // be longer than its texels.
        for (UINT y = 0; y < size; ++y)
            for (UINT x = 0; x < size; ++x)
                reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = colors[level];
        texture->UnlockRect(level);
    }
    device->SetTexture(0, texture);
    // The level is the base-2 logarithm of the texels per pixel: 8 / 8 = 1 gives level 0, 8 / 4 =
    // 2 level 1, and 8 / 2 = 4 level 2. The maximum level is a lower bound on that index: 3 lifts
    // level 0 to 3, while 1 leaves level 2 as it is.
    struct Case {
        const char* what;
        DWORD mip_filter, max_mip_level;
        float size;
        D3DCOLOR expected;
    } cases[] = {
        {"texel for pixel: the first level", D3DTEXF_POINT, 0, 8, 0xff0000},
        {"half size: the second level", D3DTEXF_POINT, 0, 4, 0x00ff00},
        {"a quarter: the third", D3DTEXF_POINT, 0, 2, 0x0000ff},
        {"linear at an exact level: that level", D3DTEXF_LINEAR, 0, 4, 0x00ff00},
        {"no mip filter: the first level whatever the size", D3DTEXF_NONE, 0, 2, 0xff0000},
        {"the most detailed level allowed is the fourth", D3DTEXF_POINT, 3, 8, 0xffffff},
        {"the most detailed allowed is the second; smaller goes further", D3DTEXF_POINT, 1, 2, 0x0000ff},
    };
    for (const Case& c : cases) {
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, c.mip_filter);
        device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, c.max_mip_level);
        draw_square(c.size);
        // Pixel 0,0 lies inside even the smallest quad, of 2 × 2 pixels.
        EXPECT_EQ(pixel(read_back(), 0, 0), c.expected) << c.what;
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(Sampling, CubeFacesAreSampledByDirectionAsDirect3DMapsThem) {
    // 2 × 2 faces: red tells the face, green the column, blue the row.
    auto texel = [](UINT face, UINT x, UINT y) {
        return static_cast<D3DCOLOR>(0xff000000 | (face * 40 + 20) << 16 | (x * 100 + 50) << 8 | (y * 100 + 50));
    };
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    for (UINT face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < 2; ++y)
            for (UINT x = 0; x < 2; ++x)
                reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = texel(face, x, y);
        ASSERT_EQ(cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0), D3D_OK);
    }
    IDirect3DPixelShader9* ps = nullptr;
    std::vector<DWORD> code = assemble("ps_2_0\ndcl t0.xyz\ndcl_cube s0\ntexld r0, t0, s0\nmov oC0, r0\n");
    ASSERT_EQ(device->CreatePixelShader(code.data(), &ps), D3D_OK);
    device->SetPixelShader(ps);
    device->SetTexture(0, cube);
    IDirect3DBaseTexture9* got = nullptr;
    ASSERT_EQ(device->GetTexture(0, &got), D3D_OK);
    EXPECT_EQ(got, static_cast<IDirect3DBaseTexture9*>(cube));
    EXPECT_EQ(got->GetType(), D3DRTYPE_CUBETEXTURE);
    got->Release();

    struct Case {
        float x, y, z;
        // u and v are the expected column and row, not coordinates. For (1, 0.5, 0.5) the face is
        // +X, where u runs along -z and v along -y: both give (-0.5 + 1) / 2 = 0.25, column 0 and
        // row 0. With halves, samples fall on texel centres, 0.25 or 0.75.
        UINT face, u, v;
    } cases[] = {
        {1, 0.5f, 0.5f, D3DCUBEMAP_FACE_POSITIVE_X, 0, 0},  {-1, 0.5f, 0.5f, D3DCUBEMAP_FACE_NEGATIVE_X, 1, 0},
        {0.5f, 1, 0.5f, D3DCUBEMAP_FACE_POSITIVE_Y, 1, 1},  {0.5f, -1, 0.5f, D3DCUBEMAP_FACE_NEGATIVE_Y, 1, 0},
        {0.5f, 0.5f, 1, D3DCUBEMAP_FACE_POSITIVE_Z, 1, 0},  {0.5f, 0.5f, -1, D3DCUBEMAP_FACE_NEGATIVE_Z, 0, 0},
        {-0.5f, -0.5f, -1, D3DCUBEMAP_FACE_NEGATIVE_Z, 1, 1},
    };
    for (const Case& c : cases) {
        // One triangle reaching to 3 and -3 covers the whole target, and its corners share one
        // direction, so any pixel would serve for the check.
        ClipVertex v[3] = {{-1, 1, 0.5f, 1, c.x, c.y, c.z, 0}, {3, 1, 0.5f, 1, c.x, c.y, c.z, 0},
                           {-1, -3, 0.5f, 1, c.x, c.y, c.z, 0}};
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        device->BeginScene();
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(ClipVertex)), D3D_OK);
        device->EndScene();
        EXPECT_EQ(pixel(read_back(), 10, 10), texel(c.face, c.u, c.v) & 0xffffff)
            << c.x << "," << c.y << "," << c.z << std::hex << " got " << pixel(read_back(), 10, 10);
    }

    // Each face's level is a surface of its own that names the cube as its container.
    IDirect3DSurface9* face = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &face), D3D_OK);
    IDirect3DCubeTexture9* container = nullptr;
    ASSERT_EQ(face->GetContainer(IID_IDirect3DCubeTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, cube);
    container->Release();
    D3DLOCKED_RECT locked;
    ASSERT_EQ(face->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The first texel of the locked face is column 0, row 0, so it shows that the surface belongs
    // to the face asked for.
    EXPECT_EQ(*static_cast<D3DCOLOR*>(locked.pBits), texel(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, 0));
    face->UnlockRect();
    face->Release();
    // Faces are numbered 0 to 5, so 6 is the first invalid one.
    EXPECT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(6), 0, &face), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_CUBETEXTURE,
                                     D3DFMT_A8R8G8B8),
              D3D_OK);
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP);

    device->SetTexture(0, nullptr);
    // Puts the shared shader back so that `ps` is no longer bound when it is released.
    device->SetPixelShader(pixel_shader);
    ps->Release();
    cube->Release();
}

}  // namespace
