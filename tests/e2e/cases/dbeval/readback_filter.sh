# Runs the program under -stats with the arguments of the table below and
# prints, for each, the rows the run read beyond those of a run that prints
# nothing (-nofacts -filter=none), and the atoms it printed.
#   readback_filter.sh ARGUMENTS... PROGRAM
set -u
args=("${@:1:$#-1}") program=${!#}
rows() {  # the rows read by a run with the given arguments
  "$VELMOR" "${args[@]}" -stats "$@" "$program" 2>rb_err >rb_out || { cat rb_err; exit 1; }
  sed -n 's/^Database: [0-9]* statements, \([0-9]*\) rows read.*/\1/p' rb_err
}
base=$(rows -nofacts -filter=none)
runs=(
  "-filter=p"
  "-nofacts -filter=r"
  "-pfilter=q"
  "-nofacts"
  ""
)
for run in "${runs[@]}"; do
  read -r -a words <<<"$run"
  n=$(rows "${words[@]}")
  printf '%-20s read %s printed %s\n' "${run:-(none)}" "$((n - base))" "$(tr -cd '(' <rb_out | wc -c)"
done
# An OUTPUT into the working database reads nothing back.
cat "${args[-1]}" >with_output.typ
printf 'OUTPUT q AS q_copy IN %s.\n' "$(sed -n 's/^USEDB \([^ ]*\).*/\1/p' "${args[-1]}")" >>with_output.typ
args[-1]=with_output.typ
n=$(rows -nofacts -filter=none)
printf '%-20s read %s printed %s\n' "OUTPUT q" "$((n - base))" "$(tr -cd '(' <rb_out | wc -c)"
rm -f rb_err rb_out with_output.typ
