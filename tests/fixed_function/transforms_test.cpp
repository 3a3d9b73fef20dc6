// Geometry through SetTransform with vertex colours and textures, as the first tutorials
// draw it: a quad of [-1, 1]² at z = 0 seen from z = -2 with a 90° field of view covers the
// middle half of the 64 × 64 window, pixels 16 to 47.
#include "fixture.h"

namespace {

// Members follow the order kColorFvf fixes, position and then diffuse colour, because the draw
// reads the raw bytes with sizeof(ColorVertex) as its stride.
struct ColorVertex {
    FLOAT x, y, z;
    DWORD color;
};
const DWORD kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// D3DFVF_TEX1 without a size flag means one set of two floats, so u and v come straight after the
// position.
struct TexVertex {
    FLOAT x, y, z;
    FLOAT u, v;
};
const DWORD kTexFvf = D3DFVF_XYZ | D3DFVF_TEX1;

// Lighting is left at its default here, so tests that want plain vertex or texture colours switch
// it off themselves.
class Transforms : public FixedFunction {
protected:
    void SetUp() override {
        FixedFunction::SetUp();
        D3DXMATRIX view, projection;
        D3DXVECTOR3 eye(0.0f, 0.0f, -2.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // A 90° field of view scales x and y by 1, so the corner x = 1 at depth 2 projects to 1 /
        // 2 = 0.5, which is column 32 + 0.5 × 32 = 48, the quad's right edge. The depth of 2 lies
        // between the planes at 1 and 100.
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        // Without culling, a quad shows whichever way its strip is wound.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }

    // Call between BeginScene and EndScene. A failed ASSERT returns from this helper only, so the
    // calling test goes on to its EndScene and pixel checks.
    void draw_quad(DWORD color) {
        // Strip order is top left, top right, bottom left, bottom right; the two triangles share
        // the middle pair.
        ColorVertex quad[] = {{-1, 1, 0, color}, {1, 1, 0, color}, {-1, -1, 0, color}, {1, -1, 0, color}};
        device->SetFVF(kColorFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColorVertex)), D3D_OK);
    }

    // fvf and stride must describe the same layout, since the draw steps through the memory by
    // stride alone.
    void draw_textured(const TexVertex* quad, DWORD fvf = kTexFvf, UINT stride = sizeof(TexVertex)) {
        device->SetFVF(fvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, stride), D3D_OK);
    }
};

TEST_F(Transforms, TheWorldMatrixMovesAColouredQuad) {
    // At z = 0 a world unit is 16 pixels. A dx of 0.5 therefore moves columns 16 to 47 by 8, to 24
    // to 55: column 54 is inside and column 20, covered before the move, shows the blue
    // background.
    struct Case {
        float dx, dy;
        int inside_x, inside_y, outside_x, outside_y;
    } cases[] = {
        {0.0f, 0.0f, 17, 17, 14, 32},
        {0.5f, 0.0f, 54, 32, 20, 32},   // right by a quarter of the window
        {0.0f, 0.5f, 32, 9, 32, 44},    // up: y runs down the back buffer
        {-1.0f, -1.0f, 1, 62, 34, 32},
    };
    // The vertices carry no normals and no light is set, so with lighting on their colours would
    // not come through.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        D3DXMATRIX world;
        D3DXMatrixTranslation(&world, c.dx, c.dy, 0.0f);
        device->SetTransform(D3DTS_WORLD, &world);
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
        device->BeginScene();
        draw_quad(D3DCOLOR_XRGB(255, 200, 0));
        device->EndScene();
        std::vector<D3DCOLOR> pixels = frame();
        EXPECT_TRUE(Near(at(pixels, c.inside_x, c.inside_y), 0xffc800));
        EXPECT_TRUE(Near(at(pixels, c.outside_x, c.outside_y), 0x0000ff));
    }
}

TEST_F(Transforms, LightingIsOnByDefaultSoUnlitVertexColoursNeedAmbient) {
    // The expected colour is the ambient state times the ambient source. 128 / 255 is about 0.5,
    // so the material's (0.5, 0.25, 1) gives (0.25, 0.125, 0.5), and the vertex colour (255, 204,
    // 0), or (1, 0.8, 0), gives (0.5, 0.4, 0).
    struct Case {
        const char* name;
        DWORD ambient;
        DWORD ambient_source;
        D3DCOLOR expected;
    } cases[] = {
        // No lights and a zero material: the classic black triangle.
        {"no ambient", 0, D3DMCS_MATERIAL, 0x000000},
        {"ambient on the material", D3DCOLOR_XRGB(128, 128, 128), D3DMCS_MATERIAL, Rgb(0.5f * 0.5f, 0.5f * 0.25f, 0.5f)},
        {"ambient on the vertex colour", D3DCOLOR_XRGB(128, 128, 128), D3DMCS_COLOR1, Rgb(0.5f, 0.5f * 0.8f, 0.0f)},
    };
    D3DMATERIAL9 material = {};
    // The material's ambient differs from the quad's colour in each of red, green and blue, so the
    // result tells which source was read.
    material.Ambient = {0.5f, 0.25f, 1.0f, 1.0f};
    device->SetMaterial(&material);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // D3DRS_LIGHTING is deliberately not set in this test, as its default is what the first
        // case depends on.
        device->SetRenderState(D3DRS_AMBIENT, c.ambient);
        device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, c.ambient_source);
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
        device->BeginScene();
        draw_quad(D3DCOLOR_XRGB(255, 204, 0));
        device->EndScene();
        EXPECT_TRUE(Near(at(frame(), 32, 32), c.expected));
    }
}

TEST_F(Transforms, TexturedQuadModulatesTheTextureWithTheVertexColour) {
    // The colours go top left, top right, bottom left, bottom right, as the checks of the four
    // quadrants below read them.
    IDirect3DTexture9* texture = quadrant_texture(8, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff);
    ASSERT_NE(texture, nullptr);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Stage 0 modulates texture and diffuse by default. Vertices without a diffuse colour count as
    // opaque white, so the first draw shows the texels unchanged.
    device->SetTexture(0, texture);
    TexVertex quad[] = {{-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
    // Flexible formats place the diffuse colour before the texture coordinates, so color has to
    // sit between z and u. Its 0x80 channels halve the texels: red 0xff0000 becomes 0x800000.
    struct {
        FLOAT x, y, z;
        DWORD color;
        FLOAT u, v;
    } tinted[4] = {{-1, 1, 0, 0xff808080, 0, 0}, {1, 1, 0, 0xff808080, 1, 0}, {-1, -1, 0, 0xff808080, 0, 1},
                   {1, -1, 0, 0xff808080, 1, 1}};

    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    draw_textured(quad);
    device->EndScene();
    std::vector<D3DCOLOR> pixels = frame();
    // The quad's quadrants meet at pixel 32, so 24 and 40 are the middles of its halves, far from
    // the filtered seams.
    EXPECT_TRUE(Near(at(pixels, 24, 24), 0xff0000));
    EXPECT_TRUE(Near(at(pixels, 40, 24), 0x00ff00));
    EXPECT_TRUE(Near(at(pixels, 24, 40), 0x0000ff));
    EXPECT_TRUE(Near(at(pixels, 40, 40), 0xffffff));

    // There is no clear before this draw. The quad has the same depth as the last one, which
    // Direct3D's default less-or-equal comparison accepts.
    device->BeginScene();
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, tinted, sizeof tinted[0]), D3D_OK);
    device->EndScene();
    pixels = frame();
    EXPECT_TRUE(Near(at(pixels, 24, 24), 0x800000));
    EXPECT_TRUE(Near(at(pixels, 40, 40), 0x808080));

    // Without a texture the default stage passes the vertex colour on.
    device->SetTexture(0, NULL);
    device->BeginScene();
    // The vertex format set for the previous draw is still in force.
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, tinted, sizeof tinted[0]), D3D_OK);
    device->EndScene();
    EXPECT_TRUE(Near(at(frame(), 24, 24), 0x808080));
}

TEST_F(Transforms, TextureCoordinatesAreTransformedChosenAndGenerated) {
    IDirect3DTexture9* texture = quadrant_texture(8, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff);
    ASSERT_NE(texture, nullptr);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, texture);
    // Two coordinate sets: the first runs the wrong way, the second is the right one.
    struct TwoSets {
        FLOAT x, y, z;
        FLOAT u0, v0, u1, v1;
    } quad[] = {{-1, 1, 0, 1, 1, 0, 0}, {1, 1, 0, 0, 1, 1, 0}, {-1, -1, 0, 1, 0, 0, 1}, {1, -1, 0, 0, 0, 1, 1}};
    // index holds either a coordinate set number or a D3DTSS_TCI flag that makes the coordinates
    // from the vertex. The matrix is stored by value, so each one must be filled in before the
    // table is built.
    struct Case {
        const char* name;
        DWORD index;
        DWORD flags;
        D3DXMATRIX matrix;
        D3DCOLOR top_left, bottom_right;
    };
    D3DXMATRIX identity, shift, to_uv, halve, from_z;
    D3DXMatrixIdentity(&identity);
    // Two coordinates are followed by a 1, so the third row translates them.
    D3DXMatrixIdentity(&shift);
    // Pixel 20 has u = (20.5 - 16) / 32 = 0.14, which becomes 0.64 and reads green. Pixel 44 goes
    // from 0.89 to 1.39, wraps to 0.39 and reads blue.
    shift._31 = 0.5f;
    // Camera-space x, y of [-1, 1] (z = 2) to u, v of [0, 1].
    D3DXMatrixIdentity(&to_uv);
    // Generated coordinates have three components, so the 1 comes fourth and the offsets belong in
    // row 4. The corner (-1, 1) gives u = -0.5 + 0.5 = 0 and v = -0.5 + 0.5 = 0; v is negated
    // because it runs down.
    to_uv._11 = 0.5f;
    to_uv._22 = -0.5f;
    to_uv._41 = 0.5f;
    to_uv._42 = 0.5f;
    // A third coordinate of 2, which a projected lookup divides the first two by.
    D3DXMatrixIdentity(&halve);
    // At pixel 44 the division turns 0.89 into 0.45, still under one half, so both samples read
    // the red quadrant. Unprojected, the third coordinate has no effect on a 2D lookup.
    halve._33 = 2.0f;
    // u = v = -z / 4: a normal of (0, 0, -1) reads the top-left quadrant.
    D3DXMatrixIdentity(&from_z);
    from_z._11 = from_z._22 = from_z._33 = 0.0f;
    from_z._31 = from_z._32 = -0.25f;
    const Case cases[] = {
        {"set 1", 1, D3DTTFF_DISABLE, identity, 0xff0000, 0xffffff},
        {"set 0", 0, D3DTTFF_DISABLE, identity, 0xffffff, 0xff0000},
        {"set 1 moved half a texture", 1, D3DTTFF_COUNT2, shift, 0x00ff00, 0x0000ff},
        {"camera-space position", D3DTSS_TCI_CAMERASPACEPOSITION, D3DTTFF_COUNT2, to_uv, 0xff0000, 0xffffff},
        // The grid has no normals: N is 0, and so is every coordinate made from it.
        {"camera-space normal without normals", D3DTSS_TCI_CAMERASPACENORMAL, D3DTTFF_COUNT2, shift, 0xff0000, 0xff0000},
        // The eye's ray reflected off a surface facing it comes back: the position's quadrants.
        {"reflection vector", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, D3DTTFF_COUNT2, to_uv, 0xff0000, 0xffffff},
        {"projected over the third coordinate", 1, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, halve, 0xff0000, 0xff0000},
        {"three coordinates, not projected", 1, D3DTTFF_COUNT3, halve, 0xff0000, 0xffffff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.index);
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
        // With D3DTTFF_DISABLE the stage ignores this matrix; the first two cases pass the
        // identity only to fill the field.
        device->SetTransform(D3DTS_TEXTURE0, &c.matrix);
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX2);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
        device->EndScene();
        std::vector<D3DCOLOR> pixels = frame();
        EXPECT_TRUE(Near(at(pixels, 20, 20), c.top_left));
        EXPECT_TRUE(Near(at(pixels, 44, 44), c.bottom_right));
    }
}

TEST_F(Transforms, EachStageReadsTheCoordinateSetItNames) {
    // A light map on the second stage, over a base texture on the first: each stage picks
    // its own set, and the sets run opposite ways.
    IDirect3DTexture9* base = quadrant_texture(8, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff);
    IDirect3DTexture9* light_map = quadrant_texture(8, 0xff808080, 0xffffffff, 0xffffffff, 0xff404040);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(light_map, nullptr);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, base);
    device->SetTexture(1, light_map);
    // Stage 1 is disabled by default, so the light map has no effect until it gets an operation.
    // D3DTA_CURRENT is what stage 0 produced.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // Here the first set is upright and the second is turned half way round.
    struct TwoSets {
        FLOAT x, y, z;
        FLOAT u0, v0, u1, v1;
    } quad[] = {{-1, 1, 0, 0, 0, 1, 1}, {1, 1, 0, 1, 0, 0, 1}, {-1, -1, 0, 0, 1, 1, 0}, {1, -1, 0, 1, 1, 0, 0}};
    // With set 1 the top-left pixel reads the light map's bottom-right quadrant, 0x404040, and red
    // times that is 0x400000. With set 0 it reads the top-left one, 0x808080, giving 0x800000.
    // Stage 0 stays on set 0 throughout.
    struct Case {
        DWORD stage1_set;
        D3DCOLOR top_left, bottom_right;
    } cases[] = {
        {1, 0x400000, 0x808080},  // red × dark grey; white × mid grey
        {0, 0x800000, 0x404040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage1_set);
        device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, c.stage1_set);
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX2);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
        device->EndScene();
        std::vector<D3DCOLOR> pixels = frame();
        EXPECT_TRUE(Near(at(pixels, 20, 20), c.top_left));
        EXPECT_TRUE(Near(at(pixels, 44, 44), c.bottom_right));
    }
    // A bound texture is referenced by the device, so the stage lets go of it here.
    device->SetTexture(1, NULL);
}

TEST_F(Transforms, AVertexDeclarationDrawsAsItsFlexibleFormatWould) {
    // The offsets restate ColorVertex: three floats fill bytes 0 to 11 and the colour starts at
    // 12.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    made.push_back(declaration);
    // Creating a declaration without a position succeeds; it is the draw that must refuse it.
    const D3DVERTEXELEMENT9 no_position[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* normals_only = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(no_position, &normals_only), D3D_OK);
    made.push_back(normals_only);

    IDirect3DVertexBuffer9* buffer = nullptr;
    // The format argument is 0 because the declaration, not the buffer, describes the vertices.
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(ColorVertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, NULL),
              D3D_OK);
    made.push_back(buffer);
    ColorVertex* v = nullptr;
    // An offset and size of 0 lock the whole buffer.
    buffer->Lock(0, 0, reinterpret_cast<void**>(&v), 0);
    const DWORD green = D3DCOLOR_XRGB(0, 255, 0);
    v[0] = {-1, 1, 0, green};
    v[1] = {1, 1, 0, green};
    v[2] = {-1, -1, 0, green};
    v[3] = {1, -1, 0, green};
    buffer->Unlock();

    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    device->SetVertexDeclaration(declaration);
    device->SetStreamSource(0, buffer, 0, sizeof(ColorVertex));
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    device->SetVertexDeclaration(normals_only);
    // The refused draw must also leave the first one's green in place, which the pixel check at
    // the end confirms. EXPECT rather than ASSERT lets EndScene and the unbinding run after a
    // mismatch.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    device->EndScene();
    device->SetStreamSource(0, NULL, 0, 0);
    device->SetVertexDeclaration(NULL);
    EXPECT_TRUE(Near(at(frame(), 32, 32), 0x00ff00));
}

}  // namespace
