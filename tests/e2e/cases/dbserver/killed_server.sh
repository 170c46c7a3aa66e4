# A MariaDB server stopped (SIGTERM) in the middle of a -DBSupport run: the
# run ends soon, with the driver's message, and its memory stays bounded
# (it once looped on the table listing until it had taken 16 GB).
set -u
# The case starts and stops servers of its own, in a folder of its own.
[ -n "${VELMOR_SANITIZED:-}" ] && { echo "memory limits do not fit the sanitizers" >&2; exit 77; }
root=$(cd ../../../.. && pwd)
dir=$(mktemp -d /tmp/velmor-killed.XXXXXX)
trap '"$root/scripts/dbservers.sh" stop "$dir" >/dev/null 2>&1; rm -rf "$dir"' EXIT
# A case that overruns its time is ended with SIGKILL, which runs no trap: a
# watcher outside the case's process tree stops the servers once it is gone.
( setsid sh -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done
  "$2/scripts/dbservers.sh" stop "$3" >/dev/null 2>&1; rm -rf "$3"' watcher $$ "$root" "$dir" \
  </dev/null >/dev/null 2>&1 & )
if ! "$root/scripts/dbservers.sh" start "$dir" >/dev/null 2>"$dir/start.log"; then
  [ "${VELMOR_DB_REQUIRED:-0}" = 1 ] && { echo "servers not started"; cat "$dir/start.log" >&2; exit 1; }
  echo "servers not started" >&2
  exit 77
fi
export ODBCSYSINI=$dir/odbc ODBCINI=$dir/odbc/odbc.ini
password=${VELMOR_DB_TEST_PASSWORD:-kruph}
printf 'USEDB velmor_maria:velmordb:%s LIKE MYSQL.\n' "$password" >"$dir/w.typ"
{
  for i in $(seq 0 599); do echo "edge($i, $(( (i + 1) % 600 )))."; echo "edge($i, $(( (i * 7 + 3) % 600 )))."; done
  echo "path(X, Y) :- edge(X, Y)."
  echo "path(X, Z) :- path(X, Y), edge(Y, Z)."
} >"$dir/closure.dl"
(ulimit -v 4000000; cd "$dir" && exec timeout 120 "$VELMOR" -silent -DBSupport w.typ closure.dl >"$dir/out" 2>"$dir/err") &
run=$!
# The server is stopped once the run is evaluating: its table of path exists
# and holds rows (at most a minute; the run's own progress, not a fixed wait).
rows() {
  mariadb --no-defaults --socket="$dir/maria/sock" -u root -N -B velmor \
    -e "SELECT COUNT(*) FROM path" 2>/dev/null
}
for ((k = 0; k < 600; ++k)); do
  n=$(rows) && [ -n "$n" ] && [ "$n" -gt 0 ] && break
  kill -0 "$run" 2>/dev/null || break
  sleep 0.1
done
pid=$(head -n1 "$dir/maria.pid" | tr -dc '0-9')
kill -TERM "$pid"
wait "$run"
code=$?
echo "ended before the time-out: $([ "$code" != 124 ] && echo yes || echo no)"
echo "out of memory: $(grep -q 'out of memory' "$dir/err" && echo yes || echo no)"
echo "the driver's message: $(grep -q 'DBMessage(' "$dir/err" && echo yes || echo no)"
