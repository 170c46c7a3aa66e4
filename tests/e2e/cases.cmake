# Registers every end-to-end case with CTest.  A case is named by its
# expected-output file <name>.out anywhere below tests/e2e/cases.
file(GLOB_RECURSE e2e_outs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/cases/*.out)
# The database cases also check tables: their own runner registers them.
list(FILTER e2e_outs EXCLUDE REGEX "/cases/(database|dbeval|examples/database)/")
foreach(out ${e2e_outs})
  get_filename_component(dir ${out} DIRECTORY)
  get_filename_component(name ${out} NAME_WE)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests/e2e/cases ${dir})
  if(rel STREQUAL "")
    set(tname "e2e.${name}")
  else()
    string(REPLACE "/" "." rel_dots ${rel})
    set(tname "e2e.${rel_dots}.${name}")
  endif()
  add_test(NAME ${tname}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/run_case.sh $<TARGET_FILE:velmor> ${dir} ${name})
  # A case that runs long (many whole searches; one deep search, 47 s under
  # the sanitizers on a quiet machine) names its own limit in NAME.timeout.
  set(limit 120)
  if(EXISTS ${dir}/${name}.timeout)
    file(STRINGS ${dir}/${name}.timeout limit)
  endif()
  set_tests_properties(${tname} PROPERTIES TIMEOUT ${limit} SKIP_RETURN_CODE 77 LABELS e2e)
  if(VELMOR_SANITIZE)
    # scripted cases that limit memory cannot run under the sanitizers
    set_tests_properties(${tname} PROPERTIES ENVIRONMENT VELMOR_SANITIZED=1)
  endif()
endforeach()

# The words of a case's list file (NAME.backends, NAME.modes), or the
# defaults when the case has none.
function(velmor_case_words out file)
  set(words ${ARGN})
  if(EXISTS ${file})
    file(STRINGS ${file} words)
    string(REPLACE " " ";" words "${words}")
  endif()
  set(${out} ${words} PARENT_SCOPE)
endfunction()

include(${CMAKE_SOURCE_DIR}/tests/e2e/cases/database/cases.cmake)
include(${CMAKE_SOURCE_DIR}/tests/e2e/cases/dbeval/cases.cmake)
include(${CMAKE_SOURCE_DIR}/tests/e2e/cases/examples/cases.cmake)
