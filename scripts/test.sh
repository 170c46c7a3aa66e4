#!/usr/bin/env bash
# Installs what is missing, checks the format, builds, and runs every unit
# and end-to-end test and the static analysers; then the hardened pass
# (sanitizer build and fuzz runs). Each step prints the seconds it took.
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

# Both builds (release and hardened) fail on a compiler warning; build/ is
# configured as scripts/build.sh configures it, so what the README's first
# command built is not compiled again.
export VELMOR_WERROR=ON

# The processor seconds of this script's children that have ended (user and
# system, from /proc): the work started in the background (the hardened
# build, the analysers) counts in the step during which it ends. The
# database servers detach, so their own work is not counted.
children_cpu() {
  awk -v hz="$(getconf CLK_TCK)" '{ printf "%d", ($16 + $17) / hz }' "/proc/$$/stat"
}
started=$SECONDS
step() {  # name command...: runs the command and says how long it took
  local name=$1 t=$SECONDS c
  c=$(children_cpu)
  shift
  "$@"
  echo "== $name: $((SECONDS - t)) s, $(($(children_cpu) - c)) processor s (total $((SECONDS - started)) s)"
}

step setup scripts/setup.sh
step format scripts/format.sh --check
step build scripts/build.sh all

# The hardened pass's builds (sanitizer build, fuzz targets) run at a low
# priority while the normal tests run: those mostly wait for the database
# servers, so the compiler takes the idle processors. Its output goes to a
# log that is shown when the build fails.
mkdir -p build-sanitize
hardened_log=build-sanitize/hardened-build.log
nice -n 10 scripts/test-hardened.sh --build-only >"$hardened_log" 2>&1 &
hardened_build=$!
# The static analysers (scripts/analyse.sh: clang-tidy and cppcheck over the
# compile database the build wrote) take the idle processors the same way,
# after the hardened build, which the hardened tests wait for: what is
# left of them runs on beside the hardened tests, before the fuzzing. Their
# findings go to a log shown at the end.
# On fewer than four processors the whole of clang-tidy (about 520 processor
# seconds) does not fit CI's time beside the rest: it then takes the sources
# that the commits of the last four hours changed, or that include a header
# they changed. A submission's commits are younger than that (a session is
# shorter), and the commits before them passed this script.
analysis_log=build/analysis.log
analyse_since=()
if [ "$(nproc)" -lt 4 ]; then
  base=$(git rev-list -1 --first-parent --before="@$(($(git log -1 --format=%ct) - 4 * 3600))" HEAD 2>/dev/null || true)
  [ -n "$base" ] && analyse_since=(--since "$base")
fi
nice -n 15 scripts/analyse.sh "${analyse_since[@]}" >"$analysis_log" 2>&1 &
analysis=$!
trap 'kill "$hardened_build" "$analysis" 2>/dev/null || true' EXIT

# (scripts/run-ctest.sh: the database entries, which mostly wait for the
# servers, run beside as many others as there are processors)
step tests with_databases scripts/run-ctest.sh build --output-on-failure

wait_hardened_build() {
  wait "$hardened_build" || { tail -n 80 "$hardened_log"; echo "the hardened build failed (see $hardened_log)"; return 1; }
}
step "hardened build (rest)" wait_hardened_build

# --- hardened pass: the sanitizer build's tests (scripts/test-hardened.sh)
# with servers of its own too: its database cases run each on one backend,
# PostgreSQL and MariaDB among them (tests/e2e/cases/dbeval/cases.cmake)
step "hardened tests" with_databases scripts/test-hardened.sh --tests-only

wait_analysis() {
  wait "$analysis" || { cat "$analysis_log"; echo "the static analysers report findings (see $analysis_log)"; return 1; }
  grep '^analyse:' "$analysis_log"
}
step "static analysis (rest)" wait_analysis

# the fuzz targets run for a fixed time: on processors of their own
step fuzzing scripts/test-hardened.sh --fuzz-only
