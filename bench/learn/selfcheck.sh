#!/usr/bin/env bash
# Checks the planning families of gen.py on small sizes: every answer set of
# both searches (-n=0) is a valid plan by check.py, and the two searches
# print the same set of answer sets.
#   bench/learn/selfcheck.sh [VELMOR]      (default build/velmor)
# Prints one line per instance; exits 1 on any wrong plan or difference.
set -eu
cd "$(dirname "$0")/../.."
velmor=${1:-build/velmor}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
for spec in "hanoi 3" "hanoi 4" "labyrinth 4" "labyrinth 5" "visitall 3" \
            "blocksworld 4" "blocksworld 6" "blocksworld 8"; do
  set -- $spec
  inst=$dir/$1$2.dl
  bench/learn/gen.py "$1" "$2" >"$inst"
  line="$1 $2:"
  for search in lookahead learn; do
    "$velmor" -silent -n=0 -search=$search "$inst" | sort >"$dir/$search"
    verdict=$(bench/learn/check.py "$1" "$inst" <"$dir/$search" | tail -1) || status=1
    line="$line $search $verdict;"
  done
  if cmp -s "$dir/lookahead" "$dir/learn"; then line="$line same"; else line="$line DIFFERENT"; status=1; fi
  echo "$line"
done
exit $status
