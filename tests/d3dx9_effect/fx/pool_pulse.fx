#include "pool_scene.fxh"

float Speed = 1.0;

float4 PulseVS(float4 p : POSITION) : POSITION { return mul(p, ViewProjection); }
float4 PulsePS() : COLOR { return SunColor * frac(Time * Speed); }

technique Pulse {
    pass P0 {
        VertexShader = compile vs_2_0 PulseVS();
        PixelShader = compile ps_2_0 PulsePS();
        ZEnable = false;
        CullMode = None;
    }
}
