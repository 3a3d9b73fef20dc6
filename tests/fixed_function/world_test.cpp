// What happens to vertices in world space: user clip planes, which the fixed function takes
// in world space, and vertex blending between world matrices. A 16-pixel-wide quad,
// x in [-0.5, 0.5] at z = 0, seen from z = -2 with a 90° field of view covers pixels 24 to
// 39 of the 64 × 64 window; a world x of 1 is 16 pixels.
#include "fixture.h"

namespace {

class World : public FixedFunction {
protected:
    void SetUp() override {
        FixedFunction::SetUp();
        look_from(0.0f);
        D3DXMATRIX projection;
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
    }

    // The eye at (x, 0, -2), looking down +z.
    void look_from(float x) {
        D3DXMATRIX view;
        D3DXVECTOR3 eye(x, 0.0f, -2.0f), at(x, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        device->SetTransform(D3DTS_VIEW, &view);
    }

    void translate_world(unsigned index, float dx) {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, dx, 0.0f, 0.0f);
        device->SetTransform(D3DTS_WORLDMATRIX(index), &m);
    }

    // Draws a quad of vertices in `fvf` (stride bytes each, made by `vertex` for each corner)
    // and returns the columns of its row 32 that it covers.
    template <class Vertex, class Make>
    std::vector<bool> covered(DWORD fvf, Make vertex) {
        const float corners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
        Vertex quad[4];
        for (int i = 0; i < 4; ++i) quad[i] = vertex(corners[i][0], corners[i][1]);
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetFVF(fvf);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
        device->EndScene();
        std::vector<D3DCOLOR> pixels = frame();
        std::vector<bool> row(kSize);
        for (int x = 0; x < kSize; ++x) row[x] = (at(pixels, x, 32) & 0xffffff) != 0;
        return row;
    }

    // The first and last covered columns, -1 when none is.
    static std::pair<int, int> span(const std::vector<bool>& row) {
        int first = -1, last = -1;
        for (int x = 0; x < static_cast<int>(row.size()); ++x)
            if (row[x]) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
};

struct ColorVertex {
    FLOAT x, y, z;
    DWORD color;
};

TEST_F(World, FixedFunctionClipPlanesAreInWorldSpace) {
    struct Case {
        const char* name;
        float world_dx, eye_x;
        float plane[4];
        DWORD enable;
        int first, last;  // the covered columns
    } cases[] = {
        {"a plane set but not enabled", 0.0f, 0.0f, {1, 0, 0, 0}, 0, 24, 39},
        {"x >= 0 keeps the right half", 0.0f, 0.0f, {1, 0, 0, 0}, D3DCLIPPLANE0, 32, 39},
        {"-x >= 0 keeps the left half", 0.0f, 0.0f, {-1, 0, 0, 0}, D3DCLIPPLANE0, 24, 31},
        // World x >= 0.25 of a quad moved to [0, 1]: not its object space, where it would
        // be x >= 0.75 of the world.
        {"after the world matrix", 0.5f, 0.0f, {1, 0, 0, -0.25f}, D3DCLIPPLANE0, 36, 47},
        // The eye moved right by 0.5 shows world x = 0 at column 24: the plane stays there,
        // as it would not in camera space.
        {"before the view matrix", 0.0f, 0.5f, {1, 0, 0, 0}, D3DCLIPPLANE0, 24, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        translate_world(0, c.world_dx);
        look_from(c.eye_x);
        // Every plane but the one under test would clip everything, were it enabled.
        const float everything[4] = {0, 0, 0, -1};
        for (DWORD i = 1; i < 6; ++i) device->SetClipPlane(i, everything);
        device->SetClipPlane(0, c.plane);
        device->SetRenderState(D3DRS_CLIPPLANEENABLE, c.enable);
        auto row = covered<ColorVertex>(D3DFVF_XYZ | D3DFVF_DIFFUSE, [](float x, float y) {
            return ColorVertex{x, y, 0.0f, 0xffffffff};
        });
        const auto [first, last] = span(row);
        EXPECT_NEAR(first, c.first, 1);
        EXPECT_NEAR(last, c.last, 1);
    }
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
}

TEST_F(World, PlanesDoNotClipPreTransformedVertices) {
    struct ScreenVertex {
        FLOAT x, y, z, rhw;
        DWORD color;
    } quad[] = {{24, 24, 0.5f, 1, 0xffffffff}, {40, 24, 0.5f, 1, 0xffffffff}, {24, 40, 0.5f, 1, 0xffffffff},
                {40, 40, 0.5f, 1, 0xffffffff}};
    const float everything[4] = {0, 0, 0, -1};
    device->SetClipPlane(0, everything);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    device->EndScene();
    EXPECT_TRUE(Near(at(frame(), 32, 32), 0xffffff));
}

struct OneWeight {
    FLOAT x, y, z, weight;
    DWORD color;
};
struct TwoWeights {
    FLOAT x, y, z, weights[2];
    DWORD color;
};
// One weight and the indices in the last "weight".
struct IndexedWeight {
    FLOAT x, y, z, weight;
    DWORD indices;
    DWORD color;
};

TEST_F(World, VerticesBlendTheWorldMatricesByTheirWeights) {
    // World 0 leaves the quad, world n moves it right by n / 4.
    for (unsigned n = 0; n < 8; ++n) translate_world(n, n * 0.25f);
    struct Case {
        const char* name;
        DWORD blend;
        float weight;
        int first;  // the first covered column
    } cases[] = {
        {"off: the world matrix alone", D3DVBF_DISABLE, 0.5f, 24},
        {"no weights: the world matrix alone", D3DVBF_0WEIGHTS, 0.5f, 24},
        {"all of world 0", D3DVBF_1WEIGHTS, 1.0f, 24},
        {"all of world 1", D3DVBF_1WEIGHTS, 0.0f, 28},
        {"halfway", D3DVBF_1WEIGHTS, 0.5f, 26},
        // Tweening is not offered; it draws as no blending.
        {"tweening", D3DVBF_TWEENING, 0.0f, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetRenderState(D3DRS_VERTEXBLEND, c.blend);
        auto row = covered<OneWeight>(D3DFVF_XYZB1 | D3DFVF_DIFFUSE, [&](float x, float y) {
            return OneWeight{x, y, 0.0f, c.weight, 0xffffffff};
        });
        EXPECT_NEAR(span(row).first, c.first, 1);
    }
    // Two weights and a third matrix that takes what they leave: 0.25 × 1/4 + 0.5 × 2/4 moves
    // by 5/16 of a unit, 5 pixels.
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_2WEIGHTS);
    auto row = covered<TwoWeights>(D3DFVF_XYZB2 | D3DFVF_DIFFUSE, [](float x, float y) {
        return TwoWeights{x, y, 0.0f, {0.25f, 0.25f}, 0xffffffff};
    });
    EXPECT_NEAR(span(row).first, 29, 1);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
}

TEST_F(World, IndexedBlendingReadsTheMatricesTheVertexNames) {
    for (unsigned n = 0; n < 8; ++n) translate_world(n, n * 0.25f);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE);
    // Byte 0 names the first matrix, byte 1 the second, in either layout of the indices.
    struct Case {
        const char* name;
        DWORD last_beta;
        DWORD indices;
        float weight;
        int first;
    } cases[] = {
        {"all of world 4 by UBYTE4", D3DFVF_LASTBETA_UBYTE4, 0x0204, 1.0f, 40},
        {"all of world 2 by UBYTE4", D3DFVF_LASTBETA_UBYTE4, 0x0204, 0.0f, 32},
        {"halfway between 6 and 2 by UBYTE4", D3DFVF_LASTBETA_UBYTE4, 0x0206, 0.5f, 40},
        {"all of world 4 by D3DCOLOR", D3DFVF_LASTBETA_D3DCOLOR, 0x0204, 1.0f, 40},
        {"halfway between 6 and 2 by D3DCOLOR", D3DFVF_LASTBETA_D3DCOLOR, 0x0206, 0.5f, 40},
        {"world 7, the highest index the caps name", D3DFVF_LASTBETA_UBYTE4, 0x0007, 1.0f, 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = covered<IndexedWeight>(D3DFVF_XYZB2 | c.last_beta | D3DFVF_DIFFUSE, [&](float x, float y) {
            return IndexedWeight{x, y, 0.0f, c.weight, c.indices, 0xffffffff};
        });
        EXPECT_NEAR(span(row).first, c.first, 1);
    }
    // Without indexing the same vertices blend worlds 0 and 1.
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    auto row = covered<IndexedWeight>(D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE, [](float x, float y) {
        return IndexedWeight{x, y, 0.0f, 0.0f, 0x0204, 0xffffffff};
    });
    EXPECT_NEAR(span(row).first, 28, 1);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
}

TEST_F(World, BlendedNormalsAreLitThroughTheirOwnMatrices) {
    // World 1 turns the quad a quarter about y, so its normal from facing the light to
    // across it; half of each gives the normal (-0.5, 0, -0.5), lit to 0.5 (not normalized).
    struct LitVertex {
        FLOAT x, y, z, weight;
        FLOAT nx, ny, nz;
    };
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, D3DX_PI / 2);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLDMATRIX(0), &identity);
    device->SetTransform(D3DTS_WORLDMATRIX(1), &turn);
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    D3DMATERIAL9 material = {};
    material.Diffuse = {1, 1, 1, 1};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
    LitVertex quad[] = {{-0.5f, 0.5f, 0, 0.5f, 0, 0, -1}, {0.5f, 0.5f, 0, 0.5f, 0, 0, -1},
                        {-0.5f, -0.5f, 0, 0.5f, 0, 0, -1}, {0.5f, -0.5f, 0, 0.5f, 0, 0, -1}};
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(D3DFVF_XYZB1 | D3DFVF_NORMAL);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    device->EndScene();
    // The blended quad is narrower and tilted, but still covers the middle.
    EXPECT_TRUE(Near(at(frame(), 32, 32), Rgb(0.5f, 0.5f, 0.5f)));
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
}

}  // namespace
