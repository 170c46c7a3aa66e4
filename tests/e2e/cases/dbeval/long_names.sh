# Runs each program of the table below (the case's own first) in the
# database and prints its answer, standard error and exit code.
#   long_names.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
name() { printf "l%.0s" $(seq 1 "$1"); }
p59=$(name 59) p64=$(name 64) p70=$(name 70) q70=$(name 69)x
programs=(
  "$(cat "$first")"
  # a recursive predicate of 62 letters: its delta tables d_ and d1_
  "e(1,2). e(2,3). $(name 62)(X,Y) :- e(X,Y). $(name 62)(X,Z) :- $(name 62)(X,Y), e(Y,Z)."
  # a table name longer than any backend keeps: its own table too
  "e(1,2). $(name 64)(X,Y) :- e(X,Y)."
  "e(1). e(2). $p70(X) :- e(X). $p64(X) v $q70(X) :- $p70(X). n(X) :- e(X), not $p64(X)."
  # recursion (delta tables) over undecided atoms, semi-naive and naive
  "e(1,2). e(2,3). $p59(X,Y) :- e(X,Y). $p59(X,Z) :- $p59(X,Y), e(Y,Z), not $p64(Z). $p64(X) v $q70(X) :- e(X,1)."
  # a negative loop and an aggregate over undecided atoms
  "e(1). $p70(X) :- e(X), not $q70(X). $q70(X) :- e(X), not $p70(X). c(N) :- e(N), #count{X : $p70(X)} >= N."
  # two long names that differ only at their end
  "e(1). $p70(X) v $q70(X) :- e(X). :- $p70(1)."
)
run_programs_sorted long.dl
