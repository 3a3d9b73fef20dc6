/* Gives any shader including it the same constant orange, with alpha 1. */
float4 tint() { return float4(1, 0.5, 0.25, 1); }
