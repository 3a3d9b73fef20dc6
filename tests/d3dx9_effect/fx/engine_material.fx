// An engine's material: point lights in an array of structs, how many of them the shader
// loops over compiled in per technique, and the fog colour and depth bias taken from the
// material's own parameters.
struct PointLight {
    float3 Position;
    float4 Color;
    float Range;
};

PointLight Lights[2] : LIGHTS;
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4x4 World : WORLD;
float4 Albedo < string UIWidget = "Color"; > = {1, 1, 1, 1};
float4 FogTint = {0.25, 0.5, 0.75, 1};
float3 Backdrop = {1, 0.5, 0};
float DecalBias < float UIMin = 0; float UIMax = 4; > = 1;

struct VsIn {
    float4 pos : POSITION;
    float3 normal : NORMAL;
};

struct VsOut {
    float4 pos : POSITION;
    float4 color : COLOR0;
};

VsOut MaterialVS(VsIn i, uniform int lights)
{
    VsOut o;
    o.pos = mul(i.pos, WorldViewProj);
    float3 wp = mul(i.pos, World).xyz;
    float3 n = normalize(mul(i.normal, (float3x3)World));
    float3 sum = 0;
    for (int k = 0; k < lights; k++) {
        float3 d = Lights[k].Position - wp;
        float att = saturate(1 - length(d) / Lights[k].Range);
        sum += Lights[k].Color.rgb * saturate(dot(n, normalize(d))) * att;
    }
    o.color = float4(Albedo.rgb * sum, Albedo.a);
    return o;
}

float4 MaterialPS(float4 c : COLOR0) : COLOR { return c; }

technique TwoLights
{
    pass P0
    {
        VertexShader = compile vs_2_0 MaterialVS(2);
        PixelShader = compile ps_2_0 MaterialPS();
        FogColor = <FogTint>;
        TextureFactor = (Backdrop);
        DepthBias = -0.0005 * DecalBias;
        SlopeScaleDepthBias = (DecalBias > 2 ? 2.0 : 0.0);
        ZEnable = false;
        CullMode = none;
    }
}

technique OneLight
{
    pass P0
    {
        VertexShader = compile vs_2_0 MaterialVS(1);
        PixelShader = compile ps_2_0 MaterialPS();
        ZEnable = false;
        CullMode = none;
    }
}
