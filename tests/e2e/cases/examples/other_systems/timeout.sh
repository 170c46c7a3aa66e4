# A run that `timeout` stops keeps what it printed: whole answer sets, and
# on standard error why it ended. The signal that timeout sends when its
# time is up is sent here once the run has printed an answer set, as
# `timeout 600 velmor ...` would get it after 600 s.
set -u
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
timeout 600 "$VELMOR" -silent ../../../../../examples/other_systems/endless.dl >"$tmp/out" 2>"$tmp/err" &
pid=$!
for ((k = 0; k < 600; ++k)); do
  grep -q '^{' "$tmp/out" 2>/dev/null && break
  sleep 0.1
done
kill -TERM "$pid"
wait "$pid"
echo "exit code $?"
cat "$tmp/err" >&2
# every line printed is a whole answer set of the 24 items
awk '!/^\{item\(1\), .*\}$/ { bad++ } END { print (NR > 0 && !bad) ? "whole answer sets" : "broken output" }' "$tmp/out"
