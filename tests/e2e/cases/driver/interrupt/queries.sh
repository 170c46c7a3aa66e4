# Brave and cautious reasoning stopped by SIGINT or SIGTERM before the
# query is decided: a ground query prints no verdict and says on standard
# error that the run was interrupted before one; a non-ground query prints
# nothing it has not proven: under -brave the tuples of the answer sets
# found, each an answer, and says that others may be missing; under
# -cautious nothing. (A verdict a model settles is printed as the model is
# found, and the search ends there.) The signal comes once the run has
# used a third of a second of processor time, deep in a search over 2^24
# answer sets; standard output ends with a whole line, the exit code is
# 128 plus the signal.
set -u
set -m  # the runs start as jobs of their own, so SIGINT reaches them
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

. ./signal_run.bash

# run LABEL SIGNAL OUTPUT ARGUMENTS...
run() {
  local label=$1 sig=$2 output=$3
  shift 3
  start "$output" -silent "$@"
  await_cpu $(($(getconf CLK_TCK) / 3))
  stop "$sig"
  echo "$label, SIG$sig, $output: exit $code"
  python3 - "$label" "SIG$sig" "$tmp/out" "$tmp/err" <<'PY'
import sys
label, sig, out, err = sys.argv[1:]
text, errors = open(out).read(), open(err).read()
interrupted = 'The run was interrupted by %s.\n' % sig
problems = []
if label == 'brave, non-ground':
    tuples = text.split('\n')
    if not text.endswith('\n') or not tuples[:-1]:
        problems.append('no whole tuple: %r' % text[-40:])
    wrong = [t for t in tuples[:-1] if t not in {str(i) for i in range(1, 25) if i != 2}]
    if wrong or len(set(tuples)) != len(tuples):
        problems.append('not an answer, or twice: %r' % wrong[:3])
    want = ('The run was interrupted before the answer was complete: the tuples printed are '
            'answers, others may be missing.\n')
    found = 'answers found, each once; standard error says others may be missing'
else:
    if text:
        problems.append('printed %r' % text[:60])
    want = 'The run was interrupted before a verdict on the query.\n'
    found = 'no verdict; standard error says the run was interrupted before one'
if errors != want + interrupted:
    problems.append('standard error: %r' % errors[-200:])
for p in problems:
    print('  ' + p)
if not problems:
    print('  ' + found)
PY
}

for way in "INT file" "TERM pipe"; do
  set -- $way
  run "brave, ground" "$1" "$2" -brave choices.dl same-cost.dl query-never.dl
  run "cautious, ground" "$1" "$2" -cautious choices.dl same-cost.dl query-always.dl
  run "brave, non-ground" "$1" "$2" -brave choices.dl query-some-tuples.dl
  run "cautious, non-ground" "$1" "$2" -cautious choices.dl query-all-tuples.dl
done
