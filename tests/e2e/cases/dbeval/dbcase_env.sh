# Sourced by the runners that evaluate programs inside a database (the
# end-to-end cases of this folder and tests/dbdiff): a backend's settings
# and a private database with an ODBC configuration of its own.
#   dbcase_backend BACKEND      sets server (the data source of the servers'
#                               configuration, empty for sqlite), user,
#                               dialect (for LIKE) and list (the statement
#                               that lists the tables); fails on an unknown
#                               backend
#   dbcase_have_server          true when the backend needs no server or
#                               VELMOR_DB_CONFIG configures its server
#   dbcase_config TMP SQLITE DATABASE
#                               writes TMP/odbc, where the data sources
#                               velmor_case and dbsupport both name the
#                               database DATABASE of the server (a file
#                               TMP/case.db on sqlite), and exports it
#                               and the data source velmor_case2 names a
#                               second database, DATABASE_2 (TMP/case2.db
#                               on sqlite), for output to another source
#   dbcase_sql TMP DSN STATEMENT...
#                               runs the statements on data source DSN
#   dbcase_create TMP / dbcase_drop TMP
#                               (re)creates or drops DATABASE on the server
#                               (a file on sqlite: dbcase_drop removes it)
#   dbcase_create_second TMP / dbcase_drop_second TMP
#                               the same for the second database
# Needs dbtool (the path of velmor_dbtool) and password set by the caller.
#
# The scripted cases (NAME.sh, run by run_dbeval_case.sh in the case's
# working folder with DBTOOL, DB_USER, DB_PASSWORD and LIST_TABLES set)
# source this file too, for what several of them do:
#   dbcase_tables               lists the tables of the case's database
#   dbcase_registered           lists the tables runs have recorded in the
#                               registry (a run records each table before it
#                               makes it; a temporary table is in no listing)
#   dbcase_long_program FILE [LINE...]
#                               writes FILE: a chain of 2000 edges e and
#                               its transitive closure p, which keeps a run
#                               busy long enough to be caught midway, and
#                               the LINEs after them
#   dbcase_wait_started         waits (30 s at most) until a run of the long
#                               program has begun its work: it has recorded
#                               the delta table of p
#   dbcase_count_right RUNS     waits for the runs whose process ids are
#                               pids[1..RUNS] and prints how many gave the
#                               in-memory answer (exit 0, nothing on
#                               standard error, dbK.out not empty and the
#                               same as memoryK.out), and the exit code and
#                               standard error of each other run
#   dbcase_sorted_sets          standard input's answer sets, each with its
#                               atoms sorted, sorted (the database returns
#                               rows in an order of its own)
#   dbcase_one NAME DIRECTIVES PROGRAM [SED...]
#                               runs PROGRAM under DIRECTIVES (the text of a
#                               .typ file) in files one.typ and one.dl, and
#                               prints NAME with the exit code, the output
#                               indented and each line of standard error
#                               after "  ! ", edited by the sed arguments

dbcase_backend() {
  case $1 in
    sqlite) server= user=velmordb dialect=MYSQL
            list="SELECT name FROM sqlite_master WHERE type IN ('table','view') ORDER BY name" ;;
    pg) server=velmor_pg user=velmordb dialect=POSTGRES
        list="SELECT table_name FROM information_schema.tables WHERE table_schema = 'public' ORDER BY table_name" ;;
    maria) server=velmor_maria user=velmordb dialect=MYSQL
           list="SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() ORDER BY table_name" ;;
    *) return 1 ;;
  esac
}

dbcase_have_server() {
  local config=${VELMOR_DB_CONFIG:-}
  [ -z "$server" ] || { [ -n "$config" ] && grep -q "^\[$server\]" "$config/odbc.ini" 2>/dev/null; }
}

dbcase_config() {
  local tmp=$1 sqlite=$2 config=${VELMOR_DB_CONFIG:-} dsn
  dbcase_database=$3
  mkdir -p "$tmp/odbc"
  { printf '[VelmorCaseSQLite]\nDriver = %s\n\n' "$sqlite"; [ -n "$config" ] && cat "$config/odbcinst.ini"; } >"$tmp/odbc/odbcinst.ini"
  if [ -z "$server" ]; then
    for dsn in velmor_case dbsupport; do
      printf '[%s]\nDriver = VelmorCaseSQLite\nDatabase = %s\n\n' "$dsn" "$tmp/case.db"
    done >"$tmp/odbc/odbc.ini"
    printf '[velmor_case2]\nDriver = VelmorCaseSQLite\nDatabase = %s\n\n' "$tmp/case2.db" >>"$tmp/odbc/odbc.ini"
  else
    { cat "$config/odbc.ini"; echo; dbcase_section "$config" velmor_case; dbcase_section "$config" dbsupport
      dbcase_section "$config" velmor_case2 "${dbcase_database}_2"; } >"$tmp/odbc/odbc.ini"
  fi
  export ODBCSYSINI="$tmp/odbc" ODBCINI="$tmp/odbc/odbc.ini"
}

dbcase_section() {  # the server's section renamed to $2, on the case's database (or $3)
  awk -v want="[$server]" -v name="[$2]" -v db="${3:-$dbcase_database}" '
    /^\[/ { on = ($0 == want); if (on) print name; next }
    on && /^Database *=/ { print "Database = " db; next }
    on { print }' "$1/odbc.ini"
  echo
}

dbcase_sql() {
  local tmp=$1 dsn=$2; shift 2
  printf '%s\n' "$@" >"$tmp/stmts.sql"
  "$dbtool" "$dsn" "$user" "$password" "$tmp/stmts.sql"
}

dbcase_create() {
  if [ -n "$server" ]; then
    dbcase_sql "$1" "$server" "DROP DATABASE IF EXISTS $dbcase_database" "CREATE DATABASE $dbcase_database" >/dev/null
  else
    rm -f "$1/case.db"
  fi
}

dbcase_drop() {
  if [ -n "$server" ]; then dbcase_sql "$1" "$server" "DROP DATABASE IF EXISTS $dbcase_database" >/dev/null
  else rm -f "$1/case.db"; fi
}

dbcase_create_second() {
  if [ -n "$server" ]; then
    dbcase_sql "$1" "$server" "DROP DATABASE IF EXISTS ${dbcase_database}_2" "CREATE DATABASE ${dbcase_database}_2" >/dev/null
  else
    rm -f "$1/case2.db"
  fi
}

dbcase_drop_second() {
  if [ -n "$server" ]; then dbcase_sql "$1" "$server" "DROP DATABASE IF EXISTS ${dbcase_database}_2" >/dev/null
  else rm -f "$1/case2.db"; fi
}

# (the statements reach velmor_dbtool on its standard input: the cases
# poll with them, and no file is left to remove)
dbcase_tables() {
  "$DBTOOL" velmor_case "$DB_USER" "$DB_PASSWORD" /dev/stdin <<<"$LIST_TABLES"
}

dbcase_registered() {
  "$DBTOOL" velmor_case "$DB_USER" "$DB_PASSWORD" /dev/stdin <<<"SELECT table_name FROM t_velmor_run_tables" 2>/dev/null
}

dbcase_long_program() {
  local file=$1 i chain=
  shift
  for ((i = 0; i < 2000; ++i)); do chain+="e($i,$((i + 1))). "; done
  printf '%s\n' "$chain" 'p(X,Y) :- e(X,Y). p(X,Z) :- p(X,Y), e(Y,Z).' "$@" >"$file"
}

dbcase_wait_started() {
  local k
  for ((k = 0; k < 300; ++k)); do dbcase_registered | grep -q -x d_p && return 0; sleep 0.1; done
  return 1
}

dbcase_count_right() {
  local runs=$1 right=0 k code
  for ((k = 1; k <= runs; ++k)); do
    wait "${pids[k]}"
    code=$?
    if [ $code = 0 ] && [ ! -s db$k.err ] && [ -s db$k.out ] && cmp -s memory$k.out db$k.out; then
      right=$((right + 1))
    else
      echo "run $k: exit $code"
      cat db$k.err
    fi
  done
  echo "$right of $runs runs gave the in-memory answer"
}

dbcase_one() {
  local name=$1 directives=$2 program=$3
  shift 3
  printf '%s\n' "$directives" >one.typ
  printf '%s\n' "$program" >one.dl
  "$VELMOR" -silent -DBSupport one.typ one.dl >one.out 2>one.err
  echo "$name: exit $?"
  sed 's/^/  /' one.out
  grep -v "^$" one.err | sed -e "s/^/  ! /" "$@"
}

dbcase_sorted_sets() {
  python3 -c '
import sys
print("\n".join(sorted("{" + ", ".join(sorted(filter(None, l.strip()[1:-1].split(", ")))) + "}"
                        for l in sys.stdin if l.strip())))'
}
