// Fixed-function light mapping over two texture stages, the way the tutorials' programs set
// it up by hand, with a technique that draws the base map alone and leaves stage 1 empty.
texture BaseMap < string ResourceName = "bricks.bmp"; >;
texture LightMap < string ResourceName = "spot.bmp"; >;

technique LightMapped
{
    pass P0
    {
        VertexShader = null;
        PixelShader = Null;
        Lighting = false;
        CullMode = none;
        ZEnable = false;

        Texture[0] = <BaseMap>;
        MinFilter[0] = Point;
        MagFilter[0] = Point;
        MipFilter[0] = None;
        AddressU[0] = Wrap;
        AddressV[0] = Wrap;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        TexCoordIndex[0] = 0;

        Texture[1] = <LightMap>;
        MinFilter[1] = Point;
        MagFilter[1] = Point;
        ColorOp[1] = Modulate;
        ColorArg1[1] = Texture;
        ColorArg2[1] = Current;
        TexCoordIndex[1] = 0;

        ColorOp[2] = Disable;
        AlphaOp[2] = Disable;
    }
}

technique BaseOnly
{
    pass P0
    {
        VertexShader = NULL;
        PixelShader = NULL;
        Lighting = FALSE;
        CullMode = NONE;
        ZEnable = FALSE;
        Texture[0] = <BaseMap>;
        ColorOp[0] = SelectArg1;
        ColorArg1[0] = Texture;
        Texture[1] = NULL;
        ColorOp[1] = Disable;
    }
}
