# SPDX-License-Identifier: MIT
# Strict warnings for our own targets only; third-party headers come in as system includes.
function(quillet_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wpedantic -Wconversion
                                             -Wno-sign-conversion)
    target_compile_definitions(${target} PRIVATE QT_NO_CONTEXTLESS_CONNECT
                                                 QT_DISABLE_DEPRECATED_BEFORE=0x060400
                                                 QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
endfunction()
