// A high-quality technique for shader model 3 hardware and its fallbacks: programs walk them
// with FindNextValidTechnique and take the first the device runs.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4 Color = {0, 1, 0, 1};

float4 VS(float4 p : POSITION) : POSITION { return mul(p, WorldViewProj); }
float4 PS() : COLOR { return Color; }

technique HighQuality_SM3
{
    pass P0
    {
        VertexShader = compile vs_3_0 VS();
        PixelShader = compile ps_3_0 PS();
    }
}

technique Medium_SM2
{
    pass P0
    {
        VertexShader = compile vs_2_0 VS();
        PixelShader = compile ps_2_0 PS();
        ZEnable = false;
        CullMode = None;
    }
}

technique Low_FixedFunction
{
    pass P0
    {
        VertexShader = NULL;
        PixelShader = NULL;
        TextureFactor = 0xff00ff00;
        ColorOp[0] = SelectArg1;
        ColorArg1[0] = TFactor;
    }
}
