// Transparent glass: back faces first, then front faces, blended over what is behind.
float4x4 mWorldViewProj;
float4 GlassColor = {0.2, 0.6, 1.0, 0.5};
float BackFaceDim = 0.5;

float4 GlassVS(float4 p : POSITION) : POSITION { return mul(p, mWorldViewProj); }
float4 GlassPS(uniform float dim) : COLOR { return float4(GlassColor.rgb * dim, GlassColor.a); }

technique Glass
{
    pass BackFaces
    {
        VertexShader = compile vs_2_0 GlassVS();
        PixelShader  = compile ps_2_0 GlassPS(BackFaceDim);
        CullMode = CW;
        ZEnable = False;
        ZWriteEnable = False;
        AlphaBlendEnable = True;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        BlendOp = Add;
        AlphaTestEnable = GlassColor.a < 1;
        AlphaRef = (int)(GlassColor.a * 0.25 * 255);
        AlphaFunc = Greater;
    }
    pass FrontFaces
    {
        PixelShader  = compile ps_2_0 GlassPS(1.0);
        CullMode = CCW;
    }
}
