#!/usr/bin/env bash
# The read-back figures of readback.sh on the three backends and at growing
# sizes, in one run: starts private PostgreSQL and MariaDB servers
# (scripts/dbservers.sh run, stopped however the run ends), measures every
# row of readback.sh on SQLite, PostgreSQL and MariaDB at 1,000,000 and
# 3,000,000 facts, and then sums up each backend's rows over the sizes: the
# peak at the largest size over the peak at the smallest (flat: at most
# 1.2) and the wall seconds per million facts at each size (linear: about
# equal).
#   bench/dbeval/readback_growth.sh [VELMOR]
# TEN=1 adds 10,000,000 facts (an hour or more on a shared machine);
# SIZES replaces the sizes; BACKENDS, ROWS, MODES and RUNS pass through to
# readback.sh. The lines of readback.sh are kept in $OUT (default
# readback_growth.txt in the current folder).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
velmor=$(realpath "${1:-$root/build/velmor}")
sizes=${SIZES:-1000000 3000000${TEN:+ 10000000}}
out=${OUT:-readback_growth.txt}
export BACKENDS=${BACKENDS:-sqlite pg maria}

"$root/scripts/dbservers.sh" run -- "$here/readback.sh" "$velmor" $sizes | tee "$out"

# backend facts run mode: wall_s peak_MB read written printed
echo
echo "backend run mode: peak_MB (largest/smallest size) | wall s per million facts, by size"
awk 'NR > 1 && NF >= 9 && $5 ~ /^[0-9.]+$/ {
       key = $1 " " $3 " " $4
       if (!(key in first)) { order[++n] = key; first[key] = $6 }
       last[key] = $6
       rate[key] = rate[key] sprintf(" %.1f", $5 / ($2 / 1000000))
     }
     END {
       for (i = 1; i <= n; ++i) {
         k = order[i]
         printf "%-22s %4d / %4d = %.2f |%s\n", k, last[k], first[k], last[k] / first[k], rate[k]
       }
     }' "$out"
