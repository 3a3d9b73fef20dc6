// The shaders of engine_test.cpp, kept apart so that the device's whole-program comparison
// draws the very same sources.
#pragma once

namespace engine_shaders {

// Vectors stand on the left of mul, so matrices apply from left to right. WorldViewProj takes c0
// to c3, which is why World starts at c4. LightDir points away from the light and is negated; it
// is not normalised here, so it must arrive with unit length. The normal is normalised after the
// 3x3 part of World to remove scaling. Diffuse is not clamped at the top in the shader itself.
inline const char* const kBasicLit = R"(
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

// The matrix on the left, as code ported from GL writes it; the program sets the transpose.
inline const char* const kColumnVectors = R"(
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

// row_major changes how the registers are filled, one matrix row to a register, and leaves the
// meaning of mul alone. The 4x3 World therefore takes four registers, where column order would
// need three. The position is the function's return value, while the world position and normal
// leave through out parameters.
inline const char* const kRowMajor = R"(
row_major float4x4 WorldViewProj;
row_major float4x3 World;
float4 main(float4 pos : POSITION, float3 n : NORMAL, out float3 wpos : TEXCOORD0, out float3 wn : TEXCOORD1) : POSITION
{
    wpos = mul(pos, World);
    wn = mul(n, (float3x3)World);
    return mul(pos, WorldViewProj);
}
)";

inline const char* const kPackPragma = R"(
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

// Stored by columns, a 4x3 bone takes three registers, so the palette fills 78. The first three
// weights are read and the fourth is what remains of 1: weights 0.5, 0.3 and 0.1 leave 0.1 for the
// last bone, and Weights.w is not used. The blend therefore keeps a total weight of 1 even when
// the stored weights are rounded. The normal is normalised after blending, as a mix of unit
// vectors is usually shorter than 1.
inline const char* const kSkin4x3 = R"(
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
inline const char* const kSkin4x4 = R"(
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
inline const char* const kSkinRows = R"(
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

// The loop count is a compile-time constant, so the three arrays must stay the same length. The
// distance d both normalises L and feeds the attenuation: with factors (1, 0, 0.25) at distance 2
// the light is 1 / (1 + 1) = 0.5. Light is summed first, then multiplied by the material, and
// clamped once at the end, so the order of the lights does not alter the result beyond rounding.
inline const char* const kPointLights = R"(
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

// CosInner and CosOuter are cosines, so the inner one is the larger. smoothstep gives 0 outside
// the outer cone and 1 inside the inner one; with 0.8 and 0.9, a cosine of 0.85 gives 0.5. -L runs
// from the light to the vertex, and Direction must have unit length for the comparison to hold.
// lit() returns diffuse in y and the highlight in z, and drops the highlight when the surface
// faces away. SpecularPower is 16 unless the program sets it.
inline const char* const kSpotSpecular = R"(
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

inline const char* const kFog = R"(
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

// The velocity travels in the NORMAL slot and moves the centre before the corner is added. The
// texture mapping expects corners from -1 to 1, so Size is half the width of the quad: corner (-1,
// 1) gets texture coordinate (0, 1). Alpha falls by a quarter per unit of Time and reaches zero at
// 4. The point size divides by o.Pos.w, so the position has to be computed first.
inline const char* const kBillboard = R"(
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

// The height sums sine waves, and slope sums their derivatives along x and z, so a change to the
// wave formula must be made in both. The second component of slope belongs to z, which is why it
// lands in the normal's z. One wave along x with frequency 2 and amplitude 0.5 at phase 0 has
// height 0 and slope 1, giving a normal along (-1, 1, 0). View is left unnormalised.
inline const char* const kWater = R"(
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

// The height is compared with the four layers at once, and a layer fades to nothing at BlendRange
// from its strongest height: halfway between two layers 10 apart with range 10, both weigh 0.5. A
// flat normal adds no rock and a vertical face adds 2. dot(w, 1) is the sum of the four weights,
// so the division makes them total 1; that needs at least one layer within reach.
inline const char* const kTerrain = R"(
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

// TexScaleBias maps clip space to texture space before the divide: its last row is multiplied by
// w, so the offset of 0.5 survives the later division. y is negated because texture v runs
// downwards. A light position with x = 1, y = 1 and w = 2 becomes 1.5 and 0.5, which divide to
// (0.75, 0.25). Depth, in contrast, is divided here at the vertex.
inline const char* const kShadowProject = R"(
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

// The incident vector runs from the eye to the vertex, as reflect and refract expect. Its cosine
// with a normal facing the eye is negative, hence 1 + dot: looking straight on gives 0.1, and a
// grazing view gives 1. RefractIndex is 0.66 unless set; since that is below 1, refract cannot
// meet total internal reflection with the default.
inline const char* const kEnvReflect = R"(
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

// The two shapes arrive as separate POSITION and NORMAL indices of the same vertex. Weight 0 gives
// the first and 1 the second, and values outside that range extrapolate because nothing clamps
// them. Mixed normals must be normalised again: halfway between two perpendicular unit normals the
// length is only about 0.71, which would darken the lighting.
inline const char* const kMorph = R"(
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

// Parameters of main marked uniform are constants set by the program, not vertex inputs, so they
// need no semantics, unlike pos and tex beside them. The position goes through World and then the
// global ViewProj, as two vector products rather than a product of the matrices.
inline const char* const kUniformParams = R"(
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

// Light returns through its parameters: diffuse is written, while specular is added to what the
// caller put there, so s must start at a value, here 0.125. The type of the argument picks the
// Scale overload. The float4 form leaves w alone, so 0.25 stays 0.25, and the float form
// multiplies by k twice, so Scale(d, 3) is 9 times d. With a highlight of 0.5, s becomes 0.625 and
// the specular output 1.25.
inline const char* const kHelpers = R"(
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

// The text that kIncluding includes as common.fxh. The guard lets it be included repeatedly
// without defining its globals twice. TRANSFORM puts its argument in brackets, so an expression
// can be passed, and replaces the position's w with 1. The static const values belong to the
// shader and are not set by the program. The luminance weights add up to 1, so white keeps a
// brightness of 1.
inline const char* const kCommonHeader = R"(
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

// Of the two includes, the second expands to nothing because of the header's guard. PaletteIndex
// is a float cut down to a whole number, so 1.9 selects entry 1, green; it must stay from 0 up to
// below 3 to remain inside the palette. The brightness is taken from the lit colour, so fully lit
// green gives 0.7152.
inline const char* const kIncluding = R"(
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
inline const char* const kBoolBranch = R"(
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

// A bool bound to a register of its own, as engines bind them to set them with
// SetVertexShaderConstantB, branches on that register.
inline const char* const kBoundBool = R"(
float4x4 WorldViewProj;
bool bFlipV : register(b3);
float4 main(float4 pos : POSITION, inout float2 uv : TEXCOORD0) : POSITION
{
    if (bFlipV) uv.y = 1 - uv.y;
    return mul(pos, WorldViewProj);
}
)";

// The rows of tbn are the tangent, binormal and normal, and multiplying by World brings them into
// world space. With the matrix on the left, mul then takes the dot product of L with each axis,
// which moves it into tangent space. L keeps its length, while the half vector is built from unit
// vectors. The axes are not normalised again, so scaling in World carries over into both results.
inline const char* const kTangentSpace = R"(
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
inline const char* const kTangentHanded = R"(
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

// Both branches leave p and n in world space, so the lighting, ViewProj and the eye distance below
// work the same for skinned and rigid vertices. A new branch must do likewise. Skinning uses two
// weights as given, which should add up to 1. NumLights is set at run time and must not exceed
// MAX_LIGHTS, the size of the arrays. Fog starts at 1 so that it has a value when bFog is off;
// with range (10, 50), distance 20 gives 0.75.
inline const char* const kUber = R"(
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

// fmod takes whole turns off the phase, which leaves the sine unchanged but keeps its argument
// small. The sway is scaled by uv.y, so vertices at 0 stay still. The view vector is taken after
// the sway. The normal is flipped to face the viewer, so both sides of a leaf are lit. Light from
// behind counts half: ndl 0.6 gives 0.6 and -0.6 gives 0.3. Alpha is then restored, since the
// shading scaled it as well.
inline const char* const kFoliage = R"(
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

// ToLight is a static global computed from a uniform, so the program sets LightDirection, which
// need not have unit length, and not ToLight. The three matrices are multiplied in the shader;
// grouping View with Projection first gives the same product as going from left to right. The
// single cosine is spread over the four colour channels, alpha included.
inline const char* const kTutorialMatrices = R"(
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

}  // namespace engine_shaders
