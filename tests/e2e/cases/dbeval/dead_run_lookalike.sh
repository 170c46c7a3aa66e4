# A run killed (SIGKILL) once its table p is recorded and made;
# the user then drops it and makes a table of the same name and columns
# of their own, with a row. The next run, of an unrelated program,
# finds the killed run's registry rows: the tables under those names are
# not the ones that run made, so it leaves them (and says which rows it
# left and why), and gives the in-memory answer.
#   dead_run_lookalike.sh ARGUMENTS... PROGRAM
set -u
set -m  # the runs start as jobs of their own
args=("${@:1:$#-1}") small=${!#}
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
dbcase_long_program long.dl
sql() { "$DBTOOL" velmor_case "$DB_USER" "$DB_PASSWORD" /dev/stdin <<<"$(printf '%s\n' "$@")"; }
"$VELMOR" -silent "$small" >memory.out
"$VELMOR" "${args[@]}" long.dl >/dev/null 2>&1 &
pid=$!
# the killed run has made p and d_p and recorded what they are
for ((k = 0; k < 300; ++k)); do
  [ "$(sql "SELECT count(*) FROM t_velmor_run_tables WHERE table_name = 'p' AND table_columns IS NOT NULL" 2>/dev/null)" = 1 ] &&
    dbcase_tables | grep -q -x p && break
  sleep 0.1
done
{ kill -KILL "$pid"; wait "$pid"; } 2>/dev/null
echo "SIGKILL: exit $?"
# (the server may still finish the statement the killed run had sent,
# which can have taken p away already: the user's drop allows for that)
sql "DROP TABLE IF EXISTS p" "CREATE TABLE p (a1 INTEGER, a2 INTEGER)" "INSERT INTO p VALUES (777, 777)" >/dev/null
"$VELMOR" "${args[@]}" "$small" >db.out 2>db.err
echo "next run: exit $?"
sed -e "s/$(hostname):[0-9]*/HOST:PID/g" db.err >&2
cmp -s memory.out db.out && echo "  the in-memory answer" || { echo "  another answer:"; cat db.out; }
echo "  tables:" $(dbcase_tables)
echo "  p:" $(sql "SELECT * FROM p")
rm -f long.dl memory.out db.out db.err
