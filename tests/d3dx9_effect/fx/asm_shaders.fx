// Hand-written assembly shaders, their constants given by the pass.
float4x4 WorldViewProj : WORLDVIEWPROJECTION;
float4 Tint = {1.0, 0.0, 0.0, 1.0};

VertexShader TransformVS = asm
{
    vs_2_0
    dcl_position v0
    m4x4 oPos, v0, c0
};

technique AssemblyShaders
{
    pass P0
    {
        VertexShaderConstant4[0] = <WorldViewProj>;
        PixelShaderConstantF[0] = <Tint>;
        VertexShader = <TransformVS>;
        PixelShader = asm
        {
            ps_2_0
            def c1, 0.5, 0.5, 0.5, 1.0   ; half-strength
            mul r0, c0, c1
            mov oC0, r0
        };
        ZEnable = false;
        CullMode = None;
    }
}
