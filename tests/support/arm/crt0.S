@ Entry of a freestanding ARM test program: clear bss, keep the stack the loader gave, call
@ main, then leave through the exit system call with its result.
    .section .text.start, "ax"
    .global _start
    .arm
_start:
    ldr     r1, =__bss_start
    ldr     r2, =_end
    mov     r0, #0
1:  cmp     r1, r2
    strlo   r0, [r1], #4
    blo     1b
    bl      main
    mov     r7, #1          @ exit
    swi     #0
2:  b       2b
    .ltorg
    .section .note.GNU-stack, "", %progbits
