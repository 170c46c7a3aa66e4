# SQLite lets one run work in a database at a time. While a long run
# works, a second run of another program waits for it: with -DBWait=1 it
# stops after a second and says why, without touching the database; with
# the default wait it goes on once the first run has ended (here by
# SIGINT) and gives the in-memory answer. The tables are as before.
#   sqlite_held.sh ARGUMENTS... PROGRAM
set -u
set -m  # the runs start as jobs of their own, so SIGINT reaches them
args=("${@:1:$#-1}") small=${!#}
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
dbcase_long_program long.dl
before=$(dbcase_tables)
"$VELMOR" -silent "$small" >memory.out
"$VELMOR" "${args[@]}" long.dl >/dev/null 2>&1 &
pid=$!
dbcase_wait_started
"$VELMOR" -DBWait=1 "${args[@]}" "$small" 2>&1 | sed "s|$PWD/||"
echo "run with -DBWait=1: exit ${PIPESTATUS[0]}"
"$VELMOR" "${args[@]}" "$small" >db.out 2>&1 &
waiting=$!
sleep 1
kill -0 "$waiting" 2>/dev/null && echo "a run with the default wait waits"
# the shell reaps the job inside the braces, so its report of the
# signal goes to /dev/null too
{ kill -INT "$pid"; wait "$pid"; } 2>/dev/null
echo "first run: exit $?"
wait "$waiting"
echo "waiting run: exit $?"
cmp -s memory.out db.out && echo "  the in-memory answer" || { echo "  another answer:"; cat db.out; }
[ "$(dbcase_tables)" = "$before" ] && echo "tables as before the runs" || echo "tables left:" $(dbcase_tables)
rm -f long.dl memory.out db.out
