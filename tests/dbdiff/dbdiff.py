#!/usr/bin/env python3
"""Differential test of the database-support mode against the in-memory
evaluation, on one backend in one fixpoint mode.  Run it through
run_dbdiff.sh, which makes the private database and its data sources and
passes them in the environment (DBDIFF_*); its options are this script's:

    --seed S --count N      programs of gen.py seeds S .. S+N-1
    --without F,F...        features gen.py leaves out
    --program FILE...       these programs instead of generated ones
    --reduce                shrink each mismatching program, line by line,
                            while it still mismatches in the same way (and
                            keeps a rule), and print the result
    --keep DIR              write each mismatching program (and its reduced
                            form) to DIR

For every program: the in-memory run (velmor -silent) and the database run
(-silent -DBSupport, -Naive in naive mode, with a USEDB directive on the
private database) must agree on the set of answer sets (each a set of
atoms, compared without order), on the exit code class (zero or not), and
the database run may print on standard error only lines the in-memory run
printed too.  Afterwards the database must list the same tables as before
the run, a table of the user's made beforehand must hold its row, and no
file may be left in the working folder.  After a run that left the database
changed, the database is made again, so every program starts on a clean
one.  Exit code 0 when every program agreed, 1 otherwise.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen  # noqa: E402

TIMEOUT = 30
USER_TABLE = "kept_by_user"


def env(name):
    return os.environ["DBDIFF_" + name]


def split_atoms(text):
    """The atoms of one printed answer set, without the braces: commas
    inside quotes or parentheses do not split."""
    atoms, depth, quoted, cur = [], 0, False, []
    for ch in text:
        if quoted:
            cur.append(ch)
            quoted = ch != '"'
            continue
        if ch == '"':
            quoted = True
        elif ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif ch == "," and depth == 0:
            atoms.append("".join(cur).strip())
            cur = []
            continue
        cur.append(ch)
    if "".join(cur).strip():
        atoms.append("".join(cur).strip())
    return frozenset(atoms)


def answers(stdout):
    """The set of answer sets and the other lines of standard output."""
    models, other = set(), []
    for line in stdout.splitlines():
        s = line.strip()
        if s.startswith("{") and s.endswith("}"):
            models.add(split_atoms(s[1:-1]))
        elif s:
            other.append(s)
    return models, sorted(other)


class Runner:
    def __init__(self, work, mode):
        self.work = work
        self.mode = mode
        self.velmor = env("VELMOR")
        self.dbtool = env("DBTOOL")
        self.user = env("USER")
        self.password = os.environ.get("VELMOR_DB_TEST_PASSWORD", "kruph")
        self.list = env("LIST")
        self.server = os.environ.get("DBDIFF_SERVER", "")
        self.database = env("DATABASE")
        self.sqlite_file = os.environ.get("DBDIFF_SQLITE_FILE", "")
        with open(os.path.join(work, "prog.typ"), "w") as f:
            f.write("USEDB velmor_case:%s:%s LIKE %s.\n" % (self.user, self.password, env("DIALECT")))
        self.fresh_database()

    def sql(self, dsn, statements):
        path = os.path.join(self.work, "..", "dbdiff.sql")
        with open(path, "w") as f:
            f.write("\n".join(statements) + "\n")
        r = subprocess.run([self.dbtool, dsn, self.user, self.password, path], capture_output=True,
                           text=True, timeout=TIMEOUT)
        return r.returncode, r.stdout + r.stderr

    def fresh_database(self):
        if self.server:
            code, out = self.sql(self.server, ["DROP DATABASE IF EXISTS " + self.database,
                                               "CREATE DATABASE " + self.database])
            if code:
                sys.exit("dbdiff: cannot create the database %s:\n%s" % (self.database, out))
        elif os.path.exists(self.sqlite_file):
            os.remove(self.sqlite_file)
        code, out = self.sql("velmor_case", ["CREATE TABLE %s (a1 VARCHAR(20))" % USER_TABLE,
                                             "INSERT INTO %s VALUES ('mine')" % USER_TABLE])
        if code:
            sys.exit("dbdiff: cannot create the user's table:\n" + out)
        self.before = self.tables()

    def drop_database(self):
        if self.server:
            self.sql(self.server, ["DROP DATABASE IF EXISTS " + self.database])

    def tables(self):
        return self.sql("velmor_case", [self.list, "SELECT a1 FROM " + USER_TABLE])[1]

    def velmor_run(self, args):
        try:
            r = subprocess.run([self.velmor] + args, cwd=self.work, capture_output=True, text=True,
                               timeout=TIMEOUT, stdin=subprocess.DEVNULL, errors="replace")
            return r.returncode, r.stdout, r.stderr
        except subprocess.TimeoutExpired as e:
            out = e.stdout.decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
            return "timeout", out, "(no end within %d s)" % TIMEOUT

    def check(self, text):
        """None when the program agrees, else the description of the
        mismatch (a dict)."""
        with open(os.path.join(self.work, "prog.dl"), "w") as f:
            f.write(text)
        mcode, mout, merr = self.velmor_run(["-silent", "prog.dl"])
        args = ["-silent", "-DBSupport"] + (["-Naive"] if self.mode == "naive" else []) + ["prog.typ", "prog.dl"]
        dcode, dout, derr = self.velmor_run(args)
        problems = []
        if mcode == "timeout":
            return None  # the generator wrote a program too hard in memory: not a finding
        if (mcode == 0) != (dcode == 0):
            problems.append("exit code %s in memory, %s in the database" % (mcode, dcode))
        if mcode == 0 and dcode == 0:
            if answers(mout) != answers(dout):
                problems.append("different answer sets")
        stray = [l for l in derr.splitlines() if l.strip() and l not in merr.splitlines()]
        if stray:
            problems.append("standard error in the database run")
        left = sorted(set(os.listdir(self.work)) - {"prog.dl", "prog.typ"})
        if left:
            problems.append("left in the working folder: " + " ".join(left))
            for name in left:
                p = os.path.join(self.work, name)
                shutil.rmtree(p) if os.path.isdir(p) else os.remove(p)
        after = self.tables()
        if after != self.before:
            problems.append("tables after the run differ")
        result = None
        if problems:
            result = {"problems": problems, "memory": (mcode, mout, merr), "database": (dcode, dout, derr),
                      "tables": (self.before, after)}
        if after != self.before:
            self.fresh_database()
        return result


def shape(mismatch):
    """What a reduced program must keep: the same kinds of problem."""
    return tuple(p.split(":")[0] for p in mismatch["problems"])


def reduce(runner, text, want):
    lines = [l for l in text.splitlines() if l.strip()]
    changed = True
    while changed:
        changed = False
        for i in range(len(lines) - 1, -1, -1):
            if lines[i].startswith("#maxint"):
                continue
            trial = lines[:i] + lines[i + 1:]
            if not any(":-" in l for l in trial):
                continue  # a program of facts alone mismatches by itself today
            m = runner.check("\n".join(trial) + "\n")
            if m is not None and shape(m) == want:
                lines = trial
                changed = True
    return "\n".join(lines) + "\n"


def describe(name, text, m, backend, mode):
    mcode, mout, merr = m["memory"]
    dcode, dout, derr = m["database"]
    out = ["=== MISMATCH %s (%s, %s): %s" % (name, backend, mode, "; ".join(m["problems"])),
           "--- program", text.rstrip(),
           "--- in memory (exit %s)" % mcode, mout.rstrip()]
    if merr.strip():
        out += ["--- in memory, standard error", merr.rstrip()]
    out += ["--- -DBSupport (exit %s)" % dcode, dout.rstrip()]
    if derr.strip():
        out += ["--- -DBSupport, standard error", derr.rstrip()]
    if m["tables"][0] != m["tables"][1]:
        out += ["--- tables before", m["tables"][0].rstrip(), "--- tables after", m["tables"][1].rstrip()]
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=10)
    ap.add_argument("--without", default="")
    ap.add_argument("--program", nargs="*")
    ap.add_argument("--reduce", action="store_true")
    ap.add_argument("--keep")
    a = ap.parse_args()
    backend, mode = env("BACKEND"), env("MODE")
    without = gen.parse_without(a.without)
    if a.program:
        programs = [(p, open(p).read()) for p in a.program]
    else:
        programs = [("seed %d" % s, gen.program(s, without)) for s in range(a.seed, a.seed + a.count)]
    work = os.path.join(env("TMP"), "work")
    os.makedirs(work, exist_ok=True)
    runner = Runner(work, mode)
    bad = 0
    try:
        for name, text in programs:
            m = runner.check(text)
            if m is None:
                continue
            bad += 1
            print(describe(name, text, m, backend, mode), flush=True)
            if a.keep:
                os.makedirs(a.keep, exist_ok=True)
                base = os.path.join(a.keep, "%s-%s-%s" % (name.replace(" ", "").replace("/", "_"), backend, mode))
                open(base + ".dl", "w").write(text)
            if a.reduce:
                small = reduce(runner, text, shape(m))
                m2 = runner.check(small)
                if m2 is not None:
                    print(describe(name + " reduced", small, m2, backend, mode), flush=True)
                if a.keep:
                    open(base + ".min.dl", "w").write(small)
    finally:
        runner.drop_database()
    print("dbdiff %s %s: %d programs, %d mismatches%s" % (
        backend, mode, len(programs), bad, (" (without %s)" % ",".join(without)) if without else ""))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
