// Per-pixel Blinn-Phong lighting, the way engine sample code writes it: one file with both
// stages, a world matrix for normals and a combined matrix for positions.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4x4 World : WORLD;
float3 EyePosition;
float3 LightDirection = { 0.577, -0.577, 0.577 };
float4 Diffuse = { 1, 1, 1, 1 };
float4 Specular = { 0.5, 0.5, 0.5, 1 };
float Shininess = 32;

texture DiffuseMap;
sampler DiffuseSampler = sampler_state {
    Texture = <DiffuseMap>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Wrap;
};

struct VS_INPUT {
    float4 Position : POSITION;
    float3 Normal : NORMAL;
    float2 Tex : TEXCOORD0;
};

struct VS_OUTPUT {
    float4 Position : POSITION;
    float2 Tex : TEXCOORD0;
    float3 Normal : TEXCOORD1;
    float3 View : TEXCOORD2;
};

VS_OUTPUT VS(VS_INPUT input) {
    VS_OUTPUT output = (VS_OUTPUT)0;
    output.Position = mul(input.Position, WorldViewProj);
    float3 worldPos = mul(input.Position, World).xyz;
    output.Normal = mul(input.Normal, (float3x3)World);
    output.View = EyePosition - worldPos;
    output.Tex = input.Tex;
    return output;
}

float4 PS(VS_OUTPUT input) : COLOR0 {
    float3 N = normalize(input.Normal);
    float3 L = -LightDirection;
    float3 H = normalize(L + normalize(input.View));
    float NdotL = saturate(dot(N, L));
    float NdotH = saturate(dot(N, H));
    float4 base = tex2D(DiffuseSampler, input.Tex);
    float spec = pow(NdotH, Shininess) * (NdotL > 0);
    return base * Diffuse * NdotL + Specular * spec;
}

technique BlinnPhong < string Description = "per-pixel"; > {
    pass P0 {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PS();
    }
}
