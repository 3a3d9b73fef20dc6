// The shaders of the HLSL corpora (video filters, engine and tutorial programs, the shader
// files of tests/hlsl/shaders), each with the entry and profile it compiles for, for the
// whole-program comparison of device and interpreter.
#pragma once

namespace whole {

// Holds a table of self-contained HLSL programs as plain data, one record per program to compile,
// not per source text. A source with several entry points appears once for each entry that is
// compiled, with its whole text repeated, so kFog fills four records that differ only in `entry`.
// A consumer walks kCorpus, compiles `source` from `entry` for `profile`, and hands the tokens to
// the Harness method of that shader stage. `name` is there to say which program a result belongs
// to. The four fields are pointers to string literals with static storage, so a record owns
// nothing and can be copied freely.
struct CorpusShader {
    // The group before the slash is needed to tell programs apart: kBillboard stands under both
    // realistic/ and engine/, and kShadowPcf under both realistic/ and engine_pixel/. Even the
    // full name is not a unique key, because programs with several compiled entries repeat it:
    // realistic/kNormalMapFx occurs with PS_Main and with VS_Main, and engine_pixel/kColourHelpers
    // with ps_main and with vs_main. Code that reports or looks up a record has to use the name
    // together with `entry`. Records of the shaders/ group carry a file name with its extension in
    // place of a k-prefixed name.
    const char* name;
    // Must match, in exact case, a function defined in `source`, since HLSL identifiers are
    // case-sensitive. Most records use main, but this can't be assumed: kFog defines vs_linear,
    // vs_exp, vs_exp2 and vs_colour and has no main at all. Where a source holds functions for
    // both stages, as kNormalMapFx does with VS_Main and PS_Main, this field and `profile` have to
    // change together, or a vertex function would be compiled as a pixel shader.
    const char* entry;
    // Either "vs_2_0" or "ps_2_0" in this table, and so also the choice between
    // Harness::vertex_shader and Harness::pixel_shader, which take tokens of just those two kinds.
    // Read the stage from here and not from the group in `name`: the engine_pixel/ group is ps_2_0
    // except for the vs_main record of kColourHelpers, which runs the same Grade function in a
    // vertex shader. A program added to the table has to fit the instruction and register limits
    // of the profile it names.
    const char* profile;
    const char* source;
};

inline const CorpusShader kCorpus[] = {
    {"realistic/kSharpen", "main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kYuvToRgb", "main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kRgbToYuv", "main", "ps_2_0", R"hlsl(
float3x3 rgb2yuv;
float3 offset;
float4 main(float4 c : COLOR0) : COLOR
{
    float3 yuv = mul(c.rgb, rgb2yuv) + offset;
    return float4(yuv, c.a);
}
)hlsl"},
    {"realistic/kRowMajorColour", "main", "ps_2_0", R"hlsl(
row_major float4x3 colorMatrix : register(c2);
float4 main(float4 c : COLOR0) : COLOR0
{
    return float4(mul(float4(c.rgb, 1), colorMatrix), c.a);
}
)hlsl"},
    {"realistic/kLevels", "main", "ps_2_0", R"hlsl(
float black;
float white;
float gamma;
float4 main(float4 c : COLOR0) : COLOR
{
    float3 x = saturate((c.rgb - black) / (white - black));
    x = pow(x, 1.0 / gamma);
    return float4(x, c.a);
}
)hlsl"},
    {"realistic/kDither", "main", "ps_2_0", R"hlsl(
sampler2D s0;
float4 main(float2 t : TEXCOORD0) : COLOR
{
    float n = frac(sin(dot(t, float2(12.9898, 78.233))) * 43758.5453);
    float4 c = tex2D(s0, t);
    return c + (n - 0.5) / 255.0;
}
)hlsl"},
    {"realistic/kDeband", "main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kSobel", "main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kChromaUpsample", "main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kHable", "main", "ps_2_0", R"hlsl(
static const float A = 0.15, B = 0.50, C = 0.10, D = 0.20, E = 0.02, F = 0.30;
float3 hable(float3 x) { return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F; }
float exposure;
float4 main(float4 col : COLOR0) : COLOR
{
    float3 c = hable(col.rgb * exposure) / hable(11.2);
    return float4(pow(c, 1 / 2.2), 1);
}
)hlsl"},
    {"realistic/kBilateral", "main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kNormalMapFx", "PS_Main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kNormalMapFx", "VS_Main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kSkinning", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kSkinningInt", "main", "vs_2_0", R"hlsl(
float4x3 Bones[26];
float4 main(float4 pos : POSITION, float4 w : BLENDWEIGHT, int4 idx : BLENDINDICES, float4 fidx : TEXCOORD0) : POSITION
{
    float3 p = mul(pos, Bones[idx.x]) * w.x + mul(pos, Bones[idx.y]) * w.y + mul(pos, Bones[fidx.z]) * w.z;
    return float4(p, 1);
}
)hlsl"},
    {"realistic/kFogVs", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kShadowPcf", "main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kFresnelEnv", "main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kEntryOutParams", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kSamplerParams", "main", "ps_2_0", R"hlsl(
sampler2D baseMap;
sampler2D detailMap;
sampler2D layers[2];
float4 blend(sampler2D s, float2 uv, float k) { return tex2D(s, uv) * k; }
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    return blend(baseMap, uv, 0.5) + blend(detailMap, uv * 4, 0.25) + tex2D(layers[1], uv) * 2;
}
)hlsl"},
    {"realistic/kAlphaTest", "main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kDiscardBranch", "main", "ps_2_0", R"hlsl(
float4 main(float4 uv : TEXCOORD0) : COLOR
{
    if (dot(uv.xy - 0.5, uv.xy - 0.5) > 0.25) discard;
    return uv;
}
)hlsl"},
    {"realistic/kProjective", "main", "ps_2_0", R"hlsl(
sampler2D projMap : register(s0);
samplerCUBE cube : register(s1);
sampler3D volume : register(s2);
sampler1D ramp : register(s3);
float4 main(float4 p : TEXCOORD0, float3 dir : TEXCOORD1, float k : TEXCOORD2) : COLOR
{
    return tex2Dproj(projMap, p) + texCUBE(cube, dir) * 2 + tex3D(volume, dir.zyx) * 3 + tex1D(ramp, k) * 4;
}
)hlsl"},
    {"realistic/kMedian", "main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kPointLights", "main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kTerrainSplat", "main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kParallax", "main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kWaterWaves", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kBillboard", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kToon", "main", "ps_2_0", R"hlsl(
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
)hlsl"},
    {"realistic/kVertexLights", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kBasicLit", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kColumnVectors", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kRowMajor", "main", "vs_2_0", R"hlsl(
row_major float4x4 WorldViewProj;
row_major float4x3 World;
float4 main(float4 pos : POSITION, float3 n : NORMAL, out float3 wpos : TEXCOORD0, out float3 wn : TEXCOORD1) : POSITION
{
    wpos = mul(pos, World);
    wn = mul(n, (float3x3)World);
    return mul(pos, WorldViewProj);
}
)hlsl"},
    {"engine/kPackPragma", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kSkin4x3", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kSkin4x4", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kSkinRows", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kPointLights", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kSpotSpecular", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kFog", "vs_colour", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kFog", "vs_exp", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kFog", "vs_exp2", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kFog", "vs_linear", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kBillboard", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kWater", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kTerrain", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kShadowProject", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kEnvReflect", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kMorph", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kUniformParams", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kHelpers", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kBoolBranch", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kBoundBool", "main", "vs_2_0", R"hlsl(
float4x4 WorldViewProj;
bool bFlipV : register(b3);
float4 main(float4 pos : POSITION, inout float2 uv : TEXCOORD0) : POSITION
{
    if (bFlipV) uv.y = 1 - uv.y;
    return mul(pos, WorldViewProj);
}
)hlsl"},
    {"engine/kTangentSpace", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kTangentHanded", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kUber", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kFoliage", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine/kTutorialMatrices", "main", "vs_2_0", R"hlsl(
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
)hlsl"},
    {"engine_pixel/kNormalMapped", "main", "ps_2_0", R"hlsl(
sampler2D DiffuseMap : register(s0);
sampler2D NormalMap  : register(s1);
sampler2D SpecularMap : register(s2);
float4 LightColor;
float4 AmbientColor;
float SpecularPower;

struct PS_INPUT
{
    float2 Tex      : TEXCOORD0;
    float3 LightVec : TEXCOORD1;  // tangent space, not normalised
    float3 HalfVec  : TEXCOORD2;
};

float4 main(PS_INPUT In) : COLOR0
{
    float4 albedo = tex2D(DiffuseMap, In.Tex);
    float3 n = normalize(tex2D(NormalMap, In.Tex).xyz * 2 - 1);
    float3 l = normalize(In.LightVec);
    float3 h = normalize(In.HalfVec);
    float diffuse = saturate(dot(n, l));
    float specular = pow(saturate(dot(n, h)), SpecularPower) * tex2D(SpecularMap, In.Tex).r;
    float4 c = albedo * (AmbientColor + LightColor * diffuse) + LightColor * specular;
    c.a = albedo.a;
    return c;
}
)hlsl"},
    {"engine_pixel/kFresnelCube", "main", "ps_2_0", R"hlsl(
samplerCUBE EnvMap;
sampler2D BaseMap;
float FresnelBias;
float FresnelPower;
float4 main(float2 uv : TEXCOORD0, float3 normal : TEXCOORD1, float3 view : TEXCOORD2) : COLOR
{
    float3 n = normalize(normal);
    float3 v = normalize(view);
    float3 r = reflect(-v, n);
    float fresnel = FresnelBias + (1 - FresnelBias) * pow(1 - saturate(dot(n, v)), FresnelPower);
    float4 base = tex2D(BaseMap, uv);
    return lerp(base, texCUBE(EnvMap, r), fresnel);
}
)hlsl"},
    {"engine_pixel/kShadowPcf", "main", "ps_2_0", R"hlsl(
sampler2D ShadowMap;
sampler2D DiffuseMap;
float ShadowBias;
float2 TexelSize;
static const float2 kTaps[4] = { float2(-0.5, -0.5), float2(0.5, -0.5), float2(-0.5, 0.5), float2(0.5, 0.5) };

float4 main(float2 uv : TEXCOORD0, float4 shadowPos : TEXCOORD1) : COLOR
{
    float2 sc = shadowPos.xy / shadowPos.w;
    float depth = shadowPos.z / shadowPos.w - ShadowBias;
    float lit = 0;
    for (int i = 0; i < 4; i++)
        lit += (tex2D(ShadowMap, sc + kTaps[i] * TexelSize).r >= depth) ? 1.0 : 0.0;
    lit *= 0.25;
    float4 c = tex2D(DiffuseMap, uv);
    return float4(c.rgb * (0.3 + 0.7 * lit), c.a);
}
)hlsl"},
    {"engine_pixel/kAlphaTest", "main", "ps_2_0", R"hlsl(
sampler2D Foliage;
float AlphaRef = 0.5;
float4 Tint;
float4 main(float2 uv : TEXCOORD0, float4 color : COLOR0) : COLOR
{
    float4 c = tex2D(Foliage, uv) * color;
    clip(c.a - AlphaRef);
    return c * Tint;
}
)hlsl"},
    {"engine_pixel/kFogLightmap", "main", "ps_2_0", R"hlsl(
sampler2D BaseMap;
sampler2D LightMap;
sampler2D DetailMap;
float4 FogColor;
float DetailScale;
float4 main(float2 uv : TEXCOORD0, float2 lmuv : TEXCOORD1, float fog : TEXCOORD2) : COLOR
{
    float4 base = tex2D(BaseMap, uv);
    float4 light = tex2D(LightMap, lmuv);
    float4 detail = tex2D(DetailMap, uv * DetailScale);
    float3 c = base.rgb * light.rgb * 2 * (detail.rgb * 2);
    return float4(lerp(FogColor.rgb, c, saturate(fog)), base.a);
}
)hlsl"},
    {"engine_pixel/kToonRim", "main", "ps_2_0", R"hlsl(
sampler2D BaseMap;
float3 LightDir;
float4 RimColor;
float RimPower;

float Bands(float x)
{
    return 0.2 + 0.4 * step(0.1, x) + 0.4 * step(0.6, x);
}

float4 main(float2 uv : TEXCOORD0, float3 normal : TEXCOORD1, float3 view : TEXCOORD2) : COLOR
{
    float3 n = normalize(normal);
    float3 v = normalize(view);
    float shade = Bands(dot(n, -LightDir));
    float rim = pow(1 - saturate(dot(n, v)), RimPower);
    float4 c = tex2D(BaseMap, uv) * shade;
    c.rgb += RimColor.rgb * rim;
    return c;
}
)hlsl"},
    {"engine_pixel/kParallax", "main", "ps_2_0", R"hlsl(
sampler2D HeightMap;
sampler2D DiffuseMap;
float2 ParallaxScaleBias;   // scale, bias
float4 main(float2 uv : TEXCOORD0, float3 viewTS : TEXCOORD1) : COLOR
{
    float3 v = normalize(viewTS);
    float h = tex2D(HeightMap, uv).r * ParallaxScaleBias.x + ParallaxScaleBias.y;
    float2 shifted = uv + h * v.xy;
    return tex2D(DiffuseMap, shifted);
}
)hlsl"},
    {"engine_pixel/kGammaHalf", "main", "ps_2_0", R"hlsl(
sampler2D SceneMap;
half Exposure;
half4 main(half2 uv : TEXCOORD0) : COLOR
{
    half3 linearColour = pow(tex2D(SceneMap, uv).rgb, 2.2) * Exposure;
    half3 mapped = linearColour / (1 + linearColour);
    return half4(pow(saturate(mapped), 1 / 2.2), 1);
}
)hlsl"},
    {"engine_pixel/kProjectedCookie", "main", "ps_2_0", R"hlsl(
sampler2D Cookie;
sampler2D BaseMap;
float4 LightColor;
float4 main(float2 uv : TEXCOORD0, float4 proj : TEXCOORD1, float3 lightVec : TEXCOORD2) : COLOR
{
    float atten = saturate(1 - dot(lightVec, lightVec));
    float4 cookie = tex2Dproj(Cookie, proj);
    return tex2D(BaseMap, uv) * cookie * LightColor * atten;
}
)hlsl"},
    {"engine_pixel/kGlass", "main", "ps_2_0", R"hlsl(
samplerCUBE EnvMap;
float Eta;
float4 main(float3 normal : TEXCOORD0, float3 incident : TEXCOORD1) : COLOR
{
    float3 i = normalize(incident);
    float3 n = faceforward(normalize(normal), i, normalize(normal));
    float3 t = refract(i, n, Eta);
    float3 r = reflect(i, n);
    return 0.5 * texCUBE(EnvMap, t) + 0.5 * texCUBE(EnvMap, r);
}
)hlsl"},
    {"engine_pixel/kColourDepth", "main", "ps_2_0", R"hlsl(
sampler2D ColorMap;
float DepthOffset;
struct PS_OUTPUT
{
    float4 Color : COLOR0;
    float  Depth : DEPTH;
};
PS_OUTPUT main(float2 uv : TEXCOORD0, float2 zw : TEXCOORD1)
{
    PS_OUTPUT o;
    o.Color = tex2D(ColorMap, uv);
    o.Depth = zw.x / zw.y + DepthOffset * o.Color.a;
    return o;
}
)hlsl"},
    {"engine_pixel/kDissolve", "main", "ps_2_0", R"hlsl(
sampler2D BaseMap;
sampler2D NoiseMap;
float Threshold;
float4 EdgeColor;
float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float noise = tex2D(NoiseMap, uv).g;
    clip(noise - Threshold);
    float edge = 1 - smoothstep(0.0, 0.08, noise - Threshold);
    return lerp(tex2D(BaseMap, uv), EdgeColor, edge);
}
)hlsl"},
    {"engine_pixel/kLitPixel", "main", "ps_2_0", R"hlsl(
sampler2D DiffuseMap;
float4 LightColor;
float Power;
float4 main(float2 uv : TEXCOORD0, float3 n : TEXCOORD1, float3 l : TEXCOORD2, float3 h : TEXCOORD3) : COLOR
{
    float3 nn = normalize(n);
    float4 k = lit(dot(nn, normalize(l)), dot(nn, normalize(h)), Power);
    return tex2D(DiffuseMap, uv) * LightColor * k.y + k.z;
}
)hlsl"},
    {"engine_pixel/kGrid", "main", "ps_2_0", R"hlsl(
float GridSize;
float4 LineColor;
float4 FillColor;
float4 main(float3 wp : TEXCOORD1) : COLOR
{
    float2 f = abs(fmod(wp.xz, GridSize)) / GridSize;
    float2 lines = step(0.95, f) + step(f, 0.05);
    float onLine = saturate(lines.x + lines.y);
    int2 cell = (int2)floor(wp.xz / GridSize);
    float checker = ((cell.x + cell.y) % 2 == 0) ? 1.0 : 0.8;
    return lerp(FillColor * checker, LineColor, onLine);
}
)hlsl"},
    {"engine_pixel/kWaterPixel", "main", "ps_2_0", R"hlsl(
sampler2D WaveMap0;
sampler2D WaveMap1;
sampler2D ReflectionMap;
sampler2D RefractionMap;
float4 WaterColor;
float Distortion;

float4 main(float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1, float4 screen : TEXCOORD2, float3 view : TEXCOORD3) : COLOR
{
    float3 n0 = tex2D(WaveMap0, uv0).xyz * 2 - 1;
    float3 n1 = tex2D(WaveMap1, uv1).xyz * 2 - 1;
    float3 n = normalize(n0 + n1);
    float4 proj = screen;
    proj.xy += n.xy * Distortion * screen.w;
    float4 reflection = tex2Dproj(ReflectionMap, proj);
    float4 refraction = tex2Dproj(RefractionMap, proj);
    float fresnel = pow(1 - saturate(dot(normalize(view), n)), 4);
    return lerp(refraction * WaterColor, reflection, fresnel);
}
)hlsl"},
    {"engine_pixel/kGBuffer", "main", "ps_2_0", R"hlsl(
sampler2D AlbedoMap;
float SpecularIntensity;
struct GBUFFER
{
    float4 Albedo : COLOR0;
    float4 Normal : COLOR1;
    float4 Depth  : COLOR2;
};
GBUFFER main(float2 uv : TEXCOORD0, float3 normal : TEXCOORD1, float2 depth : TEXCOORD2)
{
    GBUFFER o;
    o.Albedo = float4(tex2D(AlbedoMap, uv).rgb, SpecularIntensity);
    o.Normal = float4(normalize(normal) * 0.5 + 0.5, 1);
    o.Depth = depth.x / depth.y;
    return o;
}
)hlsl"},
    {"engine_pixel/kShadowBilinear", "main", "ps_2_0", R"hlsl(
sampler2D ShadowMap;
float2 ShadowMapSize;   // texels
float Bias;

float Lit(float2 uv, float depth) { return tex2D(ShadowMap, uv).r + Bias < depth ? 0.0 : 1.0; }

float4 main(float4 shadowPos : TEXCOORD0, float4 color : COLOR0) : COLOR
{
    float3 p = shadowPos.xyz / shadowPos.w;
    float2 texel = p.xy * ShadowMapSize;
    float2 f = frac(texel);
    float2 base = (texel - f) / ShadowMapSize;
    float2 step = 1 / ShadowMapSize;
    float s00 = Lit(base, p.z);
    float s10 = Lit(base + float2(step.x, 0), p.z);
    float s01 = Lit(base + float2(0, step.y), p.z);
    float s11 = Lit(base + step, p.z);
    float lit = lerp(lerp(s00, s10, f.x), lerp(s01, s11, f.x), f.y);
    return color * (0.25 + 0.75 * lit);
}
)hlsl"},
    {"engine_pixel/kPixelLights", "main", "ps_2_0", R"hlsl(
struct PointLight
{
    float3 Position;
    float  Range;
    float4 Color;
};
PointLight Lights[2];
sampler2D DiffuseMap;

float4 main(float2 uv : TEXCOORD0, float3 wp : TEXCOORD1, float3 normal : TEXCOORD2) : COLOR
{
    float3 n = normalize(normal);
    float3 total = 0;
    for (int i = 0; i < 2; i++)
    {
        float3 L = Lights[i].Position - wp;
        float att = saturate(1 - length(L) / Lights[i].Range);
        total += Lights[i].Color.rgb * saturate(dot(n, normalize(L))) * att;
    }
    float4 albedo = tex2D(DiffuseMap, uv);
    return float4(albedo.rgb * total, albedo.a);
}
)hlsl"},
    {"engine_pixel/kBumpedReflection", "main", "ps_2_0", R"hlsl(
sampler2D HeightMap;
sampler2D NormalMap;
samplerCUBE EnvMap;
float HeightScale;
float4 main(float2 uv : TEXCOORD0, float3 view : TEXCOORD1) : COLOR
{
    float3 v = normalize(view);
    float2 shifted = uv + (tex2D(HeightMap, uv).r * HeightScale) * v.xy;
    float3 n = normalize(tex2D(NormalMap, shifted).xyz * 2 - 1);
    return texCUBE(EnvMap, reflect(-v, n));
}
)hlsl"},
    {"engine_pixel/kColourHelpers", "ps_main", "ps_2_0", R"hlsl(
float4 Params;   // exposure, threshold, a signed offset, a step count

float3 Premultiply(float4 c) { c.rgb *= c.a; return c.rgb; }
float MaxChannel(float3 c) { return max(max(c.r, c.g), c.b); }
float3 Posterise(float3 c, float steps) { return floor(c * steps) / steps; }

float4 Grade(float4 c)
{
    float4 g = c;
    g.xz = g.zx;                     // swap red and blue
    g.rgb = Premultiply(g) * Params.x;
    float3 bright = g.rgb > Params.y;  // a mask of 0 and 1
    g.rgb = lerp(g.rgb, Posterise(g.rgb, Params.w), bright);
    int shift = (int)Params.z;       // towards zero
    int half_shift = shift / 2;
    g.a = any(bright) ? MaxChannel(g.rgb) : (all(g.rgb < 0.1) ? -1 : half_shift);
    return g;
}

float4 ps_main(float4 c : COLOR0) : COLOR0 { return Grade(c); }
void vs_main(float4 p : POSITION, float4 c : COLOR0, out float4 oP : POSITION, out float4 oC : COLOR0)
{
    oP = p;
    oC = Grade(c);
}
)hlsl"},
    {"engine_pixel/kColourHelpers", "vs_main", "vs_2_0", R"hlsl(
float4 Params;   // exposure, threshold, a signed offset, a step count

float3 Premultiply(float4 c) { c.rgb *= c.a; return c.rgb; }
float MaxChannel(float3 c) { return max(max(c.r, c.g), c.b); }
float3 Posterise(float3 c, float steps) { return floor(c * steps) / steps; }

float4 Grade(float4 c)
{
    float4 g = c;
    g.xz = g.zx;                     // swap red and blue
    g.rgb = Premultiply(g) * Params.x;
    float3 bright = g.rgb > Params.y;  // a mask of 0 and 1
    g.rgb = lerp(g.rgb, Posterise(g.rgb, Params.w), bright);
    int shift = (int)Params.z;       // towards zero
    int half_shift = shift / 2;
    g.a = any(bright) ? MaxChannel(g.rgb) : (all(g.rgb < 0.1) ? -1 : half_shift);
    return g;
}

float4 ps_main(float4 c : COLOR0) : COLOR0 { return Grade(c); }
void vs_main(float4 p : POSITION, float4 c : COLOR0, out float4 oP : POSITION, out float4 oC : COLOR0)
{
    oP = p;
    oC = Grade(c);
}
)hlsl"},
    {"engine_pixel/kSteepParallax", "main", "ps_2_0", R"hlsl(
sampler2D HeightMap;
sampler2D DiffuseMap;
float Depth;
float4 main(float2 uv : TEXCOORD0, float3 viewTS : TEXCOORD1) : COLOR
{
    const int steps = 6;
    float3 v = normalize(viewTS);
    float2 delta = v.xy * Depth / steps;
    float2 hit = uv;
    float layer = 1;
    for (int i = 0; i < steps; i++)
    {
        float2 at = uv - delta * i;
        if (tex2D(HeightMap, at).g > layer)
        {
            hit = at;
            break;
        }
        layer -= 1.0 / steps;
        hit = at;
    }
    return tex2D(DiffuseMap, hit);
}
)hlsl"},
    {"engine_pixel/kSpriteSheet", "main", "ps_2_0", R"hlsl(
sampler2D Sheet;
float Time;
float FramesPerSecond;
float2 Grid;        // columns, rows
float Spin;

float4 main(float2 uv : TEXCOORD0, float4 tint : COLOR0) : COLOR
{
    float whole;
    float part = modf(Time * FramesPerSecond / (Grid.x * Grid.y), whole);
    float frame = floor(part * Grid.x * Grid.y);
    float2 cell = float2(fmod(frame, Grid.x), trunc(frame / Grid.x));
    float s, c;
    sincos(Spin * Time, s, c);
    float2x2 turn = { c, -s, s, c };
    float2 local = mul(uv - 0.5, turn) + 0.5;
    float2 at = (cell + saturate(local)) / Grid;
    float fade = exp2(-whole) * round(tint.a * 4) / 4;
    return tex2D(Sheet, at) * float4(tint.rgb, fade);
}
)hlsl"},
    {"shaders/particles.vsh", "main", "vs_2_0", R"hlsl(// Point-sprite particles with vertex colour, distance fog and a size that shrinks with age.
uniform float4x4 mvp;
uniform float4 eye;
uniform float time;
uniform float fogStart = 10, fogEnd = 100;

void main(in float4 pos : POSITION, in float4 color : COLOR0, in float age : TEXCOORD0,
          out float4 oPos : POSITION, out float4 oColor : COLOR0, out float oFog : FOG,
          out float oSize : PSIZE) {
    float4 p = pos;
    p.y += sin(time + age * 6.28318) * 0.1;
    oPos = mul(mvp, p);
    oColor = color * (1 - saturate(age));
    float d = distance(p.xyz, eye.xyz);
    oFog = saturate((fogEnd - d) / (fogEnd - fogStart));
    oSize = lerp(8, 1, saturate(age)) / max(oPos.w, 0.001);
}
)hlsl"},
    {"shaders/postfx.psh", "main", "ps_2_0", R"hlsl(// Post-processing: a small blur, then grey-scale blending and a vignette.
sampler2D scene : register(s0);
float2 texel;
float saturation;

static const float2 offsets[4] = { float2(-1, -1), float2(1, -1), float2(-1, 1), float2(1, 1) };
static const float3 luma = float3(0.299, 0.587, 0.114);

float4 main(float2 uv : TEXCOORD0) : COLOR {
    float4 sum = tex2D(scene, uv) * 0.2;
    [unroll] for (int i = 0; i < 4; ++i)
        sum += tex2D(scene, uv + offsets[i] * texel) * 0.2;
    float grey = dot(sum.rgb, luma);
    float3 c = lerp(grey.xxx, sum.rgb, saturation);
    float v = smoothstep(0.8, 0.2, distance(uv, float2(0.5, 0.5)));
    return float4(c * v, 1);
}
)hlsl"},
    {"shaders/ps_pass.cg", "main", "ps_2_0", R"hlsl(// Room and torus pixel shader: decal times diffuse light from the normal map, with
// constant, linear and quadratic attenuation and an ambient term.
uniform sampler2D decal;
uniform sampler2D bump;
uniform float4 lightPos;
uniform float kC;
uniform float kL;
uniform float kQ;
uniform float kD;
uniform float kA;

float4 main(float2 decalCoord : TEXCOORD0, float2 bumpCoord : TEXCOORD1,
            float3 lightTangent : TEXCOORD2, float3 toLight : TEXCOORD3) : COLOR {
    float3 normal = normalize(tex2D(bump, bumpCoord).rgb * 2.0 - 1.0);
    float3 l = normalize(lightTangent);
    float d = length(toLight);
    float attenuation = 1.0 / (kC + kL * d + kQ * d * d);
    float diffuse = max(dot(normal, l), 0.0) * kD * attenuation;
    float4 color = tex2D(decal, decalCoord);
    return float4(color.rgb * saturate(diffuse + kA), color.a);
}
)hlsl"},
    {"shaders/ps_torus.cg", "main", "ps_2_0", R"hlsl(// A plain pixel shader for the torus: its decal, unlit.
sampler2D decal;

float4 main(float2 coord : TEXCOORD0) : COLOR {
    return tex2D(decal, coord);
}
)hlsl"},
    {"shaders/shadow.psh", "main", "ps_2_0", R"hlsl(// Projected shadow-map lookup with a depth compare, writing colour and depth.
sampler2D shadowMap;
sampler2D diffuseMap;
float bias = 0.002;

struct PSOut {
    float4 color : COLOR0;
    float depth : DEPTH;
};

PSOut main(float2 uv : TEXCOORD0, float4 lightSpace : TEXCOORD1, float4 col : COLOR0) {
    float stored = tex2Dproj(shadowMap, lightSpace).r;
    float depth = lightSpace.z / lightSpace.w;
    float lit = step(depth - bias, stored);
    PSOut o;
    o.color = tex2D(diffuseMap, uv) * col * (0.3 + 0.7 * lit);
    o.depth = depth;
    return o;
}
)hlsl"},
    {"shaders/skinning.vsh", "main", "vs_2_0", R"hlsl(// Matrix-palette skinning with two bones per vertex, bones chosen by BLENDINDICES.
#define MAX_BONES 26

float4x3 Bones[MAX_BONES];
float4x4 ViewProj;
float3 LightDir;

struct VSIn {
    float4 pos : POSITION;
    float3 normal : NORMAL;
    float2 weights : BLENDWEIGHT;
    float4 indices : BLENDINDICES;
    float2 uv : TEXCOORD0;
};

struct VSOut {
    float4 pos : POSITION;
    float4 diffuse : COLOR0;
    float2 uv : TEXCOORD0;
};

VSOut main(VSIn v) {
    int4 idx = D3DCOLORtoUBYTE4(v.indices);
    float3 p = mul(v.pos, Bones[idx.x]) * v.weights.x;
    p += mul(v.pos, Bones[idx.y]) * v.weights.y;
    float3 n = mul(v.normal, (float3x3)Bones[idx.x]) * v.weights.x;
    n += mul(v.normal, (float3x3)Bones[idx.y]) * v.weights.y;
    VSOut o;
    o.pos = mul(float4(p, 1), ViewProj);
    o.diffuse = saturate(dot(normalize(n), -LightDir)).xxxx;
    o.uv = v.uv;
    return o;
}
)hlsl"},
    {"shaders/vertex_lights.vsh", "main", "vs_2_0", R"hlsl(// Per-vertex lighting from four point lights with attenuation and specular, fog by distance.
#define NUM_LIGHTS 4
float4x4 WorldViewProj;
float4x4 World;
float3 LightPos[NUM_LIGHTS];
float4 LightColor[NUM_LIGHTS];
float3 LightAtten[NUM_LIGHTS];
float3 Eye;
float4 Ambient;
float SpecPower;
struct VSOut { float4 pos : POSITION; float4 diff : COLOR0; float4 spec : COLOR1; float2 uv : TEXCOORD0; float fog : FOG; };
VSOut main(float4 pos : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0) {
    VSOut o;
    o.pos = mul(pos, WorldViewProj);
    float3 wp = mul(pos, World).xyz;
    float3 wn = normalize(mul(n, (float3x3)World));
    float3 v = normalize(Eye - wp);
    float4 diff = Ambient, spec = 0;
    for (int i = 0; i < NUM_LIGHTS; i++) {
        float3 l = LightPos[i] - wp;
        float d = length(l);
        l /= d;
        float att = 1.0 / dot(LightAtten[i], float3(1, d, d * d));
        float ndl = max(0, dot(wn, l));
        float3 h = normalize(l + v);
        diff += LightColor[i] * ndl * att;
        spec += LightColor[i] * pow(max(0, dot(wn, h)), SpecPower) * att * (ndl > 0);
    }
    o.diff = saturate(diff);
    o.spec = saturate(spec);
    o.uv = uv;
    o.fog = saturate(1 - length(wp - Eye) / 100);
    return o;
}
)hlsl"},
    {"shaders/vs_pass.cg", "main", "vs_2_0", R"hlsl(// Room vertex shader: clip position, and the light and eye directions in the tangent
// frame of the surface for per-pixel bump mapping.
struct VertexIn {
    float3 position : POSITION;
    float3 normal : NORMAL;
    float3 tangent : TEXCOORD0;
    float2 decalCoord : TEXCOORD1;
    float2 bumpCoord : TEXCOORD2;
};

struct VertexOut {
    float4 position : POSITION;
    float2 decalCoord : TEXCOORD0;
    float2 bumpCoord : TEXCOORD1;
    float3 lightTangent : TEXCOORD2;
    float3 toLight : TEXCOORD3;
};

uniform float4x4 modelViewProj;
uniform float4 lightPos;

VertexOut main(VertexIn v) {
    VertexOut o;
    o.position = mul(modelViewProj, float4(v.position, 1.0));
    float3 n = normalize(v.normal);
    float3 t = normalize(v.tangent);
    float3 b = cross(n, t);
    float3 l = lightPos.xyz - v.position;
    o.lightTangent = float3(dot(l, t), dot(l, b), dot(l, n));
    o.toLight = l;
    o.decalCoord = v.decalCoord;
    o.bumpCoord = v.bumpCoord;
    return o;
}
)hlsl"},
    {"shaders/vs_torus.cg", "main", "vs_2_0", R"hlsl(// Torus vertex shader: the surface point, its frame and texture coordinates from the grid
// parameters (s, t) in [0, 1], lit by the light given in the torus's own space.
struct VertexOut {
    float4 position : POSITION;
    float2 decalCoord : TEXCOORD0;
    float2 bumpCoord : TEXCOORD1;
    float3 lightTangent : TEXCOORD2;
    float3 toLight : TEXCOORD3;
};

uniform float4x4 modelViewProj;
uniform float4 objectLightPosition;

static const float PI2 = 6.28318531;
static const float R = 0.2;   // from the centre to the middle of the tube
static const float r = 0.07;  // of the tube

VertexOut main(float2 grid : POSITION) {
    float u = grid.x * PI2;
    float v = grid.y * PI2;
    float su, cu, sv, cv;
    sincos(u, su, cu);
    sincos(v, sv, cv);
    float3 p = float3((R + r * cv) * cu, r * sv, (R + r * cv) * su);
    float3 n = float3(cv * cu, sv, cv * su);
    float3 t = float3(-su, 0, cu);
    float3 b = cross(n, t);
    VertexOut o;
    o.position = mul(modelViewProj, float4(p, 1));
    float3 l = objectLightPosition.xyz - p;
    o.lightTangent = float3(dot(l, t), dot(l, b), dot(l, n));
    o.toLight = l;
    o.decalCoord = grid * float2(8, 2);
    o.bumpCoord = grid * float2(8, 2);
    return o;
}
)hlsl"},
    {"shaders/water.vsh", "main", "vs_2_0", R"hlsl(// Gerstner-style waves: a sum of three directional waves moves the grid and bends its normal.
float4x4 viewProj;
float time;
float3 waveDir[3] = { float3(1, 0, 0), float3(0.7, 0, 0.7), float3(-0.3, 0, 0.9) };
float waveAmp[3] = { 0.5, 0.25, 0.125 };
float waveFreq[3] = { 1, 2.1, 4.3 };

struct Out {
    float4 pos : POSITION;
    float3 normal : TEXCOORD0;
    float2 uv : TEXCOORD1;
};

float wave(int i, float3 p, out float3 gradient) {
    float phase = dot(waveDir[i], p) * waveFreq[i] + time * (i + 1);
    float s, c;
    sincos(phase, s, c);
    gradient = waveDir[i] * waveFreq[i] * waveAmp[i] * c;
    return waveAmp[i] * s;
}

Out main(float3 p : POSITION, float2 uv : TEXCOORD0) {
    float height = 0;
    float3 slope = 0;
    for (int i = 0; i < 3; i++) {
        float3 g;
        height += wave(i, p, g);
        slope += g;
    }
    Out o;
    o.pos = mul(float4(p.x, height, p.z, 1), viewProj);
    o.normal = normalize(float3(-slope.x, 1, -slope.z));
    o.uv = uv;
    return o;
}
)hlsl"},
    {"shaders/chroma.psh", "main", "ps_2_0", R"hlsl(// 4:2:0 to RGB: luma at full resolution, chroma from a half-size plane sampled at the four
// surrounding chroma sites and blended bilinearly through a 2x2 matrix of the sub-texel
// phase, then a BT.601 matrix and range expansion.
sampler2D luma : register(s0);
sampler2D chroma : register(s1);
float4 chroma_texel;   // xy: 1 / chroma size, zw: chroma size
float4x4 yuv_to_rgb;

float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float y = tex2D(luma, uv).r;
    float2 pos = uv * chroma_texel.zw - 0.5;
    float2 phase = frac(pos);
    float2 base = (pos - phase + 0.5) * chroma_texel.xy;
    float2 c00 = tex2D(chroma, base).rg;
    float2 c10 = tex2D(chroma, base + float2(chroma_texel.x, 0)).rg;
    float2 c01 = tex2D(chroma, base + float2(0, chroma_texel.y)).rg;
    float2 c11 = tex2D(chroma, base + chroma_texel.xy).rg;
    // rows: the weights of the top and the bottom pair
    float2x2 w = float2x2(1 - phase.x, phase.x, 1 - phase.x, phase.x);
    float2 top = mul(w[0], float2x2(c00, c10));
    float2 bottom = mul(w[1], float2x2(c01, c11));
    float2 uvc = lerp(top, bottom, phase.y);
    float4 yuv = float4(y, uvc, 1);
    return float4(saturate(mul(yuv, yuv_to_rgb).rgb), 1);
}
)hlsl"},
    {"shaders/gauss13.psh", "main", "ps_2_0", R"hlsl(// A 13-tap Gaussian in two dimensions: the centre, a ring of four at distance one, a ring of
// four diagonals and four taps at distance two, offsets in a uniform array as engines pass
// them.
sampler2D source : register(s0);
float4 offsets[6];   // xy and zw: two offsets each, already in texels
float3 weights;      // centre, ring, outer

float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float4 sum = tex2D(source, uv) * weights.x;
    for (int i = 0; i < 2; i++) {
        sum += (tex2D(source, uv + offsets[i].xy) + tex2D(source, uv + offsets[i].zw)) * weights.y;
    }
    for (int j = 2; j < 6; j++) {
        sum += (tex2D(source, uv + offsets[j].xy) + tex2D(source, uv + offsets[j].zw)) * weights.z;
    }
    return sum;
}
)hlsl"},
    {"shaders/gauss15.psh", "main", "ps_2_0", R"hlsl(// One pass of a separable Gaussian blur: 15 taps along `direction` (texel-sized, x or y),
// sigma about 3.5. The taps are independent: every coordinate comes from the texcoord.
sampler2D source : register(s0);
float2 direction;

static const float weights[8] = {
    0.1122, 0.1050, 0.0862, 0.0622, 0.0394, 0.0219, 0.0107, 0.0046
};

float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float4 sum = tex2D(source, uv) * weights[0];
    for (int i = 1; i < 8; i++) {
        float2 offset = direction * i;
        sum += (tex2D(source, uv + offset) + tex2D(source, uv - offset)) * weights[i];
    }
    return sum;
}
)hlsl"},
    {"shaders/luminance.psh", "main", "ps_2_0", R"hlsl(// HDR luminance downscale: the log-average luminance of a 3x3 block (9 taps at texel
// centres), the first step of automatic exposure.
sampler2D hdr : register(s0);
float2 texel;

static const float3 lum = float3(0.2125, 0.7154, 0.0721);

float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float sum = 0;
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 3; x++) {
            float3 c = tex2D(hdr, uv + (float2(x, y) - 1) * texel).rgb;
            sum += log(dot(c, lum) + 0.0001);
        }
    return sum / 9;
}
)hlsl"},
    {"shaders/procamp.psh", "main", "ps_2_0", R"hlsl(// Video processing amplifier: brightness, contrast, hue and saturation folded into one
// colour matrix on the CPU, applied here with a black level and a gamma.
sampler2D frame : register(s0);
float4x4 colour_matrix;  // row-vector convention: rgb1 * M
float black;
float gamma;

float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float4 c = tex2D(frame, uv);
    float3 rgb = mul(float4(c.rgb, 1), colour_matrix).rgb;
    rgb = saturate((rgb - black) / (1 - black));
    return float4(pow(rgb, gamma), c.a);
}
)hlsl"},
    {"shaders/rotated_blur.psh", "main", "ps_2_0", R"hlsl(// A directional blur along any angle: twelve taps of a kernel laid out along x, turned by
// the rotation-and-scale matrix the application passes as a float4 (cos, sin, -sin, cos
// times the length), each tap weighted.
sampler2D source : register(s0);
float4 rotation;
float2 kernel[12];      // tap offsets in texels, along x before the rotation
float weights[12];

float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float4 sum = 0;
    for (int i = 0; i < 12; i++) {
        float2 offset = mul(kernel[i], float2x2(rotation.x, rotation.y, rotation.z, rotation.w));
        sum += tex2D(source, uv + offset) * weights[i];
    }
    return sum;
}
)hlsl"},
    {"shaders/sharpen17.psh", "main", "ps_2_0", R"hlsl(// Diagonal sharpen with 17 taps: the centre and four diagonal arms of four taps each, walked
// one texel at a time with the coordinates stepped apart, weights falling off along each arm.
sampler2D frame : register(s0);
float2 texel;
float strength;

static const float falloff[4] = { 0.4, 0.3, 0.2, 0.1 };

float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float4 centre = tex2D(frame, uv);
    float4 around = 0;
    float2 ne = uv, nw = uv, se = uv, sw = uv;
    for (int i = 0; i < 4; i++) {
        ne.x += texel.x; ne.y -= texel.y;
        nw.x -= texel.x; nw.y -= texel.y;
        se.x += texel.x; se.y += texel.y;
        sw.x -= texel.x; sw.y += texel.y;
        around += (tex2D(frame, ne) + tex2D(frame, nw) + tex2D(frame, se) + tex2D(frame, sw)) * falloff[i];
    }
    around *= 0.25;
    return saturate(centre + (centre - around) * strength);
}
)hlsl"},
    {"shaders/sharpen9.psh", "main", "ps_2_0", R"hlsl(// Unsharp mask over a 3x3 neighbourhood: the centre pushed away from the weighted local
// average by `amount`, clamped to the displayable range.
sampler2D frame : register(s0);
float2 texel;     // 1 / frame size
float amount;

static const float2 taps[8] = {
    float2(-1, -1), float2(0, -1), float2(1, -1),
    float2(-1,  0),                float2(1,  0),
    float2(-1,  1), float2(0,  1), float2(1,  1),
};
static const float weights[8] = { 1, 2, 1, 2, 2, 1, 2, 1 };

float4 main(float2 uv : TEXCOORD0) : COLOR
{
    float4 centre = tex2D(frame, uv);
    float4 blur = centre * 4;
    for (int i = 0; i < 8; i++)
        blur += tex2D(frame, uv + taps[i] * texel) * weights[i];
    blur /= 16;
    return saturate(centre + (centre - blur) * amount);
}
)hlsl"},
};

}  // namespace whole
