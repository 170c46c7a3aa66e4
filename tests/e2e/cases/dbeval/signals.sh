# Runs that end by a signal in the middle of the evaluation: SIGINT,
# SIGTERM and SIGHUP clean up before the process ends with the signal;
# SIGKILL cannot be caught, and the next run removes what the killed run
# recorded. After each, a run of the small program gives the in-memory
# answer, and the working database holds the tables it held before.
#   signals.sh ARGUMENTS... PROGRAM
set -u
set -m  # the runs start as jobs of their own, so SIGINT reaches them
args=("${@:1:$#-1}") small=${!#}
tables() {
  printf '%s\n' "$LIST_TABLES" >list.sql
  "$DBTOOL" velmor_case "$DB_USER" "$DB_PASSWORD" list.sql
}
# The tables runs have recorded in the registry (a run records each
# table before it makes it; a temporary table is in no listing).
registered() {
  printf 'SELECT table_name FROM t_velmor_run_tables\n' >registry.sql
  "$DBTOOL" velmor_case "$DB_USER" "$DB_PASSWORD" registry.sql 2>/dev/null
}
python3 -c "
print(' '.join('e(%d,%d).' % (i, i + 1) for i in range(2000)))
print('p(X,Y) :- e(X,Y). p(X,Z) :- p(X,Y), e(Y,Z).')" >long.dl
before=$(tables)
"$VELMOR" -silent "$small" >memory.out
for sig in INT TERM HUP KILL; do
  "$VELMOR" "${args[@]}" long.dl >/dev/null 2>&1 &
  pid=$!
  # The run has begun its work once it has recorded its delta tables.
  for ((k = 0; k < 300; ++k)); do registered | grep -q -x d_p && break; sleep 0.1; done
  # the shell reaps the job inside the braces, so its report of the
  # signal goes to /dev/null too
  { kill -"$sig" "$pid"; wait "$pid"; } 2>/dev/null
  echo "SIG$sig: exit $?"
  if [ "$sig" != KILL ]; then
    [ "$(tables)" = "$before" ] && echo "  tables as before the run" || echo "  tables left:" $(tables)
  fi
  "$VELMOR" "${args[@]}" "$small" >db.out
  echo "  next run: exit $?"
  cmp -s memory.out db.out && echo "  the in-memory answer" || { echo "  another answer:"; cat db.out; }
  [ "$(tables)" = "$before" ] && echo "  tables as before the run" || echo "  tables left:" $(tables)
done
rm -f list.sql registry.sql long.dl memory.out db.out
