// Pixel shaders as engines and tutorials write them — per-pixel lighting with normal maps,
// reflections, shadow maps, alpha test, fog, light maps, toon and rim lighting, parallax,
// gamma — each compiled for ps_2_0, set through the constant table, run with a texture per
// sampler, and compared with the same formulas worked out here.
#include "engine_util.h"
#include "engine_pixel_shaders.h"

namespace {

using namespace engine_pixel_shaders;

using namespace engine_test;

// Looks up a 2D texel by padding u and v with zeros. The sampler number n matches the position of
// a name in a case's list of samplers, so reordering that list means renumbering the lookups here.
V tex(int n, float u, float v) { return texel(n, {u, v, 0, 0}); }
// Turns stored colours back into signed vectors, so 0.75 becomes 0.5 and 0.5 becomes 0.
V unpack(V c) { return xyz(c * 2 - V{1, 1, 1, 1}); }

// Works out the expected colour for kNormalMapped. Light and half vectors arrive unnormalised and
// are normalised here, after the normal has been unpacked and brought back to unit length.
V normal_mapped(V uv, V lv, V hv, V light, V ambient, float power) {
    V albedo = tex(0, uv[0], uv[1]);
    V n = norm3(unpack(tex(1, uv[0], uv[1])));
    float d = sat(dot3(n, norm3(lv)));
    // Sampler 2's red channel masks the highlight. The highlight is later added without albedo, so
    // it keeps the light's own colour.
    float s = std::pow(sat(dot3(n, norm3(hv))), power) * tex(2, uv[0], uv[1])[0];
    V c = albedo * (ambient + light * d) + light * s;
    // The sum above also mixed the alphas of light and ambient into c, so the texture's alpha is
    // put back.
    c[3] = albedo[3];
    return c;
}

// The expected values are worked out first, a block for each shader, and then handed to a single
// run_cases call. Changing an input means changing it in both the formula and the case, except
// where they share a variable.
TEST(EnginePixel, LightingAndSampling) {
    V light = {1, 0.9f, 0.8f, 1}, ambient = {0.1f, 0.1f, 0.15f, 0};
    std::vector<Set> nm = {vec("LightColor", light), vec("AmbientColor", ambient), flt("SpecularPower", 24)};
    V uv = {0.6f, 0.3f, 0, 0}, lv = {0.3f, 0.5f, 0.8f, 0}, hv = {0.2f, 0.3f, 0.9f, 0};
    V uv2 = {0.9f, 0.8f, 0, 0}, lv2 = {-0.6f, 0.2f, 0.3f, 0}, hv2 = {-0.1f, 0.4f, 0.6f, 0};

    V n = {0.2f, 0.5f, 0.7f, 0}, view = {0.6f, -0.2f, 0.5f, 0};
    // view points from the surface towards the eye, so it is negated to make the incident
    // direction that the reflection needs.
    V nn = norm3(n), vv = norm3(view), r = reflect3(-vv, nn);
    // Bias 0.2 leaves 0.8 for the angle term. Here the cosine is about 0.52, so the blend is 0.2 +
    // 0.8 * 0.48 cubed, or about 0.29 of the reflection.
    float fresnel = 0.2f + 0.8f * std::pow(1 - sat(dot3(nn, vv)), 3.0f);
    V fc = lerp(tex(1, uv[0], uv[1]), texel(0, r), fresnel);

    V sp = {0.8f, 0.6f, 0.5f, 1.25f}, suv = {0.4f, 0.2f, 0, 0};
    // The projective divide gives (0.64, 0.48) and depth 0.4. Subtracting the bias of 0.02 leaves
    // 0.38 to compare with the stored depths.
    float sx = sp[0] / sp[3], sy = sp[1] / sp[3], depth = sp[2] / sp[3] - 0.02f, lit = 0;
    float taps[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    // The taps sit half a TexelSize step to either side of the centre: 0.25 in u and 0.0625 in v.
    // A tap counts as lit when the stored depth is at least the biased depth.
    for (auto& t : taps) lit += tex(0, sx + t[0] * 0.5f, sy + t[1] * 0.125f)[0] >= depth ? 1.0f : 0.0f;
    lit *= 0.25f;
    V sc = tex(1, suv[0], suv[1]);
    // Full shadow still keeps 0.3 of the colour, and two lit taps out of four give 0.65. Alpha
    // comes from the diffuse texel unshaded.
    V shadow = xyz(sc * (0.3f + 0.7f * lit), sc[3]);

    V col = {1, 1, 1, 0.9f}, tint = {0.5f, 1, 0.75f, 1};
    // a1 is the full colour before the tint, while a2 serves just for its alpha, which decides
    // whether the second case expects a kill. The tint's alpha is 1, so leaving it out does not
    // move that decision.
    V a1 = tex(0, 0.3f, 0.2f) * col, a2 = tex(0, 0.3f, 0.2f) * V{1, 1, 1, 0.5f};

    V fuv = {0.3f, 0.7f, 0, 0}, flm = {0.55f, 0.45f, 0, 0};
    // The detail coordinates are the base ones times 1.5, giving (0.45, 1.05), so this lookup runs
    // past the edge of the texture in v.
    V base = tex(0, fuv[0], fuv[1]), lm = tex(1, flm[0], flm[1]), det = tex(2, fuv[0] * 1.5f, fuv[1] * 1.5f);
    V fog_colour = {0.4f, 0.5f, 0.6f, 1};
    // Both factors of 2 make mid grey neutral: a light map or detail texel of 0.5 leaves the base
    // colour unchanged, and brighter texels lighten it.
    V lmc = base * lm * 2 * (det * 2);
    // The factor is the surface's share, not the fog's: 0.35 keeps 35 percent of the lit colour
    // and takes 65 percent fog. Alpha is the base texture's, untouched by fog.
    V fogged = xyz(lerp(fog_colour, lmc, 0.35f), base[3]);
    // A case gives its label, source, profile, constants, inputs, expected outputs and sampler
    // names, in that order. The discarded pixel lists KILLED but no colour, as a killed pixel
    // writes none.
    run_cases({
        {"normal map, Blinn-Phong", kNormalMapped, "ps_2_0", nm,
         {{"TEXCOORD0", uv}, {"TEXCOORD1", lv}, {"TEXCOORD2", hv}},
         {{"COLOR0", normal_mapped(uv, lv, hv, light, ambient, 24)}}, {"DiffuseMap", "NormalMap", "SpecularMap"}},
        {"normal map, grazing", kNormalMapped, "ps_2_0", nm,
         {{"TEXCOORD0", uv2}, {"TEXCOORD1", lv2}, {"TEXCOORD2", hv2}},
         {{"COLOR0", normal_mapped(uv2, lv2, hv2, light, ambient, 24)}}, {"DiffuseMap", "NormalMap", "SpecularMap"}},
        {"cube reflection with fresnel", kFresnelCube, "ps_2_0",
         {flt("FresnelBias", 0.2f), flt("FresnelPower", 3)},
         {{"TEXCOORD0", uv}, {"TEXCOORD1", n}, {"TEXCOORD2", view}}, {{"COLOR0", fc}}, {"EnvMap", "BaseMap"}},
        {"shadow map, four taps", kShadowPcf, "ps_2_0",
         {flt("ShadowBias", 0.02f), vec("TexelSize", {0.5f, 0.125f, 0, 0})},
         {{"TEXCOORD0", suv}, {"TEXCOORD1", sp}}, {{"COLOR0", shadow}}, {"ShadowMap", "DiffuseMap"}},
        {"alpha test passes", kAlphaTest, "ps_2_0", {vec("Tint", tint)},
         {{"TEXCOORD0", {0.3f, 0.2f, 0, 0}}, {"COLOR0", col}},
         {{"COLOR0", a1 * tint}, {"KILLED", {0, 0, 0, 0}, 0x1}}, {"Foliage"}},
        {"alpha test discards", kAlphaTest, "ps_2_0", {vec("Tint", tint)},
         {{"TEXCOORD0", {0.3f, 0.2f, 0, 0}}, {"COLOR0", {1, 1, 1, 0.5f}}},
         {{"KILLED", {a2[3] < 0.5f ? 1.0f : 0.0f, 0, 0, 0}, 0x1}}, {"Foliage"}},
        {"light map, detail and fog", kFogLightmap, "ps_2_0",
         {vec("FogColor", fog_colour), flt("DetailScale", 1.5f)},
         {{"TEXCOORD0", fuv}, {"TEXCOORD1", flm}, {"TEXCOORD2", {0.35f, 0, 0, 0}}},
         {{"COLOR0", fogged}}, {"BaseMap", "LightMap", "DetailMap"}},
    });
}

TEST(EnginePixel, Stylised) {
    // The light direction is normalised once here and sent to the shader in that form, so the toon
    // formula below uses it as it is.
    V light = norm3({0.3f, -1, 0.2f, 0}), rim = {0.3f, 0.6f, 1, 0};
    auto toon = [&](V n, V view, V uv) {
        V nn = norm3(n), vv = norm3(view);
        float x = dot3(nn, -light);
        // The comparisons count as 0 or 1, so the shade is 0.2 below 0.1, 0.6 from 0.1 up to 0.6,
        // and 1 from there on. n1 has a cosine near 0.92 and gets 1; n3 is near -0.98 and gets
        // 0.2.
        float shade = 0.2f + 0.4f * (x >= 0.1f) + 0.4f * (x >= 0.6f);
        // The rim grows as the normal turns away from the viewer. Clamping the cosine first keeps
        // the base of the power within 0 to 1 for normals facing away.
        float r = std::pow(1 - sat(dot3(nn, vv)), 2.5f);
        V c = tex(0, uv[0], uv[1]) * shade;
        return c + xyz(rim) * r;
    };
    V uv = {0.6f, 0.3f, 0, 0};
    std::vector<Set> toon_sets = {vec("LightDir", light), vec("RimColor", rim), flt("RimPower", 2.5f)};
    V n1 = {0.1f, 0.9f, -0.2f, 0}, n2 = {0.5f, 0.2f, 0.3f, 0}, n3 = {0.1f, -0.9f, 0.2f, 0}, view = {0.2f, 0.3f, -0.9f, 0};

    V vts = {0.4f, -0.3f, 0.8f, 0};
    V vn = norm3(vts);
    // Scale 0.04 and bias -0.02 centre the shift: height 1 moves by +0.02, height 0 by -0.02 and
    // height 0.5 not at all. The same pair goes to the shader as ParallaxScaleBias.
    float h = tex(0, uv[0], uv[1])[0] * 0.04f - 0.02f;
    V par = tex(1, uv[0] + h * vn[0], uv[1] + h * vn[1]);

    // Decodes to linear light, applies the exposure, compresses with l / (1 + l) and encodes
    // again. An input of 1 at exposure 1.5 gives 1.5, then 0.6, then about 0.79. Alpha is fixed at
    // 1.
    auto gamma = [](V c, float e) {
        V out{};
        for (int i = 0; i < 3; ++i) {
            float l = std::pow(c[i], 2.2f) * e;
            out[i] = std::pow(sat(l / (1 + l)), 1 / 2.2f);
        }
        out[3] = 1;
        return out;
    };

    V proj = {0.9f, 0.5f, 0.3f, 1.5f}, lvec = {0.3f, 0.2f, -0.4f, 0}, lc = {1, 0.8f, 0.6f, 1};
    // The light vector is left unnormalised because its squared length drives the falloff. Here
    // that is 0.09 + 0.04 + 0.16 = 0.29, so 0.71 of the light remains, and it reaches zero at
    // length 1.
    float atten = sat(1 - dot3(lvec, lvec));
    V cookie = tex(0, proj[0] / proj[3], proj[1] / proj[3]);
    V projected = tex(1, uv[0], uv[1]) * cookie * lc * atten;

    auto glass = [](V normal, V incident, float eta) {
        V i = norm3(incident), nn = norm3(normal);
        // The normal is turned to oppose the incident ray, so the same formula serves rays
        // entering and leaving. That makes c zero or negative, which the signs in the refraction
        // below depend on.
        V n = dot3(nn, i) < 0 ? nn : -nn;
        float c = dot3(i, n), k = 1 - eta * eta * (1 - c * c);
        // A negative k means total internal reflection, where the refracted ray becomes the zero
        // vector, as refract() returns. The two cases below have k near 0.90 and 0.53, so both do
        // refract.
        V t = k < 0 ? V{} : xyz(i * eta - n * (eta * c + std::sqrt(k)));
        V r = reflect3(i, n);
        return texel(0, t) * 0.5f + texel(0, r) * 0.5f;
    };
    // gi runs against gn and gi2 runs along it, so the second ray goes through the flip of the
    // normal.
    V gn = {0.1f, 0.2f, 0.9f, 0}, gi = {0.3f, -0.2f, -0.8f, 0}, gi2 = {0.3f, -0.2f, 0.8f, 0};

    V cd = tex(0, uv[0], uv[1]);
    // The interpolated pair divides to 0.5, and the colour's alpha then adds at most 0.01 for
    // texels up to 1, which ties the depth output to the texture read.
    float depth = 0.7f / 1.4f + 0.01f * cd[3];

    V noise_uv = {0.5f, 0.6f, 0, 0};
    // The thresholds are set relative to the noise value really stored there, so the cases stay on
    // their intended side of the cut if the texture contents change.
    float noise = tex(1, noise_uv[0], noise_uv[1])[1];
    V edge_colour = {1, 0.4f, 0, 1};
    auto dissolve = [&](float threshold) {
        // The edge colour is strongest at the cut and gone 0.08 above it. With the margin of 0.03
        // used below, the smooth step gives about 0.32, so the edge takes about 0.68.
        float e = 1 - smooth(0, 0.08f, noise - threshold);
        return lerp(tex(0, noise_uv[0], noise_uv[1]), edge_colour, e);
    };

    V ln = {0.2f, 0.7f, 0.3f, 0}, ll = {0.4f, 0.8f, 0.2f, 0}, lh = {0.1f, 0.9f, 0.3f, 0};
    V lnn = norm3(ln);
    float nl = dot3(lnn, norm3(ll)), nh = dot3(lnn, norm3(lh));
    // Follows the rules of lit(): diffuse is clamped at zero, and the highlight vanishes if either
    // cosine is not positive. Without that test a surface facing away from the light could still
    // shine.
    float kd = std::fmax(nl, 0.0f), ks = (nl <= 0 || nh <= 0) ? 0 : std::pow(nh, 30.0f);
    // The highlight is added to the four components alike, so it is not tinted by the light and
    // raises alpha too.
    V litc = tex(0, uv[0], uv[1]) * lc * kd + V{ks, ks, ks, ks};

    run_cases({
        {"toon, lit side", kToonRim, "ps_2_0", toon_sets,
         {{"TEXCOORD0", uv}, {"TEXCOORD1", n1}, {"TEXCOORD2", view}}, {{"COLOR0", toon(n1, view, uv)}}, {"BaseMap"}},
        {"toon, middle band", kToonRim, "ps_2_0", toon_sets,
         {{"TEXCOORD0", uv}, {"TEXCOORD1", n2}, {"TEXCOORD2", view}}, {{"COLOR0", toon(n2, view, uv)}}, {"BaseMap"}},
        {"toon, dark side", kToonRim, "ps_2_0", toon_sets,
         {{"TEXCOORD0", uv}, {"TEXCOORD1", n3}, {"TEXCOORD2", view}}, {{"COLOR0", toon(n3, view, uv)}}, {"BaseMap"}},
        {"parallax, one step", kParallax, "ps_2_0", {vec("ParallaxScaleBias", {0.04f, -0.02f, 0, 0})},
         {{"TEXCOORD0", uv}, {"TEXCOORD1", vts}}, {{"COLOR0", par}}, {"HeightMap", "DiffuseMap"}},
        {"gamma and tone map in half", kGammaHalf, "ps_2_0", {flt("Exposure", 1.5f)},
         {{"TEXCOORD0", uv}}, {{"COLOR0", gamma(tex(0, uv[0], uv[1]), 1.5f)}}, {"SceneMap"}, 2e-3f},
        {"projected cookie", kProjectedCookie, "ps_2_0", {vec("LightColor", lc)},
         {{"TEXCOORD0", uv}, {"TEXCOORD1", proj}, {"TEXCOORD2", lvec}}, {{"COLOR0", projected}}, {"Cookie", "BaseMap"}},
        {"glass from outside", kGlass, "ps_2_0", {flt("Eta", 0.7f)},
         {{"TEXCOORD0", gn}, {"TEXCOORD1", gi}}, {{"COLOR0", glass(gn, gi, 0.7f)}}, {"EnvMap"}},
        {"glass from inside", kGlass, "ps_2_0", {flt("Eta", 1.4f)},
         {{"TEXCOORD0", gn}, {"TEXCOORD1", gi2}}, {{"COLOR0", glass(gn, gi2, 1.4f)}}, {"EnvMap"}},
        {"colour and depth", kColourDepth, "ps_2_0", {flt("DepthOffset", 0.01f)},
         {{"TEXCOORD0", uv}, {"TEXCOORD1", {0.7f, 1.4f, 0, 0}}}, {{"COLOR0", cd}, {"DEPTH", {depth, 0, 0, 0}, 0x1}},
         {"ColorMap"}},
        {"dissolve edge", kDissolve, "ps_2_0", {flt("Threshold", noise - 0.03f), vec("EdgeColor", edge_colour)},
         {{"TEXCOORD0", noise_uv}}, {{"COLOR0", dissolve(noise - 0.03f)}, {"KILLED", {0, 0, 0, 0}, 0x1}},
         {"BaseMap", "NoiseMap"}},
        {"dissolved away", kDissolve, "ps_2_0", {flt("Threshold", noise + 0.01f), vec("EdgeColor", edge_colour)},
         {{"TEXCOORD0", noise_uv}}, {{"KILLED", {1, 0, 0, 0}, 0x1}}, {"BaseMap", "NoiseMap"}},
        {"lit() per pixel", kLitPixel, "ps_2_0", {vec("LightColor", lc), flt("Power", 30)},
         {{"TEXCOORD0", uv}, {"TEXCOORD1", ln}, {"TEXCOORD2", ll}, {"TEXCOORD3", lh}}, {{"COLOR0", litc}},
         {"DiffuseMap"}},
    });
}

TEST(EnginePixel, ProceduralGrid) {
    V line = {1, 1, 0.2f, 1}, fill = {0.3f, 0.35f, 0.4f, 1};
    // Builds a whole case from a world position, so the expected colour and the constants come
    // from the same numbers.
    auto grid = [&](V wp) {
        float size = 2.5f, on = 0;
        for (int k : {0, 2}) {
            // fmod keeps the sign of its first argument, hence fabs. Position -3.7 with size 2.5
            // leaves -1.2, which becomes 0.48 of a cell.
            float f = std::fabs(std::fmod(wp[k], size)) / size;
            // A line covers 5 percent at either end of a cell. At (4.9, -0.1) the fractions are
            // 0.96 and 0.04, so on reaches 2 and must be clamped before it is used as a blend
            // factor.
            on += (f >= 0.95f) + (0.05f >= f);
        }
        // floor rather than truncation keeps the cells alternating across zero. Position (-6.3,
        // -8.9) falls in cell (-3, -4).
        int cx = int(std::floor(wp[0] / size)), cz = int(std::floor(wp[2] / size));
        // An odd negative sum leaves -1, as with -7 % 2, so the test is against 0 and not against
        // 1.
        float checker = (cx + cz) % 2 == 0 ? 1.0f : 0.8f;
        Case k{"grid", kGrid, "ps_2_0", {flt("GridSize", size), vec("LineColor", line), vec("FillColor", fill)},
               {{"TEXCOORD1", wp}}, {{"COLOR0", lerp(fill * checker, line, sat(on))}}};
        return k;
    };
    run_cases({grid({3.7f, 0, 1.1f, 0}), grid({-3.7f, 0, 1.1f, 0}), grid({-6.3f, 0, -8.9f, 0}),
               grid({4.9f, 0, -0.1f, 0}), grid({-1.2f, 0, 7.45f, 0})});
}

// ---------------------------------------------------------------------------------------
// Water, a G-buffer, filtered shadows, lights in a struct array, and a bumped reflection.

TEST(EnginePixel, WaterGBufferShadowsAndLightArrays) {
    V uv0 = {0.3f, 0.6f, 0, 0}, uv1 = {0.7f, 0.2f, 0, 0}, screen = {0.8f, 0.4f, 0.5f, 1.6f}, view = {0.2f, 0.9f, 0.3f, 0};
    V water = {0.1f, 0.3f, 0.35f, 1};
    // The two unpacked wave normals are added and the sum normalised, which averages their
    // directions without halving first.
    V n = norm3(unpack(tex(0, uv0[0], uv0[1])) + unpack(tex(1, uv1[0], uv1[1])));
    V proj = screen;
    // The offset is multiplied by w because the divide comes afterwards: the shift on screen is
    // then exactly 0.05 times the normal, whatever w is.
    proj[0] += n[0] * 0.05f * screen[3];
    proj[1] += n[1] * 0.05f * screen[3];
    V pc = xyz(proj / proj[3]);
    pc[2] = 0;
    float fres = std::pow(1 - sat(dot3(norm3(view), n)), 4.0f);
    // Sampler 3 is the refraction, tinted by the water colour; sampler 2 is the reflection, which
    // takes over at grazing angles.
    V water_out = lerp(texel(3, pc) * water, texel(2, pc), fres);

    // The G-buffer case writes three targets: albedo with the specular intensity in alpha, the
    // normal packed into 0 to 1, and the depth 3 / 8 = 0.375 copied to four channels.
    V gn = {0.3f, -0.5f, 0.7f, 0}, gnn = norm3(gn);
    V albedo = tex(0, uv0[0], uv0[1]);

    V size = {64, 32, 0, 0};
    auto shadow = [&](V sp, V colour) {
        V p = xyz(sp) / sp[3];
        // Splits the position into a whole texel and a fraction. For the first call p is (0.4,
        // 0.24), so tx = 25.6 and ty = 7.68, with fractions 0.6 and 0.68.
        float tx = p[0] * size[0], ty = p[1] * size[1], fx = tx - std::floor(tx), fy = ty - std::floor(ty);
        float bx = (tx - fx) / size[0], by = (ty - fy) / size[1];
        // Each tap is compared before blending. Blending the stored depths first and comparing
        // once would give a hard edge instead of a soft one.
        auto lit = [&](float u, float v) { return tex(0, u, v)[0] + 0.01f < p[2] ? 0.0f : 1.0f; };
        float s00 = lit(bx, by), s10 = lit(bx + 1 / size[0], by), s01 = lit(bx, by + 1 / size[1]),
              s11 = lit(bx + 1 / size[0], by + 1 / size[1]);
        float l = lerpf(lerpf(s00, s10, fx), lerpf(s01, s11, fx), fy);
        Case c{"bilinear shadow taps", kShadowBilinear, "ps_2_0", {vec("ShadowMapSize", size), flt("Bias", 0.01f)},
               {{"TEXCOORD0", sp}, {"COLOR0", colour}}, {{"COLOR0", colour * (0.25f + 0.75f * l)}}, {"ShadowMap"}};
        return c;
    };

    V lp[2] = {{1, 2, 0.5f, 0}, {-1, 0.5f, 1, 0}}, lc[2] = {{1, 0.8f, 0.5f, 1}, {0.3f, 0.4f, 1, 1}};
    float range[2] = {4, 2.5f};
    V wp = {0.2f, 0.4f, 0.1f, 0}, pn = {0.1f, 0.8f, 0.3f, 0};
    V total{};
    for (int i = 0; i < 2; ++i) {
        V l = lp[i] - wp;
        // The falloff is linear in distance and reaches zero at the light's range. The lights are
        // about 1.83 and 1.50 away, giving factors near 0.54 and 0.40.
        float att = sat(1 - len3(l) / range[i]);
        total = total + xyz(lc[i]) * (sat(dot3(norm3(pn), norm3(l))) * att);
    }
    V pa = tex(0, uv0[0], uv0[1]);
    V lights_out = xyz(pa * total, pa[3]);
    // Members of the struct array are set one by one under their full names, index included.
    std::vector<Set> light_sets = {vec("Lights[0].Position", lp[0]), flt("Lights[0].Range", range[0]),
                                   vec("Lights[0].Color", lc[0]), vec("Lights[1].Position", lp[1]),
                                   flt("Lights[1].Range", range[1]), vec("Lights[1].Color", lc[1])};

    V bv = {0.3f, 0.4f, 0.85f, 0}, bvn = norm3(bv);
    // The height shifts the coordinates first, and the normal is then read at the shifted place,
    // so the order of these two lookups matters.
    float hgt = tex(0, uv0[0], uv0[1])[0] * 0.05f;
    V bn = norm3(unpack(tex(1, uv0[0] + hgt * bvn[0], uv0[1] + hgt * bvn[1])));
    V bumped = texel(2, reflect3(-bvn, bn));

    run_cases({
        {"water with projected reflection and refraction", kWaterPixel, "ps_2_0",
         {vec("WaterColor", water), flt("Distortion", 0.05f)},
         {{"TEXCOORD0", uv0}, {"TEXCOORD1", uv1}, {"TEXCOORD2", screen}, {"TEXCOORD3", view}}, {{"COLOR0", water_out}},
         {"WaveMap0", "WaveMap1", "ReflectionMap", "RefractionMap"}},
        {"G-buffer", kGBuffer, "ps_2_0", {flt("SpecularIntensity", 0.4f)},
         {{"TEXCOORD0", uv0}, {"TEXCOORD1", gn}, {"TEXCOORD2", {3, 8, 0, 0}}},
         {{"COLOR0", xyz(albedo, 0.4f)}, {"COLOR1", xyz(gnn * 0.5f + V{0.5f, 0.5f, 0.5f, 0}, 1)},
          {"COLOR2", {0.375f, 0.375f, 0.375f, 0.375f}}},
         {"AlbedoMap"}},
        shadow({0.5f, 0.3f, 0.4f, 1.25f}, {1, 0.9f, 0.8f, 1}),
        shadow({0.9f, 0.7f, 0.9f, 1.1f}, {0.5f, 0.6f, 0.7f, 0.8f}),
        {"point lights in a struct array", kPixelLights, "ps_2_0", light_sets,
         {{"TEXCOORD0", uv0}, {"TEXCOORD1", wp}, {"TEXCOORD2", pn}}, {{"COLOR0", lights_out}}, {"DiffuseMap"}},
        {"bumped reflection", kBumpedReflection, "ps_2_0", {flt("HeightScale", 0.05f)},
         {{"TEXCOORD0", uv0}, {"TEXCOORD1", bv}}, {{"COLOR0", bumped}}, {"HeightMap", "NormalMap", "EnvMap"}},
    });
}

// ---------------------------------------------------------------------------------------
// Colour helpers engines share between their vertex and pixel shaders: swizzled swaps and
// compound writes, comparisons made masks, any/all, integer rounding of negatives.

V grade(V c, V params) {
    // Red and blue change places here, so the bright test, the rounding and the result below work
    // on the swapped order.
    V g = {c[2], c[1], c[0], c[3]};
    // g[3] still holds the input alpha at this point; it must be used before the last step
    // overwrites it.
    for (int i = 0; i < 3; ++i) g[i] *= g[3] * params[0];
    bool any_bright = false, all_dark = true;
    for (int i = 0; i < 3; ++i) {
        bool bright = g[i] > params[1];
        any_bright = any_bright || bright;
        // Just the bright channels are rounded down to steps. With params {1.5, 0.6, -7.5, 4}, the
        // colour {0.9, 0.4, 0.7, 0.8} scales to 0.84, 0.48, 1.08 and ends as 0.75, 0.48, 1.
        if (bright) g[i] = std::floor(g[i] * params[3]) / params[3];
    }
    for (int i = 0; i < 3; ++i) all_dark = all_dark && g[i] < 0.1f;
    int shift = int(params[2]);
    // A bright channel takes precedence over darkness. Otherwise the integer path truncates twice:
    // 5.9 becomes 5, and 5 / 2 becomes 2.
    g[3] = any_bright ? std::fmax(std::fmax(g[0], g[1]), g[2]) : all_dark ? -1.0f : float(shift / 2);
    return g;
}

TEST(EnginePixel, ColourHelpersInBothProfiles) {
    std::vector<Case> cases;
    // With both colours, the first set reaches the bright branch, the second the integer branch
    // and the third the dark branch.
    for (V params : {V{1.5f, 0.6f, -7.5f, 4}, V{0.5f, 0.6f, 5.9f, 3}, V{0.1f, 0.6f, -3, 3}})
        for (V c : {V{0.9f, 0.4f, 0.7f, 0.8f}, V{0.2f, 0.5f, 0.1f, 1}}) {
            for (const char* profile : {"ps_2_0", "vs_2_0"}) {
                Case k{"colour helpers", kColourHelpers, profile, {vec("Params", params)}, {{"COLOR0", c}},
                       {{"COLOR0", grade(c, params)}}};
                // One source holds both entry points, and the first letter of the profile picks
                // the matching one.
                k.entry = profile[0] == 'p' ? "ps_main" : "vs_main";
                cases.push_back(k);
            }
        }
    run_cases(cases);
}

TEST(EnginePixel, SteepParallaxLeavesItsLoopAtTheFirstHit) {
    auto expect = [](V uv, V view, float depth) {
        V v = norm3(view);
        // The full shift is split into six steps. This view gives about 0.053 in u and 0.042 in v
        // per step, while the layer drops from 1 by a sixth each time.
        float dx = v[0] * depth / 6, dy = v[1] * depth / 6, layer = 1;
        V hit = uv;
        for (int i = 0; i < 6; ++i) {
            V at = {uv[0] - dx * i, uv[1] - dy * i, 0, 0};
            // hit is stored before the test, so it is the step that broke the loop, or the sixth
            // step if none did.
            hit = at;
            if (tex(0, at[0], at[1])[1] > layer) break;
            layer -= 1.0f / 6;
        }
        return tex(1, hit[0], hit[1]);
    };
    std::vector<Case> cases;
    for (V uv : {V{0.9f, 0.9f, 0, 0}, V{0.5f, 0.7f, 0, 0}, V{0.2f, 0.3f, 0, 0}})
        cases.push_back({"steep parallax", kSteepParallax, "ps_2_0", {flt("Depth", 0.6f)},
                         {{"TEXCOORD0", uv}, {"TEXCOORD1", {0.5f, 0.4f, 0.7f, 0}}},
                         {{"COLOR0", expect(uv, {0.5f, 0.4f, 0.7f, 0}, 0.6f)}}, {"HeightMap", "DiffuseMap"}});
    run_cases(cases);
}

TEST(EnginePixel, SpriteSheet) {
    auto sprite = [](float time, V uv, V tint) {
        // Twelve frames a second over eight frames: at time 1.9 this is 2.85 cycles, so two are
        // complete and 0.85 * 8 = 6.8 selects frame 6.
        float cycles = time * 12 / 8, whole = std::trunc(cycles), part = cycles - whole;
        float frame = std::floor(part * 8);
        // The sheet has four columns and two rows, so frame 6 is column 2, row 1.
        float cx = std::fmod(frame, 4.0f), cy = std::trunc(frame / 4);
        float s = std::sin(1.7f * time), c = std::cos(1.7f * time);
        float lx = uv[0] - 0.5f, ly = uv[1] - 0.5f;
        float tx = lx * c + ly * s + 0.5f, ty = lx * -s + ly * c + 0.5f;
        // The rotated coordinates are clamped before the cell offset is added; otherwise a turned
        // corner would read the neighbouring frame.
        V t = tex(0, (cx + sat(tx)) / 4, (cy + sat(ty)) / 2);
        // Brightness in alpha halves with each complete cycle, and the tint's alpha is rounded to
        // quarters. At time 1.9, alpha 0.4 becomes 0.5 and the fade is 0.25 * 0.5 = 0.125.
        float fade = std::exp2(-whole) * std::round(tint[3] * 4) / 4;
        Case k{"sprite sheet", kSpriteSheet, "ps_2_0",
               {flt("Time", time), flt("FramesPerSecond", 12), vec("Grid", {4, 2, 0, 0}), flt("Spin", 1.7f)},
               {{"TEXCOORD0", uv}, {"COLOR0", tint}}, {{"COLOR0", t * xyz(tint, fade)}}, {"Sheet"}};
        return k;
    };
    run_cases({sprite(0.3f, {0.2f, 0.7f, 0, 0}, {1, 0.8f, 0.6f, 0.9f}),
               sprite(1.9f, {0.9f, 0.1f, 0, 0}, {0.5f, 1, 1, 0.4f}),
               sprite(2.6f, {0.5f, 0.5f, 0, 0}, {1, 1, 1, 0.1f})});
}

}  // namespace
