// Point-sprite particles with vertex colour, distance fog and a size that shrinks with age.
uniform float4x4 mvp;
uniform float4 eye;
uniform float time;
uniform float fogStart = 10, fogEnd = 100;

void main(in float4 pos : POSITION, in float4 color : COLOR0, in float age : TEXCOORD0,
          out float4 oPos : POSITION, out float4 oColor : COLOR0, out float oFog : FOG,
          out float oSize : PSIZE) {
    float4 p = pos;
    p.y += sin(time + age * 6.28318) * 0.1;
    oPos = mul(mvp, p);
    oColor = color * (1 - saturate(age));
    float d = distance(p.xyz, eye.xyz);
    oFog = saturate((fogEnd - d) / (fogEnd - fogStart));
    oSize = lerp(8, 1, saturate(age)) / max(oPos.w, 0.001);
}
