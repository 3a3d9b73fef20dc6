// Reflection from a cube map, modulated by a 3D noise volume, over a 1D gradient.
float4x4 WorldViewProj : WorldViewProjection;
float4x4 World : World;
float3 EyePosition : CameraPosition = {0, 0, -5};
float Reflectivity = 1.0;

textureCUBE EnvironmentMap < string ResourceName = "sky.dds"; string ResourceType = "Cube"; >;
texture3D NoiseVolume < string ResourceName = "noise.dds"; string ResourceType = "3D"; >;
texture1D Gradient;

samplerCUBE EnvSampler = sampler_state {
    Texture = <EnvironmentMap>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Clamp; AddressV = Clamp; AddressW = Clamp;
};
sampler3D NoiseSampler = sampler_state {
    Texture = <NoiseVolume>;
    MinFilter = Point; MagFilter = Point; MipFilter = None;
    AddressU = Wrap; AddressV = Wrap; AddressW = Wrap;
};
sampler1D GradientSampler = sampler_state {
    Texture = <Gradient>;
    AddressU = Clamp;
};

struct EnvOut {
    float4 Pos : POSITION;
    float3 Reflect : TEXCOORD0;
    float3 Noise : TEXCOORD1;
};

EnvOut EnvVS(float4 pos : POSITION, float3 normal : NORMAL) {
    EnvOut o;
    o.Pos = mul(pos, WorldViewProj);
    float3 wp = mul(pos, World).xyz;
    float3 n = normalize(mul(normal, (float3x3)World));
    o.Reflect = reflect(normalize(wp - EyePosition), n);
    o.Noise = wp * 0.5;
    return o;
}

float4 EnvPS(EnvOut i) : COLOR {
    float4 env = texCUBE(EnvSampler, i.Reflect);
    float noise = tex3D(NoiseSampler, i.Noise).r;
    float4 ramp = tex1D(GradientSampler, noise);
    return env * Reflectivity * ramp;
}

technique Environment {
    pass P0 {
        VertexShader = compile vs_2_0 EnvVS();
        PixelShader = compile ps_2_0 EnvPS();
        ZEnable = false;
        CullMode = None;
    }
}
