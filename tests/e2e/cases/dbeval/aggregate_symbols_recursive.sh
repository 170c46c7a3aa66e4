# Runs each program of the table below (the case's own first) in the
# database and prints its answer, standard error and exit code.
#   aggregate_symbols_recursive.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
closure='s(1,2). s(2,3). r(X) :- f(X). r(Y) :- r(X), s(X,Y).'
wide='#maxint=999999999. g(1,999999999). g(1,999999998). g(1,999999997). g(2,5).'
programs=(
  "$(cat "$first")"
  # the fixpoint reaches the body: the run ends
  "e(a). e(1). f(1). $closure r(S) :- r(3), S = #sum{X : e(X)}."
  # a group the component reaches only for k(2), then for both
  "g(1,a). g(2,3). k(1). k(2). f(2). $closure r(S) :- r(K), k(K), S = #sum{X : g(K,X)}."
  "g(1,a). g(2,3). k(1). k(2). f(1). $closure r(S) :- r(K), k(K), S = #sum{X : g(K,X)}."
  # a sum beyond the integers in a group the component never reaches
  "$wide k(1). k(2). f(2). $closure r(S) :- r(K), k(K), S = #sum{X : g(K,X)}."
  "$wide k(1). k(2). f(1). $closure r(S) :- r(K), k(K), S = #sum{X : g(K,X)}."
)
run_programs recursive.dl
