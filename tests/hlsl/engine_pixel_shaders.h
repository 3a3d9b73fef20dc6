// The shaders of engine_pixel_test.cpp, kept apart so that the device's whole-program comparison
// draws the very same sources.
#pragma once

namespace engine_pixel_shaders {

// The samplers are pinned to s0, s1 and s2. Normal map texels are expanded from 0..1 to -1..1, and
// the interpolated vectors are normalised again because interpolation shortens them. The last
// assignment to alpha is needed since the lighting sum has scaled alpha and added specular to it.
inline const char* const kNormalMapped = R"(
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
)";

// The view vector points from the surface to the eye, so it is negated to give reflect an incoming
// direction. Seen head on, the pow term is 0 and the blend equals FresnelBias; at a grazing angle
// the term is 1 and the environment replaces the base whatever the bias.
inline const char* const kFresnelCube = R"(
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
)";

// The taps lie half a texel from the projected point, and each compares the stored depth with the
// receiver's depth less the bias. A tap counts a quarter, so two lit taps out of four give 0.5 and
// a brightness of 0.3 + 0.7 * 0.5 = 0.65. Full shadow keeps 0.3.
inline const char* const kShadowPcf = R"(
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
)";

// clip discards on negative values only, so an alpha exactly equal to AlphaRef is kept. The test
// uses texture alpha times vertex alpha and comes before Tint, whose alpha thus has no say in what
// is discarded. AlphaRef has a default of 0.5 that applies unless the caller sets it.
inline const char* const kAlphaTest = R"(
sampler2D Foliage;
float AlphaRef = 0.5;
float4 Tint;
float4 main(float2 uv : TEXCOORD0, float4 color : COLOR0) : COLOR
{
    float4 c = tex2D(Foliage, uv) * color;
    clip(c.a - AlphaRef);
    return c * Tint;
}
)";

// Light and detail are both doubled, so 0.5 in either map leaves the base unchanged: 0.4 * 0.5 * 2
// * (0.5 * 2) is 0.4 again. The fog factor runs backwards from what one may expect: 1 means no fog
// and 0 means pure FogColor.
inline const char* const kFogLightmap = R"(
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
)";

// Bands gives three levels: 0.2 below 0.1, 0.6 from 0.1 up to 0.6, and 1.0 from 0.6 on, because
// step already counts its edge as passed. LightDir is used without normalising, so its length
// shifts where the bands fall. The shade scales alpha too, but the rim is added to the colour
// alone.
inline const char* const kToonRim = R"(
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
)";

// The height is scaled and biased before it moves the coordinates. With a scale of 0.04 and a bias
// of -0.02, a height of 0.5 gives no shift and a height of 1 gives 0.02 along v.xy. As v.xy is not
// divided by v.z, the shift cannot exceed the size of h, even at grazing angles.
inline const char* const kParallax = R"(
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
)";

// The texel is brought to linear light before exposure and returned to gamma afterwards, so the x
// / (1 + x) curve works on linear values. With an exposure of 1, white maps to 0.5 and comes out
// near 0.73.
inline const char* const kGammaHalf = R"(
sampler2D SceneMap;
half Exposure;
half4 main(half2 uv : TEXCOORD0) : COLOR
{
    half3 linearColour = pow(tex2D(SceneMap, uv).rgb, 2.2) * Exposure;
    half3 mapped = linearColour / (1 + linearColour);
    return half4(pow(saturate(mapped), 1 / 2.2), 1);
}
)";

// Attenuation is 1 minus the squared length of lightVec, so the vector must arrive already divided
// by the light's range: a length of 0.5 leaves 0.75, and from 1 on the light is gone. tex2Dproj
// divides the cookie's coordinates by proj.w.
inline const char* const kProjectedCookie = R"(
sampler2D Cookie;
sampler2D BaseMap;
float4 LightColor;
float4 main(float2 uv : TEXCOORD0, float4 proj : TEXCOORD1, float3 lightVec : TEXCOORD2) : COLOR
{
    float atten = saturate(1 - dot(lightVec, lightVec));
    float4 cookie = tex2Dproj(Cookie, proj);
    return tex2D(BaseMap, uv) * cookie * LightColor * atten;
}
)";

// faceforward turns the normal against the incident ray, so surfaces seen from behind refract and
// reflect like those seen from the front. Both refract and reflect take the incident direction
// pointing towards the surface, which is why it is not negated here.
inline const char* const kGlass = R"(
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
)";

// Depth is divided per pixel from the interpolated z and w and then moved by DepthOffset times the
// texture's alpha, so a texel with zero alpha keeps its plain depth. The colour must be sampled
// first because the depth reads its alpha.
inline const char* const kColourDepth = R"(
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
)";

// Pixels whose noise lies under the threshold are discarded, and the survivors next to it glow. At
// a difference of 0 the edge colour covers the pixel fully, at 0.04 it is mixed half and half, and
// from 0.08 on only the base remains.
inline const char* const kDissolve = R"(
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
)";

// lit returns the diffuse factor in y and the specular one in z, with specular at 0 when the
// surface faces away from the light. Adding the scalar k.z spreads it over all four channels,
// alpha included.
inline const char* const kLitPixel = R"(
sampler2D DiffuseMap;
float4 LightColor;
float Power;
float4 main(float2 uv : TEXCOORD0, float3 n : TEXCOORD1, float3 l : TEXCOORD2, float3 h : TEXCOORD3) : COLOR
{
    float3 nn = normalize(n);
    float4 k = lit(dot(nn, normalize(l)), dot(nn, normalize(h)), Power);
    return tex2D(DiffuseMap, uv) * LightColor * k.y + k.z;
}
)";

// A procedural floor grid: fmod and floor of negative positions, an int remainder, step.
inline const char* const kGrid = R"(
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
)";

// The offset is multiplied by screen.w because tex2Dproj divides by w afterwards; the two cancel,
// and the shift on screen is n.xy * Distortion at any distance. Reflection and refraction share
// the shifted coordinates so that both ripple together.
inline const char* const kWaterPixel = R"(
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
)";

// Writes three render targets in one pass. The normal is packed from -1..1 into 0..1, so a zero
// component is stored as 0.5, and a reader has to undo that. Albedo alpha carries the specular
// intensity, and the single depth value is copied to all four channels of its target.
inline const char* const kGBuffer = R"(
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
)";

// Four taps weighted by where the sample falls between texels, as bilinear filtering of the
// comparisons would weight them.
inline const char* const kShadowBilinear = R"(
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
)";

// Attenuation falls in a straight line with distance: at half of Range it is 0.5, and from Range
// onwards saturate holds it at 0 so that a far light cannot subtract from the total. The constant
// loop bound has to match the size of the Lights array.
inline const char* const kPixelLights = R"(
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
)";

// A reflection read through a normal read at coordinates a height map shifted: three levels
// of dependent reads, within the four ps_2_0 allows.
inline const char* const kBumpedReflection = R"(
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
)";

inline const char* const kColourHelpers = R"(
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
)";

// A linear search along the view ray for where it enters a height field, leaving the loop at
// the first hit: the loop is unrolled and the break becomes a flag on the later steps. The
// six height reads depend on none of each other and the last read on them: two levels, but
// registers reused in source order chain them into more than ps_2_0's four.
inline const char* const kSteepParallax = R"(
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
)";

// A sprite sheet animated in the pixel shader: the frame from modf of the time, the sprite
// turned by a 2x2 matrix made with sincos, and the fade from exp2.
inline const char* const kSpriteSheet = R"(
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
)";

}  // namespace engine_pixel_shaders
