# arrevance_warnings(target): the project's own code builds with warnings on
# and treated as errors. Third-party headers come in as SYSTEM includes.
function(arrevance_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Werror)
  # GCC 12 reports false -Wrestrict overlaps inside std::string at -O2 and
  # above (GCC bug 105329), and false -Wmaybe-uninitialized inside a moved
  # std::variant there (GCC bug 80635; the tests' jetwriter::Value).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-maybe-uninitialized)
  endif()
endfunction()
