#!/usr/bin/env bash
# Installs what is missing, builds, and runs every unit and end-to-end test;
# then the hardened pass (sanitizer build and fuzz runs).
set -eu
cd "$(dirname "$0")/.."

# --- database servers --------------------------------------------------------
# The database tests run for real against PostgreSQL and MariaDB servers of
# their own: with_databases starts them on loopback (scripts/dbservers.sh),
# runs its command with their ODBC configuration, and stops them however the
# command ends. VELMOR_DB_REQUIRED turns a missing server into a failure
# instead of a skipped case.
with_databases() {
  scripts/dbservers.sh run -- env VELMOR_DB_REQUIRED=1 "$@"
}
# -------------------------------------------------------------------------------

scripts/setup.sh
scripts/build.sh
with_databases ctest --test-dir build --output-on-failure -j"$(nproc)"

# --- hardened pass: sanitizer build and fuzz targets (scripts/test-hardened.sh)
scripts/test-hardened.sh
