# A full disk during an #export into a table the export creates (SQLite,
# the database on a file system of 600 KB): the export fails with the
# driver's message and exit 1, and the table it created is gone. Needs a
# tmpfs mount (root); else the case is skipped.
#   export_full_disk.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/full_disk_env.sh"
printf '%s\n' "$LIST_TABLES" >list.sql
before=$("$DBTOOL" full "$DB_USER" "$DB_PASSWORD" list.sql)
python3 -c "
print('#export(full, \"$DB_USER\", \"$DB_PASSWORD\", p, ex_full).')
print(' '.join('p(%d,\"value %d\").' % (i, i) for i in range(50000)))" >big.dl
"$VELMOR" -silent big.dl >/dev/null 2>run.err
echo "export: exit $?"
grep -q 'database or disk is full' run.err && echo "the driver's message"
[ "$("$DBTOOL" full "$DB_USER" "$DB_PASSWORD" list.sql)" = "$before" ] && echo "tables as before the run" ||
  echo "tables left:" $("$DBTOOL" full "$DB_USER" "$DB_PASSWORD" list.sql)
rm -f list.sql big.dl run.err "$mnt"/full.db-journal
