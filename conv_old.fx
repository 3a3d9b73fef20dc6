float4 tint;
float4x4 w;
float4 main(float4 p : POSITION) : POSITION { tint *= 2; return mul(p, w) + tint; }
