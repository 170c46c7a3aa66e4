#!/usr/bin/env python3
"""Instances of the shapes that search-heavy answer-set benchmarks use,
for comparing -search=learn with -search=lookahead.

    bench/learn/gen.py FAMILY SIZE [--seed S] [--colours K] [--planted] > instance.dl

Families (deterministic for a family, size and seed):
  queens       N queens on an N x N board (run with -n=1)
  colouring    a random graph of SIZE nodes coloured with K colours (default
               4), with the number of edges near the ratio where random
               graphs stop being K-colourable (run with -n=1); with
               --planted, the nodes are first dealt into K classes of equal
               size (a hidden colouring) and only nodes of different classes
               are joined, so the graph is K-colourable by construction
  hamiltonian  a random digraph of SIZE nodes, out-degree 4 and one planted
               cycle, asking for a Hamiltonian cycle (run with -n=1)
  hanoi        towers of Hanoi with SIZE disks from a random start (the
               largest disk on peg a) to all disks on peg c, in exactly the
               fewest moves (2^(SIZE-1) to 2^SIZE - 1)
  labyrinth    a SIZE x SIZE grid of fields with random openings; each step
               pushes one row or column cyclically by one field (the fields
               and the avatar on them move with it), then the avatar walks
               along open connections; the goal field must be reached within
               the steps of a planted sequence of pushes
  visitall     a SIZE x SIZE grid with a few cells blocked; a robot steps to
               a neighbour cell (or stays) and must visit every open cell
               within the steps of a greedy tour (the nearest unvisited cell
               next)
  blocksworld  SIZE blocks in random towers to be rearranged into other
               random towers, one move of a clear block a step, within the
               steps of a greedy plan

The planning families print the plan length in their first line.  Time runs
0..L by next(T0,T) facts (the language has no subtraction); every step picks
one action by a disjunction, and constraints forbid what the action's
preconditions forbid.  bench/learn/check.py FAMILY INSTANCE checks the answer
sets printed for an instance against the rules of the puzzle;
bench/learn/selfcheck.sh runs both searches on small sizes through it.
"""
import argparse
import random

# edges per node near the colourability threshold of random graphs
THRESHOLD = {3: 2.3, 4: 4.4, 5: 7.0, 6: 10.0}


def queens(rng, n, _k):
    out = ["#maxint = %d." % (2 * n)]
    out += ["row(%d)." % i for i in range(1, n + 1)]
    out.append(" v ".join("q(R,%d)" % c for c in range(1, n + 1)) + " :- row(R).")
    out += [":- q(R1,C), q(R2,C), R1 != R2.",
            ":- q(R1,C1), q(R2,C2), R1 < R2, S = R1 + C1, S = R2 + C2.",
            ":- q(R1,C1), q(R2,C2), R1 < R2, D = R1 + C2, D = R2 + C1."]
    return out


def colouring(rng, n, k, planted=False):
    m = int(THRESHOLD[k] * n * 0.95)
    hidden = None
    if planted:
        hidden = [c % k for c in range(n)]
        rng.shuffle(hidden)
    edges = set()
    while len(edges) < m:
        a, b = rng.randrange(1, n + 1), rng.randrange(1, n + 1)
        if a != b and (hidden is None or hidden[a - 1] != hidden[b - 1]):
            edges.add((min(a, b), max(a, b)))
    out = ["node(%d)." % i for i in range(1, n + 1)]
    out += ["edge(%d,%d)." % e for e in sorted(edges)]
    out += ["colour(%d)." % c for c in range(1, k + 1)]
    out.append(" v ".join("col(X,%d)" % c for c in range(1, k + 1)) + " :- node(X).")
    out.append(":- edge(X,Y), col(X,C), col(Y,C).")
    return out


def hamiltonian(rng, n, _k):
    cycle = [1] + rng.sample(range(2, n + 1), n - 1)
    arcs = {(cycle[i], cycle[(i + 1) % n]) for i in range(n)}
    for a in range(1, n + 1):
        while sum(1 for (x, _) in arcs if x == a) < 4:
            b = rng.randrange(1, n + 1)
            if b != a:
                arcs.add((a, b))
    out = ["node(%d)." % i for i in range(1, n + 1)]
    out += ["arc(%d,%d)." % a for a in sorted(arcs)]
    out += ["start(1).",
            "in(X,Y) v out(X,Y) :- arc(X,Y).",
            ":- in(X,Y), in(X,Z), Y != Z.",
            ":- in(X,Y), in(Z,Y), X != Z.",
            "hasin(Y) :- in(X,Y).",
            "hasout(X) :- in(X,Y).",
            ":- node(X), not hasin(X).",
            ":- node(X), not hasout(X).",
            "reached(X) :- start(X).",
            "reached(Y) :- reached(X), in(X,Y).",
            ":- node(X), not reached(X)."]
    return out


def time_facts(steps):
    out = ["step(%d)." % t for t in range(1, steps + 1)]
    out += ["next(%d,%d)." % (t, t + 1) for t in range(steps)]
    return out


def hanoi_start(rng, n):
    # disk n (the largest) on peg a, the others anywhere; a tower of any
    # placement is legal since each peg's disks stack by size
    return {d: ("a" if d == n else rng.choice("abc")) for d in range(1, n + 1)}


def hanoi_length(start, n):
    # the fewest moves to bring disks 1..n onto peg c: disk k off its
    # target needs the smaller ones on the third peg first, then 1 move,
    # then 2^(k-1) - 1 moves to put the smaller tower back on it
    target, moves = "c", 0
    for k in range(n, 0, -1):
        if start[k] != target:
            moves += 2 ** (k - 1)
            target = ({"a", "b", "c"} - {start[k], target}).pop()
    return moves


def hanoi(rng, n, _k):
    start = hanoi_start(rng, n)
    steps = hanoi_length(start, n)
    out = ["%% plan length %d" % steps, "#maxint = %d." % max(n, steps)]
    out += ["disk(%d)." % d for d in range(1, n + 1)]
    out += ["peg(a).", "peg(b).", "peg(c).", "goal(%d)." % steps]
    out += time_facts(steps)
    out += ["on(%d,%s,0)." % (d, p) for d, p in sorted(start.items())]
    out.append(" v ".join("move(T,%d,%s)" % (d, p) for d in range(1, n + 1) for p in "abc")
               + " :- step(T).")
    out += ["moved(D,T) :- move(T,D,P).",
            "on(D,P,T) :- move(T,D,P).",
            "on(D,P,T) :- on(D,P,T0), next(T0,T), not moved(D,T).",
            # the moved disk is the top of its peg and lands on a larger one
            ":- move(T,D,P), next(T0,T), on(D,Q,T0), on(E,Q,T0), E < D.",
            ":- move(T,D,P), next(T0,T), on(E,P,T0), E < D.",
            ":- move(T,D,P), next(T0,T), on(D,P,T0).",
            ":- disk(D), goal(T), not on(D,c,T)."]
    return out


DIRS = {"n": (0, -1), "s": (0, 1), "e": (1, 0), "w": (-1, 0)}
OPPOSITE = {"n": "s", "s": "n", "e": "w", "w": "e"}
PUSHES = ("re", "rw", "cs", "cn")  # row east/west, column south/north


def labyrinth_push(fields, n, kind, i):
    # fields: {(x, y): set of openings}; i is the row (re, rw) or column
    # (cs, cn) pushed by one field, cyclically
    new = dict(fields)
    for j in range(1, n + 1):
        j1 = j % n + 1
        if kind == "re":
            new[(j1, i)] = fields[(j, i)]
        elif kind == "rw":
            new[(j, i)] = fields[(j1, i)]
        elif kind == "cs":
            new[(i, j1)] = fields[(i, j)]
        else:
            new[(i, j)] = fields[(i, j1)]
    return new


def labyrinth_move(cells, n, kind, i):
    # where the avatar's possible places go when their fields are pushed
    out = set()
    for (x, y) in cells:
        if kind == "re" and y == i:
            x = x % n + 1
        elif kind == "rw" and y == i:
            x = (x - 2) % n + 1
        elif kind == "cs" and x == i:
            y = y % n + 1
        elif kind == "cn" and x == i:
            y = (y - 2) % n + 1
        out.add((x, y))
    return out


def labyrinth_reach(fields, n, cells):
    todo, seen = list(cells), set(cells)
    while todo:
        x, y = todo.pop()
        for d, (dx, dy) in DIRS.items():
            x2, y2 = x + dx, y + dy
            if (1 <= x2 <= n and 1 <= y2 <= n and d in fields[(x, y)]
                    and OPPOSITE[d] in fields[(x2, y2)] and (x2, y2) not in seen):
                seen.add((x2, y2))
                todo.append((x2, y2))
    return seen


def labyrinth(rng, n, _k):
    # every field opens to each side with probability 0.4; the planted
    # pushes are drawn until the avatar's reach at the end holds a field it
    # could reach at no earlier step, which becomes the goal
    steps = max(2, n // 2)
    while True:
        fields = {(x, y): {d for d in DIRS if rng.random() < 0.4}
                  for x in range(1, n + 1) for y in range(1, n + 1)}
        entrance = (1, 1)
        reach = labyrinth_reach(fields, n, {entrance})
        seen = set(reach)
        f = fields
        for _ in range(steps):
            kind, i = rng.choice(PUSHES), rng.randrange(1, n + 1)
            f = labyrinth_push(f, n, kind, i)
            reach = labyrinth_reach(f, n, labyrinth_move(reach, n, kind, i))
            fresh = reach - seen
            seen |= reach
        if fresh:
            goal = rng.choice(sorted(fresh))
            break
    out = ["%% plan length %d" % steps, "#maxint = %d." % max(n, steps)]
    out += ["pos(%d)." % i for i in range(1, n + 1)]
    out += ["cyc(%d,%d)." % (i, i % n + 1) for i in range(1, n + 1)]
    out += ["adj(%d,%d)." % (i, i + 1) for i in range(1, n)]
    out += ["kind(%s)." % k for k in PUSHES]
    out += time_facts(steps)
    out += ["open(%d,%d,%s,0)." % (x, y, d) for (x, y), ds in sorted(fields.items()) for d in sorted(ds)]
    out += ["entrance(%d,%d)." % entrance, "goal(%d,%d)." % goal]
    out.append(" v ".join("push(T,%s,%d)" % (k, i) for k in PUSHES for i in range(1, n + 1))
               + " :- step(T).")
    out += [
        # which fields a push moves, and where their contents go
        "pushed(X,Y,T) :- push(T,re,Y), pos(X).",
        "pushed(X,Y,T) :- push(T,rw,Y), pos(X).",
        "pushed(X,Y,T) :- push(T,cs,X), pos(Y).",
        "pushed(X,Y,T) :- push(T,cn,X), pos(Y).",
        "open(X1,Y,D,T) :- open(X,Y,D,T0), next(T0,T), push(T,re,Y), cyc(X,X1).",
        "open(X,Y,D,T) :- open(X1,Y,D,T0), next(T0,T), push(T,rw,Y), cyc(X,X1).",
        "open(X,Y1,D,T) :- open(X,Y,D,T0), next(T0,T), push(T,cs,X), cyc(Y,Y1).",
        "open(X,Y,D,T) :- open(X,Y1,D,T0), next(T0,T), push(T,cn,X), cyc(Y,Y1).",
        "open(X,Y,D,T) :- open(X,Y,D,T0), next(T0,T), not pushed(X,Y,T).",
        "at(X1,Y,T) :- reach(X,Y,T0), next(T0,T), push(T,re,Y), cyc(X,X1).",
        "at(X,Y,T) :- reach(X1,Y,T0), next(T0,T), push(T,rw,Y), cyc(X,X1).",
        "at(X,Y1,T) :- reach(X,Y,T0), next(T0,T), push(T,cs,X), cyc(Y,Y1).",
        "at(X,Y,T) :- reach(X,Y1,T0), next(T0,T), push(T,cn,X), cyc(Y,Y1).",
        "at(X,Y,T) :- reach(X,Y,T0), next(T0,T), not pushed(X,Y,T).",
        # the avatar walks along openings that face each other
        "reach(X,Y,0) :- entrance(X,Y).",
        "reach(X,Y,T) :- at(X,Y,T).",
        "reach(X2,Y,T) :- reach(X,Y,T), adj(X,X2), open(X,Y,e,T), open(X2,Y,w,T).",
        "reach(X,Y,T) :- reach(X2,Y,T), adj(X,X2), open(X2,Y,w,T), open(X,Y,e,T).",
        "reach(X,Y2,T) :- reach(X,Y,T), adj(Y,Y2), open(X,Y,s,T), open(X,Y2,n,T).",
        "reach(X,Y,T) :- reach(X,Y2,T), adj(Y,Y2), open(X,Y2,n,T), open(X,Y,s,T).",
        "done :- goal(X,Y), reach(X,Y,T).",
        ":- not done."]
    return out


def visitall_tour(cells, start):
    # the greedy tour: walk by a shortest path to the nearest unvisited cell
    pos, unvisited, moves = start, set(cells) - {start}, 0
    while unvisited:
        dist, todo = {pos: 0}, [pos]
        for c in todo:
            if c in unvisited:
                break
            for dx, dy in DIRS.values():
                c2 = (c[0] + dx, c[1] + dy)
                if c2 in cells and c2 not in dist:
                    dist[c2] = dist[c] + 1
                    todo.append(c2)
        moves += dist[c]
        unvisited.discard(c)
        pos = c
    return moves


def connected(cells):
    first = min(cells)
    seen, todo = {first}, [first]
    while todo:
        x, y = todo.pop()
        for dx, dy in DIRS.values():
            c = (x + dx, y + dy)
            if c in cells and c not in seen:
                seen.add(c)
                todo.append(c)
    return len(seen) == len(cells)


def visitall(rng, n, _k):
    cells = {(x, y) for x in range(1, n + 1) for y in range(1, n + 1)}
    for _ in range(n * n // 10):
        c = rng.choice(sorted(cells))
        if connected(cells - {c}):
            cells.discard(c)
    start = rng.choice(sorted(cells))
    steps = visitall_tour(cells, start)
    out = ["%% plan length %d" % steps, "#maxint = %d." % max(n, steps)]
    out += ["cell(%d,%d)." % c for c in sorted(cells)]
    out += ["adj(%d,%d)." % (i, i + 1) for i in range(1, n)]
    out += time_facts(steps)
    out += ["at(%d,%d,0)." % start]
    # the robot's cell at each step is the choice (stronger than choosing a
    # direction: "visit c" is then a clause over the choices themselves),
    # a neighbour of the cell before or that cell again
    out.append(" v ".join("at(%d,%d,T)" % c for c in sorted(cells)) + " :- step(T).")
    out += ["near(X,Y,X,Y) :- cell(X,Y).",
            "near(X,Y,X2,Y) :- cell(X,Y), cell(X2,Y), adj(X,X2).",
            "near(X2,Y,X,Y) :- cell(X,Y), cell(X2,Y), adj(X,X2).",
            "near(X,Y,X,Y2) :- cell(X,Y), cell(X,Y2), adj(Y,Y2).",
            "near(X,Y2,X,Y) :- cell(X,Y), cell(X,Y2), adj(Y,Y2).",
            "nextto(X,Y,T) :- at(X0,Y0,T0), next(T0,T), near(X0,Y0,X,Y).",
            ":- at(X,Y,T), step(T), not nextto(X,Y,T).",
            "visited(X,Y) :- at(X,Y,T).",
            ":- cell(X,Y), not visited(X,Y)."]
    return out


def towers(rng, n):
    # random towers of blocks 1..n: {block: what it stands on}
    order = list(range(1, n + 1))
    rng.shuffle(order)
    on, below = {}, "table"
    for b in order:
        on[b] = below
        below = b if rng.random() < 0.7 else "table"
    return on


def blocks_plan(start, goal):
    # a greedy plan: put a clear block onto its goal place when that place is
    # clear and final (a block already on its goal tower), else move a clear
    # block that is misplaced, or stands on one, to the table
    on, moves = dict(start), 0

    def final(b):
        while b != "table":
            if on[b] != goal[b]:
                return False
            b = on[b]
        return True

    while any(on[b] != goal[b] for b in on):
        clear = [b for b in on if b not in on.values()]
        direct = [b for b in clear if not final(b) and
                  (goal[b] == "table" or (goal[b] in clear and final(goal[b])))]
        if direct:
            b = min(direct)
            on[b] = goal[b]
        else:
            b = min(b for b in clear if not final(b) and on[b] != "table")
            on[b] = "table"
        moves += 1
    return moves


def blocksworld(rng, n, _k):
    start, goal = towers(rng, n), towers(rng, n)
    steps = blocks_plan(start, goal)
    out = ["%% plan length %d" % steps, "#maxint = %d." % max(n, steps)]
    out += ["block(%d)." % b for b in range(1, n + 1)]
    out += ["place(table)."] + ["place(%d)." % b for b in range(1, n + 1)]
    out += time_facts(steps)
    out += ["on(%d,%s,0)." % (b, p) for b, p in sorted(start.items())]
    out += ["goal(%d,%s)." % (b, p) for b, p in sorted(goal.items())]
    out.append("last(%d)." % steps)
    out.append(" v ".join("lift(T,%d)" % b for b in range(1, n + 1)) + " v idle(T) :- step(T).")
    out.append("lifting(T) :- lift(T,B).")
    out.append(" v ".join("onto(T,%s)" % p for p in ["table"] + list(range(1, n + 1)))
               + " :- lifting(T).")
    out += ["moved(B,T) :- lift(T,B).",
            "on(B,P,T) :- lift(T,B), onto(T,P).",
            "on(B,P,T) :- on(B,P,T0), next(T0,T), not moved(B,T).",
            # the lifted block is clear, so is the block it goes onto
            ":- lift(T,B), next(T0,T), on(C,B,T0).",
            ":- onto(T,P), block(P), next(T0,T), on(C,P,T0).",
            ":- lift(T,B), onto(T,B).",
            ":- lift(T,B), onto(T,P), next(T0,T), on(B,P,T0).",
            ":- goal(B,P), last(T), not on(B,P,T)."]
    return out


FAMILIES = {"queens": queens, "colouring": colouring, "hamiltonian": hamiltonian,
            "hanoi": hanoi, "labyrinth": labyrinth, "visitall": visitall,
            "blocksworld": blocksworld}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("family", choices=sorted(FAMILIES))
    ap.add_argument("size", type=int)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--colours", type=int, default=4, choices=sorted(THRESHOLD))
    ap.add_argument("--planted", action="store_true",
                    help="colouring: only edges that a hidden colouring allows")
    a = ap.parse_args()
    if a.planted and a.family != "colouring":
        ap.error("--planted is an option of the colouring family")
    key = "%s/%d/%d/%d" % (a.family, a.size, a.seed, a.colours)
    rng = random.Random(key + ("/planted" if a.planted else ""))
    if a.planted:
        print("\n".join(colouring(rng, a.size, a.colours, planted=True)))
    else:
        print("\n".join(FAMILIES[a.family](rng, a.size, a.colours)))


if __name__ == "__main__":
    main()
