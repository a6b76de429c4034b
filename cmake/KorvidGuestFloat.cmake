# Sources that compute guest floating-point results (the interpreter, the runtime's helpers and
# every translated unit) must round exactly as the host FPU is told to at run time: no constant
# folding under another rounding mode, no fused or reordered operations.
set(KORVID_GUEST_FLOAT_OPTIONS -frounding-math -ffp-contract=off -fno-fast-math)

function(korvid_guest_float)
    set_property(SOURCE ${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        APPEND PROPERTY COMPILE_OPTIONS ${KORVID_GUEST_FLOAT_OPTIONS})
endfunction()
