# Runs each program of the table below (and the case's own, first) in the
# database and prints its standard error and exit code; the last one stays
# within the integers.
#   aggregate_wide_assignment.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
facts='#maxint=999999999. w(100000). w(100001). w(99999). w(99998). w(99997). k(1). k(2). g(1,99999). g(1,99998). g(2,5).'
programs=(
  "$(cat "$first")"
  "$facts t(T) :- T = #times{X : w(X)}."
  "$facts t(K,T) :- k(K), T = #times{X : g(K,X)}."
  "$facts t(T) :- T = #times{X : w(X)}, T > 5."
  "$facts t(S) :- S = #sum{X,Y : g(Y,X)}."
)
run_programs wide.dl
