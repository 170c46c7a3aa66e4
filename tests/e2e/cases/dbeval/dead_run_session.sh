# A run killed while the server still runs its last statement: the dead
# run's session (here a session of this script, which holds that run's
# lock) makes a table of the run after the run's process has gone, as a
# CREATE that MariaDB commits on its own does. The next run waits for that
# session to end before it looks at the dead run's tables, finds the table
# carrying the dead run's mark and drops it; without the wait the table
# would be left behind and taken for the user's. On SQLite every statement
# runs inside the process, so the case is the servers' (.backends).
#   dead_run_session.sh ARGUMENTS... PROGRAM
set -u
set -m  # the holding session runs as a job of its own
args=("${@:1:$#-1}") small=${!#}
sql() {  # file statements...: runs the statements, one per line
  local file=$1
  shift
  printf '%s\n' "$@" >"$file"
  "$DBTOOL" velmor_case "$DB_USER" "$DB_PASSWORD" "$file"
}
dead="$(hostname):2147481" mark="velmor run 0badc0de"
dead_rows() {  # the registry as a run makes it, with the dead run's row
  sql registry.sql \
    "CREATE TABLE t_velmor_run_tables (run_owner VARCHAR(255), table_name VARCHAR(255), table_kind VARCHAR(10), table_columns VARCHAR(40))" \
    "INSERT INTO t_velmor_run_tables VALUES ('', '', 'REGISTRY', 'velmor run registry 1')" \
    "INSERT INTO t_velmor_run_tables VALUES ('$dead', 'late', 'TABLE', '$mark')" >/dev/null
}
case $DB_BACKEND in
  maria)
    name="CONCAT('velmor_run_', MD5(CONCAT(DATABASE(), ':', '$dead')))"
    hold=("SELECT GET_LOCK($name, 0)" "SELECT SLEEP(2)" "CREATE TABLE late (a1 INTEGER) COMMENT = '$mark'")
    held="SELECT IS_USED_LOCK($name) IS NOT NULL" ;;
  pg)
    key="1986359148, ('x' || substr(md5('$dead'), 1, 8))::bit(32)::int"
    hold=("SELECT pg_advisory_lock($key)" "SELECT pg_sleep(2)" "CREATE TABLE late (a1 INTEGER)"
          "COMMENT ON TABLE late IS '$mark'")
    # (the lock of this database and owner: other runs hold theirs)
    held="SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND granted AND objsubid = 2 AND classid = 1986359148 AND database = (SELECT oid FROM pg_database WHERE datname = current_database()) AND objid::text::bigint = (('x' || substr(md5('$dead'), 1, 8))::bit(32)::int::bigint & 4294967295)" ;;
esac
"$VELMOR" -silent "$small" >memory.out
# WAIT: the run's -DBWait=; it starts once the dead run's session holds
# the lock
run_beside_session() {
  sql hold.sql "${hold[@]}" >/dev/null &
  local holder=$! k
  for ((k = 0; k < 300; ++k)); do [ "$(sql held.sql "$held")" = 1 ] && break; sleep 0.1; done
  "$VELMOR" "${args[@]}" -DBWait="$1" "$small" >db.out 2>db.err
  echo "run (-DBWait=$1): exit $?"
  sed -e "s/$(hostname):/HOST:/g" db.err >&2
  wait "$holder"
}
# a run that may wait: it drops the table made after the dead run's end
dead_rows
run_beside_session 60
cmp -s memory.out db.out && echo "the in-memory answer" || { echo "another answer:"; cat db.out; }
# a run that may not: it stops, having written nothing (the table made
# since stays, with the dead run's row for the next run)
dead_rows
run_beside_session 0
[ -s db.out ] && { echo "an answer:"; cat db.out; }
sql rows.sql "SELECT table_name FROM t_velmor_run_tables WHERE run_owner = '$dead'"
"$VELMOR" "${args[@]}" "$small" >db.out 2>db.err
echo "next run: exit $?"
cat db.err >&2
cmp -s memory.out db.out && echo "the in-memory answer" || { echo "another answer:"; cat db.out; }
rm -f registry.sql hold.sql held.sql rows.sql memory.out db.out db.err
