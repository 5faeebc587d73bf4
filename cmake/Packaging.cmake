# Installing and packaging: `cmake --install` puts the programs (arrevance
# and arrevance-sql) in ${CMAKE_INSTALL_PREFIX}/bin (/usr/local/bin by
# default) and, with the window, the desktop entry in share/applications;
# `cpack -G DEB` packs the same files as a Debian package whose dependencies
# dpkg-shlibdeps reads off the programs' linked libraries. Build the package
# from a build without sanitizers.
include_guard(GLOBAL)
include(GNUInstallDirs)

# arrevance-sql installs itself (data/).
install(TARGETS arrevance RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET arrevance_window)
  install(FILES ${PROJECT_SOURCE_DIR}/app/window/arrevance.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/app/window/icons/arrevance.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_PACKAGE_NAME arrevance)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Checks the arrears recorded in an Ostrelle property database")
set(CPACK_PACKAGE_DESCRIPTION
    "Arrevance opens the property database of the Ostrelle property-management application read-only, recalculates every open tenancy's arrears from its rent periods and receipts, and lists each tenancy whose recorded arrears differ.")
set(CPACK_PACKAGE_CONTACT "Arrevance maintainers <arrevance@localhost>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY arrevance)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
include(CPack)
