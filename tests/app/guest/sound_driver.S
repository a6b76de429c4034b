! The ARM7 sound driver image, linked into the boot file for it to copy into sound RAM.
    .section .rodata
    .global sound_driver
    .global sound_driver_end
    .align 2
sound_driver:
    .incbin "app_sound_driver.bin"
sound_driver_end:
    .section .note.GNU-stack, "", %progbits
