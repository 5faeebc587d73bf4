# The Windows programs' resources (packaging/windows/arrevance.rc.in): the
# icon, made from app/window/icons/arrevance.svg at build time (rsvg-convert
# draws it at the sizes Windows asks for, icotool packs them), the manifest
# and the version from project(VERSION).
#   arrevance_windows_resources(TARGET)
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

function(arrevance_windows_resources target)
  set(ARREVANCE_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/arrevance.manifest)
  set(ARREVANCE_FILE_NAME ${target}.exe)
  set(rc ${_ico_dir}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/arrevance.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${ARREVANCE_ICO};${ARREVANCE_MANIFEST}")
  add_dependencies(${target} arrevance_windows_icon)
endfunction()
