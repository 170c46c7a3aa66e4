# An assignment aggregate's variable read by later literals: every body
# order gives the same answer, each line below under the default order,
# -OGo1 and -OGo0. Lines starting with "%" say what the programs after
# them show.
. "$(dirname "${BASH_SOURCE[0]}")/under_orders.sh"
under_orders <<'PROGRAMS'
% A negated literal over N is tested after N = ...: q(1) holds, so no r.
f(1). q(1). r :- N = #count{X : f(X)}, not q(N).
f(1). q(1). r(N) :- not q(N), N = #count{X : f(X)}.
f(1). q(1). r :- N = #sum{X : f(X)}, not q(N).
f(1). q(1). r :- N = #times{X : f(X)}, not q(N).
f(1). q(1). r :- N = #min{X : f(X)}, not q(N).
f(1). q(1). r :- N = #max{X : f(X)}, not q(N).
% ... in a constraint (both answer sets stay) and a weak constraint (no cost).
f(1). q(1). r v s. :- r, N = #count{X : f(X)}, not q(N).
f(1). q(1). r v s. :~ r, N = #count{X : f(X)}, not q(N). [1:1]
% An aggregate guarded by an assigned variable, written before or after it;
% over a predicate without atoms the guard decides (0 < 1).
f(1). g(1). t :- N = #count{X : f(X)}, #count{X : g(X)} <= N.
f(1). g(1). t :- #count{X : g(X)} <= N, N = #count{X : f(X)}.
f(1). ok :- N = #count{X : f(X)}, #count{X : g(X)} < N.
% A guard computed by an arithmetic built-in written after the aggregate:
% #count{Y : f(Y)} is 2, never above X + 1.
#maxint = 9. d(1). d(2). f(1). f(3). r(X) :- d(X), #count{Y : f(Y)} > M, M = X + 1.
#maxint = 9. d(0). f(1). f(3). r(X) :- d(X), #count{Y : f(Y)} > M, M = X + 1.
% A variable bound by an assignment is global in another aggregate's set:
% N is 2, two atoms g(_,2).
f(1). f(2). g(1,2). g(2,2). g(3,1). g(4,5). r(N,M) :- N = #count{X : f(X)}, M = #count{Y : g(Y,N)}.
f(1). f(2). g(1,2). g(2,2). g(3,1). g(4,5). r(N,M) :- M = #count{Y : g(Y,N), Y > 0}, N = #count{X : f(X)}.
f(1). f(2). g(1,2). g(2,2). g(3,1). g(4,5). r4(N) :- N = #count{X : f(X)}, #count{Y : g(Y,N)} > 2.
% ... also when the set only compares with it: the Y of g below 2 sum to 1.
f(1). f(2). g(1,2). g(2,2). g(3,1). g(4,5). t(N,M) :- N = #count{X : f(X)}, M = #sum{Y : g(Y,Z), Y < N}.
% ... and not from the arithmetic that reads it, which would enumerate it:
% ok(3) where c(3) holds.
#maxint = 9. g(0,3). g(3,2). c(1) v nc(1). c(3) v nc(3). ok(M) :- N = #count{X : g(X,Z)}, #count{Y : c(Y), Y > N} >= 1, M = N + 1.
% Two sets that each read the other's assigned variable are not safe.
f(1). h(N,M) :- N = #count{X : f(X), X < M}, M = #count{Y : f(Y), Y < N}.
% An assignment's auxiliary rule takes only what its set needs, not the
% undecided not p(M) beside it: two answer sets.
e(1). d(2). p(X) v np(X) :- d(X). h(N) :- N = #count{X : e(X)}, d(M), not p(M).
% Every comparison after its binders: -OGo0 answers too.
r0(1,1). r0(2,1). q :- r0(X,Y), X <= 2, 1 = #count{A : r0(X,A)}.
r0(1,1). r0(2,1). a(A,X) :- r0(X,Y), X <= 2, r0(X,A).
PROGRAMS
