# A run killed (SIGKILL) while the working database holds the empty table
# of a predicate that no rule defines (t: its only rule reads z, which
# nothing defines). The next run removes it with the killed run's other
# tables (a table left behind would be taken for the user's) and leaves
# the tables as they were before.
#   killed_empty.sh ARGUMENTS... PROGRAM
set -u
set -m  # the runs start as jobs of their own, signals reach them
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
print('p(X,Y) :- e(X,Y). p(X,Z) :- p(X,Y), e(Y,Z).')
print('t(X) :- z(X). s(X) :- e(X,Y), not t(X).')" >long.dl
before=$(tables)
"$VELMOR" -silent "$small" >memory.out
"$VELMOR" "${args[@]}" long.dl >/dev/null 2>&1 &
pid=$!
for ((k = 0; k < 300; ++k)); do registered | grep -q -x d_p && break; sleep 0.1; done
tables | grep -q -x t && echo "the killed run made t"
# the shell reaps the job inside the braces, so its report of the
# signal goes to /dev/null too
{ kill -KILL "$pid"; wait "$pid"; } 2>/dev/null
echo "SIGKILL: exit $?"
"$VELMOR" "${args[@]}" "$small" >db.out
echo "next run: exit $?"
cmp -s memory.out db.out && echo "  the in-memory answer" || { echo "  another answer:"; cat db.out; }
[ "$(tables)" = "$before" ] && echo "  tables as before the run" || echo "  tables left:" $(tables)
rm -f list.sql registry.sql long.dl memory.out db.out
