# The learning search's -stats counters of the literals its propagation
# makes false, on programs that decide them before any choice: the cost
# bound (a bound below the cost of a and c), and a positive loop left
# without support (s is false, so p and q are unfounded).
set -u
run() {
  local program=$1
  shift
  printf '%s\n' "$program" >"$tmp/p.dl"
  echo "== $program ($*)"
  "$VELMOR" -search=learn -stats "$@" "$tmp/p.dl" 2>&1 |
    grep -E '^\{|^Cost|^Choices|^Made false'
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
run 'a v b. c v d. :~ a. [2:1] :~ c. [1:2]' -costbound=1,0
run 'p :- q. q :- p. q :- s. s v t. :- s.' -n=0
