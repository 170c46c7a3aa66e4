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
