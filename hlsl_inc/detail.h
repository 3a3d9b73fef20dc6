/* Returns one fixed float4, so it needs no shader input. */
float4 detail() { return float4(0.25, 0.5, 1, 1); }
