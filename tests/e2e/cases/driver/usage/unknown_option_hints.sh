# Each rejected word is named on standard error, with a hint when it looks
# like an option (a value after a blank or glued on, another case, "--").
for args in "-n 3" "-n3" "-n a.dl" "-filter p" "--help" "--version" "-Silent" "--stats" "-FDMin"; do
  echo "== $args" >&2
  # shellcheck disable=SC2086
  "$VELMOR" -silent $args a.dl >/dev/null
  echo "$args: exit $?"
done
