# An aggregate's set holds the distinct tuples of its aggregated terms: a
# variable of a one-literal conjunction that is neither aggregated nor
# bound outside must not make one tuple count once per atom behind it.
# An empty set has the value of no element: #count and #sum 0, #times 1,
# #min the largest integer, whether nothing matches or nothing is there.
# Each program runs alone; its answer sets follow it.
while IFS= read -r program; do
  echo "$program"
  echo "$program" | "$VELMOR" -silent -- 2>&1
  echo "exit $?"
done <<'PROGRAMS'
e(3,0). e(2,0). a(N) :- N = #count{A1 : e(A0,A1)}.
e(3,5). e(2,5). a(N) :- N = #sum{A1 : e(A0,A1)}.
e(3,2). e(2,2). e(1,3). a(N) :- N = #times{A1 : e(A0,A1)}.
e(3,5). e(2,5). e(1,4). a(N) :- N = #min{A1 : e(A0,A1)}. b(N) :- N = #max{A1 : e(A0,A1)}.
e(3,5) v x. e(2,5) v y. a :- #sum{A1 : e(A0,A1)} >= 10.
e(3,5) v x. e(2,5) v y. :- #count{A1 : e(A0,A1)} < 2.
e(3,2) v x. e(2,2) v y. e(1,3). a :- #times{A1 : e(A0,A1)} >= 12.
e(3,1) v x. e(2,1) v y. a :- #count{A1 : e(A0,A1)} = 1.
g(1). g(2). e(1,3,5). e(1,4,5). e(2,3,5). e(2,4,6). s(G,N) :- g(G), N = #sum{V : e(G,L,V)}.
g(1). g(2). e(1,3,5). e(1,4,5). e(2,3,5) v x. e(2,4,6). h(G) :- g(G), #sum{V : e(G,L,V)} >= 10.
e(1,3). e(2,4) v x. f(X) :- e(X,X). a :- 0 <= #min{V : e(3,V)}. b :- 0 <= #min{V : f(V)}. c :- 0 <= #min{V : e(2,V)}.
e(1,3). e(2,4) v x. f(X) :- e(X,X). a :- 1 <= #times{V : e(3,V)} <= 1. b :- 1 <= #times{V : f(V)} <= 1. :- not a. :- not b.
PROGRAMS
