# Sourced by the full-disk cases (SQLite only; others are skipped): the data
# source "full", beside the case's own, names a database on a file system of
# 600 KB, a tmpfs mount at $mnt (mounting needs root: without it the case is
# skipped), and holds one user table, notes. The mount goes at exit.
grep -q "case.db" "$ODBCINI" || { echo "SQLite only" >&2; exit 77; }
mnt=$(mktemp -d "$PWD/mnt.XXXXXX")
mount -t tmpfs -o size=600k tmpfs "$mnt" 2>/dev/null || { rmdir "$mnt"; echo "no tmpfs mount here" >&2; exit 77; }
trap 'umount "$mnt"; rmdir "$mnt"; rm -rf full.odbc' EXIT
mkdir -p full.odbc
cp "$ODBCSYSINI/odbcinst.ini" full.odbc/
{ cat "$ODBCINI"; printf '[full]\nDriver = VelmorCaseSQLite\nDatabase = %s\n' "$mnt/full.db"; } >full.odbc/odbc.ini
export ODBCSYSINI=$PWD/full.odbc ODBCINI=$PWD/full.odbc/odbc.ini
printf 'CREATE TABLE notes (a1 INTEGER)\n' >stmts.sql
"$DBTOOL" full "$DB_USER" "$DB_PASSWORD" stmts.sql >/dev/null
rm -f stmts.sql
