# arrevance_warnings(target): the project's own code builds with warnings on
# and treated as errors. Third-party headers come in as SYSTEM includes.
function(arrevance_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Werror)
endfunction()
