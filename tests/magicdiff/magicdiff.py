#!/usr/bin/env python3
"""Randomised test of the magic-set rewritings: random programs with a
query run under -brave and -cautious, without magic sets and with -DMS
and -ODMS, must give the same answer.

    magicdiff.py VELMOR [--seed S | --seed-from TEXT] [--count N] [--keep DIR]

A program has facts over a few constants, rules for a transitive closure,
negation (stratified and through even and odd cycles), disjunction,
strongly negated atoms, and among them the shapes that leave a program
without an answer set where the query does not reach (an odd cycle
through negation, propositional or in some instances only, a constraint
over unreached atoms); the query is ground or not, with negative
literals. The rewriting must not change what the program means: the run
without magic sets gives the answer (verdicts compared without their
evidence, which the rewriting's own atoms may change; tuples as sets).
Exit code 0 when every program agreed, 1 otherwise.
"""
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import campaign  # noqa: E402

TIMEOUT = 30
CONSTANTS = ["a", "b", "c"]

# Rule groups, each a list of rules taken together.
GROUPS = [
    ["p(X,Y) :- e(X,Y).", "p(X,Y) :- e(X,Z), p(Z,Y)."],
    ["p(X,Y) :- e(X,Y)."],
    ["q(X) :- p(X,Y), not r(Y)."],
    ["q(X) :- d(X), not s(X)."],
    ["r(X) v s(X) :- d(X)."],
    ["r(X) :- d(X), not s(X).", "s(X) :- d(X), not r(X)."],
    ["s(X) :- p(X,X)."],
    ["-q(X) :- d(X), s(X)."],
    ["t(X) :- d(X), not q(X)."],
    # odd cycles through negation
    ["u :- not v.", "v :- not w.", "w :- not u."],
    ["u :- not u, d(a)."],
    ["o(X) :- d(X), not o(X), f(X)."],
    ["o(X) :- q(X), not o(X)."],
    ["u v w.", "u :- not w.", "w :- not o(a)."],
    # constraints
    [":- u."],
    [":- s(X), f(X)."],
    # a query atom over the unreached part
    ["q(X) :- d(X), u."],
]

QUERIES = ["p(a,Y) ?", "p(X,b) ?", "p(a,b) ?", "q(X) ?", "q(a) ?", "not q(b) ?",
           "p(a,Y), not r(Y) ?", "t(X) ?", "p(X,Y), q(X) ?", "s(b) ?", "o(X) ?", "-q(X) ?"]


def program(seed):
    rnd = random.Random(seed)
    out = []
    for x in CONSTANTS:
        for y in CONSTANTS:
            if rnd.random() < 0.3:
                out.append("e(%s,%s)." % (x, y))
        if rnd.random() < 0.7:
            out.append("d(%s)." % x)
        if rnd.random() < 0.3:
            out.append("f(%s)." % x)
    out += GROUPS[0] if rnd.random() < 0.6 else GROUPS[1]
    for group in rnd.sample(GROUPS[2:], rnd.randint(1, 6)):
        out += group
    out.append(rnd.choice(QUERIES))
    return "\n".join(out) + "\n"


def answer(velmor, path, mode, options):
    r = campaign.run(velmor, ["-silent", mode] + options + [path], TIMEOUT)
    if r is None:
        return ("time-out",)
    lines = r.stdout.split("\n")
    verdicts = [l.split(", evidenced by ")[0] for l in lines if l]
    return (r.returncode, tuple(sorted(verdicts)))


def main():
    ap = campaign.parser(count=50)
    ap.add_argument("--keep")
    a = campaign.parse(ap)
    work = a.keep or tempfile.mkdtemp()
    os.makedirs(work, exist_ok=True)
    bad = 0
    for seed in range(a.seed, a.seed + a.count):
        text = program(seed)
        path = os.path.join(work, "seed%d.dl" % seed)
        with open(path, "w") as f:
            f.write(text)
        for mode in ("-brave", "-cautious"):
            want = answer(a.velmor, path, mode, [])
            for options in (["-DMS"], ["-ODMS"]):
                got = answer(a.velmor, path, mode, options)
                if got != want and "time-out" not in want:
                    bad += 1
                    print("seed %d, %s %s: %r, without magic sets %r\n%s" %
                          (seed, mode, options[0], got, want, text))
                elif "time-out" in want:
                    bad += 1
                    print("seed %d, %s: time-out\n%s" % (seed, mode, text))
        if not a.keep:
            os.remove(path)
    if not a.keep:
        os.rmdir(work)
    return campaign.summary(a.count, a.seed, bad)


if __name__ == "__main__":
    sys.exit(main())
