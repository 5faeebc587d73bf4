# The Debian package as `cpack -G DEB` makes it from this build: it carries
# the copyright file, the changelog, the manual pages, the desktop entry and
# its icon; its description's lines fit Debian's 80 columns, its maintainer
# has a real address; and lintian reports no error and no warning on it.
#   cmake -DBUILD=... -DCPACK=... -DOUT=... -P debian_package.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${OUT}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB debs "${OUT}/*.deb")
if(NOT status EQUAL 0 OR NOT debs)
  message(FATAL_ERROR "cpack failed:\n${out}")
endif()
list(GET debs 0 deb)

execute_process(COMMAND dpkg-deb -c ${deb} OUTPUT_VARIABLE contents RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c ${deb} failed")
endif()
foreach(path usr/bin/arrevance usr/bin/arrevance-sql usr/libexec/arrevance/arrevance-jet-reader
             usr/share/doc/arrevance/copyright usr/share/doc/arrevance/changelog.gz
             usr/share/man/man1/arrevance.1.gz usr/share/man/man1/arrevance-sql.1.gz
             usr/share/applications/arrevance.desktop usr/share/icons/hicolor/scalable/apps/arrevance.svg)
  string(FIND "${contents}" " ./${path}\n" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the package lacks /${path}:\n${contents}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -f ${deb} Maintainer OUTPUT_VARIABLE maintainer OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT maintainer MATCHES "^[^<]+ <[^@ ]+@[^@ ]+\\.[a-z]+>$" OR maintainer MATCHES "@localhost")
  message(FATAL_ERROR "maintainer: ${maintainer}")
endif()
execute_process(COMMAND dpkg-deb -f ${deb} Description OUTPUT_VARIABLE description)
string(REPLACE "\n" ";" lines "${description}")
list(LENGTH lines count)
if(count LESS 4)
  message(FATAL_ERROR "description without an extended part:\n${description}")
endif()
foreach(line IN LISTS lines)
  string(LENGTH "${line}" length)
  if(length GREATER 80)
    message(FATAL_ERROR "description line of ${length} characters: ${line}")
  endif()
endforeach()

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is not installed (scripts/setup-deps installs it)")
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${deb}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian ${deb}:\n${out}${err}")
endif()
