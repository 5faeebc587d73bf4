# Writes the simple case foldings (statuses C and S) of Unicode's
# CaseFolding.txt as C++ initialisers: cmake -DIN=... -DOUT=... -P this.
file(STRINGS "${IN}" lines REGEX "^[0-9A-F]+; [CS]; [0-9A-F]+;")
set(out "// Made from ${IN} by case_folding_table.cmake.\n")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([0-9A-F]+); [CS]; ([0-9A-F]+);" _ "${line}")
  string(APPEND out "{0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}},\n")
endforeach()
file(WRITE "${OUT}.tmp" "${out}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
