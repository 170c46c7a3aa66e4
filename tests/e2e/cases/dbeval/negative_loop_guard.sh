# Runs each program of the table below (the case's own first) in the
# database and prints its answer, standard error and exit code. While a
# component's fixpoint runs, an atom of it that is not possible yet may
# become possible later: the rows of a loop's rules keep such a negated
# literal, whatever the round they were made in.
#   negative_loop_guard.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
loop='x v a. b :- a, not r. r :- a, not b.'
programs=(
  "$(cat "$first")"
  # three rules, each blocked by the other two: three answer sets with a
  "x v a. b :- a, not r, not s. r :- a, not b, not s. s :- a, not b, not r."
  # an odd loop of three under the guard: only {x}
  "x v a. b :- a, not r. r :- a, not s. s :- a, not b."
  # the guard derived from an undecided atom
  "x v a. g :- a. b :- g, not r. r :- g, not b."
  # non-ground
  "e(1). p(X) v q(X) :- e(X). b(X) :- p(X), not r(X). r(X) :- p(X), not b(X)."
  # the guard from a negative loop of its own
  "a :- not x. x :- not a. b :- a, not r. r :- a, not b."
  # brave and cautious reasoning over the loop
  "-brave :: $loop b?"
  "-cautious :: $loop b?"
  "-brave :: $loop r?"
)
run_programs_sorted loop.dl
