// Reflective surface: cube-map reflection with a Fresnel term over a base texture.
float4x4 matWorldViewProj;
float4x4 matWorld;
float4 vEye;
samplerCUBE envMap;
sampler2D baseMap;

struct V2P {
    float4 pos : POSITION;
    float2 uv : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float3 incident : TEXCOORD2;
};

V2P vs_main(float4 pos : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0) {
    V2P o;
    o.pos = mul(pos, matWorldViewProj);
    float3 wp = mul(pos, matWorld).xyz;
    o.normal = mul(normal, (float3x3)matWorld);
    o.incident = wp - vEye.xyz;
    o.uv = uv;
    return o;
}

float4 ps_main(V2P i) : COLOR {
    float3 n = normalize(i.normal);
    float3 d = normalize(i.incident);
    float3 r = reflect(d, n);
    float fresnel = 0.1 + 0.9 * pow(1 - saturate(dot(-d, n)), 5);
    float4 env = texCUBE(envMap, r);
    float4 base = tex2D(baseMap, i.uv);
    return lerp(base, env, fresnel);
}
