# Runs each program of the table below (the case's own first) in the
# database and prints its answer, standard error and exit code.
#   aggregate_guard_order.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
facts='#maxint=999999999. k(1). k(2). m(9). g(1,3). g(1,4). g(2,999999999). g(2,999999998). g(2,999999997).'
programs=(
  "$(cat "$first")"
  # memory tests the later of two aggregates first, and of three the last,
  # then the first: the guard filters the group before the sum is assigned
  "$facts t(K,S) :- k(K), S = #sum{X : g(K,X)}, #count{Y : g(K,Y)} < 3."
  "$facts t(K,S) :- k(K), S = #sum{X : g(K,X)}, #max{Y : g(K,Y)} < 10."
  "$facts t(K,S) :- S = #sum{X : g(K,X)}, k(K), #max{Y : g(K,Y)} <= M, m(M)."
  "$facts t(K,S) :- k(K), S = #sum{X : g(K,X)}, #count{Y : g(K,Y)} < 9, #count{Y : g(K,Y)} < 3."
  "$facts t(K,S) :- k(K), #count{Y : g(K,Y)} < 3, S = #sum{X : g(K,X)}, #count{Y : g(K,Y)} < 9."
  # the sum is assigned before the guard is tested: the run ends
  "$facts t(K,S) :- k(K), #count{Y : g(K,Y)} < 3, S = #sum{X : g(K,X)}."
  "$facts t(K,S) :- k(K), S = #sum{X : g(K,X)}, #count{Y : g(K,Y)} < 3, #count{Y : g(K,Y)} < 9."
  # two guards in one rule each compare their own value
  "$facts t(K) :- k(K), #count{Y : g(K,Y)} < 3, #sum{Y : g(K,Y)} < 10."
  "$facts t(K) :- k(K), #count{Y : g(K,Y)} = 3, #max{Y : g(K,Y)} > 999999998."
)
run_programs guards.dl
