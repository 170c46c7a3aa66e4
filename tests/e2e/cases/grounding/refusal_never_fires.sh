# The refusals of an aggregate (an element that is no integer in #sum,
# #times, #min or #max; an assignment over undecided atoms) judge only
# instances whose other literals hold together: every body order gives the
# same verdict, each line below under the default order, -OGo1 and -OGo0.
# Lines starting with "%" say what the programs after them show.
. "$(dirname "${BASH_SOURCE[0]}")/under_orders.sh"
under_orders <<'PROGRAMS'
% A symbol in the set of a rule that never fires: t holds, an atom no fact
% gives, a comparison that never holds, an aggregate that is false.
#maxint=5. e(0). e(a). t. k :- e(0), 2 < #min{V : e(V)}, not t.
#maxint=5. e(0). e(a). k :- e(0), #sum{V : e(V)} > 1, e(b).
#maxint=5. e(0). e(a). k(X) :- e(X), #max{V : e(V)} > 1, X > 3.
#maxint=5. e(0). e(a). :- e(0), #times{V : e(V)} > 1, #count{V : e(V)} > 4.
% ... and in one that fires: refused.
#maxint=5. e(0). e(a). t. k :- e(0), 2 < #min{V : e(V)}, t.
% An assignment over a disjunctive predicate without atoms: its rule never
% fired, the sum is 0.
f(a). r(0). n(X) v p(X) :- f(true), r(X). v(1) :- N = #sum{Y : p(Y)}.
% An assignment over undecided atoms beside a literal that never holds or
% an aggregate that is false (#max is at most 2).
e(1). f(1) v g(1). f(2) v g(2). t(S) :- e(Z), S = #count{Y : f(Y)}, e(5).
e(1). f(1) v g(1). f(2) v g(2). t(S) :- e(Z), S = #count{Y : f(Y)}, #max{Y : f(Y)} > 5.
% ... and in a rule that fires: refused, also where a comparison reads the
% value the assignment leaves open.
e(1). f(1) v g(1). f(2) v g(2). t(S) :- e(Z), S = #count{Y : f(Y)}, S > 1.
PROGRAMS
