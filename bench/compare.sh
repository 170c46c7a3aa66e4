#!/usr/bin/env bash
# Output-equality check between two builds of velmor.
#   bench/compare.sh BASE_VELMOR [NEW_VELMOR]     (NEW defaults to build/velmor)
# Runs both binaries
#  - on every benchmark family (bench/gen.py, the arguments of bench/run.sh),
#    comparing standard output and exit code, and with -stats the search-tree
#    lines (choice points, recursion depth, answer sets printed);
#  - on every end-to-end case (tests/e2e/cases), comparing standard output,
#    standard error and exit code.
# FAMILIES="a b" limits the families (qbf-large and int-choices, the long
# and the large one, run only when named), CASES=0 skips the end-to-end cases,
# CASE_OUTPUT_KB (default 65536) bounds what a case may print.
# Prints one line per difference and exits 1 when any was found.
set -u
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# both copies are named velmor: the usage text names the program
mkdir -p "$tmp/base-bin" "$tmp/new-bin"
cp "$1" "$tmp/base-bin/velmor"
cp "${2:-build/velmor}" "$tmp/new-bin/velmor"
base=$tmp/base-bin/velmor
new=$tmp/new-bin/velmor
mkdir -p bench/out
fail=0
declare -A args=(
  [chain]="" [closure-neg]="" [facts]=""
  [colouring]="-n=1" [hamiltonian]="-n=0" [queens]="-n=0"
  [vertex-cover]="-n=1" [qbf]="-n=0" [subset]="-n=0"
  [qbf-large]="-n=0" [choices]="-n=1" [int-choices]="-n=1")
families=${FAMILIES:-"chain closure-neg facts colouring hamiltonian queens vertex-cover qbf subset choices"}
tree_lines='^(Choice Points|Maximum recursion level|Answer sets printed) '

run() { # run BIN OUTPREFIX ARGS... : stdout, stderr and exit code into files
  local bin=$1 out=$2; shift 2
  timeout "${TIMEOUT:-600}" "$bin" "$@" <"${STDIN:-/dev/null}" >"$out.out" 2>"$out.err"
  echo $? >"$out.code"
}

for f in $families; do
  inst=bench/out/$f.dl
  [ -f "$inst" ] || bench/gen.py "$f" >"$inst"
  for side in base new; do
    bin=$base; [ $side = new ] && bin=$new
    run "$bin" "$tmp/$side" -silent ${args[$f]} "$inst"
    run "$bin" "$tmp/$side.s" -silent -stats ${args[$f]} "$inst"
    grep -E "$tree_lines" "$tmp/$side.s.out" "$tmp/$side.s.err" | sed 's/^[^:]*://' >"$tmp/$side.tree"
  done
  same=1
  for part in out code tree; do
    if ! cmp -s "$tmp/base.$part" "$tmp/new.$part"; then
      echo "DIFF family $f: $part"; same=0; fail=1
    fi
  done
  [ $same = 1 ] && echo "same family $f ($(tr '\n' ' ' <"$tmp/new.tree"))"
done

if [ "${CASES:-1}" = 1 ]; then
  ncases=0
  while IFS= read -r expected; do
    dir=$(dirname "$expected") name=$(basename "$expected" .out)
    ncases=$((ncases + 1))
    (
      # a case run without its database arguments can print without end
      # (dbeval/undecided_literals_refused has 2^34 answer sets in memory):
      # each output is cut at CASE_OUTPUT_KB, the same point in both runs
      ulimit -f "${CASE_OUTPUT_KB:-65536}"
      cd "$dir" || exit 2
      if [ -f "$name.args" ]; then eval "a=($(cat "$name.args"))"; else a=("$name.dl"); fi
      input=/dev/null; [ -f "$name.in" ] && input="$name.in"
      STDIN=$input run "$base" "$tmp/cb" "${a[@]}"
      STDIN=$input run "$new" "$tmp/cn" "${a[@]}"
      for part in out err code; do
        cmp -s "$tmp/cb.$part" "$tmp/cn.$part" || { echo "DIFF case $dir/$name: $part"; exit 1; }
      done
    ) || fail=1
  done < <(find tests/e2e/cases -name '*.out' | sort)
  echo "end-to-end cases compared: $ncases"
fi
[ $fail = 0 ] && echo "all outputs equal"
exit $fail
