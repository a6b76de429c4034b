# Freestanding SH-4 guest programs for tests and benchmarks, built with the
# cross compiler.
#
#   korvid_sh4_program(NAME name SOURCES a.c b.S
#                      [LINK_ADDRESS 0x8C010000] [CFLAGS -O2 ...] [NO_RUNTIME]
#                      [DEPENDS files the sources include, such as .incbin data])
#
# Produces ${KORVID_GUEST_DIR}/name.elf and name.bin (the loadable image from
# the link address) and a target guest_name that builds both. Programs link
# with the small Linux-syscall runtime in tests/support/sh4 and the output
# helpers in tests/support/guest_io unless NO_RUNTIME.
find_program(KORVID_SH4_CC sh4-linux-gnu-gcc)
find_program(KORVID_SH4_OBJCOPY sh4-linux-gnu-objcopy)
set(KORVID_GUEST_DIR ${CMAKE_BINARY_DIR}/guest-programs)
set(KORVID_SH4_RUNTIME_DIR ${CMAKE_SOURCE_DIR}/tests/support/sh4)
set(KORVID_GUEST_IO_DIR ${CMAKE_SOURCE_DIR}/tests/support/guest_io)
set(KORVID_GUEST_IO_HEADERS ${KORVID_GUEST_IO_DIR}/guest_io.h ${KORVID_GUEST_IO_DIR}/crc32.h)

# The shared arguments of the guest program rules: defaults for LINK_ADDRESS and
# CFLAGS, the sources as absolute paths in P_SRCS (after the runtime in
# runtime_dir and the output helpers unless NO_RUNTIME), and the outputs P_ELF
# and P_BIN.
macro(korvid_guest_program_arguments default_link_address runtime_dir)
    if(NOT P_LINK_ADDRESS)
        set(P_LINK_ADDRESS ${default_link_address})
    endif()
    if(NOT P_CFLAGS)
        set(P_CFLAGS -O2)
    endif()
    set(P_SRCS)
    foreach(s ${P_SOURCES})
        get_filename_component(abs ${s} ABSOLUTE)
        list(APPEND P_SRCS ${abs})
    endforeach()
    if(NOT P_NO_RUNTIME)
        list(PREPEND P_SRCS ${runtime_dir}/crt0.S ${runtime_dir}/guest_io.c
             ${KORVID_GUEST_IO_DIR}/guest_io.c)
    endif()
    set(P_ELF ${KORVID_GUEST_DIR}/${P_NAME}.elf)
    set(P_BIN ${KORVID_GUEST_DIR}/${P_NAME}.bin)
endmacro()

function(korvid_sh4_program)
    cmake_parse_arguments(P "NO_RUNTIME" "NAME;LINK_ADDRESS" "SOURCES;CFLAGS;DEPENDS" ${ARGN})
    if(NOT KORVID_SH4_CC OR NOT KORVID_SH4_OBJCOPY)
        message(FATAL_ERROR "sh4-linux-gnu-gcc is needed for guest programs (run tools/setup)")
    endif()
    korvid_guest_program_arguments(0x8C010000 ${KORVID_SH4_RUNTIME_DIR})
    add_custom_command(
        OUTPUT ${P_ELF} ${P_BIN}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVID_GUEST_DIR}
        COMMAND ${KORVID_SH4_CC} -ml -m4 -ffreestanding -fno-builtin -nostdlib -static
                -Wall -I${KORVID_GUEST_IO_DIR} ${P_CFLAGS}
                -Wl,-T,${KORVID_SH4_RUNTIME_DIR}/program.ld -Wl,--defsym=__link_address=${P_LINK_ADDRESS} -Wl,--build-id=none -Wl,--no-warn-rwx-segments
                -o ${P_ELF} ${P_SRCS} -lgcc
        COMMAND ${KORVID_SH4_OBJCOPY} -O binary ${P_ELF} ${P_BIN}
        DEPENDS ${P_SRCS} ${P_DEPENDS} ${KORVID_GUEST_IO_HEADERS} ${KORVID_SH4_RUNTIME_DIR}/program.ld
        COMMENT "Building SH-4 guest program ${P_NAME}"
        VERBATIM)
    add_custom_target(guest_${P_NAME} ALL DEPENDS ${P_ELF} ${P_BIN})
endfunction()

# Freestanding ARM programs for the sound CPU's tests and benchmarks.
#
#   korvid_arm_program(NAME name SOURCES a.c b.S [DEPENDS header.h ...]
#                      [LINK_ADDRESS 0x10000] [CFLAGS -O2 ...] [NO_RUNTIME])
#
# Built for ARMv4 in ARM state, linked inside the 2 MB sound RAM, and produces
# ${KORVID_GUEST_DIR}/name.elf and name.bin (the image from the link address)
# and a target guest_name that builds both. Every build is checked
# with objdump: a program holding LDRH, STRH, BX, BLX or CLZ, which the sound
# CPU lacks, fails the build. Programs link with the runtime in
# tests/support/arm and tests/support/guest_io unless NO_RUNTIME; there is no
# libgcc (its routines return with BX), so programs do without division.
find_program(KORVID_ARM_CC arm-none-eabi-gcc)
find_program(KORVID_ARM_OBJDUMP arm-none-eabi-objdump)
find_program(KORVID_ARM_OBJCOPY arm-none-eabi-objcopy)
set(KORVID_ARM_RUNTIME_DIR ${CMAKE_SOURCE_DIR}/tests/support/arm)

function(korvid_arm_program)
    cmake_parse_arguments(P "NO_RUNTIME" "NAME;LINK_ADDRESS" "SOURCES;CFLAGS;DEPENDS" ${ARGN})
    if(NOT KORVID_ARM_CC OR NOT KORVID_ARM_OBJDUMP OR NOT KORVID_ARM_OBJCOPY)
        message(FATAL_ERROR "arm-none-eabi-gcc is needed for ARM guest programs (run tools/setup)")
    endif()
    korvid_guest_program_arguments(0x10000 ${KORVID_ARM_RUNTIME_DIR})
    add_custom_command(
        OUTPUT ${P_ELF} ${P_BIN}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVID_GUEST_DIR}
        COMMAND ${KORVID_ARM_CC} -march=armv4 -marm -mfloat-abi=soft -ffreestanding
                -fno-builtin -nostdlib -static -Wall -I${KORVID_GUEST_IO_DIR} ${P_CFLAGS}
                -Wl,-T,${KORVID_ARM_RUNTIME_DIR}/program.ld -Wl,--defsym=__link_address=${P_LINK_ADDRESS}
                -Wl,--build-id=none -Wl,--no-warn-rwx-segments -Wl,--no-warn-execstack
                -o ${P_ELF} ${P_SRCS}
        COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KORVID_ARM_OBJDUMP} -DELF=${P_ELF}
                -P ${CMAKE_SOURCE_DIR}/cmake/KorvidArmGuard.cmake
        COMMAND ${KORVID_ARM_OBJCOPY} -O binary ${P_ELF} ${P_BIN}
        DEPENDS ${P_SRCS} ${P_DEPENDS} ${KORVID_GUEST_IO_HEADERS} ${KORVID_ARM_RUNTIME_DIR}/program.ld
                ${CMAKE_SOURCE_DIR}/cmake/KorvidArmGuard.cmake
        COMMENT "Building ARM guest program ${P_NAME}"
        VERBATIM)
    add_custom_target(guest_${P_NAME} ALL DEPENDS ${P_ELF} ${P_BIN})
endfunction()
