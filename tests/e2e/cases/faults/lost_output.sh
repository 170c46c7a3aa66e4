# Output that cannot be written: a full disk, a closed descriptor, and a
# reader that went away while SIGPIPE is ignored. Each run says so and
# exits with code 2; the search over choices.dl stops at once instead of
# running on.
[ -w /dev/full ] || { echo "no /dev/full" >&2; exit 77; }
trap '' PIPE
for args in "-silent choices.dl" "-silent -n=1 choices.dl" "-help" "-silent -instantiate choices.dl"; do
  echo "$args, full disk:"
  timeout 60 "$VELMOR" $args >/dev/full
  echo "exit $?"
done
echo "closed output:"
timeout 60 "$VELMOR" -silent choices.dl >&-
echo "exit $?"
echo "reader gone:"
timeout 60 "$VELMOR" -silent choices.dl | head -n 1 >/dev/null
echo "exit ${PIPESTATUS[0]}"
