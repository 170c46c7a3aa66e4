#!/usr/bin/env python3
"""Instances of the shapes that search-heavy answer-set benchmarks use,
for comparing -search=learn with -search=lookahead.

    bench/learn/gen.py FAMILY SIZE [--seed S] [--colours K] > instance.dl

Families (deterministic for a family, size and seed):
  queens       N queens on an N x N board (run with -n=1)
  colouring    a random graph of SIZE nodes coloured with K colours (default
               4), with the number of edges near the ratio where random
               graphs stop being K-colourable (run with -n=1)
  hamiltonian  a random digraph of SIZE nodes, out-degree 4 and one planted
               cycle, asking for a Hamiltonian cycle (run with -n=1)
"""
import argparse
import random

# edges per node near the colourability threshold of random graphs
THRESHOLD = {3: 2.3, 4: 4.4, 5: 7.0, 6: 10.0}


def queens(rng, n, _k):
    out = ["#maxint = %d." % (2 * n)]
    out += ["row(%d)." % i for i in range(1, n + 1)]
    out.append(" v ".join("q(R,%d)" % c for c in range(1, n + 1)) + " :- row(R).")
    out += [":- q(R1,C), q(R2,C), R1 != R2.",
            ":- q(R1,C1), q(R2,C2), R1 < R2, S = R1 + C1, S = R2 + C2.",
            ":- q(R1,C1), q(R2,C2), R1 < R2, D = R1 + C2, D = R2 + C1."]
    return out


def colouring(rng, n, k):
    m = int(THRESHOLD[k] * n * 0.95)
    edges = set()
    while len(edges) < m:
        a, b = rng.randrange(1, n + 1), rng.randrange(1, n + 1)
        if a != b:
            edges.add((min(a, b), max(a, b)))
    out = ["node(%d)." % i for i in range(1, n + 1)]
    out += ["edge(%d,%d)." % e for e in sorted(edges)]
    out += ["colour(%d)." % c for c in range(1, k + 1)]
    out.append(" v ".join("col(X,%d)" % c for c in range(1, k + 1)) + " :- node(X).")
    out.append(":- edge(X,Y), col(X,C), col(Y,C).")
    return out


def hamiltonian(rng, n, _k):
    cycle = [1] + rng.sample(range(2, n + 1), n - 1)
    arcs = {(cycle[i], cycle[(i + 1) % n]) for i in range(n)}
    for a in range(1, n + 1):
        while sum(1 for (x, _) in arcs if x == a) < 4:
            b = rng.randrange(1, n + 1)
            if b != a:
                arcs.add((a, b))
    out = ["node(%d)." % i for i in range(1, n + 1)]
    out += ["arc(%d,%d)." % a for a in sorted(arcs)]
    out += ["start(1).",
            "in(X,Y) v out(X,Y) :- arc(X,Y).",
            ":- in(X,Y), in(X,Z), Y != Z.",
            ":- in(X,Y), in(Z,Y), X != Z.",
            "hasin(Y) :- in(X,Y).",
            "hasout(X) :- in(X,Y).",
            ":- node(X), not hasin(X).",
            ":- node(X), not hasout(X).",
            "reached(X) :- start(X).",
            "reached(Y) :- reached(X), in(X,Y).",
            ":- node(X), not reached(X)."]
    return out


FAMILIES = {"queens": queens, "colouring": colouring, "hamiltonian": hamiltonian}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("family", choices=sorted(FAMILIES))
    ap.add_argument("size", type=int)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--colours", type=int, default=4, choices=sorted(THRESHOLD))
    a = ap.parse_args()
    rng = random.Random("%s/%d/%d/%d" % (a.family, a.size, a.seed, a.colours))
    print("\n".join(FAMILIES[a.family](rng, a.size, a.colours)))


if __name__ == "__main__":
    main()
