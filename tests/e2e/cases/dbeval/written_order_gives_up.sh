# Runs each program of the table below (the case's own first) in the
# database and prints its answer, standard error and exit code.
#   written_order_gives_up.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
facts='#maxint=5. right(1,2,3). right(2,2,1). g(1,1).'
programs=(
  "-OGo0 :: $(cat "$first")"
  # a comparison written before the literal that binds it, in a rule and
  # in a constraint
  "-OGo0 :: $facts p(X) :- X < Z, right(X,Y,Z)."
  "-OGo0 :: $facts :- Y != Z, right(X,Y,Z)."
  # a body with a literal over a predicate without atoms is not joined:
  # the projection's definition (U <= Y, or(U,Y)) gives up only where "or"
  # has atoms
  "-OGo0 :: $facts w(1). or(X,X) :- w(X), X == 0, not w(X). p(X,2) :- p(X,Y), U <= Y, or(U,Y), V = W + W."
  "-OGo0 :: $facts w(1). or(X,X) :- w(X), X == 1. p(X,2) :- p(X,Y), U <= Y, or(U,Y), V = W + W."
  # written after it, or under -OGo1, which moves the comparison: answered
  "-OGo0 :: $facts p(X) :- right(X,Y,Z), X < Z."
  "-OGo1 :: $facts p(X) :- X < Z, right(X,Y,Z)."
  "-OGo1 :: $(cat "$first")"
)
run_programs written.dl
