# Runs each program of the table below (the case's own first) in the
# database and prints its answer, standard error and exit code.
#   aggregate_wide_reached.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
facts='#maxint=999999999. g(1,999999999). g(1,999999998). g(1,999999997). g(2,5). k(1). k(2). j(2). h(5).'
programs=(
  "$(cat "$first")"
  "$facts t(K,T) :- k(K), T = #times{X : g(K,X)}, h(T)."
  # a body without rows; a group the body never reaches
  "$facts t(S) :- S = #sum{X,K : g(K,X)}, j(3)."
  "$facts t(K,S) :- j(K), S = #sum{X : g(K,X)}."
  # reached: a comparison of the value comes after it is assigned
  "$facts t(K,S) :- k(K), S = #sum{X : g(K,X)}, S < 10."
  "$facts t(S) :- S = #sum{X,K : g(K,X)}, j(2)."
)
run_programs wide.dl
