#!/usr/bin/env python3
"""Checks oracle.py on programs whose answer sets are known by hand:
    oracle_test.py VELMOR
Each case is a program and its answer sets; then the verdict names the side
that reports a set that is not an answer set, or misses one."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle  # noqa: E402

CASES = [
    # minimality: b would need a, so {a, b} is not minimal
    ("a v b. a :- b.", [{"a"}]),
    ("p :- not p.", []),
    ("a :- not b. b :- not a. c :- a. c :- b.", [{"a", "c"}, {"b", "c"}]),
    # a loop gives no support: {a, b} is minimal only beside c
    ("a :- b. b :- a. c v a.", [{"c"}, {"a", "b"}]),
    # an aggregate over undecided atoms, beside a constraint
    ("e(1). e(2). p(X) v q(X) :- e(X). :- p(1), q(2). ok :- #count{X : p(X)} >= 1.",
     [{"e(1)", "e(2)", "q(1)", "q(2)"}, {"e(1)", "e(2)", "p(1)", "p(2)", "ok"},
      {"e(1)", "e(2)", "q(1)", "p(2)", "ok"}]),
    # a negated aggregate is evaluated as the aggregate, then negated
    ("p(1) v q(1). p(2) v q(2). :- not 1 <= #count{X : p(X)} <= 1.",
     [{"p(1)", "q(2)"}, {"q(1)", "p(2)"}]),
    # an odd cycle through negation has no answer set
    ("a :- not b. b :- not c. c :- not a.", []),
    # strong negation: p and -p never together
    ("-a :- not a. a :- not -a. b v -b. :- b.", [{"a", "-b"}, {"-a", "-b"}]),
    # quoted constants with commas and blanks stay one term
    ('e("x,y"). e("a b"). p(X) v q(X) :- e(X). :- p("x,y").',
     [{'e("x,y")', 'e("a b")', 'q("x,y")', 'p("a b")'}, {'e("x,y")', 'e("a b")', 'q("x,y")', 'q("a b")'}]),
]


def main():
    velmor = sys.argv[1]
    bad = 0
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "case.dl")
        for text, want in CASES:
            with open(path, "w") as f:
                f.write(text + "\n")
            got = oracle.ground(velmor, path).enumerate()
            if got != {frozenset(m) for m in want}:
                bad += 1
                print("FAIL %s\n  want %s\n  got  %s" % (text, sorted(map(sorted, want)), sorted(map(sorted, got))))
        with open(path, "w") as f:
            f.write("a v b. a :- b.\n")
        for memory, database, side in (([{"a"}], [{"a"}, {"a", "b"}], "database is wrong (reports"),
                                       ([], [{"a"}], "memory is wrong (misses"),
                                       ([{"b"}], [{"a"}], "memory is wrong (reports")):
            v = oracle.verdict(velmor, path, {frozenset(m) for m in memory}, {frozenset(m) for m in database})
            if not v.startswith(side):
                bad += 1
                print("FAIL verdict %s / %s: %s" % (memory, database, v))
    print("oracle: %d cases, %d failures" % (len(CASES) + 3, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
