@ A tiny sound driver: timer A (prescale TIMER_PRESCALE) interrupts the ARM7 through its FIQ;
@ the handler counts each entry in the word at 0x1000, clears the timer's pending bit and
@ acknowledges the interrupt. Timers B and C are slowed to prescale 7 so that only A fires.
    .arch armv4
    .arm
    .section .text.start, "ax"
    .global _start
_start:
    b       reset           @ 0x00 reset
    b       .               @ 0x04 undefined instruction
    b       .               @ 0x08 software interrupt
    b       .               @ 0x0C
    b       .               @ 0x10
    b       .               @ 0x14
    b       .               @ 0x18 IRQ
fiq:                        @ 0x1C
    mov     r8, #0x1000
    ldr     r9, [r8]
    add     r9, r9, #1
    str     r9, [r8]
    ldr     r8, =0x00802800
    mov     r9, #0x40
    str     r9, [r8, #0xA4] @ SCIRE: timer A
    add     r10, r8, #0x500
    mov     r9, #1
    str     r9, [r10, #4]   @ 0x2D04: acknowledge
    subs    pc, lr, #4
reset:
    ldr     r0, =0x00802800
    mov     r1, #(7 << 8)
    str     r1, [r0, #0x94] @ timer B
    str     r1, [r0, #0x98] @ timer C
    mov     r1, #(TIMER_PRESCALE << 8)
    str     r1, [r0, #0x90] @ timer A: count 0
    mov     r1, #0x40
    str     r1, [r0, #0xA4] @ SCIRE: nothing of timer A pending
    str     r1, [r0, #0x9C] @ SCIEB: timer A
    msr     cpsr_c, #0x13   @ SVC with IRQ and FIQ unmasked
idle:
    b       idle
    .ltorg
