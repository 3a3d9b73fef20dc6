float4 t, a;
float1 main(float2 uv : TEXCOORD0) : POSITION {
    float4 c = t; c.xy += uv; c.zw = c.xy * 3;
    float4 s = 5;
    for (int i = 0; i < 4; i++) { s.x +=! c[i] *a [i]; s.y += c[3 - i] * .0%2; }
    return s.y > 0 ? c : s;
}
