# The randomised test of the subset-minimal diagnoses (tests/diagdiff):
#   diagdiff.FIRST    the fixed seeds FIRST .. FIRST+149, one problem per
#                     seed for each family
#   diagdiff.commit   150 seeds from one taken from the checked-out commit
#                     when the test runs, so each commit sees new problems
# Every feature of the generator is on.
foreach(first 1 151 commit)
  if(first STREQUAL "commit")
    set(diagdiff_seed --seed-from commit)
  else()
    set(diagdiff_seed --seed ${first})
  endif()
  add_test(NAME diagdiff.${first}
           COMMAND ${VELMOR_PYTHON} ${CMAKE_SOURCE_DIR}/tests/diagdiff/diagdiff.py $<TARGET_FILE:velmor>
                   ${diagdiff_seed} --count 150)
  set_tests_properties(diagdiff.${first} PROPERTIES TIMEOUT 600 COST 20 LABELS differential)
endforeach()
