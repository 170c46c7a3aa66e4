# Runs each program of the table below (the case's own first) in the
# database and prints its answer, standard error and exit code.
#   aggregate_body_order.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
sums='#maxint=999999999. k(1). k(2). g(1,3). g(1,4). g(2,999999999). g(2,999999998). g(2,999999997).'
undecided='f(1) v g(1). f(2) v g(2). e(1). e(2). h(1,a). h(2,b).'
programs=(
  "-OGo0 :: $(cat "$first")"
  # the written order: the guard written first filters the groups, the
  # one written after the sum comes too late
  "-OGo1 :: $sums t(K,S) :- k(K), #count{Y : g(K,Y)} < 3, S = #sum{X : g(K,X)}."
  "-OGo0 :: $sums t(K,S) :- k(K), S = #sum{X : g(K,X)}, #count{Y : g(K,Y)} < 3."
  "-OGo1 :: $sums t(K,S) :- k(K), S = #sum{X : g(K,X)}, #count{Y : g(K,Y)} < 9, #count{Y : g(K,Y)} < 3."
  # an aggregate over undecided atoms that is false: the rule never fires,
  # and the assignment beside it is not refused, in any order
  "-OGo0 :: $undecided t(S) :- e(Z), #max{Y : f(Y)} > 5, S = #count{Y : f(Y)}."
  "-OGo0 :: $undecided t(S) :- e(Z), S = #count{Y : f(Y)}, #max{Y : f(Y)} > 5."
  "$undecided t(S) :- e(Z), S = #count{Y : f(Y)}, #max{Y : f(Y)} > 5."
  # of two refused assignments the one written first is reported
  "$undecided t(S) :- e(Z), f(W), S = #count{Y : f(Y)}, T = #max{Y : f(Y)}."
  "-OGo0 :: $undecided t(S) :- e(Z), f(W), S = #count{Y : f(Y)}, T = #max{Y : f(Y)}."
  # a negation or comparison over the refused value comes after the
  # aggregate: the rule is refused whatever it says
  "$undecided h(3,3). t(Z) :- e(Z), S = #count{Y : f(Y)}, not h(S,a)."
  "$undecided :- e(Z), S = #count{Y : f(Y)}, not h(S,a), S != Z."
  "$undecided #maxint=5. t(Z) :- e(Z), S = #count{Y : f(Y)}, S > 1."
)
run_programs order.dl
