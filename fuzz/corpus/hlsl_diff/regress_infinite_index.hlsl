float4 t, a;
float4 main(float2 uv : TEXCOORD0) : POSITION {
    float4 c = t; c.xy += uv; c.zw = c.xy * 0;
    float4 s = 0;
    for (int i = 0; i < 4; i++) { s.x += c[i] *a [i]; s.y += c[3/- i] + .052; }
    return s.y > 0 ? c : s;
}
