#!/usr/bin/env bash
# Runs one database end-to-end case against one backend and checks what the
# program printed and what the database holds afterwards.
#   run_db_case.sh VELMOR DBTOOL SQLITE_DRIVER CASEDIR NAME BACKEND
# BACKEND is sqlite (a fresh SQLite file of this run, no server), pg or maria
# (the servers of scripts/dbservers.sh, found through VELMOR_DB_CONFIG;
# without them the case is skipped, exit 77, unless VELMOR_DB_REQUIRED=1).
# In CASEDIR, each file X may have a backend's own NAME.BACKEND.X:
#   NAME.dl      the program           NAME.args   arguments before it
#                (the program runs with -silent first)
#   NAME.setup   SQL run before        NAME.check  SQL run after
#   NAME.out     expected stdout       NAME.err    expected stderr
#   NAME.code    expected exit code    NAME.tables expected output of .check
# In every file @DSN@, @USER@ and @PASSWORD@ stand for the backend's data
# source and credentials. With VELMOR_E2E_UPDATE=1 the expected files are
# rewritten from this run.
set -u
. "$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/case_results.sh"
velmor=$1 dbtool=$2 sqlite=$3 dir=$4 name=$5 backend=$6
cd "$dir" || exit 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

password=${VELMOR_DB_TEST_PASSWORD:-kruph}
case $backend in
  sqlite) dsn=velmor_case user=velmor ;;
  pg) dsn=velmor_pg user=velmordb ;;
  maria) dsn=velmor_maria user=velmordb ;;
  *) echo "unknown backend $backend"; exit 2 ;;
esac
config=${VELMOR_DB_CONFIG:-}
if [ "$backend" != sqlite ] && { [ -z "$config" ] || ! grep -q "^\[$dsn\]" "$config/odbc.ini" 2>/dev/null; }; then
  if [ "${VELMOR_DB_REQUIRED:-0}" = 1 ]; then echo "no $backend server configured"; exit 1; fi
  echo "skipped: no $backend server (scripts/dbservers.sh run -- ctest ...)"
  exit 77
fi
mkdir -p "$tmp/odbc"
{ printf '[VelmorCaseSQLite]\nDriver = %s\n\n' "$sqlite"; [ -n "$config" ] && cat "$config/odbcinst.ini"; } >"$tmp/odbc/odbcinst.ini"
{ printf '[velmor_case]\nDriver = VelmorCaseSQLite\nDatabase = %s\n\n' "$tmp/case.db"; [ -n "$config" ] && cat "$config/odbc.ini"; } >"$tmp/odbc/odbc.ini"
export ODBCSYSINI="$tmp/odbc" ODBCINI="$tmp/odbc/odbc.ini"

pick() {  # the backend's own file of kind $1, else the common one
  if [ -f "$name.$backend.$1" ]; then echo "$name.$backend.$1"; elif [ -f "$name.$1" ]; then echo "$name.$1"; fi
}
fill() {  # copy with the placeholders replaced
  sed -e "s|@DSN@|$dsn|g" -e "s|@USER@|$user|g" -e "s|@PASSWORD@|$password|g" "$1" >"$2"
}

status=0
setup=$(pick setup)
if [ -n "$setup" ]; then
  fill "$setup" "$tmp/setup.sql"
  "$dbtool" "$dsn" "$user" "$password" "$tmp/setup.sql" >/dev/null || { echo "--- setup failed"; exit 1; }
fi
fill "$(pick dl)" "$tmp/program.dl"
args=(-silent)
argsfile=$(pick args)
[ -n "$argsfile" ] && eval "args+=($(cat "$argsfile"))"
"$velmor" "${args[@]}" "$tmp/program.dl" </dev/null >"$tmp/out" 2>"$tmp/err"
code=$?
# The servers' private ports change from run to run.
sed -i -e "s|$tmp/program.dl|$name.dl|g" -e 's|port [0-9][0-9]* failed|port PORT failed|g' "$tmp/out" "$tmp/err"
check=$(pick check)
if [ -n "$check" ]; then
  fill "$check" "$tmp/check.sql"
  "$dbtool" "$dsn" "$user" "$password" "$tmp/check.sql" >"$tmp/tables" 2>&1 || status=1
fi

if [ "${VELMOR_E2E_UPDATE:-0}" = 1 ]; then
  update_results
  if [ -n "$check" ]; then tables=$(pick tables); cp "$tmp/tables" "${tables:-$name.tables}"; fi
  exit 0
fi

compare "$(pick out)" "$tmp/out" "standard output"
compare "$(pick err)" "$tmp/err" "standard error"
[ -n "$check" ] && compare "$(pick tables)" "$tmp/tables" "database contents"
compare_code
exit $status
