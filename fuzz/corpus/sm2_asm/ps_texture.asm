ps_2_0
dcl t0.xy
dcl t1
dcl v0
dcl_2d s0
dcl_cube s1
def c0, 2, -1, 0.5, 0
texld r0, t0, s0
texld_pp r1, t1, s1
mad r0, r0, c0.x, c0.y
dp3_sat r2, r0, t1
mul r2, r2, v0
texkill t1
mov oC0, r2
