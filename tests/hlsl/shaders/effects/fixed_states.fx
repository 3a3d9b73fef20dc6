// Old-style effect: fixed-function states written in whatever letter case their author
// liked, shader objects in variables, an asm pass and a sampler named Texture.

float4x4 WorldViewProj : WorldViewProjection;
float4 Tint = { 1.0, 0.5, 0.25, 1.0 };
float4 AlphaRefColor;

teXture DiffuseMap < string name = "diffuse.tga"; >;
Texture2d DetailMap;
TEXTURE LightMap;

sampler Texture = sampler_state
{
    TEXTURE = <DiffuseMap>;
    MINFILTER = LINEAR;
    MagFilter = Linear;
    mipfilter = none;
};

Sampler2D DetailSampler { Texture = (DetailMap); AddressU = MIRROR; AddressV = Mirror; };
samplerCube EnvSampler;

float4 vs_main(float4 pos : POSITION, float2 uv : TEXCOORD0, out float2 uvOut : TEXCOORD0) : POSITION
{
    uvOut = uv;
    return mul(pos, WorldViewProj);
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(Texture, uv) * tex2D(DetailSampler, uv * 4) * Tint;
}

VertexShader TransformVS = compile vs_2_0 vs_main();
PixelShader TintPS = compile ps_2_0 ps_main();
VertexShader ShaderTable[2] = { compile vs_2_0 vs_main(), NULL };
PixelShader Passthrough = asm
{
    ps_2_0
    dcl t0.xy
    dcl_2d s0
    texld r0, t0, s0
    mov oC0, r0
};

TECHNIQUE FixedAndShaders
{
    PASS p0
    {
        VertexShader = (TransformVS);
        PixelShader = (TintPS);
        ZENABLE = True;
        ZFunc = LessEqual;
        AlphaTestEnable = TRUE;
        AlphaRef = 0x80;
        AlphaFunc = Greater;
        Sampler[0] = (Texture);
        Texture[1] = <LightMap>;
        ColorOp[1] = Modulate;
        ColorArg1[1] = Texture;
        ColorArg2[1] = Current;
        TexCoordIndex[1] = 0;
        Lighting = false;
        FogColor = { 0.5, 0.5, 0.5, 1.0 };
        VertexShaderConstant4[0] = <WorldViewProj>;
    }
    pAsS p1
    {
        VertexShader = NULL;
        PixelShader = asm
        {
            ps_2_0
            def c0, 1, 0, 0, 1
            mov oC0, c0
        };
        StencilEnable = false;
    }
}
technique Table { pass { VertexShader = (ShaderTable[0]); PixelShader = (Passthrough); } }
