! Reads sectors through the GD-ROM system call as a game does: send a read command, then call
! the main loop and check the request until it is no longer busy.
! In:  r4 the start sector as a frame address, r5 the sector count, r6 the destination.
! Out: r0 the last check result, r1 the bytes transferred, r2 the number of polls.
    .section .text.start, "ax"
    .global _start
    .align 2
_start:
    sts.l   pr, @-r15
    mov.l   r8, @-r15
    mov.l   r9, @-r15
    mov.l   r10, @-r15
    mov.l   r11, @-r15
    mov.l   .Lparams, r8
    mov.l   r4, @r8             ! p0 frame address
    mov.l   r5, @(4,r8)         ! p1 sector count
    mov.l   r6, @(8,r8)         ! p2 destination
    mov     #0, r0
    mov.l   r0, @(12,r8)
    mov     #0, r11             ! polls
    mov     #16, r4             ! PIO read
    mov     r8, r5
    mov     #0, r6
    mov     #0, r7              ! send command
    mov.l   .Lvector, r0
    mov.l   @r0, r0
    jsr     @r0
    nop
    mov     r0, r9              ! request id
    mov.l   .Lstatus, r10
.Lpoll:
    add     #1, r11
    mov     #0, r6
    mov     #2, r7              ! main loop
    mov.l   .Lvector, r0
    mov.l   @r0, r0
    jsr     @r0
    nop
    mov     r9, r4
    mov     r10, r5
    mov     #0, r6
    mov     #1, r7              ! check command
    mov.l   .Lvector, r0
    mov.l   @r0, r0
    jsr     @r0
    nop
    cmp/eq  #1, r0
    bt      .Lpoll
    mov.l   @(8,r10), r1
    mov     r11, r2
    mov.l   @r15+, r11
    mov.l   @r15+, r10
    mov.l   @r15+, r9
    mov.l   @r15+, r8
    lds.l   @r15+, pr
    rts
    nop
    .align 2
.Lvector:
    .long   0x8C0000BC
.Lparams:
    .long   params
.Lstatus:
    .long   status

    .section .bss
    .align 2
params:
    .space  16
status:
    .space  16
