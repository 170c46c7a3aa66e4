# Two runs at once on one working database, both over a predicate p: the
# second meets the work tables of the first, which is still going, and
# ends (exit 1) saying so, without touching them. The first run then ends
# by SIGINT and cleans up; the tables are as before. (On SQLite a run
# waits for the one before it to end, sqlite_held.sh.)
#   live_run.sh ARGUMENTS... PROGRAM
set -u
set -m  # the runs start as jobs of their own, so SIGINT reaches them
args=("${@:1:$#-1}") small=${!#}
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
dbcase_long_program long.dl
before=$(dbcase_tables)
"$VELMOR" "${args[@]}" long.dl >/dev/null 2>&1 &
pid=$!
dbcase_wait_started
"$VELMOR" "${args[@]}" "$small"
echo "second run: exit $?"
kill -0 "$pid" 2>/dev/null && echo "the first run is still going"
# the shell reaps the job inside the braces, so its report of the
# signal goes to /dev/null too
{ kill -INT "$pid"; wait "$pid"; } 2>/dev/null
echo "first run: exit $?"
[ "$(dbcase_tables)" = "$before" ] && echo "tables as before the runs" || echo "tables left:" $(dbcase_tables)
rm -f long.dl
