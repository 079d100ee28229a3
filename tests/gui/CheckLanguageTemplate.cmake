# SPDX-License-Identifier: MIT
# Writes the language template from the program and compares it with the committed file, so the
# shipped template always lists every text the program reads.
# -DPROGRAM=<Quillet> -DCOMMITTED=<English.lng> -DWORK=<scratch folder>
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/config" "${WORK}/runtime")
file(CHMOD "${WORK}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(ENV{XDG_CONFIG_HOME} "${WORK}/config")
set(ENV{XDG_RUNTIME_DIR} "${WORK}/runtime")
set(ENV{QT_QPA_PLATFORM} "offscreen")
execute_process(COMMAND "${PROGRAM}" --write-language-template "${WORK}/English.lng"
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "writing the template failed (${result}): ${errors}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/English.lng" "${COMMITTED}"
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    file(READ "${WORK}/English.lng" written)
    message(FATAL_ERROR "Toolbox_Language/English.lng is out of date; write it anew with\n"
                        "  Quillet --write-language-template Toolbox_Language/English.lng\n"
                        "The program writes:\n${written}")
endif()
