# SPDX-License-Identifier: MIT
# `cpack -G DEB` in a build folder makes a Debian package of what `cmake --install` installs,
# under /usr. dpkg-shlibdeps (dpkg-dev) works out the libraries it needs; the Qt plugins it
# loads at run time are named by hand, since no program links them.
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VENDOR "Quillet developers")
set(CPACK_PACKAGE_CONTACT "Quillet developers <quillet@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of a Debian description stay under 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Quillet finds empty folders on the local drives, or below one folder, lists"
    "them with their creation dates and deletes the ticked ones after recording a"
    "restore point from which they can be re-created. It never deletes a file."
    "quillet-scan lists the same folders from the command line, read-only;"
    "quillet-cli deletes and restores them from a terminal, on the same files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUILLET_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform plugins show the windows; the SVG plugins draw the icons and images; Qt's own
# translations give the questions and the folder picker the language of the texts;
# sensible-browser is Help's and Homepage's last resort when the desktop opens no browser.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6svg6, qt6-translations-l10n, sensible-utils")
# The command-line tools ship completions for bash.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
# The package and CPack's scratch folder land in the build folder, wherever cpack is run from,
# never in the sources.
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
# A build whose programs honour the tests' seams is never packaged.
if(QUILLET_TEST_SEAMS)
    set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/RefuseSeamPackage.cmake")
endif()
include(CPack)
