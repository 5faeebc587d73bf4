# The Windows programs' resources (packaging/windows/arrevance.rc.in): the
# icon, made from app/window/icons/arrevance.svg at build time (rsvg-convert
# draws it at the sizes Windows asks for, icotool packs them), the manifest
# and the version from project(VERSION), with the maker, the copyright and
# what the program is.
#   arrevance_windows_resources(TARGET "DESCRIPTION")
# And the manual the installer puts beside the programs, made from the
# manual pages' source (docs/man) by mandoc: bin/arrevance.html and
# bin/arrevance-sql.html, built with every Windows build.
include_guard(GLOBAL)

find_program(ARREVANCE_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ARREVANCE_ICOTOOL icotool REQUIRED)

set(_ico_dir ${PROJECT_BINARY_DIR}/packaging/windows)
set(ARREVANCE_ICO ${_ico_dir}/arrevance.ico)
set(_svg ${PROJECT_SOURCE_DIR}/app/window/icons/arrevance.svg)
set(_pngs)
foreach(size 16 24 32 48 64 256)
  add_custom_command(OUTPUT ${_ico_dir}/arrevance-${size}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_ico_dir}
    COMMAND ${ARREVANCE_RSVG_CONVERT} -w ${size} -h ${size} -o ${_ico_dir}/arrevance-${size}.png ${_svg}
    DEPENDS ${_svg} VERBATIM)
  list(APPEND _pngs ${_ico_dir}/arrevance-${size}.png)
endforeach()
add_custom_command(OUTPUT ${ARREVANCE_ICO}
  COMMAND ${ARREVANCE_ICOTOOL} -c -o ${ARREVANCE_ICO} ${_pngs}
  DEPENDS ${_pngs} VERBATIM)
add_custom_target(arrevance_windows_icon DEPENDS ${ARREVANCE_ICO})

function(arrevance_windows_resources target description)
  # Set again here: the variables above exist only in the folder that first
  # included this file.
  set(_ico_dir ${PROJECT_BINARY_DIR}/packaging/windows)
  set(ARREVANCE_ICO ${_ico_dir}/arrevance.ico)
  set(ARREVANCE_TARGET ${target})
  set(ARREVANCE_FILE_DESCRIPTION "${description}")
  set(ARREVANCE_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/arrevance.manifest)
  set(ARREVANCE_FILE_NAME ${target}.exe)
  set(rc ${_ico_dir}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/arrevance.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${ARREVANCE_ICO};${ARREVANCE_MANIFEST}")
  add_dependencies(${target} arrevance_windows_icon)
endfunction()

find_program(ARREVANCE_MANDOC mandoc REQUIRED)
set(_manuals)
foreach(page arrevance arrevance-sql)
  set(_html ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${page}.html)
  add_custom_command(OUTPUT ${_html}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    COMMAND sh -c "\"$0\" -Thtml \"$1\" >\"$2\"" ${ARREVANCE_MANDOC} ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${_html}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 VERBATIM)
  list(APPEND _manuals ${_html})
endforeach()
add_custom_target(arrevance_windows_manual ALL DEPENDS ${_manuals})
