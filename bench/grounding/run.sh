#!/usr/bin/env bash
# Times whole runs of velmor on the grounding families: median wall time of
# RUNS runs (default 5) and the peak resident size of the last run.
#   bench/grounding/run.sh [VELMOR] [FAMILY ...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
velmor=${1:-$here/../../build/velmor}
shift || true
families=${*:-chain random samegen queens colouring}
runs=${RUNS:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for f in $families; do
  python3 "$here/gen.py" "$f" >"$tmp/$f.dl"
  case $f in
    queens|colouring) args="-silent -instantiate" ;;   # grounding only
    *) args="-silent" ;;
  esac
  times=()
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$tmp/t" "$velmor" $args "$tmp/$f.dl" >"$tmp/out"
    times+=("$(cut -d' ' -f1 "$tmp/t")")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  peak=$(( $(cut -d' ' -f2 "$tmp/t") / 1024 ))
  printf '%-10s %-22s median %6ss  peak %5s MB\n' "$f" "$args" "$median" "$peak"
done
