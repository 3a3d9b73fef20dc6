vs_2_0
mad r0, v0
mov r300, c0
mov r0.xq, c0
bogus r0, r1
def c0, 1, 2
