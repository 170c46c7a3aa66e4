# Eight runs at once in one working database, of programs that share no
# predicate (the program with e, p, q, a, b and c renamed e1, p1, ..., c8):
# they make the registry of runs at once, record their tables in it beside
# each other, and the last one to end drops it. The work tables whose
# names do not come from a predicate (ground rules, constraint heads,
# aggregates, the constant tables, indexes) are each run's own. Every run
# gives the in-memory answer sets, with nothing on standard error, within
# the time each run is given; on SQLite, which lets one run write at a
# time, they take turns. The tables are as before.
#   side_by_side.sh ARGUMENTS... PROGRAM
set -u
args=("${@:1:$#-1}") program=${!#}
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
before=$(dbcase_tables)
runs=8
for ((k = 1; k <= runs; ++k)); do
  sed -E "s/\<([epqabc])\(/\1$k(/g" "$program" >run$k.dl
  "$VELMOR" -silent run$k.dl | dbcase_sorted_sets >memory$k.out
done
for ((k = 1; k <= runs; ++k)); do
  { timeout -s KILL 90 "$VELMOR" "${args[@]}" run$k.dl 2>db$k.err | dbcase_sorted_sets >db$k.out; exit "${PIPESTATUS[0]}"; } &
  pids[k]=$!
done
dbcase_count_right "$runs"
[ "$(dbcase_tables)" = "$before" ] && echo "tables as before the runs" || echo "tables left:" $(dbcase_tables)
rm -f run*.dl memory*.out db*.out db*.err
