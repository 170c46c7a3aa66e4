#!/usr/bin/env python3
"""Grounding-heavy program families, deterministic for a seed.

    bench/grounding/gen.py FAMILY [--size N] [--seed S] > instance.dl

chain      transitive closure over a chain of N edges
random     transitive closure over a random digraph (N nodes, 1.5N edges)
samegen    same generation over a complete binary tree of depth N
queens     N-queens: one queen per row by a disjunctive guess, column and
           diagonal constraints
colouring  3-colouring guess of a random graph (N nodes, 2.4N edges)
"""
import argparse
import random

DEFAULT = {"chain": 2000, "random": 1200, "samegen": 9, "queens": 11, "colouring": 400}


def chain(rng, n):
    out = [f"edge({i},{i + 1})." for i in range(n)]
    out += ["path(X,Y) :- edge(X,Y).", "path(X,Z) :- path(X,Y), edge(Y,Z)."]
    return out


def random_graph(rng, n):
    edges = set()
    while len(edges) < (3 * n) // 2:
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b:
            edges.add((a, b))
    out = [f"edge({a},{b})." for a, b in sorted(edges)]
    out += ["path(X,Y) :- edge(X,Y).", "path(X,Z) :- path(X,Y), edge(Y,Z)."]
    return out


def samegen(rng, depth):
    # node k has children 2k and 2k+1; the same generation relates every two
    # nodes of one level
    out = []
    for k in range(1, 2 ** depth):
        out += [f"par({2 * k},{k}).", f"par({2 * k + 1},{k})."]
    out.append("person(X) :- par(X,Y).")
    out.append("person(Y) :- par(X,Y).")
    out.append("sg(X,X) :- person(X).")
    out.append("sg(X,Y) :- par(X,XP), sg(XP,YP), par(Y,YP).")
    return out


def queens(rng, n):
    out = [f"#maxint = {2 * n}."]
    out += [f"row({i})." for i in range(1, n + 1)]
    out.append(" v ".join(f"q(R,{c})" for c in range(1, n + 1)) + " :- row(R).")
    out.append(":- q(R1,C), q(R2,C), R1 != R2.")
    out.append(":- q(R1,C1), q(R2,C2), R1 < R2, S = R1 + C1, S = R2 + C2.")
    out.append(":- q(R1,C1), q(R2,C2), R1 < R2, D = R1 + C2, D = R2 + C1.")
    return out


def colouring(rng, n):
    edges = set()
    while len(edges) < (12 * n) // 5:
        a, b = rng.randrange(1, n + 1), rng.randrange(1, n + 1)
        if a != b and (b, a) not in edges:
            edges.add((a, b))
    out = [f"node({i})." for i in range(1, n + 1)]
    out += [f"edge({a},{b})." for a, b in sorted(edges)]
    out.append("col(X,r) v col(X,g) v col(X,b) :- node(X).")
    out.append(":- edge(X,Y), col(X,C), col(Y,C).")
    return out


FAMILIES = {"chain": chain, "random": random_graph, "samegen": samegen, "queens": queens,
            "colouring": colouring}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("family", choices=sorted(FAMILIES))
    ap.add_argument("--size", type=int)
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    size = a.size if a.size is not None else DEFAULT[a.family]
    print("\n".join(FAMILIES[a.family](rng, size)))


if __name__ == "__main__":
    main()
