! Entry of a freestanding test program: clear bss, keep the stack the loader
! gave, call main, then leave through the exit system call with its result.
    .section .text.start, "ax"
    .global _start
    .align 2
_start:
    mov.l   .Lbss_start, r1
    mov.l   .Lbss_end, r2
    mov     #0, r0
1:  cmp/hs  r2, r1
    bt      2f
    mov.l   r0, @r1
    bra     1b
    add     #4, r1
2:  mov.l   .Lmain, r0
    jsr     @r0
    nop
    mov     r0, r4
    mov     #1, r3          ! exit
    trapa   #0x13
3:  bra     3b
    nop
    .align 2
.Lmain:
    .long   main
.Lbss_start:
    .long   __bss_start
.Lbss_end:
    .long   _end
    .section .note.GNU-stack, "", %progbits
