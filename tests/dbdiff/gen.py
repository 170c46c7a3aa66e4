#!/usr/bin/env python3
"""Random programs over the language the database-support mode accepts.

    gen.py [--seed S] [--count N] [--without F,F...] [--dir DIR]

Without --dir the program of seed S is written to standard output; with it,
N programs (seeds S .. S+N-1) go to DIR/p<seed>.dl.  The program of a seed
is the same on every machine and every run (one private random generator,
seeded by the seed and the switched-off features).

How a program is built: a few base predicates (arity 1 to 3) get facts over
a small domain; then derived predicates are defined stratum by stratum.  A
rule's positive body reads predicates of its own stratum or lower ones (its
own stratum gives linear, non-linear and mutual recursion), every negated
literal, aggregate and comparison reads only variables bound by the positive
body, and negation and aggregates read strictly lower strata, so that
without the features "disjunction" and "unstratified" every program is
stratified and safe.  Those two add rules whose atoms the database leaves
undecided (the unsolved remainder); later strata may read them.  Each
argument position of a predicate has one kind, integer or symbol, unless
"mixed" is on; integers stay within #maxint.

Later shapes come on top: negative loops of two or three rules that
share an undecided guard (negloop), #import from a table that the program's
"% table:" line makes (import), #export into new or made tables (export),
constraints over undecided atoms (constraints), names of 50 to 70
characters (longnames), rules that can never fire holding aggregates
memory refuses in a rule that fires (deadrules) and tables that the
database run reads through USE directives, which the program's "% use:"
lines describe, the program holding the facts their rows stand for (use);
shapes(seed) names those a program holds.

Every feature of FEATURES can be switched off with --without; programs of
the same seed with different switches are different programs.

The number of answer sets stays bounded: each shape of undecided atoms over
n domain values multiplies it by at most 2**n (a disjunction, an even loop)
or 3**n (a negative loop under a guard), and a program whose product passes
MAX_ANSWER_SETS is drawn again from its seed with the values of each such
shape cut to what the bound leaves (a shape with no room left is not
added), so that no run prints hundreds of thousands of answer sets.
Programs within the bound are the ones the seed always gave.
"""
import argparse
import json
import os
import random
import re
import sys

# name: what a program gets with the feature on.
FEATURES = {
    "recursion":    "linear recursion within a stratum",
    "nonlinear":    "rules with two atoms of their own stratum",
    "mutual":       "two predicates defined through each other",
    "negation":     "stratified default negation",
    "compare":      "comparisons (=, !=, <, <=, >, >=)",
    "arith":        "Z = X + Y and Z = X * Y",
    "twice":        "one variable twice in one arithmetic term (Z = Y + Y)",
    "int":          "#int(X)",
    "succ":         "#succ(X,Y)",
    "constraint":   "integrity constraints",
    "aggregate":    "#count, #sum, #times, #min, #max in rule bodies, one or two guards, "
                    "assignments",
    "disjunction":  "disjunctive heads (undecided atoms)",
    "unsat":        "constraints over undecided atoms, some that no answer set survives",
    "selfloop":     "rules whose head is also their body atom (p(X) :- p(X))",
    "unstratified": "negation through a cycle (undecided atoms)",
    "strongneg":    "strongly negated predicates (-p)",
    "quoted":       "quoted constants, with blanks, commas, quotes, backslashes and the "
                    "spellings NULL and null",
    "reserved":     "predicate names that servers reserve as words",
    "mixed":        "integers and symbols in one argument position, with comparisons and "
                    "arithmetic over it",
    "factrules":    "derived predicates that also have facts",
    "empty":        "predicates with neither facts nor rules",
    "headrepeat":   "one variable twice in a head",
    "constants":    "constants in rule heads and bodies",
    "query":        "a query (p(X)?) under -brave or -cautious, with a QUERY directive",
    "output":       "OUTPUT and DBOUTPUT directives into the working database",
    "order":        "a body order of the grounder (-OGo0, -OGo1) that both runs get, drawn apart "
                    "from the program so that the program of a seed stays the same",
    "negloop":      "even and odd negative loops of two and three rules sharing an undecided "
                    "guard atom (of a disjunction, of an even loop, or derived from one), "
                    "ground and non-ground",
    "import":       "#import from a table of the working database, every type list (CONST, "
                    "Q_CONST, U_INT, UR_INT, UT_INT, none) over text and integer columns "
                    "holding numbers as texts, quotes, backslashes, NULL and the text NULL",
    "export":       "#export of facts, decided and undecided predicates into new or existing "
                    "tables of the working database, with and without REPLACE",
    "constraints":  "two or three constraints over undecided atoms, some with aggregates",
    "longnames":    "predicate names of 50 to 70 characters",
    "deadrules":    "rules that can never fire, holding aggregates over symbols or over "
                    "undecided predicates",
    "use":          "tables read by USE directives (of the working database, of a second data "
                    "source, or selected by a query from a bigger table; INTEGER, VARCHAR, TEXT "
                    "and typeless columns; the columns' types, others or none declared): the "
                    "facts of fact predicates, and tables of hostile values (case and blank "
                    "twins, non-ASCII letters, quotes, numbers as texts, texts in double quotes "
                    "or longer than 255, NULL, empty texts) probed by rules",
}

# Words reserved by PostgreSQL, MariaDB or SQLite that are plain names in
# the rule language.
RESERVED = ["only", "array", "both", "collate", "do", "lateral", "leading", "placing", "returning",
            "symmetric", "trailing", "variadic", "window", "div", "lock", "mod", "out", "over",
            "read", "return", "signal", "usage", "write", "xor", "select", "table", "order",
            "group", "where", "from", "user", "key", "index", "values", "limit", "offset",
            "check", "default", "primary", "references", "case", "end", "when", "then", "union",
            "except", "intersect", "join", "natural", "left", "right", "inner", "outer", "cross",
            "all", "any", "some", "exists", "in", "is", "null", "like", "between", "and", "or",
            "as", "on", "using", "distinct", "having", "create", "drop", "delete", "insert",
            "update", "set", "into", "analyse", "analyze", "asc", "desc", "cast", "column",
            "constraint", "current_date", "current_user", "fetch", "for", "foreign", "grant",
            "initially", "leading", "localtime", "unique", "with", "interval", "range", "rows",
            "rank", "row", "change", "database", "databases", "explain", "force", "ignore",
            "kill", "load", "match", "option", "rename", "replace", "require", "schema",
            "show", "sql", "ssl", "starting", "trigger", "undo", "unlock", "unsigned", "use",
            "zerofill", "abort", "attach", "autoincrement", "conflict", "deferred", "detach",
            "each", "escape", "exclusive", "fail", "glob", "immediate", "indexed", "instead",
            "isnull", "notnull", "plan", "pragma", "query", "raise", "recursive", "regexp",
            "reindex", "release", "savepoint", "temp", "temporary", "transaction", "vacuum",
            "view", "virtual", "without"]
# Words the rule language itself keeps, never predicate names.
NOT_NAMES = {"not", "v"}
PLAIN = ["p", "q", "r", "s", "t", "e", "f", "g", "h", "k", "m", "n", "w", "z", "edge", "path",
         "node", "val", "reach", "a1", "b2", "c_3", "pp", "qq"]

SYMBOLS = ["a", "b", "c"]
# The empty string is not a constant of the language; "null" is a symbol.
QUOTED = ['"a"', '"b c"', "\"it's\"", '"x\\y"', '"c\\"', '"A"', '"a "', '"1"', '"x,y"', '"NULL"',
          '"null"', '" "', '"a, b"', "\"','\"", '"(1)"', '"--"']
SPELLED = ["null"]
# Texts of the tables #import reads: numbers as texts (with signs, zeros,
# blanks, fractions, trailing letters), quotes, a backslash, the texts NULL
# and null, a trailing blank; no comma or parenthesis, which would make the
# atoms of a CONST conversion unreadable.
IMPORT_TEXTS = ["a", "b", "A", "12", "-3", "007", "1.5", " 4", "2abc", "0", "it's", '"b"', "NULL",
                "null", "x\\y", "c d", "c "]
IMPORT_TYPES = ["CONST", "Q_CONST", "U_INT", "UR_INT", "UT_INT"]
# Values that a text conversion may give, as constants of the program: the
# predicates joined with an imported one hold some of them.
IMPORT_PARTNERS = ["a", "b", '"a"', '"b"', "\"it's\"", '"NULL"', '"null"', "null", "12", "3", "4", "7", "0",
                   '"12"', '"x\\y"', '"c d"', "c"]
# Feature "use": where a used predicate's table lives (a table of the
# working database, one of the second data source velmor_case2, or the rows
# a query selects from a bigger table of the working database).
USE_SOURCES = ["working", "second", "query"]
# The column kinds of a used predicate's table: "" is a column without a
# declared type (SQLite's typeless column; TEXT on the servers, which have
# none). A text longer than 255 characters goes only where it fits.
USE_TEXT_COLUMNS = ["VARCHAR(255)", "TEXT", "", "VARCHAR(1000)"]
WIDE_COLUMNS = ("TEXT", "", "VARCHAR(1000)")
# Extra facts of a used predicate: quotes, blanks and backslashes, each
# read back from a text column as this quoted constant.
USE_TEXTS = ['"it\'s"', '"x\\y"', '"b c"', '" it\'s \\ "', '"c\\"', '"a\'\'b"', '"\'"', '" "', '" a"',
             '"a "', '"\\\\"', '"x, y"']
# The texts of a table whose values no program fact gave (the predicate of
# a hostile table): letter-case and trailing-blank twins, non-ASCII letters,
# quotes, numbers spelled with zeros and signs, texts in double quotes, a
# backslash; each means the term row_term gives.
HOSTILE_TEXTS = ["abc", "Abc", "ABC", "x", "x ", "x  ", " x", "É", "é", "straße", "it's", "a''b", "'",
                 "00", "-0", "007", "01", "0", "7", "+7", "1.5", " 4", "4 ", "12abc", '"it\'s"', '"a b"',
                 '"x,y"', '"1.5"', '"Abc"', '"é"', '"(1)"', '"q"', '"a"', '"7"', "q", "a b", "x,y", "(1)",
                 "x\\y", "NULL", "null", "Null", "--"]
LONG_TEXTS = ["L" * 267, "l" * 300, "Ü" * 130, "a " * 140]
# Values that stand for no term (row_term): a USE table holding one makes
# the database run stop, naming the table, the column and the value.
NO_TERM = [None, "", 'a"b', '"', '""', "99999999999", '"a"b"']
# The WHERE conditions of a "query" source and the values of k in the rows
# they leave out (the predicate's own rows have k = 1).
USE_FILTERS = {"k = 1": [0, 2], "k > 0": [0, -1, None], "k IS NOT NULL": [None], "k <> 0": [0, None]}
DSN = "velmor_case"  # the working database of dbdiff.py, which also holds the tables of #import and #export
# The bound on the product of the undecided shapes' factors (see above).
MAX_ANSWER_SETS = 1024
CMP = ["==", "!=", "<", "<=", ">", ">="]  # "=" is only the arithmetic and aggregate assignment


def unquote(c):
    """The text of a constant as a table holds it: a quoted one without
    its quotes."""
    return c[1:-1] if c.startswith('"') else c


def plain_name(t):
    """A text spelled like a symbol of the language (ASCII only: a byte
    outside it is no letter)."""
    return re.fullmatch(r"[a-z][A-Za-z0-9_]*", t) is not None


def row_term(value):
    """The term a value of a user's table stands for under -DBSupport, as
    the program spells it, or None where it stands for none (the run must
    then stop, naming the table, the column and the value).  One rule for
    every column kind and declared type, on the value's text (an INTEGER 7
    is the text 7): NULL and the empty text stand for none; a text spelled
    like an integer (an optional "-", then digits) is that integer (007 is
    7, -0 is 0), none beyond 32 bits; one spelled like a symbol is that
    symbol; one in double quotes with no double quote inside is that
    quoted constant ("q" is the quoted "q", apart from the symbol q); any
    other text is the quoted constant of its bytes ("Abc", "x ", "É",
    "it's", "1.5"), but one with a double quote elsewhere or a control
    character stands for none."""
    if value is None:
        return None
    text = str(value)
    if re.fullmatch(r"-?[0-9]+", text):
        return str(int(text)) if abs(int(text)) <= 2147483647 else None
    if plain_name(text):
        return text
    if len(text) > 2 and text[0] == text[-1] == '"' and '"' not in text[1:-1]:
        return text
    if text and '"' not in text and not any(ord(ch) < 0x20 for ch in text):
        return '"%s"' % text
    return None


def stored_forms(c, column):
    """The values of a column of the kind column that stand for the
    program's constant c (row_term gives c back for each)."""
    if column == "INTEGER":
        return [int(c)]
    if re.fullmatch(r"[0-9]+", c):
        n = int(c)
        forms = [c, "0" + c, "00" + c] + (["-0", "00"] if n == 0 else [])
        return forms + ([n] if column == "" else [])
    if not c.startswith('"'):
        return [c]
    t = c[1:-1]
    forms = [t] if row_term(t) == c else []
    return forms + (['"%s"' % t] if row_term('"%s"' % t) == c else [])


def reads_back(c):
    """Whether some value of a text column reads back as constant c."""
    return bool(stored_forms(c, "VARCHAR(255)"))


def twins(texts):
    """Whether two of these texts differ only in letter case or trailing
    blanks (a and "A", null and "NULL", a and "a "): texts that a column of
    MariaDB's default collation compares as equal."""
    seen = {}
    for t in texts:
        seen.setdefault(t.lower().rstrip(" "), set()).add(t)
    return any(len(v) > 1 for v in seen.values())


class Pred:
    def __init__(self, name, kinds, stratum):
        self.name = name          # as written, with "-" for strong negation
        self.kinds = kinds        # per position: "int", "sym" or "any"
        self.stratum = stratum    # 0 for base predicates
        self.undecided = False    # may hold atoms of the unsolved remainder

    @property
    def arity(self):
        return len(self.kinds)


class Gen:
    def __init__(self, seed, without, bounded=False):
        self.on = {f: f not in without for f in FEATURES}
        self.bounded = bounded    # cut the undecided shapes to MAX_ANSWER_SETS
        self.answer_sets = 1      # the product of their factors so far
        self.seed = seed
        self.rnd = random.Random("velmor-dbdiff/%d/%s" % (seed, ",".join(sorted(without))))
        self.maxint = self.rnd.choice([3, 4, 5, 6, 12])
        self.used = set()
        self.lines = []
        self.uses_maxint = False
        self.directives = []      # lines of the directives file
        self.tables = []          # tables made before the runs, as JSON (see table())
        self.shapes = set()       # the shapes of the later features the program holds
        self.n_tables = 0
        self.fact_args = {}       # predicate name: the argument tuples of its facts, in order
        self.uses = []            # the "% use:" lines, as JSON (see use())
        self.reasoning = None     # -brave or -cautious with a query

    def chance(self, feature, p):
        return self.on[feature] and self.rnd.random() < p

    # -- names and constants -------------------------------------------------
    def name(self):
        pool = PLAIN
        if self.chance("reserved", 0.4):
            pool = RESERVED
        long_ = self.chance("longnames", 0.03)
        for _ in range(100):
            n = self.rnd.choice(pool)
            if long_:
                n = self.long_name(n)
                self.shapes.add("long name")
            if n not in self.used and n not in NOT_NAMES:
                self.used.add(n)
                return n
        n = "x%d" % len(self.used)
        self.used.add(n)
        return n

    def long_name(self, stem):
        """A name of 50 to 70 characters: the stem, then letters and digits,
        so that names of one program often share a long prefix (work tables
        named by a cut prefix would clash)."""
        n = self.rnd.randint(50, 70)
        tail = "".join(self.rnd.choice("abcdefghijklmnopqrstuvwxyz0123456789_") for _ in range(3))
        text = (stem + "_" + "long_predicate_name_" * 4)[: n - len(tail)] + tail
        return text if text[0].isalpha() else "p" + text[1:]

    def kind(self):
        if self.chance("mixed", 0.15):
            return "any"
        return self.rnd.choice(["int", "int", "sym"])

    def constant(self, kind):
        if kind == "any":
            kind = self.rnd.choice(["int", "sym"])
        if kind == "int":
            return str(self.rnd.randint(0, min(self.maxint, 4)))
        if self.chance("quoted", 0.3):
            return self.rnd.choice(QUOTED + SPELLED)
        return self.rnd.choice(SYMBOLS)

    # -- base predicates and facts -------------------------------------------
    def base(self):
        preds = []
        for _ in range(self.rnd.randint(2, 4)):
            p = Pred(self.name(), [self.kind() for _ in range(self.rnd.randint(1, 3))], 0)
            preds.append(p)
            self.facts(p, self.rnd.randint(1, 6))
        return preds

    def facts(self, p, n):
        seen = set()
        for _ in range(n):
            args = tuple(self.constant(k) for k in p.kinds)
            if args not in seen:
                seen.add(args)
                self.fact(p.name, args)
        return len(seen)

    def fact(self, name, args):
        self.fact_args.setdefault(name, []).append(tuple(args))
        self.lines.append(name + ("(" + ",".join(args) + ")." if args else "."))

    # -- the bound on the number of answer sets --------------------------------
    def room(self, factor):
        """How many domain values (0 to 3) a shape multiplying the answer
        sets by factor per value may take: 3 unless the program is drawn
        bounded."""
        if not self.bounded:
            return 3
        n = 0
        while n < 3 and self.answer_sets * factor ** (n + 1) <= MAX_ANSWER_SETS:
            n += 1
        return n

    def count(self, factor, n):
        self.answer_sets *= factor ** n

    # -- rule bodies ---------------------------------------------------------
    def fresh(self, body):
        body["n"] += 1
        return "V%d" % body["n"]

    def add_atom(self, body, p, negated=False):
        """Adds an atom of p; its arguments reuse bound variables of the same
        kind, take new ones (positive atoms only) or constants."""
        args = []
        for k in p.kinds:
            bound = [v for v, vk in body["vars"].items() if vk == k or k == "any" or vk == "any"]
            x = self.rnd.random()
            if bound and (x < 0.55 or negated):
                args.append(self.rnd.choice(bound))
            elif negated or (self.on["constants"] and self.rnd.random() < 0.12):
                args.append(self.constant(k))
            else:
                v = self.fresh(body)
                body["new"].append((v, k))
                args.append(v)
        for v, k in body["new"]:
            body["vars"][v] = k
        body["new"] = []
        text = p.name + ("(" + ",".join(args) + ")" if args else "")
        body["lits"].append(("not " if negated else "") + text)
        body["undecided"] = body.get("undecided", False) or p.undecided

    def ints(self, body):
        return [v for v, k in body["vars"].items() if k == "int"]

    def numeric(self, body):
        """Variables arithmetic may read: the integer ones and, with "mixed",
        those of positions that hold both sorts (memory applies no operation
        to a symbol, so those bindings drop out)."""
        return [v for v, k in body["vars"].items() if k == "int" or (k == "any" and self.on["mixed"])]

    def builtins(self, body):
        nums = self.numeric(body)
        allv = list(body["vars"])
        if self.chance("compare", 0.35) and allv:
            x = self.rnd.choice(allv)
            k = body["vars"][x]
            same = [v for v in allv if body["vars"][v] == k and v != x]
            if k == "int" or (k == "any" and self.rnd.random() < 0.7):
                op = self.rnd.choice(CMP)
                y = self.rnd.choice(same) if same and self.rnd.random() < 0.6 else str(self.rnd.randint(0, 3))
            else:
                op = self.rnd.choice(["==", "!="]) if k == "sym" else self.rnd.choice(["!=", "<", ">="])
                y = self.rnd.choice(same) if same else self.constant("sym")
            body["lits"].append("%s %s %s" % (x, op, y))
        if self.chance("arith", 0.3) and nums:
            x, y = self.rnd.choice(nums), self.rnd.choice(nums + ["1", "2"])
            z = self.fresh(body)
            body["lits"].append("%s = %s %s %s" % (z, x, self.rnd.choice(["+", "*"]), y))
            body["vars"][z] = "int"
            self.uses_maxint = True
        if self.chance("twice", 0.12) and self.on["arith"]:
            # Y + Y: one variable, one value; Y unbound ranges over 0..#maxint
            y = self.rnd.choice(nums) if nums and self.rnd.random() < 0.5 else self.fresh(body)
            z = self.fresh(body)
            body["lits"].append("%s = %s %s %s" % (z, y, self.rnd.choice(["+", "*"]), y))
            body["vars"][y] = body["vars"].get(y, "int")
            body["vars"][z] = "int"
            self.uses_maxint = True
        if self.chance("succ", 0.15) and nums:
            z = self.fresh(body)
            body["lits"].append("#succ(%s,%s)" % (self.rnd.choice(nums), z))
            body["vars"][z] = "int"
            self.uses_maxint = True
        if self.chance("int", 0.1):
            z = self.fresh(body)
            body["lits"].append("#int(%s)" % z)
            body["vars"][z] = "int"
            self.uses_maxint = True

    def aggregate(self, body, lower):
        """An aggregate over a lower predicate: local variables in the set
        (one or two of them), at most the bound variables of the body
        shared, one guard or two, or an assignment.  #sum, #times, #min and
        #max aggregate an integer position only, and an assignment reads no
        undecided predicate: memory refuses both otherwise."""
        cands = [p for p in lower if p.arity >= 1]
        if not cands:
            return
        p = self.rnd.choice(cands)
        fn = self.rnd.choice(["#count", "#count", "#sum", "#times", "#min", "#max"])
        intpos = [i for i, k in enumerate(p.kinds) if k == "int"]
        if fn != "#count" and not intpos:
            fn = "#count"
        args, locals_ = [], []
        for i, k in enumerate(p.kinds):
            bound = [v for v, vk in body["vars"].items() if vk == k]
            if bound and self.rnd.random() < 0.3:
                args.append(self.rnd.choice(bound))
            else:
                v = "A%d" % i
                args.append(v)
                locals_.append((v, i))
        if not locals_:
            return
        if fn == "#count":
            setv = [self.rnd.choice(locals_)[0]]
        else:
            li = [v for v, i in locals_ if i in intpos]
            if not li:
                return
            setv = [li[0]]
        others = [v for v, _ in locals_ if v not in setv]
        if others and self.rnd.random() < 0.3:
            setv.append(others[0])  # the set is of pairs: equal values count once per pair
        inner = "%s{%s : %s(%s)}" % (fn, ",".join(setv), p.name, ",".join(args))
        g = self.rnd.randint(0, 3)
        if self.rnd.random() < 0.3 and not p.undecided and not body.get("undecided"):
            v = self.fresh(body)
            body["lits"].append("%s = %s" % (v, inner))
            body["vars"][v] = "int"
            self.uses_maxint = True
        elif self.rnd.random() < 0.3:
            lo = self.rnd.randint(0, 2)
            hi = self.rnd.randint(lo + 1, min(lo + 3, self.maxint))
            body["lits"].append("%d %s %s %s %d" % (lo, self.rnd.choice(["<", "<="]), inner,
                                                    self.rnd.choice(["<", "<="]), hi))
        else:
            op = self.rnd.choice([">=", "<=", "<", ">", "="])
            body["lits"].append("%s %s %d" % (inner, op, max(g, 1) if op == "<" else g))
        body["undecided"] = body.get("undecided", False) or p.undecided
        if fn != "#count":
            self.uses_maxint = True

    def head(self, p, body, allowed_repeat=True):
        args = []
        for k in p.kinds:
            # a position of one sort gets values of that sort only
            pool = [v for v, vk in body["vars"].items() if vk == k or k == "any"]
            if not self.on["headrepeat"]:
                pool = [v for v in pool if v not in args]
            if pool and (self.rnd.random() < 0.85 or not self.on["constants"]):
                args.append(self.rnd.choice(pool))
            else:
                args.append(self.constant(k))
        return p.name + ("(" + ",".join(args) + ")" if args else "")

    def body(self, same, lower, n_same):
        """A body with n_same atoms of the head's stratum (same) and at least
        one atom of a lower predicate first when there is no recursion."""
        body = {"n": 0, "vars": {}, "new": [], "lits": []}
        pos = list(lower)
        for _ in range(n_same):
            self.add_atom(body, self.rnd.choice(same))
        if n_same == 0 or self.rnd.random() < 0.5:
            self.add_atom(body, self.rnd.choice(pos))
        if self.rnd.random() < 0.3:
            self.add_atom(body, self.rnd.choice(pos))
        self.builtins(body)
        if self.chance("negation", 0.35):
            self.add_atom(body, self.rnd.choice(lower), negated=True)
        if not n_same and self.chance("aggregate", 0.25):
            # memory refuses an aggregate in a rule of a recursive component
            # whenever it rewrites the aggregate together with the rule's body
            self.aggregate(body, lower)
        return body

    # -- strata --------------------------------------------------------------
    def derived(self, stratum, n):
        preds = []
        for _ in range(n):
            taken = {q.name for q in self.all + preds}
            twins = [q for q in self.all if not q.name.startswith("-") and "-" + q.name not in taken]
            if twins and self.chance("strongneg", 0.15):
                twin = self.rnd.choice(twins)
                preds.append(Pred("-" + twin.name, list(twin.kinds), stratum))
            else:
                kinds = [self.kind() for _ in range(self.rnd.randint(0, 3))]
                preds.append(Pred(self.name(), kinds, stratum))
        return preds

    def stratum(self, level):
        lower = list(self.all)
        preds = self.derived(level, self.rnd.randint(1, 2))
        self.all.extend(preds)
        for p in preds:
            for _ in range(self.rnd.randint(1, 2)):
                self.rule(p, [], lower)
            if self.chance("recursion", 0.5):
                n = 2 if self.chance("nonlinear", 0.35) else 1
                same = [p]
                if len(preds) > 1 and self.chance("mutual", 0.6):
                    same = preds
                self.rule(p, same, lower, n)
            if self.chance("factrules", 0.15):
                self.facts(p, self.rnd.randint(1, 2))
            if self.chance("selfloop", 0.12):
                self.selfloop(p, lower)
        if self.chance("disjunction", 0.2):
            self.disjunction(level, lower)
        if self.chance("unstratified", 0.15):
            self.unstratified(level, lower)
        if self.chance("negloop", 0.2):
            self.negloop(level, lower)

    def rule(self, p, same, lower, n_same=0):
        body = self.body(same, lower, n_same)
        self.lines.append("%s :- %s." % (self.head(p, body), ", ".join(body["lits"])))
        if body.get("undecided") or any(q.undecided for q in same):
            p.undecided = True

    def selfloop(self, p, lower):
        """p(X) :- p(X), or the same guarded by a lower atom: it adds
        nothing, but reads and writes one table in one step."""
        args = ",".join("X%d" % i for i in range(p.arity))
        atom = p.name + ("(" + args + ")" if args else "")
        guard = [q for q in lower if q.kinds == p.kinds and p.arity]
        if guard and self.rnd.random() < 0.4:
            g = self.rnd.choice(guard)
            self.lines.append("%s :- %s, %s(%s)." % (atom, atom, g.name, args))
        else:
            self.lines.append("%s :- %s." % (atom, atom))

    def small(self, lower, factor):
        """A lower predicate with few atoms (at most room(factor)) for the
        undecided rules' bodies, so the number of answer sets stays small;
        None when the bound leaves no room."""
        most = self.room(factor)
        if most == 0:
            return None
        p = Pred(self.name(), [self.kind()], 0)
        self.count(factor, self.facts(p, min(self.rnd.randint(1, 3), most)))
        self.all.append(p)
        return p

    def disjunction(self, level, lower):
        d = self.small(lower, 2)
        if d is None:
            return
        a, b = Pred(self.name(), list(d.kinds), level), Pred(self.name(), list(d.kinds), level)
        a.undecided = b.undecided = True
        self.lines.append("%s(X) v %s(X) :- %s(X)." % (a.name, b.name, d.name))
        self.all.extend([a, b])
        if self.chance("selfloop", 0.2):
            self.selfloop(self.rnd.choice([a, b]), [])
        if self.chance("unsat", 0.4):
            self.prune(a, b, d)

    def prune(self, a, b, d):
        """Constraints over a disjunction: at most one a, not every one b,
        or, now and then, one that no answer set survives."""
        x = self.rnd.random()
        if x < 0.35:
            self.lines.append(":- %s(X), %s(Y), X != Y." % (a.name, a.name))
        elif x < 0.7:
            self.lines.append(":- not %s(X), %s(X)." % (b.name, d.name))
        elif x < 0.85:
            self.lines.append(":- %s(X), %s(X)." % (d.name, d.name))  # every d holds: no answer set
        else:
            q = Pred(self.name(), [], 0)
            self.lines.append("%s :- not %s, %s(X)." % (q.name, q.name, a.name))  # odd loop

    def unstratified(self, level, lower):
        d = self.small(lower, 2)
        if d is None:
            return
        a, b = Pred(self.name(), list(d.kinds), level), Pred(self.name(), list(d.kinds), level)
        self.lines.append("%s(X) :- %s(X), not %s(X)." % (a.name, d.name, b.name))
        self.lines.append("%s(X) :- %s(X), not %s(X)." % (b.name, d.name, a.name))
        a.undecided = b.undecided = True
        self.all.extend([a, b])

    def guard(self, level, lower):
        """An undecided guard: a predicate of arity 0 (ground) or 1 whose
        atoms a disjunction or an even loop leaves open, or one derived
        from such a predicate; returns it and the variable text ("" or
        "(X)") of its atoms."""
        ground = self.rnd.random() < 0.5
        if ground:
            if self.room(3) == 0:
                return None, ""
            self.count(3, 1)
        d = None if ground else self.small(lower, 3)
        if not ground and d is None:
            return None, ""
        kinds = [] if ground else list(d.kinds)
        x = "" if ground else "(X)"
        g, o = Pred(self.name(), kinds, level), Pred(self.name(), kinds, level)
        g.undecided = o.undecided = True
        if self.rnd.random() < 0.5:
            self.lines.append("%s%s v %s%s%s." % (g.name, x, o.name, x, "" if ground else " :- %s(X)" % d.name))
        else:
            guard = "" if ground else "%s(X), " % d.name
            self.lines.append("%s%s :- %snot %s%s." % (g.name, x, guard, o.name, x))
            self.lines.append("%s%s :- %snot %s%s." % (o.name, x, guard, g.name, x))
        self.all.extend([g, o])
        if self.rnd.random() < 0.3:
            h = Pred(self.name(), kinds, level)
            h.undecided = True
            self.lines.append("%s%s :- %s%s." % (h.name, x, g.name, x))
            self.all.append(h)
            g = h
        return g, x

    def negloop(self, level, lower):
        """A cycle of two or three rules through default negation, every
        rule guarded by one undecided atom: even (each model of the guard
        picks a side) or odd (no model holds the guard), e.g.
        b :- a, not r.  r :- a, not b."""
        g, x = self.guard(level, lower)
        if g is None:
            return
        n = self.rnd.choice([2, 3])
        odd = self.rnd.random() < 0.4
        self.shapes.add("negloop")
        negs = {2: [1] if odd else [2], 3: [1, 3] if odd else [2]}[n]
        k = self.rnd.choice(negs)
        neg = [True] * k + [False] * (n - k)
        self.rnd.shuffle(neg)
        loop = [Pred(self.name(), list(g.kinds), level) for _ in range(n)]
        for i, p in enumerate(loop):
            p.undecided = True
            nxt = loop[(i + 1) % n]
            self.lines.append("%s%s :- %s%s, %s%s%s." % (p.name, x, g.name, x, "not " if neg[i] else "",
                                                        nxt.name, x))
        self.all.extend(loop)

    def constraint(self):
        body = {"n": 0, "vars": {}, "new": [], "lits": []}
        preds = [p for p in self.all if p.arity > 0]
        self.add_atom(body, self.rnd.choice(preds))
        if self.rnd.random() < 0.5:
            self.add_atom(body, self.rnd.choice(preds))
        self.builtins(body)
        if self.chance("negation", 0.3):
            self.add_atom(body, self.rnd.choice(self.all), negated=True)
        self.lines.append(":- %s." % ", ".join(body["lits"]))

    def program(self):
        self.all = self.base()
        if self.chance("import", 0.2):
            self.imports()
        if self.chance("empty", 0.2):
            self.all.append(Pred(self.name(), [self.kind()], 0))
        for level in range(1, self.rnd.randint(2, 4) + 1):
            self.stratum(level)
        if self.chance("deadrules", 0.2):
            self.dead()
        if self.chance("constraint", 0.3):
            self.constraint()
        if self.chance("constraints", 0.3):
            self.undecided_constraints()
        if self.chance("export", 0.2):
            self.export()
        if self.chance("query", 0.12):
            self.query()
        if self.chance("output", 0.15):
            self.output()
        self.use()
        text = "\n".join(self.lines) + "\n"
        if self.uses_maxint:
            text = "#maxint=%d.\n" % self.maxint + text
        head = ["%% reasoning: %s" % self.reasoning] if self.reasoning else []
        head += ["%% table: %s" % t for t in self.tables]
        head += ["%% use: %s" % u for u in self.uses]
        head += ["%% directive: %s" % d for d in self.directives]
        head += ["%% options: %s" % o for o in self.options()]
        return "".join(l + "\n" for l in head) + text

    # -- undecided constraints, dead rules ------------------------------------
    def agg_text(self, fn, p, pos):
        """fn over position pos of p, the other positions free."""
        args = ["A%d" % i for i in range(p.arity)]
        return "%s{A%d : %s(%s)}" % (fn, pos, p.name, ",".join(args))

    def undecided_constraints(self):
        """Two or three constraints over undecided atoms: ground ones over
        constants of the domain, non-ground ones, and ones with an
        aggregate over an undecided predicate (alone or beside atoms)."""
        und = [p for p in self.all if p.undecided]
        if not und:
            return
        for _ in range(self.rnd.randint(2, 3)):
            body = {"n": 0, "vars": {}, "new": [], "lits": []}
            x = self.rnd.random()
            with_args = [p for p in und if p.arity]
            if x < 0.4 or not with_args:
                for p in self.rnd.sample(und, min(len(und), self.rnd.randint(1, 2))):
                    args = [self.constant(k) for k in p.kinds]
                    neg = "not " if self.rnd.random() < 0.2 else ""
                    body["lits"].append(neg + p.name + ("(" + ",".join(args) + ")" if args else ""))
                if all(l.startswith("not ") for l in body["lits"]):
                    body["lits"][0] = body["lits"][0][4:]
            elif x < 0.65:
                self.add_atom(body, self.rnd.choice(with_args))
                self.add_atom(body, self.rnd.choice(und))
                self.builtins(body)
            else:
                p = self.rnd.choice(with_args)
                ints = [i for i, k in enumerate(p.kinds) if k == "int"]
                fn = self.rnd.choice(["#count", "#count", "#sum", "#max", "#min"]) if ints else "#count"
                pos = self.rnd.choice(ints) if fn != "#count" else self.rnd.randrange(p.arity)
                agg = self.agg_text(fn, p, pos)
                lit = self.rnd.choice(["1 <= %s" % agg, "%s >= 2" % agg, "%s = 0" % agg, "%s < 2" % agg,
                                       "1 < %s <= 3" % agg])
                if fn != "#count":
                    self.uses_maxint = True
                if self.rnd.random() < 0.4:
                    self.add_atom(body, self.rnd.choice(und))
                body["lits"].append(lit)
                self.shapes.add("constraint aggregate")
            self.lines.append(":- %s." % ", ".join(body["lits"]))

    def dead(self):
        """A rule that can never fire (a fact negated, an atom with a
        constant no fact holds, or a predicate with neither facts nor rules
        in its body) that holds an aggregate memory refuses in a rule that
        fires: #min, #max, #sum or #times over symbols, or an assignment
        over an undecided predicate."""
        x = self.rnd.random()
        if x < 0.4:
            t = Pred(self.name(), [], 0)
            self.lines.append(t.name + ".")
            block = "not " + t.name
        elif x < 0.7:
            base = [p for p in self.all if p.stratum == 0 and p.arity == 1]
            p = self.rnd.choice(base) if base else Pred(self.name(), ["sym"], 0)
            block = "%s(%s)" % (p.name, self.rnd.choice(["never", "true", '"never"']))
        else:
            block = "%s(never)" % self.name()
        syms = [(p, i) for p in self.all for i, k in enumerate(p.kinds) if k != "int"]
        und = [(p, i) for p in self.all if p.undecided for i in range(p.arity)]
        if und and (not syms or self.rnd.random() < 0.5):
            p, i = self.rnd.choice(und)
            fn = self.rnd.choice(["#sum", "#count", "#max"] if p.kinds[i] == "int" else ["#count"])
        elif syms:
            p, i = self.rnd.choice(syms)
            fn = self.rnd.choice(["#min", "#max", "#sum", "#times"])
        else:
            return
        agg = self.agg_text(fn, p, i)
        self.shapes.add("deadrule")
        head = Pred(self.name(), self.rnd.choice([[], ["int"]]), 1)
        self.uses_maxint = True
        if head.arity:
            lits = [block, "N = %s" % agg]
            self.rnd.shuffle(lits)
            self.lines.append("%s(N) :- %s." % (head.name, ", ".join(lits)))
        else:
            lits = [block, self.rnd.choice(["2 < %s" % agg, "%s >= 1" % agg, "N = %s" % agg])]
            self.rnd.shuffle(lits)
            self.lines.append("%s :- %s." % (head.name, ", ".join(lits)))

    # -- #import and #export -------------------------------------------------
    def table(self, columns, rows):
        """A table made in the working database before each run: its name,
        recorded as a "% table:" line {"name", "columns": [[name, type]],
        "rows": [[value or null]]}."""
        self.n_tables += 1
        name = "dd_tab%d" % self.n_tables
        self.tables.append(json.dumps({"name": name, "columns": columns, "rows": rows}))
        return name

    def imports(self):
        """One or two #import of a table with an integer column k and text
        columns v and w (NULL in any of them), each of one or two columns
        and a type list or none; some imported predicates are joined with a
        predicate holding the constants the conversions may give, and some
        also have a rule (their rows become rules with empty bodies)."""
        rows = []
        for _ in range(self.rnd.randint(2, 6)):
            rows.append([self.rnd.choice([None] + list(range(-3, 5))),
                         self.rnd.choice([None] + IMPORT_TEXTS), self.rnd.choice([None] + IMPORT_TEXTS)])
        cols = [["k", "INTEGER"], ["v", "VARCHAR(20)"], ["w", "VARCHAR(20)"]]
        src = self.table(cols, rows)
        for _ in range(self.rnd.randint(1, 2)):
            picked = self.rnd.sample(range(3), self.rnd.randint(1, 2))
            types = None if self.rnd.random() < 0.25 else [self.rnd.choice(IMPORT_TYPES) for _ in picked]
            names = [cols[i][0] for i in picked]
            where = ""
            if self.rnd.random() < 0.4 or not self.on["mixed"]:
                where = " WHERE " + " AND ".join("%s IS NOT NULL" % n for n in names)
            kinds = []
            for j, i in enumerate(picked):
                t = types[j] if types else ("U_INT" if i == 0 else "Q_CONST")
                kind = "sym" if t in ("CONST", "Q_CONST") else "int"
                if kind == "int" and not where and any(r[i] is None for r in rows):
                    kind = "any"  # NULL gives the quoted constant "null"
                kinds.append(kind)
            h = Pred(self.name(), kinds, 0)
            self.shapes.update("import " + t for t in (types or ["none"]))
            select = "SELECT %s FROM %s%s" % (", ".join(names), src, where)
            typelist = ", type: " + ", ".join(types) if types else ""
            self.lines.append('#import(%s, "USER", "PASSWORD", "%s", %s%s).' % (DSN, select, h.name, typelist))
            if "int" in kinds or "any" in kinds:
                self.uses_maxint = True  # a text such as 12 gives an integer above a small #maxint
            self.all.append(h)
            if self.rnd.random() < 0.25:
                same = [p for p in self.all if p.kinds == kinds and p is not h]
                if same:
                    args = ",".join("X%d" % i for i in range(len(kinds)))
                    self.lines.append("%s(%s) :- %s(%s)." % (h.name, args, self.rnd.choice(same).name, args))
            if self.rnd.random() < 0.6:
                self.join_import(h)

    def join_import(self, h):
        """j(X) :- h(X), p(X) with p's facts among the constants an import
        may give: a symbol spelled 12 is not the integer 12, nor "12"."""
        p = Pred(self.name(), ["any"], 0)
        for c in self.rnd.sample(IMPORT_PARTNERS, self.rnd.randint(2, 6)):
            self.fact(p.name, (c,))
        j = Pred(self.name(), ["any"], 1)
        pos = self.rnd.randrange(h.arity)
        args = ["X" if i == pos else "Y%d" % i for i in range(h.arity)]
        self.lines.append("%s(X) :- %s(%s), %s(X)." % (j.name, h.name, ",".join(args), p.name))
        self.all.extend([p, j])

    def export(self):
        """#export of one or two predicates (facts, decided or undecided
        ones; one sort per position, so the first atom's sorts suit every
        row) into a new table or one made before the run with rows of its
        own, with no condition, "REPLACE" or "REPLACE WHERE a1 = c"."""
        cands = [p for p in self.all if p.arity and not p.name.startswith("-") and "any" not in p.kinds]
        if not cands:
            return
        groups = [g for g in ([p for p in cands if p.stratum == 0],
                              [p for p in cands if p.stratum > 0 and not p.undecided],
                              [p for p in cands if p.undecided]) if g]
        for _ in range(self.rnd.randint(1, 2)):
            p = self.rnd.choice(self.rnd.choice(groups))
            cond = ""
            if self.rnd.random() < 0.5:
                cols = [["a%d" % (i + 1), "INTEGER" if k == "int" else "VARCHAR(255)"] for i, k in enumerate(p.kinds)]
                rows = [[int(self.constant(k)) if k == "int" else unquote(self.constant(k)) for k in p.kinds]
                        for _ in range(self.rnd.randint(1, 2))]
                table = self.table(cols, rows)
                x = self.rnd.random()
                if x < 0.35:
                    cond = ', "REPLACE"'
                elif x < 0.6:
                    v = rows[0][0]
                    cond = ', "REPLACE WHERE a1 = %s"' % (v if isinstance(v, int) else "'%s'" % v.replace("'", "''"))
            else:
                self.n_tables += 1
                table = "dd_tab%d" % self.n_tables
                if self.rnd.random() < 0.2:
                    cond = ', "REPLACE"'  # of a table that does not exist yet: it has no rows
            self.lines.append('#export(%s, "USER", "PASSWORD", %s, %s%s).' % (DSN, p.name, table, cond))
            self.shapes.add("export")

    # -- USE directives ------------------------------------------------------
    def use(self):
        """Feature "use": in about a third of the programs one or two
        predicates that have facts and no rules move into tables read by
        USE directives, and in about a third a predicate of its own is a
        table of hostile values that rules probe (hostile_table).  Each
        gets a "% use:" line {"pred", "table", "source", "columns",
        "declared", "rows", "drop"} (with the source "query" also "from",
        "where" and "others"; "stop" where a row stands for no term,
        "refused" where the run must refuse the USE).  The program keeps
        the facts the rows stand for (row_term), so the run in memory reads
        them; for the database run dbdiff.py makes the table with "rows"
        (kinds "columns"; "" a column without a declared type), takes the
        lines "drop" out of the program and writes the USE directive with
        the type list "declared" (none where it is null).  A fact left in
        the program has no row or a row as well; a row may stand twice,
        or be stored in another form of the same term (007 for 7, "q" in
        double quotes for the quoted "q", 7 as the text 7).  A "query"
        source selects the rows with the condition "where" from the table
        "from", whose column k comes before the predicate's: the
        predicate's rows have k = 1, the rows "others" (k first) are left
        out by the condition.  A random generator of its own draws all
        this, so the rest of the program is drawn as without the
        feature."""
        rnd = random.Random("velmor-dbdiff-use/%d" % self.seed)
        if not self.on["use"]:
            return
        if rnd.random() < 0.35:
            self.moved_facts(rnd)
        if rnd.random() < 0.35:
            self.hostile_table(rnd)

    def moved_facts(self, rnd):
        ruled = set()
        for line in self.lines:
            if ":-" in line and not line.startswith(":-"):
                ruled.update(a.strip().split("(")[0] for a in line.split(":-")[0].split(" v "))
        by_name = {p.name: p for p in self.all}
        # (an integer above #maxint, as the partners of an import hold, makes
        # memory refuse the program, which a table of the fact would not)
        cands = [by_name[n] for n, facts in self.fact_args.items()
                 if n in by_name and n not in ruled and not n.startswith("-") and by_name[n].arity
                 and all(reads_back(c) and not (re.fullmatch(r"-?[0-9]+", c) and int(c) > self.maxint)
                         for args in facts for c in args)]
        for p in rnd.sample(cands, min(len(cands), rnd.randint(1, 2))):
            facts = self.fact_args[p.name]
            for _ in range(rnd.choice([0, 0, 1, 2])):
                args = []
                for k in p.kinds:
                    if k == "int" or (k == "any" and rnd.random() < 0.5):
                        args.append(str(rnd.randint(0, min(self.maxint, 4))))
                    else:
                        args.append(rnd.choice(USE_TEXTS if self.on["quoted"] and rnd.random() < 0.6 else SYMBOLS))
                if tuple(args) not in facts:
                    self.fact(p.name, args)
            columns = []
            for i in range(p.arity):
                if all(re.fullmatch(r"[0-9]+", a[i]) for a in facts) and rnd.random() < 0.6:
                    columns.append("INTEGER")
                else:
                    columns.append(rnd.choice(USE_TEXT_COLUMNS))
            lines = ["%s(%s)." % (p.name, ",".join(a)) for a in facts]
            kept = rnd.sample(lines, min(len(lines) - 1, rnd.choice([0, 0, 0, 1, 2])))
            both = [l for l in kept if rnd.random() < 0.4]
            rows = []
            for a, line in zip(facts, lines):
                if line in kept and line not in both:
                    continue
                for _ in range(rnd.choice([1, 1, 1, 2])):
                    rows.append([rnd.choice(stored_forms(c, col)) for c, col in zip(a, columns)])
            self.add_use(rnd, p.name, columns, rows, [l for l in lines if l not in kept])
            if "-" + p.name in by_name:
                self.shapes.add("use strongneg")  # the used predicate's strong negation is in the program
            ints = [i for i, t in enumerate(columns) if t == "INTEGER"]
            for line in self.lines:
                for m in re.finditer(r"(?<![\w-])%s\(([^()]*)\)" % re.escape(p.name), line.split(":-", 1)[-1]):
                    args = m.group(1).split(",")
                    if ":-" in line and len(args) == p.arity and any(
                            not re.fullmatch(r"-?[0-9]+|[A-Z]\w*", args[i].strip()) for i in ints):
                        self.shapes.add("use symbol in an INTEGER column")

    def add_use(self, rnd, pred, columns, rows, drop, has_rules=False):
        """The "% use:" line of pred's table (see use())."""
        n = len(self.uses) + 1
        declared = [c if c else "VARCHAR(1000)" for c in columns]
        if rnd.random() < 0.25:
            # a declared type that is not the column's does not change the
            # reading
            declared = [rnd.choice(["INTEGER", "VARCHAR(255)", "TEXT", "VARCHAR(20)"]) if rnd.random() < 0.6
                        else d for d in declared]
            if declared != [c if c else "VARCHAR(1000)" for c in columns]:
                self.shapes.add("use other types")
        if rnd.random() < 0.2:
            declared = None
            self.shapes.add("use without types")
        use = {"pred": pred, "table": "dd_use%d" % n, "source": rnd.choice(USE_SOURCES), "columns": columns,
               "declared": declared, "rows": rows, "drop": drop}
        if use["source"] == "query":
            use["from"] = "dd_usesrc%d" % n
            use["where"] = rnd.choice(sorted(USE_FILTERS))
            texts = [unquote(c) for c in SYMBOLS + USE_TEXTS] + ["zz"] + HOSTILE_TEXTS
            use["others"] = []
            for _ in range(rnd.randint(1, 3)):
                k = rnd.choice(USE_FILTERS[use["where"]])
                if rows and rnd.random() < 0.5:  # a row of the predicate's, left out by its k
                    row = list(rnd.choice(rows))
                else:
                    row = [rnd.choice([None] + (list(range(-1, 6)) if t == "INTEGER" else texts)) for t in columns]
                use["others"].append([k] + row)
        if has_rules and use["source"] == "working":
            # the run will not write into a table of the user's
            use["refused"] = True
        bad = [(i, r[i]) for r in rows for i in range(len(columns)) if row_term(r[i]) is None]
        if bad:
            use["stop"] = {"column": "a%d" % (bad[0][0] + 1), "value": bad[0][1]}
        if use["source"] == "query" and declared is not None:
            # The run makes the table a query fills with the declared types:
            # a number declared over a text column of the query, or a text
            # over a number, stops it, and so does a text longer than a
            # declared VARCHAR(n). (SQLite's column without a type may be
            # described either way: a stop "optional".)
            checks = []
            for i, (col, decl) in enumerate(zip(columns, declared)):
                column = "a%d" % (i + 1)
                if col == "" or (decl == "INTEGER") != (col == "INTEGER"):
                    checks.append({"column": column, "declared": decl, "optional": col == ""})
                m = re.fullmatch(r"VARCHAR\((\d+)\)", decl)
                if m and any(r[i] is not None and not isinstance(r[i], int) and len(r[i]) > int(m.group(1))
                             for r in rows):
                    checks.append({"column": column, "declared": decl, "longer": True, "optional": False})
            if checks:
                use["checks"] = checks
                self.shapes.add("use declared type stop")
        self.uses.append(json.dumps(use))
        self.shapes.add("use " + use["source"])
        for i in range(len(columns)):
            texts = {row_term(r[i]) for r in rows if not isinstance(r[i], int)} - {None}
            if twins({unquote(t) for t in texts}):
                self.shapes.add("use twins")
        return use

    def hostile_table(self, rnd):
        """A predicate of its own, one or two columns of any kind holding
        hostile values (HOSTILE_TEXTS, LONG_TEXTS, numbers as texts, in a
        column without a type also integers), with rules that probe it: a
        term in a body atom and in a negated one (of another sort than the
        column, a case or blank twin), a comparison, a count, a join with a
        program fact, a copy into a derived predicate, strong negation of
        its atoms, and sometimes rules of its own (the table then holds
        only the facts)."""
        name = self.fresh_name(rnd, "ut")
        arity = rnd.choice([1, 1, 2])
        columns = [rnd.choice(["INTEGER"] + USE_TEXT_COLUMNS) for _ in range(arity)]
        small = list(range(0, min(self.maxint, 7) + 1))

        def value(col):
            if col == "INTEGER":
                return rnd.choice(small)
            if stop:
                return rnd.choice([None] if col == "INTEGER" else NO_TERM)
            pool = [t for t in HOSTILE_TEXTS if row_term(t) is not None and self.fits(row_term(t))]
            if col in WIDE_COLUMNS and rnd.random() < 0.15:
                pool = LONG_TEXTS
            v = rnd.choice(pool)
            return rnd.choice(small) if col == "" and rnd.random() < 0.3 else v

        stop = False
        rows = [[value(c) for c in columns] for _ in range(rnd.randint(1, 6))]
        if rnd.random() < 0.12:
            # a value with no term, which the run must stop on
            stop = True
            i = rnd.randrange(arity)
            rnd.choice(rows)[i] = value(columns[i])
            self.shapes.add("use no term")
        terms = []
        for r in rows:
            t = tuple(row_term(v) for v in r)
            if None not in t and t not in terms:
                terms.append(t)
        facts = ["%s(%s)." % (name, ",".join(t)) for t in terms]
        self.lines += facts
        # terms to probe with: the rows' own, their twins, symbols for
        # integer columns, integers for text columns
        probes = [set() for _ in columns]
        for t in terms:
            for i, c in enumerate(t):
                probes[i].add(c)
                u = unquote(c)
                for twin in (u.upper(), u.lower(), u.capitalize(), u + " ", u.rstrip(" ")):
                    term = row_term(twin)
                    if term is not None and self.fits(term):
                        probes[i].add(term)
        for i in range(arity):
            probes[i] |= {"a", '"a"', "7", "0", "never", '"Abc"'}
            probes[i] = sorted(p for p in probes[i] if self.fits(p))
        var = ["X%d" % i for i in range(arity)]
        atom = "%s(%s)" % (name, ",".join(var))

        def ground(i):
            return "%s(%s)" % (name, ",".join(rnd.choice(probes[i]) if j == i else var[j] for j in range(arity)))

        def full():
            return "%s(%s)" % (name, ",".join(rnd.choice(probes[j]) for j in range(arity)))

        helper = self.fresh_name(rnd, "uh")
        for _ in range(rnd.randint(2, 5)):
            i = rnd.randrange(arity)
            h = self.fresh_name(rnd, "uq")
            x = rnd.random()
            if x < 0.2:
                self.lines.append("%s :- %s." % (h, ground(i)))
            elif x < 0.3:
                self.lines.append("%s :- not %s." % (h, full()))
            elif x < 0.45:
                op = rnd.choice(["==", "!="])
                self.lines.append("%s(%s) :- %s, %s %s %s." % (h, var[i], atom, var[i], op, rnd.choice(probes[i])))
            elif x < 0.55:
                self.lines.append("%s(N) :- N = #count{%s : %s}." % (h, ",".join(var), atom))
            elif x < 0.65:
                self.lines.append("%s(%s) :- %s." % (h, ",".join(var), atom))
            elif x < 0.8:
                for c in rnd.sample(probes[i], min(len(probes[i]), 3)):
                    self.lines.append("%s(%s)." % (helper, c))
                self.lines.append("%s(%s) :- %s, %s(%s)." % (h, var[i], atom, helper, var[i]))
            elif x < 0.9 and self.on["strongneg"]:
                # strong negation of the table's atoms: a fact of -p, or -p
                # derived from a fact of another predicate
                self.shapes.add("use strongneg")
                if rnd.random() < 0.5:
                    self.lines.append("-%s." % full())
                else:
                    for c in rnd.sample(probes[0], min(len(probes[0]), 2)):
                        self.lines.append("%s(%s)." % (helper, c))
                    self.lines.append("-%s(%s) :- %s(%s)%s." % (
                        name, ",".join(var), helper, var[0],
                        "".join(", %s(%s)" % (helper, v) for v in var[1:])))
            else:
                self.lines.append(":- %s." % ground(i))
        has_rules = False
        # a rule of the table's predicate, from terms of the columns' sort
        # (an INTEGER column holds no symbol, a text column no integer)
        sorts = {"INTEGER" if k == "INTEGER" else "text" for k in columns if k}
        pool = [c for c in probes[0] if sorts <= {"INTEGER" if re.fullmatch(r"[0-9]+", c) else "text"}]
        if self.on["factrules"] and pool and rnd.random() < 0.2:
            src = self.fresh_name(rnd, "us")
            for c in rnd.sample(pool, min(len(pool), 2)):
                self.lines.append("%s(%s)." % (src, c))
            self.lines.append("%s(%s) :- %s(%s)%s." % (name, ",".join(var), src, var[0],
                                                       "".join(", %s(%s)" % (src, v) for v in var[1:])))
            has_rules = True
            self.shapes.add("use with rules")
        self.add_use(rnd, name, columns, rows, facts, has_rules)
        self.shapes.add("use hostile")
        if "INTEGER" in columns:
            self.shapes.add("use symbol in an INTEGER column")

    def fits(self, term):
        """Whether the program may write the term (an integer within
        #maxint; no negative integer is a constant of the language)."""
        if re.fullmatch(r"-?[0-9]+", term):
            return 0 <= int(term) <= self.maxint
        return True

    def fresh_name(self, rnd, stem):
        n = 1
        while "%s%d" % (stem, n) in self.used:
            n += 1
        self.used.add("%s%d" % (stem, n))
        return "%s%d" % (stem, n)

    def options(self):
        """The command-line options of the program: its own random
        generator draws them, so the rest of the program does not depend
        on whether the feature is on."""
        rnd = random.Random("velmor-dbdiff-order/%d" % self.seed)
        if self.on["order"] and rnd.random() < 0.3:
            return [rnd.choice(["-OGo0", "-OGo1"])]
        return []

    def query(self):
        """A query over a derived predicate: ground (a verdict and a
        witness) or not (its substitutions, into the QUERY table)."""
        preds = [p for p in self.all if p.stratum > 0 and not p.name.startswith("-")] or self.all
        p = self.rnd.choice(preds)
        self.reasoning = self.rnd.choice(["-brave", "-cautious"])
        if p.arity and self.rnd.random() < 0.7:
            args = ["X%d" % i if self.rnd.random() < 0.8 else self.constant(k) for i, k in enumerate(p.kinds)]
            if all(not a.startswith("X") for a in args):
                args[0] = "X0"
            self.directives.append("QUERY dd_query.")
        else:
            args = [self.constant(k) for k in p.kinds]
        self.lines.append(p.name + ("(" + ",".join(args) + ")" if args else "") + "?")

    def output(self):
        """OUTPUT of one or two predicates into new tables of the working
        database, or DBOUTPUT of everything into it."""
        preds = [p for p in self.all if p.arity and not p.name.startswith("-")]
        if self.rnd.random() < 0.25:
            self.directives.append("DBOUTPUT velmor_case:USER:PASSWORD.")
            return
        for i, p in enumerate(self.rnd.sample(preds, min(len(preds), self.rnd.randint(1, 2)))):
            mode = self.rnd.choice(["", "", "APPEND ", "OVERWRITE "])
            self.directives.append("OUTPUT %s%s AS dd_out%d IN velmor_case:USER:PASSWORD." % (mode, p.name, i + 1))


def bounded(seed, without):
    """The generator that draws the program of a seed: the plain one, or,
    where its program passes MAX_ANSWER_SETS, the bounded one."""
    g = Gen(seed, set(without))
    text = g.program()
    if g.answer_sets <= MAX_ANSWER_SETS:
        return g, text
    g = Gen(seed, set(without), bounded=True)
    return g, g.program()


def program(seed, without=()):
    return bounded(seed, without)[1]


def shapes(seed, without=()):
    """The shapes of the later features (negative loops under a guard,
    #import types, #export, dead rules, ...) in the program of a seed: a
    hint for sorting mismatches, not part of the program."""
    return sorted(bounded(seed, without)[0].shapes)


def without_databases(text):
    """The program without its #import and #export directives and the
    tables they read, for runs without a database (orderdiff.py): an
    imported predicate is then one with neither facts nor rules."""
    return "".join(l + "\n" for l in text.splitlines()
                   if not l.startswith(("#import", "#export", "% table:")))


def parse_without(text):
    without = [w for w in (text or "").split(",") if w]
    for w in without:
        if w not in FEATURES:
            sys.exit("gen.py: unknown feature %s (known: %s)" % (w, ", ".join(FEATURES)))
    return without


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=1)
    ap.add_argument("--without", default="", help="features switched off: " + ", ".join(FEATURES))
    ap.add_argument("--dir")
    a = ap.parse_args()
    without = parse_without(a.without)
    if not a.dir:
        for s in range(a.seed, a.seed + a.count):
            sys.stdout.write(program(s, without))
        return
    os.makedirs(a.dir, exist_ok=True)
    for s in range(a.seed, a.seed + a.count):
        with open(os.path.join(a.dir, "p%d.dl" % s), "w") as f:
            f.write(program(s, without))


if __name__ == "__main__":
    main()
