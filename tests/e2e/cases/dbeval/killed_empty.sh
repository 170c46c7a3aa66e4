# A run killed (SIGKILL) while the working database holds the empty table
# of a predicate that no rule defines (t: its only rule reads z, which
# nothing defines). The next run removes it with the killed run's other
# tables (a table left behind would be taken for the user's) and leaves
# the tables as they were before.
#   killed_empty.sh ARGUMENTS... PROGRAM
set -u
set -m  # the runs start as jobs of their own, signals reach them
args=("${@:1:$#-1}") small=${!#}
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
dbcase_long_program long.dl 't(X) :- z(X). s(X) :- e(X,Y), not t(X).'
before=$(dbcase_tables)
"$VELMOR" -silent "$small" >memory.out
"$VELMOR" "${args[@]}" long.dl >/dev/null 2>&1 &
pid=$!
dbcase_wait_started
dbcase_tables | grep -q -x t && echo "the killed run made t"
# the shell reaps the job inside the braces, so its report of the
# signal goes to /dev/null too
{ kill -KILL "$pid"; wait "$pid"; } 2>/dev/null
echo "SIGKILL: exit $?"
"$VELMOR" "${args[@]}" "$small" >db.out
echo "next run: exit $?"
cmp -s memory.out db.out && echo "  the in-memory answer" || { echo "  another answer:"; cat db.out; }
[ "$(dbcase_tables)" = "$before" ] && echo "  tables as before the run" || echo "  tables left:" $(dbcase_tables)
rm -f long.dl memory.out db.out
