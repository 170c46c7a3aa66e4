#!/usr/bin/env bash
# The hardened pass of the tests, run by scripts/test.sh after the normal one:
#  1. a second build with the address and undefined-behaviour sanitizers
#     (build-sanitize/) runs every unit and end-to-end test again; any
#     sanitizer report fails the run;
#  2. every fuzz target runs for a fixed time (VELMOR_FUZZ_SECONDS, default
#     60) from its corpus and the saved regression inputs; a crash or a
#     sanitizer report fails the run, and the input is left in fuzz-findings/.
# Needs clang with libFuzzer (scripts/setup.sh installs it).
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
build=build-sanitize

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_SANITIZE=ON >/dev/null
cmake --build "$build"
# leaks are not findings: user errors end the run with exit() on purpose
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$jobs"

seconds=${VELMOR_FUZZ_SECONDS:-60}
tests/fuzz/build.sh "$build" >/dev/null
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp tests/fuzz/corpus/* "$corpus"/
cp tests/fuzz/regressions/*.dl "$corpus"/
mkdir -p fuzz-findings
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  echo "fuzzing $(basename "$target") for ${seconds}s"
  # fork mode: the program state that every input leaves behind (its exits
  # free nothing) dies with each child process instead of adding up into an
  # out-of-memory report of no single input; crashes still end the run
  "$target" -fork=1 -ignore_ooms=1 -max_len=4096 -timeout=10 -rss_limit_mb=2048 -max_total_time="$seconds" \
    -artifact_prefix=fuzz-findings/ -print_final_stats=1 "$corpus" 2>"$build/fuzz/$(basename "$target").log" || {
    tail -n 60 "$build/fuzz/$(basename "$target").log"
    echo "fuzz target $(basename "$target") found a failing input (see fuzz-findings/)"
    exit 1
  }
  grep -E "stat::number_of_executed_units" "$build/fuzz/$(basename "$target").log" || true
done
