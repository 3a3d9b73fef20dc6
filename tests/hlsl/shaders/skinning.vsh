// Matrix-palette skinning with two bones per vertex, bones chosen by BLENDINDICES.
#define MAX_BONES 26

float4x3 Bones[MAX_BONES];
float4x4 ViewProj;
float3 LightDir;

struct VSIn {
    float4 pos : POSITION;
    float3 normal : NORMAL;
    float2 weights : BLENDWEIGHT;
    float4 indices : BLENDINDICES;
    float2 uv : TEXCOORD0;
};

struct VSOut {
    float4 pos : POSITION;
    float4 diffuse : COLOR0;
    float2 uv : TEXCOORD0;
};

VSOut main(VSIn v) {
    int4 idx = D3DCOLORtoUBYTE4(v.indices);
    float3 p = mul(v.pos, Bones[idx.x]) * v.weights.x;
    p += mul(v.pos, Bones[idx.y]) * v.weights.y;
    float3 n = mul(v.normal, (float3x3)Bones[idx.x]) * v.weights.x;
    n += mul(v.normal, (float3x3)Bones[idx.y]) * v.weights.y;
    VSOut o;
    o.pos = mul(float4(p, 1), ViewProj);
    o.diffuse = saturate(dot(normalize(n), -LightDir)).xxxx;
    o.uv = v.uv;
    return o;
}
