#!/usr/bin/env python3
"""Checks the answer sets of an instance of bench/learn/gen.py against the
rules of its puzzle, independently of the program's encoding.

    build/velmor -silent -n=1 INSTANCE | bench/learn/check.py FAMILY INSTANCE

Reads the instance's facts (one a line, as gen.py prints them) and each
answer set on standard input ({atom, atom, ...} a line), replays the plan
or checks the solution, and prints one line per answer set: "ok" or what is
wrong.  Exits 1 when any answer set is wrong or none was read.
"""
import re
import sys
from collections import defaultdict

ATOM = re.compile(r"(-?\w+)(?:\(([^()]*)\))?")


def value(t):
    return int(t) if t.isdigit() else t


def atoms(text):
    out = defaultdict(set)
    for name, args in ATOM.findall(text):
        out[name].add(tuple(value(a.strip()) for a in args.split(",")) if args else ())
    return out


def facts(path):
    out = defaultdict(set)
    for line in open(path):
        m = re.fullmatch(r"(\w+)\(([^()]*)\)\.\s*", line)
        if m:
            out[m.group(1)].add(tuple(value(a) for a in m.group(2).split(",")))
    return out


def one_per_step(steps, acts):
    by_step = defaultdict(list)
    for a in acts:
        by_step[a[0]].append(a[1:])
    for t in range(1, steps + 1):
        if len(by_step[t]) != 1:
            raise ValueError("step %d has %d actions" % (t, len(by_step[t])))
    return [by_step[t][0] for t in range(1, steps + 1)]


def hanoi(f, a):
    steps = len(f["step"])
    pegs = {p: [] for p in "abc"}
    for d, p, _ in sorted(f["on"], reverse=True):
        pegs[p].append(d)  # bottom first, the largest disk first
    for t, (d, p) in enumerate(one_per_step(steps, a["move"]), 1):
        src = [q for q in pegs if pegs[q] and pegs[q][-1] == d]
        if not src:
            raise ValueError("step %d moves disk %d, not on top of a peg" % (t, d))
        if pegs[p] and pegs[p][-1] < d:
            raise ValueError("step %d puts disk %d on disk %d" % (t, d, pegs[p][-1]))
        pegs[src[0]].pop()
        pegs[p].append(d)
    if len(pegs["c"]) != len(f["disk"]):
        raise ValueError("peg c holds %s at the end" % pegs["c"])


def labyrinth(f, a):
    sys.path.insert(0, __file__.rsplit("/", 1)[0])
    import gen
    n, steps = len(f["pos"]), len(f["step"])
    fields = {(x, y): set() for x in range(1, n + 1) for y in range(1, n + 1)}
    for x, y, d, _ in f["open"]:
        fields[(x, y)].add(d)
    (entrance,), (goal,) = f["entrance"], f["goal"]
    reach = gen.labyrinth_reach(fields, n, {entrance})
    seen = set(reach)
    for kind, i in one_per_step(steps, a["push"]):
        fields = gen.labyrinth_push(fields, n, kind, i)
        reach = gen.labyrinth_reach(fields, n, gen.labyrinth_move(reach, n, kind, i))
        seen |= reach
    if goal not in seen:
        raise ValueError("the goal %s is never reached" % (goal,))


def visitall(f, a):
    steps = len(f["step"])
    cells = f["cell"]
    (x, y, _), = f["at"]
    seen = {(x, y)}
    for t, (x2, y2) in enumerate(one_per_step(steps, {(t, x, y) for x, y, t in a["at"] if t}), 1):
        if (x2, y2) not in cells or abs(x2 - x) + abs(y2 - y) > 1:
            raise ValueError("step %d goes from %s to %s" % (t, (x, y), (x2, y2)))
        x, y = x2, y2
        seen.add((x, y))
    if seen != cells:
        raise ValueError("%d cells not visited" % len(cells - seen))


def blocksworld(f, a):
    steps = len(f["step"])
    on = {b: p for b, p, _ in f["on"]}
    lifts = {t: b for t, b in a["lift"]}
    onto = defaultdict(list)
    for t, p in a["onto"]:
        onto[t].append(p)
    idle = {t for t, in a["idle"]}
    for t in range(1, steps + 1):
        if (t in lifts) == (t in idle) or len(onto[t]) != (t in lifts):
            raise ValueError("step %d is not one move or idle" % t)
        if t in idle:
            continue
        b, p = lifts[t], onto[t][0]
        if b in on.values() or (p != "table" and p in on.values()) or p == b or on[b] == p:
            raise ValueError("step %d moves block %s onto %s illegally" % (t, b, p))
        on[b] = p
    for b, p in f["goal"]:
        if on[b] != p:
            raise ValueError("block %s ends on %s, not on %s" % (b, on[b], p))


def queens(f, a):
    qs = sorted(a["q"])
    n = len(f["row"])
    if sorted(r for r, _ in qs) != list(range(1, n + 1)):
        raise ValueError("not one queen a row")
    for i, (r1, c1) in enumerate(qs):
        for r2, c2 in qs[i + 1:]:
            if c1 == c2 or r1 + c1 == r2 + c2 or r1 + c2 == r2 + c1:
                raise ValueError("queens (%d,%d) and (%d,%d) attack" % (r1, c1, r2, c2))


def colouring(f, a):
    col = defaultdict(set)
    for x, c in a["col"]:
        col[x].add(c)
    if any(len(col[x]) != 1 for x, in f["node"]):
        raise ValueError("not one colour a node")
    for x, y in f["edge"]:
        if col[x] == col[y]:
            raise ValueError("edge %d-%d has one colour at both ends" % (x, y))


def hamiltonian(f, a):
    succ = {}
    for x, y in a["in"]:
        if (x, y) not in f["arc"] or x in succ:
            raise ValueError("arc %d-%d chosen wrongly" % (x, y))
        succ[x] = y
    x, seen = 1, set()
    while x not in seen:
        seen.add(x)
        x = succ.get(x, 0)
    if x != 1 or len(seen) != len(f["node"]):
        raise ValueError("the chosen arcs are no Hamiltonian cycle")


CHECKS = {"hanoi": hanoi, "labyrinth": labyrinth, "visitall": visitall,
          "blocksworld": blocksworld, "queens": queens, "colouring": colouring,
          "hamiltonian": hamiltonian}


def main():
    family, path = sys.argv[1], sys.argv[2]
    f = facts(path)
    count = bad = 0
    for line in sys.stdin:
        line = line.strip()
        if not line.startswith("{"):
            continue
        count += 1
        try:
            CHECKS[family](f, atoms(line[1:-1]))
            print("ok")
        except ValueError as e:
            bad += 1
            print("wrong:", e)
    print("%d answer sets, %d wrong" % (count, bad))
    sys.exit(1 if bad or not count else 0)


if __name__ == "__main__":
    main()
