! A boot file that sends "hi\n" through the serial port's transmit register, then spins.
    .section .text.start, "ax"
    .global _start
    .align 2
_start:
    mov.l   .Lscftdr2, r1
    mov     #'h', r0
    mov.b   r0, @r1
    mov     #'i', r0
    mov.b   r0, @r1
    mov     #10, r0
    mov.b   r0, @r1
1:  bra     1b
    nop
    .align 2
.Lscftdr2:
    .long   0xFFE8000C
    .section .note.GNU-stack, "", %progbits
