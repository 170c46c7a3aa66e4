# Shared by the cases that run a table of programs. The case sets `args`
# (its arguments but the last) and `programs` (the case's own program
# first); run_programs writes each program to FILE in turn, runs the
# binary on it and prints its answer, standard error and exit code. A
# program written "OPTIONS :: PROGRAM" (OPTIONS beginning with "-") gets
# those options after the case's arguments.
#   . program_table.sh; run_programs FILE
run_programs() {
  local file=$1 p options
  for p in "${programs[@]}"; do
    options=()
    if [[ $p == -*" :: "* ]]; then
      read -r -a options <<<"${p%% :: *}"
      p=${p#* :: }
    fi
    printf '%s\n' "$p" >"$file"
    "$VELMOR" "${args[@]}" "${options[@]}" "$file" 2>&1
    echo "exit code $?"
  done
  rm -f "$file"
}

# run_programs for programs whose rows come back in the database's own
# order: the atoms of each answer set, and the answer sets one after the
# other, sorted.
run_programs_sorted() {
  run_programs "$@" | python3 -c '
import sys
block = []
def flush():
    for line in sorted(block): print(line)
    block.clear()
for line in sys.stdin.read().splitlines():
    if line.startswith("{") and line.endswith("}"):
        block.append("{" + ", ".join(sorted(filter(None, line[1:-1].split(", ")))) + "}")
    else:
        flush(); print(line)
flush()'
}
