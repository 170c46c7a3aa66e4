# Memory runs out while the program is read, before the run made any
# table: "Error: out of memory.", exit 2, and the working database stays
# as it was.
#   out_of_memory.sh ARGUMENTS... PROGRAM
if [ -n "${VELMOR_SANITIZED:-}" ]; then
  echo "a limit on virtual memory leaves the sanitizers no room" >&2
  exit 77
fi
set -u
args=("${@:1:$#-1}")
python3 -c "
print(' '.join('e(%d).' % i for i in range(400000)))
print('p(X) v q(X) :- e(X).')" >big.dl
(ulimit -v 50000; "$VELMOR" "${args[@]}" big.dl >/dev/null)
code=$?
rm -f big.dl
exit $code
