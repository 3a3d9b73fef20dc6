vs_2_0
dcl_position v0
dcl_normal v1
dcl_texcoord0 v2
def c8, 0.5, 1, 0, -1
m4x4 oPos, v0, c0
dp3 r0.x, v1, c4
max r0.x, r0.x, c8.z
mul oD0, r0.x, c5
mov oT0.xy, v2
