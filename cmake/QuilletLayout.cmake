# SPDX-License-Identifier: MIT
# Where an installed Quillet keeps its parts. The programs find their private library and their
# data relative to their own folder, so an installed tree works under any prefix or DESTDIR.
include(GNUInstallDirs)

# The name desktops and software centres know the program by: the desktop entry, the metainfo
# and the icon are all named after it.
set(QUILLET_APP_ID "org.example.quillet")
# The About library is loaded at run time, never linked: it is the package's own, so it stays
# out of the system's library search, in a folder of its own under the architecture's library
# folder (/usr/lib/x86_64-linux-gnu/quillet), where no package needs to run ldconfig for it.
set(QUILLET_PRIVATE_LIBDIR_PARENT "${CMAKE_INSTALL_LIBDIR}")
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_INSTALL_LIBDIR MATCHES "/${CMAKE_LIBRARY_ARCHITECTURE}$")
    string(APPEND QUILLET_PRIVATE_LIBDIR_PARENT "/${CMAKE_LIBRARY_ARCHITECTURE}")
endif()
set(QUILLET_INSTALL_PRIVATE_LIBDIR "${QUILLET_PRIVATE_LIBDIR_PARENT}/quillet")
set(QUILLET_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/quillet")

file(RELATIVE_PATH QUILLET_PRIVATE_LIBDIR_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_PREFIX}/${QUILLET_INSTALL_PRIVATE_LIBDIR}")
file(RELATIVE_PATH QUILLET_DATADIR_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/quillet")
