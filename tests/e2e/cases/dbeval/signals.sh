# Runs that end by a signal in the middle of the evaluation: SIGINT,
# SIGTERM and SIGHUP clean up before the process ends with the signal;
# SIGKILL cannot be caught, and the next run removes what the killed run
# recorded. After each, a run of the small program gives the in-memory
# answer, and the working database holds the tables it held before.
#   signals.sh ARGUMENTS... PROGRAM
set -u
set -m  # the runs start as jobs of their own, so SIGINT reaches them
args=("${@:1:$#-1}") small=${!#}
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
dbcase_long_program long.dl
before=$(dbcase_tables)
"$VELMOR" -silent "$small" >memory.out
for sig in INT TERM HUP KILL; do
  "$VELMOR" "${args[@]}" long.dl >/dev/null 2>&1 &
  pid=$!
  dbcase_wait_started
  # the shell reaps the job inside the braces, so its report of the
  # signal goes to /dev/null too
  { kill -"$sig" "$pid"; wait "$pid"; } 2>/dev/null
  echo "SIG$sig: exit $?"
  if [ "$sig" != KILL ]; then
    [ "$(dbcase_tables)" = "$before" ] && echo "  tables as before the run" || echo "  tables left:" $(dbcase_tables)
  fi
  "$VELMOR" "${args[@]}" "$small" >db.out
  echo "  next run: exit $?"
  cmp -s memory.out db.out && echo "  the in-memory answer" || { echo "  another answer:"; cat db.out; }
  [ "$(dbcase_tables)" = "$before" ] && echo "  tables as before the run" || echo "  tables left:" $(dbcase_tables)
done
rm -f long.dl memory.out db.out
