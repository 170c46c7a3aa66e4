#!/usr/bin/env python3
"""Randomised test of the subset-minimal diagnoses: random diagnosis
problems run under -FDmin and -FRmin (and, for the diagnoses they are
chosen from, under -FD and -FR) against a brute-force enumeration of the
hypothesis subsets.

    diagdiff.py VELMOR [--seed S | --seed-from TEXT] [--count N]
                [--family abductive,reiter] [--keep DIR]

Every seed gives one problem per family.  A problem is a theory (facts,
rules, some with a variable over fact-defined constants and a comparison,
strongly negated atoms, constraints, often a cycle of hypotheses each of
which needs the next), hypotheses and observations, within
what the minimal variant of its family accepts: abductive, rules without
"not" and positive observations, constraints with "not" over any atom;
Reiter, hypotheses over "ab", "not" only in front of "ab" atoms and never
an "ab" atom in a head or a positive rule body, constraints over positive
"ab" atoms and derived ones, negative observations.

The semantics decides.  The theory is instantiated here over its
constants; for each subset D of the hypotheses its one model is computed:
abductive, the least model of the theory with D as facts; Reiter, with
exactly the "ab" atoms of D true, the positive observations as facts.  D
is a diagnosis when that model violates no constraint (nor holds an atom
with its strong negation) and, abductive, holds every observation, Reiter,
no negative one.  The minimal variant must print exactly the diagnoses no
other diagnosis is a proper subset of, each once; the general one every
diagnosis, each once.  Exit code 0 when every problem agreed, 1 otherwise.
"""
import itertools
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import campaign  # noqa: E402

TIMEOUT = 30
DOMAIN = ["c1", "c2", "c3"]
OPTIONS = {"abductive": ("-FDmin", "-FD"), "reiter": ("-FRmin", "-FR")}


# --- problems ------------------------------------------------------------------
#
# An atom is a string; a literal (negative, atom); a rule (head or None, body
# literals, comparison or None) where a comparison (X, op, constant) refers
# to the variable X of a rule over the domain (every "X" in its atoms).

def text_of(literal):
    negative, atom = literal
    return ("not " if negative else "") + atom


def rule_text(head, body, comparison):
    parts = [text_of(l) for l in body]
    if comparison:
        parts.append("X %s %s" % (comparison[1], comparison[2]))
    if head is None:
        return ":- %s." % ", ".join(parts)
    return "%s :- %s." % (head, ", ".join(parts)) if parts else "%s." % head


def make_problem(rng, family):
    """Theory text, hypotheses, observations (literals) and the rules in the
    form the brute force reads."""
    reiter = family == "reiter"
    n = rng.choice([0, 1, 2, 2, 3, 3, 4, 5])
    if reiter:
        hyps = rng.sample(["ab(%s)" % c for c in DOMAIN + ["c4", "c5"]], n)
    else:
        hyps = rng.sample(["h1", "h2", "h3", "h4", "f(c1)", "f(c2)", "f(c3)"], n)
    # Few atoms, so that rules and constraints meet often.
    derived = rng.sample(["a", "b", "c", "d", "e", "p(c1)", "p(c2)", "q(c1)", "q(c3)"], rng.randint(2, 5))
    if rng.random() < 0.3:
        derived += rng.sample(["-a", "-b", "-p(c1)", "-q(c3)"], rng.randint(1, 2))
    # Atoms a body may hold: any derived one, the fact-defined "base", and
    # in the abductive family the hypotheses (Reiter: "ab" only under not).
    positive_pool = derived + ["base"] + ([] if reiter else hyps)
    ab_pool = ["ab(%s)" % c for c in DOMAIN + ["c4", "c5"]]
    facts = ["dom(%s)" % c for c in DOMAIN] + ["base"]
    rules = []  # (head, body, comparison, variable rule?)

    def body_literal():
        if reiter and rng.random() < 0.4:
            return (True, rng.choice(hyps if hyps and rng.random() < 0.8 else ab_pool))
        if not reiter and hyps and rng.random() < 0.4:
            return (False, rng.choice(hyps))
        return (False, rng.choice(positive_pool))

    for _ in range(rng.randint(1, 7)):
        head = rng.choice(derived + ([] if reiter else hyps[:1]))
        body = [body_literal() for _ in range(rng.choice([0, 1, 1, 1, 2, 3]))]
        rules.append((head, body, None, False))
    # Rules with a variable over the domain.
    for _ in range(rng.randint(0, 2)):
        head = rng.choice(["p(X)", "q(X)", "a", "b"])
        body = [(False, "dom(X)")]
        if reiter:
            body.append(rng.choice([(True, "ab(X)"), (False, "q(X)"), (False, "p(X)")]))
        else:
            body.append((False, rng.choice(["f(X)", "q(X)", "p(X)"])))
        if rng.random() < 0.5:
            body.append(body_literal())
        comparison = ("X", rng.choice(["!=", "<", ">"]), rng.choice(DOMAIN)) if rng.random() < 0.4 else None
        rules.append((head, body, comparison, True))
    # A cycle of hypotheses each of which needs the next one (abductive:
    # ":- h1, not r1. r1 :- h2.", Reiter: ":- ab(c1), r1. r1 :- not ab(c2).")
    # makes a set that holds the cycle a diagnosis, but not the set without
    # any one of it, while sets without the whole cycle may be diagnoses.
    cycle = rng.sample(hyps, rng.randint(2, min(3, len(hyps)))) if len(hyps) >= 2 and rng.random() < 0.4 else []
    cycle_constraints = []
    for i, h in enumerate(cycle):
        need = "r%d" % (i + 1)
        derived.append(need)
        rules.append((need, [(reiter, cycle[(i + 1) % len(cycle)])], None, False))
        cycle_constraints.append((None, [(False, h), (not reiter, need)], None, False))
    # The atoms a hypothesis derives (abductive) or blocks (Reiter) directly.
    linked = [h for h, b, _, variable in rules if not variable and any(a in hyps for _, a in b)]
    constraints = cycle_constraints
    for _ in range(rng.randint(0, 4)):
        body = []
        if hyps and rng.random() < 0.6:
            # a hypothesis that needs what the theory derives, or (Reiter)
            # forbids it: literals that move opposite ways as hypotheses
            # are added, where dropping one hypothesis at a time may fail
            body = [(False, rng.choice(hyps)), (not reiter, rng.choice(
                linked if linked and rng.random() < 0.7 else derived))]
        for _ in range(rng.randint(0 if body else 1, 1 if body else 3)):
            if reiter:
                body.append(rng.choice([(False, rng.choice(derived)), (False, rng.choice(hyps or ab_pool)),
                                        (True, rng.choice(hyps or ab_pool))]))
            else:
                body.append((rng.random() < 0.5, rng.choice(derived + hyps)))
        constraints.append((None, body, None, False))
    observations = []
    for _ in range(rng.randint(0, 2)):
        # the hypotheses and observations files hold no strong negation
        atom = rng.choice([a for a in derived if not a.startswith("-")] + ([] if reiter else hyps))
        observations.append((reiter and rng.random() < 0.5, atom))
    if reiter and rng.random() < 0.5:
        observations.append((True, "zz"))
    rng.shuffle(rules)
    rng.shuffle(constraints)
    lines = ["%s." % f for f in facts] + [rule_text(h, b, c) for h, b, c, _ in rules + constraints]
    return {"theory": "\n".join(lines) + "\n", "hyps": hyps, "obs": observations,
            "facts": facts, "rules": rules, "constraints": constraints}


# --- the brute force -----------------------------------------------------------

def compare(x, op, c):
    return {"!=": x != c, "<": x < c, ">": x > c}[op]


def instantiate(items):
    """The ground instances of rules or constraints: (head, pos, neg)."""
    out = []
    for head, body, comparison, variable in items:
        for x in (DOMAIN if variable else [None]):
            if comparison and not compare(x, comparison[1], comparison[2]):
                continue
            sub = (lambda a: a.replace("(X)", "(%s)" % x)) if variable else (lambda a: a)
            out.append((sub(head) if head else None, [sub(a) for neg, a in body if not neg],
                        [sub(a) for neg, a in body if neg]))
    return out


def model(ground_rules, facts, ab_true):
    """The least model; "not" only in front of "ab" atoms, fixed by ab_true."""
    m = set(facts)
    changed = True
    while changed:
        changed = False
        for head, pos, neg in ground_rules:
            if head not in m and all(a in m for a in pos) and not any(a in ab_true for a in neg):
                m.add(head)
                changed = True
    return m


def consistent(m):
    return not any(a.startswith("-") and a[1:] in m for a in m)


def diagnoses(problem, family):
    rules, constraints = instantiate(problem["rules"]), instantiate(problem["constraints"])
    hyps, obs = problem["hyps"], problem["obs"]
    found = []
    for size in range(len(hyps) + 1):
        for subset in itertools.combinations(range(len(hyps)), size):
            chosen = [hyps[i] for i in subset]
            if family == "reiter":
                facts = problem["facts"] + chosen + [a for neg, a in obs if not neg]
                m = model(rules, facts, set(chosen))
                ok = not any(a in m for neg, a in obs if neg)
            else:
                m = model(rules, problem["facts"] + chosen, set())
                ok = all(a in m for _, a in obs)
            ok = ok and consistent(m) and not any(
                all(a in m for a in pos) and not any(a in m for a in neg) for _, pos, neg in constraints)
            if ok:
                found.append(frozenset(subset))
    return found


def minimal(found):
    return [d for d in found if not any(e < d for e in found)]


# --- running -------------------------------------------------------------------

def run(velmor, args, cwd):
    try:
        r = subprocess.run([velmor, "-silent"] + args, capture_output=True, text=True, timeout=TIMEOUT, cwd=cwd)
    except subprocess.TimeoutExpired:
        return None
    return r.returncode, r.stdout, r.stderr


def printed(stdout, hyps):
    """The printed diagnoses as sorted index sets, or None for a line that
    is not one."""
    index = {h: i for i, h in enumerate(hyps)}
    out = []
    for line in stdout.splitlines():
        if not line.startswith("Diagnosis:"):
            return None
        names = line[len("Diagnosis:"):].split()
        if any(n not in index for n in names):
            return None
        out.append(frozenset(index[n] for n in names))
    return sorted(out, key=sorted)


def names(sets, hyps):
    return ["{%s}" % " ".join(hyps[i] for i in sorted(d)) for d in sorted(sets, key=sorted)]


def check(velmor, problem, family, work):
    with open(os.path.join(work, "t.dl"), "w") as f:
        f.write(problem["theory"])
    with open(os.path.join(work, "t.hyp"), "w") as f:
        f.write("".join("%s.\n" % h for h in problem["hyps"]))
    with open(os.path.join(work, "t.obs"), "w") as f:
        f.write("".join("%s.\n" % text_of(o) for o in problem["obs"]))
    found = diagnoses(problem, family)
    problems = []
    for option, expected in zip(OPTIONS[family], (minimal(found), found)):
        r = run(velmor, [option, "t.dl", "t.hyp", "t.obs"], work)
        if r is None:
            problems.append("%s: no end within %d s" % (option, TIMEOUT))
            continue
        got = printed(r[1], problem["hyps"])
        if r[0] != 0 or r[2] or got is None or got != sorted(expected, key=sorted):
            problems.append("%s (exit %d) printed:\n%s%s\nby the semantics:\n%s" % (
                option, r[0], r[1], ("standard error:\n" + r[2]) if r[2] else "",
                "\n".join("Diagnosis: " + n[1:-1] for n in names(expected, problem["hyps"]))))
    if not problems:
        return None
    return "\n".join(["--- theory", problem["theory"].rstrip(),
                      "--- hypotheses", " ".join(problem["hyps"]),
                      "--- observations", " ".join(text_of(o) for o in problem["obs"])] +
                     ["--- " + p.rstrip() for p in problems])


def main():
    ap = campaign.parser(count=10)
    ap.add_argument("--family", default="abductive,reiter")
    ap.add_argument("--keep", help="write each mismatching problem to this folder")
    a = campaign.parse(ap)
    velmor = os.path.abspath(a.velmor)
    families = a.family.split(",")
    me = os.path.abspath(__file__)
    bad = {f: 0 for f in families}
    with tempfile.TemporaryDirectory() as work:
        for seed in range(a.seed, a.seed + a.count):
            for family in families:
                problem = make_problem(random.Random("%d-%s" % (seed, family)), family)
                found = check(velmor, problem, family, work)
                if found is None:
                    continue
                bad[family] += 1
                if a.keep:
                    folder = os.path.join(a.keep, "%s-%d" % (family, seed))
                    os.makedirs(folder, exist_ok=True)
                    for name in ("t.dl", "t.hyp", "t.obs"):
                        with open(os.path.join(work, name)) as src, open(os.path.join(folder, name), "w") as dst:
                            dst.write(src.read())
                print("=== MISMATCH %s seed %d\n%s\n--- reproduce\n%s %s --seed %d --count 1 --family %s" % (
                    family, seed, found, me, a.velmor, seed, family), flush=True)
    print("diagdiff: seeds %d..%d, %s" % (a.seed, a.seed + a.count - 1, ", ".join(
        "%s %d problems %d mismatches" % (f, a.count, bad[f]) for f in families)))
    return 1 if any(bad.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
