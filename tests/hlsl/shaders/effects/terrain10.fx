// Terrain.fx: written for the Direct3D 10 effect framework, with a shader model 2 path
// for older cards. Constants live in constant buffers laid out by packoffset.

cbuffer cbPerObject : register(b0)
{
    row_major float4x4 g_mWorldViewProj : packoffset(c0);
    float4 g_vFogColor : packoffset(c5);
    float g_fFogStart : packoffset(c4);
    float g_fFogEnd : packoffset(c6.x) < string UIName = "Fog end"; >;
};

cbuffer cbPerFrame
{
    float3 g_vLightDir = float3(0, 1, 0);
    float g_fAmbient;
}

tbuffer tbHeights
{
    float4 g_HeightScale;
};

Texture2D<float4> g_txDiffuse;
Texture2D g_txDetail;

SamplerState samLinear
{
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = Wrap;
    AddressV = Wrap;
};

sampler2D samDiffuse9 = sampler_state { Texture = <g_txDiffuse>; MinFilter = LINEAR; MagFilter = LINEAR; };

BlendState NoBlending
{
    AlphaToCoverageEnable = FALSE;
    BlendEnable[0] = FALSE;
    RenderTargetWriteMask[0] = 0x0F;
};

DepthStencilState EnableDepth
{
    DepthEnable = TRUE;
    DepthWriteMask = ALL;
    DepthFunc = LESS_EQUAL;
};

RasterizerState rsSolid { FillMode = Solid; CullMode = Back; MultisampleEnable = false; };

struct VS_INPUT
{
    float4 Pos : POSITION;
    float3 Norm : NORMAL;
    float2 Tex : TEXCOORD0;
};

struct PS_INPUT
{
    float4 Pos : POSITION;
    float2 Tex : TEXCOORD0;
    float2 Shade : TEXCOORD1;   // x: diffuse, y: fog
};

PS_INPUT VS(VS_INPUT input)
{
    PS_INPUT output;
    output.Pos = mul(input.Pos, g_mWorldViewProj);
    output.Tex = input.Tex;
    output.Shade.x = saturate(dot(input.Norm, g_vLightDir)) + g_fAmbient;
    output.Shade.y = saturate((g_fFogEnd - output.Pos.z) / (g_fFogEnd - g_fFogStart));
    return output;
}

float4 PS(PS_INPUT input) : COLOR0
{
    float4 c = tex2D(samDiffuse9, input.Tex) * input.Shade.x;
    return lerp(g_vFogColor, c, input.Shade.y);
}

GeometryShader gsStreamOut = ConstructGSWithSO(CompileShader(gs_4_0, VS()), "POSITION.xyzw; TEXCOORD0.xy");

technique10 Render
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, VS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, PS()));
        SetBlendState(NoBlending, float4(0.0f, 0.0f, 0.0f, 0.0f), 0xFFFFFFFF);
        SetDepthStencilState(EnableDepth, 0);
        SetRasterizerState(rsSolid);
    }
}

fxgroup Legacy < string Note = "shader model 2"; >
{
    technique11 Render9
    {
        pass P0
        {
            SetVertexShader(CompileShader(vs_2_0, VS()));
            SetPixelShader(CompileShader(ps_2_0, PS()));
        }
    }
}

technique RenderSM2
{
    pass P0
    {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PS();
    }
}
