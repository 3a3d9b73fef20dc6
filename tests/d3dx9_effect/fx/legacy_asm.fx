// A file in the older style: first-model vertex assembly writing the colour the pass gives in
// its constants, a 2.0 pixel shader passing it on, comments in both of the assembler's forms.
float4 Tint = {1, 0, 0, 1};

technique Legacy
{
    pass P0
    {
        VertexShader = asm
        {
            vs.1.1
            dcl_position v0
            // the position is already in clip space: it's passed on as it is
            mov oPos, v0   ; it's the position, as given
            mov oD0, c0    ; the tint
        };
        PixelShader = asm
        {
            ps_2_0
            dcl v0
            mov r0, v0
            mov oC0, r0
        };
        VertexShaderConstant[0] = <Tint>;
        CullMode = None;
        ZEnable = false;
    }
}
