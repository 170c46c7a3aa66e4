#!/usr/bin/env bash
# Times the database-evaluation benchmarks: each instance in memory and
# inside the working databases under -DBSupport, semi-naive and with -Naive
# (MODES, default "semi naive"), RUNS runs each (default 3), medians of wall
# and user time.
#   bench/dbeval/run.sh [VELMOR] [FAMILY[:SIZE] ...]
# Families (gen.py): join graph closure pairjoin remainder pairs; SIZE is
# the family's facts (join, pairjoin, remainder) or nodes (graph, closure,
# pairs; a graph gets 1.15 edges a node).  Sets of families:
#   table   pairjoin join graph remainder pairs    (the full sizes)
#   growth  graph:1000 graph:2000 graph:4000
#   all     pairjoin join remainder pairs remainder:100000 growth: the whole
#           table of the database targets in one run (graph is graph:2000)
#   quick   pairjoin:5000 join:10000 graph:500 graph:1000 remainder:3000
#           pairs:40                                (a try in a minute or two)
# Default: join graph.  remainder and pairs run with -n=1, in the first of
# the MODES only.
# SQLite runs always (a file of this run, with the list functions' extension
# loaded); PostgreSQL and MariaDB run when the project's servers do:
#   scripts/dbservers.sh run /tmp/dbs-bench -- bench/dbeval/run.sh
#   (or VELMOR_DB_CONFIG=DIR/odbc after scripts/dbservers.sh start DIR)
# For graph and closure, each backend also runs the hand-written closure,
# one WITH RECURSIVE statement into a table (mode "sql": the time of that
# statement alone, through the backend's own client; RECURSIVE=0 skips it).
# The "Database:" line of -stats gives the statements issued and the rows
# read and written. "same" says the database run printed the atoms of the
# memory run ("1 model": the run printed one model, which may differ);
# "atoms" counts the atoms printed. "load" is the 1-minute load average
# before the row's first run. A run is stopped after TIMEOUT seconds
# (default 600; killed 5 s later if it is inside a statement that does not
# give way); after a stopped run the row's other runs are skipped.  A
# stopped run leaves its tables in the server's database (the next run
# replaces them; the server may finish the statement it was in).
# PROFILE=DIR: one more run of every database row under the statement trace
# (sqltrace.c), kept as DIR/FAMILY.BACKEND.MODE.tsv with its profile
# (profile.py) in .txt beside it; the profiles are printed after the table.
# A row whose runs were stopped gets the profile of its first TIMEOUT
# seconds.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
velmor=${1:-$root/build/velmor}
shift || true
families=${*:-join graph}
families=${families//all/pairjoin join remainder pairs remainder:100000 growth}
families=${families//table/pairjoin join graph remainder pairs}
families=${families//growth/graph:1000 graph:2000 graph:4000}
families=${families//quick/pairjoin:5000 join:10000 graph:500 graph:1000 remainder:3000 pairs:40}
runs=${RUNS:-3}
limit=${TIMEOUT:-600}
password=${VELMOR_DB_TEST_PASSWORD:-kruph}
profile=${PROFILE:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
umask 077

"$root/scripts/dbservers.sh" embedded "$tmp/sqlite" >/dev/null
printf 'USEDB velmor_sqlite:velmor:none LIKE MYSQL.\n' >"$tmp/sqlite.typ"
backends="memory sqlite"
config=${VELMOR_DB_CONFIG:-}
port_of() {  # the port of a data source in the servers' odbc.ini
  awk -v s="[$1]" '$0 == s { f = 1; next } /^\[/ { f = 0 } f && $1 == "Port" { print $3; exit }' "$config/odbc.ini"
}
if [ -n "$config" ] && grep -q '^\[velmor_pg\]' "$config/odbc.ini"; then
  printf 'USEDB velmor_pg:velmordb:%s LIKE POSTGRES.\n' "$password" >"$tmp/pg.typ"
  backends="$backends pg"
else
  echo "(no PostgreSQL: run under scripts/dbservers.sh run DIR -- $0)" >&2
fi
if [ -n "$config" ] && grep -q '^\[velmor_maria\]' "$config/odbc.ini"; then
  printf 'USEDB velmor_maria:velmordb:%s LIKE MYSQL.\n' "$password" >"$tmp/maria.typ"
  backends="$backends maria"
fi
modes=${MODES:-semi naive}
if [ -n "$profile" ]; then
  mkdir -p "$profile"
  cc -shared -fPIC -O2 -o "$tmp/sqltrace.so" "$here/sqltrace.c" -ldl
fi

atoms() {  # the sorted atoms of a printed model
  python3 -c '
import re, sys
found = []
for line in sys.stdin:
    if "{" in line and "}" in line:
        inner = line[line.index("{") + 1:line.rindex("}")]
        found += re.findall(r"-?[a-z_][A-Za-z0-9_]*(?:\([^()]*\))?", inner)
print("\n".join(sorted(found)))'
}
median() { sort -n | sed -n "$(( (${#walls[@]} + 1) / 2 ))p"; }
load() { cut -d' ' -f1 /proc/loadavg; }

# The hand-written closure: loads the edges of $1 into a table, then times
# one WITH RECURSIVE statement that writes the closure into a table on
# backend $2; prints "seconds rows".
recursive() {
  local dl=$1 b=$2 values
  values=$(sed -n 's/^edge(\([0-9]*\), *\([0-9]*\))\.$/(\1, \2)/p' "$dl" | paste -sd,)
  local rec="WITH RECURSIVE p(a1, a2) AS (SELECT a1, a2 FROM velmor_rec_edge UNION SELECT p.a1, e.a2 FROM p JOIN velmor_rec_edge e ON p.a2 = e.a1) SELECT a1, a2 FROM p"
  local setup="DROP TABLE IF EXISTS velmor_rec_path; DROP TABLE IF EXISTS velmor_rec_edge;
CREATE TABLE velmor_rec_edge (a1 INTEGER, a2 INTEGER);
INSERT INTO velmor_rec_edge VALUES $values;
CREATE INDEX velmor_rec_edge_a1 ON velmor_rec_edge (a1);"
  local cleanup="DROP TABLE velmor_rec_path; DROP TABLE velmor_rec_edge;"
  case $b in
    sqlite)
      rm -f "$tmp/rec.db"
      printf '%s\n.timer on\nCREATE TABLE velmor_rec_path AS %s;\n.timer off\nSELECT count(*) FROM velmor_rec_path;\n' \
        "$setup" "$rec" | timeout "$limit" sqlite3 "$tmp/rec.db" | awk '/^Run Time/ { t = $4 } /^[0-9]+$/ { n = $1 } END { print t, n }'
      rm -f "$tmp/rec.db" ;;
    pg)
      printf 'SET client_min_messages = warning;\n%s\nCREATE TEMP TABLE velmor_rec_t AS SELECT clock_timestamp() AS t;
CREATE TABLE velmor_rec_path AS %s;
SELECT extract(epoch FROM clock_timestamp() - t), (SELECT count(*) FROM velmor_rec_path) FROM velmor_rec_t;\n%s\n' \
        "$setup" "$rec" "$cleanup" \
        | PGPASSWORD=$password timeout "$limit" psql -X -q -t -A -F ' ' -h 127.0.0.1 -p "$(port_of velmor_pg)" -U velmordb -d velmor ;;
    maria)
      printf '%s\nSET @t = NOW(6);\nCREATE TABLE velmor_rec_path AS %s;
SELECT TIMESTAMPDIFF(MICROSECOND, @t, NOW(6)) / 1e6, (SELECT count(*) FROM velmor_rec_path);\n%s\n' \
        "$setup" "$rec" "$cleanup" \
        | MYSQL_PWD=$password timeout "$limit" mariadb --no-defaults -N -B -h 127.0.0.1 -P "$(port_of velmor_maria)" -u velmordb velmor ;;
  esac
}

# ratio: the median wall time over that of the memory run of the same
# instance in this run; us_atom: microseconds of wall time per atom printed.
ratio() { awk -v w="$1" -v m="${memwall:-}" 'BEGIN { if (m + 0 > 0 && w + 0 > 0) printf "%.1fx", w / m; else print "-" }'; }
peratom() { awk -v w="$1" -v n="$2" 'BEGIN { if (n + 0 > 0 && w + 0 > 0) printf "%.1f", w * 1e6 / n; else print "-" }'; }
row() {  # name where mode wall user same atoms load traffic
  printf '%-15s %-7s %-5s %8s %7s %8s  %-6s %8s %7s %5s  %s\n' "$1" "$2" "$3" "$4" "$(ratio "$4")" "$5" "$6" "$7" \
    "$(peratom "$4" "$7")" "$8" "$9"
}
printf '%-15s %-7s %-5s %8s %7s %8s  %-6s %8s %7s %5s  %s\n' family where mode wall_s ratio user_s same atoms us_atom load traffic
for spec in $families; do
  f=${spec%%:*}
  size=${spec#*:}
  [ "$size" = "$spec" ] && size=
  sizearg=()
  if [ -n "$size" ]; then
    case $f in
      join|pairjoin|remainder) sizearg=(--facts "$size") ;;
      *) sizearg=(--nodes "$size") ;;
    esac
  fi
  name=$f${size:+:$size}
  memwall=
  file=$tmp/${name/:/_}
  python3 "$here/gen.py" "$f" "${sizearg[@]}" >"$file.dl"
  solve=()
  case $f in remainder|pairs) solve=(-n=1) ;; esac
  for b in $backends; do
    for m in $modes; do
      [ "$b" = memory ] || [ ${#solve[@]} -gt 0 ] && { [ "$m" = "${modes%% *}" ] || continue; }
      extra=()
      [ "$m" = naive ] && extra=(-Naive)
      case $b in
        memory) args=(-silent "${solve[@]}"); env=() ;;
        sqlite) args=(-silent -DBSupport "${solve[@]}" "${extra[@]}" "$tmp/sqlite.typ")
                env=(ODBCSYSINI="$tmp/sqlite/odbc" ODBCINI="$tmp/sqlite/odbc/odbc.ini") ;;
        pg|maria) args=(-silent -DBSupport "${solve[@]}" "${extra[@]}" "$tmp/$b.typ")
                env=(ODBCSYSINI="$config" ODBCINI="$config/odbc.ini") ;;
      esac
      walls=() users=() stopped=
      before=$(load)
      for _ in $(seq "$runs"); do
        env "${env[@]}" /usr/bin/time -f '%e %U' -o "$tmp/time" timeout -k 5 "$limit" "$velmor" -stats "${args[@]}" "$file.dl" \
          >"$tmp/out" 2>"$tmp/err" || true
        read -r w u < <(tail -n1 "$tmp/time")
        walls+=("$w") users+=("$u")
        grep -Eq 'exited with non-zero status (124|137)' "$tmp/time" && { stopped=1; break; }
      done
      atoms <"$tmp/out" | grep -v '^$' >"$file.$b.atoms" || true
      count=$(wc -l <"$file.$b.atoms")
      same=yes
      [ "$b" = memory ] || cmp -s "$file.memory.atoms" "$file.$b.atoms" || same=no
      [ ${#solve[@]} -gt 0 ] && same="1model"
      [ -s "$file.$b.atoms" ] || same=none
      traffic=$(grep -m1 '^Database:' "$tmp/err" | sed 's/^Database: //' || true)
      [ "$b" = memory ] && { same=-; traffic=-; m=-; }
      [ -n "$stopped" ] && traffic="(stopped after $limit s)"
      [ -n "$traffic" ] || traffic="(exit: $(head -c 200 "$tmp/err" | tr '\n' ' '))"
      wall=$(printf '%s\n' "${walls[@]}" | median)
      [ "$b" = memory ] && memwall=$wall
      row "$name" "$b" "$m" "$wall" "$(printf '%s\n' "${users[@]}" | median)" "$same" "$count" "$before" "$traffic"
      if [ -n "$profile" ] && [ "$b" != memory ]; then
        trace=$profile/${name/:/_}.$b.$m
        env "${env[@]}" SQLTRACE_FILE="$trace.tsv" LD_PRELOAD="$tmp/sqltrace.so" /usr/bin/time -f '%e' -o "$tmp/time" \
          timeout -k 5 "$limit" "$velmor" "${args[@]}" "$file.dl" >/dev/null 2>&1 || true
        { echo "== $name on $b, $m (load $before)${stopped:+, stopped after $limit s: the statements until then}"
          python3 "$here/profile.py" "$trace.tsv" --wall "$(tail -n1 "$tmp/time")"; } >"$trace.txt" 2>&1 || true
      fi
    done
    if [ "${RECURSIVE:-1}" = 1 ] && [ "$b" != memory ] && { [ "$f" = graph ] || [ "$f" = closure ]; }; then
      walls=() counts=()
      before=$(load)
      for _ in $(seq "$runs"); do
        read -r w n < <(recursive "$file.dl" "$b" | tail -n1) || true
        walls+=("${w:-none}") counts+=("${n:-}")
      done
      row "$name" "$b" sql "$(printf '%s\n' "${walls[@]}" | median)" - - "${counts[0]}" "$before" \
        "(WITH RECURSIVE into a table)"
    fi
  done
done
if [ -n "$profile" ]; then
  for t in "$profile"/*.txt; do [ -f "$t" ] && { echo; cat "$t"; }; done
fi
