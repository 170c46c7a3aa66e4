#!/usr/bin/env bash
# Runs the differential test (dbdiff.py) on one backend in one fixpoint
# mode, on a database of its own:
#   run_dbdiff.sh VELMOR DBTOOL SQLITE_DRIVER BACKEND MODE [dbdiff.py options]
# BACKEND: sqlite, pg or maria (the servers of scripts/dbservers.sh through
# VELMOR_DB_CONFIG; without them the run is skipped, exit 77, unless
# VELMOR_DB_REQUIRED=1). MODE: semi or naive. The options after MODE are
# dbdiff.py's (--seed, --seed-from, --count, --without, --program,
# --reduce, --keep).
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../e2e/cases/dbeval/dbcase_env.sh"
velmor=$(realpath "$1") dbtool=$(realpath "$2") sqlite=$3 backend=$4 mode=$5
shift 5
case $mode in semi|naive) ;; *) echo "unknown mode $mode"; exit 2 ;; esac
dbcase_backend "$backend" || { echo "unknown backend $backend"; exit 2; }
if ! dbcase_have_server; then
  if [ "${VELMOR_DB_REQUIRED:-0}" = 1 ]; then echo "no $backend server configured"; exit 1; fi
  echo "skipped: no $backend server (scripts/dbservers.sh run -- ctest ...)"
  exit 77
fi
password=${VELMOR_DB_TEST_PASSWORD:-kruph}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# One database per run: the seed range names it, so parallel runs of other
# ranges, backends or modes never share one.
seed=0
for ((i = 1; i <= $#; i++)); do [ "${!i}" = --seed ] && { j=$((i + 1)); seed=${!j}; }; done
# (the data source velmor_case2 names a second database, ..._2, which
# dbdiff.py makes and drops: the USE directives read tables of it)
dbcase_config "$tmp" "$sqlite" "velmor_dd_${mode}_${seed}_$$"
command="$here/run_dbdiff.sh $velmor $dbtool $sqlite $backend $mode"
[ -n "$server" ] && command="scripts/dbservers.sh run -- env VELMOR_DB_REQUIRED=1 $command"
export DBDIFF_COMMAND=$command DBDIFF_VELMOR=$velmor DBDIFF_DBTOOL=$dbtool DBDIFF_BACKEND=$backend DBDIFF_MODE=$mode \
  DBDIFF_USER=$user DBDIFF_DIALECT=$dialect DBDIFF_LIST=$list DBDIFF_SERVER=$server \
  DBDIFF_DATABASE=$dbcase_database DBDIFF_SQLITE_FILE=$tmp/case.db DBDIFF_DATABASE2=${dbcase_database}_2 \
  DBDIFF_SQLITE_FILE2=$tmp/case2.db DBDIFF_TMP=$tmp
python3 "$here/dbdiff.py" "$@"
