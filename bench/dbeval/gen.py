#!/usr/bin/env python3
"""Instances of the database-evaluation benchmarks (deterministic per seed).

    gen.py join [--facts N] [--seed S]      stratified join over N facts
    gen.py closure [--nodes N] [--seed S]   recursive closure over N nodes
    gen.py graph [--nodes N] [--edges M] [--seed S]
                                            closure of a random digraph
    gen.py pairjoin [--facts N] [--seed S]  one join of two N-fact tables
    gen.py remainder [--facts N]            N independent guesses, a rule
                                            over all of them (run -n=1)
    gen.py pairs [--nodes N]                a guess per pair of N numbers
                                            (run -n=1)

join: employees in departments, departments in regions, and salaries for
most employees (N facts in all, split 60/1/39 per cent); a join stratum
(works_in) under a negation stratum (unpaid) and a join back to the facts
(colleague pairs are left out: they would be quadratic).
closure: a random digraph with two edges per node plus a ring through all
nodes, so every node reaches every other (N*N path atoms).
graph: the same rules over M distinct random edges between N nodes (no
loops, no ring); at the defaults, 2,000 nodes and 2,300 edges of seed 1,
the closure has 68,113 path atoms; without --edges, 1.15 edges a node.
pairjoin: N facts a(i, k) and N facts b(k, j) over a random matching of
the keys k, and j(X, Z) :- a(X, Y), b(Y, Z): N results (default 50,000).
remainder: N facts e(i), p(X) v q(X) :- e(X). and r(X) :- p(X), e(Y),
Y < 3.: rules that stay undecided after the deterministic part (default
60,000).
pairs: w(0..N-1) and a(X, Y) v b(X, Y) :- w(X), w(Y), X < Y.: N(N-1)/2
undecided rules (default 400).
"""
import argparse
import random


def join(facts, rng):
    depts = max(1, facts // 100)
    emps = facts * 60 // 100
    paid = facts - emps - depts
    out = []
    for d in range(depts):
        out.append(f"dept(d{d}, r{rng.randrange(max(1, depts // 10))}).")
    for e in range(emps):
        out.append(f"emp(e{e}, d{rng.randrange(depts)}).")
    for e in rng.sample(range(emps), min(paid, emps)):
        out.append(f"salary(e{e}, {rng.randrange(1, 10)}).")
    out += [
        "works_in(E, R) :- emp(E, D), dept(D, R).",
        "paid(E) :- salary(E, S).",
        "unpaid(E, R) :- works_in(E, R), not paid(E).",
        "band(E, S) :- salary(E, S), works_in(E, R), S > 5.",
    ]
    return out


def closure(nodes, rng):
    out = [f"edge({i}, {(i + 1) % nodes})." for i in range(nodes)]
    seen = set()
    for i in range(nodes):
        for _ in range(2):
            j = rng.randrange(nodes)
            if j != i and (i, j) not in seen and j != (i + 1) % nodes:
                seen.add((i, j))
                out.append(f"edge({i}, {j}).")
    out += [
        "path(X, Y) :- edge(X, Y).",
        "path(X, Z) :- path(X, Y), edge(Y, Z).",
    ]
    return out


def graph(nodes, edges, rng):
    chosen = set()
    while len(chosen) < edges:
        a, b = rng.randrange(nodes), rng.randrange(nodes)
        if a != b:
            chosen.add((a, b))
    out = [f"edge({a}, {b})." for a, b in sorted(chosen)]
    out += [
        "path(X, Y) :- edge(X, Y).",
        "path(X, Z) :- path(X, Y), edge(Y, Z).",
    ]
    return out


def pairjoin(facts, rng):
    keys = list(range(facts))
    rng.shuffle(keys)
    out = [f"a(x{i}, k{keys[i]})." for i in range(facts)]
    rng.shuffle(keys)
    out += [f"b(k{keys[i]}, y{i})." for i in range(facts)]
    out.append("j(X, Z) :- a(X, Y), b(Y, Z).")
    return out


def remainder(facts):
    out = [f"e({i})." for i in range(facts)]
    out += ["p(X) v q(X) :- e(X).", "r(X) :- p(X), e(Y), Y < 3."]
    return out


def pairs(nodes):
    return [f"#maxint={max(nodes - 1, 1)}.", f"w(0..{nodes - 1}).",
            "a(X, Y) v b(X, Y) :- w(X), w(Y), X < Y."]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("family", choices=["join", "closure", "graph", "pairjoin", "remainder", "pairs"])
    p.add_argument("--facts", type=int)
    p.add_argument("--nodes", type=int)
    p.add_argument("--edges", type=int)
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args()
    rng = random.Random(a.seed)
    if a.family == "join":
        lines = join(a.facts or 100000, rng)
    elif a.family == "closure":
        lines = closure(a.nodes or 300, rng)
    elif a.family == "graph":
        nodes = a.nodes or 2000
        lines = graph(nodes, a.edges or nodes * 115 // 100, rng)
    elif a.family == "pairjoin":
        lines = pairjoin(a.facts or 50000, rng)
    elif a.family == "remainder":
        lines = remainder(a.facts or 60000)
    else:
        lines = pairs(a.nodes or 400)
    print("\n".join(lines))


if __name__ == "__main__":
    main()
