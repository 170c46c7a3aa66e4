#!/usr/bin/env bash
# Installs from Debian's (or Ubuntu's) packages whatever the build and the
# tests need and is missing, and says for each group what it is for; does
# nothing when everything is present. apt's own progress is shown, so a
# fresh machine is seen working (the database servers alone take a minute).
#
#   scripts/setup.sh          everything: build, drivers, servers, tests
#   scripts/setup.sh build    only what building velmor needs
set -eu

# Each group: its purpose, then its packages. A package named NAME:CMD is
# taken as present when the command CMD exists (the PostgreSQL server is
# looked for as a program, so any installed version serves).
groups=(
  "build velmor (compiler, CMake, Ninja, Bison, Flex, the unixODBC headers)"
  "g++ cmake ninja-build bison flex unixodbc-dev"
  "database drivers for #import, #export and -DBSupport (SQLite, PostgreSQL, MariaDB) and SQLite's headers for the list-function extension"
  "odbcinst libsqliteodbc libsqlite3-dev odbc-postgresql odbc-mariadb"
  "test servers: private PostgreSQL and MariaDB servers for the database tests (scripts/dbservers.sh)"
  "postgresql:initdb mariadb-server"
  "unit tests and benchmarks (GoogleTest, Google Benchmark)"
  "libgtest-dev libbenchmark-dev"
  "sanitizer build and fuzzing of scripts/test.sh (clang with its runtime)"
  "clang libclang-rt-dev"
  "the format check of scripts/test.sh (scripts/format.sh)"
  "clang-format"
  "the static analysers of scripts/test.sh (scripts/analyse.sh)"
  "clang-tidy cppcheck"
  "the coverage report (scripts/coverage.sh)"
  "gcovr"
)
only=${1:-all}
case $only in
  all) last=${#groups[@]} ;;
  build) last=2 ;;
  *) echo "usage: scripts/setup.sh [build]" >&2; exit 2 ;;
esac

# The server binaries of every PostgreSQL version live in a folder of its
# own, off the PATH (Debian's layout).
present_command() {
  command -v "$1" >/dev/null 2>&1 || ls /usr/lib/postgresql/*/bin/"$1" >/dev/null 2>&1
}

missing=()
for ((i = 0; i < last; i += 2)); do
  want=()
  for p in ${groups[i + 1]}; do
    name=${p%%:*}
    if [ "$name" != "$p" ]; then
      present_command "${p#*:}" || want+=("$name")
    else
      dpkg -s "$name" >/dev/null 2>&1 || want+=("$name")
    fi
  done
  if [ ${#want[@]} -gt 0 ]; then
    echo "setup: to ${groups[i]}: ${want[*]}"
    missing+=("${want[@]}")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: every package is present"
  exit 0
fi
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
echo "setup: apt-get update"
$sudo apt-get update
echo "setup: apt-get install ${missing[*]}"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
