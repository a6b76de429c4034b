! The sound driver's image, built for the ARM7 and linked into the boot file, which copies it to
! the start of sound RAM.
    .section .rodata
    .global sound_driver
    .global sound_driver_end
    .align 2
sound_driver:
    .incbin "testdisc_sound_driver.bin"
sound_driver_end:
    .section .note.GNU-stack, "", %progbits
