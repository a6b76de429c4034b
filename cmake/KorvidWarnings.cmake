# Warnings for the project's own targets: korvid_warnings(target).
function(korvid_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
