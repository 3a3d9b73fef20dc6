#include "pool_scene.fxh"

float4x4 World : WORLD;
float4 Albedo = {1.0, 1.0, 1.0, 1.0};

float4 OpaqueVS(float4 p : POSITION) : POSITION { return mul(mul(p, World), ViewProjection); }
float4 OpaquePS() : COLOR { return Albedo * SunColor; }

technique Opaque {
    pass P0 {
        VertexShader = compile vs_2_0 OpaqueVS();
        PixelShader = compile ps_2_0 OpaquePS();
        ZEnable = false;
        CullMode = None;
    }
}
