# A signal while one long statement runs (the first fill of big, nine
# million rows in one INSERT): the statement is cancelled, and the run
# cleans up and ends by the signal within two seconds, not when the
# statement would have ended. The tables are as before.
#   signal_long_statement.sh ARGUMENTS... PROGRAM
set -u
set -m  # the runs start as jobs of their own, signals reach them
args=("${@:1:$#-1}") small=${!#}
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
python3 -c '
for i in range(3000): print("a(%d)." % i)
print("big(X, Y) :- a(X), a(Y).")' >long.dl
before=$(dbcase_tables)
"$VELMOR" "${args[@]}" long.dl >/dev/null 2>run.err &
pid=$!
# the run has recorded big: its CREATE and the INSERT that fills it follow
for ((k = 0; k < 600; ++k)); do dbcase_registered | grep -q -x big && break; sleep 0.05; done
start=$(date +%s%N)
{ kill -INT "$pid"; wait "$pid"; } 2>/dev/null
code=$?
took=$((($(date +%s%N) - start) / 1000000))
echo "SIGINT: exit $code, $([ $took -lt 2000 ] && echo "within 2 s" || echo "after $took ms")"
cat run.err
[ "$(dbcase_tables)" = "$before" ] && echo "tables as before the run" || echo "tables left:" $(dbcase_tables)
rm -f long.dl run.err
