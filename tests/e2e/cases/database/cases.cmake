# The database end-to-end cases: NAME.dl with NAME.out beside it, run once
# per backend listed in NAME.backends (default: sqlite pg maria) by
# run_db_case.sh, which also checks the database contents.
add_executable(velmor_dbtool ${CMAKE_CURRENT_LIST_DIR}/dbtool.cpp)
target_link_libraries(velmor_dbtool PRIVATE ODBC::ODBC)
find_library(VELMOR_E2E_SQLITE_ODBC NAMES sqlite3odbc libsqlite3odbc.so
             PATHS /usr/lib/x86_64-linux-gnu/odbc /usr/lib/odbc /usr/lib64/odbc /usr/local/lib/odbc)
file(GLOB db_case_programs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.dl)
foreach(program ${db_case_programs})
  get_filename_component(name ${program} NAME_WE)
  velmor_case_words(backends ${CMAKE_CURRENT_LIST_DIR}/${name}.backends sqlite pg maria)
  foreach(backend ${backends})
    set(tname "e2e.database.${name}.${backend}")
    add_test(NAME ${tname}
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_db_case.sh $<TARGET_FILE:velmor> $<TARGET_FILE:velmor_dbtool>
                     ${VELMOR_E2E_SQLITE_ODBC} ${CMAKE_CURRENT_LIST_DIR} ${name} ${backend})
    set_tests_properties(${tname} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 LABELS "e2e;database")
  endforeach()
endforeach()
