! A boot file that calls a routine the translator never reached where the image holds it, then
! copies the routine into low RAM, calls the copy, and spins. Both calls go through the stub at
! 0x200, which the test program's translation unit translates as a tail call of R8.
    .section .text.start, "ax"
    .global _start
    .align 2
_start:
    mov.l   .Lstub, r11
    mov.l   .Lroutine, r8
    jsr     @r11
    nop
    mov.l   .Lroutine, r8
    mov.l   .Lcopy, r9
    mov     #16, r10
1:  mov.l   @r8+, r0
    mov.l   r0, @r9
    dt      r10
    bf/s    1b
    add     #4, r9
    mov.l   .Lcopy, r8
    jsr     @r11
    nop
2:  bra     2b
    nop
    .align 2
.Lstub:
    .long   stub
.Lroutine:
    .long   routine
.Lcopy:
    .long   0x8C00C000

! 64 bytes of distinct instructions, so that the copy is recognisable; the fill around it
! differs from empty RAM, so the copy's match ends with it.
    .org    0x100, 0x5A
routine:
    add     #1, r1
    add     #2, r2
    add     #3, r3
    add     #4, r4
    add     #5, r5
    add     #6, r6
    add     #7, r7
    add     #8, r1
    add     #9, r2
    add     #10, r3
    add     #11, r4
    add     #12, r5
    add     #13, r6
    add     #14, r7
    add     #15, r1
    add     #16, r2
    add     #17, r3
    add     #18, r4
    add     #19, r5
    add     #20, r6
    add     #21, r7
    add     #22, r1
    add     #23, r2
    add     #24, r3
    add     #25, r4
    add     #26, r5
    add     #27, r6
    add     #28, r7
    add     #29, r1
    add     #30, r2
    rts
    nop

    .org    0x200, 0xA5
stub:
    jmp     @r8
    nop
    .section .note.GNU-stack, "", %progbits
