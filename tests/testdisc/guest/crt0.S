! Entry of the boot file, its first byte: the BIOS calls it as a function. It keeps the
! caller's registers and FPSCR, clears bss, runs the checks and returns to the caller with the
! number of failed checks in r0. The compiler's code expects double precision as FPSCR's
! resting mode (it switches to single around float arithmetic), so that mode is set first,
! with rounding to nearest and denormals flushed.
    .section .text.start, "ax"
    .global _start
    .align 2
_start:
    sts.l   pr, @-r15
    mov.l   r8, @-r15
    mov.l   r9, @-r15
    mov.l   r10, @-r15
    mov.l   r11, @-r15
    mov.l   r12, @-r15
    mov.l   r13, @-r15
    mov.l   r14, @-r15
    sts.l   fpscr, @-r15
    mov.l   .Lfpscr, r1
    lds     r1, fpscr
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
    lds.l   @r15+, fpscr
    mov.l   @r15+, r14
    mov.l   @r15+, r13
    mov.l   @r15+, r12
    mov.l   @r15+, r11
    mov.l   @r15+, r10
    mov.l   @r15+, r9
    mov.l   @r15+, r8
    lds.l   @r15+, pr
    rts
    nop
    .align 2
.Lfpscr:
    .long   0x000C0000
.Lmain:
    .long   main
.Lbss_start:
    .long   __bss_start
.Lbss_end:
    .long   _end
    .section .note.GNU-stack, "", %progbits
