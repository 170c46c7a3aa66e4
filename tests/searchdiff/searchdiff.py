#!/usr/bin/env python3
"""Differential test of the two searches: -search=lookahead and
-search=learn must print the same answer sets (and the same answers to a
query) on every program, each answer set once.

    searchdiff.py VELMOR [--seed S | --seed-from TEXT] [--count N]
                  [--program FILE...]

Each seed gives six programs: one of tests/dbdiff/gen.py (every feature
on; its "% reasoning:" line is kept), a propositional one of
`propositional(seed)` below (disjunctive heads, head cycles, default and
strong negation, constraints, facts, weak constraints on several levels,
a ground query under -brave or -cautious; often without an answer set), a
larger one of `conflicts(seed)` (random constraints over choices near the
ratio where models run out, and positive loops fed by the choices), on
which the learning search meets conflicts, restarts and loop nogoods, and
`pigeons(seed)`, where it deletes learned nogoods and compacts its store,
`aggregates(seed)`: aggregates of every kind over chosen items, with
guards and negation, in constraints, weak constraints, rules and a loop,
and `saturation(seed)`: a 2QBF by saturation, whose candidates fail the
stability check of head cycles, often already on a part of their choices.
Four propositional programs in ten also hold aggregates of every kind
over atoms of their own, so the brute force judges those too.  On each
program the two searches run with -n=0, and the learning search also with
-n=K (K answer sets, distinct, among all of them) and with -filter= of one
predicate (the same lines, counted with their repetitions).  A program the
learning search stops on with "-search=learn does not support ..." (exit
1) is counted as not supported yet, not as a finding; any other
difference is one.  Where the answer sets differ, tests/dbdiff/oracle.py
judges by brute force; on the propositional programs the brute-force
answer sets are compared with both searches every time.  A run that passes
the time limit is a finding.  Exit code 0 when every program agreed.
"""
import math
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "dbdiff"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import campaign  # noqa: E402
import dbdiff  # noqa: E402
import gen  # noqa: E402
import oracle  # noqa: E402

TIMEOUT = 60
UNSUPPORTED = "-search=learn does not support"


def propositional(seed):
    """A small ground program: rules with heads of one to three atoms
    (some with strongly negated atoms), bodies of up to three literals,
    constraints and facts."""
    r = random.Random(seed)
    n = r.randint(2, 10)
    atoms = ["a%d" % i for i in range(n)]
    strong = [a for a in atoms if r.random() < 0.2]
    pool = atoms + ["-" + a for a in strong]
    lines = []
    for _ in range(r.randint(1, 3 * n)):
        head = r.sample(pool, min(len(pool), r.choice([1, 1, 1, 2, 2, 3])))
        body = []
        for _ in range(r.choice([0, 1, 1, 2, 2, 3])):
            a = r.choice(pool)
            body.append(("not " if r.random() < 0.4 else "") + a)
        lines.append(" v ".join(head) + (" :- " + ", ".join(body) if body else "") + ".")
    for _ in range(r.choice([0, 0, 1, 1, 2, 3])):
        body = [("not " if r.random() < 0.4 else "") + r.choice(pool) for _ in range(r.randint(1, 3))]
        lines.append(":- " + ", ".join(body) + ".")
    if r.random() < 0.35:
        for _ in range(r.randint(1, 5)):
            body = [("not " if r.random() < 0.3 else "") + r.choice(pool) for _ in range(r.randint(1, 2))]
            lines.append(":~ %s. [%d:%d]" % (", ".join(body), r.randint(1, 3), r.randint(1, 3)))
    if random.Random("aggregates %d" % seed).random() < 0.4:
        lines += element_aggregates(random.Random("elements %d" % seed), pool)
    if r.random() < 0.2:
        # a ground query, asked bravely or cautiously
        query = ", ".join(("not " if r.random() < 0.3 else "") + r.choice(pool) for _ in range(r.randint(1, 2)))
        lines.insert(0, "%% reasoning: %s" % r.choice(["-brave", "-cautious"]))
        lines.append(query + "?")
    return "\n".join(lines) + "\n"


AGGREGATE_KINDS = ["#count", "#sum", "#times", "#min", "#max"]


def aggregate_literal(r, fn, inner, most):
    """An aggregate literal of kind fn over the set `inner`: one guard on
    either side or two, or an equality, up to `most`; negated at times."""
    a, b = sorted(r.randint(0, most) for _ in range(2))
    form = r.randrange(4)
    if form == 0:
        text = "%d %s %s{%s}" % (a, r.choice(["<", "<="]), fn, inner)
    elif form == 1:
        text = "%s{%s} %s %d" % (fn, inner, r.choice(["<", "<=", ">", ">=", "="]), b)
    else:
        text = "%d %s %s{%s} %s %d" % (a, r.choice(["<", "<="]), fn, inner, r.choice(["<", "<="]), b + 1)
    return ("not " if r.random() < 0.3 else "") + text


def element_aggregates(r, pool):
    """Aggregates of every kind over the atoms e(V) of a few values, each
    chosen or derived from another (a positive loop of e atoms at times);
    in rule bodies with heads from `pool` (which no e atom depends on, so
    the aggregates stay stratified) and in constraints.  No e atom is a
    fact: the printed instantiation leaves out the elements grounding
    found true, which the brute force reads (aggregates(seed) has them)."""
    values = sorted(r.sample(range(0, 5), r.randint(2, 4)))
    lines = []
    for v in values:
        k = r.random()
        if k < 0.15 and v != values[0]:
            lines.append("e(%d) :- e(%d)." % (v, r.choice([w for w in values if w != v])))
        else:
            lines.append("e(%d) v ne(%d)." % (v, v))
    for _ in range(r.randint(1, 3)):
        fn = r.choice(AGGREGATE_KINDS)
        agg = aggregate_literal(r, fn, "X : e(X)", {"#count": 4, "#sum": 10, "#times": 24}.get(fn, 4))
        extra = [("not " if r.random() < 0.4 else "") + r.choice(pool) for _ in range(r.choice([0, 0, 1]))]
        body = ", ".join([agg] + extra)
        if r.random() < 0.65:
            lines.append("%s :- %s." % (r.choice(pool), body))
        else:
            lines.append(":- %s." % body)
    return lines


MAX_ANSWER_SETS = 1024


def aggregates(seed):
    """A larger program of aggregates: items chosen or not, each with a
    value; aggregates of every kind over the chosen items (by item, by
    value, or by value and item) in constraints, in rules whose heads the
    constraints, weak constraints and a positive loop read, negated at
    times; guards near the values the choices reach, so that the
    aggregates decide the search."""
    r = random.Random("aggregates %d" % seed)
    n = r.randint(4, 9) if r.random() < 0.6 else r.randint(10, 18)
    lines = ["item(%d). val(%d,%d)." % (i, i, r.choice([0, 1, 1, 2, 2, 3, 4, 5])) for i in range(n)]
    lines.append("x(I) v nx(I) :- item(I), not fixed(I).")
    fixed = r.sample(range(n), r.choice([0, 0, 1, 2]))
    for i in fixed:
        # an item grounding finds chosen: its element is in no set, its value in the bounds
        lines.append("fixed(%d). x(%d)." % (i, i))
    # At most MAX_ANSWER_SETS answer sets, which the harness holds in
    # memory: beyond 10 free items, at most k of them are chosen, k the
    # largest with sum(C(free, j), j <= k) within the bound.
    free, k, within = n - len(fixed), 0, 1
    while k < free and within + math.comb(free, k + 1) <= MAX_ANSWER_SETS:
        k += 1
        within += math.comb(free, k)
    if k < free:
        lines.append(":- #count{I : x(I)} > %d." % (k + len(fixed)))
    heads = []
    for k in range(r.randint(2, 6)):
        fn = r.choice(AGGREGATE_KINDS)
        inner = r.choice(["V,I : x(I), val(I,V)", "V : x(I), val(I,V)"]) if fn != "#count" else \
            r.choice(["I : x(I)", "V : x(I), val(I,V)", "I : nx(I)"])
        most = {"#count": n, "#sum": 2 * n, "#times": 30}.get(fn, 5)
        agg = aggregate_literal(r, fn, inner, most)
        where = r.random()
        if where < 0.35:
            lines.append(":- %s." % agg)
        elif where < 0.8:
            h = "g%d" % k
            heads.append(h)
            lines.append("%s :- %s%s." % (h, agg, ", x(%d)" % r.randrange(n) if r.random() < 0.3 else ""))
        else:
            lines.append(":~ %s. [%d:%d]" % (agg, r.randint(1, 3), r.randint(1, 2)))
    for h in heads:
        k = r.random()
        if k < 0.3:
            lines.append(":- %s%s." % (r.choice(["", "not "]), h))
        elif k < 0.5:
            lines.append(":~ %s. [%d:%d]" % (h, r.randint(1, 3), r.randint(1, 2)))
    if heads and r.random() < 0.5:
        # a positive loop that an aggregate's head feeds
        lines.append("b0 :- b1, x(%d)." % r.randrange(n))
        lines.append("b1 :- b0.")
        lines.append("b1 :- %s." % r.choice(heads))
        lines.append(":- %sb0." % r.choice(["", "not "]))
    return "\n".join(lines) + "\n"


def weak_constraints(text):
    """The weak constraints of a propositional program: (body literals as
    (negated, atom), weight, level)."""
    out = []
    for line in text.splitlines():
        if line.startswith(":~ "):
            body, _, wl = line[3:].partition(". [")
            weight, level = wl.rstrip("]").split(":")
            lits = [(l.strip().startswith("not "), l.strip()[4:] if l.strip().startswith("not ") else l.strip())
                    for l in body.split(",")]
            out.append((lits, int(weight), int(level)))
    return out


def optimal(models, weak):
    """The answer sets of least cost (levels compared from the highest
    down) and that cost."""
    if not weak:
        return models
    levels = max(l for _, _, l in weak)

    def cost(m):
        sums = [0] * (levels + 1)
        for lits, w, l in weak:
            if all((a in m) != neg for neg, a in lits):
                sums[l] += w
        return tuple(reversed(sums))
    if not models:
        return models
    best = min(cost(m) for m in models)
    return {m for m in models if cost(m) == best}


def conflicts(seed):
    """A larger program whose search meets many conflicts: a choice per
    atom, random constraints of three literals near the ratio where they
    stop having models, and a positive loop through atoms b that the choices
    feed."""
    r = random.Random(seed)
    n = r.randint(12, 24) if r.random() < 0.7 else r.randint(40, 70)
    lines = ["x%d v nx%d." % (i, i) for i in range(n)]
    lit = lambda: ("not " if r.random() < 0.5 else "") + "x%d" % r.randrange(n)
    for _ in range(int(n * (r.uniform(3.0, 4.6) if n < 30 else r.uniform(4.2, 4.8)))):
        lines.append(":- %s, %s, %s." % (lit(), lit(), lit()))
    k = r.randint(2, 6)
    for i in range(k):
        lines.append("b%d :- b%d, %s." % (i, (i + 1) % k, lit()))
        if r.random() < 0.4:
            lines.append("b%d :- %s." % (i, lit()))
        if r.random() < 0.3:
            lines.append("b%d v b%d :- %s." % (i, r.randrange(k), lit()))
    for _ in range(r.randint(0, 3)):
        lines.append(":- %sb%d, %s." % ("not " if r.random() < 0.5 else "", r.randrange(k), lit()))
    return "\n".join(lines) + "\n"


def pigeons(seed):
    """Pigeons into holes, each pigeon in one hole, no two in one: with as
    many pigeons as holes (up to 6) every permutation is an answer set, with
    one more (up to 8 holes) none is, and the learning search meets
    thousands of conflicts, deletes learned nogoods and compacts its store.
    Some pigeons are kept out of some holes."""
    r = random.Random(seed)
    if r.random() < 0.5:
        holes = r.randint(3, 6)
        count = holes
    else:
        holes = r.randint(5, 8)
        count = holes + 1
    lines = ["pigeon(%d)." % i for i in range(1, count + 1)]
    lines.append(" v ".join("in(P,%d)" % h for h in range(1, holes + 1)) + " :- pigeon(P).")
    lines.append(":- in(P,H), in(Q,H), P < Q.")
    for _ in range(r.randint(0, holes // 2)):
        lines.append(":- in(%d,%d)." % (r.randint(1, count), r.randint(1, holes)))
    return "\n".join(lines) + "\n"


def saturation(seed):
    """A 2QBF by saturation: choices x that exist, choices y that are
    saturated by w (every y and its complement true once w is), w derived
    by random terms of an x literal and y literals, and w required.  Every
    candidate goes to the stability check of head cycles; most fail it, and
    the learning search checks the partial assignments below them.  Some
    programs add constraints or rules over the x atoms, a term with a
    negated y, or a weak constraint."""
    r = random.Random(seed)
    ne, na = r.randint(3, 9), r.randint(3, 9)
    lines = ["x%d v nx%d." % (i, i) for i in range(ne)]
    for j in range(na):
        lines += ["y%d v ny%d." % (j, j), "y%d :- w." % j, "ny%d :- w." % j]
    for _ in range(int(ne * r.uniform(2.0, 6.0))):
        body = [r.choice(["x", "nx"]) + str(r.randrange(ne))]
        for a in r.sample(range(na), min(na, r.randint(2, 3))):
            body.append(r.choice(["y", "ny"]) + str(a))
        if r.random() < 0.05:
            body.append("not " + r.choice(["y", "ny"]) + str(r.randrange(na)))
        lines.append("w :- " + ", ".join(body) + ".")
    lines.append(":- not w.")
    xlit = lambda: ("not " if r.random() < 0.4 else "") + r.choice(["x", "nx"]) + str(r.randrange(ne))
    for _ in range(r.choice([0, 0, 1, 2])):
        lines.append(":- %s, %s." % (xlit(), xlit()))
    if r.random() < 0.3:
        lines.append("z :- %s, %s." % (xlit(), xlit()))
        lines.append("z v x%d :- w, %s." % (r.randrange(ne), xlit()))
    if r.random() < 0.2:
        lines.append(":~ %s. [%d:1]" % (xlit(), r.randint(1, 3)))
    return "\n".join(lines) + "\n"


def run(velmor, args, cwd):
    try:
        p = subprocess.run([velmor, "-silent"] + args, capture_output=True, text=True, timeout=TIMEOUT,
                           cwd=cwd, stdin=subprocess.DEVNULL, errors="replace")
    except subprocess.TimeoutExpired:
        return None
    return p.returncode, p.stdout, p.stderr


def grounding_decided(velmor, work):
    """Whether grounding found that prog.dl has no answer set: its
    instantiation is then empty, which the brute force cannot read."""
    r = run(velmor, ["-instantiate", "prog.dl"], work)
    return r is not None and not any(l.strip() and not l.startswith("%") for l in r[1].splitlines())


def model_lines(stdout):
    """The printed models with their costs, sorted: one text per model."""
    out = []
    for line in stdout.splitlines():
        s = line.strip()
        if "{" in s and s.endswith("}") and not s.startswith("Current model"):
            out.append(s[s.index("{"):])
        elif s.startswith("Cost (") and out:
            out[-1] += " " + s
    return sorted(out)


def models_of(stdout):
    """The set of models printed, without costs."""
    return {dbdiff.split_atoms(l.split(" Cost (")[0][1:-1]) for l in model_lines(stdout)}


def predicates(text):
    names = set()
    for tok in text.replace("(", " ").replace(",", " ").replace(".", " ").replace(":-", " ").split():
        tok = tok.lstrip("-")
        if tok[:1].islower() and tok.isidentifier() and tok not in ("not", "v"):
            names.add(tok)
    return sorted(names)


def check(velmor, text, work, brute, rnd):
    """None when the searches agree, else a description; second value:
    "unsupported", "agreed" or "mismatch"."""
    path = os.path.join(work, "prog.dl")
    with open(path, "w") as f:
        f.write(text)
    reasoning = dbdiff.header(text, "reasoning")
    options = dbdiff.header(text, "options")
    base_args = reasoning + options + ["prog.dl"]
    look = run(velmor, ["-search=lookahead"] + base_args, work)
    if look is None:
        return None, "skipped"  # the lookahead search's own time is no finding of the learning one
    learn = run(velmor, ["-search=learn"] + base_args, work)
    problems = []
    if learn is None:
        return "--- program\n%s--- -search=learn: no end within %d s" % (text, TIMEOUT), "mismatch"
    if learn[0] == 1 and UNSUPPORTED in learn[2]:
        if learn[1].strip():
            problems.append("output before the message of what is not supported:\n" + learn[1])
        else:
            return None, "unsupported"
    if (look[0] == 0) != (learn[0] == 0):
        problems.append("exit code %d by lookahead, %d by learn" % (look[0], learn[0]))
    elif look[0] == 0:
        la, ln = dbdiff.answers(look[1]), dbdiff.answers(learn[1])
        if not reasoning:
            # models with their costs; a verdict's witness may be any model
            la, ln = (models_of(look[1]), la[1]), (models_of(learn[1]), ln[1])
            if model_lines(look[1]) != model_lines(learn[1]):
                problems.append("different models or costs")
        weak = weak_constraints(text) if brute else []
        if la != ln:
            v = ""
            if not reasoning and not weak:
                v = "\n--- by the semantics\n" + oracle.verdict(velmor, "prog.dl", la[0], ln[0], cwd=work,
                                                                 names=("lookahead", "learn"))
            problems.append("different answers" + v)
        if not reasoning and len(model_lines(learn[1])) != len(ln[0]):
            problems.append("learn prints an answer set twice")
        if brute and not reasoning and not (la[0] == ln[0] == set() and grounding_decided(velmor, work)):
            try:
                with open(os.path.join(work, "plain.dl"), "w") as f:
                    f.write("".join(l + "\n" for l in text.splitlines() if not l.startswith(":~")))
                truth = optimal(oracle.ground(velmor, "plain.dl", cwd=work).enumerate(), weak)
                if truth != la[0] or truth != ln[0]:
                    problems.append("brute force gives %d answer sets: %s" % (
                        len(truth), sorted(sorted(m) for m in truth)))
            except oracle.Unknown:
                pass
        if not reasoning and ln[0]:
            k = rnd.choice([1, 2, 3])
            some = run(velmor, ["-search=learn", "-n=%d" % k] + base_args, work)
            if some is None or some[0] != 0:
                problems.append("-n=%d: %s" % (k, "no end" if some is None else "exit %d" % some[0]))
            else:
                got = model_lines(some[1])
                if len(got) != min(k, len(la[0])) or len(set(got)) != len(got) or \
                        not set(got) <= set(model_lines(look[1])):
                    problems.append("-n=%d prints %s" % (k, got))
            if weak:
                bound = ",".join(str(rnd.randint(0, 4)) for _ in range(rnd.randint(1, 3)))
                ba = run(velmor, ["-search=lookahead", "-costbound=" + bound] + base_args, work)
                bl = run(velmor, ["-search=learn", "-costbound=" + bound] + base_args, work)
                if ba is not None and (bl is None or ba[0] != bl[0] or model_lines(ba[1]) != model_lines(bl[1])):
                    problems.append("-costbound=%s differs" % bound)
            preds = predicates(text)
            if preds:
                p = rnd.choice(preds)
                fa = run(velmor, ["-search=lookahead", "-filter=" + p] + base_args, work)
                fl = run(velmor, ["-search=learn", "-filter=" + p] + base_args, work)
                if fa is not None and (fl is None or model_lines(fa[1]) != model_lines(fl[1])):
                    problems.append("-filter=%s differs" % p)
    if not problems:
        return None, "agreed"
    out = ["--- program", text.rstrip(), "--- lookahead (exit %d)" % look[0], look[1].rstrip(), look[2].rstrip(),
           "--- learn (exit %d)" % learn[0], learn[1].rstrip(), learn[2].rstrip()]
    return "\n".join(out + ["--- " + p for p in problems]), "mismatch"


def main():
    ap = campaign.parser(count=10)
    ap.add_argument("--program", nargs="*")
    a = campaign.parse(ap)
    velmor = os.path.abspath(a.velmor)
    if a.program:
        programs = [(p, open(p).read(), False) for p in a.program]
    else:
        programs = []
        for s in range(a.seed, a.seed + a.count):
            programs.append((("gen", s), gen.without_databases(gen.program(s, set())), False))
            programs.append((("propositional", s), propositional(s), True))
            programs.append((("conflicts", s), conflicts(s), False))
            programs.append((("pigeons", s), pigeons(s), False))
            programs.append((("aggregates", s), aggregates(s), False))
            programs.append((("saturation", s), saturation(s), False))
    counts = {"agreed": 0, "unsupported": 0, "mismatch": 0, "skipped": 0}
    me = os.path.abspath(__file__)
    with tempfile.TemporaryDirectory() as work:
        for name, text, brute in programs:
            rnd = random.Random(str(name))
            found, kind = check(velmor, text, work, brute, rnd)
            counts[kind] += 1
            if found is None:
                continue
            if isinstance(name, tuple):
                repro = "%s %s --seed %d --count 1" % (me, a.velmor, name[1])
                name = "%s program of seed %d" % name
            else:
                repro = "%s %s --program %s" % (me, a.velmor, name)
            print("=== MISMATCH %s\n%s\n--- reproduce\n%s" % (name, found, repro), flush=True)
    seeds = "" if a.program else ", seeds %d..%d" % (a.seed, a.seed + a.count - 1)
    print("searchdiff: %d programs%s: %d agreed, %d not supported by learn yet, %d lookahead timeouts, "
          "%d mismatches" % (len(programs), seeds, counts["agreed"], counts["unsupported"], counts["skipped"],
                             counts["mismatch"]))
    return 1 if counts["mismatch"] else 0


if __name__ == "__main__":
    sys.exit(main())
