#!/usr/bin/env python3
"""Reachability instances for the magic-set benchmarks.

  bench/magic/gen.py reach CLUSTERS NODES EDGES [SEED]
      CLUSTERS disjoint random digraphs of NODES nodes and EDGES edges each,
      transitive closure, and the query path(n0_0, Y)? from one node of the
      first cluster.  Without magic sets the closure of every cluster is
      computed; with them only the first cluster's.
  bench/magic/gen.py chain LENGTH
      a single chain n0 -> n1 -> ... and the query path(nK, Y)? from its
      middle: magic sets compute the closure of the second half only.
"""
import random
import sys


def reach(clusters, nodes, edges, seed):
    rnd = random.Random(seed)
    out = []
    for c in range(clusters):
        seen = set()
        # a spanning path keeps every cluster connected
        for i in range(nodes - 1):
            seen.add((i, i + 1))
        while len(seen) < edges:
            a, b = rnd.randrange(nodes), rnd.randrange(nodes)
            if a != b:
                seen.add((a, b))
        for a, b in sorted(seen):
            out.append(f"edge(n{c}_{a},n{c}_{b}).")
    out.append("path(X,Y) :- edge(X,Y).")
    out.append("path(X,Y) :- edge(X,Z), path(Z,Y).")
    out.append("path(n0_0,Y)?")
    return out


def chain(length):
    out = [f"edge(n{i},n{i + 1})." for i in range(length)]
    out.append("path(X,Y) :- edge(X,Y).")
    out.append("path(X,Y) :- edge(X,Z), path(Z,Y).")
    out.append(f"path(n{length // 2},Y)?")
    return out


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if sys.argv[1] == "reach":
        clusters, nodes, edges = (int(x) for x in sys.argv[2:5])
        seed = int(sys.argv[5]) if len(sys.argv) > 5 else 1
        lines = reach(clusters, nodes, edges, seed)
    elif sys.argv[1] == "chain":
        lines = chain(int(sys.argv[2]))
    else:
        sys.exit(__doc__)
    print("\n".join(lines))


if __name__ == "__main__":
    main()
