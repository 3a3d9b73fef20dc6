sampler2D baseMap;
samplerCUBE envMap;
float4 params;
float4 main(float2 uv : TEXCOORD0, float3 r : TEXCOORD1, float4 c : COLOR0) : COLOR
{
    float4 base = tex2D(baseMap, uv * 2 - 1);
    float3 env = texCUBE(envMap, reflect(r, float3(0, 0, 1))).rgb;
    float k = params.x > 0.5 ? params.y : params.z;
    int i;
    float4 acc = 0;
    for (i = 0; i < 4; i++) acc += base * (k / (i + 1));
    if (acc.a < params.w) acc.rgb = env;
    return acc * c + float4(abs(-env), 1) * pow(k, 2.2);
}
