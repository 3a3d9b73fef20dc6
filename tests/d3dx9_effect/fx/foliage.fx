// Alpha-tested leaves drawn from both sides, the cut-off a slider the state follows.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float Cutoff < string UIName = "Alpha cut-off"; float UIMin = 0; float UIMax = 1; > = 0.5;
float WindStrength = 0.0;
float Time : TIME;
int Quality < string UIName = "Texture quality"; int UIMin = 0; int UIMax = 4; > = 2;
float LodBias = -0.5;

texture LeafTexture < string ResourceName = "leaves.tga"; >;
sampler2D LeafSampler = sampler_state {
    Texture = <LeafTexture>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear;
    AddressU = Clamp; AddressV = Clamp;
    MaxAnisotropy = Quality * 4;
    MipMapLodBias = <LodBias>;
};

void LeafVS(in float4 pos : POSITION, in float2 uv : TEXCOORD0,
            out float4 oPos : POSITION, out float2 oUV : TEXCOORD0) {
    pos.x += sin(Time + pos.y) * WindStrength;
    oPos = mul(pos, WorldViewProj);
    oUV = uv;
}

float4 LeafPS(float2 uv : TEXCOORD0) : COLOR { return tex2D(LeafSampler, uv); }

technique Leaves {
    pass Cutout {
        VertexShader = compile vs_2_0 LeafVS();
        PixelShader = compile ps_2_0 LeafPS();
        AlphaTestEnable = TRUE;
        AlphaRef = (int)(Cutoff * 255);
        AlphaFunc = GreaterEqual;
        CullMode = None;
        AlphaBlendEnable = FALSE;
        ZEnable = false;
    }
}
