#!/usr/bin/env python3
"""Randomised test of brave and cautious reasoning under weak constraints:
the ground query p(c) ? and the non-ground query p(X) ? must agree with
each other and with the answer sets.

    querydiff.py VELMOR [--seed S | --seed-from TEXT] [--count N]

A program guesses p(c) or q(c) for each constant c of d, may derive r and
s from them (stratified), may forbid a combination by a constraint, and
has weak constraints on one or two levels. Its answer sets are the
guesses the constraint leaves, the optimal ones those of least cost
(levels compared from the highest down): under weak constraints both
kinds of query are answered over the optimal answer sets. For every
predicate and constant, -brave and -cautious over p(c) ? must give the
verdict the optimal answer sets give, and p(X) ? the tuples they give
("No stable model found." without an answer set). Exit code 0 when every
program agreed, 1 otherwise.
"""
import itertools
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import campaign  # noqa: E402

TIMEOUT = 30
CONSTANTS = ["1", "2", "3"]


def problem(seed):
    rnd = random.Random(seed)
    domain = [c for c in CONSTANTS if rnd.random() < 0.8]
    rules = ["p(X) v q(X) :- d(X)."]
    derive_r, derive_s = rnd.random() < 0.5, rnd.random() < 0.5
    constraint = None
    if derive_r:
        rules.append("r(X) :- p(X), not q(X).")
    if derive_s:
        rules.append("s(X) :- q(X), not p(X).")
    if rnd.random() < 0.5:
        constraint = (rnd.choice("pq"), rnd.choice(CONSTANTS), rnd.choice("pq"), rnd.choice(CONSTANTS))
        rules.append(":- %s(%s), %s(%s)." % constraint)
    weak = []
    for _ in range(rnd.randint(1, 3)):
        w = (rnd.choice("pqs"), rnd.choice(CONSTANTS + ["X"]), rnd.randint(1, 3), rnd.randint(1, 2))
        weak.append(w)
        body = "%s(%s)" % (w[0], w[1]) + (", d(X)" if w[1] == "X" else "")
        rules.append(":~ %s. [%d:%d]" % (body, w[2], w[3]))
    text = "".join("d(%s). " % c for c in domain) + "\n" + "\n".join(rules) + "\n"
    # the answer sets: one guess of p or q per constant, within the constraint
    models = []
    for guess in itertools.product("pq", repeat=len(domain)):
        m = {"%s(%s)" % (g, c) for g, c in zip(guess, domain)} | {"d(%s)" % c for c in domain}
        if derive_r:
            m |= {"r(%s)" % c for g, c in zip(guess, domain) if g == "p"}
        if derive_s:
            m |= {"s(%s)" % c for g, c in zip(guess, domain) if g == "q"}
        if constraint and "%s(%s)" % constraint[:2] in m and "%s(%s)" % constraint[2:] in m:
            continue
        cost = [0, 0]
        for pred, arg, weight, level in weak:
            args = domain if arg == "X" else [arg]
            cost[level - 1] += weight * sum("%s(%s)" % (pred, a) in m for a in args)
        models.append(((cost[1], cost[0]), m))
    best = min((c for c, _ in models), default=None)
    return text, [m for c, m in models if c == best]


def evidence_of(verdict):
    """The atoms of the answer set a verdict prints as its evidence."""
    inner = verdict.split("{", 1)[1].rsplit("}", 1)[0]
    return set(inner.split(", ")) if inner else set()


def run(velmor, path, mode):
    r = campaign.run(velmor, ["-silent", mode, path], TIMEOUT)
    return "time-out" if r is None else r.stdout


def main():
    ap = campaign.parser(count=50)
    a = campaign.parse(ap)
    work = tempfile.mkdtemp()
    path = os.path.join(work, "query.dl")
    bad = 0
    for seed in range(a.seed, a.seed + a.count):
        text, optimal = problem(seed)
        problems = []
        for pred in "pqrs":
            for mode in ("-brave", "-cautious"):
                with open(path, "w") as f:
                    f.write(text + "%s(X) ?\n" % pred)
                got = run(a.velmor, path, mode)
                if not optimal:
                    want = "No stable model found.\n"
                else:
                    sets = [{x[2:-1] for x in m if x.startswith(pred + "(")} for m in optimal]
                    tuples = set.union(*sets) if mode == "-brave" else set.intersection(*sets)
                    want = "".join(t + "\n" for t in sorted(tuples))
                if "".join(sorted(got.splitlines(True))) != want:
                    problems.append("%s %s(X) ?: %r, the answer sets give %r" % (mode, pred, got, want))
                for c in CONSTANTS:
                    atom = "%s(%s)" % (pred, c)
                    with open(path, "w") as f:
                        f.write(text + atom + " ?\n")
                    got = run(a.velmor, path, mode)
                    if mode == "-brave":
                        truth = any(atom in m for m in optimal)
                        ok = got.startswith(atom + " is bravely true, evidenced by {") if truth \
                            else got == atom + " is bravely false.\n"
                        if truth:
                            ok = ok and evidence_of(got) in optimal
                    else:
                        truth = all(atom in m for m in optimal)
                        ok = got == atom + " is cautiously true.\n" if truth \
                            else got.startswith(atom + " is cautiously false, evidenced by {")
                        if not truth:
                            ok = ok and evidence_of(got) in optimal
                    if not ok:
                        problems.append("%s %s ?: %r, the optimal answer sets say %s" %
                                        (mode, atom, got, truth))
        if problems:
            bad += 1
            print("seed %d:\n%s" % (seed, text) + "\n".join("  " + p for p in problems[:5]))
    if os.path.exists(path):
        os.remove(path)
    os.rmdir(work)
    return campaign.summary(a.count, a.seed, bad)


if __name__ == "__main__":
    sys.exit(main())
