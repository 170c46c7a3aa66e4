#!/usr/bin/env bash
# Times the search families (instances from bench/gen.py, seed 1, budget
# sizes) with bench/run.sh; pass VELMOR=... to time another binary and
# RUNS=... for the number of runs per family.
#   bench/search/run.sh [family ...]
set -eu
cd "$(dirname "$0")/../.."
families=("$@")
[ ${#families[@]} -gt 0 ] || families=(colouring queens hamiltonian vertex-cover subset)
exec bash bench/run.sh "${families[@]}"
