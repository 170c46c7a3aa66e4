# A full disk in the middle of a -DBSupport run on SQLite (the database on
# a file system of 600 KB): the run ends with exit 1 and the driver's
# message. What the run made goes in its clean-up, or, where the clean-up
# cannot finish, stays named in the registry, which the next run reads:
# after the next run, on the same database with room again, the tables
# are as before. Needs a tmpfs mount (root); else the case is skipped.
#   full_disk.sh ARGUMENTS... PROGRAM
set -u
small=${!#}
. "$(dirname "${BASH_SOURCE[0]}")/full_disk_env.sh"
tables() {
  printf '%s\n' "$LIST_TABLES" >"$mnt/../list.sql"
  "$DBTOOL" full "$DB_USER" "$DB_PASSWORD" "$mnt/../list.sql"
  rm -f "$mnt/../list.sql"
}
printf 'USEDB full:%s:%s LIKE MYSQL.\n' "$DB_USER" "$DB_PASSWORD" >full.typ
python3 -c "
print(' '.join('p(%d,\"v%d\").' % (i, i) for i in range(50000)))
print('q(X,Y) :- p(X,Y). r(X) :- q(X,_).')" >big.dl
before=$(tables)
"$VELMOR" -silent -DBSupport full.typ big.dl >run.out 2>run.err
echo "full disk: exit $?"
grep -q 'database or disk is full' run.err && echo "  the driver's message"
grep -o 'The clean-up could not remove every table of this run[^;]*' run.err | sort -u | sed 's/^/  /'
rm -f big.dl
# Room again: the next run removes what the registry still names.
mount -o remount,size=8m "$mnt"
"$VELMOR" -silent "$small" >memory.out
"$VELMOR" -silent -DBSupport full.typ "$small" >db.out
echo "next run: exit $?"
cmp -s memory.out db.out && echo "  the in-memory answer" || { echo "  another answer:"; cat db.out; }
[ "$(tables)" = "$before" ] && echo "  tables as before the run" || echo "  tables left:" $(tables)
rm -f run.out run.err memory.out db.out full.typ "$mnt"/full.db-journal
