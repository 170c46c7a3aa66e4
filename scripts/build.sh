#!/usr/bin/env bash
# Configures and builds (release build) in build/:
#   scripts/build.sh        what running Velmor needs: build/velmor and the
#                           SQLite list functions (build/velmor_lists.so)
#   scripts/build.sh all    everything: also the unit tests and benchmarks,
#                           as scripts/test.sh builds
# Both configure alike, so "all" compiles only what the first left out.
# A compiler warning is an error (VELMOR_WERROR=OFF in the environment
# turns that off; changing it recompiles everything).
set -eu
cd "$(dirname "$0")/.."
case ${1:-} in
  "") target=program ;;
  all) target=all ;;
  *) echo "usage: scripts/build.sh [all]" >&2; exit 2 ;;
esac
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMOR_WERROR="${VELMOR_WERROR:-ON}" >/dev/null
cmake --build build --target "$target"
