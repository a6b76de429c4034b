! Counts interrupts taken through the handler at VBR + 0x600, then returns to its caller.
! In:  r4 bit 0 clear: Holly VBlank-in on the level-6 line; set: TMU0 underflows (every r6 + 1
!      counts of 16 cycles). r4 bit 1 set: wait with SLEEP instead of spinning. r4 bit 2 set:
!      the handler unblocks interrupts without acknowledging its source and spins, so every
!      budget check enters it again.
!      r5: the number of interrupts to wait for.
! Out: r0 the VBlank-in count, r1 the TMU0 count (interrupts blocked again, timer stopped).
    .section .text.start, "ax"
    .global _start
    .align 2
_start:
    mov     r4, r8              ! r0-r7 change banks below
    mov     r5, r9
    mov     r6, r10
    mov.l   .Lvbr, r0
    ldc     r0, vbr
    mov.l   .Lcounts, r11
    mov     #0, r0
    mov.l   r0, @r11
    mov.l   r0, @(4,r11)
    mov     r8, r0
    mov.l   r0, @(8,r11)        ! the mode, for the handler
    tst     #1, r0
    bf      .Ltmu_setup
    mov.l   .Listnrm, r1        ! clear stale Holly status, then unmask VBlank-in for level 6
    mov     #-1, r0
    mov.l   r0, @r1
    mov.l   .Liml6nrm, r1
    mov     #8, r0
    mov.l   r0, @r1
    mov     r11, r12            ! the VBlank count
    bra     .Lopen
    nop
.Ltmu_setup:
    mov.l   .Lipra, r1
    mov.w   .Lipra_tmu0, r0     ! TMU0 at level 1
    mov.w   r0, @r1
    mov.l   .Ltmu, r1
    mov     r10, r0
    mov.l   r0, @(8,r1)         ! TCOR0
    mov.l   r0, @(12,r1)        ! TCNT0
    mov     #0x20, r0
    mov.w   r0, @(16,r1)        ! TCR0: UNIE, 16 cycles a count
    mov     #1, r0
    mov.b   r0, @(4,r1)         ! TSTR: start channel 0
    mov     r11, r12
    add     #4, r12             ! the TMU0 count
.Lopen:
    stc     sr, r0              ! clear BL, RB and IMASK
    mov.l   .Lsr_open, r1
    and     r1, r0
    ldc     r0, sr
    mov     r8, r0
    tst     #2, r0
    bf      .Lsleep_wait
.Lspin_wait:
    mov.l   @r12, r0
    cmp/hs  r9, r0
    bf      .Lspin_wait
    bra     .Ldone
    nop
.Lsleep_wait:
    sleep
    mov.l   @r12, r0
    cmp/hs  r9, r0
    bf      .Lsleep_wait
.Ldone:
    stc     sr, r0              ! block interrupts again
    mov.l   .Lsr_bl, r1
    or      r1, r0
    ldc     r0, sr
    mov.l   .Ltmu, r1
    mov     #0, r0
    mov.b   r0, @(4,r1)         ! TSTR: stop
    mov.l   @r11, r0
    mov.l   @(4,r11), r1
    rts
    nop

    .align 2
.Lvbr:      .long   _start + 0x1000
.Lcounts:   .long   counts
.Listnrm:   .long   0xA05F6900
.Liml6nrm:  .long   0xA05F6930
.Lipra:     .long   0xFFD00004
.Ltmu:      .long   0xFFD80000
.Lsr_open:  .long   0xCFFFFF0F
.Lsr_bl:    .long   0x10000000
.Lipra_tmu0: .word  0x1000

    .org    0x1600
! Interrupt handler: counts by INTEVT and acknowledges the source.
.Lirq:
    mov.l   .Lcounts2, r2
    mov.l   @(8,r2), r0
    tst     #4, r0
    bf      .Lirq_reopen
    mov.l   .Lintevt, r1
    mov.l   @r1, r0
    mov.l   .Lcounts2, r2
    mov.w   .Lcode_tmu0, r3
    cmp/eq  r3, r0
    bt      .Lirq_tmu
    mov.l   @r2, r3
    add     #1, r3
    mov.l   r3, @r2
    mov.l   .Listnrm2, r1
    mov     #8, r0
    mov.l   r0, @r1             ! VBlank-in acknowledged (write one to clear)
    rte
    nop
.Lirq_tmu:
    mov.l   @(4,r2), r3
    add     #1, r3
    mov.l   r3, @(4,r2)
    mov.l   .Ltcr0, r1
    mov     #0x20, r0           ! UNF written 0, UNIE kept
    mov.w   r0, @r1
    rte
    nop
.Lirq_reopen:
    stc     sr, r0              ! BL, RB and IMASK cleared, the source still raised
    mov.l   .Lsr_open2, r1
    and     r1, r0
    ldc     r0, sr
.Lirq_spin:
    bra     .Lirq_spin
    nop

    .align 2
.Lsr_open2: .long   0xCFFFFF0F
.Lintevt:   .long   0xFF000028
.Lcounts2:  .long   counts
.Listnrm2:  .long   0xA05F6900
.Ltcr0:     .long   0xFFD80010
.Lcode_tmu0: .word  0x400

    .section .bss
    .align 2
counts:     .space  12
    .section .note.GNU-stack, "", %progbits
