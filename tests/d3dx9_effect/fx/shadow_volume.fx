// Stencil shadow volumes (depth-fail), two-sided where the device has it, and the darkening
// pass that follows.
float4x4 WorldViewProj;
float4 ShadowColor = {0.0, 0.0, 0.0, 0.5};

float4 VolumeVS(float4 p : POSITION) : POSITION { return mul(p, WorldViewProj); }
float4 VolumePS() : COLOR { return ShadowColor; }

technique ShadowVolumeTwoSided
{
    pass P0
    {
        VertexShader = compile vs_2_0 VolumeVS();
        PixelShader = compile ps_2_0 VolumePS();
        CullMode = None;
        ZWriteEnable = false;
        ZFunc = Less;
        StencilEnable = true;
        TwoSidedStencilMode = true;
        StencilFunc = Always;
        StencilZFail = Incr;
        StencilPass = Keep;
        StencilFail = Keep;
        Ccw_StencilFunc = Always;
        Ccw_StencilZFail = Decr;
        Ccw_StencilPass = Keep;
        Ccw_StencilFail = Keep;
        StencilRef = 1;
        StencilMask = 0xffffffff;
        StencilWriteMask = 0xffffffff;
        ColorWriteEnable = 0;
    }
}

technique ShadowVolume
{
    pass Front
    {
        VertexShader = compile vs_2_0 VolumeVS();
        PixelShader = compile ps_2_0 VolumePS();
        CullMode = CCW;
        ZWriteEnable = false;
        StencilEnable = true;
        StencilFunc = Always;
        StencilZFail = Incr;
        StencilPass = Keep;
        ColorWriteEnable = 0;
    }
    pass Back
    {
        CullMode = CW;
        StencilZFail = Decr;
    }
}

technique Darken
{
    pass P0
    {
        VertexShader = compile vs_2_0 VolumeVS();
        PixelShader = compile ps_2_0 VolumePS();
        ZEnable = false;
        StencilEnable = true;
        StencilFunc = NotEqual;
        StencilRef = 0;
        StencilPass = Keep;
        ColorWriteEnable = RED | GREEN | BLUE | ALPHA;
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
    }
}
