# An optimisation stopped by SIGINT or SIGTERM prints its best model so far,
# whole, with its cost, in whatever phase of the search the signal comes:
# while it improves its models (the model marked as not known optimal) and
# after it proved the optimum, while it lists the optimal models ("Best
# model"). The signals come at points of the run's own processor time,
# measured from two whole runs first: the first with -n=1 ends once the
# optimum is proven, the second lists all optimal models. Standard output
# ends with a whole line, the exit code is 128 plus the signal.
set -u
set -m  # the runs start as jobs of their own, so SIGINT reaches them
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
program=vertex-cover.dl

# The processor time PID has used, in clock ticks (empty once it ended).
cpu() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return
  set -- ${stat##*) }
  echo $((${12} + ${13}))
}

# The processor time of a whole run, in clock ticks.
whole() {
  "$VELMOR" "$@" >"$tmp/whole" 2>/dev/null &
  local pid=$! last=0 now
  while now=$(cpu "$pid") && [ -n "$now" ]; do
    last=$now
    sleep 0.02
  done
  wait "$pid"
  echo "$last"
}

proven=$(whole -silent -n=1 "$program")
optimum=$(tail -n 1 "$tmp/whole")
all=$(whole -silent "$program")
if [ "$proven" -lt 20 ] || [ $((all - proven)) -lt 10 ]; then
  echo "the instance is too small to tell the phases apart: $proven and $all ticks"
  exit 1
fi

# run PHASE TICKS SIGNAL OUTPUT: sends SIGNAL when the run has used TICKS
# of processor time, writing to a file or through a pipe.
run() {
  local phase=$1 ticks=$2 sig=$3 output=$4 reader= now
  rm -f "$tmp/out" "$tmp/err" "$tmp/fifo"
  if [ "$output" = pipe ]; then
    mkfifo "$tmp/fifo"
    cat "$tmp/fifo" >"$tmp/out" &
    reader=$!
    "$VELMOR" -silent "$program" >"$tmp/fifo" 2>"$tmp/err" &
  else
    "$VELMOR" -silent "$program" >"$tmp/out" 2>"$tmp/err" &
  fi
  local pid=$!
  while now=$(cpu "$pid") && [ -n "$now" ] && [ "$now" -lt "$ticks" ]; do
    sleep 0.01
  done
  { kill -"$sig" "$pid"; wait "$pid"; } 2>/dev/null
  local code=$?
  [ -n "$reader" ] && wait "$reader"
  echo "$phase, SIG$sig, $output: exit $code"
  python3 - "$phase" "SIG$sig" "$optimum" "$program" "$tmp/out" "$tmp/err" <<'PY'
import re, sys
phase, sig, optimum, program, out, err = sys.argv[1:]
text = open(out).read()
weight = {int(a): int(b) for a, b in re.findall(r'weight\((\d+),(\d+)\)', open(program).read())}
edges = [tuple(map(int, e)) for e in re.findall(r'edge\((\d+),(\d+)\)', open(program).read())]
problems = []
if text and not text.endswith('\n'):
    problems.append('the output ends inside a line: ...%r' % text[-40:])
lines = text.split('\n')[:-1]
headings = []
for model, cost in zip(lines[0::2], lines[1::2]):
    m = re.fullmatch(r'(Best model: |Current model \[maybe not optimal\]: )\{(.*)\}', model)
    if not m:
        problems.append('not a whole model: %r' % model[:60])
        continue
    headings.append(m.group(1))
    cover = {int(x) for x in re.findall(r'\bin\((\d+)\)', m.group(2))}
    if len(re.findall(r'\bnode\(', m.group(2))) != len(weight):
        problems.append('facts missing')
    if any(a not in cover and b not in cover for a, b in edges):
        problems.append('not an answer set: an edge without an end in the cover')
    own = 'Cost ([Weight:Level]): <[%d:1],[%d:2]>' % (len(cover), sum(weight[n] for n in cover))
    if cost != own:
        problems.append('a cost other than its model\'s: %r' % cost)
    if m.group(1) == 'Best model: ' and cost != optimum:
        problems.append('a best model that is not optimal: %r' % cost)
if not lines or len(lines) % 2:
    problems.append('no model with its cost line: %r' % [l[:40] for l in lines])
want = 'Best model: ' if phase == 'listing' else 'Current model [maybe not optimal]: '
if headings and (headings[0] != want or (phase != 'listing' and len(headings) != 1)):
    problems.append('printed %r' % headings)
errors = open(err).read()
if errors != 'The run was interrupted by %s.\n' % sig:
    problems.append('standard error: %r' % errors[-200:])
for p in problems[:5]:
    print('  ' + p)
if not problems:
    print('  ' + ('the optimal models, proven' if phase == 'listing'
                  else 'the best model so far, not known optimal') + ', with its cost')
PY
}

# while the first models improve, late in the proof of the optimum, and
# half-way through the listing of the optimal models
for point in "improving $((proven / 4))" "proving $((proven * 4 / 5))" \
             "listing $(((proven + all) / 2))"; do
  set -- $point
  run "$1" "$2" INT file
  run "$1" "$2" TERM pipe
done
run listing $(((proven + all) / 2)) INT pipe
run listing $(((proven * 2 + all) / 3)) TERM file
