# A negated literal over a variable that only an arithmetic built-in
# computes is tested after the built-in, under every body order: here
# V5 = V4 * V4 enumerates V4 and "not e(V5,a)" must see V5's value, so
# a(1) (1 * 1 = 1, and e(1,a) holds) is never derived.
for order in -OGo0 -OGo1 -OGo2; do
  echo "$order"
  "$VELMOR" -silent "$order" -filter=a -- 2>&1 <<'PROGRAM'
#maxint=3.
e(1,a). z0(1). w(1,2).
z(X) :- z0(X).
r(X,Y) :- w(X,Y).
a(V4) :- r(V1,V2), z(V1), V5 = V4 * V4, not e(V5,a).
PROGRAM
  echo "exit $?"
done
