# The differential test of the database-support mode (tests/dbdiff). Per
# backend and fixpoint mode:
#   dbdiff.BACKEND.MODE.FIRST    the fixed seeds FIRST .. FIRST+24 (1 .. 75)
#   dbdiff.BACKEND.MODE.commit   25 programs from a seed taken from the
#                                checked-out commit when the test runs, so
#                                each commit sees programs no run saw before
# Each entry works on a database of its own, so they run in parallel. A
# mismatch prints the program, both answers, the verdict of the brute-force
# answer sets where one is possible, and the command that reproduces it.
#
# Every feature of the generator is on: a program the mode answers
# differently from memory is a fault of the mode, never a reason to switch
# a feature off here.
set(dbdiff_programs 25)
foreach(backend sqlite pg maria)
  foreach(mode semi naive)
    foreach(first 1 26 51 commit)
      if(first STREQUAL "commit")
        set(dbdiff_seed --seed-from commit)
      else()
        set(dbdiff_seed --seed ${first})
      endif()
      set(tname "dbdiff.${backend}.${mode}.${first}")
      add_test(NAME ${tname}
               COMMAND ${CMAKE_SOURCE_DIR}/tests/dbdiff/run_dbdiff.sh $<TARGET_FILE:velmor>
                       $<TARGET_FILE:velmor_dbtool> ${VELMOR_E2E_SQLITE_ODBC} ${backend} ${mode}
                       ${dbdiff_seed} --count ${dbdiff_programs})
      # COST: the longest entries of the suite start first (a clean checkout
      # has no timings of earlier runs to order by)
      set_tests_properties(${tname} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 COST 60 LABELS "differential;database")
    endforeach()
  endforeach()
endforeach()
# The brute-force answer sets that judge a mismatch, on programs whose
# answer sets are known.
add_test(NAME dbdiff.oracle
         COMMAND ${VELMOR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/dbdiff/oracle_test.py $<TARGET_FILE:velmor>)
set_tests_properties(dbdiff.oracle PROPERTIES LABELS differential)
# The in-memory grounder against itself: the default body order, -OGo1,
# -OGo0 and -OGs- give the same answers (orderdiff.py), on the fixed seeds
# 1 .. 500 and on 500 seeds from the commit's, in parts that run side by
# side:
#   orderdiff.FIRST          the fixed seeds FIRST .. FIRST+124
#   orderdiff.commit.FIRST   the commit's seeds FIRST .. FIRST+124, counted
#                            from the commit's own as 1
# A harness over random seeds, registered in parts that run side by side:
# NAME.FIRST runs the fixed seeds FIRST .. FIRST+PART-1 of 1 .. FIXED, and
# NAME.commit.FIRST the commit's seeds FIRST .. FIRST+PART-1 of 1 .. FRESH,
# counted from the commit's own as 1 (so each commit sees new programs).
function(velmor_seed_parts name script fixed fresh part cost)
  foreach(kind fixed commit)
    if(kind STREQUAL "commit")
      set(last ${fresh})
    else()
      set(last ${fixed})
    endif()
    foreach(first RANGE 1 ${last} ${part})
      if(kind STREQUAL "commit")
        math(EXPR skip "${first} - 1")
        set(seed --seed-from commit+${skip})
        set(tname ${name}.commit.${first})
      else()
        set(seed --seed ${first})
        set(tname ${name}.${first})
      endif()
      add_test(NAME ${tname}
               COMMAND ${VELMOR_PYTHON} ${script} $<TARGET_FILE:velmor> ${seed} --count ${part})
      set_tests_properties(${tname} PROPERTIES TIMEOUT 600 COST ${cost} LABELS differential)
    endforeach()
  endforeach()
endfunction()

velmor_seed_parts(orderdiff ${CMAKE_SOURCE_DIR}/tests/dbdiff/orderdiff.py 500 500 125 30)
