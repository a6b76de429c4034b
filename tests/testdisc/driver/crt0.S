@ The sound driver's vectors at address 0, where the ARM7 starts after its release. The reset
@ entry gives the fast-interrupt and supervisor modes their stacks, clears bss and runs the
@ driver; the fast interrupt saves what a C function may change and calls its handler.
#include "sound_layout.h"
    .arch armv4
    .arm
    .section .text.start, "ax"
    .global _start
_start:
    b       reset           @ 0x00 reset
    b       .               @ 0x04 undefined instruction
    b       .               @ 0x08 software interrupt
    b       .               @ 0x0C prefetch abort
    b       .               @ 0x10 data abort
    b       .               @ 0x14
    b       .               @ 0x18 interrupt
fiq:                        @ 0x1C fast interrupt: r8-r14 are its own
    stmfd   sp!, {r0-r3, lr}
    bl      fiq_handler
    ldmfd   sp!, {r0-r3, lr}
    subs    pc, lr, #4

reset:
    msr     cpsr_c, #0xD1   @ fast-interrupt mode, both interrupts masked
    ldr     sp, =SOUND_FIQ_STACK
    msr     cpsr_c, #0xD3   @ supervisor mode, both interrupts masked
    ldr     sp, =SOUND_SVC_STACK
    ldr     r0, =__bss_start
    ldr     r1, =_end
    mov     r2, #0
1:  cmp     r0, r1
    strlo   r2, [r0], #4
    blo     1b
    bl      driver_main
    b       .
    .ltorg
    .section .note.GNU-stack, "", %progbits
