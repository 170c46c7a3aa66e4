# Sixteen runs of one program at once in one working database: they want
# the same tables, so each either gives the in-memory answer sets or
# stops (exit 1) with the message of a table that another run works with,
# and nothing else (no statement of one run fails on a table of another).
# Which runs stop depends on the order they come in; the tables are as
# before.
#   same_program_at_once.sh ARGUMENTS... PROGRAM
set -u
args=("${@:1:$#-1}") program=${!#}
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
before=$(dbcase_tables)
runs=16
"$VELMOR" -silent "$program" | dbcase_sorted_sets >memory.out
for ((k = 1; k <= runs; ++k)); do
  { timeout -s KILL 90 "$VELMOR" "${args[@]}" "$program" 2>db$k.err | dbcase_sorted_sets >db$k.out; exit "${PIPESTATUS[0]}"; } &
  pids[k]=$!
done
other=0
for ((k = 1; k <= runs; ++k)); do
  wait "${pids[k]}"
  code=$?
  if [ $code = 0 ] && [ ! -s db$k.err ] && cmp -s memory.out db$k.out; then
    :
  elif [ $code = 1 ] && [ -z "$(tr -d "\n" <db$k.out)" ] &&
    grep -q -x "The table [a-z_0-9]* belongs to another run that works in this database: wait for it to end, or work in another database." db$k.err &&
    [ "$(grep -c . db$k.err)" = 1 ]; then
    :
  else
    other=$((other + 1))
    echo "run $k: exit $code"
    cat db$k.err
  fi
done
echo "$((runs - other)) of $runs runs gave the in-memory answer or the message of a busy table"
[ "$(dbcase_tables)" = "$before" ] && echo "tables as before the runs" || echo "tables left:" $(dbcase_tables)
rm -f memory.out db*.out db*.err
