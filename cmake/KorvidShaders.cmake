# GLSL shaders compiled at build time into SPIR-V that the program embeds.
#
#   korvid_embed_shaders(TARGET target SHADERS shaders/a.vert shaders/b.frag ...)
#
# Each shader becomes <binary dir>/generated/<folder>/<shader>.inc, a comma-separated list of
# SPIR-V words to #include inside an array initialiser, and is checked with spirv-val when
# SPIRV-Tools is installed. The target gets <binary dir>/generated as an include folder, so a
# source includes "render/vk/shaders/geometry.vert.inc".
find_program(KORVID_GLSLC glslc REQUIRED)
find_program(KORVID_SPIRV_VAL spirv-val)

function(korvid_embed_shaders)
    cmake_parse_arguments(S "" "TARGET" "SHADERS" ${ARGN})
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(out_root ${CMAKE_BINARY_DIR}/generated)
    set(outputs)
    foreach(shader ${S_SHADERS})
        get_filename_component(src ${shader} ABSOLUTE)
        set(inc ${out_root}/${folder}/${shader}.inc)
        set(spv ${out_root}/${folder}/${shader}.spv)
        get_filename_component(inc_dir ${inc} DIRECTORY)
        set(check)
        if(KORVID_SPIRV_VAL)
            set(check COMMAND ${KORVID_SPIRV_VAL} --target-env vulkan1.1 ${spv})
        endif()
        add_custom_command(
            OUTPUT ${inc}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${inc_dir}
            COMMAND ${KORVID_GLSLC} --target-env=vulkan1.1 -Werror -O -o ${spv} ${src}
            ${check}
            COMMAND ${KORVID_GLSLC} --target-env=vulkan1.1 -Werror -O -mfmt=num -o ${inc} ${src}
            DEPENDS ${src}
            COMMENT "Compiling shader ${folder}/${shader}"
            VERBATIM)
        list(APPEND outputs ${inc})
    endforeach()
    add_custom_target(${S_TARGET}_shaders DEPENDS ${outputs})
    add_dependencies(${S_TARGET} ${S_TARGET}_shaders)
    target_include_directories(${S_TARGET} PRIVATE ${out_root})
endfunction()
