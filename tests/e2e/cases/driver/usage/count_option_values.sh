# -n= takes a whole number: any other value is named and ignored, as for -N=.
for value in -1 abc "" 1x 1000000000 1; do
  echo "== -n=$value" >&2
  "$VELMOR" -silent "-n=$value" choice.dl
done
