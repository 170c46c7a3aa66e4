# The randomised test of the subset-minimal diagnoses (tests/diagdiff), on
# the fixed seeds 1 .. 300 and on 150 seeds from one taken from the
# checked-out commit when the test runs (so each commit sees new
# problems), in parts of 50 seeds that run side by side; each seed gives
# one problem per family:
#   diagdiff.FIRST          the fixed seeds FIRST .. FIRST+49
#   diagdiff.commit.FIRST   the commit's seeds FIRST .. FIRST+49, counted
#                           from the commit's own as 1
# Every feature of the generator is on.
set(diagdiff_part 50)
foreach(kind fixed commit)
  if(kind STREQUAL "commit")
    set(diagdiff_seeds 150)
  else()
    set(diagdiff_seeds 300)
  endif()
  foreach(first RANGE 1 ${diagdiff_seeds} ${diagdiff_part})
    if(kind STREQUAL "commit")
      math(EXPR skip "${first} - 1")
      set(diagdiff_seed --seed-from commit+${skip})
      set(tname diagdiff.commit.${first})
    else()
      set(diagdiff_seed --seed ${first})
      set(tname diagdiff.${first})
    endif()
    add_test(NAME ${tname}
             COMMAND ${VELMOR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/diagdiff/diagdiff.py $<TARGET_FILE:velmor>
                     ${diagdiff_seed} --count ${diagdiff_part})
    set_tests_properties(${tname} PROPERTIES TIMEOUT 600 COST 20 LABELS differential)
  endforeach()
endforeach()
