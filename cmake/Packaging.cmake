# Installing and packaging: `cmake --install` puts the programs (arrevance
# and arrevance-sql) in ${CMAKE_INSTALL_PREFIX}/bin (/usr/local by default),
# their manual pages in share/man/man1, the licence and the changelogs in
# share/doc/arrevance and, with the window, the desktop entry in
# share/applications and its icon in the icon theme's hicolor folders.
# `cpack -G DEB` packs the same files as a Debian package whose dependencies
# dpkg-shlibdeps reads off the programs' linked libraries (and the SVG
# plugin that draws the icon, which no program links). The package passes
# lintian without an error or a warning (the test debian_package checks it).
# Build the package to ship from a build without sanitizers.
include_guard(GLOBAL)
include(GNUInstallDirs)

# Who the package names as its maintainer: a distributor sets their own.
set(ARREVANCE_MAINTAINER "The Arrevance developers <arrevance@example.org>"
    CACHE STRING "The Debian package's maintainer, as Name <address>")

# arrevance-sql installs itself (data/).
install(TARGETS arrevance RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET arrevance_window)
  install(FILES ${PROJECT_SOURCE_DIR}/app/window/arrevance.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/app/window/icons/arrevance.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# The manual pages and the Debian changelog, compressed as Debian keeps
# them (gzip -9, no name or time stamp inside, so the same every build).
set(_doc_build ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_doc_build})
string(TIMESTAMP _changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${_doc_build}/changelog
     "arrevance (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Version ${PROJECT_VERSION}; CHANGELOG.md in the source says what changed.\n\n"
     " -- ${ARREVANCE_MAINTAINER}  ${_changelog_date}\n")
set(_compressed)
foreach(source ${PROJECT_SOURCE_DIR}/docs/man/arrevance.1 ${PROJECT_SOURCE_DIR}/docs/man/arrevance-sql.1
               ${_doc_build}/changelog)
  get_filename_component(_name ${source} NAME)
  add_custom_command(OUTPUT ${_doc_build}/${_name}.gz
                     COMMAND gzip -9 -n -c ${source} > ${_doc_build}/${_name}.gz
                     DEPENDS ${source} VERBATIM)
  list(APPEND _compressed ${_doc_build}/${_name}.gz)
endforeach()
add_custom_target(arrevance_docs ALL DEPENDS ${_compressed})
install(FILES ${_doc_build}/arrevance.1.gz ${_doc_build}/arrevance-sql.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_doc_build}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The licence as Debian's machine-readable copyright file.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian-copyright RENAME copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME arrevance)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check the arrears recorded in an Ostrelle property database")
# Lines of at most 80 characters, as Debian shows them; CPack puts the
# summary above them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Arrevance opens the property database (a Jet/Access file) of the Ostrelle
property-management application read-only, recalculates every open
tenancy's arrears exactly from its rent periods and receipts, and lists
each tenancy whose recorded arrears differ.
.
It has a window and a command line (arrevance --check), explains how any
one tenancy was recalculated, saves the variances as CSV, and comes with
arrevance-sql to look inside a database through the same engine.")
set(CPACK_PACKAGE_CONTACT "${ARREVANCE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ARREVANCE_MAINTAINER}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY arrevance)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET arrevance_window)
  # The window's icon is drawn by Qt's SVG plugin, which nothing links.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
endif()
set(CPACK_GENERATOR DEB)
include(CPack)
