# SPDX-License-Identifier: MIT
# Applies QUILLET_SANITIZE to everything built in this tree (our code and the tests alike).
if(QUILLET_SANITIZE)
    set(_flags -fsanitize=${QUILLET_SANITIZE} -fno-omit-frame-pointer -g)
    if(QUILLET_SANITIZE MATCHES "undefined")
        list(APPEND _flags -fno-sanitize-recover=undefined)
    endif()
    add_compile_options(${_flags})
    add_link_options(-fsanitize=${QUILLET_SANITIZE})
endif()
