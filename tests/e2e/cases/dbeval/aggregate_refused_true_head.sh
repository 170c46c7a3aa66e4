# Runs each program of the table below (the case's own first) in the
# database and prints its answer, standard error and exit code.
#   aggregate_refused_true_head.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
choice='f(3). edge(X) :- f(X), not m(X). m(X) :- f(X), not edge(X). q(X) :- m(X).'
programs=(
  "$(cat "$first")"
  # refused: a disjunctive head true already
  "$choice t v s :- f(X). t v s :- f(X), V = #min{A : q(A)}."
  # refused: the rule in a recursive component, its head true already
  "$choice t(X) :- f(X). t(X) :- t(X), V = #min{A : q(A)}."
  # refused: the head true in some answer sets only
  "$choice t :- edge(X). t :- f(X), V = #min{A : q(A)}."
  # refused: the value in the head, no other rule for it
  "$choice t(V) :- f(X), V = #min{A : q(A)}."
  # answered: the aggregate's atoms all true
  "f(3). q(X) :- f(X). t :- f(X). t :- f(X), V = #min{A : q(A)}."
  # answered: the body has no row, the aggregate is never met
  "$choice none(X) :- f(X), X > 5. t :- f(X). t :- f(X), none(X), V = #min{A : q(A)}."
)
run_programs refused.dl
