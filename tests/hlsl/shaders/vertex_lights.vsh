// Per-vertex lighting from four point lights with attenuation and specular, fog by distance.
#define NUM_LIGHTS 4
float4x4 WorldViewProj;
float4x4 World;
float3 LightPos[NUM_LIGHTS];
float4 LightColor[NUM_LIGHTS];
float3 LightAtten[NUM_LIGHTS];
float3 Eye;
float4 Ambient;
float SpecPower;
struct VSOut { float4 pos : POSITION; float4 diff : COLOR0; float4 spec : COLOR1; float2 uv : TEXCOORD0; float fog : FOG; };
VSOut main(float4 pos : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0) {
    VSOut o;
    o.pos = mul(pos, WorldViewProj);
    float3 wp = mul(pos, World).xyz;
    float3 wn = normalize(mul(n, (float3x3)World));
    float3 v = normalize(Eye - wp);
    float4 diff = Ambient, spec = 0;
    for (int i = 0; i < NUM_LIGHTS; i++) {
        float3 l = LightPos[i] - wp;
        float d = length(l);
        l /= d;
        float att = 1.0 / dot(LightAtten[i], float3(1, d, d * d));
        float ndl = max(0, dot(wn, l));
        float3 h = normalize(l + v);
        diff += LightColor[i] * ndl * att;
        spec += LightColor[i] * pow(max(0, dot(wn, h)), SpecPower) * att * (ndl > 0);
    }
    o.diff = saturate(diff);
    o.spec = saturate(spec);
    o.uv = uv;
    o.fog = saturate(1 - length(wp - Eye) / 100);
    return o;
}
