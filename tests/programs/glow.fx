// A textured surface with a glow added in a second pass.

float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4 GlowColor = float4(0.0f, 0.0f, 0.0f, 0.0f);

texture DiffuseMap;
sampler DiffuseSampler = sampler_state
{
    Texture = <DiffuseMap>;
    MinFilter = Point;
    MagFilter = Point;
    MipFilter = None;
    AddressU = Clamp;
    AddressV = Clamp;
};

struct VS_OUTPUT
{
    float4 Position : POSITION;
    float2 TexCoord : TEXCOORD0;
};

VS_OUTPUT RenderSceneVS(float4 vPos : POSITION, float2 vTexCoord0 : TEXCOORD0)
{
    VS_OUTPUT Output;
    Output.Position = mul(vPos, WorldViewProj);
    Output.TexCoord = vTexCoord0;
    return Output;
}

float4 RenderScenePS(float2 TexCoord : TEXCOORD0) : COLOR0
{
    return tex2D(DiffuseSampler, TexCoord);
}

float4 GlowPS() : COLOR0
{
    return GlowColor;
}

technique RenderScene
{
    pass P0
    {
        VertexShader = compile vs_2_0 RenderSceneVS();
        PixelShader = compile ps_2_0 RenderScenePS();
        CullMode = None;
        ZEnable = true;
    }
    pass P1
    {
        VertexShader = compile vs_2_0 RenderSceneVS();
        PixelShader = compile ps_2_0 GlowPS();
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
        ZFunc = LessEqual;
    }
}
