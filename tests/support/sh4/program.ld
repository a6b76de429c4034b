/* Freestanding SH-4 test programs: the entry first, at the link address
   given with --defsym=__link_address=ADDR, then code, data and bss. */
OUTPUT_FORMAT("elf32-sh-linux")
ENTRY(_start)
SECTIONS
{
    . = __link_address;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    . = ALIGN(4);
    .data : { *(.data .data.*) *(.sdata .sdata.*) }
    . = ALIGN(4);
    __bss_start = .;
    .bss : { *(.bss .bss.*) *(.sbss .sbss.*) *(COMMON) }
    . = ALIGN(4);
    _end = .;
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
