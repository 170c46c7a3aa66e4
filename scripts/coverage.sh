#!/usr/bin/env bash
# Line and branch coverage of the unit and end-to-end tests, per folder of
# src/ and in total. Builds into build-coverage/ (a Debug build with
# -DVELMOR_COVERAGE=ON, so build/ stays as it is), clears the counters of
# earlier runs, runs ctest's unit and e2e entries and reads the counters
# with gcovr (scripts/setup.sh installs it).
#
#   scripts/coverage.sh            without database servers: the server
#                                  entries are skipped, SQLite runs
#   scripts/coverage.sh --servers  against private servers
#                                  (scripts/dbservers.sh run)
#
# Branches on the paths of thrown exceptions and branches the compiler
# proves unreachable are not counted: they are the compiler's, not the
# program's. build-coverage/coverage.json holds the figures per file.
# The tests' own result does not stop the report; the exit code is
# ctest's. scripts/test.sh does not run this (the counters make every
# run slower).
set -eu
cd "$(dirname "$0")/.."
servers=0
case ${1:-} in
  "") ;;
  --servers) servers=1 ;;
  *) echo "usage: scripts/coverage.sh [--servers]" >&2; exit 2 ;;
esac
command -v gcovr >/dev/null || { echo "coverage: gcovr is missing (scripts/setup.sh installs it)" >&2; exit 1; }

out=build-coverage
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMOR_COVERAGE=ON \
  -DVELMOR_WERROR="${VELMOR_WERROR:-ON}" >/dev/null
cmake --build "$out"
find "$out" -name '*.gcda' -delete

tests=(ctest --test-dir "$out" -j"$(nproc)" -L 'unit|e2e' --output-on-failure)
status=0
if [ "$servers" = 1 ]; then
  scripts/dbservers.sh run -- env VELMOR_DB_REQUIRED=1 "${tests[@]}" || status=$?
else
  "${tests[@]}" || status=$?
fi

gcovr -r . --filter 'src/' --exclude-throw-branches --exclude-unreachable-branches \
  -j"$(nproc)" --json-summary "$out/coverage.json" "$out" >/dev/null
python3 - "$out/coverage.json" <<'EOF'
import collections
import json
import sys

# Per folder of src/ (a file right under src/ counts as its own folder).
sums = collections.defaultdict(lambda: [0, 0, 0, 0])
for f in json.load(open(sys.argv[1]))["files"]:
    parts = f["filename"].split("/")
    folder = "/".join(parts[:2]) if len(parts) > 2 else f["filename"]
    s = sums[folder]
    for i, key in enumerate(["line_covered", "line_total", "branch_covered", "branch_total"]):
        s[i] += f[key]
        sums["total"][i] += f[key]


def pct(a, b):
    return "%5.1f%%" % (100.0 * a / b) if b else "    - "


print("%-28s %15s %8s %15s %8s" % ("folder", "lines", "", "branches", ""))
for folder in sorted(sums, key=lambda k: (k == "total", k)):
    lc, lt, bc, bt = sums[folder]
    print("%-28s %7d/%-7d %s %7d/%-7d %s" % (folder, lc, lt, pct(lc, lt), bc, bt, pct(bc, bt)))
EOF
exit "$status"
