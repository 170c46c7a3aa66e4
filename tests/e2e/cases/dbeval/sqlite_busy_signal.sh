# Another process holds the SQLite working file in a write transaction (a
# reserved lock: others may read, nobody else may write; an exclusive one:
# nobody else may even read), and a run waits for it. Under a reserved
# lock the run waits at its first write, in the evaluation: a SIGINT ends
# it within a second or so with the usual message; once the other process
# lets go, the run goes on and gives its answer. Under an exclusive lock
# the run waits while it connects, before it has made anything: the signal
# ends it at once. Each run leaves the tables as they were. The run is
# caught waiting by its own state: asleep, its CPU time standing still.
#   sqlite_busy_signal.sh ARGUMENTS... PROGRAM
set -u
set -m  # the runs start as jobs of their own, signals reach them
args=("${@:1:$#-1}") small=${!#}
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
before=$(dbcase_tables)
cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
state() { awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null; }
# Whether the run is asleep with its CPU time still for ten looks in a row.
waiting() {
  local k last now
  last=$(cpu "$1")
  for ((k = 0; k < 10; ++k)); do
    sleep 0.03
    now=$(cpu "$1")
    [ -n "$now" ] && [ "$now" = "$last" ] && [ "$(state "$1")" = S ] || return 1
  done
}
# lock, then what ends the wait: a SIGINT, or the other process letting go
for row in "IMMEDIATE INT" "EXCLUSIVE INT" "IMMEDIATE release"; do
  read -r lock end <<<"$row"
  rm -f held
  python3 -c '
import sqlite3, sys, time, os
con = sqlite3.connect("case.db", isolation_level=None)
con.execute("BEGIN '"$lock"'")
con.execute("CREATE TABLE held_by_another (a INTEGER)")
open("held", "w").close()
while os.path.exists("held"):
    time.sleep(0.05)
con.execute("ROLLBACK")' &
  holder=$!
  for ((k = 0; k < 200; ++k)); do [ -e held ] && break; sleep 0.05; done
  "$VELMOR" "${args[@]}" "$small" >run.out 2>run.err &
  pid=$!
  for ((k = 0; k < 200; ++k)); do waiting "$pid" && break; done
  start=$(date +%s%N)
  if [ "$end" = INT ]; then
    { kill -INT "$pid"; wait "$pid"; } 2>/dev/null
    code=$?
    rm -f held
  else
    rm -f held
    wait "$pid"
    code=$?
  fi
  took=$((($(date +%s%N) - start) / 1000000))
  wait "$holder"
  echo "$lock lock, $end: exit $code, $([ $took -lt 1500 ] && echo "within 1.5 s" || echo "after $took ms")"
  sed 's/^/  /' run.out
  sed 's/^/  ! /' run.err
  [ "$(dbcase_tables)" = "$before" ] && echo "  tables as before the run" || echo "  tables left:" $(dbcase_tables)
done
rm -f run.out run.err
