! A boot file whose second instruction has no meaning on the SH-4, so the run ends in a fault.
    .section .text.start, "ax"
    .global _start
    .align 2
_start:
    nop
    .word   0xFFFD
    .section .note.GNU-stack, "", %progbits
