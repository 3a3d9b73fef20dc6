// Vertex-lit diffuse with exponential fog computed in the vertex shader; the fog colour and
// the lighting come from the shared header, the macros from the application.
#include "common.fxh"

float4 vFogColor = {0.5f, 0.5f, 0.5f, 1.0f};
float4 vMaterial : Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};

texture tDiffuse;
sampler DiffuseSampler = sampler_state {
    Texture = (tDiffuse);
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Point;
};

VS_OUTPUT VS_Lambert(float4 Pos : POSITION, float3 Normal : NORMAL, float2 Tex : TEXCOORD0) {
    VS_OUTPUT Out = (VS_OUTPUT)0;
    Out.Pos = mul(Pos, matWorldViewProj);
    float3 N = normalize(mul(Normal, (float3x3)matWorld));
    Out.Diffuse = vMaterial * saturate(dot(N, -vLightDir));
    Out.Diffuse.a = 1.0f;
    Out.Tex = Tex;
    Out.Fog = FogFactor(Out.Pos.w);
    return Out;
}

float4 PS_Lambert(VS_OUTPUT In) : COLOR0 {
    float4 c = In.Diffuse;
#ifdef USE_TEXTURE
    c *= tex2D(DiffuseSampler, In.Tex);
#endif
    return lerp(vFogColor, c, In.Fog);
}

technique Lambert {
    pass P0 {
        VertexShader = compile vs_2_0 VS_Lambert();
        PixelShader = compile ps_2_0 PS_Lambert();
        FogEnable = False;
        Lighting = FALSE;
    }
}
