# The cases of the database-backed evaluation: NAME.dl with NAME.out beside
# it, run by run_dbeval_case.sh once per backend of NAME.backends (default:
# sqlite pg maria) and per fixpoint mode of NAME.modes (default: semi
# naive), each on a database of its own.
# The sanitizer build runs each case once, on one backend and mode of its
# lists: the case's place in the list of cases plus a number from the
# checked-out commit chooses them, so the cases share the backends and
# modes out between them and each commit moves every case on to another
# (the normal build runs every backend and mode of every case).
# The statement tracer that cases preload to see which statements reached
# the database (VELMOR_SQLTRACE); the benchmarks build it from the same file.
add_library(velmor_sqltrace MODULE ${CMAKE_SOURCE_DIR}/bench/dbeval/sqltrace.c)
target_link_libraries(velmor_sqltrace PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(velmor_sqltrace PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
file(GLOB dbeval_case_programs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.dl)
set(dbeval_turn 0)
if(VELMOR_SANITIZE)
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} rev-parse --short=6 HEAD OUTPUT_VARIABLE commit
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(commit MATCHES "^[0-9a-f]+$")
    math(EXPR dbeval_turn "0x${commit}")
  endif()
endif()
foreach(program ${dbeval_case_programs})
  get_filename_component(name ${program} NAME_WE)
  velmor_case_words(backends ${CMAKE_CURRENT_LIST_DIR}/${name}.backends sqlite pg maria)
  velmor_case_words(modes ${CMAKE_CURRENT_LIST_DIR}/${name}.modes semi naive)
  if(VELMOR_SANITIZE)
    list(LENGTH backends nb)
    list(LENGTH modes nm)
    math(EXPR pick "${dbeval_turn} % (${nb} * ${nm})")
    math(EXPR b "${pick} % ${nb}")
    math(EXPR m "${pick} / ${nb}")
    list(GET backends ${b} backends)
    list(GET modes ${m} modes)
    math(EXPR dbeval_turn "${dbeval_turn} + 1")
  endif()
  foreach(backend ${backends})
    foreach(mode ${modes})
      set(tname "e2e.dbeval.${name}.${backend}.${mode}")
      add_test(NAME ${tname}
               COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_dbeval_case.sh $<TARGET_FILE:velmor>
                       $<TARGET_FILE:velmor_dbtool> ${VELMOR_E2E_SQLITE_ODBC} ${CMAKE_CURRENT_LIST_DIR} ${name}
                       ${backend} ${mode})
      set_tests_properties(${tname} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 LABELS "e2e;database")
      # a scripted case runs the program several times: it starts early, so
      # that it does not end the suite alone
      if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${name}.sh)
        set_tests_properties(${tname} PROPERTIES COST 20)
        # under the sanitizers its runs take four to six times as long, and
        # on two busy processors sqlite_busy_signal took 96 s alone
        if(VELMOR_SANITIZE)
          set_tests_properties(${tname} PROPERTIES TIMEOUT 300)
        endif()
      endif()
      set_property(TEST ${tname} APPEND PROPERTY ENVIRONMENT VELMOR_SQLTRACE=$<TARGET_FILE:velmor_sqltrace>)
      if(VELMOR_SANITIZE)
        # scripted cases that limit memory cannot run under the sanitizers
        set_property(TEST ${tname} APPEND PROPERTY ENVIRONMENT VELMOR_SANITIZED=1)
      endif()
      # A case without a directives file works in the default working
      # database, PostgreSQL's shared one (which holds the list functions):
      # such cases run one at a time, or they drop each other's tables.
      if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/${name}.typ)
        set_tests_properties(${tname} PROPERTIES RESOURCE_LOCK velmor_shared_database)
      endif()
    endforeach()
  endforeach()
endforeach()
