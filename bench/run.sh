#!/usr/bin/env bash
# Times whole runs of build/velmor on the benchmark families.
#   bench/run.sh [family ...]      (default: every family)
# Each instance is generated with bench/gen.py (seed 1, the budget's size)
# into bench/out/, run RUNS times (default 5); the median wall time and the
# largest peak resident size are printed.
set -eu
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
velmor=${VELMOR:-build/velmor}
mkdir -p bench/out
declare -A args=(
  [chain]="-silent" [closure-neg]="-silent" [facts]="-silent"
  [colouring]="-silent -n=1" [hamiltonian]="-silent -n=0" [queens]="-silent -n=0"
  [vertex-cover]="-silent -n=1" [qbf]="-silent -n=0" [subset]="-silent -n=0"
  [qbf-large]="-silent -n=0" [choices]="-silent -n=1" [int-choices]="-silent -n=1")
families=("$@")
[ ${#families[@]} -gt 0 ] || families=(chain closure-neg facts colouring hamiltonian queens vertex-cover qbf subset qbf-large choices int-choices)
printf '%-14s %10s %10s  %s\n' family median_s peak_MB command
for f in "${families[@]}"; do
  inst=bench/out/$f.dl
  [ -f "$inst" ] || bench/gen.py "$f" >"$inst"
  times=() peak=0
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o bench/out/time.txt timeout ${TIMEOUT:-120} $velmor ${args[$f]} "$inst" >/dev/null 2>bench/out/$f.err || true
    read -r t m <bench/out/time.txt
    times+=("$t")
    [ "$m" -gt "$peak" ] && peak=$m
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}')
  printf '%-14s %10s %10d  %s\n' "$f" "$median" $((peak / 1024)) "$velmor ${args[$f]} $inst"
done
