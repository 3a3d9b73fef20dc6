ps_2_0
dcl t0
def c1, 0.1, -3.25, 1e-07, 16777216
rsq r0.x, t0.w
nrm_pp r1.xyz, t0
pow r2.x, r0.x, c1.y
cmp r3, -r1, c1, t0
lrp r4, c1.x, r3, r2.x
sincos r5.xy, r0.x, c2, c3
frc r6, r4
mov oC0, r6
mov oDepth, r0.x
