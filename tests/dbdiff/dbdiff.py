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

A program's "% use:" lines (gen.py's feature use) name predicates whose
facts the database run reads from tables, the main way facts reach
-DBSupport: for that run only the facts go from the program into a table
made before it, of the working database, of the second data source
velmor_case2 (a database of its own, which this script makes and drops)
or a bigger table that the query of the USE directive selects them from,
and the run gets the USE directive.  The table read must hold the rows it
was made with after the run; the table a query fills, which the directive
keeps, may be new after it.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import campaign  # noqa: E402
import gen  # noqa: E402
import oracle  # noqa: E402

# Seconds a run may take; a loaded machine (a long campaign beside other
# work) may need more: DBDIFF_TIMEOUT.
TIMEOUT = int(os.environ.get("DBDIFF_TIMEOUT", "30"))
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


WITNESS = ", evidenced by "
TUPLE_SEPARATOR = "<separator> "
NO_MODEL = "No stable model found."


def answers(stdout):
    """The set of answer sets and the other lines of standard output (the
    answers to a query; of a verdict, only the verdict: its witness may be
    any answer set that shows it)."""
    models, other = set(), []
    for line in stdout.splitlines():
        s = line.strip()
        if s.startswith("{") and s.endswith("}"):
            models.add(split_atoms(s[1:-1]))
        elif s:
            other.append(s.split(WITNESS)[0])
    return models, sorted(other)


def header(text, key):
    """The values of the generator's "% key: value" lines."""
    return [l.split(":", 1)[1].strip() for l in text.splitlines() if l.startswith("%% %s:" % key)]


def _args(text):
    out, depth, quoted, cur = [], 0, False, []
    for ch in text:
        if quoted:
            cur.append(ch)
            quoted = ch != '"'
        elif ch == '"':
            quoted = True
            cur.append(ch)
        elif ch == "," and depth == 0:
            out.append("".join(cur))
            cur = []
        else:
            depth += (ch == "(") - (ch == ")")
            cur.append(ch)
    out.append("".join(cur))
    return out


def unquote(v):
    return v[1:-1] if len(v) >= 2 and v[0] == '"' and v[-1] == '"' else v


def atoms_of(pred, model):
    """The argument tuples of pred's atoms in a set of printed atoms."""
    return {tuple(unquote(a) for a in _args(x[len(pred) + 1:-1])) for x in model if x.startswith(pred + "(")}


EXPORT = re.compile(r'^#export\(\s*[^,]+,\s*"[^"]*",\s*"[^"]*",\s*([^,\s]+)\s*,\s*([^,\s)]+)\s*'
                    r'(?:,\s*"([^"]*)")?\s*\)\.')


def exports(text):
    """The #export directives of a program: (predicate, table, condition)."""
    return [m.groups("") for m in map(EXPORT.match, text.splitlines()) if m]


def made_tables(text):
    """The tables the program's "% table:" lines make before each run."""
    return [json.loads(t) for t in header(text, "table")]


def uses(text):
    """The predicates whose facts the database run reads from the table of
    a USE directive (gen.py's "% use:" lines)."""
    return [json.loads(u) for u in header(text, "use")]


def without_used_facts(text):
    """The program of the database run: the facts its USE tables give
    ("drop") left out (as empty lines, so every other line keeps its
    number)."""
    drop = {l for u in uses(text) for l in u["drop"]}
    return "".join(("" if l in drop else l) + "\n" for l in text.splitlines())


def row_terms(rows):
    """The terms rows of a user's table stand for (gen.row_term), a row
    with a value that stands for none as its texts."""
    out = set()
    for r in rows:
        t = tuple(gen.row_term(None if v == "NULL" else int(v) if re.fullmatch(r"-?[0-9]+", str(v)) else v)
                  for v in r)
        out.add(t if None not in t else tuple(map(str, r)))
    return out


def row_texts(rows):
    """Rows as velmor_dbtool prints them (NULL as the text NULL), sorted."""
    return sorted(tuple("NULL" if v is None else str(v) for v in r) for r in rows)


def without_query(text):
    """The program without its query, whose answer sets are the same."""
    return "".join(l + "\n" for l in text.splitlines() if not l.rstrip().endswith("?"))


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
        # the second data source velmor_case2, which USE directives read
        # tables of ("source": "second")
        self.database2 = os.environ.get("DBDIFF_DATABASE2", self.database + "_2")
        self.sqlite_file2 = os.environ.get("DBDIFF_SQLITE_FILE2", "")
        self.refused = 0  # programs memory refused: they test nothing
        self.name_refusals = 0  # DBOUTPUT of a name longer than the backend keeps, refused as it must be
        self.stopped = 0  # stops on a USE table, as they must (use_stops)
        self.slow = 0  # programs memory did not finish within TIMEOUT: not compared
        self.usedb = "USEDB velmor_case:%s:%s LIKE %s.\n" % (self.user, self.password, env("DIALECT"))
        self.fresh_database()
        self.fresh_second()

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

    def fresh_second(self):
        if self.server:
            code, out = self.sql(self.server, ["DROP DATABASE IF EXISTS " + self.database2,
                                               "CREATE DATABASE " + self.database2])
            if code:
                sys.exit("dbdiff: cannot create the database %s:\n%s" % (self.database2, out))
        elif self.sqlite_file2 and os.path.exists(self.sqlite_file2):
            os.remove(self.sqlite_file2)
        self.before2 = self.tables2()

    def drop_database(self):
        if self.server:
            self.sql(self.server, ["DROP DATABASE IF EXISTS " + self.database,
                                   "DROP DATABASE IF EXISTS " + self.database2])

    def tables(self):
        return self.sql("velmor_case", [self.list, "SELECT a1 FROM " + USER_TABLE])[1]

    def tables2(self):
        """The tables of the second data source."""
        return self.sql("velmor_case2", [self.list])[1]

    def literal(self, value):
        """A value of a made table as an SQL literal (MariaDB reads a
        backslash in a literal as an escape)."""
        if value is None:
            return "NULL"
        if isinstance(value, int):
            return str(value)
        text = value.replace("'", "''")
        return "'%s'" % (text.replace("\\", "\\\\") if env("BACKEND") == "maria" else text)

    def setup(self, text, second=False):
        """The statements that bring the working database (with second, the
        second data source) to the state a program's runs start from: its
        made tables and the tables its USE directives read, with their
        rows, and no table its #export directives or the USE directives of
        a query write; empty without any."""
        made = [] if second else [(t["name"], t["columns"], t["rows"]) for t in made_tables(text)]
        gone = [] if second else [e[1] for e in exports(text)]
        for u in uses(text):
            columns = [["a%d" % (i + 1), self.column_kind(t)] for i, t in enumerate(u["columns"])]
            if (u["source"] == "second") == second and u["source"] != "query":
                made.append((u["table"], columns, u["rows"]))
            elif u["source"] == "query" and not second:
                gone.append(u["table"])
                made.append((u["from"], [["k", "INTEGER"]] + columns, [[1] + r for r in u["rows"]] + u["others"]))
        stmts = ["DROP TABLE IF EXISTS " + n for n in dict.fromkeys([m[0] for m in made] + gone)]
        for name, columns, rows in made:
            stmts.append("CREATE TABLE %s (%s)" % (name, ", ".join(("%s %s" % tuple(c)).strip() for c in columns)))
            stmts += ["INSERT INTO %s VALUES (%s)" % (name, ", ".join(
                self.literal(v if k != "TEXT" or not isinstance(v, int) else str(v)) for v, (_, k) in zip(r, columns)))
                for r in rows]
        return stmts

    def column_kind(self, kind):
        """A column kind of gen.py's "% use:" lines on this backend: "" (a
        column without a declared type) is SQLite's own, TEXT on the
        servers."""
        return kind if kind or env("BACKEND") == "sqlite" else "TEXT"

    def prepare(self, stmts, dsn="velmor_case"):
        code, out = self.sql(dsn, stmts)
        if code:
            sys.exit("dbdiff: cannot make the program's tables:\n" + out)

    def use_directives(self, text):
        """The USE directives of the database run: the used predicate's
        table in the working database, in the second data source, or filled
        by a query from a bigger table; without a type list where the line
        declares none."""
        out = []
        for u in uses(text):
            cols = ", ".join("a%d" % (i + 1) for i in range(len(u["columns"])))
            mapto = "MAPTO %s" % u["pred"]
            if u["declared"] is not None:
                mapto += " (%s)" % ", ".join(u["declared"])
            if u["source"] == "second":
                where = "FROM velmor_case2:%s:%s " % (self.user, self.password)
            elif u["source"] == "query":
                where = 'AS ("SELECT %s FROM %s WHERE %s") ' % (cols, u["from"], u["where"])
            else:
                where = ""
            # (an attribute list asks for a type list as long)
            attrs = "(%s) " % cols if u["declared"] is not None else ""
            out.append("USE %s %s%s%s.\n" % (u["table"], attrs, where, mapto))
        return "".join(out)

    def use_problems(self, text, answered, models=()):
        """After the database run every table a USE directive read holds
        the rows it was made with, and (after an answer) the table a query
        filled holds the terms of the rows the query selects and maybe the
        program's own facts of the predicate (the run writes them there, as
        the table is the predicate's for the run and kept after it) and
        the atoms its rules derive in an answer set printed (models)."""
        problems = []
        lines = set(text.splitlines())
        for u in uses(text):
            rows = u["rows"]
            read, dsn, made = u["table"], "velmor_case", rows
            if u["source"] == "second":
                dsn = "velmor_case2"
            elif u["source"] == "query":
                read, made = u["from"], [[1] + r for r in rows] + u["others"]
                own = {tuple(_args(l[len(u["pred"]) + 1:-2])) for l in lines
                       if l.startswith(u["pred"] + "(") and l.endswith(").") and ":-" not in l and l not in u["drop"]}
                got = row_terms(self.table_rows(u["table"]) or [])
                derived = {tuple(_args(a[len(u["pred"]) + 1:-1])) for m in models for a in m
                           if a.startswith(u["pred"] + "(")}
                if answered and not row_terms(rows) <= got <= row_terms(rows) | own | derived:
                    problems.append("the USE table %s holds other rows than its query selects" % u["table"])
            if self.table_rows(read, dsn) != row_texts(made):
                problems.append("the table %s that a USE directive read was changed" % read)
        return problems

    def use_stops(self, text, optional=False):
        """The ways the database run must stop on the program's USE tables,
        each as the words its message must hold: a row with a value that
        stands for no term ("stop": the table, the column and the value),
        a predicate with rules whose table is the user's in the working
        database ("refused": the table), a declared type that the table a
        query fills cannot take ("checks": a number over a text column of
        the query or a text over a number, a text longer than a declared
        VARCHAR(n)).  With optional, the ways it may stop (SQLite's column
        without a type may be described as either)."""
        out = []
        for u in uses(text):
            for c in u.get("checks", []):
                if c["optional"] == optional:
                    out.append((u["table"], c["column"], ("is longer than the declared type %s" if c.get("longer")
                                                          else "the declared type %s is not the query's") % c["declared"]))
        if optional:
            return out
        for u in uses(text):
            if u.get("refused"):
                out.append(("already holds a table named " + u["table"],))
            if u.get("stop"):
                v = u["stop"]["value"]
                out.append((u["table"], u["stop"]["column"],
                            "the value %s has no term" % ("NULL" if v is None else "'%s'" % v)))
        return out

    def use_kept(self, text):
        """The tables the USE directives of a query make and keep."""
        return {u["table"] for u in uses(text) if u["source"] == "query"}

    def credentials(self, text):
        """The program with the data source's user and password in its
        #import and #export directives."""
        return "".join((l.replace('"USER"', '"%s"' % self.user).replace('"PASSWORD"', '"%s"' % self.password)
                        if l.startswith(("#import", "#export")) else l) + "\n" for l in text.splitlines())

    def velmor_run(self, args, stdin=None):
        try:
            r = subprocess.run([self.velmor] + args, cwd=self.work, capture_output=True, text=True,
                               timeout=TIMEOUT, errors="replace",
                               **({"input": stdin} if stdin is not None else {"stdin": subprocess.DEVNULL}))
            return r.returncode, r.stdout, r.stderr
        except subprocess.TimeoutExpired as e:
            out = e.stdout.decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
            return "timeout", out, "(no end within %d s)" % TIMEOUT

    def directives(self, text):
        return [d.replace("USER", self.user).replace("PASSWORD", self.password) for d in header(text, "directive")]

    def table_rows(self, table, dsn="velmor_case"):
        code, out = self.sql(dsn, ["SELECT * FROM " + table])
        # (a row of one empty text is an empty line)
        return None if code else sorted(tuple(r.split("|")) for r in out.splitlines())

    def output_problems(self, text, stdout):
        """The tables of the directives hold the answer the database run
        printed (its answer sets were compared with memory's): OUTPUT p AS
        t holds p's atoms of the first answer set printed (the witness of
        a verdict). After the answers to a non-ground query, which are no
        answer set, t holds atoms the database decided, true in every
        answer set, and the QUERY table holds the answers printed. Without
        an answer set nothing is written."""
        problems = []
        lines = [l.strip() for l in stdout.splitlines() if l.strip()]
        first = None
        for s in lines:
            s = s.split(WITNESS, 1)[-1]
            if s.startswith("{") and s.endswith("}"):
                first = split_atoms(s[1:-1])
                break
        query = [d.rstrip(".").split()[1] for d in header(text, "directive") if d.startswith("QUERY")]
        none = NO_MODEL in lines or (first is None and not query)
        every = None  # the atoms true in every answer set, when they are needed
        for d in header(text, "directive"):
            w = d.rstrip(".").split()
            if w[0] == "DBOUTPUT":
                problems += self.dboutput_problems(first, none)
            if w[0] not in ("QUERY", "OUTPUT"):
                continue
            table = w[1] if w[0] == "QUERY" else w[w.index("AS") + 1]
            rows = self.table_rows(table)
            if none:
                if rows is not None:
                    problems.append("%s table %s written without an answer set" % (w[0], table))
                continue
            if rows is None:
                problems.append("%s table %s not written" % (w[0], table))
                continue
            # A table holds a symbol's text without the enclosing quotes
            # of its spelling, so its rows are taken as they are: a row "b"
            # (with its quotes) stands for the printed constant ""b"".
            got = set(rows)
            if w[0] == "QUERY":
                if got != {tuple(unquote(v) for v in l.split(TUPLE_SEPARATOR)) for l in lines}:
                    problems.append("QUERY table %s holds other rows than the answers printed" % table)
                continue
            pred = w[w.index("AS") - 1]
            if first is not None:
                if got != atoms_of(pred, first):
                    problems.append("OUTPUT table %s holds other rows than the answer set printed" % table)
                continue
            if every is None:
                models = answers(self.velmor_run(["-silent", "--"], without_query(self.credentials(text)))[1])[0]
                every = frozenset.intersection(*models) if models else frozenset()
            if not got <= atoms_of(pred, every):
                problems.append("OUTPUT table %s holds atoms not true in every answer set" % table)
        return problems

    def printed(self, text, stdout):
        """The first answer set printed (a verdict's witness), None without
        one; second value: True when the run printed no answer set and no
        answer to a query (under -brave or -cautious the directives run
        with the verdict even when it prints nothing)."""
        lines = [l.strip() for l in stdout.splitlines() if l.strip()]
        for s in lines:
            s = s.split(WITNESS, 1)[-1]
            if s.startswith("{") and s.endswith("}"):
                return split_atoms(s[1:-1]), False
        return None, not header(text, "reasoning") and (NO_MODEL in lines or not lines)

    def export_rows(self, text):
        return [self.table_rows(table) for _, table, _ in exports(text)]

    def export_problems(self, text, stdout, rows, who):
        """#export writes the atoms of the first answer set printed (a
        verdict's witness): after the condition's deletion ("REPLACE": every
        row, "REPLACE WHERE a1 = c": those rows; a table that does not
        exist has none and is made) the table holds its other rows and one
        row per atom, each once; a predicate without atoms leaves the table
        as the deletion left it.  Without an answer set nothing is written
        and nothing deleted.  The answers to a query that print no
        answer set are compared between the runs (check())."""
        first, none = self.printed(text, stdout)
        if first is None and not none:
            return []
        made = {t["name"]: sorted(tuple("" if v is None else str(v) for v in r) for r in t["rows"])
                for t in made_tables(text)}
        problems = []
        for (pred, table, cond), got in zip(exports(text), rows):
            want = made.get(table)
            if first is not None:
                if cond.strip() == "REPLACE":
                    keep = [] if want is not None else None
                elif cond.strip().startswith("REPLACE WHERE a1 = "):
                    v = unquote_sql(cond.strip()[len("REPLACE WHERE a1 = "):])
                    keep = None if want is None else [r for r in want if not self.sql_equal(r[0], v)]
                else:
                    keep = want
                # one row per atom: p(c) and p("c") are two rows c
                atoms = sorted(tuple(unquote(a) for a in _args(x[len(pred) + 1:-1]))
                               for x in first if x.startswith(pred + "("))
                want = keep if not atoms else sorted((keep or []) + atoms)
            if got != want:
                problems.append("#export table %s in %s holds %s, not %s" % (
                    table, who, "nothing" if got is None else got, "nothing" if want is None else want))
        return problems

    def sql_equal(self, a, b):
        """Whether the database takes the texts a and b as equal in a
        condition: MariaDB's default collation ignores letter case and
        trailing blanks."""
        if env("BACKEND") == "maria":
            return a.lower().rstrip(" ") == b.lower().rstrip(" ")
        return a == b

    def dboutput_problems(self, first, none):
        """DBOUTPUT into the working database: each predicate of the first
        answer set printed (a plain name, as the table is named alike)
        has its atoms in the table of its name, a propositional one the
        row "true"; without an answer set no table is new."""
        if none:
            return ["DBOUTPUT wrote tables without an answer set"] if not self.tables_agree(
                self.run_before, self.tables(), self.run_kept) else []
        if first is None:
            return []  # the answers to a non-ground query: no answer set printed
        problems = []
        for pred in sorted({a.split("(")[0] for a in first}):
            if not re.fullmatch(r"[a-z][a-z0-9_]*", pred):
                continue
            rows = self.table_rows(self.quoted(dboutput_table(pred)))
            want = atoms_of(pred, first) if any(a.startswith(pred + "(") for a in first) else {("true",)}
            if rows is None or set(rows) != want:
                problems.append("DBOUTPUT table %s holds other rows than the answer set printed" % pred)
        return problems

    def name_refused(self, text, mout, dcode, dout, derr, before):
        """DBOUTPUT names each table after its predicate ("tn" and the name
        for a strongly negated one) and never shortens the name: where that
        name is longer than the backend keeps (NAME_LIMITS) the run stops
        with exit code 1 before it writes anything, naming the table. With
        rules left for the model generator the outputs are written when the
        first answer set is printed, so that answer set (one of memory's)
        may stand before the message."""
        limit = NAME_LIMITS[env("BACKEND")]
        if dcode != 1 or not any(d.startswith("DBOUTPUT") for d in header(text, "directive")):
            return False
        models, other = answers(dout)
        if other or len(models) > 1 or not models <= answers(mout)[0]:
            return False
        m = re.fullmatch(r"Name too long for the database: ([a-z][a-z0-9_]*) \((\d+) characters, at most (\d+)\)\n"
                         r"(The output directives failed: no row was written\.\n)?", derr)
        if not m or int(m.group(3)) != limit or len(m.group(1)) != int(m.group(2)) or len(m.group(1)) <= limit:
            return False
        name = m.group(1)
        plain = name[2:] if name.startswith("v_") and dboutput_table(name[2:]) == name else name
        written = re.search(r"(?<![-\w])%s\b" % plain, text) is not None or (
            name.startswith("tn") and re.search(r"-%s\b" % name[2:], text) is not None)
        return written and self.tables_agree(before, self.tables(), self.use_kept(text))

    def quoted(self, name):
        return "`%s`" % name if env("BACKEND") == "maria" else '"%s"' % name

    def allowed_tables(self, text):
        """Tables a run may leave: the query's and the outputs' tables, the
        tables the USE directives of a query fill, any table with DBOUTPUT
        into the working database."""
        names = set()
        for d in header(text, "directive"):
            w = d.rstrip(".").split()
            if w[0] == "DBOUTPUT":
                return None
            names.add(w[w.index("AS") + 1 if "AS" in w else 1].lower())
        return names | {table.lower() for _, table, _ in exports(text)} | self.use_kept(text)

    def tables_agree(self, before, after, allowed):
        if after == before:
            return True
        if allowed is None:
            return set(before.splitlines()) <= set(after.splitlines())
        extra = set(after.splitlines()) - set(before.splitlines())
        return set(before.splitlines()) <= set(after.splitlines()) and all(
            x.strip().lower() in allowed for x in extra)

    def check(self, text):
        """None when the program agrees, else the description of the
        mismatch (a dict)."""
        program = os.path.join(self.work, "prog.dl")
        with open(program, "w") as f:
            f.write(self.credentials(text))
        with open(os.path.join(self.work, "prog.typ"), "w") as f:
            f.write(self.usedb + self.use_directives(text) + "".join(d + "\n" for d in self.directives(text)))
        reasoning = header(text, "reasoning")
        options = reasoning + [o for line in header(text, "options") for o in line.split()]
        setup, setup2 = self.setup(text), self.setup(text, second=True)
        before, before2 = self.before, self.before2
        if setup:
            self.prepare(setup)
            before = self.tables()
        if setup2:
            self.prepare(setup2, "velmor_case2")
            before2 = self.tables2()
        self.run_before = before  # the tables a run starts from: the clean ones and the program's
        self.run_kept = self.use_kept(text)
        mcode, mout, merr = self.velmor_run(["-silent"] + options + ["prog.dl"])
        mrows = self.export_rows(text)
        if setup:
            self.prepare(setup)  # the memory run's exports and imports gone, as before it
        args = ["-silent", "-DBSupport"] + (["-Naive"] if self.mode == "naive" else []) + options + \
            ["prog.typ", "prog.dl"]
        if uses(text):
            # the facts the USE tables give are the tables' rows in this run
            with open(program, "w") as f:
                f.write(self.credentials(without_used_facts(text)))
        dcode, dout, derr = self.velmor_run(args)
        if uses(text):
            with open(program, "w") as f:
                f.write(self.credentials(text))
        drows = self.export_rows(text)
        problems = self.use_problems(text, dcode == 0, answers(dout)[0])
        if setup2 and self.tables2() != before2:
            problems.append("tables of the second data source after the run differ")
        if mcode == "timeout":
            # the generator wrote a program too hard in memory: not a finding,
            # but the next program must still start on a clean database; it
            # is counted, so a campaign can run it again alone
            self.slow += 1
            self.clean(text)
            return None
        if mcode != 0:
            self.refused += 1
        if mcode == 0 and self.name_refused(text, mout, dcode, dout, derr, before):
            self.name_refusals += 1
            self.clean(text)
            return None
        expected = self.use_stops(text)
        if mcode != 0 and dcode != 0 and all(l in merr.splitlines() for l in derr.splitlines()):
            expected = []  # both refused the program before reading a table
        maybe = self.use_stops(text, optional=True)
        if not expected and maybe and dcode == 1 and any(all(w in derr for w in e) for e in maybe):
            expected = maybe
        elif expected:
            expected += maybe
        if expected:
            # a value of a USE table that stands for no term, or a USE of a
            # predicate with rules in the working database: the run stops,
            # whatever memory answers
            if dcode == 1 and not answers(dout)[0] and any(all(w in derr for w in e) for e in expected) \
                    and not problems and self.tables_agree(before, self.tables(), set()):
                self.stopped += 1
                self.clean(text)
                return None
            problems.append("the database run did not stop naming %s" % " or ".join(
                "/".join(e) for e in expected))
        if not expected and (mcode == 0) != (dcode == 0):
            problems.append("exit code %s in memory, %s in the database" % (mcode, dcode))
        verdict = None
        if mcode == 0 and dcode == 0:
            if answers(mout) != answers(dout):
                problems.append("different answer sets")
                mm, dm = answers(mout)[0], answers(dout)[0]
                if mm != dm and not reasoning:
                    verdict = oracle.verdict(self.velmor, "prog.dl", mm, dm, cwd=self.work)
            problems += self.output_problems(text, dout)
            problems += self.export_problems(text, mout, mrows, "memory")
            problems += self.export_problems(text, dout, drows, "the database")
            if self.printed(text, mout) == (None, False) and mrows != drows:
                problems.append("#export tables differ after the answers to a query: %s in memory, %s in "
                                "the database" % (mrows, drows))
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
        if not self.tables_agree(before, after, self.allowed_tables(text)):
            problems.append("tables after the run differ")
        result = None
        if problems:
            result = {"problems": problems, "memory": (mcode, mout, merr), "database": (dcode, dout, derr),
                      "tables": (before, after), "verdict": verdict}
        self.clean(text, after)
        return result

    def clean(self, text, after=None):
        """Back to the clean database for the next program: the program's
        made and exported tables dropped, the database made again when
        anything else is left; the same for the second data source."""
        setup = [s for s in self.setup(text) if s.startswith("DROP")]
        if setup:
            self.prepare(setup)
            after = None
        if (after if after is not None else self.tables()) != self.before:
            self.fresh_database()
        setup2 = [s for s in self.setup(text, second=True) if s.startswith("DROP")]
        if setup2:
            self.prepare(setup2, "velmor_case2")
            if self.tables2() != self.before2:
                self.fresh_second()


# The longest table name each backend keeps (MariaDB's driver claims 256,
# its server keeps 64).
NAME_LIMITS = {"sqlite": 255, "pg": 63, "maria": 64}

# The prefixes of the run's work tables: DBOUTPUT puts "v_" before a
# predicate name that begins like one, so its table is never taken for one.
WORK_PREFIXES = ("u_", "t_", "d_", "d1_", "grule", "aux_t", "agr_t", "tn", "v_", "b_integer", "tmp_const",
                 "query_results")


def dboutput_table(pred):
    """The table DBOUTPUT writes the atoms of pred into (a plain name)."""
    return "v_" + pred if pred.lower().startswith(WORK_PREFIXES) else pred


def unquote_sql(v):
    """The text of an SQL literal as the backend reads it: MariaDB takes a
    backslash as an escape ('x\\y' is the text xy, '\\\\' one backslash)."""
    if not v.startswith("'"):
        return v
    text = v[1:-1].replace("''", "'")
    if env("BACKEND") == "maria":
        text = re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t", "0": "\0", "Z": "\x1a"}.get(m.group(1), m.group(1)),
                      text)
    return text


def shape(mismatch):
    """What a reduced program must keep: the same kinds of problem."""
    return tuple(p.split(":")[0] for p in mismatch["problems"])


def reduce(runner, text, want):
    lines = [l for l in text.splitlines() if l.strip()]
    changed = True
    while changed:
        changed = False
        for i in range(len(lines) - 1, -1, -1):
            # (the facts of a predicate a USE table gives go with its rows)
            if lines[i].startswith(("#maxint", "% use:")) or any(
                    lines[i].startswith(u["pred"] + "(") and ":-" not in lines[i] for u in uses(text)):
                continue
            trial = lines[:i] + lines[i + 1:]
            if not any(":-" in l for l in trial):
                continue  # a program of facts alone mismatches by itself today
            m = runner.check("\n".join(trial) + "\n")
            if m is not None and shape(m) == want:
                lines = trial
                changed = True
    return "\n".join(lines) + "\n"


def describe(name, text, m, backend, mode, repro=None, shapes=None):
    mcode, mout, merr = m["memory"]
    dcode, dout, derr = m["database"]
    out = ["=== MISMATCH %s (%s, %s): %s" % (name, backend, mode, "; ".join(m["problems"]))]
    if shapes:
        out += ["--- shapes: " + ", ".join(shapes)]
    out += ["--- program", text.rstrip(),
           "--- in memory (exit %s)" % mcode, mout.rstrip()]
    if merr.strip():
        out += ["--- in memory, standard error", merr.rstrip()]
    out += ["--- -DBSupport (exit %s)" % dcode, dout.rstrip()]
    if derr.strip():
        out += ["--- -DBSupport, standard error", derr.rstrip()]
    if m["tables"][0] != m["tables"][1]:
        out += ["--- tables before", m["tables"][0].rstrip(), "--- tables after", m["tables"][1].rstrip()]
    if m.get("verdict"):
        out += ["--- by the semantics (brute-force answer sets, oracle.py)", m["verdict"]]
    if repro:
        out += ["--- reproduce", repro]
    return "\n".join(out)


def main():
    ap = campaign.parser(count=10, velmor=False)
    ap.add_argument("--without", default="")
    ap.add_argument("--program", nargs="*")
    ap.add_argument("--reduce", action="store_true")
    ap.add_argument("--keep")
    a = campaign.parse(ap)
    backend, mode = env("BACKEND"), env("MODE")
    without = gen.parse_without(a.without)
    if a.program:
        programs = [(p, open(p).read()) for p in a.program]
    else:
        programs = [(s, gen.program(s, without)) for s in range(a.seed, a.seed + a.count)]
    work = os.path.join(env("TMP"), "work")
    os.makedirs(work, exist_ok=True)
    runner = Runner(work, mode)
    bad = 0
    try:
        cmd = os.environ.get("DBDIFF_COMMAND", "run_dbdiff.sh ...")
        for name, text in programs:
            slow = runner.slow
            m = runner.check(text)
            if runner.slow > slow:
                print("%s: no end within %d s in memory, not compared" % (
                    "seed %d" % name if isinstance(name, int) else name, TIMEOUT), flush=True)
            if m is None:
                continue
            bad += 1
            shapes = None
            if isinstance(name, int):
                repro = "%s --seed %d --count 1%s" % (cmd, name, " --without " + ",".join(without) if without else "")
                shapes = gen.shapes(name, without)
                name = "seed %d" % name
            else:
                repro = "%s --program %s" % (cmd, name)
            print(describe(name, text, m, backend, mode, repro, shapes), flush=True)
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
    seeds = "" if a.program else ", seeds %d..%d" % (a.seed, a.seed + a.count - 1)
    print("dbdiff %s %s: %d programs%s, %d mismatches, %d refused in memory, "
          "%d names too long for DBOUTPUT, %d stops on USE tables, %d past the time limit in memory%s" % (
        backend, mode, len(programs), seeds, bad, runner.refused, runner.name_refusals, runner.stopped, runner.slow,
        (" (without %s)" % ",".join(without)) if without else ""))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
