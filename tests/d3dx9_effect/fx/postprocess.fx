// Screen-space post-processing: a bright pass and a separable blur over a full-screen quad,
// in the form a compositor's files take (script annotations, clamped point-sampled inputs).
float Script : STANDARDSGLOBAL <
    string UIWidget = "none";
    string ScriptClass = "scene";
    string ScriptOrder = "postprocess";
    string ScriptOutput = "color";
    string Script = "Technique=BrightPass;";
> = 0.8;

float2 ViewportSize : VIEWPORTPIXELSIZE < string UIWidget = "None"; > = {64, 48};
float Threshold < string UIName = "Bright threshold"; > = 0.5;
bool Enabled = true;
int Taps = 4;
string Label = "bloom";
string PassNames[2] = {"bright", "blur"};
float4 Weights = {0.4, 0.3, 0.2, 0.1};
float2 Offsets[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};

texture SceneTexture : RENDERCOLORTARGET < float2 ViewportRatio = {1.0, 1.0}; string Format = "A8R8G8B8"; >;
sampler SceneSampler = sampler_state {
    Texture = (SceneTexture);
    AddressU = Clamp;
    AddressV = Clamp;
    MinFilter = Point;
    MagFilter = Point;
    MipFilter = None;
};

struct QuadVertex {
    float4 Position : POSITION;
    float2 UV : TEXCOORD0;
};

QuadVertex QuadVS(float4 pos : POSITION, float2 uv : TEXCOORD0) {
    QuadVertex o;
    o.Position = pos;
    o.UV = uv + 0.5 / ViewportSize;
    return o;
}

float4 BrightPS(QuadVertex i) : COLOR {
    float4 c = tex2D(SceneSampler, i.UV);
    return Enabled ? saturate((c - Threshold) / (1 - Threshold)) : c;
}

float4 BlurPS(QuadVertex i) : COLOR {
    float4 sum = 0;
    for (int k = 0; k < 4; k++)
        sum += tex2D(SceneSampler, i.UV + Offsets[k] / ViewportSize) * Weights[k];
    return sum;
}

Technique BrightPass < string Script = "RenderColorTarget0=;Pass=Bright;"; >
{
    Pass Bright < string Script = "Draw=Buffer;"; >
    {
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 BrightPS();
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = none;
    }
}

TECHNIQUE Blur
{
    PASS Horizontal
    {
        VertexShader = compile vs_2_0 QuadVS();
        PixelShader = compile ps_2_0 BlurPS();
        ZEnable = false;
        CullMode = none;
    }
}
