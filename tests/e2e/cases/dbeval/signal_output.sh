# A signal while the output directives copy many rows into another data
# source: the statement that runs is cancelled, the run cleans up and ends
# by the signal at once (within a few seconds), and leaves neither its
# tables nor the table of the output; a second signal during the clean-up
# ends it with a message that says what it may leave behind. The next run
# leaves the tables as they were.
#   signal_output.sh ARGUMENTS... PROGRAM
set -u
set -m  # the runs start as jobs of their own, signals reach them
args=("${@:1:$#-1}") small=${!#}
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
second() { "$DBTOOL" velmor_case2 "$DB_USER" "$DB_PASSWORD" /dev/stdin <<<"$1" 2>/dev/null; }
python3 -c '
for i in range(300000): print("p(%d)." % i)
print("q(X) :- p(X).")' >long.dl
before=$(dbcase_tables)
for signals in 1 2; do
  "$VELMOR" "${args[@]}" long.dl >/dev/null 2>run.err &
  pid=$!
  # the output has begun: its table is in the second database
  for ((k = 0; k < 1200; ++k)); do
    second "SELECT count(*) FROM q_out" | grep -q . && break
    sleep 0.05
  done
  start=$(date +%s%N)
  { kill -INT "$pid"; [ $signals = 2 ] && kill -INT "$pid"; wait "$pid"; } 2>/dev/null
  code=$?
  took=$((($(date +%s%N) - start) / 1000000))
  echo "$signals signal(s): exit $code, $([ $took -lt 5000 ] && echo "within 5 s" || echo "after $took ms")"
  if [ $signals = 1 ]; then
    sed 's/^/  ! /' run.err
    echo "  second database:" $(second "$LIST_TABLES")
  else
    # the second comes during the clean-up, or (the clean-up done) while
    # the run ends by the first: either way standard error says so
    grep -q -x -e "The run was interrupted by SIGINT." -e "A second signal ended the run while it was undoing its work in the database: .*" run.err &&
      echo "  says on standard error that it was interrupted" || { echo "  standard error:"; cat run.err; }
  fi
  # an output cut during the clean-up may leave its table
  second "DROP TABLE q_out" >/dev/null
done
"$VELMOR" "${args[@]}" "$small" >/dev/null
echo "next run: exit $?"
[ "$(dbcase_tables)" = "$before" ] && echo "  tables as before the runs" || echo "  tables left:" $(dbcase_tables)
rm -f long.dl run.err
