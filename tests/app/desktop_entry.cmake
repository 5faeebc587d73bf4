# The desktop entry that is installed: it starts the window on the file it
# is given, declares the Access database types, names the icon that is
# installed in the icon theme, and passes desktop-file-validate where that
# is installed.
#   cmake -DENTRY=... -DICON=... -P desktop_entry.cmake
file(STRINGS "${ENTRY}" lines)
foreach(wanted "Exec=arrevance %f" "MimeType=application/x-msaccess;application/vnd.ms-access;"
               "Icon=arrevance" "Type=Application")
  list(FIND lines "${wanted}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${ENTRY} lacks the line ${wanted}")
  endif()
endforeach()
file(READ "${ICON}" svg)
if(NOT svg MATCHES "<svg[^>]*xmlns=\"http://www.w3.org/2000/svg\"")
  message(FATAL_ERROR "${ICON} is no SVG")
endif()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND ${VALIDATE} "${ENTRY}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate:\n${out}")
  endif()
endif()
