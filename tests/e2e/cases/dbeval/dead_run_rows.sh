# Rows of a dead run in the system's own registry that name tables the run
# never made: keep_me (made by the user later, under a name the run had
# recorded) and gone (no longer there). The next run drops neither the
# user's table nor anything else of the user, clears the dead run's rows,
# says which table it left alone, and gives the in-memory answer.
#   dead_run_rows.sh ARGUMENTS... PROGRAM
set -u
args=("${@:1:$#-1}") small=${!#}
sql() {
  printf '%s\n' "$@" >stmts.sql
  "$DBTOOL" velmor_case "$DB_USER" "$DB_PASSWORD" stmts.sql
}
# The registry as a run makes it, with its marker row, and the rows of a
# run of this host whose process is gone.
dead="$(hostname):2147480"
sql "CREATE TABLE t_velmor_run_tables (run_owner VARCHAR(255), table_name VARCHAR(255), table_kind VARCHAR(10), table_columns VARCHAR(40))" \
    "INSERT INTO t_velmor_run_tables VALUES ('', '', 'REGISTRY', 'velmor run registry 1')" \
    "INSERT INTO t_velmor_run_tables VALUES ('$dead', 'keep_me', 'TABLE', NULL)" \
    "INSERT INTO t_velmor_run_tables VALUES ('$dead', 'gone', 'TABLE', '0123456789abcdef')" >/dev/null
"$VELMOR" -silent "$small" >memory.out
"$VELMOR" "${args[@]}" "$small" >db.out 2>db.err
echo "run: exit $?"
sed -e "s/$(hostname):/HOST:/g" db.err >&2
cmp -s memory.out db.out && echo "the in-memory answer" || { echo "another answer:"; cat db.out; }
rm -f stmts.sql memory.out db.out db.err
