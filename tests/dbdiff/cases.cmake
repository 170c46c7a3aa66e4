# The differential test of the database-support mode (tests/dbdiff). Per
# backend and fixpoint mode:
#   dbdiff.BACKEND.MODE.FIRST    the fixed seeds FIRST .. FIRST+24 (1 .. 75)
#   dbdiff.BACKEND.MODE.commit   25 programs from a seed taken from the
#                                checked-out commit when the test runs, so
#                                each commit sees programs no run saw before
# The sanitizer build runs, per backend and mode, only the 10 programs of the
# commit's seeds 26 .. 35 (dbdiff.BACKEND.MODE.commit.26), so that no
# program runs in both passes of scripts/test.sh.
# Each entry works on a database of its own, so they run in parallel. A
# mismatch prints the program, both answers, the verdict of the brute-force
# answer sets where one is possible, and the command that reproduces it.
#
# Every feature of the generator is on: a program the mode answers
# differently from memory is a fault of the mode, never a reason to switch
# a feature off here.
set(dbdiff_programs 25)
set(dbdiff_parts 1 26 51 commit)
if(VELMOR_SANITIZE)
  set(dbdiff_programs 10)
  set(dbdiff_parts commit.26)
endif()
foreach(backend sqlite pg maria)
  foreach(mode semi naive)
    foreach(first ${dbdiff_parts})
      if(first STREQUAL "commit")
        set(dbdiff_seed --seed-from commit)
      elseif(first STREQUAL "commit.26")
        set(dbdiff_seed --seed-from commit+25)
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
# The sanitizer build runs the commit's seeds 501 .. 625 instead
# (orderdiff.commit.501; see velmor_seed_parts).
# A harness over random seeds, registered in parts that run side by side.
# The normal build: NAME.FIRST runs the fixed seeds FIRST .. FIRST+PART-1
# of 1 .. FIXED, and NAME.commit.FIRST the commit's seeds FIRST ..
# FIRST+PART-1 of 1 .. FRESH, counted from the commit's own as 1 (so each
# commit sees new programs). The sanitizer build (VELMOR_SANITIZE), where a
# program costs four to six times as long, runs HARDENED seeds of the
# commit's, those after the normal build's (FRESH+1 .. FRESH+HARDENED), so
# the two passes of scripts/test.sh run no program twice: the fixed seeds
# are the normal build's, and each commit's programs are new to both.
function(velmor_seed_parts name script fixed fresh hardened part cost)
  if(VELMOR_SANITIZE)
    set(kinds commit)
    math(EXPR from "${fresh} + 1")
    math(EXPR fresh "${fresh} + ${hardened}")
  else()
    set(kinds fixed commit)
    set(from 1)
  endif()
  foreach(kind ${kinds})
    if(kind STREQUAL "commit")
      set(start ${from})
      set(last ${fresh})
    else()
      set(start 1)
      set(last ${fixed})
    endif()
    if(start GREATER last)
      continue()
    endif()
    foreach(first RANGE ${start} ${last} ${part})
      math(EXPR count "${last} - ${first} + 1")
      if(count GREATER part)
        set(count ${part})
      endif()
      if(kind STREQUAL "commit")
        math(EXPR skip "${first} - 1")
        set(seed --seed-from commit+${skip})
        set(tname ${name}.commit.${first})
      else()
        set(seed --seed ${first})
        set(tname ${name}.${first})
      endif()
      add_test(NAME ${tname}
               COMMAND ${VELMOR_PYTHON} ${script} $<TARGET_FILE:velmor> ${seed} --count ${count})
      set_tests_properties(${tname} PROPERTIES TIMEOUT 600 COST ${cost} LABELS differential)
    endforeach()
  endforeach()
endfunction()

velmor_seed_parts(orderdiff ${CMAKE_SOURCE_DIR}/tests/dbdiff/orderdiff.py 500 500 125 125 30)
