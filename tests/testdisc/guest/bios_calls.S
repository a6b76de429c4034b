! The BIOS system calls: each loads its vector from low RAM and jumps through it with the
! C arguments still in r4-r7, so the BIOS function returns straight to the C caller.
    .macro  bios_call name, vector
    .global \name
    .align 2
\name:
    mov.l   1f, r0
    mov.l   @r0, r0
    jmp     @r0
    nop
    .align 2
1:  .long   \vector
    .endm

    .text
    bios_call bios_sysinfo, 0x8C0000B0
    bios_call bios_flashrom, 0x8C0000B8
    bios_call bios_gdrom, 0x8C0000BC
    bios_call bios_gdrom2, 0x8C0000C0
    bios_call bios_sysmisc, 0x8C0000E0

! The font call takes its function in r1.
    .global bios_font
    .align 2
bios_font:
    mov.l   1f, r0
    mov.l   @r0, r0
    jmp     @r0
    mov     r4, r1
    .align 2
1:  .long   0x8C0000B4
    .section .note.GNU-stack, "", %progbits
