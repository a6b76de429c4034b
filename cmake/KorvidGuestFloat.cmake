# Sources that compute guest floating-point results must round exactly as the
# host FPU is told to and never fuse or reorder operations.
function(korvid_guest_float)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        PROPERTIES COMPILE_OPTIONS "-frounding-math;-ffp-contract=off;-fno-fast-math")
endfunction()
