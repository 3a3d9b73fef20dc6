// Vertex shaders as engines and tutorials write them — transforms, skinning, lighting loops,
// fog, particles, water, terrain, shadows, morphing — each compiled for vs_2_0, its uniforms
// set through the constant table as a program would, run, and compared with the same
// formulas worked out here.
#include "engine_util.h"
#include "engine_shaders.h"

namespace {

using namespace engine_shaders;

using namespace engine_test;

// Positions carry w = 1 so that the translation row of a matrix applies to them, while the normals
// below carry w = 0. None of the values are symmetric, so swapped components or a transposed
// matrix change the result.
const V kPos = {0.3f, -0.8f, 1.2f, 1};
const V kPos2 = {-1.1f, 0.45f, -0.6f, 1};
const V kNormal = norm3({0.2f, 0.9f, -0.4f, 0});
const V kNormal2 = norm3({-0.7f, 0.1f, 0.7f, 0});
const V kTex = {0.25f, 0.75f, 0, 0};

// ---------------------------------------------------------------------------------------
// Transforms: both orders of mul, registers bound by hand, packing by keyword and pragma.

V basic_lit(V n, V light, V colour, V ambient) {
    // Normalised after the transform, not before, so that any scale in the world matrix cannot
    // alter the brightness.
    V wn = norm3(mul3(n, world_matrix()));
    // The light vector points the way the light travels, hence the minus. The scaling covers all
    // four components, so alpha is lit too: with ambient alpha 0.5 and colour alpha 1 it comes to
    // 0.5 plus the clamped dot product.
    return ambient + colour * std::fmax(0.0f, dot3(wn, -light));
}

// Laid out for row vectors, with the offset (0.125, 0.3) in the fourth row. For kTex = (0.25,
// 0.75) and w = 1, u = 0.125 - 0.15 + 0.125 = 0.1 and v = 0.025 + 0.5625 + 0.3 = 0.8875. With w =
// 0 the offset drops out.
M tex_matrix() { return {0.5f, 0.1f, 0, 0, -0.2f, 0.75f, 0, 0, 0, 0, 1, 0, 0.125f, 0.3f, 0, 1}; }

TEST(EngineVertex, Transforms) {
    // Row-vector order: the world matrix comes first, then view and projection. Swapping the two
    // would give a different matrix.
    M wvp = mul(world_matrix(), view_proj_matrix()), w = world_matrix();
    V light = norm3({0.3f, -1, 0.2f, 0}), colour = {0.9f, 0.8f, 0.6f, 1}, ambient = {0.1f, 0.12f, 0.15f, 0.5f};
    // Shared by both basic lit cases, which differ in vertex only. Negating the normal flips the
    // sign of the dot product, so at most one of the pair is lit and the other falls back to bare
    // ambient.
    std::vector<Set> lit = {mat("WorldViewProj", wvp), mat("World", w), vec("LightDir", light),
                            vec("LightColor", colour), vec("Ambient", ambient)};
    // z and w are both 1 here. The third row of tex_matrix() passes z through unchanged, so the
    // full four-component check on TEXCOORD0 expects a 1 there.
    V t4 = {kTex[0], kTex[1], 1, 1};
    // mul(transpose(M), v) equals mul(v, M). The first column-vector case sets transposed matrices
    // and so expects the row-vector results. The second sets them untransposed and expects mul(M,
    // v), which pins down the order the shader multiplies in.
    M wt = transpose(w);
    // mul(M, n) with the 3x3 of M: the rows of M against n.
    V n_left = {dot3(kNormal, {w[0], w[1], w[2], 0}), dot3(kNormal, {w[4], w[5], w[6], 0}),
                dot3(kNormal, {w[8], w[9], w[10], 0}), 0};
    // World-space positions for the row_major and pack_matrix cases. Both must match the same
    // mul(v, M) although the two shaders declare their packing differently.
    V p0 = mul(kPos, w), p1 = mul(kPos2, w);
    run_cases({
        {"basic lit", kBasicLit, "vs_2_0", lit,
         {{"POSITION", kPos}, {"NORMAL", kNormal}, {"TEXCOORD0", kTex}},
         {{"POSITION", mul(kPos, wvp)}, {"COLOR0", basic_lit(kNormal, light, colour, ambient)},
          {"TEXCOORD0", kTex, 0x3}}},
        {"basic lit, facing away", kBasicLit, "vs_2_0", lit,
         {{"POSITION", kPos2}, {"NORMAL", -kNormal}, {"TEXCOORD0", kTex}},
         {{"POSITION", mul(kPos2, wvp)}, {"COLOR0", basic_lit(-kNormal, light, colour, ambient)}}},
        {"column vectors", kColumnVectors, "vs_2_0",
         {mat("ModelViewProjection", transpose(wvp)), mat("Model", wt), mat("TexMatrix", transpose(tex_matrix()))},
         {{"POSITION", kPos}, {"NORMAL", kNormal}, {"TEXCOORD0", kTex}},
         {{"POSITION", mul(kPos, wvp)}, {"TEXCOORD1", mul3(kNormal, w), 0x7}, {"TEXCOORD0", mul(t4, tex_matrix())}}},
        {"column vectors, own matrix", kColumnVectors, "vs_2_0",
         {mat("ModelViewProjection", wvp), mat("Model", w), mat("TexMatrix", tex_matrix())},
         {{"POSITION", kPos2}, {"NORMAL", kNormal}, {"TEXCOORD0", kTex}},
         {{"POSITION", mul(wvp, kPos2)}, {"TEXCOORD1", n_left, 0x7}, {"TEXCOORD0", mul(tex_matrix(), t4)}}},
        {"row_major", kRowMajor, "vs_2_0", {mat("WorldViewProj", wvp), mat("World", w)},
         {{"POSITION", kPos}, {"NORMAL", kNormal}},
         {{"POSITION", mul(kPos, wvp)}, {"TEXCOORD0", p0, 0x7}, {"TEXCOORD1", mul3(kNormal, w), 0x7}}},
        {"pack_matrix pragma", kPackPragma, "vs_2_0",
         {mat("WorldViewProj", wvp), mat("WorldT", wt), mat("Texture0", tex_matrix())},
         {{"POSITION", kPos2}, {"TEXCOORD0", kTex}},
         {{"POSITION", mul(kPos2, wvp)}, {"TEXCOORD1", p1, 0x7},
          {"TEXCOORD0", mul(V{kTex[0], kTex[1], 0, 1}, tex_matrix()), 0x3}}},
    });
}

// ---------------------------------------------------------------------------------------
// Skinning through a bone palette: relative addressing by indices from a D3DCOLOR.

std::vector<M> palette(int count) {
    // With row vectors each bone rotates about y, then about x, then translates. Every index gets
    // its own matrix, so a vertex that reads the wrong bone lands elsewhere; bone 0 is
    // rotation_y(-1) moved by (0, 0, 0.2).
    std::vector<M> bones;
    for (int i = 0; i < count; ++i)
        bones.push_back(mul(mul(rotation_y(0.3f * i - 1), rotation_x(0.1f * i)),
                            translation(0.1f * i, -0.05f * i, 0.2f - 0.02f * i)));
    return bones;
}

TEST(EngineVertex, Skinning) {
    // 26 bones of three registers each take 78 constant registers; the 4x4 palette further down
    // takes four for each of its 20 bones, 80 in all.
    std::vector<M> bones = palette(26);
    M vp = view_proj_matrix();
    V light = norm3({-0.4f, -1, 0.3f, 0});
    // D3DCOLOR bytes b, g, r, a = 1, 5, 2, 7 reach the shader as (r, g, b, a) / 255.
    V indices = {2 / 255.0f, 5 / 255.0f, 1 / 255.0f, 7 / 255.0f};
    // The bone numbers in byte order, which is the order the weights pair with: bone 1 gets 0.5,
    // bone 5 gets 0.25, bone 2 gets 0.15 and bone 7 the remainder. The colour vector above holds
    // the same numbers with r and b swapped.
    int idx[4] = {1, 5, 2, 7};
    // The fourth weight is sent as 0 on purpose of the check: the expected result uses 1 - 0.5 -
    // 0.25 - 0.15 = 0.1 for it, so a shader that read the stream's value would lose bone 7.
    V weights = {0.5f, 0.25f, 0.15f, 0};
    float w[4] = {weights[0], weights[1], weights[2], 1 - weights[0] - weights[1] - weights[2]};
    V p{}, n{};
    for (int k = 0; k < 4; ++k) {
        // Positions are blended after each bone's full transform, and normals with the 3x3 part
        // alone so that bone translations do not bend them.
        p = p + xyz(mul(kPos, bones[idx[k]])) * w[k];
        n = n + mul3(kNormal, bones[idx[k]]) * w[k];
    }
    // A weighted sum of unit normals turned different ways is shorter than one, so it needs
    // normalising before the light is applied.
    n = norm3(n);
    float d = sat(dot3(n, -light));

    std::vector<M> bones20 = palette(20);
    // Here the indices are taken in x, y order with no swap of r and b: x = 12 goes with weight
    // 0.7 and y = 3 with weight 0.3.
    V indices2 = {12 / 255.0f, 3 / 255.0f, 0, 0};
    V weights2 = {0.7f, 0.3f, 0, 0};
    M skin{};
    // Blending the matrices first and transforming once equals blending the transformed positions.
    // As the weights add up to 1, the fourth column stays (0, 0, 0, 1) and wp2 keeps w = 1, so it
    // can go straight into the view-projection.
    for (int k = 0; k < 16; ++k) skin[k] = bones20[12][k] * 0.7f + bones20[3][k] * 0.3f;
    V wp2 = mul(kPos2, skin);

    std::vector<float> rows;
    // 240 floats make 60 registers, or 20 bones of three rows. The sine plus a ramp gives
    // neighbouring rows clearly different contents, so an index off by one shows.
    for (int i = 0; i < 240; ++i) rows.push_back(std::sin(0.37f * i) + 0.01f * i);
    auto row = [&](int r) { return V{rows[r * 4], rows[r * 4 + 1], rows[r * 4 + 2], rows[r * 4 + 3]}; };
    // extra + 1 is cut to an integer to pick a row: 1.5 gives 2.5 and row 2, and 4.7 gives 5.7 and
    // row 5. mova rounds to nearest, so a shader that passed 5.7 to it unfloored would read row 6.
    auto rows_case = [&](float extra) {
        V p{};
        int bone[2] = {7, 2};  // bytes b, g
        float wt[2] = {0.6f, 0.4f};
        for (int k = 0; k < 2; ++k) {
            // Three rows to a bone: bone 7 starts at row 21 and bone 2 at row 6.
            int b = bone[k] * 3;
            // Each row is dotted with the whole position, so the translation sits in the row's w.
            // That is the transpose of the layout palette() builds.
            p = p + V{dot4(kPos, row(b)), dot4(kPos, row(b + 1)), dot4(kPos, row(b + 2)), 0} * wt[k];
        }
        Case c{"palette of rows", kSkinRows, "vs_2_0", {vecs("Palette", rows), mat("ViewProj", vp)},
               {{"POSITION", kPos}, {"BLENDINDICES", {0, 2 / 255.0f, 7 / 255.0f, 0}}, {"BLENDWEIGHT", {0.6f, 0.4f, 0, 0}},
                {"TEXCOORD1", {extra, 0, 0, 0}}},
               {{"POSITION", mul(xyz(p, 1), vp)}, {"TEXCOORD0", row(int(extra + 1))}}};
        return c;
    };
    run_cases({
        rows_case(1.5f),
        rows_case(4.7f),
        {"4x3 palette, four weights", kSkin4x3, "vs_2_0",
         {mats("Bones", bones), mat("ViewProj", vp), vec("LightDir", light)},
         {{"POSITION", kPos}, {"BLENDWEIGHT", weights}, {"BLENDINDICES", indices}, {"NORMAL", kNormal},
          {"TEXCOORD0", kTex}},
         {{"POSITION", mul(xyz(p, 1), vp)}, {"COLOR0", {d, d, d, d}}, {"TEXCOORD0", kTex, 0x3},
          {"TEXCOORD1", n, 0x7}}},
        {"4x4 palette, two weights", kSkin4x4, "vs_2_0", {mats("Bones", bones20), mat("ViewProj", vp)},
         {{"POSITION", kPos2}, {"BLENDWEIGHT", weights2}, {"BLENDINDICES", indices2}, {"NORMAL", kNormal2}},
         {{"POSITION", mul(wp2, vp)}, {"TEXCOORD0", norm3(mul3(kNormal2, skin)), 0x7}}},
    });
}

// Each bone's three registers are read once, through one mova, for the position and the
// normal alike.
TEST(EngineVertex, SkinningReadsEachBoneRegisterOnce) {
    // No uniforms, inputs or expected outputs: this case is compiled for its listing and not run.
    Case c{"4x3 palette", kSkin4x3, "vs_2_0", {}, {}, {}};
    ID3DXConstantTable* table = nullptr;
    std::string errors;
    ID3DXBuffer* code = compile(c, nullptr, &table, &errors);
    // ASSERT leaves the test when compilation fails, so the code buffer is not dereferenced when
    // null and the compiler's errors are printed instead.
    ASSERT_TRUE(code != nullptr) << errors;
    std::string listing, why;
    sm2::disassemble(static_cast<const uint32_t*>(code->GetBufferPointer()), code->GetBufferSize(), &listing, &why);
    auto count = [&](const char* what) {
        size_t n = 0;
        // The search resumes one character after each hit, so every occurrence is counted, even
        // several on one line.
        for (size_t at = listing.find(what); at != std::string::npos; at = listing.find(what, at + 1)) ++n;
        return n;
    };
    // One address load for each of the four bones.
    EXPECT_EQ(count("mova"), 4u) << listing;
    // Four bones times three registers makes 12 relative reads. Fetching the bones again for the
    // normal would make 24.
    EXPECT_EQ(count("[a0.x]"), 12u) << listing;
    // The EXPECT checks above do not stop the test, so both objects are released even when a count
    // is wrong.
    table->Release();
    code->Release();
}

// ---------------------------------------------------------------------------------------
// Per-vertex lighting: loops over lights with constant bounds, attenuation, spots, lit().

struct Spot {
    // dir points away from the light, the way the beam travels, and is expected to be unit length
    // because its dot product is compared with the cosines.
    V pos, dir;
    // Cosines, not angles: the inner cone is the narrower one, so cos_inner is the larger number.
    float cos_inner, cos_outer;
    V colour;
};

// Works out the spot light in world space for one vertex: Lambert diffuse and half-vector
// specular, both scaled by the same cone factor. power must match the exponent used by the shader;
// the callers pass 16.
void spot_expect(const Spot& s, V eye, V p, V normal, float power, V* diffuse, V* specular) {
    M w = world_matrix();
    V wp = xyz(mul(p, w));
    V n = norm3(mul3(normal, w));
    // l points to the light and v to the eye, both from the vertex; h lies halfway between them.
    V l = norm3(s.pos - wp), v = norm3(eye - wp), h = norm3(l + v);
    // -l runs from the light to the vertex, so this is the cosine of the angle off the beam's
    // axis. The factor rises from 0 at the outer cone to 1 at the inner one.
    float cone = smooth(s.cos_outer, s.cos_inner, dot3(-l, s.dir));
    float nl = dot3(n, l), nh = dot3(n, h);
    float d = std::fmax(nl, 0.0f);
    // The rule of lit(): specular is zero when either dot product is negative. This keeps
    // highlights off faces turned from the light and keeps pow away from a negative base.
    float sp = (nl < 0 || nh < 0) ? 0 : std::pow(nh, power);
    *diffuse = s.colour * (d * cone);
    *specular = s.colour * (sp * cone);
}

TEST(EngineVertex, Lighting) {
    M wvp = mul(world_matrix(), view_proj_matrix()), w = world_matrix();
    // float3 arrays take a register per element: the program sets them as vectors.
    std::vector<float> pos = {2, 3, 1, 0, -1, 0.5f, 4, 0, 0.5f, -2, 3, 0};
    std::vector<float> col = {1, 0.5f, 0.25f, 1, 0.2f, 0.9f, 0.4f, 1, 0.6f, 0.6f, 1, 0.5f};
    // Constant, linear and quadratic terms for each light, with a fourth float to fill the
    // register. The second light has no quadratic term and the third no linear one, so mixing the
    // terms up changes the sum.
    std::vector<float> att = {1, 0.1f, 0.01f, 0, 0.5f, 0.2f, 0, 0, 1, 0, 0.05f, 0};
    V diffuse = {0.8f, 0.7f, 0.9f, 1}, ambient = {0.05f, 0.1f, 0.05f, 0};
    // The lights are summed in world space. Ambient is added once after the loop, outside the
    // multiplication by the material's diffuse colour.
    auto point_expect = [&](V p, V normal) {
        V wp = xyz(mul(p, w)), n = norm3(mul3(normal, w)), c{};
        for (int i = 0; i < 3; ++i) {
            V l = V{pos[i * 4], pos[i * 4 + 1], pos[i * 4 + 2], 0} - wp;
            // The distance is taken before l is normalised because the attenuation below needs it.
            float d = len3(l);
            l = l / d;
            // For the first light at distance 10 this is 1 / (1 + 1 + 1), a third of full
            // strength.
            float a = 1 / (att[i * 4] + att[i * 4 + 1] * d + att[i * 4 + 2] * d * d);
            c = c + V{col[i * 4], col[i * 4 + 1], col[i * 4 + 2], col[i * 4 + 3]} * (std::fmax(dot3(n, l), 0.0f) * a);
        }
        // Clamped once, after everything is added. Clamping each light on its own would give a
        // darker colour when one of them is over 1.
        return sat(ambient + c * diffuse);
    };
    std::vector<Set> points = {mat("WorldViewProj", wvp), mat("World", w), vecs("LightPos", pos),
                               vecs("LightColor", col), vecs("LightAtten", att),
                               vec("MaterialDiffuse", diffuse), vec("MaterialAmbient", ambient)};

    V eye = {0.5f, 1, -5, 1};
    Spot s = {{1.5f, 3, 0, 0}, norm3({0, -1, 0.4f, 0}), 0.95f, 0.6f, {1, 0.9f, 0.7f, 1}};
    // The struct's members set by their dotted names.
    auto spot_sets = [&](const Spot& sp) {
        return std::vector<Set>{mat("WorldViewProj", wvp), mat("World", w), vec("EyePos", eye),
                                vec("Spot.Position", sp.pos), vec("Spot.Direction", sp.dir),
                                flt("Spot.CosInner", sp.cos_inner), flt("Spot.CosOuter", sp.cos_outer),
                                vec("Spot.Color", sp.colour)};
    };
    V d1, s1, d2, s2;
    spot_expect(s, eye, kPos, kNormal, 16, &d1, &s1);
    Spot wide = s;
    // Outer cosine -0.5 is 120 degrees off the axis and inner 0.2 about 78, so this cone reaches
    // vertices beside and partly behind the light. Position, direction and colour stay those of s.
    wide.cos_outer = -0.5f;
    wide.cos_inner = 0.2f;
    spot_expect(wide, eye, kPos2, kNormal2, 16, &d2, &s2);
    run_cases({
        {"three point lights", kPointLights, "vs_2_0", points, {{"POSITION", kPos}, {"NORMAL", kNormal}},
         {{"POSITION", mul(kPos, wvp)}, {"COLOR0", point_expect(kPos, kNormal)}}},
        {"three point lights, other side", kPointLights, "vs_2_0", points, {{"POSITION", kPos2}, {"NORMAL", kNormal2}},
         {{"COLOR0", point_expect(kPos2, kNormal2)}}},
        {"spot with lit()", kSpotSpecular, "vs_2_0", spot_sets(s), {{"POSITION", kPos}, {"NORMAL", kNormal}},
         {{"POSITION", mul(kPos, wvp)}, {"COLOR0", d1}, {"COLOR1", s1}}},
        {"wide spot with lit()", kSpotSpecular, "vs_2_0", spot_sets(wide), {{"POSITION", kPos2}, {"NORMAL", kNormal2}},
         {{"COLOR0", d2}, {"COLOR1", s2}}},
    });
}

// ---------------------------------------------------------------------------------------
// Fog into the FOG output or into the colour, its modes as entries of one file.

TEST(EngineVertex, Fog) {
    M w = world_matrix();
    // Used for the fog distance alone; the expected position goes through view_proj_matrix().
    M view = mul(translation(-0.25f, 0.4f, 6.0f), rotation_x(0.15f));
    M wv = mul(w, view), wvp = mul(w, view_proj_matrix());
    V fog_colour = {0.5f, 0.6f, 0.7f, 1}, colour = {0.9f, 0.2f, 0.3f, 0.8f};
    // Start 2 and end 14 give the range of 12 by which the expected linear factors are divided.
    std::vector<Set> sets = {mat("WorldViewProj", wvp), mat("WorldView", wv), flt("FogStart", 2),
                             flt("FogEnd", 14), flt("FogDensity", 0.15f), vec("FogColor", fog_colour)};
    std::vector<Io> in = {{"POSITION", kPos}, {"COLOR0", colour}};
    // The straight-line distance from the eye, which the linear, exp and exp2 modes use.
    float d = len3(mul(kPos, wv));
    // The fog blended into the colour goes by view-space z instead of the distance d, so the two
    // linear factors differ for a vertex off the view axis.
    float f = sat((14 - mul(kPos, wv)[2]) / 12);
    auto c = [&](const char* name, const char* entry, float fog, V col) {
        Case k{name, kFog, "vs_2_0", sets, in, {{"POSITION", mul(kPos, wvp)}, {"FOG", {fog, 0, 0, 0}, 0x1}, {"COLOR0", col}}};
        // The modes share one source, so each case has to name its entry function before it is
        // compiled.
        k.entry = entry;
        return k;
    };
    // The fog factor is the share of the object's colour that remains: 1 is no fog. In the last
    // case the blend is already in COLOR0, alpha included, so FOG is expected to be 1.
    run_cases({
        c("linear", "vs_linear", sat((14 - d) / 12), colour),
        c("exp", "vs_exp", std::exp(-d * 0.15f), colour),
        c("exp2", "vs_exp2", 1 / std::exp((d * 0.15f) * (d * 0.15f)), colour),
        c("into the colour", "vs_colour", 1, lerp(fog_colour, colour, f)),
    });
}

// ---------------------------------------------------------------------------------------
// Effects of the vertex stage: particles, water, terrain, shadows, reflections, morphing.

TEST(EngineVertex, Effects) {
    M vp = view_proj_matrix(), w = world_matrix(), wvp = mul(w, vp);
    // right and up are perpendicular unit vectors, so the quad keeps its size. The velocity
    // reaches the shader through the NORMAL input.
    V right = {0.8f, 0, 0.6f, 0}, up = {0, 1, 0, 0}, velocity = {0.2f, 1.5f, -0.1f, 0};
    V center = {1, 2, 3, 1}, corner = {-1, 1, 0, 0}, colour = {1, 0.5f, 0.2f, 0.9f};
    float size = 0.75f, time = 1.4f, scale = 64;
    // The particle moves before it is expanded: (1, 2, 3) + 1.4 * (0.2, 1.5, -0.1) = (1.28, 4.1,
    // 2.86). After the same 1.4 seconds its alpha has faded by 1 - 0.35 = 0.65, from 0.9 to 0.585.
    V c = xyz(center) + velocity * time;
    // Corner (-1, 1) shifts the centre by (-0.8, 1, -0.6) * 0.75 = (-0.6, 0.75, -0.45), giving
    // (0.68, 4.85, 2.41) before projection. The w of the result also divides the expected point
    // size.
    V bp = mul(xyz(c + (right * corner[0] + up * corner[1]) * size, 1), vp);

    // Four floats to a wave: direction in x and z, then frequency, then amplitude.
    std::vector<float> waves = {1, 0, 0.8f, 0.2f, 0.6f, 0.8f, 1.7f, 0.1f, -0.3f, 0.95f, 3.1f, 0.05f};
    std::vector<float> speed = {1, 2.3f, -4};
    // sincos in vs_2_0 is defined for [-pi, pi] only, so the phase has to be wrapped first. The
    // second wave's is (2.1 - 1.8) * 1.7 + 7.5 * 2.3 = 17.76.
    float wtime = 7.5f;  // phases well outside [-pi, pi]
    // The expected texture coordinate is tiled four times and scrolled by time: (1.2, 2.4) + 7.5 *
    // (0.02, 0.05) = (1.35, 2.775).
    V wpos = {3.5f, 0.2f, -2.25f, 1}, wuv = {0.3f, 0.6f, 0, 0}, eye = {0.5f, 4, -6, 1};
    float h = 0, sx = 0, sz = 0;
    for (int i = 0; i < 3; ++i) {
        const float* wv = &waves[i * 4];
        float ph = (wv[0] * wpos[0] + wv[1] * wpos[2]) * wv[2] + wtime * speed[i];
        h += wv[3] * std::sin(ph);
        // sx and sz sum the slopes of the height along x and z: the derivative of each sine brings
        // out frequency times direction. The surface normal is then (-sx, 1, -sz), normalised.
        sx += wv[3] * wv[2] * std::cos(ph) * wv[0];
        sz += wv[3] * wv[2] * std::cos(ph) * wv[1];
    }
    V wp = {wpos[0], wpos[1] + h, wpos[2], 1};

    V heights = {0, 1, 2.5f, 4}, tpos = {2, 1.6f, 3, 1}, tn = norm3({0.3f, 0.8f, 0.1f, 0});
    V tw;
    // Each layer fades out linearly over 1.5 units from its own height. At y = 1.6 the four
    // weights are 0, 0.6, 0.4 and 0.
    for (int k = 0; k < 4; ++k) tw[k] = sat(1 - std::fabs(tpos[1] - heights[k]) / 1.5f);
    // Steep ground adds to the third layer. tn[1] is about 0.93 after normalising, so it gains
    // about 0.14 and reaches 0.54.
    tw[2] += sat(1 - tn[1]) * 2;
    // Divided by the sum of about 1.14 so that the weights add up to 1, here about 0, 0.526, 0.474
    // and 0.
    tw = tw / (tw[0] + tw[1] + tw[2] + tw[3]);

    // A perspective light: the 1 in the projection's third row copies view-space z into w. That is
    // why the expected depth is z divided by w.
    M light_vp = mul(mul(rotation_x(0.9f), translation(0, 0, 10)),
                     M{1.2f, 0, 0, 0, 0, 1.2f, 0, 0, 0, 0, 1.01f, 1, 0, 0, -0.2f, 0});
    V lp = mul(mul(kPos, w), light_vp);
    // Maps clip space to texture space with y turned over: x = -w goes to 0 and y = w goes to 0.
    // The offsets sit in the w row, so they come out right after the later division by w, which
    // the expected output leaves undone.
    M bias = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};

    V eye2 = {0.5f, 1, -5, 1};
    // ri runs from the eye to the vertex, the incident direction that the reflect and refract
    // formulas take.
    V rwp = xyz(mul(kPos, w)), rn = norm3(mul3(kNormal, w)), ri = norm3(rwp - eye2);
    // k is the term under refract's square root. With eta 0.66 it cannot fall below 1 - 0.4356 =
    // 0.5644, so total internal reflection does not occur in this case.
    float eta = 0.66f, cosi = dot3(ri, rn), k = 1 - eta * eta * (1 - cosi * cosi);
    V refr = k < 0 ? V{} : xyz(ri * eta - rn * (eta * cosi + std::sqrt(k)));
    // cosi is -1 when the surface is seen head on, which leaves 0.1, and 0 at a grazing angle,
    // which gives the full 1.
    float fres = 0.1f + 0.9f * std::pow(1 + cosi, 5.0f);

    float mw = 0.35f;
    V light = norm3({0.3f, -1, 0.2f, 0});
    // Both positions have w = 1, so the blend keeps it. The blended normal is normalised and lit
    // without the world matrix, which means the light direction is in object space here.
    V mp = lerp(kPos, kPos2, mw), mn = norm3(lerp(kNormal, kNormal2, mw));
    float md = sat(dot3(mn, -light));
    run_cases({
        {"billboard particle", kBillboard, "vs_2_0",
         {mat("ViewProj", vp), vec("CameraRight", right), vec("CameraUp", up), flt("PointScale", scale),
          flt("Time", time)},
         {{"POSITION", center}, {"TEXCOORD0", corner}, {"PSIZE", {size, 0, 0, 0}}, {"COLOR0", colour},
          {"NORMAL", velocity}},
         {{"POSITION", bp}, {"TEXCOORD0", {0, 1, 0, 0}, 0x3},
          {"COLOR0", colour * V{1, 1, 1, sat(1 - time * 0.25f)}}, {"PSIZE", {size * scale / bp[3], 0, 0, 0}, 0x1}}},
        {"water waves", kWater, "vs_2_0",
         {vecs("Waves", waves), floats("Speed", speed), flt("Time", wtime), mat("WorldViewProj", wvp),
          vec("EyePos", eye)},
         {{"POSITION", wpos}, {"TEXCOORD0", wuv}},
         {{"POSITION", mul(wp, wvp)}, {"TEXCOORD0", norm3({-sx, 1, -sz, 0}), 0x7}, {"TEXCOORD1", eye - wp, 0x7},
          {"TEXCOORD2", wuv * 4 + V{0.02f, 0.05f, 0, 0} * wtime, 0x3}}},
        {"terrain layers", kTerrain, "vs_2_0",
         {mat("WorldViewProj", wvp), vec("Heights", heights), flt("BlendRange", 1.5f), flt("TexScale", 8)},
         {{"POSITION", tpos}, {"NORMAL", tn}, {"TEXCOORD0", kTex}},
         {{"POSITION", mul(tpos, wvp)}, {"TEXCOORD1", tw}, {"TEXCOORD0", kTex * 8, 0x3}}},
        {"shadow map projection", kShadowProject, "vs_2_0",
         {mat("World", w), mat("ViewProj", vp), mat("LightViewProj", light_vp)}, {{"POSITION", kPos}},
         {{"POSITION", mul(kPos, wvp)}, {"TEXCOORD0", mul(lp, bias)}, {"TEXCOORD1", {lp[2] / lp[3], 0, 0, 0}, 0x1}}},
        {"environment reflection and refraction", kEnvReflect, "vs_2_0",
         {mat("WorldViewProj", wvp), mat("World", w), vec("EyePos", eye2)}, {{"POSITION", kPos}, {"NORMAL", kNormal}},
         {{"POSITION", mul(kPos, wvp)}, {"TEXCOORD0", reflect3(ri, rn), 0x7}, {"TEXCOORD1", refr, 0x7},
          {"TEXCOORD2", {fres, 0, 0, 0}, 0x1}}},
        {"morph targets", kMorph, "vs_2_0",
         {mat("WorldViewProj", wvp), flt("MorphWeight", mw), vec("LightDir", light)},
         {{"POSITION0", kPos}, {"POSITION1", kPos2}, {"NORMAL0", kNormal}, {"NORMAL1", kNormal2}},
         {{"POSITION", mul(mp, wvp)}, {"COLOR0", {md, md, md, 1}}}},
    });
}

// ---------------------------------------------------------------------------------------
// The language as engines lean on it: uniform entry parameters, helpers with out and inout
// parameters, overloads, macros with arguments, static const tables and #include.

TEST(EngineVertex, Language) {
    M vp = view_proj_matrix(), w = world_matrix(), wvp = mul(w, vp);
    // These two are uniform parameters of the entry function. The constant table lists such
    // parameters with a leading $, hence names like "$Tint" in the sets below.
    V tint = {0.2f, 0.4f, 0.6f, 0.8f}, scroll = {0.125f, -0.5f, 0, 0};
    V light = norm3({0.3f, -1, 0.2f, 0}), eye = {0.5f, 1, -5, 1};
    V wp = xyz(mul(kPos, w)), n = norm3(mul3(kNormal, w));
    float d = sat(dot3(n, -light));
    // The half vector comes from unit vectors to the light and to the eye; the power of 12 matches
    // the Shininess set below.
    float s = 0.125f + std::pow(sat(dot3(n, norm3(-light + norm3(eye - wp)))), 12.0f);
    // A local array that hides the bone function palette() inside this test.
    V palette[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    // PaletteIndex is set to 2, the blue entry, so the luminance below comes to 0.0722 * d.
    V inc = palette[2] * d;
    float luma = 0.2126f * inc[0] + 0.7152f * inc[1] + 0.0722f * inc[2];
    M view = mul(translation(-0.25f, 0.4f, 6.0f), rotation_x(0.15f)), wv = mul(w, view);
    V sv = norm3(mul(kPos, wv)), sn = norm3(mul3(kNormal, wv)), sr = reflect3(sv, sn);
    // The classic sphere-map formula: dividing the view-space reflection by this length keeps x
    // and y within plus or minus 0.5, and adding 0.5 moves them into the 0 to 1 range.
    float sm = 2 * std::sqrt(sr[0] * sr[0] + sr[1] * sr[1] + (sr[2] + 1) * (sr[2] + 1));
    V sphere = {sr[0] / sm + 0.5f, sr[1] / sm + 0.5f, 0, 0};
    // Common to all the kBoolBranch cases. A bool that a case does not add is expected to act as
    // false.
    std::vector<Set> branch = {mat("WorldViewProj", wvp), mat("World", w), vec("LightDir", light),
                               mat("TexMatrix", tex_matrix()), mat("WorldView", wv)};
    auto with = [&](std::vector<Set> v, std::vector<Set> more) {
        // v is a copy, so adding to it leaves the shared branch list as it was for the next case.
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    // w is 0, so the matrix's offset does not apply: kTex becomes (-0.025, 0.5875), and the
    // shader's flip of v then gives 0.4125.
    V tt = mul(V{kTex[0], kTex[1], 1, 0}, tex_matrix());
    // Serves common.fxh from memory, so the test needs no file on disk.
    Headers headers(std::map<std::string, std::string>{{"common.fxh", kCommonHeader}});
    run_cases(
        {
            {"uniform entry parameters", kUniformParams, "vs_2_0",
             {mat("ViewProj", vp), mat("$World", w), vec("$Tint", tint), vec("$TexScroll", scroll)},
             {{"POSITION", kPos}, {"TEXCOORD0", kTex}},
             {{"POSITION", mul(kPos, wvp)}, {"COLOR0", tint}, {"TEXCOORD0", kTex + scroll, 0x3}}},
            {"out and inout helpers, overloads", kHelpers, "vs_2_0",
             {mat("WorldViewProj", wvp), mat("World", w), vec("LightDir", light), vec("EyePos", eye),
              flt("Shininess", 12)},
             {{"POSITION", kPos}, {"NORMAL", kNormal}},
             {{"POSITION", mul(kPos, wvp)}, {"COLOR0", {d * 0.5f, d * 0.5f, d * 0.5f, 1}},
              {"COLOR1", {s * 2, s * 2, s * 2, 0.25f}}, {"TEXCOORD0", {d * 9, n[0] * 2, n[1] * 2, n[2] * 2}}}},
            {"included header, macros and static tables", kIncluding, "vs_2_0",
             {mat("WorldViewProj", wvp), mat("World", w), vec("LightDir", light), flt("PaletteIndex", 2)},
             {{"POSITION", kPos}, {"NORMAL", kNormal}},
             {{"POSITION", mul(kPos, wvp)}, {"COLOR0", inc}, {"TEXCOORD0", {luma, 0, 0, 0}, 0x1}}},
            {"bool branches taken", kBoolBranch, "vs_2_0",
             with(branch, {boolean("bLighting", true), boolean("bTexTransform", true)}),
             {{"POSITION", kPos}, {"NORMAL", kNormal}, {"TEXCOORD0", kTex}},
             {{"POSITION", mul(kPos, wvp)}, {"COLOR0", {d, d, d, 1}}, {"TEXCOORD0", {tt[0], 1 - tt[1], 0, 0}, 0x3}}},
            {"bool branches skipped", kBoolBranch, "vs_2_0", with(branch, {boolean("bLighting", false)}),
             {{"POSITION", kPos}, {"NORMAL", kNormal}, {"TEXCOORD0", kTex}},
             {{"COLOR0", {1, 1, 1, 0.5f}}, {"TEXCOORD0", {kTex[0], 1 - kTex[1], 0, 0}, 0x3}}},
            {"sphere map branch taken", kBoolBranch, "vs_2_0",
             with(branch, {boolean("bLighting", true), boolean("bSphereMap", true)}),
             {{"POSITION", kPos}, {"NORMAL", kNormal}, {"TEXCOORD0", kTex}},
             {{"COLOR0", {d, d, d, 1}}, {"TEXCOORD0", sphere, 0x3}}},
            // A mesh without normals draws with lighting and sphere mapping off: the branches
            // not taken must not blend what they make of a zero normal into the results.
            {"bool branches skipped, no normals in the stream", kBoolBranch, "vs_2_0",
             with(branch, {boolean("bLighting", false)}), {{"POSITION", kPos}, {"TEXCOORD0", kTex}},
             {{"COLOR0", {1, 1, 1, 0.5f}}, {"TEXCOORD0", {kTex[0], 1 - kTex[1], 0, 0}, 0x3}}},
        },
        &headers);
    // Shows that the #include really went through this handler.
    EXPECT_GT(headers.opened, 0);
}

// The bool uniforms are b# registers and the branches read them with `if b#`, not as floats.
TEST(EngineVertex, BoolUniformsBranchOnBoolRegisters) {
    Case c{"bool branches", kBoolBranch, "vs_2_0", {}, {}, {}};
    ID3DXConstantTable* table = nullptr;
    std::string errors;
    ID3DXBuffer* code = compile(c, nullptr, &table, &errors);
    ASSERT_TRUE(code != nullptr) << errors;
    for (const char* name : {"bLighting", "bTexTransform", "bSphereMap"}) {
        D3DXCONSTANT_DESC d{};
        // GetConstantDesc takes this as the number of descriptions there is room for, so it must
        // be set before the call, and it is reset for each name.
        UINT count = 1;
        ASSERT_EQ(table->GetConstantDesc(table->GetConstantByName(nullptr, name), &d, &count), S_OK) << name;
        // Register set and type are separate facts: a bool uniform keeps the type bool even when
        // it is placed in a float register.
        EXPECT_EQ(d.RegisterSet, D3DXRS_BOOL) << name;
        EXPECT_EQ(d.Type, D3DXPT_BOOL) << name;
    }
    std::string listing, why;
    sm2::disassemble(static_cast<const uint32_t*>(code->GetBufferPointer()), code->GetBufferSize(), &listing, &why);
    auto count = [&](const char* what) {
        size_t n = 0;
        for (size_t at = listing.find(what); at != std::string::npos; at = listing.find(what, at + 1)) ++n;
        return n;
    };
    // The space in the pattern matters: "if b" matches neither endif nor comparison forms such as
    // if_lt.
    EXPECT_EQ(count("if b"), 4u) << listing;  // the if on !bLighting is an if with an empty then-part
    EXPECT_EQ(count("else"), 2u) << listing;
    EXPECT_EQ(count("endif"), 4u) << listing;
    table->Release();
    code->Release();
}

// A bool's initial value is its register's default: SetDefaults sets it, and the branch runs.
TEST(EngineVertex, BoolDefaultsReachTheirRegisters) {
    const char* source = R"(
bool bEnabled = true;
float4 main(float4 p : POSITION, out float4 c : COLOR0) : POSITION
{
    c = 0.5;
    if (bEnabled) c = 1;
    return p;
}
)";
    // No uniforms are set, so the branch can turn the colour to 1 only if the default in the
    // source reaches the register.
    Case c{"default true", source, "vs_2_0", {}, {{"POSITION", kPos}}, {{"COLOR0", {1, 1, 1, 1}}}};
    run_case(c);
    Case off = c;
    off.name = "set false";
    // An explicit false has to win over the default, which leaves the 0.5 written before the
    // branch.
    off.sets = {boolean("bEnabled", false)};
    off.want = {{"COLOR0", {0.5f, 0.5f, 0.5f, 0.5f}}};
    run_case(off);
}

// Chosen: a bool that is also read as a number keeps one register, a float one, and its ifs
// are flattened, so that the one value the program sets reaches both uses.
TEST(EngineVertex, ABoolAlsoReadAsANumberStaysInAFloatRegister) {
    const char* source = R"(
bool bFade;
float4 main(float4 p : POSITION, out float4 c : COLOR0) : POSITION
{
    c = 0.25;
    if (bFade) c.a = 0.5;
    c.r = bFade ? 0.75 : 0.125;
    c.g = (float)bFade;
    return p;
}
)";
    for (bool fade : {false, true}) {
        // Red follows the ternary, green the cast to float and alpha the if, while blue keeps 0.25
        // either way. All three uses must agree on the one value that was set.
        Case c{"bool as a number", source, "vs_2_0", {boolean("bFade", fade)}, {{"POSITION", kPos}},
               {{"COLOR0", {fade ? 0.75f : 0.125f, fade ? 1.0f : 0.0f, 0.25f, fade ? 0.5f : 0.25f}}}};
        run_case(c);
        ID3DXConstantTable* table = nullptr;
        std::string errors;
        // Compiled once more after the run, because the register set is read from the constant
        // table.
        ID3DXBuffer* code = compile(c, nullptr, &table, &errors);
        ASSERT_TRUE(code != nullptr) << errors;
        D3DXCONSTANT_DESC d{};
        UINT n = 1;
        ASSERT_EQ(table->GetConstantDesc(table->GetConstantByName(nullptr, "bFade"), &d, &n), S_OK);
        EXPECT_EQ(d.RegisterSet, D3DXRS_FLOAT4);
        table->Release();
        code->Release();
    }
}

TEST(EngineVertex, BoolBoundToARegister) {
    Case c{"bound bool", kBoundBool, "vs_2_0", {}, {}, {}};
    ID3DXConstantTable* table = nullptr;
    std::string errors;
    ID3DXBuffer* code = compile(c, nullptr, &table, &errors);
    ASSERT_TRUE(code != nullptr) << errors;
    D3DXCONSTANT_DESC d{};
    UINT n = 1;
    ASSERT_EQ(table->GetConstantDesc(table->GetConstantByName(nullptr, "bFlipV"), &d, &n), S_OK);
    EXPECT_EQ(d.RegisterSet, D3DXRS_BOOL);
    // The shader binds the bool by hand, and the index counts within the bool registers, so this
    // is b3.
    EXPECT_EQ(d.RegisterIndex, 3u);
    table->Release();
    code->Release();
    M wvp = mul(world_matrix(), view_proj_matrix());
    // Both values are run to show that the setting reaches the bound register: v stays 0.75 or
    // becomes 0.25.
    for (bool flip : {false, true})
        run_case({flip ? "flipped" : "as it is", kBoundBool, "vs_2_0",
                  {mat("WorldViewProj", wvp), boolean("bFlipV", flip)}, {{"POSITION", kPos}, {"TEXCOORD0", kTex}},
                  {{"POSITION", mul(kPos, wvp)}, {"TEXCOORD0", {kTex[0], flip ? 1 - kTex[1] : kTex[1], 0, 0}, 0x3}}});
}

// ---------------------------------------------------------------------------------------
// Tangent space built from the vertex's frame, and an engine's one vertex shader for every
// mesh: bools choose skinning and fog, a uniform int counts the lights.

TEST(EngineVertex, TangentSpaceAndUberShader) {
    M w = world_matrix(), vp = view_proj_matrix(), wvp = mul(w, vp);
    V light = {2, 3, -1, 1}, eye = {0.5f, 1, -5, 1};
    // The tangent is not quite perpendicular to the normal. The binormal passed in is normalised,
    // unlike the one the handed-tangent case derives.
    V t = norm3({0.9f, 0.1f, -0.3f, 0}), bn = norm3(cross3(kNormal, t));
    // The axes are not normalised after the world transform, so any scale in it carries through to
    // the tangent-space vectors.
    V tw = mul3(t, w), bw = mul3(bn, w), nw = mul3(kNormal, w);
    // l keeps its length, the distance to the light, whereas h is built from unit vectors and
    // normalised.
    V wp = xyz(mul(kPos, w)), l = light - wp, h = norm3(norm3(l) + norm3(eye - wp));
    // The same as multiplying by a matrix whose rows are the tangent, binormal and normal.
    auto to_tangent = [&](V x) { return V{dot3(tw, x), dot3(bw, x), dot3(nw, x), 0}; };
    V ld = norm3({-0.3f, -1, 0.4f, 0});
    // The tangent's w of -1 marks a mirrored frame and flips the binormal. The cross product is
    // left unnormalised, as the expected TEXCOORD1 needs.
    V hb = xyz(cross3(kNormal, t) * -1);
    V hl = {dot3(t, -ld), dot3(hb, -ld), dot3(kNormal, -ld), 0};

    std::vector<M> bones = palette(20);
    std::vector<float> dirs = {0, -1, 0, 0, 0.6f, -0.8f, 0, 0, -0.6f, 0, -0.8f, 0, 0, 0, 1, 0};
    // No case asks for more than three lights, so the 9s of the fourth belong in no expected
    // colour.
    std::vector<float> cols = {1, 0.9f, 0.8f, 1, 0.2f, 0.3f, 0.9f, 1, 0.5f, 0.1f, 0.1f, 1, 9, 9, 9, 9};
    V ambient = {0.05f, 0.05f, 0.1f, 1}, weights = {0.75f, 0.25f, 0, 0};
    V indices = {0, 9 / 255.0f, 4 / 255.0f, 0};  // bytes 4, 9: bones 4 and 9
    auto uber = [&](bool skinned, bool fog, int lights) {
        V p, n;
        if (skinned) {
            // A skinned mesh is placed by its bones alone; the world matrix is applied only in the
            // other branch.
            p = xyz(mul(kPos, bones[4])) * 0.75f + xyz(mul(kPos, bones[9])) * 0.25f;
            n = mul3(kNormal, bones[4]) * 0.75f + mul3(kNormal, bones[9]) * 0.25f;
        } else {
            p = xyz(mul(kPos, w));
            n = mul3(kNormal, w);
        }
        n = norm3(n);
        V c = ambient;
        for (int k = 0; k < lights; ++k)
            c = c + V{cols[k * 4], cols[k * 4 + 1], cols[k * 4 + 2], cols[k * 4 + 3]} *
                        sat(-dot3(n, {dirs[k * 4], dirs[k * 4 + 1], dirs[k * 4 + 2], 0}));
        // FogRange is (4, 20), so the factor is 1 up to distance 4, 0.5 at 12 and 0 from 20 on. It
        // goes to FOG and leaves the colour alone.
        float f = fog ? sat((20 - len3(p - eye)) / 16) : 1;
        Case k{"uber", kUber, "vs_2_0",
               {mats("Bones", bones), mat("World", w), mat("ViewProj", vp), vec("EyePos", eye),
                boolean("bSkinned", skinned), boolean("bFog", fog), integer("NumLights", lights),
                vecs("LightDirs", dirs), vecs("LightColors", cols), vec("Ambient", ambient),
                vec("FogRange", {4, 20, 0, 0})},
               {{"POSITION", kPos}, {"NORMAL", kNormal}, {"BLENDWEIGHT", weights}, {"BLENDINDICES", indices}},
               {{"POSITION", mul(xyz(p, 1), vp)}, {"COLOR0", c}, {"FOG", {f, 0, 0, 0}, 0x1}}};
        return k;
    };
    std::vector<Case> cases = {
        {"tangent space from the vertex frame", kTangentSpace, "vs_2_0",
         {mat("WorldViewProj", wvp), mat("World", w), vec("LightPos", light), vec("EyePos", eye)},
         {{"POSITION", kPos}, {"NORMAL", kNormal}, {"TANGENT", t}, {"BINORMAL", bn}, {"TEXCOORD0", kTex}},
         {{"POSITION", mul(kPos, wvp)}, {"TEXCOORD0", kTex, 0x3}, {"TEXCOORD1", to_tangent(l), 0x7},
          {"TEXCOORD2", to_tangent(h), 0x7}}},
        {"binormal from a handed tangent", kTangentHanded, "vs_2_0",
         {mat("WorldViewProj", wvp), vec("LightDirObject", ld)},
         {{"POSITION", kPos}, {"NORMAL", kNormal}, {"TANGENT", xyz(t, -1)}},
         {{"POSITION", mul(kPos, wvp)}, {"TEXCOORD1", hl, 0x7}}},
    };
    // All four combinations of the two bools, with the light count changing between 3 and 2 so
    // that the loop bound is tested along with them.
    for (bool skinned : {false, true})
        for (bool fog : {false, true}) cases.push_back(uber(skinned, fog, skinned ? 3 : 2));
    // With no lights the loop body must not run even once, which leaves the ambient colour.
    cases.push_back(uber(true, true, 0));
    run_cases(cases);
}

// ---------------------------------------------------------------------------------------
// Foliage swaying in the wind, lit from both sides: fmod, sin, a vector ternary, step, abs;
// and a tutorial's matrices multiplied in the shader, with a static global made from a uniform.

TEST(EngineVertex, FoliageAndTutorialMatrices) {
    M w = world_matrix(), wvp = mul(w, view_proj_matrix());
    V eye = {0.5f, 1, -5, 1}, light = norm3({0.3f, -1, 0.2f, 0}), col = {0.3f, 0.8f, 0.2f, 0.7f};
    auto foliage = [&](V in, V n, V uv, float time) {
        V pos = in;
        // std::fmod keeps the sign of its first argument, as HLSL's fmod does: 13.7 + 0.09 wraps
        // to about 1.22, while -3.2 - 0.33 stays at -3.53.
        float phase = std::fmod(time + pos[0] * 0.3f, 6.2831853f);
        // The sway grows with v, so points at v = 0 stand still; at v = 0.9 it reaches at most 0.2
        // * 0.9 = 0.18.
        pos[0] += std::sin(phase) * 0.2f * uv[1];
        V v = eye - pos;
        // Turns the normal to the side the viewer sees, measured from the swayed position, so a
        // leaf can be lit from both sides.
        V nn = dot3(n, v) < 0 ? -n : n;
        float ndl = dot3(nn, -light);
        // Light from behind counts half: ndl = 0.6 gives 0.6, while ndl = -0.6 gives 0.3.
        V c = col * (((ndl >= 0) * 0.5f + 0.5f) * std::fabs(ndl));
        // The scaling above also reached alpha, so the vertex's own value is put back.
        c[3] = col[3];
        Case k{"foliage", kFoliage, "vs_2_0",
               {mat("WorldViewProj", wvp), flt("Time", time), flt("WindStrength", 0.2f), vec("EyePos", eye),
                vec("LightDir", light)},
               {{"POSITION", in}, {"NORMAL", n}, {"TEXCOORD0", uv}, {"COLOR0", col}},
               {{"POSITION", mul(pos, wvp)}, {"COLOR0", c}, {"TEXCOORD0", {uv[0], 1 - uv[1], 0, 0}, 0x3}}};
        return k;
    };
    M view = mul(translation(-0.25f, 0.4f, 6.0f), rotation_x(0.15f));
    // The 1 in the third row moves view-space z into w, which makes this a perspective projection.
    M proj = {1.3f, 0, 0, 0, 0, 1.7f, 0, 0, 0, 0, 1.001f, 1, 0, 0, -0.1f, 0};
    // The shader derives its reversed light direction in a static global from the uniform, so this
    // value also checks that the global is set up before main uses it.
    float d = sat(dot3(norm3(mul3(kNormal, w)), norm3(-light)));
    run_cases({
        foliage(kPos, kNormal, {0.2f, 0.9f, 0, 0}, 13.7f),
        foliage(kPos2, kNormal, {0.6f, 0.4f, 0, 0}, -3.2f),  // the far side, and fmod of a negative
        {"tutorial matrices", kTutorialMatrices, "vs_2_0",
         {mat("World", w), mat("View", view), mat("Projection", proj), vec("LightDirection", light)},
         {{"POSITION", kPos}, {"NORMAL", kNormal}},
         {{"POSITION", mul(kPos, mul(w, mul(view, proj)))}, {"COLOR0", {d, d, d, d}}}},
    });
}

}  // namespace
