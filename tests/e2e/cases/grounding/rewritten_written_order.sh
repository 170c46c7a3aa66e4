# Under -OGo0 a comparison is accepted where the body as written binds its
# variables first, also when a rewriting moves it into the definition of an
# auxiliary predicate with the literal that binds it (the projection, and
# the context of an aggregate, which is made also under -OR-): q(X,Y), Y > 2
# is defined in that order and answered; Y > 2, q(X,Y) gives up, as without
# the projection (-OR-). -OGo1 answers all.
while IFS= read -r program; do
  echo "$program"
  for options in "-OGo0" "-OGo0 -OR-" "-OGo1"; do
    echo "$options"
    # shellcheck disable=SC2086
    echo "$program" | "$VELMOR" -silent $options -- 2>&1
    echo "exit $?"
  done
done <<'PROGRAMS'
q(1,3). q(2,1). r(1). r(2). p(X) :- q(X,Y), Y > 2, r(X).
q(1,3). q(2,1). r(1). r(2). p(X) :- Y > 2, q(X,Y), r(X).
c(1,2,3). c(4,3,3). v(9). f(V1) :- c(V1,V2,V3), c(V4,V3,V3), V2 < 3, not v(V4).
#maxint=5. right(1,2,3). g(1,1). p(V1) :- right(V1,V2,V3), V2 <= 4, #count{A0 : g(A0,V1)} < 2.
#maxint=5. right(1,2,3). g(1,1). p(V1) :- V2 <= 4, right(V1,V2,V3), #count{A0 : g(A0,V1)} < 2.
PROGRAMS
