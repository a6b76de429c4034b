# korvid_test_disc(TARGET t OUT dir IP_BIN file TREE dir [DEPENDS ...] [VARIANTS name=codecs[@hunk] ...])
# Builds a GD-ROM test disc (.gdi, .cue, disc.chd and one NAME.chd per variant) into OUT at
# build time with make_test_disc.sh; the target t stands for it.
set(KORVID_TEST_DISC_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/make_test_disc.sh)
function(korvid_test_disc)
    cmake_parse_arguments(D "" "TARGET;OUT;IP_BIN;TREE" "DEPENDS;VARIANTS" ${ARGN})
    set(outputs ${D_OUT}/disc.gdi ${D_OUT}/disc.cue ${D_OUT}/disc.chd)
    foreach(v ${D_VARIANTS})
        string(REGEX REPLACE "=.*" "" name ${v})
        list(APPEND outputs ${D_OUT}/${name}.chd)
    endforeach()
    add_custom_command(OUTPUT ${outputs}
        COMMAND ${KORVID_TEST_DISC_SCRIPT} ${D_IP_BIN} ${D_TREE} ${D_OUT} ${D_VARIANTS}
        DEPENDS ${KORVID_TEST_DISC_SCRIPT} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/raw_sectors.py
                ${D_DEPENDS}
        COMMENT "Building test disc ${D_OUT}"
        VERBATIM)
    add_custom_target(${D_TARGET} ALL DEPENDS ${outputs})
endfunction()
