// Bloom: bright pass, two separable blurs at quarter size, then a combine over the scene.
// Each pass draws a screen quad; the application swaps render targets between them.

float2 g_TexelSize;            // 1 / render target size
float  g_BrightThreshold = 0.7f;
float  g_BloomIntensity = 1.25f;
float  g_BaseIntensity = 1.0f;
static const float g_Weights[3] = { 0.5f, 0.3f, 0.2f };

texture SceneTex;
texture BlurTex : RENDERCOLORTARGET < float2 ViewportRatio = { 0.25, 0.25 }; int MipLevels = 1; string Format = "A8R8G8B8"; >;

sampler2D SceneSampler = sampler_state
{
    Texture = (SceneTex);
    MinFilter = Point;
    MagFilter = Point;
    MipFilter = None;
    AddressU = Clamp;
    AddressV = Clamp;
};

sampler2D BlurSampler = sampler_state
{
    texture = <BlurTex>;
    minfilter = linear;
    magfilter = linear;
    addressu = clamp;
    addressv = clamp;
};

struct QuadVertex
{
    float4 pos : POSITION;
    float2 uv  : TEXCOORD0;
};

QuadVertex VS_Quad(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    QuadVertex o;
    o.pos = float4(pos.xy, 0, 1);
    o.uv = uv + 0.5f * g_TexelSize;   // texel centres, as Direct3D 9 samples them
    return o;
}

float4 PS_BrightPass(float2 uv : TEXCOORD0) : COLOR0
{
    float4 c = tex2D(SceneSampler, uv);
    return saturate((c - g_BrightThreshold) / (1 - g_BrightThreshold));
}

float4 PS_Blur(float2 uv : TEXCOORD0, uniform float2 direction) : COLOR0
{
    float4 sum = tex2D(BlurSampler, uv) * g_Weights[0];
    for (int i = 1; i < 3; i++)
    {
        float2 offset = direction * g_TexelSize * i;
        sum += tex2D(BlurSampler, uv + offset) * g_Weights[i];
        sum += tex2D(BlurSampler, uv - offset) * g_Weights[i];
    }
    return sum;
}

float4 PS_Combine(float2 uv : TEXCOORD0) : COLOR0
{
    float4 base = tex2D(SceneSampler, uv) * g_BaseIntensity;
    float4 bloom = tex2D(BlurSampler, uv) * g_BloomIntensity;
    base *= 1 - saturate(bloom);
    return base + bloom;
}

technique Bloom
{
    pass BrightPass
    {
        VertexShader = compile vs_2_0 VS_Quad();
        PixelShader = compile ps_2_0 PS_BrightPass();
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
    }
    pass BlurHorizontal
    {
        VertexShader = compile vs_2_0 VS_Quad();
        PixelShader = compile ps_2_0 PS_Blur(float2(1, 0));
    }
    pass BlurVertical
    {
        VertexShader = compile vs_2_0 VS_Quad();
        PixelShader = compile ps_2_0 PS_Blur(float2(0, 1));
    }
    pass Combine
    {
        VertexShader = compile vs_2_0 VS_Quad();
        PixelShader = compile ps_2_0 PS_Combine();
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = InvSrcAlpha;
        BlendOp = Add;
        ColorWriteEnable = RED | GREEN | BLUE;
    }
}
