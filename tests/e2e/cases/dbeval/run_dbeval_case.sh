#!/usr/bin/env bash
# Runs one case of the database-backed evaluation against one backend, in
# one fixpoint mode, on a database of its own, and then lists the tables
# the database holds, so a case also checks what the run left behind.
#   run_dbeval_case.sh VELMOR DBTOOL SQLITE_DRIVER CASEDIR NAME BACKEND MODE
# BACKEND: sqlite (a fresh file), pg or maria (the servers of
# scripts/dbservers.sh through VELMOR_DB_CONFIG; without them the case is
# skipped, exit 77, unless VELMOR_DB_REQUIRED=1). MODE: semi or naive
# (-Naive). In CASEDIR, every file X may have a backend's own NAME.BACKEND.X:
#   NAME.dl      the program            NAME.typ    directives file (with
#   NAME.args    arguments before them               it the working source)
#   NAME.setup   SQL run before         NAME.check  SQL run after
#   NAME.setup2, NAME.check2  the same on the second database (@DSN2@)
#   NAME.out     expected stdout        NAME.err    expected stderr
#   NAME.code    expected exit code     NAME.tables expected listing: the
#                                       tables, then the output of .check,
#                                       then files left in the working folder
#   NAME.workdir names of files put into the working folder before the run
#   NAME.sh      a bash script run in place of the program, in the working
#                folder, with the arguments of the run (the program last);
#                it finds VELMOR, DBTOOL, DB_USER, DB_PASSWORD,
#                LIST_TABLES (the query that lists the tables) and
#                DB_BACKEND (sqlite, pg or maria) set; its
#                exit code 77 skips the case
# The data source "dbsupport" (the default working database, used when
# there is no NAME.typ) and @DSN@ both name the case's own database;
# @DSN2@ names a second database of its own, made for a case whose
# directives file names it (its tables and the output of NAME.check2 run
# there are listed after those of the first);
# @USER@, @PASSWORD@ and @DIALECT@ (MYSQL on sqlite and maria, POSTGRES on
# pg) are replaced in every file. With VELMOR_E2E_UPDATE=1 the expected
# files are rewritten from this run.
set -u
. "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/case_results.sh"
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
velmor=$1 dbtool=$2 sqlite=$3 dir=$4 name=$5 backend=$6 mode=$7
cd "$dir" || exit 2
tmp=$(mktemp -d)
password=${VELMOR_DB_TEST_PASSWORD:-kruph}
database=velmor_ev_${name}_${mode}
dbcase_backend "$backend" || { echo "unknown backend $backend"; exit 2; }
if ! dbcase_have_server; then
  rm -rf "$tmp"
  if [ "${VELMOR_DB_REQUIRED:-0}" = 1 ]; then echo "no $backend server configured"; exit 1; fi
  echo "skipped: no $backend server (scripts/dbservers.sh run -- ctest ...)"
  exit 77
fi

# The case's own data source, under two names.
dbcase_config "$tmp" "$sqlite" "$database"
sql() { dbcase_sql "$tmp" "$@"; }
if [ -n "$server" ]; then
  dbcase_create "$tmp" || { rm -rf "$tmp"; echo "--- cannot create $database"; exit 1; }
fi
pick() {  # the backend's own file of kind $1, else the common one
  if [ -f "$name.$backend.$1" ]; then echo "$name.$backend.$1"; elif [ -f "$name.$1" ]; then echo "$name.$1"; fi
}
second=0
if [ -n "$(pick typ)" ] && grep -q "@DSN2@" "$(pick typ)"; then
  second=1
  dbcase_create_second "$tmp" || { rm -rf "$tmp"; echo "--- cannot create the second database"; exit 1; }
fi
finish() {
  [ -n "$server" ] && dbcase_drop "$tmp"
  [ "$second" = 1 ] && dbcase_drop_second "$tmp"
  rm -rf "$tmp"
}
trap finish EXIT

fill() {
  sed -e "s|@DSN2@|velmor_case2|g" -e "s|@DSN@|velmor_case|g" -e "s|@USER@|$user|g" -e "s|@PASSWORD@|$password|g" -e "s|@DIALECT@|$dialect|g" "$1" >"$2"
}

status=0
setup=$(pick setup)
if [ -n "$setup" ]; then
  fill "$setup" "$tmp/setup.sql"
  "$dbtool" velmor_case "$user" "$password" "$tmp/setup.sql" >/dev/null || { echo "--- setup failed"; exit 1; }
fi
setup=$(pick setup2)
if [ "$second" = 1 ] && [ -n "$setup" ]; then
  fill "$setup" "$tmp/setup.sql"
  "$dbtool" velmor_case2 "$user" "$password" "$tmp/setup.sql" >/dev/null || { echo "--- setup2 failed"; exit 1; }
fi
args=(-silent -DBSupport)
[ "$mode" = naive ] && args+=(-Naive)
argsfile=$(pick args)
[ -n "$argsfile" ] && eval "args+=($(cat "$argsfile"))"
typ=$(pick typ)
# (by its name in the working folder: messages name the file as given)
if [ -n "$typ" ]; then fill "$typ" "$tmp/$name.typ"; args+=("$name.typ"); fi
fill "$(pick dl)" "$tmp/$name.dl"
workdir=$(pick workdir)
kept=()
if [ -n "$workdir" ]; then
  while read -r file; do [ -n "$file" ] && echo "a file of the user" >"$tmp/$file" && kept+=(-e "$file"); done <"$workdir"
fi
script=$(pick sh)
if [ -n "$script" ]; then
  (cd "$tmp" && VELMOR=$velmor DBTOOL=$dbtool DB_USER=$user DB_PASSWORD=$password LIST_TABLES=$list DB_BACKEND=$backend \
     bash "$dir/$script" "${args[@]}" "$name.dl" </dev/null >"$tmp/out" 2>"$tmp/err")
  code=$?
  # exit code 77: the script cannot run here (a sanitizer build)
  if [ $code = 77 ]; then cat "$tmp/err"; exit 77; fi
else
  (cd "$tmp" && "$velmor" "${args[@]}" "$name.dl" </dev/null >"$tmp/out" 2>"$tmp/err")
  code=$?
fi
{
  echo "-- tables"
  sql velmor_case "$list" 2>&1
  check=$(pick check)
  if [ -n "$check" ]; then
    echo "-- check"
    fill "$check" "$tmp/check.sql"
    "$dbtool" velmor_case "$user" "$password" "$tmp/check.sql" 2>&1
  fi
  if [ "$second" = 1 ]; then
    echo "-- second tables"
    sql velmor_case2 "$list" 2>&1
    check=$(pick check2)
    if [ -n "$check" ]; then
      echo "-- second check"
      fill "$check" "$tmp/check.sql"
      "$dbtool" velmor_case2 "$user" "$password" "$tmp/check.sql" 2>&1
    fi
  fi
} >"$tmp/tables"
# No file of the working directory is left behind.
ls -A "$tmp" | grep -v -x "${kept[@]}" -e odbc -e out -e err -e tables -e stmts.sql -e setup.sql -e check.sql -e "$name.dl" \
  -e "$name.typ" -e case.db -e case2.db | sed 's/^/left in the working directory: /' >>"$tmp/tables"
for ((k = 1; k < ${#kept[@]}; k += 2)); do
  file=${kept[k]}
  if [ -f "$tmp/$file" ] && [ "$(cat "$tmp/$file")" = "a file of the user" ]; then echo "kept unchanged: $file"
  else echo "changed or removed: $file"; fi >>"$tmp/tables"
done

if [ "${VELMOR_E2E_UPDATE:-0}" = 1 ]; then
  update_results
  tables=$(pick tables); cp "$tmp/tables" "${tables:-$name.tables}"
  exit 0
fi

compare "$(pick out)" "$tmp/out" "standard output"
compare "$(pick err)" "$tmp/err" "standard error"
compare "$(pick tables)" "$tmp/tables" "tables after the run"
compare_code
exit $status
