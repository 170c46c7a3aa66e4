# README.md's sample data sources for PostgreSQL and MariaDB, with the
# ports of the test servers (scripts/dbservers.sh), connect through the
# drivers the system registered.
set -u
root=$(cd ../../../.. && pwd)
. ./readme_odbc.bash
config=${VELMOR_DB_CONFIG:-}
servers=${config%/odbc}
[ -n "$config" ] && [ -f "$servers/pg.port" ] && [ -f "$servers/maria.port" ] \
  || skip "no test servers (scripts/dbservers.sh run -- ctest ...)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
system_drivers "$tmp"
for backend in pg maria; do
  readme_section "mine_$backend" \
    | sed -e "s|^Port = .*|Port = $(cat "$servers/$backend.port")|" -e "s|^Database = .*|Database = velmor|" \
    >>"$tmp/odbc.ini"
  echo >>"$tmp/odbc.ini"
done
password=${VELMOR_DB_TEST_PASSWORD:-kruph}
for backend in pg maria; do
  printf '#import(mine_%s, "velmordb", "%s", "SELECT 1", one).\n' "$backend" "$password" >"$tmp/$backend.dl"
  echo "mine_$backend: $(ODBCSYSINI=$tmp ODBCINI=$tmp/odbc.ini "$VELMOR" -silent "$tmp/$backend.dl" 2>&1)"
done
