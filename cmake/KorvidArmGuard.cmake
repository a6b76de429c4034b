# cmake -DOBJDUMP=... -DELF=... -P KorvidArmGuard.cmake
# Fails (and removes the ELF) when the program holds an instruction the sound CPU does not
# have: the halfword transfers LDRH and STRH, BX, BLX or CLZ.
execute_process(COMMAND ${OBJDUMP} -d ${ELF} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${ELF})
    message(FATAL_ERROR "${OBJDUMP} -d ${ELF} failed")
endif()
set(cond "(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?")
set(forbidden "^(ldrh|strh|bx|blx|clz)${cond}$|^(ldr|str)${cond}h$")
# Instruction lines read "   addr:\tword \tmnemonic\toperands"; only the part up to the
# mnemonic is taken.
string(REGEX MATCHALL "\n *[0-9a-f]+:\t[0-9a-f ]+\t[a-z0-9.]+" heads "${listing}")
set(found "")
foreach(head IN LISTS heads)
    string(REGEX REPLACE ".*\t" "" mnemonic "${head}")
    if(mnemonic MATCHES "${forbidden}")
        string(STRIP "${head}" head)
        string(APPEND found "\n  ${head}")
    endif()
endforeach()
if(found)
    file(REMOVE ${ELF})
    message(FATAL_ERROR "${ELF} uses instructions the sound CPU lacks:${found}")
endif()
