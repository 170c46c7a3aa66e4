# Two runs at once on one working database, both over a predicate p: the
# second meets the work tables of the first, which is still going, and
# ends (exit 1) saying so, without touching them. The first run then ends
# by SIGINT and cleans up; the tables are as before. (On SQLite a run
# waits for the one before it to end, sqlite_held.sh.)
#   live_run.sh ARGUMENTS... PROGRAM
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
"$VELMOR" "${args[@]}" long.dl >/dev/null 2>&1 &
pid=$!
for ((k = 0; k < 300; ++k)); do registered | grep -q -x d_p && break; sleep 0.1; done
"$VELMOR" "${args[@]}" "$small"
echo "second run: exit $?"
kill -0 "$pid" 2>/dev/null && echo "the first run is still going"
# the shell reaps the job inside the braces, so its report of the
# signal goes to /dev/null too
{ kill -INT "$pid"; wait "$pid"; } 2>/dev/null
echo "first run: exit $?"
[ "$(tables)" = "$before" ] && echo "tables as before the runs" || echo "tables left:" $(tables)
rm -f list.sql registry.sql long.dl
