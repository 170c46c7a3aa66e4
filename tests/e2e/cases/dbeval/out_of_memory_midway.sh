# Memory runs out while the working database holds the tables of the run:
# the run ends with an error message and a non-zero exit code, and the
# tables it made are dropped all the same (the listing after the case shows
# what is left). The statement trace (VELMOR_SQLTRACE) tells whether a run
# had made a table before it ended.
#   out_of_memory_midway.sh ARGUMENTS... PROGRAM
if [ -n "${VELMOR_SANITIZED:-}" ]; then
  echo "a limit on virtual memory leaves the sanitizers no room" >&2
  exit 77
fi
[ -n "${VELMOR_SQLTRACE:-}" ] || { echo "no statement tracer (VELMOR_SQLTRACE)" >&2; exit 77; }
set -u
args=("${@:1:$#-1}")
python3 -c "
print(' '.join('e(%d).' % i for i in range(3000)))
print('p(X) v q(X) :- e(X).')
print('r(X) :- p(X), e(X).')
print('s(X) :- e(X), not r(X).')" >midway.dl
# run LIMIT (KB, 0 for none): sets code and made, the run's tables created.
# Under some limits the ODBC driver manager itself dies on an allocation it
# does not check, inside SQLConnect (before any table is made); the
# group keeps the shell's report of that signal out of the case's output,
# and the exit code (128 + the signal) still counts as a failure.
run() {
  rm -f trace.tsv
  { ( [ "$1" = 0 ] || ulimit -v "$1"
    SQLTRACE_FILE=$PWD/trace.tsv LD_PRELOAD=$VELMOR_SQLTRACE exec "$VELMOR" -n=1 "${args[@]}" midway.dl \
      >run.out 2>run.err ); } 2>/dev/null
  code=$?
  made=$(grep -i -P '\tCREATE (TEMPORARY )?TABLE' trace.tsv 2>/dev/null | grep -c -v 't_velmor_run_tables')
}
# Runs that fail before they made a table are quick, so the limit grows in
# small steps from below; once a run succeeds, the step is halved between the
# last two limits.
low=0 high=0 found=no limit=8000
while [ "$limit" -le 4000000 ]; do
  run "$limit"
  if [ "$code" = 0 ]; then high=$limit; break
  elif [ "$made" != 0 ]; then found=yes; break
  fi
  low=$limit limit=$((limit * 5 / 4))
done
while [ "$found" = no ] && [ "$high" -gt 0 ] && [ $((high - low)) -gt 64 ]; do
  run $(((low + high) / 2))
  if [ "$code" = 0 ]; then high=$(((low + high) / 2))
  elif [ "$made" = 0 ]; then low=$(((low + high) / 2))
  else found=yes
  fi
done
echo "a limit ends the run after it made tables: $found"
if [ "$found" = yes ]; then
  echo "  exit code not 0: $([ "$code" != 0 ] && echo yes || echo no)"
  echo "  a message: $([ -s run.err ] && echo yes || echo no)"
fi
run 0
echo "the next run without a limit: exit $code"
rm -f midway.dl trace.tsv run.out run.err
