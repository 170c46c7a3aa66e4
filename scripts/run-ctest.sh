#!/usr/bin/env bash
# Runs the ctest entries of a build folder as CI does (scripts/test.sh and
# scripts/test-hardened.sh):
#   run-ctest.sh BUILD [CTEST OPTIONS...]
# Every entry that is not labelled database holds a slot of the resource
# "processors" (CMakeLists.txt, velmor_check_test_labels), and the resource
# file written here has one slot per processor; ctest runs up to twice as
# many entries at once (at most four more than there are processors), so
# no more entries that compute run at once than there are processors, and
# the database entries, which mostly wait for the servers, take the
# processors that the others leave idle.
set -eu
[ $# -ge 1 ] || { echo "usage: scripts/run-ctest.sh BUILD [CTEST OPTIONS...]" >&2; exit 2; }
build=$1
shift
processors=$(nproc)
extra=$((processors < 4 ? processors : 4))
resources=$(cd "$build" && pwd)/ctest-resources.json
printf '{"version": {"major": 1, "minor": 0},\n "local": [{"processors": [{"id": "0", "slots": %d}]}]}\n' \
  "$processors" >"$resources"
exec ctest --test-dir "$build" --resource-spec-file "$resources" -j"$((processors + extra))" "$@"
