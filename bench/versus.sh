#!/usr/bin/env bash
# Side-by-side timing of two builds of velmor on the benchmark families.
#   bench/versus.sh BASE_VELMOR NEW_VELMOR [family ...]
# For each family the two binaries run alternately RUNS times each (default
# 5; RUNS_<family> overrides, e.g. RUNS_qbf_large=3), in one session.  Prints
# the median wall time and the median user time of each and the ratio of
# the user medians (base / new).  User time is quoted beside wall time
# because the machine is shared: wall time then measures the neighbours too.
set -eu
cd "$(dirname "$0")/.."
base=$1 new=$2
shift 2
declare -A args=(
  [chain]="-silent" [closure-neg]="-silent" [facts]="-silent"
  [colouring]="-silent -n=1" [hamiltonian]="-silent -n=0" [queens]="-silent -n=0"
  [vertex-cover]="-silent -n=1" [qbf]="-silent -n=0" [subset]="-silent -n=0"
  [qbf-large]="-silent -n=0" [choices]="-silent -n=1" [int-choices]="-silent -n=1")
families=("$@")
[ ${#families[@]} -gt 0 ] || families=(chain closure-neg facts colouring hamiltonian queens vertex-cover qbf subset qbf-large choices int-choices)
mkdir -p bench/out
median() { sort -n | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
printf '%-13s %9s %9s %9s %9s %7s\n' family base_wall new_wall base_user new_user ratio
for f in "${families[@]}"; do
  inst=bench/out/$f.dl
  [ -f "$inst" ] || bench/gen.py "$f" >"$inst"
  var=RUNS_${f//-/_}
  runs=${!var:-${RUNS:-5}}
  : >bench/out/base.t
  : >bench/out/new.t
  for _ in $(seq "$runs"); do
    /usr/bin/time -a -o bench/out/base.t -f '%e %U' $base ${args[$f]} "$inst" >/dev/null 2>&1 || true
    /usr/bin/time -a -o bench/out/new.t -f '%e %U' $new ${args[$f]} "$inst" >/dev/null 2>&1 || true
  done
  bw=$(cut -d' ' -f1 bench/out/base.t | median) nw=$(cut -d' ' -f1 bench/out/new.t | median)
  bu=$(cut -d' ' -f2 bench/out/base.t | median) nu=$(cut -d' ' -f2 bench/out/new.t | median)
  printf '%-13s %9s %9s %9s %9s %7s\n' "$f" "$bw" "$nw" "$bu" "$nu" \
    "$(awk -v a="$bu" -v b="$nu" 'BEGIN{ if (b > 0) printf "%.2f", a / b; else print "-" }')"
done
