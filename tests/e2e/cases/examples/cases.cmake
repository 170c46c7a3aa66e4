# The database examples: NAME.example in examples/database names the files
# of examples/ that the case runs (see run_example_db.sh).  A case with a
# directives file or a NAME.modes file runs under -DBSupport through the
# runner of the dbeval cases, once per fixpoint mode of NAME.modes
# (default: semi); the others run through the runner of the database
# cases.  Each runs once per backend of NAME.backends (default: sqlite pg).
# The examples' tables have fixed names, so on the shared server database
# the cases run one at a time.
set(examples_db_dir ${CMAKE_CURRENT_LIST_DIR}/database)
file(GLOB example_db_cases CONFIGURE_DEPENDS ${examples_db_dir}/*.example)
foreach(example ${example_db_cases})
  get_filename_component(name ${example} NAME_WE)
  velmor_case_words(backends ${examples_db_dir}/${name}.backends sqlite pg)
  file(STRINGS ${example} example_kinds REGEX "^(pg\\.)?typ ")
  set(locks velmor_examples_database)
  if(NOT example_kinds AND EXISTS ${examples_db_dir}/${name}.modes)
    # -DBSupport without a directives file: the default working database
    list(APPEND locks velmor_shared_database)
  endif()
  if(example_kinds OR EXISTS ${examples_db_dir}/${name}.modes)
    set(runner ${CMAKE_SOURCE_DIR}/tests/e2e/cases/dbeval/run_dbeval_case.sh)
    velmor_case_words(modes ${examples_db_dir}/${name}.modes semi)
  else()
    set(runner ${CMAKE_SOURCE_DIR}/tests/e2e/cases/database/run_db_case.sh)
    set(modes "-")  # the database cases' runner takes no mode
  endif()
  foreach(backend ${backends})
    foreach(mode ${modes})
      if(mode STREQUAL "-")
        set(tname "e2e.examples.database.${name}.${backend}")
        set(mode_arg "")
      else()
        set(tname "e2e.examples.database.${name}.${backend}.${mode}")
        set(mode_arg ${mode})
      endif()
      add_test(NAME ${tname}
               COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_example_db.sh ${runner} $<TARGET_FILE:velmor>
                       $<TARGET_FILE:velmor_dbtool> ${VELMOR_E2E_SQLITE_ODBC} ${examples_db_dir} ${name}
                       ${backend} ${mode_arg})
      set_tests_properties(${tname} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 LABELS "e2e;database"
                           RESOURCE_LOCK "${locks}")
    endforeach()
  endforeach()
endforeach()
