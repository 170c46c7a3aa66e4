#!/usr/bin/env bash
# Runs one end-to-end case and compares what the program printed with the
# expected files beside it.
#   run_case.sh VELMOR CASEDIR NAME
# In CASEDIR:
#   NAME.args  arguments (shell words, file names relative to CASEDIR);
#              without it the program is run on NAME.dl
#   NAME.sh    a bash script run instead of the program, for what arguments
#              cannot say (limits, redirections, signals); it gets the
#              program as $VELMOR, and its output and exit code are
#              compared; its exit code 77 skips the case
#   NAME.in    standard input (default: empty)
#   NAME.out   expected standard output (required: it names the case)
#   NAME.err   expected standard error (default: empty)
#   NAME.code  expected exit code (default: 0; a return of -1 is 255)
# With VELMOR_E2E_UPDATE=1 the expected files are rewritten from this run.
set -u
. "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/case_results.sh"
velmor=$1 dir=$2 name=$3
cd "$dir" || exit 2
if [ -f "$name.args" ]; then
  eval "args=($(cat "$name.args"))"
else
  args=("$name.dl")
fi
input=/dev/null
[ -f "$name.in" ] && input="$name.in"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ -f "$name.sh" ]; then
  VELMOR=$velmor bash "$name.sh" <"$input" >"$tmp/out" 2>"$tmp/err"
  code=$?
  [ "$code" = 77 ] && { echo "skipped: $(cat "$tmp/err")"; exit 77; }
else
  "$velmor" "${args[@]}" <"$input" >"$tmp/out" 2>"$tmp/err"
  code=$?
fi
if [ "${VELMOR_E2E_UPDATE:-0}" = 1 ]; then
  cp "$tmp/out" "$name.out"
  if [ -s "$tmp/err" ]; then cp "$tmp/err" "$name.err"; else rm -f "$name.err"; fi
  if [ "$code" != 0 ]; then echo "$code" >"$name.code"; else rm -f "$name.code"; fi
  exit 0
fi
expected_code=0
[ -f "$name.code" ] && expected_code=$(tr -d '[:space:]' <"$name.code")
expected_err=/dev/null
[ -f "$name.err" ] && expected_err="$name.err"
status=0
compare "$name.out" "$tmp/out" "standard output"
compare "$expected_err" "$tmp/err" "standard error"
if [ "$code" != "$expected_code" ]; then
  echo "--- exit code $code, expected $expected_code"; status=1
fi
exit $status
