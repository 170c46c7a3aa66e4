#!/usr/bin/env python3
"""Head-cycle instances for the stability check.

  gen.py pairs N     p(i) <-> q(i) behind  p(i) v q(i): one answer set, whose
                     check hands all 2N+1 true atoms to the inner search
  gen.py triples N   p(i) v q(i) v r(i) with p(i) <-> q(i): 2^N answer sets,
                     every one checked, every candidate with a lone p or q
                     (or all three) rejected
  gen.py ring N      p(i) v q(i), and p(i+1) :- q(i), q(i+1) :- p(i) around a
                     ring of odd length N: one head cycle through all 2N atoms
"""
import sys


def pairs(n):
    return "\n".join([
        "#maxint = %d." % n,
        "d(X) :- #int(X), X > 0.",
        "p(X) v q(X) :- d(X).",
        "p(X) :- q(X).",
        "q(X) :- p(X).",
        "ok :- p(1).",
    ])


def triples(n):
    return "\n".join(["d(%d)." % i for i in range(1, n + 1)] + [
        "p(X) v q(X) v r(X) :- d(X).",
        "p(X) :- q(X).",
        "q(X) :- p(X).",
    ])


def ring(n):
    if n % 2 == 0:
        n += 1
    return "\n".join(["next(%d,%d)." % (i, i % n + 1) for i in range(1, n + 1)] + [
        "d(X) :- next(X,Y).",
        "p(X) v q(X) :- d(X).",
        "p(Y) :- q(X), next(X,Y).",
        "q(Y) :- p(X), next(X,Y).",
        "ok :- p(1), q(1).",
    ])


def main():
    family, n = sys.argv[1], int(sys.argv[2])
    print({"pairs": pairs, "triples": triples, "ring": ring}[family](n))


if __name__ == "__main__":
    main()
