# SPDX-License-Identifier: MIT
# Strict warnings for our own targets only; third-party headers come in as system includes.
# Warnings stop the build only when asked (the test script and CI ask): a newer compiler's new
# warning must not break a user's or a packager's build.
option(QUILLET_WERROR "Treat compiler warnings as errors" OFF)

function(quillet_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion
                                             -Wno-sign-conversion)
    if(QUILLET_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    # mingw's GCC 12 at -O3 reports the moved-from vector inside an optional restore record as
    # maybe uninitialised (a false positive of that release; the host's GCC 12 does not).
    if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    endif()
    target_compile_definitions(${target} PRIVATE QT_NO_CONTEXTLESS_CONNECT
                                                 QT_DISABLE_DEPRECATED_BEFORE=0x060400
                                                 QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
    # Every Windows program carries the manifest that makes its ANSI code page UTF-8.
    get_target_property(type ${target} TYPE)
    if(WIN32 AND type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/resources/windows/quillet.rc)
    endif()
endfunction()
