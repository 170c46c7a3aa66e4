# Runs stopped by SIGINT or SIGTERM keep what they found, whether standard
# output is a file or a pipe: an enumeration has printed whole answer sets
# only, each once; an optimisation prints its best model so far with its
# cost, marked as not known optimal; -wctrace loses none of its lines.
# Standard output ends with a whole line, standard error says why the run
# ended, and the exit code is 128 plus the signal's number.
set -u
set -m  # the runs start as jobs of their own, so SIGINT reaches them
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Waits (at most 60 s) until FILE holds a line matching PATTERN.
await() {
  for ((k = 0; k < 600; ++k)); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

. ./signal_run.bash

# run KIND SIGNAL OUTPUT ARGUMENTS...: starts a run writing to a file or
# through a pipe, waits until it is searching and has found something,
# sends the signal and checks what the run left.
run() {
  local kind=$1 sig=$2 output=$3
  shift 3
  start "$output" "$@"
  # a run the signal does not end is killed after two minutes
  { sleep 120; kill -KILL "$pid"; } >/dev/null 2>&1 &
  local watchdog=$!
  if [ "$kind" = enumeration ]; then
    # the first answer sets are written once the output buffer is full
    await "$tmp/out" '^{' || echo "  no answer set in time"
  else
    # the statistics after grounding: the search starts, and finds its
    # first model after a few milliseconds of processor time; it gets half
    # a second, whatever the load of the machine
    await "$tmp/err" 'Weak Constraints' || echo "  no search in time"
    local used
    used=$(cpu "$pid")
    await_cpu $((${used:-0} + $(getconf CLK_TCK) / 2))
  fi
  stop "$sig"
  { kill -- -"$watchdog"; wait "$watchdog"; } 2>/dev/null
  keep "$kind, SIG$sig, $output: exit $code" "$kind" "SIG$sig"
}

# keep LABEL KIND SIGNAL: keeps the output of the last run for the checks.
keep() {
  mv "$tmp/out" "$tmp/$count.out"
  mv "$tmp/err" "$tmp/$count.err"
  runs+=("$1" "$2" "$3" "$tmp/$count.out" "$tmp/$count.err")
  count=$((count + 1))
}

runs=() count=0
for output in file pipe; do
  for sig in INT TERM; do
    run enumeration "$sig" "$output" -silent choices.dl
    run optimisation "$sig" "$output" -silent -stats pigeons.dl
  done
  run trace HUP "$output" -silent -stats -wctrace pigeons.dl
done
# timeout sends its signal to the run and then to the run's process group,
# which holds the run too: both are one request
timeout --preserve-status -s INT 5 "$VELMOR" -silent pigeons.dl >"$tmp/out" 2>"$tmp/err"
keep "timeout -s INT 5, file: exit $?" optimisation SIGINT
# the checks of all runs, after them (python starts slowly on a busy
# machine)
python3 - "${runs[@]}" <<'EOF'
import re, sys

def check(label, kind, sig, out, err):
    print(label)
    text = open(out, 'rb').read().decode()
    problems = []
    if text and not text.endswith('\n'):
        problems.append('the output ends inside a line: ...%r' % text[-40:])
    lines = text.split('\n')[:-1]
    atom = re.compile(r'[a-z]+\(\d+(?:,\d+)?\)')

    def atoms(line, prefix):
        m = re.fullmatch(re.escape(prefix) + r'\{(.*)\}', line)
        if not m:
            problems.append('not a whole model: %r' % line[:60])
            return set()
        return set(atom.findall(m.group(1)))

    def collisions(model):
        ins = sorted(tuple(map(int, re.findall(r'\d+', a))) for a in model if a.startswith('in('))
        if sorted(p for p, _ in ins) != list(range(1, 13)):
            problems.append('not an answer set: each pigeon must be in one hole')
        holes = [h for _, h in ins]
        return sum(holes.count(h) * (holes.count(h) - 1) // 2 for h in set(holes))

    heading = 'Current model [maybe not optimal]: '
    if kind == 'enumeration':
        want = {'d(%d)' % i for i in range(1, 25)}
        for line in lines:
            model = atoms(line, '')
            for i in range(1, 25):
                if (('a(%d)' % i) in model) == (('b(%d)' % i) in model):
                    problems.append('not an answer set: %r' % line[:60])
                    break
            if not want <= model:
                problems.append('facts missing: %r' % line[:60])
        if len(set(lines)) != len(lines):
            problems.append('an answer set printed twice')
        found = 'whole answer sets, each once' if lines else 'no answer set'
    else:
        if len(lines) < 2 or len(lines) % 2:
            problems.append('no model with its cost line: %r' % lines)
        costs = []
        for model, cost in zip(lines[0::2], lines[1::2]):
            m = re.fullmatch(r'Cost \(\[Weight:Level\]\): <\[(\d+):1\]>', cost)
            if not m:
                problems.append('not a cost line: %r' % cost)
                continue
            costs.append(int(m.group(1)))
            if collisions(atoms(model, heading)) != costs[-1]:
                problems.append('a model with another cost than its own')
        if costs != sorted(set(costs), reverse=True):
            problems.append('the models do not improve: %r' % costs)
        found = 'the best model so far, not known optimal, with its cost'
        if kind == 'trace':
            found = 'improving models, not known optimal, each with its cost'
        elif len(costs) != 1:
            problems.append('more than the best model: %r' % costs)
    message = 'The run was interrupted by %s.\n' % sig
    errors = open(err).read()
    if not errors.endswith(message) or (kind == 'enumeration' and errors != message):
        problems.append('standard error: %r' % errors[-200:])
    for p in problems[:5]:
        print('  ' + p)
    if not problems:
        print('  ' + found + '; standard error says why the run ended')

args = sys.argv[1:]
for i in range(0, len(args), 5):
    check(*args[i:i + 5])
EOF
