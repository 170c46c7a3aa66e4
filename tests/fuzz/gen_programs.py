#!/usr/bin/env python3
"""Writes random rule-language programs (mostly well formed) for the reader
fuzzer: gen_programs.py DIR COUNT [SEED].  Each program mixes facts,
disjunctive rules, constraints, weak constraints, aggregates, lists,
built-ins, objects and a query, so that deep paths of the reader are reached
without waiting for byte mutations to find them."""
import os
import random
import sys

PREDS = ["p", "q", "r", "s", "-p", "t"]
CONSTS = ["a", "b", "c", "1", "2", "7", '"str"']
VARS = ["X", "Y", "Z", "W", "_"]
AGGS = ["#count", "#sum", "#min", "#max", "#times", "#any", "#avg"]
CMPS = ["<", "<=", ">", ">=", "==", "!=", "="]


def term(rnd, depth=0):
    k = rnd.random()
    if k < 0.45:
        return rnd.choice(VARS)
    if k < 0.8 or depth > 2:
        return rnd.choice(CONSTS)
    return lst(rnd, depth + 1)


def lst(rnd, depth):
    k = rnd.random()
    if k < 0.2:
        return "[]"
    if k < 0.6:
        return "[" + ",".join(term(rnd, depth) for _ in range(rnd.randint(1, 3))) + "]"
    tail = rnd.choice(["T", "L", lst(rnd, depth + 1) if depth < 3 else "T"])
    return "[" + term(rnd, depth) + "|" + tail + "]"


def atom(rnd, arity=None):
    p = rnd.choice(PREDS)
    n = arity if arity is not None else (PREDS.index(p.lstrip("-")) % 3)
    if n == 0:
        return p
    return p + "(" + ",".join(term(rnd) for _ in range(n)) + ")"


def literal(rnd, depth=0):
    k = rnd.random()
    if k < 0.5:
        return atom(rnd)
    if k < 0.65:
        return "not " + atom(rnd)
    if k < 0.8:
        return term(rnd) + " " + rnd.choice(CMPS[:-1]) + " " + term(rnd)
    if k < 0.88:
        return rnd.choice(VARS[:4]) + " = " + term(rnd) + rnd.choice([" + ", " * "]) + term(rnd)
    if depth > 1:
        return atom(rnd)
    agg = rnd.choice(AGGS) + "{" + ",".join(rnd.choice(VARS[:4]) for _ in range(rnd.randint(1, 2))) + " : " + \
        ", ".join(literal(rnd, depth + 1) for _ in range(rnd.randint(1, 3))) + "}"
    g = rnd.random()
    if g < 0.3:
        return rnd.choice(VARS[:4] + ["1", "3"]) + " " + rnd.choice(["<", "<=", "=", ">", ">="]) + " " + agg
    if g < 0.6:
        return agg + " " + rnd.choice(["<", "<=", "=", ">", ">="]) + " " + rnd.choice(VARS[:4] + ["0", "2"])
    return "1 " + rnd.choice(["<", "<="]) + " " + agg + " " + rnd.choice(["<", "<="]) + " " + rnd.choice(["3", "X"])


def body(rnd):
    return ", ".join(literal(rnd) for _ in range(rnd.randint(1, 4)))


def statement(rnd):
    k = rnd.random()
    if k < 0.25:
        return atom(rnd) + "."
    if k < 0.55:
        head = " v ".join(atom(rnd) for _ in range(rnd.randint(1, 2)))
        return head + " :- " + body(rnd) + rnd.choice([".", ".", "!"])
    if k < 0.65:
        return ":- " + body(rnd) + "."
    if k < 0.75:
        return ":~ " + body(rnd) + ". " + rnd.choice(["", "[1:1]", "[W:2]", "[2.5:1]", "[:3]", "[4:]"])
    if k < 0.8:
        return body(rnd) + " ?"
    if k < 0.85:
        return "#maxint = " + rnd.choice(["5", "10", "X"]) + "."
    if k < 0.9:
        return "n(" + rnd.choice(["1", "2"]) + ".." + rnd.choice(["3", "4"]) + ")."
    if k < 0.95:
        return "o%d%s { %s }" % (rnd.randint(0, 3), rnd.choice(["", " : o0", " : o1, o0"]),
                                " ".join(statement(rnd) for _ in range(rnd.randint(0, 2))))
    return '#import(db, "u", "p", "select", %s%s).' % (rnd.choice(PREDS[:3]), rnd.choice(["", ", type : U_INT"]))


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    os.makedirs(out, exist_ok=True)
    for i in range(count):
        lines = [statement(rnd) for _ in range(rnd.randint(1, 12))]
        mode = rnd.choice(["\x00", "\x02"])  # first byte: as a string or through a file buffer
        with open(os.path.join(out, "g%05d.dl" % i), "w") as f:
            f.write(mode + "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
