# Runs each program of the table below (the case's own first) in the
# database and prints its answer, standard error and exit code.
#   aggregate_symbols.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
facts='e(a). e(1). e(3). f(a). f(2). g(1,a). g(2,3). k(2). h(3). none(X) :- e(X), X > 3.'
programs=(
  "$(cat "$first")"
  "$facts s(S) :- S = #min{X : e(X)}."
  "$facts s(S) :- S = #max{X : e(X)}."
  "$facts s(S) :- S = #times{X : e(X)}."
  "$facts s :- #sum{X : e(X)} > 2."
  # the value fixed by a literal: the elements are met all the same
  "$facts s(S) :- S = #max{Y : f(Y)}, h(S)."
  # a group the body reaches
  "$facts k(1). t(K,S) :- k(K), S = #sum{X : g(K,X)}."
  # answered: the symbol is filtered out, in a group the body never
  # reaches, in a body without rows, counted
  "$facts s(S) :- S = #sum{X : e(X), X > 0}."
  "$facts t(K,S) :- k(K), S = #sum{X : g(K,X)}."
  "$facts s(S) :- e(X), none(X), S = #sum{Y : f(Y)}."
  "$facts s(S) :- S = #count{X : e(X)}."
)
run_programs symbols.dl
