// Cel shading with an outline: the back faces pushed out along their normals in black, then
// the model banded through a ramp. The shaders are kept in variables the passes name.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4x4 WorldIT : WORLDINVERSETRANSPOSE;
float OutlineWidth < float UIMin = 0.0; float UIMax = 0.1; > = 0.02;
float4 OutlineColor = {0, 0, 0, 1};
float3 LightDir = {0, 0, 1};
float4 BaseColor = {1, 0.5, 0, 1};

float4 OutlineVS(float4 pos : POSITION, float3 n : NORMAL) : POSITION {
    return mul(float4(pos.xyz + n * OutlineWidth, 1), WorldViewProj);
}
float4 OutlinePS() : COLOR { return OutlineColor; }

void ToonVS(float4 pos : POSITION, float3 n : NORMAL, out float4 oPos : POSITION, out float oShade : TEXCOORD0) {
    oPos = mul(pos, WorldViewProj);
    oShade = saturate(dot(normalize(mul(n, (float3x3)WorldIT)), -LightDir));
}
float4 ToonPS(float shade : TEXCOORD0) : COLOR {
    float band = shade > 0.5 ? 1.0 : (shade > 0.2 ? 0.6 : 0.3);
    return BaseColor * band;
}

VertexShader OutlineShader < string Purpose = "outline"; > = compile vs_2_0 OutlineVS();
PixelShader OutlineColorShader = compile ps_2_0 OutlinePS();
VertexShader ToonShader = compile vs_2_0 ToonVS();
PixelShader ToonColorShader = compile ps_2_0 ToonPS();

technique Toon < string Description = "outline then bands"; int Passes = 2; >
{
    pass Outline < bool Outline = true; >
    {
        VertexShader = <OutlineShader>;
        PixelShader = <OutlineColorShader>;
        CullMode = CW;
        ZEnable = false;
    }
    pass Shade < bool Outline = false; >
    {
        VertexShader = (ToonShader);
        PixelShader = (ToonColorShader);
        CullMode = CCW;
    }
}
