# A negated literal or an aggregate over a variable that only an arithmetic
# built-in computes is tested after the built-in, under every body order:
# V5 = V4 * V4 and V3 = V2 + V2 enumerate V4 and V2, and the test must see
# their values. Each program (one per line) runs under -OGo0, -OGo1 and
# -OGo2 and gives the same answer sets: no a(1), since 1 * 1 = 1 and
# e(1,a) holds; w(2), since no s(_,_,V2) holds for V2 = 0. In the last two,
# V6 = V4 * V5 and V8 = V7 * V7 both wait for the negation, which once made
# them pass each other for ever: f holds while some square up to 5 (0, 1,
# 4) is no first argument of t(_,2,2).
while IFS= read -r program; do
  echo "$program"
  for order in -OGo0 -OGo1 -OGo2; do
    echo "$order"
    echo "$program" | "$VELMOR" -silent "$order" -- 2>&1
    echo "exit $?"
  done
done <<'PROGRAMS'
#maxint=3. e(1,a). z0(1). w(1,2). z(X) :- z0(X). r(X,Y) :- w(X,Y). a(V4) :- r(V1,V2), z(V1), V5 = V4 * V4, not e(V5,a).
#maxint=6. s(4,c,2). q(2). i(X) v p(X) :- q(X). w(V1) :- i(V1), V3 = V2 + V2, not t(b), #sum{A0 : s(A0,A1,V2)} < 1.
#maxint=5. c(1,2,b). v(1,2,b). t(0,2,2). t(1,2,2). f :- c(V1,V2,V3), v(V4,V5,V3), V6 = V4 * V5, V8 = V7 * V7, not t(V8,V6,V2), #count{A0 : c(A0,A1,A2)} >= 1.
#maxint=5. c(1,2,b). v(1,2,b). t(0,2,2). t(1,2,2). t(4,2,2). f :- c(V1,V2,V3), v(V4,V5,V3), V6 = V4 * V5, V8 = V7 * V7, not t(V8,V6,V2), #count{A0 : c(A0,A1,A2)} >= 1.
PROGRAMS
