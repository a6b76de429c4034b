@ A sound driver's main loop as far as the ARM7's load goes: it walks a table in sound RAM,
@ sums and stores, and polls the channel monitor through the register bus every pass.
    .arch armv4
    .arm
    .section .text.start, "ax"
    .global _start
_start:
    b       reset
    b       .
    b       .
    b       .
    b       .
    b       .
    b       .
    b       .
reset:
    ldr     r0, =0x00100000     @ a table in sound RAM
    ldr     r5, =0x00802800     @ the common registers
    mov     r2, #0
pass:
    mov     r3, #64
    mov     r1, r0
walk:
    ldr     r4, [r1], #4
    add     r2, r2, r4, lsr #3
    eor     r4, r4, r2
    str     r4, [r1, #0x400]
    subs    r3, r3, #1
    bne     walk
    ldr     r6, [r5, #0x10]     @ the monitor's envelope word
    add     r2, r2, r6
    b       pass
    .ltorg
