vs_2_0
dcl_position v0
defi i0, 4, 0, 1, 0
defb b0, true
mov r0, c0
loop aL, i0
add r0, r0, c1[aL]
endloop
if b0
mova a0.x, c2.x
mov r1, c3[a0.x]
else
mov r1, -v0.wzyx
endif
call l0
mov oPos, r0
ret
label l0
mul r0, r0, r1
ret
