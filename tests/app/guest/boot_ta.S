! A boot file that sends one 32-byte block to the TA FIFO, then spins.
    .section .text.start, "ax"
    .global _start
    .align 2
_start:
    mov.l   .Lfifo, r1
    mov     #8, r2
    mov     #0, r0
1:  mov.l   r0, @r1
    dt      r2
    bf/s    1b
    add     #4, r1
2:  bra     2b
    nop
    .align 2
.Lfifo:
    .long   0xB0000000
    .section .note.GNU-stack, "", %progbits
