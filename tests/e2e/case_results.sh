# Shared by the case runners: writing and comparing the results of one run.
# Expects `name`, `tmp` (holding out and err), `code` and `status`; the
# database runners' `pick KIND` (the backend's own expected file, else the
# common one) for update_results and compare_code.

update_results() {  # rewrites NAME.out, NAME.err and NAME.code from the run
  local out err codefile
  out=$(pick out); cp "$tmp/out" "${out:-$name.out}"
  err=$(pick err); err=${err:-$name.err}
  if [ -s "$tmp/err" ]; then cp "$tmp/err" "$err"; else rm -f "$err"; fi
  codefile=$(pick code); codefile=${codefile:-$name.code}
  if [ "$code" != 0 ]; then echo "$code" >"$codefile"; else rm -f "$codefile"; fi
}

# The banner names the compiler the binary was built with: that version
# belongs to the build, not to the program, so it is not compared.
mask_build() { sed -E 's/(C\+\+ compiler) [0-9]+(\.[0-9]+)*/\1 VERSION/' "$1"; }

compare() {  # expected-file actual label
  local expected=${1:-/dev/null}
  if ! diff -u --label "$expected" --label "$3" <(mask_build "$expected") <(mask_build "$2") >"$tmp/diff"; then
    echo "--- $3 differs:"; cat "$tmp/diff"; status=1
  fi
}

compare_code() {  # the exit code against NAME.code (default 0)
  local expected_code=0 codefile
  codefile=$(pick code)
  [ -n "$codefile" ] && expected_code=$(tr -d '[:space:]' <"$codefile")
  if [ "$code" != "$expected_code" ]; then echo "--- exit code $code, expected $expected_code"; status=1; fi
}
