# Runs each program of the table below (the case's own first) in the
# database and prints its answer, standard error and exit code.
#   aggregate_refused_rule.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
programs=(
  "$(cat "$first")"
  # a group with undecided elements beside one without
  "k(1). k(2). p(1,1) v p(2,1). p(3,2). n(N,K) :- k(K), N = #count{X : p(X,K)}."
  "k(1). k(2). p(1,1) v p(2,1). p(3,2). q(K) :- k(K), K > 5. n(N,K) :- k(K), N = #sum{X : p(X,K)}, not q(K)."
)
run_programs refused.dl
