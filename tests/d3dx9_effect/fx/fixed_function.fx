// A fixed-function material: no shaders, the transforms, a light and the material given as
// states, and two texture stages modulating a base map with the lit colour.
float4x4 World : WORLD;
float4x4 View : VIEW;
float4x4 Projection : PROJECTION;
float4 MaterialColor : DIFFUSE = {1.0, 0.5, 0.25, 1.0};
float4 LightDirection : DIRECTION = {0.0, 0.0, 1.0, 0.0};
texture BaseTexture < string ResourceName = "base.bmp"; >;

technique FixedFunction
{
    pass P0
    {
        VertexShader = NULL;
        PixelShader = NULL;

        WorldTransform[0] = <World>;
        ViewTransform = <View>;
        ProjectionTransform = <Projection>;

        Lighting = TRUE;
        SpecularEnable = FALSE;
        LightEnable[0] = TRUE;
        LightType[0] = DIRECTIONAL;
        LightDiffuse[0] = {1.0, 1.0, 1.0, 1.0};
        LightAmbient[0] = {0.0, 0.0, 0.0, 0.0};
        LightDirection[0] = <LightDirection>;

        MaterialDiffuse = <MaterialColor>;
        MaterialAmbient = {0.0, 0.0, 0.0, 1.0};
        MaterialSpecular = {0.0, 0.0, 0.0, 0.0};
        MaterialPower = 1.0;

        ZEnable = false;
        CullMode = None;

        Texture[0] = <BaseTexture>;
        MinFilter[0] = Point;
        MagFilter[0] = Point;
        ColorOp[0] = Modulate;
        ColorArg1[0] = Texture;
        ColorArg2[0] = Diffuse;
        AlphaOp[0] = SelectArg1;
        AlphaArg1[0] = Diffuse;
        ColorOp[1] = Disable;
        AlphaOp[1] = Disable;
    }
}

technique Unlit
{
    pass P0
    {
        VertexShader = NULL;
        PixelShader = NULL;
        Lighting = false;
        TextureFactor = 0xff00ff00;
        ColorOp[0] = SelectArg1;
        ColorArg1[0] = TFactor;
        ZEnable = false;
        CullMode = None;
        FogEnable = true;
        FogColor = 0x00808080;
        FogTableMode = Linear;
        FogStart = 10.0;
        FogEnd = 100.0;
    }
}
