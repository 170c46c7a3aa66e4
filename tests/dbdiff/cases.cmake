# The differential test of the database-support mode (tests/dbdiff): per
# backend and fixpoint mode, seeds 1 .. 100 in four entries of 25 programs
# each, so they run in parallel. Each entry works on a database of its own.
#
# The features of the generator that the database mode does not yet get
# right are switched off here, per backend, and nowhere else: an entry
# prints them in its summary line. Re-enable a feature by removing it from
# its list once the mode computes it as memory does.
# Switched off on every backend, each for answers that differ today:
#   quoted       quoted constants lose their quotes ("c" and c meet), and
#                backslashes come back doubled on SQLite
#   reserved     predicates named by a server's reserved word get no table
#   mixed        integers and symbols in one position lose atoms
#   factrules    facts of a predicate that also has rules are dropped
#   empty        a predicate with neither facts nor rules gets no table
#   headrepeat   a computed variable twice in a head derives nothing
#   disjunction, unstratified
#                the unsolved remainder loses rules and atoms
#   aggregate    grouped aggregates fail on SQLite; memory rejects an
#                aggregate in a recursive rule that the database accepts
set(dbdiff_without_always quoted,reserved,mixed,factrules,empty,headrepeat,disjunction,unstratified,aggregate)
set(dbdiff_without_sqlite ${dbdiff_without_always})
# PostgreSQL applies a negation after the projection to the head when the
# body also has #int or #succ.
set(dbdiff_without_pg ${dbdiff_without_always},int,succ)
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
