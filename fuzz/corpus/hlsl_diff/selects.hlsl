float4 a;
float4 main(float4 p : TEXCOORD0, float4 col : COLOR0) : COLOR {
    float4 r = p;
    if (p.x > a.x) r.yz = a.zy * 2; else r.w = -p.w;
    clip(col.w - 0.1);
    float3 n = normalize(r.xyz + 0.5);
    return float4(lerp(n, col.rgb, frac(p.w)), 1 / (1 / a.x)) + (p.y < 0 ? r : r.wzyx);
}
