! A boot file that never ends: it counts in RAM and polls a G1 register, so a run stops only
! by a limit, and an unmapped G1 area shows up at once.
    .section .text.start, "ax"
    .global _start
    .align 2
_start:
    mov.l   .Lcounter, r1
    mov.l   .Lg1, r2
1:  mov.l   @r1, r0
    add     #1, r0
    mov.l   r0, @r1
    mov.l   @r2, r3
    bra     1b
    nop
    .align 2
.Lcounter:
    .long   0x8C100000
.Lg1:
    .long   0xA05F7400
    .section .note.GNU-stack, "", %progbits
