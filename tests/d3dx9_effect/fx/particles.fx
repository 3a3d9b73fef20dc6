// Additive point-sprite particles: the sprites' size scaled with distance, fogged by the
// vertex fog, the texture wrapped across the sprite's coordinates.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float ParticleSize < float UIMin = 0.5; float UIMax = 32; > = 8.0;
float4 ParticleColor : DIFFUSE = {1.0, 0.6, 0.2, 1.0};
texture SparkTexture < string ResourceName = "spark.dds"; >;

sampler SparkSampler = sampler_state
{
    Texture = <SparkTexture>;
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
    AddressU = Clamp;
    AddressV = Clamp;
    MaxMipLevel = 0;
    SRGBTexture = false;
};

struct ParticleOut
{
    float4 Position : POSITION;
    float4 Color : COLOR0;
    float Size : PSIZE;
};

ParticleOut ParticleVS(float4 pos : POSITION)
{
    ParticleOut o;
    o.Position = mul(pos, WorldViewProj);
    o.Color = ParticleColor;
    o.Size = ParticleSize;
    return o;
}

float4 ParticlePS(float4 color : COLOR0, float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(SparkSampler, uv) * color;
}

technique Sprites
{
    pass Additive
    {
        VertexShader = compile vs_2_0 ParticleVS();
        PixelShader = compile ps_2_0 ParticlePS();
        PointSpriteEnable = TRUE;
        PointScaleEnable = FALSE;
        PointSize = <ParticleSize>;
        PointSize_Min = 1.0f;
        PointSize_Max = 64.0f;
        PointScale_A = 0.0f;
        PointScale_B = 0.0f;
        PointScale_C = 1.0f;
        AlphaBlendEnable = TRUE;
        SrcBlend = One;
        DestBlend = One;
        ZWriteEnable = FALSE;
        ZEnable = FALSE;
        CullMode = None;
        Wrap0 = U | V;
        FogEnable = TRUE;
        FogVertexMode = Linear;
        FogTableMode = None;
        NormalizeNormals = true;
        DitherEnable = true;
        VertexBlend = Disable;
        ColorVertex = true;
        DiffuseMaterialSource = Color1;
    }
}
