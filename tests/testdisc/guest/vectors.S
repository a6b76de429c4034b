! The exception and interrupt vectors: VBR points at vbr_base. Every entry saves the
! registers a C function may change that the hardware does not bank, calls its C handler
! and returns with RTE. Handlers run on register bank 1 with SR.BL set.
    .macro  handler_entry target
    sts.l   pr, @-r15
    sts.l   mach, @-r15
    sts.l   macl, @-r15
    stc.l   gbr, @-r15
    mov.l   1f, r0
    jsr     @r0
    nop
    ldc.l   @r15+, gbr
    lds.l   @r15+, macl
    lds.l   @r15+, mach
    lds.l   @r15+, pr
    rte
    nop
    .align 2
1:  .long   \target
    .endm

    .section .text.vectors, "ax"
    .global vbr_base
    .align 5
vbr_base:
    .org    0x100
    handler_entry exception_dispatch
    .org    0x400
    handler_entry exception_dispatch
    .org    0x600
    handler_entry irq_dispatch
    .section .note.GNU-stack, "", %progbits
