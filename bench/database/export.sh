#!/usr/bin/env bash
# Times #export of ROWS facts (default 1,000,000) of a two-column predicate,
# p(I, "vI"), into a table of each working database, REPLACE first, RUNS
# runs each (default 1), and checks the row count the table then holds.
#   bench/database/export.sh [VELMOR]
# SQLite runs always (a file of this run); PostgreSQL and MariaDB run when
# the project's servers do:
#   scripts/dbservers.sh run /tmp/dbs-bench -- bench/database/export.sh
# Prints backend, rows, median wall seconds, median user seconds, rows found.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
velmor=${1:-$root/build/velmor}
dbtool=$root/build/velmor_dbtool
rows=${ROWS:-1000000}
runs=${RUNS:-1}
password=${VELMOR_DB_TEST_PASSWORD:-kruph}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
umask 077

"$root/scripts/dbservers.sh" embedded "$tmp/sqlite" >/dev/null
sqlite_config=$tmp/sqlite/odbc
backends="sqlite"
if [ -n "${VELMOR_DB_CONFIG:-}" ] && grep -q '^\[velmor_pg\]' "$VELMOR_DB_CONFIG/odbc.ini"; then
  backends="$backends pg maria"
else
  echo "(no servers: run under scripts/dbservers.sh run DIR -- $0)" >&2
fi

python3 - "$rows" >"$tmp/facts.dl" <<'PY'
import sys
n = int(sys.argv[1])
out = sys.stdout
for i in range(n):
    out.write('p(%d,"v%d").\n' % (i, i))
PY

median() { sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }

printf '%-7s %9s %8s %8s %9s\n' backend rows wall_s user_s found
for b in $backends; do
  case $b in
    sqlite) dsn=velmor_sqlite user=velmor pass=none config=$sqlite_config ;;
    pg) dsn=velmor_pg user=velmordb pass=$password config=$VELMOR_DB_CONFIG ;;
    maria) dsn=velmor_maria user=velmordb pass=$password config=$VELMOR_DB_CONFIG ;;
  esac
  export ODBCSYSINI=$config ODBCINI=$config/odbc.ini
  printf 'DROP TABLE IF EXISTS bench_export\nCREATE TABLE bench_export (a1 INTEGER, a2 VARCHAR(40))\n' >"$tmp/setup.sql"
  "$dbtool" "$dsn" "$user" "$pass" "$tmp/setup.sql" >/dev/null
  { printf '#export(%s, "%s", "%s", p, bench_export, "REPLACE").\n' "$dsn" "$user" "$pass"; cat "$tmp/facts.dl"; } \
    >"$tmp/program.dl"
  : >"$tmp/wall"; : >"$tmp/user"
  for ((r = 0; r < runs; r++)); do
    /usr/bin/time -f '%e %U' -o "$tmp/time" "$velmor" -silent "$tmp/program.dl" >/dev/null
    read -r wall user_s <"$tmp/time"
    echo "$wall" >>"$tmp/wall"; echo "$user_s" >>"$tmp/user"
  done
  printf 'SELECT count(*) FROM bench_export\nDROP TABLE bench_export\n' >"$tmp/check.sql"
  found=$("$dbtool" "$dsn" "$user" "$pass" "$tmp/check.sql" | head -n 1)
  printf '%-7s %9s %8s %8s %9s\n' "$b" "$rows" "$(median <"$tmp/wall")" "$(median <"$tmp/user")" "$found"
done
