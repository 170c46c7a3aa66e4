# Runs each program of the table below (the case's own first) in the
# database and prints its answer, standard error and exit code.
#   arithmetic_wide.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
programs=(
  "$(cat "$first")"
  # a product of two literals beyond 32 bits; a sum of a value found by
  # the integer table
  "#maxint=50000. e(1). lit(X) :- e(X), Y = 50000 * 50000. sum(X) :- e(X), 50000 = Y + 50000, Y = X + X."
)
run_programs wide.dl
