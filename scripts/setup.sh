#!/usr/bin/env bash
# Installs from Debian's packages whatever the build and the tests need and is
# missing; does nothing when everything is present.
set -eu
pkgs=(g++ cmake ninja-build bison flex unixodbc-dev odbcinst libsqliteodbc libsqlite3-dev
      odbc-postgresql postgresql-15 mariadb-server odbc-mariadb
      libgtest-dev libbenchmark-dev clang libclang-rt-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
