// Per-pixel Phong shading of a textured mesh, in the style of a material library's shaders:
// tool-readable semantics and UI annotations on every tweakable.

float4x4 WorldViewProj : WORLDVIEWPROJECTION < string UIWidget = "None"; >;
float4x4 World         : WORLD               < string UIWidget = "None"; >;
float4x4 WorldIT       : WORLDINVERSETRANSPOSE < string UIWidget = "None"; >;
float4x4 ViewInv       : VIEWINVERSE         < string UIWidget = "None"; >;

float3 LightPos : POSITION <
    string Object = "PointLight0";
    string UIName = "Light position";
    string Space = "World";
> = {100.0f, 100.0f, -100.0f};

float4 LightColor : DIFFUSE < string UIName = "Light colour"; string UIWidget = "Color"; > = {1.0f, 1.0f, 1.0f, 1.0f};
float4 AmbientColor : AMBIENT < string UIWidget = "Color"; > = {0.1f, 0.1f, 0.1f, 1.0f};

float Shininess <
    string UIWidget = "slider";
    float UIMin = 1;
    float UIMax = 128;
    float UIStep = 1;
    string UIName = "Specular power";
> = 32;

float SpecularLevel < float UIMin = 0.0; float UIMax = 1.0; > = 0.5;

texture DiffuseMap : DIFFUSE <
    string ResourceName = "default_color.dds";
    string UIName = "Diffuse";
    string ResourceType = "2D";
>;

sampler2D DiffuseSampler = sampler_state {
    Texture = <DiffuseMap>;
    MinFilter = LINEAR;
    MagFilter = LINEAR;
    MipFilter = LINEAR;
    AddressU = WRAP;
    AddressV = CLAMP;
};

struct AppData {
    float4 Position : POSITION;
    float3 Normal   : NORMAL;
    float2 UV       : TEXCOORD0;
};

struct VertexOutput {
    float4 HPosition : POSITION;
    float2 UV        : TEXCOORD0;
    float3 WNormal   : TEXCOORD1;
    float3 LightVec  : TEXCOORD2;
    float3 WView     : TEXCOORD3;
};

VertexOutput PhongVS(AppData IN) {
    VertexOutput OUT;
    float3 Pw = mul(IN.Position, World).xyz;
    OUT.WNormal = mul(IN.Normal, (float3x3)WorldIT);
    OUT.LightVec = LightPos - Pw;
    OUT.WView = ViewInv[3].xyz - Pw;
    OUT.UV = IN.UV;
    OUT.HPosition = mul(IN.Position, WorldViewProj);
    return OUT;
}

float4 PhongPS(VertexOutput IN, uniform bool Textured) : COLOR {
    float3 N = normalize(IN.WNormal);
    float3 L = normalize(IN.LightVec);
    float3 V = normalize(IN.WView);
    float3 H = normalize(L + V);
    float4 lit = lit(dot(N, L), dot(N, H), Shininess);
    float4 base = Textured ? tex2D(DiffuseSampler, IN.UV) : float4(1, 1, 1, 1);
    float3 color = base.rgb * (AmbientColor.rgb + lit.y * LightColor.rgb) + lit.z * SpecularLevel * LightColor.rgb;
    return float4(color, base.a);
}

technique Textured < string Script = "Pass=p0;"; > {
    pass p0 < string Script = "Draw=geometry;"; > {
        VertexShader = compile vs_2_0 PhongVS();
        PixelShader = compile ps_2_0 PhongPS(true);
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        CullMode = CCW;
        AlphaBlendEnable = false;
    }
}

technique Untextured {
    pass p0 {
        VertexShader = compile vs_2_0 PhongVS();
        PixelShader = compile ps_2_0 PhongPS(false);
        ZEnable = true;
        ZWriteEnable = true;
        CullMode = None;
    }
}
