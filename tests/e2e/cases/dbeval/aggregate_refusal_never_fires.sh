# Runs each program of the table below (the case's own first) in the
# database and prints its answer, standard error and exit code.
#   aggregate_refusal_never_fires.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
symbols='#maxint=5. e(0). e(a).'
undecided='e(1). f(1) v g(1). f(2) v g(2).'
programs=(
  "$(cat "$first")"
  # a symbol in a rule that never fires: an atom no fact gives, a
  # negated fact in a constraint
  "$symbols k :- e(0), #sum{V : e(V)} > 1, e(b)."
  "$symbols t. :- not t, #max{V : e(V)} > 1."
  # ... and in one that fires: refused
  "$symbols t. k :- e(0), 2 < #min{V : e(V)}, t."
  # an assignment over a disjunctive predicate whose rule never fired: no
  # atom is undecided, the sum is 0
  "f(a). r(0). n(X) v p(X) :- f(true), r(X). v(1) :- N = #sum{Y : p(Y)}."
  # an assignment over undecided atoms beside a literal that never holds
  "$undecided t(S) :- e(Z), S = #count{Y : f(Y)}, e(5)."
  # ... or an aggregate that is false (#max is at most 2)
  "$undecided t(S) :- e(Z), S = #count{Y : f(Y)}, #max{Y : f(Y)} > 5."
  # ... and in a rule that fires
  "$undecided t(S) :- e(Z), S = #count{Y : f(Y)}."
)
run_programs_sorted refusal.dl
