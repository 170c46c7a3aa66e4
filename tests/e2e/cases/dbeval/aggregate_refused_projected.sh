# Runs each program of the table below (the case's own first) in the
# database and prints its answer, standard error and exit code.
#   aggregate_refused_projected.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
facts='f(1) v g(1). f(2) v g(2). e(1). e(2). h(1,a). h(2,b).'
programs=(
  "$(cat "$first")"
  # a projected literal with a constant, one written after the aggregate
  "$facts t(S) :- e(Z), h(Z,a), S = #count{Y : f(Y)}, f(W)."
  # a comparison over a projected variable moves into the projection
  "$facts t(S,Z) :- e(Z), h(Z,V), V != c, f(W), W > 1, S = #count{Y : f(Y)}."
  # a repeated variable and two literals sharing a local one
  "$facts h(3,3). t(S,Z) :- e(Z), h(W,W), S = #sum{Y : f(Y)}, not g(Z)."
  "$facts t(S,Z) :- e(Z), h(W,a), h(W,Q), S = #sum{Y : f(Y)}."
  # a constraint is projected as a rule is
  "$facts :- e(Z), f(W), S = #count{Y : f(Y)}."
)
run_programs projected.dl
