#!/usr/bin/env python3
"""Differential test of the in-memory grounder against itself: the programs
of gen.py under the default body order (-OGo2), the simple one (-OGo1), the
written one (-OGo0) and without semi-naive evaluation (-OGs-) must have the
same answer sets (and the same answers to a query), since the order and the
fixpoint only change how the instantiation is computed.

    orderdiff.py VELMOR [--seed S | --seed-from TEXT] [--count N]
                 [--without F,...] [--program FILE...]

A program's own "% options:" line is left out (every order runs here);
its "% reasoning:" line is kept.  -OGo0 may refuse a body whose comparison
comes before the literals binding it ("Could not compensate due to -OGo0 -
giving up."): that is its definition, counted, not a finding; any other
refusal by one run that another does not share is.  A run that passes the
time limit (the default one or a variant) is a finding: a grounder slowed
down on one shape fails here rather than dropping the program; gen.py
bounds the number of answer sets, so no sound run comes near it.  Where the answer sets differ, oracle.py judges
them by brute force.  Exit code 0 when every program agreed, 1 otherwise.
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import campaign  # noqa: E402
import dbdiff  # noqa: E402
import gen  # noqa: E402
import oracle  # noqa: E402

TIMEOUT = 30
VARIANTS = [[], ["-OGo1"], ["-OGo0"], ["-OGs-"]]
GIVE_UP = "Could not compensate due to -OGo0 - giving up."


def run(velmor, args, cwd):
    try:
        r = subprocess.run([velmor] + args, capture_output=True, text=True, timeout=TIMEOUT, cwd=cwd)
    except subprocess.TimeoutExpired:
        return None
    return r.returncode, r.stdout, r.stderr


def check(velmor, text, work):
    """None when every run agrees with the default order, else the text
    that describes the mismatch; second value: 1 when -OGo0 gave up."""
    path = os.path.join(work, "prog.dl")
    with open(path, "w") as f:
        f.write(gen.without_databases(text))
    reasoning = dbdiff.header(text, "reasoning")
    base = run(velmor, ["-silent"] + reasoning + ["prog.dl"], work)
    if base is None:
        return "\n".join(["--- program", text.rstrip(), "--- default order: no end within %d s" % TIMEOUT]), 0
    problems, refused = [], 0
    for variant in VARIANTS[1:]:
        other = run(velmor, ["-silent"] + variant + reasoning + ["prog.dl"], work)
        if other is None:
            problems.append((variant, ("timeout", "", ""), "no end within %d s" % TIMEOUT))
            continue
        if variant == ["-OGo0"] and other[0] != 0 and GIVE_UP in other[2]:
            refused = 1
            continue
        if (base[0] == 0) != (other[0] == 0):
            problems.append((variant, other, "exit code %d by default, %s" % (base[0], other[0])))
        elif base[0] == 0 and dbdiff.answers(base[1]) != dbdiff.answers(other[1]):
            verdict = None
            if not reasoning:
                verdict = oracle.verdict(velmor, "prog.dl", dbdiff.answers(base[1])[0], dbdiff.answers(other[1])[0],
                                         cwd=work, names=("the default order", " ".join(variant)))
            problems.append((variant, other, "different answers" +
                             ("\n--- by the semantics (brute-force answer sets)\n" + verdict if verdict else "")))
    if not problems:
        return None, refused
    out = ["--- program", text.rstrip(), "--- default order (exit %d)" % base[0], base[1].rstrip()]
    if base[2].strip():
        out += ["--- default order, standard error", base[2].rstrip()]
    for variant, other, what in problems:
        out += ["--- %s (exit %s): %s" % (" ".join(variant), other[0], what), other[1].rstrip()]
        if other[2].strip():
            out += ["--- %s, standard error" % " ".join(variant), other[2].rstrip()]
    return "\n".join(out), refused


def main():
    ap = campaign.parser(count=10)
    ap.add_argument("--without", default="")
    ap.add_argument("--program", nargs="*")
    a = campaign.parse(ap)
    velmor = os.path.abspath(a.velmor)
    without = gen.parse_without(a.without)
    if a.program:
        programs = [(p, open(p).read()) for p in a.program]
    else:
        programs = [(s, gen.program(s, without)) for s in range(a.seed, a.seed + a.count)]
    bad = refused = 0
    me = os.path.abspath(__file__)
    with tempfile.TemporaryDirectory() as work:
        for name, text in programs:
            found, gave_up = check(velmor, text, work)
            refused += gave_up
            if found is None:
                continue
            bad += 1
            if isinstance(name, int):
                repro = "%s %s --seed %d --count 1%s" % (me, a.velmor, name,
                                                         " --without " + ",".join(without) if without else "")
                name = "seed %d" % name
            else:
                repro = "%s %s --program %s" % (me, a.velmor, name)
            print("=== MISMATCH %s\n%s\n--- reproduce\n%s" % (name, found, repro), flush=True)
    seeds = "" if a.program else ", seeds %d..%d" % (a.seed, a.seed + a.count - 1)
    print("orderdiff: %d programs%s, %d mismatches, %d refused under -OGo0%s" % (
        len(programs), seeds, bad, refused, (" (without %s)" % ",".join(without)) if without else ""))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
