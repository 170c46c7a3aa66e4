# SIGINT and SIGTERM in the middle of a large #export into a table the
# export creates: the run ends by the signal, and neither the table nor any
# row of it is left (the table is created inside the export's transaction;
# MariaDB commits a CREATE TABLE at once, so there the export drops it).
#   export_interrupted.sh ARGUMENTS... PROGRAM
set -u
set -m  # the runs start as jobs of their own, so signals reach them
program=${!#}
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
# The export is writing: SQLite has a journal, MariaDB the new table,
# PostgreSQL another session in a transaction.
writing() {
  if [ -f case.db ]; then [ -f case.db-journal ]; return; fi
  dbcase_tables | grep -q -x ex_big && return 0
  printf '%s\n' "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() AND xact_start IS NOT NULL" >busy.sql
  local n
  n=$("$DBTOOL" velmor_case "$DB_USER" "$DB_PASSWORD" busy.sql 2>/dev/null)
  [ -n "$n" ] && [ "$n" != 0 ]
}
{ head -n1 "$program"; python3 -c "print(' '.join('p(%d).' % i for i in range(300000)))"; } >big.dl
before=$(dbcase_tables)
for sig in INT TERM; do
  "$VELMOR" -silent big.dl >/dev/null 2>&1 &
  pid=$!
  for ((k = 0; k < 600; ++k)); do writing && break; sleep 0.05; done
  writing && echo "SIG$sig: the export is writing"
  # the shell reaps the job inside the braces, so its report of the
  # signal goes to /dev/null too
  { kill -"$sig" "$pid"; wait "$pid"; } 2>/dev/null
  echo "SIG$sig: exit $?"
  # The killed process leaves SQLite's journal of the transaction it never
  # ended; the database holds none of it (the listing below, and the one
  # of the runner after the journal is gone).
  rm -f case.db-journal
  [ "$(dbcase_tables)" = "$before" ] && echo "  tables as before the run" || echo "  tables left:" $(dbcase_tables)
done
rm -f busy.sql big.dl
