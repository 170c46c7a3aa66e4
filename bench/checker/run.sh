#!/usr/bin/env bash
# Times the head-cycle families of bench/checker/gen.py, and the 2QBF family
# of bench/gen.py, in every check mode.
#   bench/checker/run.sh            (VELMOR=path/to/velmor, RUNS=n)
# Prints per instance and mode the median wall time of RUNS runs, the
# checker's worst single check, worst inner search and largest inner search
# (from -stats++), and the number of answer sets.
set -eu
cd "$(dirname "$0")/../.."
runs=${RUNS:-3}
velmor=${VELMOR:-build/velmor}
out=bench/out/checker
mkdir -p "$out"
instances=("pairs 20000" "pairs 60000" "triples 10" "triples 14" "ring 2001" "ring 20001" "qbf 0")
printf '%-14s %4s %9s %12s %12s %9s %8s\n' instance mode median_s worst_mc_s worst_inner_s max_inner models
for inst in "${instances[@]}"; do
  set -- $inst
  file=$out/$1-$2.dl
  if [ ! -f "$file" ]; then
    # qbf: the 2QBF saturation family of bench/gen.py at its budget size
    if [ "$1" = qbf ]; then bench/gen.py qbf >"$file"; else bench/checker/gen.py "$1" "$2" >"$file"; fi
  fi
  for mode in 0 1 5 9; do
    times=()
    for _ in $(seq "$runs"); do
      /usr/bin/time -f '%e' -o "$out/time.txt" $velmor -silent -n=0 -filter=ok,r -OMm=$mode -stats++ "$file" \
        >"$out/models.txt" 2>"$out/stats.txt" || true
      times+=("$(cat "$out/time.txt")")
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}')
    mc=$(sed -n 's/^Worst single MC time *: \(.*\)s$/\1/p' "$out/stats.txt")
    inner=$(sed -n 's/^Worst single inner MC time: \(.*\)s$/\1/p' "$out/stats.txt")
    atoms=$(sed -n 's/^Max. atoms for inner MC *: //p' "$out/stats.txt")
    models=$(grep -c '^{' "$out/models.txt" || true)
    printf '%-14s %4s %9s %12s %12s %9s %8s\n' "$1-$2" "$mode" "$median" "$mc" "$inner" "$atoms" "$models"
  done
done
