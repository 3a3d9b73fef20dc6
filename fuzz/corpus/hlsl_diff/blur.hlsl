sampler2D src;
float4 texel;
float weights[8];
float4 main(float2 uv : TEXCOORD0) : COLOR {
    float4 sum = tex2D(src, uv) * weights[0];
    for (int i = 1; i < 5; i++) {
        float2 off = float2(texel.x * i, texel.y * 0.5);
        sum += tex2D(src, uv + off) * weights[i];
        sum += tex2D(src, uv - off) * weights[i];
    }
    return saturate(sum);
}
