// A lit grid, as the lighting tutorials draw their spheres and floors: a 33 × 33 grid of
// [-1, 1]² at z = 0, facing a camera at z = -2 with a 90° field of view, so that every
// grid vertex falls on a pixel centre (pixel 16x + 32) and the pixel there has the
// vertex's lit colour. The expected colours come from Direct3D's lighting equations,
// evaluated here per vertex.
#include "fixture.h"

namespace {

// Draws the grid under chosen lights, materials and render states and compares single pixels with
// expected colours. The fixture builds the vertices and indices once; each test sets its states,
// calls draw_grid and reads the frame back. The first test gets its expected colours from
// light_vertex, a CPU version of the lighting sums, while the later ones use values short enough
// to work out by hand. Lights and states persist on the device within a test, so a second draw
// changes only what it names. Lighting itself is never switched on here, as Direct3D 9 starts with
// it enabled.
struct LitVertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
    DWORD color;
};
// The flags must match LitVertex member for member: Direct3D reads position, normal and diffuse
// colour in that order, from a stride of sizeof(LitVertex).
const DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
// 33 points make 32 steps of 1/16 across [-1, 1], and the 1089 vertices fit 16-bit indices.
constexpr int kGrid = 33;

struct Vec {
    float x, y, z;
};
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec scaled(Vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// The vector must not be zero, since its length is divided by.
Vec normalized(Vec a) { return scaled(a, 1.0f / std::sqrt(dot(a, a))); }

// Channels are not limited to [0, 1] here; Rgb clamps them when the expected pixel is made.
struct Color {
    float r, g, b;
};

// The lit colour of the grid vertex at world (x, y, 0) with normal n (camera space: the
// view only moves z by 2), diffuse and specular added.
Color light_vertex(float x, float y, Vec n, const D3DLIGHT9& light, const D3DMATERIAL9& material, Color ambient,
                   Color vertex_diffuse, bool use_vertex_diffuse, bool specular_on) {
    // The grid's z = 0 is 2 in camera space, where the eye is the origin. Since the view only
    // shifts, normals and light directions need no transform.
    const Vec p = {x, y, 2.0f};
    const D3DCOLORVALUE cd = use_vertex_diffuse ? D3DCOLORVALUE{vertex_diffuse.r, vertex_diffuse.g, vertex_diffuse.b, 1}
                                                : material.Diffuse;
    Vec l;
    float factor = 1.0f;
    if (light.Type == D3DLIGHT_DIRECTIONAL) {
        // Direction is the way the light travels, so it is negated to point from the vertex to the
        // light. The factor stays 1: a directional light has no distance to fade over.
        l = normalized(Vec{-light.Direction.x, -light.Direction.y, -light.Direction.z});
    } else {
        // The light's position is in world space and gets the same shift by 2 as the vertex. A
        // light at z = -1 comes to z = 1, one unit in front of the grid's centre.
        const Vec to_light = sub(Vec{light.Position.x, light.Position.y, light.Position.z + 2.0f}, p);
        const float d = std::sqrt(dot(to_light, to_light));
        l = scaled(to_light, 1.0f / d);
        // Past the range the light gives nothing, its ambient part included. With linear
        // attenuation alone, a vertex at distance 1.458 gets 1 / 1.458 = 0.686.
        factor = d > light.Range ? 0.0f
                                 : 1.0f / (light.Attenuation0 + light.Attenuation1 * d + light.Attenuation2 * d * d);
        if (light.Type == D3DLIGHT_SPOT) {
            const Vec dir = normalized(Vec{light.Direction.x, light.Direction.y, light.Direction.z});
            // The cosine of the angle between the cone's axis and the ray from the light to the
            // vertex; it grows towards the axis, so larger means further inside.
            const float rho = dot(scaled(dir, -1.0f), l);
            // Theta and Phi are the full angles of the inner and outer cone, hence the halves.
            const float cos_theta = std::cos(light.Theta / 2), cos_phi = std::cos(light.Phi / 2);
            // Full light in the inner cone, none outside the outer one, a ramp raised to Falloff
            // between. For the 30° and 60° cones the vertex at (0.25, 0.25) has rho 0.943, and
            // (0.943 - 0.866) / (0.966 - 0.866) gives about 0.77. If both cones are equal, the
            // first two choices cover every rho and the division is not reached.
            factor *= rho > cos_theta ? 1.0f
                      : rho <= cos_phi ? 0.0f
                                       : std::pow((rho - cos_phi) / (cos_theta - cos_phi), light.Falloff);
        }
    }
    // A light behind the surface would give a negative product and take light away, so it is cut
    // at 0.
    const float n_dot_l = std::max(dot(n, l), 0.0f);
    Color c;
    // The scene's ambient is not attenuated; the light's own ambient fades with distance and cone
    // but does not depend on the angle. With the first test's material and a head-on directional
    // light, red is 1 · 0.2 + 0.8 · 1 = 1.
    c.r = material.Ambient.r * (ambient.r + light.Ambient.r * factor) + cd.r * light.Diffuse.r * n_dot_l * factor +
          material.Emissive.r;
    c.g = material.Ambient.g * (ambient.g + light.Ambient.g * factor) + cd.g * light.Diffuse.g * n_dot_l * factor +
          material.Emissive.g;
    c.b = material.Ambient.b * (ambient.b + light.Ambient.b * factor) + cd.b * light.Diffuse.b * n_dot_l * factor +
          material.Emissive.b;
    if (specular_on && n_dot_l > 0.0f) {
        // The halfway vector between the directions to the eye and to the light. Taking the eye
        // direction from each vertex matches D3DRS_LOCALVIEWER, which is on by default.
        const Vec h = normalized(Vec{normalized(scaled(p, -1.0f)).x + l.x, normalized(scaled(p, -1.0f)).y + l.y,
                                     normalized(scaled(p, -1.0f)).z + l.z});
        const float s = std::pow(std::max(dot(n, h), 0.0f), material.Power) * factor;
        c.r = std::min(c.r, 1.0f) + material.Specular.r * light.Specular.r * s;
        c.g = std::min(c.g, 1.0f) + material.Specular.g * light.Specular.g * s;
        c.b = std::min(c.b, 1.0f) + material.Specular.b * light.Specular.b * s;
    }
    return c;
}

// The direction need not have unit length, as light_vertex normalizes it. Specular and ambient
// stay zero, so a test that wants a highlight sets Specular itself.
D3DLIGHT9 directional(float x, float y, float z) {
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Direction = {x, y, z};
    return light;
}

// The position is in world space. At least one attenuation value must be above zero, or
// light_vertex divides by zero. Diffuse differs per channel, so mixed-up channels change the
// result.
D3DLIGHT9 point(float x, float y, float z, float range, float a0, float a1, float a2) {
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1.0f, 0.9f, 0.8f, 1.0f};
    light.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Ambient = {0.1f, 0.1f, 0.1f, 1.0f};
    light.Position = {x, y, z};
    light.Range = range;
    light.Attenuation0 = a0;
    light.Attenuation1 = a1;
    light.Attenuation2 = a2;
    return light;
}

// The light sits one unit in front of the grid's centre and shines straight at it, with constant
// attenuation 1, so only the cone shapes the result. A 60° outer cone reaches tan 30° = 0.577 on
// the grid, about 9 pixels from the middle.
D3DLIGHT9 spot(float theta_degrees, float phi_degrees, float falloff) {
    D3DLIGHT9 light = point(0.0f, 0.0f, -1.0f, 100.0f, 1.0f, 0.0f, 0.0f);
    light.Type = D3DLIGHT_SPOT;
    light.Direction = {0.0f, 0.0f, 1.0f};
    light.Theta = D3DXToRadian(theta_degrees);
    light.Phi = D3DXToRadian(phi_degrees);
    light.Falloff = falloff;
    return light;
}

class Lighting : public FixedFunction {
protected:
    // The base SetUp comes first because it creates the device.
    void SetUp() override {
        FixedFunction::SetUp();
        D3DXMATRIX view, projection;
        D3DXVECTOR3 eye(0.0f, 0.0f, -2.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1.0f, 0.5f, 100.0f);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        // Rows run from the top down, so vertex (i, j) has index j · 33 + i and lands on pixel (16
        // + i, 16 + j). Vertex (16, 16) is the centre, pixel (32, 32).
        for (int j = 0; j < kGrid; ++j)
            for (int i = 0; i < kGrid; ++i)
                grid.push_back({D3DXVECTOR3(-1.0f + i / 16.0f, 1.0f - j / 16.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, -1.0f),
                                kVertexColor});
        for (int j = 0; j + 1 < kGrid; ++j)
            for (int i = 0; i + 1 < kGrid; ++i) {
                // The corners of one cell: a and b above, c and d below. Both triangles wind
                // clockwise as the camera sees them, which the default culling keeps.
                const WORD a = static_cast<WORD>(j * kGrid + i), b = a + 1, c = a + kGrid, d = c + 1;
                for (WORD index : {a, b, c, b, d, c}) indices.push_back(index);
            }
    }

    // Draws with whatever lights, material and states are set at the time. It returns nothing
    // because ASSERT_EQ works only in void functions; callers read the pixels with frame().
    void draw_grid() {
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
        device->BeginScene();
        device->SetFVF(kLitFvf);
        // 32 × 32 cells of two triangles make 2048 triangles from 6144 indices.
        ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, kGrid * kGrid,
                                                 static_cast<UINT>(indices.size() / 3), indices.data(),
                                                 D3DFMT_INDEX16, grid.data(), sizeof(LitVertex)),
                  D3D_OK);
        device->EndScene();
    }

    // Red 0x40, green 0xc0 and blue 0xff, or about 0.251, 0.753 and 1 as fractions.
    static constexpr DWORD kVertexColor = 0xff40c0ff;
    std::vector<LitVertex> grid;
    std::vector<WORD> indices;
};

TEST_F(Lighting, EachLightTypeFollowsTheLightingEquations) {
    struct Case {
        const char* name;
        D3DLIGHT9 light;
        bool vertex_diffuse;  // D3DRS_COLORVERTEX with the default COLOR1 diffuse source
        bool specular;
    } cases[] = {
        {"directional head-on", directional(0.0f, 0.0f, 1.0f), false, false},
        {"directional at 60 degrees", directional(std::sin(D3DX_PI / 3), 0.0f, std::cos(D3DX_PI / 3)), false, false},
        {"directional lighting the vertex colour", directional(0.3f, -0.2f, 1.0f), true, false},
        {"point, linear attenuation", point(0.0f, 0.0f, -1.0f, 100.0f, 0.0f, 1.0f, 0.0f), false, false},
        {"point, all three attenuations", point(0.5f, -0.25f, -0.5f, 100.0f, 0.5f, 0.25f, 0.5f), false, false},
        {"point, out of range beyond 0.5", point(0.0f, 0.0f, -0.3f, 0.5f, 1.0f, 0.0f, 0.0f), false, false},
        {"point with a specular highlight", point(0.25f, 0.25f, -1.0f, 100.0f, 1.0f, 0.0f, 0.0f), false, true},
        {"spot, hard cone", spot(30.0f, 60.0f, 1.0f), false, false},
        {"spot, falloff 2", spot(10.0f, 80.0f, 2.0f), false, false},
    };
    D3DMATERIAL9 material = {};
    material.Diffuse = {0.8f, 0.6f, 0.4f, 1.0f};
    material.Ambient = {1.0f, 0.5f, 0.25f, 1.0f};
    material.Specular = {0.5f, 0.5f, 0.5f, 1.0f};
    material.Emissive = {0.0f, 0.0f, 0.05f, 0.0f};
    material.Power = 8.0f;
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(51, 51, 51));
    // Must agree with the D3DRS_AMBIENT value above: 51 / 255 = 0.2.
    const Color ambient = {0.2f, 0.2f, 0.2f};
    // kVertexColor as fractions, for the case that lights the vertex colour.
    const Color vertex = {0x40 / 255.0f, 0xc0 / 255.0f, 1.0f};
    // Pixels between 16 and 48 are on the grid, and each whole pixel there is a vertex, so no
    // interpolation enters the compare.
    const int probes[][2] = {{32, 32}, {36, 28}, {40, 40}, {20, 44}, {46, 18}, {26, 32}, {44, 32}, {18, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites light 0, so the lights of earlier cases do not add up.
        device->SetLight(0, &c.light);
        device->LightEnable(0, TRUE);
        device->SetRenderState(D3DRS_COLORVERTEX, c.vertex_diffuse);
        device->SetRenderState(D3DRS_SPECULARENABLE, c.specular);
        draw_grid();
        std::vector<D3DCOLOR> pixels = frame();
        for (const auto& probe : probes) {
            // The inverse of the projection, with y flipped because pixel rows run downwards:
            // probe (20, 44) is the vertex at (-0.75, -0.75).
            const float x = (probe[0] - 32) / 16.0f, y = (32 - probe[1]) / 16.0f;
            Color e = light_vertex(x, y, {0.0f, 0.0f, -1.0f}, c.light, material, ambient, vertex, c.vertex_diffuse,
                                   c.specular);
            EXPECT_TRUE(Near(at(pixels, probe[0], probe[1]), Rgb(e.r, e.g, e.b), 3))
                << "at " << probe[0] << ", " << probe[1];
        }
    }
}

TEST_F(Lighting, WithoutALocalViewerTheHighlightIsTheSameAcrossTheGrid) {
    D3DMATERIAL9 material = {};
    // Diffuse, ambient and emissive stay zero, so the pixels show the highlight alone.
    material.Specular = {0.5f, 0.5f, 0.5f, 1.0f};
    material.Power = 8.0f;
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    D3DLIGHT9 light = directional(0.0f, 0.0f, 1.0f);
    light.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    // The eye is far down -z: the halfway vector is the normal itself at every vertex.
    device->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
    draw_grid();
    std::vector<D3DCOLOR> pixels = frame();
    EXPECT_TRUE(Near(at(pixels, 32, 32), Rgb(0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(Near(at(pixels, 20, 44), Rgb(0.5f, 0.5f, 0.5f)));
    // A local viewer sees the highlight fade away from the middle.
    device->SetRenderState(D3DRS_LOCALVIEWER, TRUE);
    draw_grid();
    pixels = frame();
    // The same halfway vector worked out for pixel (20, 44), the vertex at (-0.75, -0.75, 2) in
    // camera space. The light's direction adds -1 to z.
    const Vec h = normalized(Vec{normalized(Vec{0.75f, 0.75f, -2.0f}).x, normalized(Vec{0.75f, 0.75f, -2.0f}).y,
                                 normalized(Vec{0.75f, 0.75f, -2.0f}).z - 1.0f});
    // The normal is (0, 0, -1), so n · h is -h.z, about 0.970. Its eighth power is 0.786, which
    // makes s about 0.39 against 0.5 in the middle.
    const float s = 0.5f * std::pow(-h.z, 8.0f);
    EXPECT_TRUE(Near(at(pixels, 32, 32), Rgb(0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(Near(at(pixels, 20, 44), Rgb(s, s, s)));
}

// No colour is compared: the test passes when draw_grid's call returns D3D_OK and TearDown finds
// nothing left alive.
TEST_F(Lighting, EverythingAtOnceStillBuildsAProgram) {
    // Eight lights of every type, specular, range fog, and eight stages that each generate
    // and transform their coordinates: the largest programs the generator writes.
    for (DWORD i = 0; i < 8; ++i) {
        // Lights 0, 3 and 6 are directional, 1, 4 and 7 point lights, 2 and 5 spots.
        D3DLIGHT9 light = i % 3 == 0 ? directional(0.1f * i, 0.0f, 1.0f)
                          : i % 3 == 1 ? point(0.1f * i, 0.0f, -1.0f, 10.0f, 1.0f, 0.1f, 0.01f)
                                       : spot(20.0f, 40.0f, 1.0f);
        device->SetLight(i, &light);
        device->LightEnable(i, TRUE);
    }
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_EXP2);
    device->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
    const DWORD ops[] = {D3DTOP_MODULATE, D3DTOP_ADDSIGNED, D3DTOP_DOTPRODUCT3, D3DTOP_LERP,
                         D3DTOP_BLENDCURRENTALPHA, D3DTOP_MULTIPLYADD, D3DTOP_SUBTRACT, D3DTOP_MODULATE4X};
    IDirect3DTexture9* texture = solid_texture(0x80c08040);
    for (DWORD n = 0; n < 8; ++n) {
        device->SetTexture(n, texture);
        device->SetTextureStageState(n, D3DTSS_COLOROP, ops[n]);
        // Alpha takes the list backwards, so colour and alpha use different operations in every
        // stage.
        device->SetTextureStageState(n, D3DTSS_ALPHAOP, ops[7 - n]);
        // The third argument, which LERP and MULTIPLYADD read besides the usual two.
        device->SetTextureStageState(n, D3DTSS_COLORARG0, D3DTA_SPECULAR | D3DTA_COMPLEMENT);
        device->SetTextureStageState(n, D3DTSS_RESULTARG, n % 2 ? D3DTA_TEMP : D3DTA_CURRENT);
        // The upper 16 bits choose the coordinate source: 0 passes the vertex's set through, 1 is
        // the camera-space normal, 2 the position and 3 the reflection vector.
        device->SetTextureStageState(n, D3DTSS_TEXCOORDINDEX, (n % 4) << 16);
        device->SetTextureStageState(n, D3DTSS_TEXTURETRANSFORMFLAGS, n % 2 ? D3DTTFF_COUNT3 | D3DTTFF_PROJECTED
                                                                            : D3DTTFF_COUNT2);
    }
    draw_grid();
    // Unbinding ends the device's hold on the texture before TearDown releases it.
    for (DWORD n = 0; n < 8; ++n) device->SetTexture(n, NULL);
}

TEST_F(Lighting, LightsAddUpAndADisabledLightDoesNothing) {
    D3DMATERIAL9 material = {};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    D3DLIGHT9 red = directional(0.0f, 0.0f, 1.0f), blue = directional(0.0f, 0.0f, 1.0f);
    red.Diffuse = {0.5f, 0.0f, 0.0f, 1.0f};
    blue.Diffuse = {0.0f, 0.0f, 0.75f, 1.0f};
    device->SetLight(0, &red);
    // Index 3 leaves a gap after light 0: enabled lights need not be numbered in a row.
    device->SetLight(3, &blue);
    device->LightEnable(0, TRUE);
    device->LightEnable(3, TRUE);
    draw_grid();
    EXPECT_TRUE(Near(at(frame(), 32, 32), Rgb(0.5f, 0.0f, 0.75f)));
    // Light 0 keeps its settings and is only switched off, so red drops to 0 and blue stays.
    device->LightEnable(0, FALSE);
    draw_grid();
    EXPECT_TRUE(Near(at(frame(), 32, 32), Rgb(0.0f, 0.0f, 0.75f)));
    // Turned off altogether, lighting leaves the vertex colour as it is.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    draw_grid();
    EXPECT_TRUE(Near(at(frame(), 32, 32), kVertexColor & 0xffffff));
}

TEST_F(Lighting, NormalsScaledByTheWorldAreLitShorterUnlessNormalized) {
    D3DMATERIAL9 material = {};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    D3DLIGHT9 light = directional(0.0f, 0.0f, 1.0f);
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    // A world stretched along z leaves the grid where it is and halves its normals.
    D3DXMATRIX world;
    // Normals go through the inverse transpose, so a stretch by 2 makes (0, 0, -1) into (0, 0,
    // -0.5), and n · l is 0.5.
    D3DXMatrixScaling(&world, 1.0f, 1.0f, 2.0f);
    device->SetTransform(D3DTS_WORLD, &world);
    draw_grid();
    EXPECT_TRUE(Near(at(frame(), 32, 32), Rgb(0.5f, 0.5f, 0.5f)));
    // Back at unit length, the normal gives n · l = 1 and full white.
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    draw_grid();
    EXPECT_TRUE(Near(at(frame(), 32, 32), 0xffffff));
}

// The sources count only while D3DRS_COLORVERTEX is on, which is its default and is left alone
// here.
TEST_F(Lighting, MaterialColoursComeFromTheSourcesTheStatesName) {
    struct Case {
        const char* name;
        DWORD diffuse_source, ambient_source, emissive_source;
        D3DCOLOR expected;
    } cases[] = {
        // The vertex colour (0x40c0ff) as the diffuse colour lit by a half-white light.
        {"diffuse from the vertex", D3DMCS_COLOR1, D3DMCS_MATERIAL, D3DMCS_MATERIAL, Rgb(0.125f, 0.376f, 0.5f)},
        {"diffuse from the material", D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_MATERIAL, Rgb(0.5f, 0.0f, 0.0f)},
        // The vertex has no specular colour: COLOR2 falls back on the material's.
        {"diffuse from an absent colour", D3DMCS_COLOR2, D3DMCS_MATERIAL, D3DMCS_MATERIAL, Rgb(0.5f, 0.0f, 0.0f)},
        {"emissive from the vertex", D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_COLOR1, Rgb(0.75f, 0.753f, 1.0f)},
        {"ambient from the vertex", D3DMCS_MATERIAL, D3DMCS_COLOR1, D3DMCS_MATERIAL, Rgb(0.5f + 0.125f, 0.376f, 0.5f)},
    };
    D3DMATERIAL9 material = {};
    // Only red is set, so green or blue in a result must come from the vertex colour. The
    // material's ambient is zero, which keeps the scene's ambient out of every case but the last.
    material.Diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(128, 128, 128));
    D3DLIGHT9 light = directional(0.0f, 0.0f, 1.0f);
    light.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, c.diffuse_source);
        device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, c.ambient_source);
        device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, c.emissive_source);
        draw_grid();
        // The expected values take the ambient as 0.5 though 128 / 255 is 0.502, and the tolerance
        // of 4 leaves room for such rounding.
        EXPECT_TRUE(Near(at(frame(), 32, 32), c.expected, 4));
    }
}

}  // namespace
