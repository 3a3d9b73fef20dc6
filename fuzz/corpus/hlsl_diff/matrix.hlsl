float4x4 m; float3x3 n; float4 d;
float2 off[3] = { float2(1, 0), float2(0, 1), float2(-1, 0.5) };
float4 main(float4 p : POSITION, float3 nr : NORMAL) : POSITION {
    float2 s = 0;
    for (int i = 0; i < 3; i++) s += mul(off[i], float2x2(d.x, d.y, d.z, d.w));
    return mul(p, m) + float4(mul(nr, n), s.x) * s.y + exp2(p) + log2(abs(p) + 1) + pow(abs(d), 1.5);
}
