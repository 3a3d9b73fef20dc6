// The shaders of realistic_test.cpp, kept apart so that the device's whole-program comparison
// draws the very same sources.
#pragma once

namespace realistic_shaders {

// The sum of the four neighbours is compared with four times the centre, so a flat area adds
// nothing: c = 0.5 gives 4 * 0.5 - 2.0 = 0. With c = 0.6, neighbours at 0.5 and amount 0.5, the
// result is 0.6 + 0.5 * 0.4 = 0.8. Alpha goes through the same arithmetic, and saturate holds any
// overshoot to 0..1.
inline const char* const kSharpen = R"(
sampler2D s0 : register(s0);
float2 pixel;
float amount;
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, tex);
    float4 n = tex2D(s0, tex + float2(0, -pixel.y));
    n += tex2D(s0, tex + float2(0, pixel.y));
    n += tex2D(s0, tex + float2(-pixel.x, 0));
    n += tex2D(s0, tex + float2(pixel.x, 0));
    return saturate(c + amount * (4 * c - n));
}
)";

// The matrix stands on the left of mul, so each row yields one of red, green and blue. The offsets
// must come off before the multiply: luma 235/255 becomes 219/255, and times 1.164 that is about
// 1.0. The result is not clamped here.
inline const char* const kYuvToRgb = R"(
sampler2D ytex : register(s0);
sampler2D uvtex : register(s1);
static const float3x3 yuv2rgb = {
    1.164,  0.000,  1.596,
    1.164, -0.392, -0.813,
    1.164,  2.017,  0.000 };
float4 main(float2 t : TEXCOORD0) : COLOR
{
    float3 yuv = float3(tex2D(ytex, t).r, tex2D(uvtex, t).rg) - float3(16.0 / 255.0, 0.5, 0.5);
    return float4(mul(yuv2rgb, yuv), 1);
}
)";

// Here the vector stands on the left, so each column of the matrix yields one output component,
// the reverse of kYuvToRgb. Swapping the operands would transpose the transform. The offset is
// added after the multiply, and alpha passes through.
inline const char* const kRgbToYuv = R"(
float3x3 rgb2yuv;
float3 offset;
float4 main(float4 c : COLOR0) : COLOR
{
    float3 yuv = mul(c.rgb, rgb2yuv) + offset;
    return float4(yuv, c.a);
}
)";

// With row_major, each of the four rows fills one register, c2 to c5. The product is therefore r *
// c2 + g * c3 + b * c4 + c5, where the appended 1 turns the last row into a constant offset.
inline const char* const kRowMajorColour = R"(
row_major float4x3 colorMatrix : register(c2);
float4 main(float4 c : COLOR0) : COLOR0
{
    return float4(mul(float4(c.rgb, 1), colorMatrix), c.a);
}
)";

// Saturate comes before pow so that the base is never negative, for which pow is undefined. With
// black 0.1, white 0.9 and gamma 2, an input of 0.3 becomes 0.25 and then 0.5. White must differ
// from black, and gamma must not be zero.
inline const char* const kLevels = R"(
float black;
float white;
float gamma;
float4 main(float4 c : COLOR0) : COLOR
{
    float3 x = saturate((c.rgb - black) / (white - black));
    x = pow(x, 1.0 / gamma);
    return float4(x, c.a);
}
)";

// The noise depends on the coordinate alone, so a given pixel gets the same value on each draw. As
// n lies in 0..1, the shift stays within half of an 8-bit step either way, and all four channels
// share it.
inline const char* const kDither = R"(
sampler2D s0;
float4 main(float2 t : TEXCOORD0) : COLOR
{
    float n = frac(sin(dot(t, float2(12.9898, 78.233))) * 43758.5453);
    float4 c = tex2D(s0, t);
    return c + (n - 0.5) / 255.0;
}
)";

// The four taps are the diagonal neighbours. The comparison and the choice work per component, so
// channels decide separately: with threshold 0.01, a red difference of 0.004 takes the average
// while a green one of 0.02 keeps the original.
inline const char* const kDeband = R"(
sampler2D s0;
float2 pixel;
float threshold;
float4 main(float2 t : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, t);
    float4 avg = (tex2D(s0, t + pixel) + tex2D(s0, t + pixel * float2(-1, 1)) +
                  tex2D(s0, t + pixel * float2(1, -1)) + tex2D(s0, t - pixel)) * 0.25;
    float4 diff = abs(avg - c);
    return diff < threshold ? avg : c;
}
)";

// The three tables share one index, so their order must stay in step. Each kernel sums to zero,
// which makes a flat area black. A vertical edge with luma 1 in the right column and 0 elsewhere
// gives gx = 1 + 2 + 1 = 4 and gy = 0, so g can go well above 1.
inline const char* const kSobel = R"(
sampler2D s0;
float2 texel;
static const float2 offs[9] = {
    float2(-1, -1), float2(0, -1), float2(1, -1),
    float2(-1,  0), float2(0,  0), float2(1,  0),
    float2(-1,  1), float2(0,  1), float2(1,  1) };
static const float kx[9] = { -1, 0, 1, -2, 0, 2, -1, 0, 1 };
static const float ky[9] = { -1, -2, -1, 0, 0, 0, 1, 2, 1 };
float luma(float3 c) { return dot(c, float3(0.299, 0.587, 0.114)); }
float4 main(float2 t : TEXCOORD0) : COLOR
{
    float gx = 0, gy = 0;
    for (int i = 0; i < 9; i++) {
        float l = luma(tex2D(s0, t + offs[i] * texel).rgb);
        gx += kx[i] * l;
        gy += ky[i] * l;
    }
    float g = sqrt(gx * gx + gy * gy);
    return float4(g.xxx, 1);
}
)";

// Chroma is interpolated by hand along x only, between two fetches aimed at texel centres. With
// chromaWidth 4 and tc.x 0.5, pos is 1.5, so the fetches fall at 0.375 and 0.625 and f mixes them
// equally. Without the half-texel terms the fetches would miss the centres. Subtracting 0.5 makes
// chroma signed before the matrix terms, and the scalar y spreads over all three channels.
inline const char* const kChromaUpsample = R"(
sampler2D lumaTex : register(s0);
sampler2D chromaTex : register(s1);
float chromaWidth;
float4 main(float2 t : TEXCOORD0, float2 tc : TEXCOORD1) : COLOR
{
    float y = tex2D(lumaTex, t).r;
    float pos = tc.x * chromaWidth - 0.5;
    float f = frac(pos);
    float2 base = float2((floor(pos) + 0.5) / chromaWidth, tc.y);
    float2 c0 = tex2D(chromaTex, base).rg;
    float2 c1 = tex2D(chromaTex, base + float2(1.0 / chromaWidth, 0)).rg;
    float2 uv = lerp(c0, c1, f) - 0.5;
    float3 rgb = y + float3(1.402 * uv.y, -0.344136 * uv.x - 0.714136 * uv.y, 1.772 * uv.x);
    return float4(rgb, 1);
}
)";

// Dividing by the curve's value at 11.2 makes an exposed input of 11.2 come out as 1. An input of
// 0 gives D * E / (D * F) - E / F = 0, so black stays black. The scalar 11.2 is widened to float3
// for the call, and 1 / 2.2 is a float division because one operand is a float.
inline const char* const kHable = R"(
static const float A = 0.15, B = 0.50, C = 0.10, D = 0.20, E = 0.02, F = 0.30;
float3 hable(float3 x) { return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F; }
float exposure;
float4 main(float4 col : COLOR0) : COLOR
{
    float3 c = hable(col.rgb * exposure) / hable(11.2);
    return float4(pow(c, 1 / 2.2), 1);
}
)";

// The step of 2 visits only -1 and 1, since the centre is already in sum with weight 1. That start
// also keeps wsum at 1 or more, so the final division cannot hit zero. A neighbour whose colour
// distance equals sigma gets weight exp(-0.5), about 0.61. Distance uses rgb alone, yet alpha is
// averaged with the same weights. Sigma must not be zero.
inline const char* const kBilateral = R"(
sampler2D s0;
float2 texel;
float sigma;
float4 main(float2 t : TEXCOORD0) : COLOR
{
    float4 c = tex2D(s0, t);
    float4 sum = c;
    float wsum = 1;
    [unroll] for (int i = -1; i <= 1; i += 2) {
        float4 s = tex2D(s0, t + float2(i, 0) * texel);
        float d = length(s.rgb - c.rgb);
        float w = exp(-d * d / (2 * sigma * sigma));
        sum += s * w;
        wsum += w;
    }
    return sum / wsum;
}
)";

// The vertex stage takes the light and eye vectors into tangent space: mul(TBN, v) is the dot
// product of v with the rows T, B and N. The pixel stage can then use the map's normal directly
// once it is expanded from 0..1 to -1..1. L and V are interpolated at full length and normalised
// per pixel. The cast to float3x3 drops the translation, which must not affect directions. The
// TEXCOORD numbers must agree between VS_OUTPUT and the parameters of PS_Main, which the technique
// pairs.
inline const char* const kNormalMapFx = R"(
// Blinn-Phong with a normal map.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4x4 World : WORLD;
float3 LightPos <string UIName = "Light position"; string Space = "World";> = {10, 10, -10};
float3 EyePos : CAMERAPOSITION;
float4 AmbientColor : AMBIENT = {0.1, 0.1, 0.1, 1};
float SpecPower <string UIWidget = "slider"; float UIMin = 1; float UIMax = 128;> = 32;
texture DiffuseTex <string ResourceName = "stone.dds";>;
texture NormalTex;
sampler2D DiffuseSampler = sampler_state {
    Texture = <DiffuseTex>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Wrap; AddressV = Wrap;
};
sampler2D NormalSampler = sampler_state { Texture = <NormalTex>; MinFilter = Linear; };

struct VS_INPUT {
    float4 Pos     : POSITION;
    float3 Normal  : NORMAL;
    float3 Tangent : TANGENT;
    float2 UV      : TEXCOORD0;
};
struct VS_OUTPUT {
    float4 Pos : POSITION;
    float2 UV  : TEXCOORD0;
    float3 L   : TEXCOORD1;
    float3 V   : TEXCOORD2;
};

VS_OUTPUT VS_Main(VS_INPUT In)
{
    VS_OUTPUT Out;
    Out.Pos = mul(In.Pos, WorldViewProj);
    Out.UV = In.UV;
    float3 wpos = mul(In.Pos, World).xyz;
    float3 N = normalize(mul(In.Normal, (float3x3)World));
    float3 T = normalize(mul(In.Tangent, (float3x3)World));
    float3 B = cross(N, T);
    float3x3 TBN = float3x3(T, B, N);
    Out.L = mul(TBN, LightPos - wpos);
    Out.V = mul(TBN, EyePos - wpos);
    return Out;
}

float4 PS_Main(float2 UV : TEXCOORD0, float3 L : TEXCOORD1, float3 V : TEXCOORD2) : COLOR0
{
    float3 N = normalize(tex2D(NormalSampler, UV).xyz * 2 - 1);
    float3 Ln = normalize(L);
    float3 Vn = normalize(V);
    float3 H = normalize(Ln + Vn);
    float4 albedo = tex2D(DiffuseSampler, UV);
    float diff = saturate(dot(N, Ln));
    float spec = pow(saturate(dot(N, H)), SpecPower);
    return AmbientColor * albedo + albedo * diff + spec;
}

technique NormalMapped <string Script = "Pass=p0;";>
{
    pass p0
    {
        VertexShader = compile vs_2_0 VS_Main();
        PixelShader = compile ps_2_0 PS_Main();
        ZEnable = true;
        CullMode = CCW;
    }
}
)";

// The fourth weight is computed as 1 minus the first three, so the weights sum to one whatever
// weights.w holds: 0.5, 0.3 and 0.1 leave 0.1. D3DCOLORtoUBYTE4 undoes the colour channel order
// and the 0..1 scaling, and the resulting indices must lie in 0..25. The blended normal has no
// unit length, hence the normalize before it is packed into 0..1. Negating LightDir means it
// points from the light towards the scene.
inline const char* const kSkinning = R"(
float4x3 Bones[26];
float4x4 ViewProj;
float3 LightDir;
struct VS_INPUT {
    float4 pos     : POSITION;
    float4 weights : BLENDWEIGHT;
    float4 indices : BLENDINDICES;
    float3 normal  : NORMAL;
};
struct VS_OUTPUT {
    float4 pos     : POSITION;
    float4 diffuse : COLOR0;
};
VS_OUTPUT main(VS_INPUT i)
{
    VS_OUTPUT o;
    int4 idx = D3DCOLORtoUBYTE4(i.indices);
    float last = 1;
    float3 p = 0, n = 0;
    for (int b = 0; b < 3; b++) {
        p += mul(i.pos, Bones[idx[b]]) * i.weights[b];
        n += mul(i.normal, (float3x3)Bones[idx[b]]) * i.weights[b];
        last -= i.weights[b];
    }
    p += mul(i.pos, Bones[idx[3]]) * last;
    n += mul(i.normal, (float3x3)Bones[idx[3]]) * last;
    o.pos = mul(float4(p, 1), ViewProj);
    o.diffuse = float4(normalize(n) * 0.5 + 0.5, saturate(dot(normalize(n), -LightDir)));
    return o;
}
)";

// The same palette read through UBYTE4 indices declared as int4, and as floats.
inline const char* const kSkinningInt = R"(
float4x3 Bones[26];
float4 main(float4 pos : POSITION, float4 w : BLENDWEIGHT, int4 idx : BLENDINDICES, float4 fidx : TEXCOORD0) : POSITION
{
    float3 p = mul(pos, Bones[idx.x]) * w.x + mul(pos, Bones[idx.y]) * w.y + mul(pos, Bones[fidx.z]) * w.z;
    return float4(p, 1);
}
)";

// Both fog terms use the distance from the eye, not view depth alone. The linear one is 1 at
// FogRange.x and 0 at FogRange.y: a range of 10 to 50 at distance 30 gives 20 / 40 = 0.5. The ends
// must differ. The exponential one scales the whole colour, alpha included; FogDensity * d = 1
// leaves about 0.37 of it.
inline const char* const kFogVs = R"(
float4x4 WorldView;
float4x4 Proj;
float FogDensity;
float2 FogRange;
struct VS_OUT {
    float4 pos : POSITION;
    float fog  : FOG;
    float4 col : COLOR0;
};
VS_OUT main(float4 p : POSITION, float4 c : COLOR0)
{
    VS_OUT o;
    float4 vp = mul(p, WorldView);
    o.pos = mul(vp, Proj);
    float d = length(vp.xyz);
    o.fog = saturate((FogRange.y - d) / (FogRange.y - FogRange.x));
    o.col = c * exp2(-FogDensity * d * 1.442695);
    return o;
}
)";

// Integer remainder and division turn i = 0..3 into the offsets (0,0), (1,0), (0,1) and (1,1).
// Each tap is compared first and the verdicts are averaged, so three lit taps give 0.75; averaging
// depths before one comparison would give only lit or unlit. Bias lowers the receiver's depth so
// that a surface does not shadow itself. After the divide by w, lp.xy is used as a texture
// coordinate without remapping.
inline const char* const kShadowPcf = R"(
sampler2D ShadowMap : register(s1);
float2 ShadowTexel;
float Bias;
float4 main(float4 lp : TEXCOORD1, float4 col : COLOR0) : COLOR
{
    float2 uv = lp.xy / lp.w;
    float depth = lp.z / lp.w - Bias;
    float lit = 0;
    for (int i = 0; i < 4; i++) {
        float2 o = float2(i % 2, i / 2) * ShadowTexel;
        lit += (tex2D(ShadowMap, uv + o).r >= depth) ? 1.0 : 0.0;
    }
    return col * (lit * 0.25);
}
)";

// Reflectance rises from R0 when seen head-on to 1 at a grazing angle. With R0 0.04, power 5 and a
// cosine of 0.5 it is 0.04 + 0.96 * 0.03125 = 0.07. Reflect expects the incoming direction, hence
// -V, and saturate keeps the base of pow within 0..1 when the normal faces away.
inline const char* const kFresnelEnv = R"(
samplerCUBE Env;
float3 EyePos;
float FresnelPower;
float R0;
float4 main(float3 n : TEXCOORD0, float3 wp : TEXCOORD1) : COLOR
{
    float3 N = normalize(n);
    float3 V = normalize(EyePos - wp);
    float3 R = reflect(-V, N);
    float f = R0 + (1 - R0) * pow(1 - saturate(dot(N, V)), FresnelPower);
    float4 e = texCUBE(Env, R);
    return float4(e.rgb * f, f);
}
)";

// These are declarations and macros without an entry point, so a shader body has to follow them
// and must not redeclare these names at global scope. The two 4x4 matrices differ only in packing
// order. The parentheses let the macros take whole expressions, but SQUARE evaluates its argument
// twice.
inline const char* const kEnginePrelude = R"(
float4 a;
float4 b;
float s;
int n;
int d;
float neg;
bool flag;
float4x4 m;
row_major float4x4 rm;
float3x3 m3;
struct Light { float3 pos; float3 color; float range; };
Light lights[2];
#define LUMA(c) dot((c).rgb, float3(0.2126, 0.7152, 0.0722))
#define SQUARE(x) ((x) * (x))
)";

// Results leave through out parameters instead of a struct. The position must be written before
// the fog line reads it back; since a vs_2_0 output register cannot be read, the value has to live
// in a temporary too. The coordinate transform flips v, so 0.25 becomes 0.75. Colour is filled in
// two partial writes.
inline const char* const kEntryOutParams = R"(
float4x4 wvp;
void main(float4 pos : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0,
          out float4 oPos : POSITION, out float2 oUV : TEXCOORD0, out float4 oCol : COLOR0, out float oFog : FOG)
{
    oPos = mul(pos, wvp);
    oUV = uv * float2(1, -1) + float2(0, 1);
    oCol.rgb = n * 0.5 + 0.5;
    oCol.a = 1;
    oFog = oPos.z / oPos.w;
}
)";

// A sampler parameter has no runtime value in this shader model, so each call of blend has to be
// resolved to its own sampler at compile time. The array index is a constant for the same reason.
inline const char* const kSamplerParams = R"(
sampler2D baseMap;
sampler2D detailMap;
sampler2D layers[2];
float4 blend(sampler2D s, float2 uv, float k) { return tex2D(s, uv) * k; }
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    return blend(baseMap, uv, 0.5) + blend(detailMap, uv * 4, 0.25) + tex2D(layers[1], uv) * 2;
}
)";

// Clip rejects only negative values, so with alphaRef 0.5 an alpha of 0.4 is dropped and exactly
// 0.5 is kept. The test sees alpha after the vertex colour is multiplied in. Survivors write two
// colour targets and replace the depth; glow keeps only channels above 0.5, so 0.75 becomes 0.5.
inline const char* const kAlphaTest = R"(
sampler2D diffuse;
float alphaRef;
struct PS_OUT { float4 color : COLOR0; float4 glow : COLOR1; float depth : DEPTH; };
PS_OUT main(float2 uv : TEXCOORD0, float4 vcol : COLOR0, float z : TEXCOORD1)
{
    PS_OUT o;
    float4 c = tex2D(diffuse, uv) * vcol;
    clip(c.a - alphaRef);
    o.color = c;
    o.glow = float4(saturate(c.rgb * 2 - 1), 1);
    o.depth = saturate(z * 0.5);
    return o;
}
)";

inline const char* const kDiscardBranch = R"(
float4 main(float4 uv : TEXCOORD0) : COLOR
{
    if (dot(uv.xy - 0.5, uv.xy - 0.5) > 0.25) discard;
    return uv;
}
)";

// Each sampler dimension is read once with its own intrinsic, and the differing factors keep the
// four contributions distinguishable. Only tex2Dproj divides its coordinate by w. The volume
// lookup reverses the components of the vector the cube lookup uses.
inline const char* const kProjective = R"(
sampler2D projMap : register(s0);
samplerCUBE cube : register(s1);
sampler3D volume : register(s2);
sampler1D ramp : register(s3);
float4 main(float4 p : TEXCOORD0, float3 dir : TEXCOORD1, float k : TEXCOORD2) : COLOR
{
    return tex2Dproj(projMap, p) + texCUBE(cube, dir) * 2 + tex3D(volume, dir.zyx) * 3 + tex1D(ramp, k) * 4;
}
)";

// Filters that keep many values alive at once, against the twelve temporaries of ps_2_0: all
// nine taps of a median, and point lights per pixel.
inline const char* const kMedian = R"(
sampler2D s0 : register(s0);
float2 texel;
#define s2(a, b) t = a; a = min(t, b); b = max(t, b);
#define mn3(a, b, c) s2(a, b); s2(a, c);
#define mx3(a, b, c) s2(b, c); s2(a, c);
#define mnmx3(a, b, c) mx3(a, b, c); s2(a, b);
#define mnmx4(a, b, c, d) s2(a, b); s2(c, d); s2(a, c); s2(b, d);
#define mnmx5(a, b, c, d, e) s2(a, b); s2(c, d); mn3(a, c, e); mx3(b, d, e);
#define mnmx6(a, b, c, d, e, f) s2(a, d); s2(b, e); s2(c, f); mn3(a, b, c); mx3(d, e, f);
float4 main(float2 tex : TEXCOORD0) : COLOR
{
    float4 v[9];
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            v[(dy + 1) * 3 + (dx + 1)] = tex2D(s0, tex + float2(dx, dy) * texel);
    float4 t;
    mnmx6(v[0], v[1], v[2], v[3], v[4], v[5]);
    mnmx5(v[1], v[2], v[3], v[4], v[6]);
    mnmx4(v[2], v[3], v[4], v[7]);
    mnmx3(v[3], v[4], v[8]);
    return v[4];
}
)";

// The arrays hold four lights but the loop runs to LIGHTS, which must not exceed 4. The w of each
// position is its quadratic falloff: 0.25 at distance 2 gives 1 / (1 + 1) = 0.5. The distance is
// taken before L is divided by it, because the attenuation still needs it.
inline const char* const kPointLights = R"(
#define LIGHTS 2
float4 LightPos[4];
float4 LightColor[4];
float3 EyePos;
float Shininess;
sampler2D albedoMap;
float4 main(float2 uv : TEXCOORD0, float3 wp : TEXCOORD1, float3 n : TEXCOORD2) : COLOR
{
    float3 N = normalize(n);
    float3 V = normalize(EyePos - wp);
    float4 albedo = tex2D(albedoMap, uv);
    float3 diffuse = 0, specular = 0;
    for (int i = 0; i < LIGHTS; i++) {
        float3 L = LightPos[i].xyz - wp;
        float d = length(L);
        L /= d;
        float att = 1 / (1 + LightPos[i].w * d * d);
        float3 H = normalize(L + V);
        diffuse += LightColor[i].rgb * saturate(dot(N, L)) * att;
        specular += LightColor[i].rgb * pow(saturate(dot(N, H)), Shininess) * att;
    }
    return float4(albedo.rgb * diffuse + specular, albedo.a);
}
)";

// The dot product with 1 adds the three weights, and dividing by it makes them sum to one: (0.2,
// 0.2, 0.4) becomes (0.25, 0.25, 0.5). At least one weight must be above zero. The control map
// uses the plain coordinate, the layers the scaled one.
inline const char* const kTerrainSplat = R"(
sampler2D ControlMap : register(s0);
sampler2D Layer0 : register(s1);
sampler2D Layer1 : register(s2);
sampler2D Layer2 : register(s3);
float DetailScale;
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float3 w = tex2D(ControlMap, uv).rgb;
    w /= dot(w, 1);
    float2 d = uv * DetailScale;
    float4 c = tex2D(Layer0, d) * w.r + tex2D(Layer1, d) * w.g + tex2D(Layer2, d) * w.b;
    return float4(c.rgb, 1);
}
)";

// The colour fetch depends on the result of the height fetch. With ScaleBias (0.04, -0.02), a
// height of 0.5 moves nothing and 1 gives h = 0.02. As v is normalised and its xy is not divided
// by z, the shift never exceeds the size of h.
inline const char* const kParallax = R"(
sampler2D HeightMap : register(s0);
sampler2D ColorMap : register(s1);
float2 ScaleBias;
float4 main(float2 uv : TEXCOORD0, float3 viewTS : TEXCOORD1) : COLOR
{
    float h = tex2D(HeightMap, uv).r * ScaleBias.x + ScaleBias.y;
    float3 v = normalize(viewTS);
    float2 offsetUV = uv + h * v.xy;
    return tex2D(ColorMap, offsetUV);
}
)";

// The slope sums the derivatives of the same sines that make the height, so the two lines must
// change together or the normals stop matching the surface. Its second component belongs to z. At
// phase 0 the first wave alone gives slope (0.5, 0) and a normal along (-0.5, 1, 0). The
// directions have unit length, for example (0.6, 0.8), so freq alone sets the wavelength.
inline const char* const kWaterWaves = R"(
struct Wave { float2 dir; float amp; float freq; };
static const Wave waves[3] = {
    { float2(1, 0), 0.5, 1.0 },
    { float2(0.6, 0.8), 0.25, 2.0 },
    { float2(-0.8, 0.6), 0.1, 4.0 } };
float Time;
float4x4 ViewProj;
struct VS_OUT { float4 pos : POSITION; float3 normal : TEXCOORD0; };
VS_OUT main(float4 p : POSITION)
{
    VS_OUT o;
    float height = 0;
    float2 slope = 0;
    for (int i = 0; i < 3; i++) {
        float phase = dot(waves[i].dir, p.xz) * waves[i].freq + Time;
        height += waves[i].amp * sin(phase);
        slope += waves[i].dir * (waves[i].amp * waves[i].freq * cos(phase));
    }
    float4 wp = float4(p.x, p.y + height, p.z, 1);
    o.pos = mul(wp, ViewProj);
    o.normal = normalize(float3(-slope.x, 1, -slope.y));
    return o;
}
)";

// The corner is rotated by sizeRot.y, scaled by sizeRot.x and then laid along the camera axes, so
// the quad faces the view. Texture coordinates come from the unrotated corner, which makes the
// image turn with the quad; corners of -1 and 1 map to 0 and 1. The clamped sizeRot.z fades all
// four colour channels.
inline const char* const kBillboard = R"(
float4x4 ViewProj;
float3 CameraRight;
float3 CameraUp;
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 color : COLOR0; };
VS_OUT main(float3 center : POSITION, float2 corner : TEXCOORD0, float4 sizeRot : TEXCOORD1, float4 color : COLOR0)
{
    VS_OUT o;
    float s, c;
    sincos(sizeRot.y, s, c);
    float2 r = float2(corner.x * c - corner.y * s, corner.x * s + corner.y * c) * sizeRot.x;
    float3 wp = center + CameraRight * r.x + CameraUp * r.y;
    o.pos = mul(float4(wp, 1), ViewProj);
    o.uv = corner * 0.5 + 0.5;
    o.color = color * saturate(sizeRot.z);
    return o;
}
)";

// The nested conditional gives three flat bands: 1.0 above 0.6, 0.6 above 0.2, and 0.3 for the
// rest, including surfaces facing away. Step makes the rim equally hard. With RimPower 2, a view
// cosine of 0.2 gives 0.64 and adds 0.4, while 0.4 gives 0.36 and adds nothing.
inline const char* const kToon = R"(
float3 LightDir;
float4 BaseColor;
float RimPower;
float4 main(float3 n : TEXCOORD0, float3 v : TEXCOORD1) : COLOR
{
    float3 N = normalize(n);
    float d = dot(N, -LightDir);
    float band = d > 0.6 ? 1.0 : d > 0.2 ? 0.6 : 0.3;
    float rim = pow(1 - saturate(dot(N, normalize(v))), RimPower);
    rim = step(0.5, rim) * 0.4;
    return float4(BaseColor.rgb * band + rim, BaseColor.a);
}
)";

// Dual-quaternion skinning: a palette of 2x4 matrices, blended, normalised and applied.
inline const char* const kDualQuat = R"(
MAJOR float2x4 BoneDQ[8];
float3 dq_transform(float2x4 dq, float3 p)
{
    float3 r = p + 2 * cross(dq[0].xyz, cross(dq[0].xyz, p) + dq[0].w * p);
    return r + 2 * (dq[0].w * dq[1].xyz - dq[1].w * dq[0].xyz + cross(dq[0].xyz, dq[1].xyz));
}
float4 main(float4 pos : POSITION, float4 w : BLENDWEIGHT, float4 idx : BLENDINDICES) : POSITION
{
    int4 i = D3DCOLORtoUBYTE4(idx);
    float2x4 dq = BoneDQ[i.x] * w.x + BoneDQ[i.y] * w.y;
    dq /= length(dq[0]);
    return float4(dq_transform(dq, pos.xyz), 1);
}
)";

// Per-vertex lights counted by a uniform int: a rep whose body reads a struct array at the
// counter.
inline const char* const kVertexLights = R"(
struct PointLight { float3 pos; float3 color; float invRange; };
PointLight Lights[4];
int NumLights;
float4x4 WorldViewProj;
struct VS_OUT { float4 pos : POSITION; float4 diffuse : COLOR0; };
VS_OUT main(float4 p : POSITION, float3 n : NORMAL)
{
    VS_OUT o;
    o.pos = mul(p, WorldViewProj);
    float3 acc = 0.05;
    for (int i = 0; i < NumLights; i++) {
        float3 l = Lights[i].pos - p.xyz;
        float d = length(l);
        float att = saturate(1 - d * Lights[i].invRange);
        acc += Lights[i].color * saturate(dot(n, l / d)) * att;
    }
    o.diffuse = float4(acc, 1);
    return o;
}
)";

}  // namespace realistic_shaders
