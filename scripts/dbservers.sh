#!/usr/bin/env bash
# Database servers and ODBC configuration for the tests and for trying the
# database directives by hand. Installs nothing (scripts/setup.sh does).
#
#   dbservers.sh run [DIR] -- COMMAND...   start both servers, run COMMAND with
#                                          the configuration, stop the servers
#                                          however COMMAND ends (without DIR:
#                                          a fresh folder in memory where
#                                          there is room, see private_root)
#   dbservers.sh start DIR                 start both servers, write DIR/odbc
#   dbservers.sh stop DIR                  stop the servers started in DIR
#   dbservers.sh embedded DIR              write DIR/odbc with SQLite data
#                                          sources only (no server)
#
# The servers listen on 127.0.0.1 at free private ports, keep their data in
# DIR/pg and DIR/maria, and are stopped by the process ids they wrote, after
# checking that the process is the one serving DIR. The configuration folder
# DIR/odbc holds odbcinst.ini (absolute driver paths) and odbc.ini with the
# data sources:
#   velmor_sqlite   SQLite file DIR/velmor.db
#   velmor_pg       PostgreSQL database velmor        (servers only)
#   velmor_maria    MariaDB database velmor           (servers only)
#   dbsupport       the default working database: velmor_pg's database with
#                   servers, a SQLite file DIR/dbsupport.db without
# Use it with: export ODBCSYSINI=DIR/odbc ODBCINI=DIR/odbc/odbc.ini
# Every working database gets the list functions of src/dbeval/workdb/lists: the
# servers' database velmor runs their SQL files, and the SQLite data sources
# load the extension built from sqlite_lists.c into DIR/velmor_lists.so.
# Both servers know the user velmordb with the password of the build setting
# VELMOR_DEFAULT_DB_PASSWORD (environment VELMOR_DB_TEST_PASSWORD, default
# the build's default); the password is never printed. The user may create
# databases named velmor_... (test cases that need a database of their own).
# The servers' data lasts no longer than they run, so they never wait for
# the disk: they write without syncing (a crash of the machine may lose
# what they hold, which a test server can afford).
set -eu

db_user=velmordb
db_password=${VELMOR_DB_TEST_PASSWORD:-kruph}
db_name=velmor

sql_dir=$(cd "$(dirname "$0")/../src/dbeval/workdb/lists" && pwd -P)

# The settings that keep the servers off the disk's sync (see above; and
# private_root). MariaDB keeps every table in one file (no file made and
# synced per table) and does not sync a table's definition file.
pg_unsynced="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
maria_unsynced="--innodb-file-per-table=0 --sync-frm=0 --innodb-flush-method=nosync --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --sync-binlog=0"

die() { echo "dbservers: $*" >&2; exit 1; }

driver_path() {  # the first existing library of the given names
  local name d
  for name in "$@"; do
    for d in /usr/lib/x86_64-linux-gnu/odbc /usr/lib/aarch64-linux-gnu/odbc /usr/lib/odbc /usr/lib64 /usr/local/lib; do
      [ -f "$d/$name" ] && { echo "$d/$name"; return 0; }
    done
  done
  return 1
}

free_port() {  # a port on 127.0.0.1 that nothing listens on
  local p tries=0
  while [ $tries -lt 200 ]; do
    p=$(( 20000 + (RANDOM * 32768 + RANDOM) % 30000 ))
    if ! (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null; then echo $p; return 0; fi
    tries=$((tries + 1))
  done
  die "no free port found"
}

# Stops the process whose id is in FILE when its command line names DIR.
stop_pid() {
  local file=$1 dir=$2 pid i
  [ -f "$file" ] || return 0
  pid=$(head -n1 "$file" | tr -dc '0-9')
  [ -n "$pid" ] || return 0
  if [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "$dir"; then
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 1 100); do
      [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "$dir" || break
      sleep 0.1
    done
  fi
  rm -f "$file"
}

# The line that makes a SQLite data source load the list functions; empty
# (with a warning) when the extension cannot be built.
sqlite_lists_line() {
  local dir=$1 cc=${CC:-cc}
  if [ ! -f "$dir/velmor_lists.so" ] || [ "$sql_dir/sqlite_lists.c" -nt "$dir/velmor_lists.so" ]; then
    "$cc" -shared -fPIC -O2 -o "$dir/velmor_lists.so" "$sql_dir/sqlite_lists.c" 2>"$dir/velmor_lists.log" || {
      echo "dbservers: the SQLite list functions were not built (see $dir/velmor_lists.log)" >&2
      rm -f "$dir/velmor_lists.so"
      return 0
    }
  fi
  echo "LoadExt = $dir/velmor_lists.so"
}

write_sqlite_config() {
  local dir=$1 sqlite
  sqlite=$(driver_path libsqlite3odbc.so) || die "the SQLite ODBC driver is not installed (scripts/setup.sh)"
  mkdir -p "$dir/odbc"
  sqlite_lists=$(sqlite_lists_line "$dir")
  cat >"$dir/odbc/odbcinst.ini" <<EOF
[VelmorSQLite]
Driver = $sqlite

EOF
  cat >"$dir/odbc/odbc.ini" <<EOF
[velmor_sqlite]
Driver = VelmorSQLite
Database = $dir/velmor.db
$sqlite_lists

EOF
}

start_postgres() {
  local dir=$1 bin port
  # Debian keeps each server version's programs in a folder of its own, off
  # the PATH; the newest installed one serves. Elsewhere they are on the PATH.
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
  [ -x "$bin/initdb" ] || bin=$(dirname "$(command -v initdb 2>/dev/null || echo /none/initdb)")
  [ -x "$bin/initdb" ] || die "PostgreSQL is not installed (scripts/setup.sh)"
  rm -rf "$dir/pg" && mkdir -p "$dir/pg/sock"
  chown -R postgres:postgres "$dir/pg"
  local pwfile="$dir/pg/pw"
  (umask 077; printf '%s\n' "$db_password" >"$pwfile")
  chown postgres "$pwfile"
  runuser -u postgres -- "$bin/initdb" -D "$dir/pg/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/pg/initdb.log" 2>&1 || { cat "$dir/pg/initdb.log" >&2; die "initdb failed"; }
  # A free port can be taken by another server starting at the same time
  # before this one binds it: then another port is tried.
  local tries
  for tries in 1 2 3 4 5; do
    port=$(free_port)
    rm -f "$dir/pg/server.log"
    runuser -u postgres -- "$bin/pg_ctl" -D "$dir/pg/data" -l "$dir/pg/server.log" -w \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir/pg/sock $pg_unsynced" start >/dev/null 2>&1 \
      && break
    if [ "$tries" = 5 ] || ! grep -q "Address already in use" "$dir/pg/server.log" 2>/dev/null; then
      cat "$dir/pg/server.log" >&2
      die "PostgreSQL did not start"
    fi
  done
  head -n1 "$dir/pg/data/postmaster.pid" >"$dir/pg.pid"
  # The password goes in through a psql variable read from a file, so it
  # appears on no command line.
  runuser -u postgres -- psql -q -v ON_ERROR_STOP=1 -h "$dir/pg/sock" -p "$port" -U postgres -d postgres \
    >/dev/null <<EOF
\\set pw \`cat $pwfile\`
CREATE ROLE $db_user LOGIN CREATEDB PASSWORD :'pw';
CREATE DATABASE $db_name OWNER $db_user;
EOF
  rm -f "$pwfile"
  { echo "SET ROLE $db_user;"; cat "$sql_dir/lists_postgres.sql"; } \
    | runuser -u postgres -- psql -q -v ON_ERROR_STOP=1 -h "$dir/pg/sock" -p "$port" -U postgres -d "$db_name" >/dev/null \
    || die "the list functions were not loaded into PostgreSQL"
  echo "$port" >"$dir/pg.port"
}

start_mariadb() {
  local dir=$1 port i
  command -v mariadbd >/dev/null || [ -x /usr/sbin/mariadbd ] || die "MariaDB is not installed (scripts/setup.sh)"
  local server=/usr/sbin/mariadbd
  command -v mariadbd >/dev/null && server=$(command -v mariadbd)
  # Under a heavy load the bootstrap now and then fails on its own; it is
  # tried again from a wiped folder (an existing one keeps old grants).
  local tries
  for tries in 1 2 3; do
    rm -rf "$dir/maria" && mkdir -p "$dir/maria"
    mariadb-install-db --no-defaults --datadir="$dir/maria/data" --user=root --auth-root-authentication-method=socket \
      --skip-test-db $maria_unsynced >"$dir/maria/install.log" 2>&1 && break
    [ "$tries" = 3 ] && { cat "$dir/maria/install.log" >&2; die "mariadb-install-db failed"; }
    sleep 1
  done
  # The server's temporary files (a large sort or DISTINCT spills there)
  # stay in its own folder: one in the shared /tmp was seen removed under a
  # running statement, which then failed.
  mkdir -p "$dir/maria/tmp"
  # A free port can be taken by another server starting at the same time
  # before this one binds it: the server then ends, and another port is
  # tried.
  local server_pid
  for tries in 1 2 3 4 5; do
    port=$(free_port)
    rm -f "$dir/maria/server.log"
    "$server" --no-defaults --user=root --datadir="$dir/maria/data" --socket="$dir/maria/sock" --port="$port" \
      --tmpdir="$dir/maria/tmp" --bind-address=127.0.0.1 --pid-file="$dir/maria.pid" --log-error="$dir/maria/server.log" --skip-name-resolve \
      --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci $maria_unsynced >/dev/null 2>&1 &
    server_pid=$!
    for i in $(seq 1 300); do
      mariadb-admin --no-defaults --socket="$dir/maria/sock" -u root ping >/dev/null 2>&1 && break 2
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    grep -q "Address already in use" "$dir/maria/server.log" 2>/dev/null || break
  done
  mariadb-admin --no-defaults --socket="$dir/maria/sock" -u root ping >/dev/null 2>&1 \
    || { cat "$dir/maria/server.log" >&2; die "MariaDB did not start"; }
  local quoted=${db_password//\\/\\\\}
  quoted=${quoted//\'/\'\'}
  mariadb --no-defaults --socket="$dir/maria/sock" -u root <<EOF
CREATE DATABASE $db_name CHARACTER SET utf8mb4;
CREATE USER '$db_user'@'127.0.0.1' IDENTIFIED BY '$quoted';
CREATE USER '$db_user'@'localhost' IDENTIFIED BY '$quoted';
GRANT ALL ON $db_name.* TO '$db_user'@'127.0.0.1';
GRANT ALL ON $db_name.* TO '$db_user'@'localhost';
GRANT ALL ON \`${db_name}\\_%\`.* TO '$db_user'@'127.0.0.1';
GRANT ALL ON \`${db_name}\\_%\`.* TO '$db_user'@'localhost';
EOF
  mariadb --no-defaults --socket="$dir/maria/sock" -u root "$db_name" <"$sql_dir/lists_mariadb.sql" \
    || die "the list functions were not loaded into MariaDB"
  echo "$port" >"$dir/maria.port"
}

write_server_config() {
  local dir=$1 pg maria
  pg=$(driver_path psqlodbca.so) || die "psqlODBC is not installed (scripts/setup.sh)"
  maria=$(driver_path libmaodbc.so) || die "the MariaDB ODBC driver is not installed (scripts/setup.sh)"
  cat >>"$dir/odbc/odbcinst.ini" <<EOF
[VelmorPostgreSQL]
Driver = $pg

[VelmorMariaDB]
Driver = $maria

EOF
  cat >>"$dir/odbc/odbc.ini" <<EOF
[velmor_pg]
Driver = VelmorPostgreSQL
Servername = 127.0.0.1
Port = $(cat "$dir/pg.port")
Database = $db_name

[dbsupport]
Driver = VelmorPostgreSQL
Servername = 127.0.0.1
Port = $(cat "$dir/pg.port")
Database = $db_name

[velmor_maria]
Driver = VelmorMariaDB
Server = 127.0.0.1
Port = $(cat "$dir/maria.port")
Database = $db_name

EOF
}

stop_all() {
  local dir=$1
  stop_pid "$dir/maria.pid" "$dir/maria/data"
  stop_pid "$dir/pg.pid" "$dir/pg/data"
}

start_all() {
  local dir=$1
  mkdir -p "$dir"
  chmod 755 "$dir"
  stop_all "$dir"
  write_sqlite_config "$dir"
  start_postgres "$dir"
  start_mariadb "$dir"
  write_server_config "$dir"
}

absolute() { mkdir -p "$1" && (cd "$1" && pwd -P); }

# Where run makes its folder: in memory (/dev/shm) where that is a tmpfs
# with room, else /tmp. MariaDB waits for the disk at every CREATE and
# DROP (its log of table changes is synced whatever the settings above
# say), and the database tests make and drop thousands of tables: on a
# loaded disk each took about 90 ms, and a test of many tables ran past
# its time limit; in memory each takes about 1 ms.
private_root() {
  local free
  if [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ]; then
    free=$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')
    if [ "${free:-0}" -ge $((4 * 1024 * 1024)) ]; then echo /dev/shm; return; fi
  fi
  echo /tmp
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  start)
    [ $# -ge 1 ] || die "usage: dbservers.sh start DIR"
    dir=$(absolute "$1")
    start_all "$dir" || { stop_all "$dir"; exit 1; }
    echo "export ODBCSYSINI=$dir/odbc ODBCINI=$dir/odbc/odbc.ini VELMOR_DB_CONFIG=$dir/odbc"
    ;;
  stop)
    [ $# -ge 1 ] || die "usage: dbservers.sh stop DIR"
    stop_all "$(absolute "$1")"
    ;;
  embedded)
    [ $# -ge 1 ] || die "usage: dbservers.sh embedded DIR"
    dir=$(absolute "$1")
    write_sqlite_config "$dir"
    cat >>"$dir/odbc/odbc.ini" <<EOF
[dbsupport]
Driver = VelmorSQLite
Database = $dir/dbsupport.db
$sqlite_lists

EOF
    echo "export ODBCSYSINI=$dir/odbc ODBCINI=$dir/odbc/odbc.ini"
    ;;
  run)
    dir=""
    if [ $# -gt 0 ] && [ "$1" != "--" ]; then dir=$1; shift; fi
    [ $# -gt 0 ] && [ "$1" = "--" ] && shift
    [ $# -gt 0 ] || die "usage: dbservers.sh run [DIR] -- COMMAND..."
    if [ -z "$dir" ]; then
      dir=$(mktemp -d "$(private_root)/velmor-db.XXXXXX")
      remove=1
    else
      dir=$(absolute "$dir")
      remove=0
    fi
    trap 'stop_all "$dir"; [ "$remove" = 1 ] && rm -rf "$dir"' EXIT
    trap 'exit 130' INT TERM
    start_all "$dir"
    export ODBCSYSINI="$dir/odbc" ODBCINI="$dir/odbc/odbc.ini" VELMOR_DB_CONFIG="$dir/odbc"
    status=0
    "$@" || status=$?
    exit $status
    ;;
  *)
    sed -n '2,/^set -eu/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
