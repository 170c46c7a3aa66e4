#!/usr/bin/env bash
# What a -DBSupport run reads back: the join family's facts held in tables
# of the working database (USE ... MAPTO in the .typ file), its four rules
# evaluated there, and the client's peak memory, wall time and rows read
# for the runs that print nothing, one predicate, every derived atom, or
# write one predicate with an OUTPUT directive into the working database
# and into another data source.
#   bench/dbeval/readback.sh [VELMOR] [FACTS ...]        (default 1000000)
# BASE=VELMOR2 runs every row with a second build too (its columns follow).
# BACKENDS (default: sqlite, and pg maria when the project's servers run:
#   scripts/dbservers.sh run /tmp/dbs-bench -- bench/dbeval/readback.sh),
# MODES (default semi; naive adds -Naive), RUNS (default 1; the medians),
# ROWS (default "nothing band all output output-other": the runs of a size).
# The facts are bulk-loaded by the backend's own client (sqlite3, psql,
# mariadb) into dept, emp and salary, which every run of the size shares,
# each with an index on its first column (as a run makes such a table).
# Columns: wall seconds, peak resident MB, the rows read and written of
# the "Database:" line of -stats, the atoms printed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
velmor=${1:-$root/build/velmor}
shift || true
sizes=${*:-1000000}
base=${BASE:-}
runs=${RUNS:-1}
modes=${MODES:-semi}
password=${VELMOR_DB_TEST_PASSWORD:-kruph}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
umask 077

config=${VELMOR_DB_CONFIG:-}
"$root/scripts/dbservers.sh" embedded "$tmp/sqlite" >/dev/null
backends=${BACKENDS:-sqlite}
if [ -z "${BACKENDS:-}" ] && [ -n "$config" ]; then
  grep -q '^\[velmor_pg\]' "$config/odbc.ini" && backends="$backends pg"
  grep -q '^\[velmor_maria\]' "$config/odbc.ini" && backends="$backends maria"
fi
port_of() {  # the port of a data source in the servers' odbc.ini
  awk -v s="[$1]" '$0 == s { f = 1; next } /^\[/ { f = 0 } f && $1 == "Port" { print $3; exit }' "$config/odbc.ini"
}
# The working source of a backend, "dsn:user:password", another data source
# for the OUTPUT that leaves the database, and the environment of a run.
working() {
  case $1 in
    sqlite) echo "velmor_sqlite:velmor:none" ;;
    *) echo "velmor_$1:velmordb:$password" ;;
  esac
}
other() {
  case $1 in
    sqlite) echo "dbsupport:velmor:none" ;;  # another SQLite file
    *) echo "velmor_sqlite:velmor:none" ;;
  esac
}
odbcenv() {
  case $1 in
    sqlite) echo "ODBCSYSINI=$tmp/sqlite/odbc ODBCINI=$tmp/sqlite/odbc/odbc.ini" ;;
    *) # the servers' sources and the SQLite file of this run
       { cat "$config/odbc.ini"; echo; sed -n '/^\[velmor_sqlite\]/,/^$/p' "$tmp/sqlite/odbc/odbc.ini"; } \
         | awk '/^\[/ { keep = !seen[$0]++ } keep' >"$tmp/servers.ini"
       { cat "$config/odbcinst.ini"; echo; cat "$tmp/sqlite/odbc/odbcinst.ini"; } \
         | awk '/^\[/ { keep = !seen[$0]++ } keep' >"$tmp/odbcinst.ini"
       echo "ODBCSYSINI=$tmp ODBCINI=$tmp/servers.ini" ;;
  esac
}

# Runs SQL text on a backend through its own client.
sql() {
  local b=$1 text=$2
  case $b in
    sqlite) printf '%s\n' "$text" | sqlite3 "$tmp/sqlite/velmor.db" ;;
    pg) printf 'SET client_min_messages = warning;\n%s\n' "$text" |
          PGPASSWORD=$password psql -X -q -h 127.0.0.1 -p "$(port_of velmor_pg)" -U velmordb -d velmor >/dev/null ;;
    maria) printf '%s\n' "$text" |
          MYSQL_PWD=$password mariadb --no-defaults --local-infile=1 -h 127.0.0.1 -P "$(port_of velmor_maria)" \
            -u velmordb velmor ;;
  esac
}
drop="DROP TABLE IF EXISTS dept; DROP TABLE IF EXISTS emp; DROP TABLE IF EXISTS salary; DROP TABLE IF EXISTS unpaid_out;"
create="CREATE TABLE dept (a1 VARCHAR(255), a2 VARCHAR(255)); CREATE TABLE emp (a1 VARCHAR(255), a2 VARCHAR(255));
CREATE TABLE salary (a1 VARCHAR(255), a2 INTEGER);"
load() {  # backend: the CSV files of this size into its tables
  local b=$1 t
  sql "$b" "$drop $create"
  for t in dept emp salary; do
    case $b in
      sqlite) sql sqlite ".mode csv
.import $tmp/$t.csv $t" ;;
      pg) sql pg "\\copy $t FROM '$tmp/$t.csv' WITH (FORMAT csv)" ;;
      maria) sql maria "LOAD DATA LOCAL INFILE '$tmp/$t.csv' INTO TABLE $t FIELDS TERMINATED BY ','" ;;
    esac
    # the index a table of a USE directive gets when the run creates it
    sql "$b" "CREATE INDEX ${t}_a1 ON $t (a1);"
  done
}

median() { sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }
# One row's runs of one build: "wall peak_MB read written atoms".
measure() {
  local v=$1 b=$2; shift 2
  local walls=() peaks=() w p
  for _ in $(seq "$runs"); do
    sql_other_reset "$b"
    status=0
    env $(odbcenv "$b") /usr/bin/time -f '%e %M' -o "$tmp/time" "$v" -silent -stats -DBSupport "$@" "$tmp/rules.dl" \
      >"$tmp/out" 2>"$tmp/err" || status=$?
    read -r w p < <(tail -n1 "$tmp/time")
    walls+=("$w") peaks+=("$p")
  done
  local traffic read written
  traffic=$(grep -m1 '^Database:' "$tmp/err" || echo "x x x x x x x")
  read -r _ _ _ read _ _ written _ <<<"$traffic"
  printf '%s %s %s %s %s' "$(printf '%s\n' "${walls[@]}" | median)" \
    "$(( $(printf '%s\n' "${peaks[@]}" | median) / 1024 ))" "$read" "$written" "$(tr -cd '(' <"$tmp/out" | wc -c)"
  if [ "$status" != 0 ] || ! grep -q '^Database:' "$tmp/err"; then
    echo " (exit $status: $(grep -v '^Database:' "$tmp/err" | tr '\n' ' '))"
  fi
}
# No table unpaid_out in the working database nor in the other data source.
sql_other_reset() {
  local file=velmor
  [ "$1" = sqlite ] && file=dbsupport
  printf 'DROP TABLE IF EXISTS unpaid_out;\n' | sqlite3 "$tmp/sqlite/$file.db"
  sql "$1" "DROP TABLE IF EXISTS unpaid_out;"
}

echo "backend facts run mode: wall_s peak_MB read written printed${base:+ | base: wall_s peak_MB read written printed}"
for n in $sizes; do
  python3 "$here/gen.py" join --facts "$n" >"$tmp/join.dl"
  grep ':-' "$tmp/join.dl" >"$tmp/rules.dl"
  for t in dept emp salary; do
    sed -n "s/^$t(\([^,]*\), *\([^)]*\))\.\$/\1,\2/p" "$tmp/join.dl" >"$tmp/$t.csv"
  done
  rm "$tmp/join.dl"
  for b in $backends; do
    load "$b"
    w=$(working "$b")
    uses="USE dept (a1, a2) MAPTO dept (VARCHAR(255), VARCHAR(255)).
USE emp (a1, a2) MAPTO emp (VARCHAR(255), VARCHAR(255)).
USE salary (a1, a2) MAPTO salary (VARCHAR(255), INTEGER)."
    printf 'USEDB %s.\n%s\n' "$w" "$uses" >"$tmp/plain.typ"
    printf 'USEDB %s.\n%s\nOUTPUT unpaid AS unpaid_out IN %s.\n' "$w" "$uses" "$w" >"$tmp/output.typ"
    printf 'USEDB %s.\n%s\nOUTPUT unpaid AS unpaid_out IN %s.\n' "$w" "$uses" "$(other "$b")" >"$tmp/other.typ"
    for m in $modes; do
      extra=()
      [ "$m" = naive ] && extra=(-Naive)
      for r in ${ROWS:-nothing band all output output-other}; do
        case $r in
          nothing) args=(-nofacts -filter=nosuch "$tmp/plain.typ") ;;
          band) args=(-nofacts -filter=band "$tmp/plain.typ") ;;
          all) args=(-nofacts "$tmp/plain.typ") ;;
          output) args=(-nofacts -filter=nosuch "$tmp/output.typ") ;;
          output-other) args=(-nofacts -filter=nosuch "$tmp/other.typ") ;;
        esac
        line=$(measure "$velmor" "$b" "${extra[@]}" "${args[@]}")
        [ -n "$base" ] && line="$line | $(measure "$base" "$b" "${extra[@]}" "${args[@]}")"
        printf '%-7s %9s %-13s %-5s %s\n' "$b" "$n" "$r" "$m" "$line"
      done
    done
    sql "$b" "$drop"
  done
done
