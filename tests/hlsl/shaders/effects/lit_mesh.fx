//--------------------------------------------------------------------------------------
// LitMesh.fx
//
// A textured mesh lit by three directional lights, Blinn-Phong, with the
// parameters an effect editor shows.
//--------------------------------------------------------------------------------------
string Description = "Blinn-Phong lighting with a diffuse map";
string Category = "Lighting" "/Basic";

//--------------------------------------------------------------------------------------
// Global variables
//--------------------------------------------------------------------------------------
float4x4 g_mWorld : WORLD;
float4x4 g_mWorldViewProjection : WORLDVIEWPROJECTION;
float3 g_vEyePos : CAMERAPOSITION < string UIName = "Eye"; >;

float3 g_LightDir[3] : DIRECTION < string Object = "DirectionalLight"; string Space = "World"; >;
float4 g_LightDiffuse[3];
float4 g_MaterialDiffuse < string UIName = "Diffuse"; string UIWidget = "Color"; > = {1.0f, 1.0f, 1.0f, 1.0f};
float4 g_MaterialSpecular < string UIWidget = "Color"; > = float4(1, 1, 1, 1);
float g_fShininess < string UIWidget = "slider"; float UIMin = 1.0; float UIMax = 128.0; float UIStep = 1; > = 32.0;
float g_fTime : TIME;
bool g_bUnused < string UIName = "never read"; > = true;

texture g_MeshTexture < string ResourceName = "stone.dds"; string ResourceType = "2D"; >;

sampler MeshTextureSampler = sampler_state
{
    Texture = <g_MeshTexture>;
    MipFilter = LINEAR;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    AddressU = Wrap;
    AddressV = Wrap;
    MaxAnisotropy = 4;
    MipMapLodBias = -0.5;
    BorderColor = 0xFF000000;
};

//--------------------------------------------------------------------------------------
// Vertex shader output structure
//--------------------------------------------------------------------------------------
struct VS_OUTPUT
{
    float4 Position   : POSITION;
    float4 Diffuse    : COLOR0;
    float2 TextureUV  : TEXCOORD0;
    float3 Normal     : TEXCOORD1;
    float3 View       : TEXCOORD2;
};

VS_OUTPUT RenderSceneVS(float4 vPos : POSITION,
                        float3 vNormal : NORMAL,
                        float2 vTexCoord0 : TEXCOORD0,
                        uniform bool bAnimate)
{
    VS_OUTPUT Output;
    float4 vAnimatedPos = vPos;
    if (bAnimate)
        vAnimatedPos += float4(vNormal, 0) * (sin(g_fTime + 5.5) + 0.5) * 5;

    Output.Position = mul(vAnimatedPos, g_mWorldViewProjection);
    float3 vNormalWorld = normalize(mul(vNormal, (float3x3)g_mWorld));
    float3 vTotalLight = float3(0, 0, 0);
    for (int i = 0; i < 3; i++)  // unused lights are black
        vTotalLight += g_LightDiffuse[i].rgb * max(0, dot(vNormalWorld, g_LightDir[i]));
    Output.Diffuse.rgb = g_MaterialDiffuse.rgb * vTotalLight;
    Output.Diffuse.a = 1.0f;
    Output.TextureUV = vTexCoord0;
    Output.Normal = vNormalWorld;
    Output.View = g_vEyePos - mul(vPos, g_mWorld).xyz;
    return Output;
}

struct PS_OUTPUT
{
    float4 RGBColor : COLOR0;
};

PS_OUTPUT RenderScenePS(VS_OUTPUT In, uniform bool bTexture)
{
    PS_OUTPUT Output;
    float3 n = normalize(In.Normal);
    float3 h = normalize(normalize(In.View) + g_LightDir[0]);
    float spec = pow(saturate(dot(n, h)), g_fShininess);
    float4 base = bTexture ? tex2D(MeshTextureSampler, In.TextureUV) : float4(1, 1, 1, 1);
    Output.RGBColor = base * In.Diffuse + g_MaterialSpecular * spec;
    return Output;
}

//--------------------------------------------------------------------------------------
// Techniques
//--------------------------------------------------------------------------------------
technique RenderSceneAnimated
<
    string Script = "Pass=P0;";
>
{
    pass P0 < string Script = "Draw=geometry;"; >
    {
        VertexShader = compile vs_2_0 RenderSceneVS(true);
        PixelShader  = compile ps_2_0 RenderScenePS(true);
        ZEnable = true;
        ZWriteEnable = TRUE;
        CullMode = CCW;
        AlphaBlendEnable = FALSE;
    }
}

Technique RenderSceneStill
{
    Pass P0
    {
        VertexShader = compile vs_2_0 RenderSceneVS(false);
        PixelShader  = compile ps_2_0 RenderScenePS(true);
    }
}

technique RenderSceneNoTexture
{
    pass
    {
        VertexShader = compile vs_2_0 RenderSceneVS(false);
        PixelShader  = compile ps_2_0 RenderScenePS(false);
        FillMode = Solid;
    }
}
