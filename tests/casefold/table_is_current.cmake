# cmake -DGENERATOR=... -DCASE_FOLDING=... -DCOMMITTED=... -DMADE=... -P table_is_current.cmake
# Fails when the committed sql/case_fold_table.h is not what the
# generator makes from CASE_FOLDING now: a newer Unicode installed, or a
# table or generator changed without the other.
if(NOT EXISTS "${CASE_FOLDING}")
  message(FATAL_ERROR "${CASE_FOLDING} is missing: Debian's unicode-data installs it (scripts/setup-deps)")
endif()
execute_process(COMMAND "${GENERATOR}" "${CASE_FOLDING}" "${MADE}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make-case-fold-table failed on ${CASE_FOLDING}")
endif()
file(STRINGS "${CASE_FOLDING}" first_line LIMIT_COUNT 1)
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${COMMITTED}" "${MADE}" RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what make-case-fold-table makes from ${CASE_FOLDING} "
                      "(${first_line}); the table it makes is ${MADE}. Remake the committed one with "
                      "`cmake --build <build> --target case_fold_table` and check the folding test.")
endif()
message(STATUS "case_fold_table.h is what ${CASE_FOLDING} (${first_line}) makes")
