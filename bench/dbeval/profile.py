#!/usr/bin/env python3
"""Statement profile of one traced run (the file sqltrace.so writes).

    profile.py TRACE [--wall SECONDS] [--rounds]

Prints, per statement kind, the count, the time inside the driver
(execute plus fetch) and the rows; then the time between statements (the
program's own work, the client library and the connection); and the rounds
of the fixpoint: a round ends at a "SELECT count(*)" of a predicate or
delta table (the test for new rows), and its rows are those the derivation
statements (INSERT ... SELECT other than a plain copy) added.  --rounds
lists every round; otherwise the first, the largest and the last few.

Kinds:  setup   the run's bookkeeping table t_velmor_run_tables
        upload  INSERT ... VALUES of the program's facts
        derive  INSERT ... SELECT with a join, a filter or a set difference
        copy    INSERT ... SELECT * FROM t (merging a delta into its table)
        count   SELECT count(*) (the fixpoint test)
        probe   SELECT ... WHERE '1' < '0' (a table's columns)
        read    other SELECTs (the result, the remainder)
        and CREATE TABLE, CREATE INDEX, DROP, ALTER, DELETE, UPDATE,
        ANALYZE, other (transactions and settings)
"""
import argparse
import re
import sys


def kind(text):
    t = text.lstrip().upper()
    if "T_VELMOR_RUN_TABLES" in t:
        return "setup"
    if t.startswith("INSERT"):
        if re.search(r"\bVALUES\s*\(", t) and "SELECT" not in t:
            return "upload"
        if re.fullmatch(r"INSERT INTO \S+\s*\(?\s*SELECT \* FROM \S+\s*\)?\s*", t):
            return "copy"
        return "derive"
    if t.startswith("SELECT COUNT(*)"):
        return "count"
    if t.startswith("SELECT") and "'1' < '0'" in t:
        return "probe"
    if t.startswith("SELECT") or t.startswith("WITH"):
        return "read"
    for k in ("CREATE TABLE", "CREATE TEMPORARY TABLE", "CREATE UNLOGGED TABLE", "CREATE INDEX",
              "CREATE UNIQUE INDEX", "DROP", "ALTER", "DELETE", "UPDATE", "ANALYZE", "TRUNCATE"):
        if t.startswith(k):
            return k
    return "other"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("trace")
    p.add_argument("--wall", type=float, help="wall time of the run (for the share outside statements)")
    p.add_argument("--rounds", action="store_true")
    a = p.parse_args()
    rows = []
    with open(a.trace, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t", 4)
            if len(parts) < 5:
                continue
            start, ex, fe, n = float(parts[0]), float(parts[1]), float(parts[2]), int(parts[3])
            rows.append((start, ex + fe, n, parts[4]))
    rows.sort()
    if not rows:
        print("(no statements)")
        return
    kinds = {}
    rounds, cur = [], [0, 0.0, 0]  # statements, seconds, derived rows
    for start, t, n, text in rows:
        k = kind(text)
        e = kinds.setdefault(k, [0, 0.0, 0, 0.0, ""])
        e[0] += 1
        e[1] += t
        e[2] += max(n, 0)
        if t > e[3]:
            e[3], e[4] = t, text[:90]
        cur[0] += 1
        cur[1] += t
        if k == "derive":
            cur[2] += max(n, 0)
        if k == "count":
            rounds.append(cur)
            cur = [0, 0.0, 0]
    in_statements = sum(t for _, t, _, _ in rows)
    span = rows[-1][0] + rows[-1][1]
    wall = a.wall or span
    print(f"statements {len(rows)}, {in_statements:.2f} s inside the driver, "
          f"{span - in_statements:.2f} s between statements, "
          f"{wall - span:.2f} s before the first and after the last; wall {wall:.2f} s")
    print(f"{'kind':<14} {'count':>6} {'seconds':>8} {'share':>6} {'rows':>9}  slowest")
    for k, (c, t, n, worst, wtext) in sorted(kinds.items(), key=lambda kv: -kv[1][1]):
        print(f"{k:<14} {c:>6} {t:>8.2f} {100 * t / wall:>5.1f}% {n:>9}  {worst:.3f} s {wtext}")
    print(f"rounds {len(rounds)} (fixpoint tests), derived rows {sum(r[2] for r in rounds)}")
    if rounds:
        show = range(len(rounds))
        if not a.rounds and len(rounds) > 12:
            big = max(range(len(rounds)), key=lambda i: rounds[i][2])
            show = sorted({0, 1, 2, big, len(rounds) - 3, len(rounds) - 2, len(rounds) - 1})
        print(f"  {'round':>5} {'stmts':>5} {'seconds':>8} {'rows':>8}")
        last = -1
        for i in show:
            if i != last + 1:
                print("    ...")
            s, t, n = rounds[i]
            print(f"  {i + 1:>5} {s:>5} {t:>8.3f} {n:>8}")
            last = i


if __name__ == "__main__":
    sys.exit(main())
