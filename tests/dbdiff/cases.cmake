# The differential test of the database-support mode (tests/dbdiff): per
# backend and fixpoint mode, seeds 1 .. 100 in four entries of 25 programs
# each, so they run in parallel. Each entry works on a database of its own.
#
# The features of the generator that the database mode does not yet get
# right are switched off here, per backend, and nowhere else: an entry
# prints them in its summary line. Re-enable a feature by removing it from
# its list once the mode computes it as memory does.
# Switched off on every backend, each for answers that differ today:
#   mixed        arithmetic, #int and #succ over an argument position that
#                also holds symbols stop the run on MariaDB (the position is
#                a text column there)
#   aggregate    memory rejects some aggregates in recursive rules (over
#                predicates that are not recursive with the head) that the
#                database computes
set(dbdiff_without_always mixed,aggregate)
set(dbdiff_without_sqlite ${dbdiff_without_always})
set(dbdiff_without_pg ${dbdiff_without_always})
set(dbdiff_without_maria ${dbdiff_without_always})
set(dbdiff_programs 25)
foreach(backend sqlite pg maria)
  foreach(mode semi naive)
    foreach(first 1 26 51 76)
      set(tname "dbdiff.${backend}.${mode}.${first}")
      add_test(NAME ${tname}
               COMMAND ${CMAKE_SOURCE_DIR}/tests/dbdiff/run_dbdiff.sh $<TARGET_FILE:velmor>
                       $<TARGET_FILE:velmor_dbtool> ${VELMOR_E2E_SQLITE_ODBC} ${backend} ${mode}
                       --seed ${first} --count ${dbdiff_programs} --without ${dbdiff_without_${backend}})
      set_tests_properties(${tname} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
    endforeach()
  endforeach()
endforeach()
