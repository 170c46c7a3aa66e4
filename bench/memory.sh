#!/usr/bin/env bash
# Peak resident size of build/velmor on one family at several sizes.
#   bench/memory.sh FAMILY SIZE [SIZE ...]
# Each instance is generated with bench/gen.py FAMILY --size SIZE into
# bench/out/ and run once under /usr/bin/time -v with the family's
# arguments of bench/run.sh; prints the wall and user time, the peak
# resident size and that size divided by the structural size of the ground
# program (the atom occurrences of its rules and constraints, from -stats;
# for int-choices the number of ground atoms).  Growth is linear when the
# last column stays put.
set -eu
cd "$(dirname "$0")/.."
velmor=${VELMOR:-build/velmor}
family=$1
shift
eval "$(sed -n '/^declare -A args=(/,/)$/p' bench/run.sh)"
mkdir -p bench/out
printf '%-12s %10s %9s %9s %10s %10s\n' family size wall_s user_s peak_MB B/struct
for size in "$@"; do
  inst=bench/out/$family-$size.dl
  [ -f "$inst" ] || bench/gen.py "$family" --size "$size" >"$inst"
  /usr/bin/time -v -o bench/out/memory.txt $velmor ${args[$family]} -stats "$inst" \
    >/dev/null 2>bench/out/memory.err
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' bench/out/memory.txt)
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' bench/out/memory.txt)
  user=$(awk -F': ' '/User time/ {print $2}' bench/out/memory.txt)
  atoms=$(awk -F': *' '/^Structural Size/ {print $2; exit}' bench/out/memory.err)
  printf '%-12s %10s %9s %9s %10d %10s\n' "$family" "$size" "$wall" "$user" $((peak / 1024)) \
    "$(awk -v p="$peak" -v a="${atoms:-0}" 'BEGIN{ if (a > 0) printf "%.0f", p * 1024 / a; else print "-" }')"
done
