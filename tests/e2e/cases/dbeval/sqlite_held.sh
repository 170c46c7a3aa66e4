# SQLite lets one run work in a database at a time. While a long run
# works, a second run of another program waits for it: with -DBWait=1 it
# stops after a second and says why, without touching the database; with
# the default wait it goes on once the first run has ended (here by
# SIGINT) and gives the in-memory answer. The tables are as before.
#   sqlite_held.sh ARGUMENTS... PROGRAM
set -u
set -m  # the runs start as jobs of their own, so SIGINT reaches them
args=("${@:1:$#-1}") small=${!#}
tables() {
  printf '%s\n' "$LIST_TABLES" >list.sql
  "$DBTOOL" velmor_case "$DB_USER" "$DB_PASSWORD" list.sql
}
registered() {
  printf 'SELECT table_name FROM t_velmor_run_tables\n' >registry.sql
  "$DBTOOL" velmor_case "$DB_USER" "$DB_PASSWORD" registry.sql 2>/dev/null
}
python3 -c "
print(' '.join('e(%d,%d).' % (i, i + 1) for i in range(2000)))
print('p(X,Y) :- e(X,Y). p(X,Z) :- p(X,Y), e(Y,Z).')" >long.dl
before=$(tables)
"$VELMOR" -silent "$small" >memory.out
"$VELMOR" "${args[@]}" long.dl >/dev/null 2>&1 &
pid=$!
for ((k = 0; k < 300; ++k)); do registered | grep -q -x d_p && break; sleep 0.1; done
"$VELMOR" -DBWait=1 "${args[@]}" "$small" 2>&1 | sed "s|$PWD/||"
echo "run with -DBWait=1: exit ${PIPESTATUS[0]}"
"$VELMOR" "${args[@]}" "$small" >db.out 2>&1 &
waiting=$!
sleep 1
kill -0 "$waiting" 2>/dev/null && echo "a run with the default wait waits"
# the shell reaps the job inside the braces, so its report of the
# signal goes to /dev/null too
{ kill -INT "$pid"; wait "$pid"; } 2>/dev/null
echo "first run: exit $?"
wait "$waiting"
echo "waiting run: exit $?"
cmp -s memory.out db.out && echo "  the in-memory answer" || { echo "  another answer:"; cat db.out; }
[ "$(tables)" = "$before" ] && echo "tables as before the runs" || echo "tables left:" $(tables)
rm -f list.sql registry.sql long.dl memory.out db.out
