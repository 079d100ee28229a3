# SPDX-License-Identifier: MIT
# Where an installed Quillet keeps its parts. The programs find their private library and their
# data relative to their own folder, so an installed tree works under any prefix or DESTDIR.
include(GNUInstallDirs)

# The name desktops and software centres know the program by: the desktop entry, the metainfo
# and the icon are all named after it.
set(QUILLET_APP_ID "org.example.quillet")
# The About library is loaded at run time, never linked: it is the package's own, so it stays
# out of the system's library folders.
set(QUILLET_INSTALL_PRIVATE_LIBDIR "${CMAKE_INSTALL_LIBDIR}/quillet")
set(QUILLET_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/quillet")

file(RELATIVE_PATH QUILLET_PRIVATE_LIBDIR_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_LIBDIR}/quillet")
file(RELATIVE_PATH QUILLET_DATADIR_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/quillet")
