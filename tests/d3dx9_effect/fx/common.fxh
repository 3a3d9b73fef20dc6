// Shared declarations of the scene's shaders.
#ifndef COMMON_FXH
#define COMMON_FXH

float4x4 matWorldViewProj : WorldViewProjection;
float4x4 matWorld : World;
float3 vLightDir : Direction = {0.0f, -0.707f, 0.707f};

#ifndef FOG_DENSITY
#define FOG_DENSITY 0.02
#endif

struct VS_OUTPUT {
    float4 Pos : POSITION;
    float4 Diffuse : COLOR0;
    float2 Tex : TEXCOORD0;
    float Fog : TEXCOORD1;
};

float FogFactor(float distance) { return saturate(exp(-distance * FOG_DENSITY)); }

#endif
