#!/usr/bin/env bash
# Times a reachability query with and without magic sets.
#   bench/magic/run.sh            (VELMOR=path/to/velmor, RUNS=n)
# Every instance of bench/magic/gen.py is run with -brave, plain, -DMS and
# -ODMS; prints the median wall time of RUNS runs, the peak resident size
# and the number of answers (which must be the same in the three modes).
set -eu
cd "$(dirname "$0")/../.."
runs=${RUNS:-3}
velmor=${VELMOR:-build/velmor}
out=bench/out/magic
mkdir -p "$out"
instances=("reach 40 150 450" "reach 200 60 180" "chain 1500")
printf '%-20s %6s %9s %8s %8s\n' instance mode median_s peak_MB answers
for inst in "${instances[@]}"; do
  name=$(echo "$inst" | tr ' ' '-')
  file=$out/$name.dl
  [ -f "$file" ] || bench/magic/gen.py $inst >"$file"
  for mode in plain -DMS -ODMS; do
    opt=""; [ "$mode" = plain ] || opt=$mode
    times=() peak=0
    for _ in $(seq "$runs"); do
      /usr/bin/time -f '%e %M' -o "$out/time.txt" timeout ${TIMEOUT:-300} $velmor -silent -brave $opt "$file" \
        >"$out/answers.txt" 2>"$out/err.txt" || true
      read -r t m <"$out/time.txt"
      times+=("$t")
      [ "$m" -gt "$peak" ] && peak=$m
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}')
    printf '%-20s %6s %9s %8d %8s\n' "$name" "$mode" "$median" $((peak / 1024)) "$(wc -l <"$out/answers.txt")"
  done
done
