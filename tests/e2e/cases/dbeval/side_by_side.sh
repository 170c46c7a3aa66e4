# Eight runs at once in one working database, of programs that share no
# predicate (the program with e, p and q renamed e1, p1, q1, ..., e8, p8,
# q8): they make the registry of runs at once, record their tables in it
# beside each other, and the last one to end drops it. Every run gives the
# in-memory answer, with nothing on standard error, within the time each
# run is given; on SQLite, which lets one run write at a time, they take
# turns. The tables are as before.
#   side_by_side.sh ARGUMENTS... PROGRAM
set -u
args=("${@:1:$#-1}") program=${!#}
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
before=$(dbcase_tables)
runs=8
for ((k = 1; k <= runs; ++k)); do
  sed -E "s/\<([epq])\(/\1$k(/g" "$program" >run$k.dl
  "$VELMOR" -silent run$k.dl >memory$k.out
done
for ((k = 1; k <= runs; ++k)); do
  timeout -s KILL 90 "$VELMOR" "${args[@]}" run$k.dl >db$k.out 2>db$k.err &
  pids[k]=$!
done
right=0
for ((k = 1; k <= runs; ++k)); do
  wait "${pids[k]}"
  code=$?
  if [ $code = 0 ] && [ ! -s db$k.err ] && cmp -s memory$k.out db$k.out; then
    right=$((right + 1))
  else
    echo "run $k: exit $code"
    cat db$k.err
  fi
done
echo "$right of $runs runs gave the in-memory answer"
[ "$(dbcase_tables)" = "$before" ] && echo "tables as before the runs" || echo "tables left:" $(dbcase_tables)
rm -f run*.dl memory*.out db*.out db*.err
