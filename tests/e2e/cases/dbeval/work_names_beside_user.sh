# Runs the case's program in the database and prints its answer sets,
# sorted, its standard error and exit code.
#   work_names_beside_user.sh ARGUMENTS... PROGRAM
set -u
. "$(dirname "${BASH_SOURCE[0]}")/program_table.sh"
args=("${@:1:$#-1}") first=${!#}
programs=("$(cat "$first")")
run_programs_sorted names.dl
