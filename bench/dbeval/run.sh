#!/usr/bin/env bash
# Times the database-evaluation benchmarks: each instance in memory and
# inside the working databases under -DBSupport, semi-naive and with -Naive
# (MODES, default "semi naive"), RUNS runs each (default 3), medians of wall
# and user time.
#   bench/dbeval/run.sh [VELMOR] [FAMILY ...]  (families: join graph closure;
#                                              default join graph)
# SQLite runs always (a file of this run, with the list functions' extension
# loaded); PostgreSQL and MariaDB run when the project's servers do:
#   scripts/dbservers.sh run /tmp/dbs-bench -- bench/dbeval/run.sh
# The "Database:" line of -stats gives the statements issued and the rows
# read and written. "same" says the database run printed the atoms of the
# memory run. A run is stopped after TIMEOUT seconds (default 600).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
velmor=${1:-$root/build/velmor}
shift || true
families=${*:-join graph}
runs=${RUNS:-3}
password=${VELMOR_DB_TEST_PASSWORD:-kruph}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
umask 077

"$root/scripts/dbservers.sh" embedded "$tmp/sqlite" >/dev/null
printf 'USEDB velmor_sqlite:velmor:none LIKE MYSQL.\n' >"$tmp/sqlite.typ"
backends="memory sqlite"
if [ -n "${VELMOR_DB_CONFIG:-}" ] && grep -q '^\[velmor_pg\]' "$VELMOR_DB_CONFIG/odbc.ini"; then
  printf 'USEDB velmor_pg:velmordb:%s LIKE POSTGRES.\n' "$password" >"$tmp/pg.typ"
  backends="$backends pg"
else
  echo "(no PostgreSQL: run under scripts/dbservers.sh run DIR -- $0)" >&2
fi
if [ -n "${VELMOR_DB_CONFIG:-}" ] && grep -q '^\[velmor_maria\]' "$VELMOR_DB_CONFIG/odbc.ini"; then
  printf 'USEDB velmor_maria:velmordb:%s LIKE MYSQL.\n' "$password" >"$tmp/maria.typ"
  backends="$backends maria"
fi
modes=${MODES:-semi naive}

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
median() { sort -n | sed -n "$(( (runs + 1) / 2 ))p"; }

printf '%-8s %-7s %-5s %8s %8s  %-5s %s\n' family where mode wall_s user_s same traffic
for f in $families; do
  python3 "$here/gen.py" "$f" >"$tmp/$f.dl"
  for b in $backends; do
    for m in $modes; do
      [ "$b" = memory ] && { [ "$m" = "${modes%% *}" ] || continue; }
      extra=()
      [ "$m" = naive ] && extra=(-Naive)
      case $b in
        memory) args=(-silent); env=() ;;
        sqlite) args=(-silent -DBSupport "${extra[@]}" "$tmp/sqlite.typ")
                env=(ODBCSYSINI="$tmp/sqlite/odbc" ODBCINI="$tmp/sqlite/odbc/odbc.ini") ;;
        pg|maria) args=(-silent -DBSupport "${extra[@]}" "$tmp/$b.typ")
                env=(ODBCSYSINI="$VELMOR_DB_CONFIG" ODBCINI="$VELMOR_DB_CONFIG/odbc.ini") ;;
      esac
      walls=() users=()
      for _ in $(seq "$runs"); do
        env "${env[@]}" /usr/bin/time -f '%e %U' -o "$tmp/time" timeout "${TIMEOUT:-600}" "$velmor" -stats "${args[@]}" "$tmp/$f.dl" \
          >"$tmp/out" 2>"$tmp/err" || true
        read -r w u < <(tail -n1 "$tmp/time")
        walls+=("$w") users+=("$u")
      done
      atoms <"$tmp/out" | grep -v '^$' >"$tmp/$f.$b.atoms" || true
      same=yes
      [ "$b" = memory ] || cmp -s "$tmp/$f.memory.atoms" "$tmp/$f.$b.atoms" || same=no
      [ -s "$tmp/$f.$b.atoms" ] || same=none
      traffic=$(grep -m1 '^Database:' "$tmp/err" | sed 's/^Database: //' || true)
      [ "$b" = memory ] && { same=-; traffic=-; m=-; }
      grep -q 'exited with non-zero status 124' "$tmp/time" && traffic="(stopped after ${TIMEOUT:-600} s)"
      [ -n "$traffic" ] || traffic="(exit: $(head -c 200 "$tmp/err" | tr '\n' ' '))"
      printf '%-8s %-7s %-5s %8s %8s  %-5s %s\n' "$f" "$b" "$m" "$(printf '%s\n' "${walls[@]}" | median)" \
        "$(printf '%s\n' "${users[@]}" | median)" "$same" "$traffic"
    done
  done
done
