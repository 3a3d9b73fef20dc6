// Vertex shaders as engines and tutorials write them — transforms, skinning, lighting loops,
// fog, particles, water, terrain, shadows, morphing — each compiled for vs_2_0, its uniforms
// set through the constant table as a program would, run, and compared with the same
// formulas worked out here.
#include "engine_util.h"

namespace {

using namespace engine_test;

const V kPos = {0.3f, -0.8f, 1.2f, 1};
const V kPos2 = {-1.1f, 0.45f, -0.6f, 1};
const V kNormal = norm3({0.2f, 0.9f, -0.4f, 0});
const V kNormal2 = norm3({-0.7f, 0.1f, 0.7f, 0});
const V kTex = {0.25f, 0.75f, 0, 0};

// ---------------------------------------------------------------------------------------
// Transforms: both orders of mul, registers bound by hand, packing by keyword and pragma.

const char* const kBasicLit = R"(
float4x4 WorldViewProj : register(c0);
float4x4 World         : register(c4);
float3   LightDir;
float4   LightColor;
float4   Ambient;

struct VS_INPUT
{
    float4 Position : POSITION;
    float3 Normal   : NORMAL;
    float2 Tex      : TEXCOORD0;
};

struct VS_OUTPUT
{
    float4 Position : POSITION;
    float4 Diffuse  : COLOR0;
    float2 Tex      : TEXCOORD0;
};

VS_OUTPUT main(VS_INPUT In)
{
    VS_OUTPUT Out;
    Out.Position = mul(In.Position, WorldViewProj);
    float3 normal = normalize(mul(In.Normal, (float3x3)World));
    Out.Diffuse = Ambient + LightColor * max(0, dot(normal, -LightDir));
    Out.Tex = In.Tex;
    return Out;
}
)";

V basic_lit(V n, V light, V colour, V ambient) {
    V wn = norm3(mul3(n, world_matrix()));
    return ambient + colour * std::fmax(0.0f, dot3(wn, -light));
}

// The matrix on the left, as code ported from GL writes it; the program sets the transpose.
const char* const kColumnVectors = R"(
float4x4 ModelViewProjection;
float4x4 Model;
float4x4 TexMatrix;

void main(float4 vertex : POSITION, float3 normal : NORMAL, float4 uv : TEXCOORD0,
          out float4 position : POSITION, out float3 worldNormal : TEXCOORD1, out float4 texcoord : TEXCOORD0)
{
    position = mul(ModelViewProjection, vertex);
    worldNormal = mul((float3x3)Model, normal);
    texcoord = mul(TexMatrix, float4(uv.xy, 1, 1));
}
)";

const char* const kRowMajor = R"(
row_major float4x4 WorldViewProj;
row_major float4x3 World;
float4 main(float4 pos : POSITION, float3 n : NORMAL, out float3 wpos : TEXCOORD0, out float3 wn : TEXCOORD1) : POSITION
{
    wpos = mul(pos, World);
    wn = mul(n, (float3x3)World);
    return mul(pos, WorldViewProj);
}
)";

const char* const kPackPragma = R"(
#pragma pack_matrix(row_major)
float4x4 WorldViewProj;
float3x4 WorldT;                // the transpose of a 4x3, as some exporters keep it
#pragma pack_matrix(column_major)
float4x4 Texture0;
float4 main(float4 pos : POSITION, float2 t : TEXCOORD0, out float3 wpos : TEXCOORD1, out float2 ot : TEXCOORD0) : POSITION
{
    wpos = mul(WorldT, pos);
    ot = mul(float4(t, 0, 1), Texture0).xy;
    return mul(pos, WorldViewProj);
}
)";

M tex_matrix() { return {0.5f, 0.1f, 0, 0, -0.2f, 0.75f, 0, 0, 0, 0, 1, 0, 0.125f, 0.3f, 0, 1}; }

TEST(EngineVertex, Transforms) {
    M wvp = mul(world_matrix(), view_proj_matrix()), w = world_matrix();
    V light = norm3({0.3f, -1, 0.2f, 0}), colour = {0.9f, 0.8f, 0.6f, 1}, ambient = {0.1f, 0.12f, 0.15f, 0.5f};
    std::vector<Set> lit = {mat("WorldViewProj", wvp), mat("World", w), vec("LightDir", light),
                            vec("LightColor", colour), vec("Ambient", ambient)};
    V t4 = {kTex[0], kTex[1], 1, 1};
    M wt = transpose(w);
    // mul(M, n) with the 3x3 of M: the rows of M against n.
    V n_left = {dot3(kNormal, {w[0], w[1], w[2], 0}), dot3(kNormal, {w[4], w[5], w[6], 0}),
                dot3(kNormal, {w[8], w[9], w[10], 0}), 0};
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

const char* const kSkin4x3 = R"(
float4x3 Bones[26];
float4x4 ViewProj;
float3 LightDir;

struct VS_IN
{
    float4 Pos     : POSITION;
    float4 Weights : BLENDWEIGHT;
    float4 Indices : BLENDINDICES;
    float3 Normal  : NORMAL;
    float2 Tex     : TEXCOORD0;
};

struct VS_OUT
{
    float4 Pos    : POSITION;
    float4 Color  : COLOR0;
    float2 Tex    : TEXCOORD0;
    float3 Normal : TEXCOORD1;
};

VS_OUT main(VS_IN i)
{
    VS_OUT o;
    int4 idx = D3DCOLORtoUBYTE4(i.Indices);
    float3 p = 0;
    float3 n = 0;
    float last = 1;
    for (int k = 0; k < 3; k++)
    {
        p += mul(i.Pos, Bones[idx[k]]) * i.Weights[k];
        n += mul(i.Normal, (float3x3)Bones[idx[k]]) * i.Weights[k];
        last -= i.Weights[k];
    }
    p += mul(i.Pos, Bones[idx[3]]) * last;
    n += mul(i.Normal, (float3x3)Bones[idx[3]]) * last;
    n = normalize(n);
    o.Pos = mul(float4(p, 1), ViewProj);
    o.Color = saturate(dot(n, -LightDir)).xxxx;
    o.Tex = i.Tex;
    o.Normal = n;
    return o;
}
)";

// Two bones of a 4x4 palette, the indices declared as floats and scaled by hand.
const char* const kSkin4x4 = R"(
#define MAX_BONES 20
float4x4 Bones[MAX_BONES];
float4x4 ViewProj;

void main(float4 pos : POSITION, float2 weights : BLENDWEIGHT, float4 indices : BLENDINDICES,
          float3 normal : NORMAL, out float4 oPos : POSITION, out float3 oNormal : TEXCOORD0)
{
    float4 bi = indices * 255.001953;
    float4x4 skin = Bones[bi.x] * weights.x + Bones[bi.y] * weights.y;
    float4 wp = mul(pos, skin);
    oNormal = normalize(mul(normal, (float3x3)skin));
    oPos = mul(wp, ViewProj);
}
)";

// The palette as rows of float4, three a bone, as older engines upload it with SetVectorArray.
const char* const kSkinRows = R"(
float4 Palette[60];
float4x4 ViewProj;
void main(float4 pos : POSITION, float4 indices : BLENDINDICES, float2 weights : BLENDWEIGHT,
          float4 extra : TEXCOORD1, out float4 oPos : POSITION, out float4 oT : TEXCOORD0)
{
    int4 bi = D3DCOLORtoUBYTE4(indices) * 3;
    float3 p = 0;
    for (int k = 0; k < 2; k++)
    {
        int b = bi[k];
        p += float3(dot(pos, Palette[b]), dot(pos, Palette[b + 1]), dot(pos, Palette[b + 2])) * weights[k];
    }
    oPos = mul(float4(p, 1), ViewProj);
    oT = Palette[extra.x + 1];  // a float index, made whole after the sum
}
)";

std::vector<M> palette(int count) {
    std::vector<M> bones;
    for (int i = 0; i < count; ++i)
        bones.push_back(mul(mul(rotation_y(0.3f * i - 1), rotation_x(0.1f * i)),
                            translation(0.1f * i, -0.05f * i, 0.2f - 0.02f * i)));
    return bones;
}

TEST(EngineVertex, Skinning) {
    std::vector<M> bones = palette(26);
    M vp = view_proj_matrix();
    V light = norm3({-0.4f, -1, 0.3f, 0});
    // D3DCOLOR bytes b, g, r, a = 1, 5, 2, 7 reach the shader as (r, g, b, a) / 255.
    V indices = {2 / 255.0f, 5 / 255.0f, 1 / 255.0f, 7 / 255.0f};
    int idx[4] = {1, 5, 2, 7};
    V weights = {0.5f, 0.25f, 0.15f, 0};
    float w[4] = {weights[0], weights[1], weights[2], 1 - weights[0] - weights[1] - weights[2]};
    V p{}, n{};
    for (int k = 0; k < 4; ++k) {
        p = p + xyz(mul(kPos, bones[idx[k]])) * w[k];
        n = n + mul3(kNormal, bones[idx[k]]) * w[k];
    }
    n = norm3(n);
    float d = sat(dot3(n, -light));

    std::vector<M> bones20 = palette(20);
    V indices2 = {12 / 255.0f, 3 / 255.0f, 0, 0};
    V weights2 = {0.7f, 0.3f, 0, 0};
    M skin{};
    for (int k = 0; k < 16; ++k) skin[k] = bones20[12][k] * 0.7f + bones20[3][k] * 0.3f;
    V wp2 = mul(kPos2, skin);

    std::vector<float> rows;
    for (int i = 0; i < 240; ++i) rows.push_back(std::sin(0.37f * i) + 0.01f * i);
    auto row = [&](int r) { return V{rows[r * 4], rows[r * 4 + 1], rows[r * 4 + 2], rows[r * 4 + 3]}; };
    auto rows_case = [&](float extra) {
        V p{};
        int bone[2] = {7, 2};  // bytes b, g
        float wt[2] = {0.6f, 0.4f};
        for (int k = 0; k < 2; ++k) {
            int b = bone[k] * 3;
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
    Case c{"4x3 palette", kSkin4x3, "vs_2_0", {}, {}, {}};
    ID3DXConstantTable* table = nullptr;
    std::string errors;
    ID3DXBuffer* code = compile(c, nullptr, &table, &errors);
    ASSERT_TRUE(code != nullptr) << errors;
    std::string listing, why;
    sm2::disassemble(static_cast<const uint32_t*>(code->GetBufferPointer()), code->GetBufferSize(), &listing, &why);
    auto count = [&](const char* what) {
        size_t n = 0;
        for (size_t at = listing.find(what); at != std::string::npos; at = listing.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("mova"), 4u) << listing;
    EXPECT_EQ(count("[a0.x]"), 12u) << listing;
    table->Release();
    code->Release();
}

// ---------------------------------------------------------------------------------------
// Per-vertex lighting: loops over lights with constant bounds, attenuation, spots, lit().

const char* const kPointLights = R"(
#define NUM_LIGHTS 3
float4x4 WorldViewProj;
float4x4 World;
float3 LightPos[NUM_LIGHTS];
float4 LightColor[NUM_LIGHTS];
float3 LightAtten[NUM_LIGHTS];  // constant, linear, quadratic
float4 MaterialDiffuse;
float4 MaterialAmbient;

struct VS_OUTPUT { float4 Pos : POSITION; float4 Diffuse : COLOR0; };

VS_OUTPUT main(float4 Pos : POSITION, float3 Normal : NORMAL)
{
    VS_OUTPUT Out = (VS_OUTPUT)0;
    float3 wp = mul(Pos, World).xyz;
    float3 n = normalize(mul(Normal, (float3x3)World));
    float4 c = 0;
    for (int i = 0; i < NUM_LIGHTS; i++)
    {
        float3 L = LightPos[i] - wp;
        float d = length(L);
        L /= d;
        float att = 1.0 / (LightAtten[i].x + LightAtten[i].y * d + LightAtten[i].z * d * d);
        c += LightColor[i] * (max(dot(n, L), 0) * att);
    }
    Out.Diffuse = saturate(MaterialAmbient + c * MaterialDiffuse);
    Out.Pos = mul(Pos, WorldViewProj);
    return Out;
}
)";

const char* const kSpotSpecular = R"(
float4x4 WorldViewProj;
float4x4 World;
float3 EyePos;
struct SpotLight
{
    float3 Position;
    float3 Direction;
    float  CosInner;
    float  CosOuter;
    float4 Color;
};
SpotLight Spot;
float SpecularPower = 16;

struct VS_OUT
{
    float4 Pos      : POSITION;
    float4 Diffuse  : COLOR0;
    float4 Specular : COLOR1;
};

VS_OUT main(float4 Pos : POSITION, float3 Normal : NORMAL)
{
    VS_OUT o;
    float3 wp = mul(Pos, World).xyz;
    float3 n = normalize(mul(Normal, (float3x3)World));
    float3 L = normalize(Spot.Position - wp);
    float3 V = normalize(EyePos - wp);
    float3 H = normalize(L + V);
    float cone = smoothstep(Spot.CosOuter, Spot.CosInner, dot(-L, Spot.Direction));
    float4 l = lit(dot(n, L), dot(n, H), SpecularPower);
    o.Diffuse = Spot.Color * l.y * cone;
    o.Specular = Spot.Color * l.z * cone;
    o.Pos = mul(Pos, WorldViewProj);
    return o;
}
)";

struct Spot {
    V pos, dir;
    float cos_inner, cos_outer;
    V colour;
};

void spot_expect(const Spot& s, V eye, V p, V normal, float power, V* diffuse, V* specular) {
    M w = world_matrix();
    V wp = xyz(mul(p, w));
    V n = norm3(mul3(normal, w));
    V l = norm3(s.pos - wp), v = norm3(eye - wp), h = norm3(l + v);
    float cone = smooth(s.cos_outer, s.cos_inner, dot3(-l, s.dir));
    float nl = dot3(n, l), nh = dot3(n, h);
    float d = std::fmax(nl, 0.0f);
    float sp = (nl < 0 || nh < 0) ? 0 : std::pow(nh, power);
    *diffuse = s.colour * (d * cone);
    *specular = s.colour * (sp * cone);
}

TEST(EngineVertex, Lighting) {
    M wvp = mul(world_matrix(), view_proj_matrix()), w = world_matrix();
    // float3 arrays take a register per element: the program sets them as vectors.
    std::vector<float> pos = {2, 3, 1, 0, -1, 0.5f, 4, 0, 0.5f, -2, 3, 0};
    std::vector<float> col = {1, 0.5f, 0.25f, 1, 0.2f, 0.9f, 0.4f, 1, 0.6f, 0.6f, 1, 0.5f};
    std::vector<float> att = {1, 0.1f, 0.01f, 0, 0.5f, 0.2f, 0, 0, 1, 0, 0.05f, 0};
    V diffuse = {0.8f, 0.7f, 0.9f, 1}, ambient = {0.05f, 0.1f, 0.05f, 0};
    auto point_expect = [&](V p, V normal) {
        V wp = xyz(mul(p, w)), n = norm3(mul3(normal, w)), c{};
        for (int i = 0; i < 3; ++i) {
            V l = V{pos[i * 4], pos[i * 4 + 1], pos[i * 4 + 2], 0} - wp;
            float d = len3(l);
            l = l / d;
            float a = 1 / (att[i * 4] + att[i * 4 + 1] * d + att[i * 4 + 2] * d * d);
            c = c + V{col[i * 4], col[i * 4 + 1], col[i * 4 + 2], col[i * 4 + 3]} * (std::fmax(dot3(n, l), 0.0f) * a);
        }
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

const char* const kFog = R"(
float4x4 WorldViewProj;
float4x4 WorldView;
float FogStart;
float FogEnd;
float FogDensity;
float4 FogColor;

struct VS_OUT { float4 Pos : POSITION; float Fog : FOG; float4 Color : COLOR0; };

float EyeDistance(float4 pos) { return length(mul(pos, WorldView).xyz); }

VS_OUT vs_linear(float4 pos : POSITION, float4 color : COLOR0)
{
    VS_OUT o;
    o.Pos = mul(pos, WorldViewProj);
    o.Fog = saturate((FogEnd - EyeDistance(pos)) / (FogEnd - FogStart));
    o.Color = color;
    return o;
}

VS_OUT vs_exp(float4 pos : POSITION, float4 color : COLOR0)
{
    VS_OUT o;
    o.Pos = mul(pos, WorldViewProj);
    o.Fog = exp(-EyeDistance(pos) * FogDensity);
    o.Color = color;
    return o;
}

VS_OUT vs_exp2(float4 pos : POSITION, float4 color : COLOR0)
{
    VS_OUT o;
    o.Pos = mul(pos, WorldViewProj);
    float d = EyeDistance(pos) * FogDensity;
    o.Fog = 1 / exp(d * d);
    o.Color = color;
    return o;
}

VS_OUT vs_colour(float4 pos : POSITION, float4 color : COLOR0)
{
    VS_OUT o;
    o.Pos = mul(pos, WorldViewProj);
    float4 eye = mul(pos, WorldView);
    float f = saturate((FogEnd - eye.z) / (FogEnd - FogStart));
    o.Color = lerp(FogColor, color, f);
    o.Fog = 1;
    return o;
}
)";

TEST(EngineVertex, Fog) {
    M w = world_matrix();
    M view = mul(translation(-0.25f, 0.4f, 6.0f), rotation_x(0.15f));
    M wv = mul(w, view), wvp = mul(w, view_proj_matrix());
    V fog_colour = {0.5f, 0.6f, 0.7f, 1}, colour = {0.9f, 0.2f, 0.3f, 0.8f};
    std::vector<Set> sets = {mat("WorldViewProj", wvp), mat("WorldView", wv), flt("FogStart", 2),
                             flt("FogEnd", 14), flt("FogDensity", 0.15f), vec("FogColor", fog_colour)};
    std::vector<Io> in = {{"POSITION", kPos}, {"COLOR0", colour}};
    float d = len3(mul(kPos, wv));
    float f = sat((14 - mul(kPos, wv)[2]) / 12);
    auto c = [&](const char* name, const char* entry, float fog, V col) {
        Case k{name, kFog, "vs_2_0", sets, in, {{"POSITION", mul(kPos, wvp)}, {"FOG", {fog, 0, 0, 0}, 0x1}, {"COLOR0", col}}};
        k.entry = entry;
        return k;
    };
    run_cases({
        c("linear", "vs_linear", sat((14 - d) / 12), colour),
        c("exp", "vs_exp", std::exp(-d * 0.15f), colour),
        c("exp2", "vs_exp2", 1 / std::exp((d * 0.15f) * (d * 0.15f)), colour),
        c("into the colour", "vs_colour", 1, lerp(fog_colour, colour, f)),
    });
}

// ---------------------------------------------------------------------------------------
// Effects of the vertex stage: particles, water, terrain, shadows, reflections, morphing.

const char* const kBillboard = R"(
float4x4 ViewProj;
float3 CameraRight;
float3 CameraUp;
float PointScale;
float Time;

struct PARTICLE_IN
{
    float3 Center : POSITION;
    float2 Corner : TEXCOORD0;
    float  Size   : PSIZE;
    float4 Color  : COLOR0;
    float3 Velocity : NORMAL;
};

struct PARTICLE_OUT
{
    float4 Pos   : POSITION;
    float2 Tex   : TEXCOORD0;
    float4 Color : COLOR0;
    float  Size  : PSIZE;
};

PARTICLE_OUT main(PARTICLE_IN p)
{
    PARTICLE_OUT o;
    float3 center = p.Center + p.Velocity * Time;
    float3 wp = center + (p.Corner.x * CameraRight + p.Corner.y * CameraUp) * p.Size;
    o.Pos = mul(float4(wp, 1), ViewProj);
    o.Tex = p.Corner * 0.5 + 0.5;
    o.Color = p.Color * float4(1, 1, 1, saturate(1 - Time * 0.25));
    o.Size = p.Size * PointScale / o.Pos.w;
    return o;
}
)";

const char* const kWater = R"(
static const int NUM_WAVES = 3;
float4 Waves[NUM_WAVES];   // direction xy, frequency, amplitude
float Speed[NUM_WAVES];
float Time;
float4x4 WorldViewProj;
float3 EyePos;

struct VS_OUT
{
    float4 Pos    : POSITION;
    float3 Normal : TEXCOORD0;
    float3 View   : TEXCOORD1;
    float2 Ripple : TEXCOORD2;
};

VS_OUT main(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    VS_OUT o;
    float h = 0;
    float2 slope = 0;
    for (int i = 0; i < NUM_WAVES; i++)
    {
        float phase = dot(Waves[i].xy, pos.xz) * Waves[i].z + Time * Speed[i];
        float s, c;
        sincos(phase, s, c);
        h += Waves[i].w * s;
        slope += Waves[i].w * Waves[i].z * c * Waves[i].xy;
    }
    float4 p = float4(pos.x, pos.y + h, pos.z, 1);
    o.Pos = mul(p, WorldViewProj);
    o.Normal = normalize(float3(-slope.x, 1, -slope.y));
    o.View = EyePos - p.xyz;
    o.Ripple = uv * 4 + Time * float2(0.02, 0.05);
    return o;
}
)";

const char* const kTerrain = R"(
float4x4 WorldViewProj;
float4 Heights;  // where the sand, grass, rock and snow layers are strongest
float BlendRange;
float TexScale;

void main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0,
          out float4 oPos : POSITION, out float4 oWeights : TEXCOORD1, out float2 oUV : TEXCOORD0)
{
    oPos = mul(pos, WorldViewProj);
    float4 w = saturate(1 - abs(pos.y - Heights) / BlendRange);
    w.z += saturate(1 - normal.y) * 2;  // steep slopes show rock
    oWeights = w / dot(w, 1);
    oUV = uv * TexScale;
}
)";

const char* const kShadowProject = R"(
float4x4 World;
float4x4 ViewProj;
float4x4 LightViewProj;
static const float4x4 TexScaleBias = { 0.5, 0, 0, 0,  0, -0.5, 0, 0,  0, 0, 1, 0,  0.5, 0.5, 0, 1 };

struct VS_OUT
{
    float4 Pos       : POSITION;
    float4 ShadowTex : TEXCOORD0;
    float  Depth     : TEXCOORD1;
};

VS_OUT main(float4 pos : POSITION)
{
    VS_OUT o;
    float4 wp = mul(pos, World);
    o.Pos = mul(wp, ViewProj);
    float4 lp = mul(wp, LightViewProj);
    o.ShadowTex = mul(lp, TexScaleBias);
    o.Depth = lp.z / lp.w;
    return o;
}
)";

const char* const kEnvReflect = R"(
float4x4 WorldViewProj;
float4x4 World;
float3 EyePos;
float RefractIndex = 0.66;

struct VS_OUT
{
    float4 Pos     : POSITION;
    float3 Reflect : TEXCOORD0;
    float3 Refract : TEXCOORD1;
    float  Fresnel : TEXCOORD2;
};

VS_OUT main(float4 pos : POSITION, float3 normal : NORMAL)
{
    VS_OUT o;
    float3 wp = mul(pos, World).xyz;
    float3 n = normalize(mul(normal, (float3x3)World));
    float3 i = normalize(wp - EyePos);
    o.Reflect = reflect(i, n);
    o.Refract = refract(i, n, RefractIndex);
    o.Fresnel = 0.1 + 0.9 * pow(1 + dot(i, n), 5);
    o.Pos = mul(pos, WorldViewProj);
    return o;
}
)";

const char* const kMorph = R"(
float4x4 WorldViewProj;
float MorphWeight;
float3 LightDir;

void main(float4 pos0 : POSITION0, float4 pos1 : POSITION1, float3 n0 : NORMAL0, float3 n1 : NORMAL1,
          out float4 oPos : POSITION, out float4 oColor : COLOR0)
{
    float4 p = lerp(pos0, pos1, MorphWeight);
    float3 n = normalize(lerp(n0, n1, MorphWeight));
    oPos = mul(p, WorldViewProj);
    oColor = float4(saturate(dot(n, -LightDir)).xxx, 1);
}
)";

TEST(EngineVertex, Effects) {
    M vp = view_proj_matrix(), w = world_matrix(), wvp = mul(w, vp);
    V right = {0.8f, 0, 0.6f, 0}, up = {0, 1, 0, 0}, velocity = {0.2f, 1.5f, -0.1f, 0};
    V center = {1, 2, 3, 1}, corner = {-1, 1, 0, 0}, colour = {1, 0.5f, 0.2f, 0.9f};
    float size = 0.75f, time = 1.4f, scale = 64;
    V c = xyz(center) + velocity * time;
    V bp = mul(xyz(c + (right * corner[0] + up * corner[1]) * size, 1), vp);

    std::vector<float> waves = {1, 0, 0.8f, 0.2f, 0.6f, 0.8f, 1.7f, 0.1f, -0.3f, 0.95f, 3.1f, 0.05f};
    std::vector<float> speed = {1, 2.3f, -4};
    float wtime = 7.5f;  // phases well outside [-pi, pi]
    V wpos = {3.5f, 0.2f, -2.25f, 1}, wuv = {0.3f, 0.6f, 0, 0}, eye = {0.5f, 4, -6, 1};
    float h = 0, sx = 0, sz = 0;
    for (int i = 0; i < 3; ++i) {
        const float* wv = &waves[i * 4];
        float ph = (wv[0] * wpos[0] + wv[1] * wpos[2]) * wv[2] + wtime * speed[i];
        h += wv[3] * std::sin(ph);
        sx += wv[3] * wv[2] * std::cos(ph) * wv[0];
        sz += wv[3] * wv[2] * std::cos(ph) * wv[1];
    }
    V wp = {wpos[0], wpos[1] + h, wpos[2], 1};

    V heights = {0, 1, 2.5f, 4}, tpos = {2, 1.6f, 3, 1}, tn = norm3({0.3f, 0.8f, 0.1f, 0});
    V tw;
    for (int k = 0; k < 4; ++k) tw[k] = sat(1 - std::fabs(tpos[1] - heights[k]) / 1.5f);
    tw[2] += sat(1 - tn[1]) * 2;
    tw = tw / (tw[0] + tw[1] + tw[2] + tw[3]);

    M light_vp = mul(mul(rotation_x(0.9f), translation(0, 0, 10)),
                     M{1.2f, 0, 0, 0, 0, 1.2f, 0, 0, 0, 0, 1.01f, 1, 0, 0, -0.2f, 0});
    V lp = mul(mul(kPos, w), light_vp);
    M bias = {0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};

    V eye2 = {0.5f, 1, -5, 1};
    V rwp = xyz(mul(kPos, w)), rn = norm3(mul3(kNormal, w)), ri = norm3(rwp - eye2);
    float eta = 0.66f, cosi = dot3(ri, rn), k = 1 - eta * eta * (1 - cosi * cosi);
    V refr = k < 0 ? V{} : xyz(ri * eta - rn * (eta * cosi + std::sqrt(k)));
    float fres = 0.1f + 0.9f * std::pow(1 + cosi, 5.0f);

    float mw = 0.35f;
    V light = norm3({0.3f, -1, 0.2f, 0});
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

const char* const kUniformParams = R"(
float4x4 ViewProj;
struct VS_OUT { float4 Pos : POSITION; float4 Color : COLOR0; float2 Tex : TEXCOORD0; };
VS_OUT main(float4 pos : POSITION, float2 tex : TEXCOORD0,
            uniform float4x4 World, uniform float4 Tint, uniform float2 TexScroll)
{
    VS_OUT o;
    o.Pos = mul(mul(pos, World), ViewProj);
    o.Color = Tint;
    o.Tex = tex + TexScroll;
    return o;
}
)";

const char* const kHelpers = R"(
float4x4 WorldViewProj;
float4x4 World;
float3 LightDir;
float3 EyePos;
float Shininess;

void Light(float3 n, float3 l, float3 v, out float diffuse, inout float specular)
{
    diffuse = saturate(dot(n, l));
    float3 h = normalize(l + v);
    specular += pow(saturate(dot(n, h)), Shininess);
}

float3 Scale(float3 v, float k) { return v * k; }
float4 Scale(float4 v, float k) { return float4(v.xyz * k, v.w); }
float Scale(float v, float k) { return v * k * k; }

struct VS_OUT { float4 Pos : POSITION; float4 Diffuse : COLOR0; float4 Specular : COLOR1; float4 Extra : TEXCOORD0; };

VS_OUT main(float4 pos : POSITION, float3 normal : NORMAL)
{
    VS_OUT o;
    float3 wp = mul(pos, World).xyz;
    float3 n = normalize(mul(normal, (float3x3)World));
    float d, s = 0.125;
    Light(n, -LightDir, normalize(EyePos - wp), d, s);
    o.Diffuse = float4(Scale(d.xxx, 0.5), 1);
    o.Specular = Scale(float4(s, s, s, 0.25), 2);
    o.Extra = float4(Scale(d, 3), Scale(n, 2));
    o.Pos = mul(pos, WorldViewProj);
    return o;
}
)";

const char* const kCommonHeader = R"(
#ifndef COMMON_FXH
#define COMMON_FXH
#define SATURATE_DOT(a, b) saturate(dot(a, b))
#define TRANSFORM(p, m) mul(float4((p).xyz, 1), m)
float4x4 WorldViewProj;
float4x4 World;
static const float3 kLuminance = float3(0.2126, 0.7152, 0.0722);
static const float4 kPalette[3] = { float4(1, 0, 0, 1), float4(0, 1, 0, 1), float4(0, 0, 1, 1) };
#endif
)";

const char* const kIncluding = R"(
#include "common.fxh"
#include "common.fxh"
float3 LightDir;
float PaletteIndex;

void main(float4 pos : POSITION, float3 normal : NORMAL, out float4 oPos : POSITION,
          out float4 oColor : COLOR0, out float oLuma : TEXCOORD0)
{
    oPos = TRANSFORM(pos, WorldViewProj);
    float3 n = normalize(mul(normal, (float3x3)World));
    float4 base = kPalette[(int)PaletteIndex];
    oColor = base * SATURATE_DOT(n, -LightDir);
    oLuma = dot(oColor.rgb, kLuminance);
}
)";

// A bool uniform in `if`: static flow control on b# in vs_2_0, both ways.
const char* const kBoolBranch = R"(
float4x4 WorldViewProj;
float4x4 World;
bool bLighting;
bool bTexTransform = false;
bool bSphereMap;
float4x4 WorldView;
float3 LightDir;
float4x4 TexMatrix;

void main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0,
          out float4 oPos : POSITION, out float4 oColor : COLOR0, out float2 oUV : TEXCOORD0)
{
    oPos = mul(pos, WorldViewProj);
    oColor = 1;
    if (bLighting)
    {
        float3 n = normalize(mul(normal, (float3x3)World));
        oColor.rgb = saturate(dot(n, -LightDir));
    }
    if (!bLighting)
        oColor.a = 0.5;
    oUV = uv;
    if (bTexTransform)
        oUV = mul(float4(uv, 1, 0), TexMatrix).xy;
    if (bSphereMap)
    {
        float3 v = normalize(mul(pos, WorldView).xyz);
        float3 vn = normalize(mul(normal, (float3x3)WorldView));
        float3 r = reflect(v, vn);
        float m = 2 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1) * (r.z + 1));
        oUV = r.xy / m + 0.5;
    }
    else
        oUV.y = 1 - oUV.y;
}
)";

TEST(EngineVertex, Language) {
    M vp = view_proj_matrix(), w = world_matrix(), wvp = mul(w, vp);
    V tint = {0.2f, 0.4f, 0.6f, 0.8f}, scroll = {0.125f, -0.5f, 0, 0};
    V light = norm3({0.3f, -1, 0.2f, 0}), eye = {0.5f, 1, -5, 1};
    V wp = xyz(mul(kPos, w)), n = norm3(mul3(kNormal, w));
    float d = sat(dot3(n, -light));
    float s = 0.125f + std::pow(sat(dot3(n, norm3(-light + norm3(eye - wp)))), 12.0f);
    V palette[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    V inc = palette[2] * d;
    float luma = 0.2126f * inc[0] + 0.7152f * inc[1] + 0.0722f * inc[2];
    M view = mul(translation(-0.25f, 0.4f, 6.0f), rotation_x(0.15f)), wv = mul(w, view);
    V sv = norm3(mul(kPos, wv)), sn = norm3(mul3(kNormal, wv)), sr = reflect3(sv, sn);
    float sm = 2 * std::sqrt(sr[0] * sr[0] + sr[1] * sr[1] + (sr[2] + 1) * (sr[2] + 1));
    V sphere = {sr[0] / sm + 0.5f, sr[1] / sm + 0.5f, 0, 0};
    std::vector<Set> branch = {mat("WorldViewProj", wvp), mat("World", w), vec("LightDir", light),
                               mat("TexMatrix", tex_matrix()), mat("WorldView", wv)};
    auto with = [&](std::vector<Set> v, std::vector<Set> more) {
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    V tt = mul(V{kTex[0], kTex[1], 1, 0}, tex_matrix());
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
        UINT count = 1;
        ASSERT_EQ(table->GetConstantDesc(table->GetConstantByName(nullptr, name), &d, &count), S_OK) << name;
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
    Case c{"default true", source, "vs_2_0", {}, {{"POSITION", kPos}}, {{"COLOR0", {1, 1, 1, 1}}}};
    run_case(c);
    Case off = c;
    off.name = "set false";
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
        Case c{"bool as a number", source, "vs_2_0", {boolean("bFade", fade)}, {{"POSITION", kPos}},
               {{"COLOR0", {fade ? 0.75f : 0.125f, fade ? 1.0f : 0.0f, 0.25f, fade ? 0.5f : 0.25f}}}};
        run_case(c);
        ID3DXConstantTable* table = nullptr;
        std::string errors;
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

// A bool bound to a register of its own, as engines bind them to set them with
// SetVertexShaderConstantB, branches on that register.
const char* const kBoundBool = R"(
float4x4 WorldViewProj;
bool bFlipV : register(b3);
float4 main(float4 pos : POSITION, inout float2 uv : TEXCOORD0) : POSITION
{
    if (bFlipV) uv.y = 1 - uv.y;
    return mul(pos, WorldViewProj);
}
)";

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
    EXPECT_EQ(d.RegisterIndex, 3u);
    table->Release();
    code->Release();
    M wvp = mul(world_matrix(), view_proj_matrix());
    for (bool flip : {false, true})
        run_case({flip ? "flipped" : "as it is", kBoundBool, "vs_2_0",
                  {mat("WorldViewProj", wvp), boolean("bFlipV", flip)}, {{"POSITION", kPos}, {"TEXCOORD0", kTex}},
                  {{"POSITION", mul(kPos, wvp)}, {"TEXCOORD0", {kTex[0], flip ? 1 - kTex[1] : kTex[1], 0, 0}, 0x3}}});
}


// ---------------------------------------------------------------------------------------
// Tangent space built from the vertex's frame, and an engine's one vertex shader for every
// mesh: bools choose skinning and fog, a uniform int counts the lights.

const char* const kTangentSpace = R"(
float4x4 WorldViewProj;
float4x4 World;
float3 LightPos;
float3 EyePos;

struct VS_IN
{
    float4 Pos      : POSITION;
    float3 Normal   : NORMAL;
    float3 Tangent  : TANGENT;
    float3 Binormal : BINORMAL;
    float2 Tex      : TEXCOORD0;
};

struct VS_OUT
{
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
    float3 L   : TEXCOORD1;
    float3 H   : TEXCOORD2;
};

VS_OUT main(VS_IN i)
{
    VS_OUT o;
    float3x3 tbn = float3x3(i.Tangent, i.Binormal, i.Normal);
    float3x3 toTangent = mul(tbn, (float3x3)World);
    float3 wp = mul(i.Pos, World).xyz;
    float3 L = LightPos - wp;
    float3 V = normalize(EyePos - wp);
    o.L = mul(toTangent, L);
    o.H = mul(toTangent, normalize(normalize(L) + V));
    o.Tex = i.Tex;
    o.Pos = mul(i.Pos, WorldViewProj);
    return o;
}
)";

// The binormal made from the normal and a tangent whose w gives the frame's handedness.
const char* const kTangentHanded = R"(
float4x4 WorldViewProj;
float3 LightDirObject;
void main(float4 pos : POSITION, float3 normal : NORMAL, float4 tangent : TANGENT,
          out float4 oPos : POSITION, out float3 oL : TEXCOORD1)
{
    float3 binormal = cross(normal, tangent.xyz) * tangent.w;
    float3x3 rotation = float3x3(tangent.xyz, binormal, normal);
    oL = mul(rotation, -LightDirObject);
    oPos = mul(pos, WorldViewProj);
}
)";

const char* const kUber = R"(
#define MAX_LIGHTS 4
float4x3 Bones[20];
float4x4 World;
float4x4 ViewProj;
float3 EyePos;
bool bSkinned;
bool bFog;
int NumLights;
float3 LightDirs[MAX_LIGHTS];
float4 LightColors[MAX_LIGHTS];
float4 Ambient;
float2 FogRange;  // start, end

struct VS_IN
{
    float4 Pos     : POSITION;
    float3 Normal  : NORMAL;
    float2 Weights : BLENDWEIGHT;
    float4 Indices : BLENDINDICES;
};

struct VS_OUT
{
    float4 Pos   : POSITION;
    float4 Color : COLOR0;
    float  Fog   : FOG;
};

VS_OUT main(VS_IN i)
{
    VS_OUT o;
    float3 p, n;
    if (bSkinned)
    {
        int4 idx = D3DCOLORtoUBYTE4(i.Indices);
        p = mul(i.Pos, Bones[idx.x]) * i.Weights.x + mul(i.Pos, Bones[idx.y]) * i.Weights.y;
        n = mul(i.Normal, (float3x3)Bones[idx.x]) * i.Weights.x + mul(i.Normal, (float3x3)Bones[idx.y]) * i.Weights.y;
    }
    else
    {
        p = mul(i.Pos, World).xyz;
        n = mul(i.Normal, (float3x3)World);
    }
    n = normalize(n);
    float4 c = Ambient;
    for (int k = 0; k < NumLights; k++)
        c += LightColors[k] * saturate(dot(n, -LightDirs[k]));
    o.Pos = mul(float4(p, 1), ViewProj);
    o.Color = c;
    o.Fog = 1;
    if (bFog)
        o.Fog = saturate((FogRange.y - distance(p, EyePos)) / (FogRange.y - FogRange.x));
    return o;
}
)";

TEST(EngineVertex, TangentSpaceAndUberShader) {
    M w = world_matrix(), vp = view_proj_matrix(), wvp = mul(w, vp);
    V light = {2, 3, -1, 1}, eye = {0.5f, 1, -5, 1};
    V t = norm3({0.9f, 0.1f, -0.3f, 0}), bn = norm3(cross3(kNormal, t));
    V tw = mul3(t, w), bw = mul3(bn, w), nw = mul3(kNormal, w);
    V wp = xyz(mul(kPos, w)), l = light - wp, h = norm3(norm3(l) + norm3(eye - wp));
    auto to_tangent = [&](V x) { return V{dot3(tw, x), dot3(bw, x), dot3(nw, x), 0}; };
    V ld = norm3({-0.3f, -1, 0.4f, 0});
    V hb = xyz(cross3(kNormal, t) * -1);
    V hl = {dot3(t, -ld), dot3(hb, -ld), dot3(kNormal, -ld), 0};

    std::vector<M> bones = palette(20);
    std::vector<float> dirs = {0, -1, 0, 0, 0.6f, -0.8f, 0, 0, -0.6f, 0, -0.8f, 0, 0, 0, 1, 0};
    std::vector<float> cols = {1, 0.9f, 0.8f, 1, 0.2f, 0.3f, 0.9f, 1, 0.5f, 0.1f, 0.1f, 1, 9, 9, 9, 9};
    V ambient = {0.05f, 0.05f, 0.1f, 1}, weights = {0.75f, 0.25f, 0, 0};
    V indices = {0, 9 / 255.0f, 4 / 255.0f, 0};  // bytes 4, 9: bones 4 and 9
    auto uber = [&](bool skinned, bool fog, int lights) {
        V p, n;
        if (skinned) {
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
    for (bool skinned : {false, true})
        for (bool fog : {false, true}) cases.push_back(uber(skinned, fog, skinned ? 3 : 2));
    cases.push_back(uber(true, true, 0));
    run_cases(cases);
}


// ---------------------------------------------------------------------------------------
// Foliage swaying in the wind, lit from both sides: fmod, sin, a vector ternary, step, abs;
// and a tutorial's matrices multiplied in the shader, with a static global made from a uniform.

const char* const kFoliage = R"(
float4x4 WorldViewProj;
float Time;
float WindStrength;
float3 EyePos;
float3 LightDir;

struct VS_OUT { float4 Pos : POSITION; float4 Color : COLOR0; float2 Tex : TEXCOORD0; };

VS_OUT main(float4 pos : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0, float4 col : COLOR0)
{
    VS_OUT o;
    float phase = fmod(Time + pos.x * 0.3, 6.2831853);
    pos.x += sin(phase) * WindStrength * uv.y;
    float3 v = EyePos - pos.xyz;
    float3 nn = dot(n, v) < 0 ? -n : n;
    float ndl = dot(nn, -LightDir);
    o.Color = col * ((step(0.0, ndl) * 0.5 + 0.5) * abs(ndl));
    o.Color.a = col.a;
    o.Tex = float2(uv.x, 1 - uv.y);
    o.Pos = mul(pos, WorldViewProj);
    return o;
}
)";

const char* const kTutorialMatrices = R"(
float4x4 World;
float4x4 View;
float4x4 Projection;
float3 LightDirection;
static float3 ToLight = normalize(-LightDirection);

float4 main(float4 pos : POSITION, float3 n : NORMAL, out float4 c : COLOR0) : POSITION
{
    float4x4 wvp = mul(World, mul(View, Projection));
    c = saturate(dot(normalize(mul(n, (float3x3)World)), ToLight));
    return mul(pos, wvp);
}
)";

TEST(EngineVertex, FoliageAndTutorialMatrices) {
    M w = world_matrix(), wvp = mul(w, view_proj_matrix());
    V eye = {0.5f, 1, -5, 1}, light = norm3({0.3f, -1, 0.2f, 0}), col = {0.3f, 0.8f, 0.2f, 0.7f};
    auto foliage = [&](V in, V n, V uv, float time) {
        V pos = in;
        float phase = std::fmod(time + pos[0] * 0.3f, 6.2831853f);
        pos[0] += std::sin(phase) * 0.2f * uv[1];
        V v = eye - pos;
        V nn = dot3(n, v) < 0 ? -n : n;
        float ndl = dot3(nn, -light);
        V c = col * (((ndl >= 0) * 0.5f + 0.5f) * std::fabs(ndl));
        c[3] = col[3];
        Case k{"foliage", kFoliage, "vs_2_0",
               {mat("WorldViewProj", wvp), flt("Time", time), flt("WindStrength", 0.2f), vec("EyePos", eye),
                vec("LightDir", light)},
               {{"POSITION", in}, {"NORMAL", n}, {"TEXCOORD0", uv}, {"COLOR0", col}},
               {{"POSITION", mul(pos, wvp)}, {"COLOR0", c}, {"TEXCOORD0", {uv[0], 1 - uv[1], 0, 0}, 0x3}}};
        return k;
    };
    M view = mul(translation(-0.25f, 0.4f, 6.0f), rotation_x(0.15f));
    M proj = {1.3f, 0, 0, 0, 0, 1.7f, 0, 0, 0, 0, 1.001f, 1, 0, 0, -0.1f, 0};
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
