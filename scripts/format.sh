#!/usr/bin/env bash
# The one format of the C and C++ sources under src/, tests/ and bench/,
# as .clang-format sets it.
#   scripts/format.sh          rewrites every file in place
#   scripts/format.sh --check  changes nothing; lists each file that differs
#                              and fails when one does (CI runs this)
set -eu
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'src/*.c' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
case ${1:-} in
  "") clang-format -i "${files[@]}" ;;
  --check)
    # one clang-format a file, on every processor; each names its file
    # when it differs
    check_one() {
      clang-format --dry-run --Werror "$1" >/dev/null 2>&1 || { echo "not in the project's format: $1"; return 1; }
    }
    export -f check_one
    printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -I{} bash -c 'check_one "$1"' _ {} ||
      { echo "run scripts/format.sh to format them"; exit 1; }
    ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
