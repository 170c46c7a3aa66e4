# An optimisation stopped by SIGINT or SIGTERM prints its best result so
# far, whole, with its cost, in whatever phase of the search the signal
# comes: while it improves its results (marked as not known optimal) and
# after it proved the optimum, while it lists the optimal ones (printed as
# the search prints them). So do the diagnosis (-FDmincost) and planning
# (plans with costs) front-ends, in their own words. The signals come at
# points of the run's own processor time, measured from two whole runs
# first: with -n=1 the run ends once the optimum is proven, with -n=0 it
# lists all optimal results. Standard output ends with a whole line, the
# exit code is 128 plus the signal.
set -u
# a dozen whole optimisations and more do not fit the time of a case there
[ -n "${VELMOR_SANITIZED:-}" ] && { echo "too slow under the sanitizers" >&2; exit 77; }
set -m  # the runs start as jobs of their own, so SIGINT reaches them
code=0 step=1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

. ./signal_run.bash

# The processor time of a whole run, in clock ticks; its output in
# $tmp/whole.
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

# run KIND PHASE TICKS SIGNAL OUTPUT ARGUMENTS...: sends SIGNAL when the
# run has used TICKS of processor time, writing to a file or through a
# pipe, and checks what it left. A run that was in another phase when the
# signal came (a loaded machine makes the same work take more or less
# processor time) is tried again, the point moved by STEP ticks.
run() {
  local kind=$1 phase=$2 ticks=$3 sig=$4 output=$5
  shift 5
  local try
  for try in 1 2 3 4 5; do
    once "$kind" "$phase" "$ticks" "$sig" "$output" "$@"
    case $? in
      3) ticks=$((ticks - step)) ;;  # the run ended or proved the optimum too early
      4) ticks=$((ticks + step)) ;;  # still proving the optimum
      *) break ;;
    esac
  done
  echo "$kind, $phase, SIG$sig, $output: exit $code"
  cat "$tmp/check"
}

# once ...: one run of run; its exit code, its check in $tmp/check; returns
# what the check returns.
once() {
  local kind=$1 phase=$2 ticks=$3 sig=$4 output=$5
  shift 5
  start "$output" "$@"
  await_cpu "$ticks"
  stop "$sig"
  [ "$code" = 0 ] && return 3
  python3 phases.py "$kind" "$phase" "SIG$sig" "$tmp/optimum" "$tmp/out" "$tmp/err" \
    >"$tmp/check"
}

# optimise KIND ARGUMENTS...: the runs of one optimisation: while the first
# results improve, late in the proof of the optimum, and in the listing of
# the optimal results.
optimise() {
  local kind=$1
  shift
  local proven all
  proven=$(whole -n=1 "$@")
  cp "$tmp/whole" "$tmp/optimum"
  all=$(whole "$@")
  if [ "$proven" -lt 20 ] || [ $((all - proven)) -lt 10 ]; then
    echo "$kind: too small to tell the phases apart: $proven and $all ticks"
    return
  fi
  step=$(((all - proven) / 8 + 1))
  run "$kind" improving $((proven / 4)) INT file "$@"
  run "$kind" proving $((proven * 4 / 5)) TERM pipe "$@"
  run "$kind" listing $(((proven + all) / 2)) INT pipe "$@"
  run "$kind" listing $(((proven * 2 + all) / 3)) TERM file "$@"
}

optimise models -silent vertex-cover.dl
optimise diagnosis -silent -FDmincost cover-diagnosis.dl cover-diagnosis.hyp cover-diagnosis.obs
optimise plan -silent -FPopt set-cover.dl set-cover.plan
