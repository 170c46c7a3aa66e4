#!/usr/bin/env python3
"""Deterministic generators for the benchmark families.

    bench/gen.py FAMILY [--seed S] [--size N] > instance.dl

Every family prints one rule-language program on standard output; the same
family, size and seed always give the same program.
"""
import argparse
import random
import sys


def chain(rng, n):
    # n edges over n+1 nodes: n(n+1)/2 path atoms
    out = [f"edge({i},{i + 1})." for i in range(n)]
    out += ["path(X,Y) :- edge(X,Y).",
            "path(X,Z) :- path(X,Y), edge(Y,Z)."]
    return out


def closure_neg(rng, n):
    out = [f"node({i})." for i in range(n)]
    edges = set()
    while len(edges) < (3 * n) // 2:
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b:
            edges.add((a, b))
    out += [f"edge({a},{b})." for a, b in sorted(edges)]
    out += ["path(X,Y) :- edge(X,Y).",
            "path(X,Z) :- path(X,Y), edge(Y,Z).",
            "unreach(X,Y) :- node(X), node(Y), not path(X,Y)."]
    return out


def facts(rng, n):
    # n facts e(i,j) on a square grid of constants
    side = 1
    while side * side < n:
        side += 1
    out = []
    for i in range(side):
        for j in range(side):
            if len(out) == n:
                return out
            out.append(f"e({i},{j}).")
    return out


def random_edges(rng, n, m):
    edges = set()
    while len(edges) < m:
        a, b = rng.randrange(1, n + 1), rng.randrange(1, n + 1)
        if a != b and (b, a) not in edges:
            edges.add((a, b))
    return sorted(edges)


def colouring(rng, n):
    out = [f"node({i})." for i in range(1, n + 1)]
    out += [f"edge({a},{b})." for a, b in random_edges(rng, n, (12 * n) // 5)]
    out += ["col(X,r) v col(X,g) v col(X,b) :- node(X).",
            ":- edge(X,Y), col(X,C), col(Y,C)."]
    return out


def hamiltonian(rng, n):
    perm = list(range(2, n + 1))
    rng.shuffle(perm)
    cycle = [1] + perm
    arcs = set()
    for i, a in enumerate(cycle):
        arcs.add((a, cycle[(i + 1) % n]))
    for a in range(1, n + 1):
        while sum(1 for (x, _) in arcs if x == a) < 3:
            b = rng.randrange(1, n + 1)
            if b != a:
                arcs.add((a, b))
    out = [f"node({i})." for i in range(1, n + 1)]
    out += [f"arc({a},{b})." for a, b in sorted(arcs)]
    out += ["start(1).",
            "in(X,Y) v out(X,Y) :- arc(X,Y).",
            "reached(X) :- start(X).",
            "reached(Y) :- reached(X), in(X,Y).",
            ":- node(X), not reached(X).",
            "hasin(Y) :- in(X,Y).",
            "hasout(X) :- in(X,Y).",
            ":- node(X), not hasin(X).",
            ":- node(X), not hasout(X).",
            ":- in(X,Y), in(X,Z), Y != Z.",
            ":- in(X,Y), in(Z,Y), X != Z."]
    return out


def queens(rng, n):
    out = [f"#maxint = {2 * n}."]
    out += [f"row({i})." for i in range(1, n + 1)]
    out.append(" v ".join(f"q(R,{c})" for c in range(1, n + 1)) + " :- row(R).")
    out += [":- q(R1,C), q(R2,C), R1 != R2.",
            ":- q(R1,C1), q(R2,C2), R1 < R2, S = R1 + C1, S = R2 + C2.",
            ":- q(R1,C1), q(R2,C2), R1 < R2, D = R1 + C2, D = R2 + C1."]
    return out


def vertex_cover(rng, n):
    out = [f"node({i})." for i in range(1, n + 1)]
    out += [f"weight({i},{rng.randint(1, 10)})." for i in range(1, n + 1)]
    out += [f"edge({a},{b})." for a, b in random_edges(rng, n, 2 * n)]
    out += ["in(X) v out(X) :- node(X).",
            ":- edge(X,Y), out(X), out(Y).",
            ":~ in(X), weight(X,W). [W:2]",
            ":~ in(X). [1:1]"]
    return out


def qbf(rng, n):
    # exists n variables, forall 60/14 * n, 30 DNF terms per exists variable
    return qbf_terms(rng, n, (60 * n) // 14, 30 * n)


def qbf_large(rng, n):
    # the larger fixed shape: exists 20 / forall 80 / 520 terms at n = 20
    return qbf_terms(rng, n, 4 * n, 26 * n)


def qbf_terms(rng, ne, na, nt):
    out = []
    for i in range(ne):
        out.append(f"x{i} v nx{i}.")
    for j in range(na):
        out += [f"y{j} v ny{j}.", f"y{j} :- w.", f"ny{j} :- w."]
    for _ in range(nt):
        e = rng.randrange(ne)
        lits = [("x" if rng.random() < 0.5 else "nx") + str(e)]
        for a in rng.sample(range(na), 3):
            lits.append(("y" if rng.random() < 0.5 else "ny") + str(a))
        out.append("w :- " + ", ".join(lits) + ".")
    out.append(":- not w.")
    return out


def subset(rng, n):
    groups = (n * 13) // 40
    out = []
    for i in range(1, n + 1):
        out.append(f"item({i}). group({i},{rng.randint(1, groups)}). "
                   f"cost({i},{rng.randint(1, 10)}). value({i},{rng.randint(1, 10)}).")
    out += [f"g({k})." for k in range(1, groups + 1)]
    out += ["sel(I) v nsel(I) :- item(I).",
            ":- #sum{C,I : sel(I), cost(I,C)} > 30.",
            ":- #sum{V,I : sel(I), value(I,V)} < 75.",
            ":- g(G), #count{I : sel(I), group(I,G)} > 1."]
    return out


def choices(rng, n):
    # n independent binary choices: the candidates' look-aheads never change
    return [f"a({i}) v b({i})." for i in range(1, n + 1)]


def int_choices(rng, n):
    # n + 1 independent binary choices from one rule over #int: 2(n + 1)
    # ground atoms, one search level per choice
    return [f"#maxint={n}.", "p(X) v q(X) :- #int(X)."]


FAMILIES = {
    "chain": (chain, 2000),
    "closure-neg": (closure_neg, 1200),
    "facts": (facts, 1000000),
    "colouring": (colouring, 400),
    "hamiltonian": (hamiltonian, 45),
    "queens": (queens, 11),
    "vertex-cover": (vertex_cover, 75),
    "qbf": (qbf, 14),
    "subset": (subset, 40),
    "qbf-large": (qbf_large, 20),
    "choices": (choices, 10000),
    "int-choices": (int_choices, 1000000),
}


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("family", choices=sorted(FAMILIES))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--size", type=int, help="family size (default: the budget's size)")
    a = ap.parse_args()
    fn, default = FAMILIES[a.family]
    rng = random.Random(a.seed)
    sys.stdout.write("\n".join(fn(rng, a.size or default)) + "\n")


if __name__ == "__main__":
    main()
