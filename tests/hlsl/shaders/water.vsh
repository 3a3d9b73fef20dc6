// Gerstner-style waves: a sum of three directional waves moves the grid and bends its normal.
float4x4 viewProj;
float time;
float3 waveDir[3] = { float3(1, 0, 0), float3(0.7, 0, 0.7), float3(-0.3, 0, 0.9) };
float waveAmp[3] = { 0.5, 0.25, 0.125 };
float waveFreq[3] = { 1, 2.1, 4.3 };

struct Out {
    float4 pos : POSITION;
    float3 normal : TEXCOORD0;
    float2 uv : TEXCOORD1;
};

float wave(int i, float3 p, out float3 gradient) {
    float phase = dot(waveDir[i], p) * waveFreq[i] + time * (i + 1);
    float s, c;
    sincos(phase, s, c);
    gradient = waveDir[i] * waveFreq[i] * waveAmp[i] * c;
    return waveAmp[i] * s;
}

Out main(float3 p : POSITION, float2 uv : TEXCOORD0) {
    float height = 0;
    float3 slope = 0;
    for (int i = 0; i < 3; i++) {
        float3 g;
        height += wave(i, p, g);
        slope += g;
    }
    Out o;
    o.pos = mul(float4(p.x, height, p.z, 1), viewProj);
    o.normal = normalize(float3(-slope.x, 1, -slope.z));
    o.uv = uv;
    return o;
}
