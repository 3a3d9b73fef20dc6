// Environment maps in the texture stages: sphere-map coordinates generated from the normals,
// and cube textures looked up with three coordinates, given or generated. The quad of
// [-1, 1]² at z = 0, seen from z = -2, covers the middle half of the window.
#include "fixture.h"

namespace {

class Environment : public FixedFunction {
protected:
    void SetUp() override {
        FixedFunction::SetUp();
        D3DXMATRIX view, projection;
        D3DXVECTOR3 eye(0.0f, 0.0f, -2.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
    }

    // A cube whose faces have these colours, in D3DCUBEMAP_FACES order.
    IDirect3DCubeTexture9* cube_texture(const D3DCOLOR (&faces)[6]) {
        IDirect3DCubeTexture9* cube = nullptr;
        if (FAILED(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, NULL))) return nullptr;
        for (int f = 0; f < 6; ++f) {
            D3DLOCKED_RECT locked;
            cube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 0, &locked, NULL, 0);
            for (int y = 0; y < 4; ++y) {
                DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
                for (int x = 0; x < 4; ++x) row[x] = faces[f];
            }
            cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 0);
        }
        made.push_back(cube);
        return cube;
    }

    template <class Vertex>
    D3DCOLOR draw_middle(DWORD fvf, const Vertex (&quad)[4]) {
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetFVF(fvf);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
        device->EndScene();
        return at(frame(), 32, 32);
    }
};

struct NormalVertex {
    FLOAT x, y, z;
    FLOAT nx, ny, nz;
};

// The middle of a sphere map shows what is behind the viewer, its top what is above: a
// normal tilted up and right reflects the eye's ray up and right.
TEST_F(Environment, SphereMapsPlaceTheReflectionUpOnTheMapsTop) {
    IDirect3DTexture9* map = quadrant_texture(8, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff);
    ASSERT_NE(map, nullptr);
    device->SetTexture(0, map);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_SPHEREMAP);
    struct Case {
        const char* name;
        float nx, ny;
        D3DCOLOR expected;
    } cases[] = {
        {"up and right", 0.5f, 0.5f, 0x00ff00},
        {"up and left", -0.5f, 0.5f, 0xff0000},
        {"down and left", -0.5f, -0.5f, 0x0000ff},
        {"down and right", 0.5f, -0.5f, 0xffffff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float length = std::sqrt(c.nx * c.nx + c.ny * c.ny + 1.0f);
        const float nx = c.nx / length, ny = c.ny / length, nz = -1.0f / length;
        NormalVertex quad[] = {{-1, 1, 0, nx, ny, nz}, {1, 1, 0, nx, ny, nz}, {-1, -1, 0, nx, ny, nz}, {1, -1, 0, nx, ny, nz}};
        EXPECT_TRUE(Near(draw_middle(D3DFVF_XYZ | D3DFVF_NORMAL, quad), c.expected));
    }
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTexture(0, nullptr);
}

TEST_F(Environment, CubeTexturesInTheStagesTakeThreeCoordinates) {
    const D3DCOLOR faces[6] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xffff00ff, 0xff00ffff};
    IDirect3DCubeTexture9* cube = cube_texture(faces);
    ASSERT_NE(cube, nullptr);
    device->SetTexture(0, cube);
    struct DirectionVertex {
        FLOAT x, y, z;
        FLOAT s, t, r;
    };
    struct Case {
        const char* name;
        float s, t, r;
        DWORD flags;
        D3DCOLOR expected;
    } cases[] = {
        {"+x", 1, 0.2f, -0.1f, D3DTTFF_DISABLE, 0xff0000},
        {"-x", -1, 0.1f, 0.2f, D3DTTFF_DISABLE, 0x00ff00},
        {"+y", 0.2f, 1, 0.1f, D3DTTFF_DISABLE, 0x0000ff},
        {"-y", 0.1f, -1, 0.2f, D3DTTFF_DISABLE, 0xffff00},
        {"+z", 0.2f, 0.1f, 1, D3DTTFF_DISABLE, 0xff00ff},
        {"-z", 0.1f, 0.2f, -1, D3DTTFF_DISABLE, 0x00ffff},
        // Only the direction picks a texel; a projected lookup divides nothing.
        {"+x, projected", 4, 0.2f, 0.1f, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, 0xff0000},
    };
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_TEXTURE0, &identity);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
        DirectionVertex quad[4] = {{-1, 1, 0, c.s, c.t, c.r}, {1, 1, 0, c.s, c.t, c.r}, {-1, -1, 0, c.s, c.t, c.r},
                                   {1, -1, 0, c.s, c.t, c.r}};
        EXPECT_TRUE(Near(draw_middle(D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), quad), c.expected));
    }
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);

    // Generated: camera-space normals and reflection vectors, the way cube environment maps
    // are drawn without shaders.
    struct Generated {
        const char* name;
        DWORD index;
        float nx, ny, nz;
        D3DCOLOR expected;
    } generated[] = {
        {"normal to +y", D3DTSS_TCI_CAMERASPACENORMAL, 0, 1, 0, 0x0000ff},
        {"normal to -x", D3DTSS_TCI_CAMERASPACENORMAL, -1, 0, 0, 0x00ff00},
        // The eye's ray off a face turned to it comes straight back: -z.
        {"reflection off a facing quad", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, 0, 0, -1, 0x00ffff},
    };
    for (const Generated& g : generated) {
        SCOPED_TRACE(g.name);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, g.index);
        NormalVertex quad[] = {{-1, 1, 0, g.nx, g.ny, g.nz}, {1, 1, 0, g.nx, g.ny, g.nz}, {-1, -1, 0, g.nx, g.ny, g.nz},
                               {1, -1, 0, g.nx, g.ny, g.nz}};
        EXPECT_TRUE(Near(draw_middle(D3DFVF_XYZ | D3DFVF_NORMAL, quad), g.expected));
    }
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTexture(0, nullptr);
}

}  // namespace
