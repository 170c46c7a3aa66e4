# What the interrupt cases share (sourced by interrupted.sh, phases.sh and
# queries.sh, which run with set -m so that a run is a job of its own and
# SIGINT reaches it): starting a run, reading the processor time it has
# used from /proc, and stopping it with a signal. The case sets tmp to a
# folder of its own first.

# The processor time PID has used, in clock ticks (empty once it ended).
cpu() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return
  set -- ${stat##*) }
  echo $((${12} + ${13}))
}

# start OUTPUT ARGUMENTS...: starts "$VELMOR" ARGUMENTS..., its standard
# output into $tmp/out as a file (OUTPUT file) or through a pipe (OUTPUT
# pipe), its standard error into $tmp/err; pid is the run, reader the
# pipe's reader (empty for a file).
start() {
  local output=$1
  shift
  rm -f "$tmp/out" "$tmp/err" "$tmp/fifo"
  reader=
  if [ "$output" = pipe ]; then
    mkfifo "$tmp/fifo"
    cat "$tmp/fifo" >"$tmp/out" &
    reader=$!
    "$VELMOR" "$@" >"$tmp/fifo" 2>"$tmp/err" &
  else
    "$VELMOR" "$@" >"$tmp/out" 2>"$tmp/err" &
  fi
  pid=$!
}

# await_cpu TICKS: waits until the run has used TICKS of processor time
# or has ended.
await_cpu() {
  local now
  while now=$(cpu "$pid") && [ -n "$now" ] && [ "$now" -lt "$1" ]; do
    sleep 0.01
  done
}

# stop SIGNAL: sends SIGNAL to the run and waits for it and for the pipe's
# reader; code is the run's exit code. The shell reaps the job inside the
# braces, so its report of the signal goes to /dev/null too.
stop() {
  { kill -"$1" "$pid"; wait "$pid"; } 2>/dev/null
  code=$?
  [ -n "$reader" ] && wait "$reader"
}
