#!/usr/bin/env bash
# The hardened pass of the tests, run by scripts/test.sh after the normal one:
#  1. a second build, with clang, the invariant checks (core/check.h), the
#     address and undefined-behaviour sanitizers and libFuzzer's
#     instrumentation (build-sanitize/), runs every unit and end-to-end test
#     again (the differential tests on fewer seeds of the commit's, other
#     than the normal build's, and each database case on one backend and
#     mode: see velmor_seed_parts and tests/e2e/cases/dbeval/cases.cmake;
#     scripts/test.sh runs it with the database servers);
#     any sanitizer report or broken invariant fails the run;
#  2. every fuzz target of that build (the rule-language, hypotheses/observations,
#     planning, SQL and directives-file readers) runs for a fixed time
#     (VELMOR_FUZZ_SECONDS, default 45) from its seed inputs and the saved
#     regression inputs; the targets run side by side, so the pass takes
#     that time once however many targets there are; a crash or a sanitizer
#     report of any target fails the run, and the input is left in
#     fuzz-findings/<target>-*.
#   test-hardened.sh [--build-only | --run-only | --tests-only | --fuzz-only]
# --build-only builds the sanitizer build and the fuzz targets and runs
# nothing; --run-only runs on what an earlier --build-only built (so that
# scripts/test.sh can build them while the normal tests run); --tests-only
# and --fuzz-only run the one part of it (so that scripts/test.sh can let
# the static analysers finish beside the tests, before the fuzzing).
# Needs clang with libFuzzer (scripts/setup.sh installs it). VELMOR_WERROR=ON
# (as scripts/test.sh sets it) makes a warning of the build an error.
set -eu
cd "$(dirname "$0")/.."
build=build-sanitize
step=${1:-}

case $step in
  "" | --build-only | --run-only | --tests-only | --fuzz-only) ;;
  *) echo "usage: scripts/test-hardened.sh [--build-only | --run-only | --tests-only | --fuzz-only]" >&2; exit 2 ;;
esac

if [ -z "$step" ] || [ "$step" = --build-only ]; then
  # one clang build with the sanitizers and the fuzzing instrumentation
  # serves the tests and the fuzz targets; its debugging information is the
  # line tables alone, all a sanitizer report's stack needs (a fifth less
  # compiling than full -g)
  if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"   # made by another compiler
  fi
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DVELMOR_SANITIZE=ON -DVELMOR_FUZZ=ON -DVELMOR_CHECKS=ON \
    -DVELMOR_WERROR="${VELMOR_WERROR:-OFF}" >/dev/null
  cmake --build "$build"
fi
[ "$step" = --build-only ] && exit 0

# leaks are not findings: a run stopped by a user error leaves its state half built
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ "$step" != --fuzz-only ]; then
  scripts/run-ctest.sh "$build" --output-on-failure
fi
[ "$step" = --tests-only ] && exit 0

seconds=${VELMOR_FUZZ_SECONDS:-45}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p fuzz-findings

targets="fuzz_reader fuzz_diag fuzz_plan fuzz_sql fuzz_typ"

# The seed inputs of each target: its corpus, the end-to-end inputs of its
# kind, and the inputs that once failed it.
seeds() {
  case $1 in
    fuzz_reader) ls tests/fuzz/corpus/* tests/fuzz/regressions/*.dl ;;
    fuzz_diag) ls tests/fuzz/corpus_diag/* ;;
    fuzz_plan) ls tests/e2e/cases/planning/*.plan ;;
    fuzz_sql) ls tests/e2e/cases/sql/*.sql ;;
    fuzz_typ) find tests/e2e/cases examples -name '*.typ' ;;
  esac
  [ -d "tests/fuzz/regressions/$1" ] && ls "tests/fuzz/regressions/$1"/* || true
}

# Copies a seed into a corpus; the directives files of the database cases
# get their data source placeholders filled, so that they read as written.
seed() {  # target file corpus
  if [ "$1" = fuzz_typ ]; then
    sed -e 's|@DIALECT@|POSTGRES|g' -e 's|@[A-Z]*@|x|g' "$2" >"$3/$(basename "$2")"
  else
    cp "$2" "$3/"
  fi
}

# One target from its seeds, its messages in its own log.
fuzz() {  # target
  local target=$1 corpus=$work/$1
  mkdir -p "$corpus"
  seeds "$target" | while read -r file; do seed "$target" "$file" "$corpus"; done
  # fork mode: the program state that every input leaves behind (its exits
  # free nothing) dies with each child process instead of adding up into an
  # out-of-memory report of no single input; crashes still end the run
  "$build/fuzz/$target" -fork=1 -ignore_ooms=1 -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -artifact_prefix="fuzz-findings/$target-" -print_final_stats=1 \
    "$corpus" 2>"$build/fuzz/$target.log"
}

pids=()
for target in $targets; do
  echo "fuzzing $target for ${seconds}s"
  fuzz "$target" &
  pids+=($!)
done
failed=0
index=0
for target in $targets; do
  log=$build/fuzz/$target.log
  if wait "${pids[$index]}"; then
    echo "$target: $(grep -E "^#[0-9]+: +cov:" "$log" | tail -n 1 || true)"
  else
    tail -n 60 "$log"
    echo "fuzz target $target found a failing input (see fuzz-findings/)"
    failed=1
  fi
  index=$((index + 1))
done
exit "$failed"
