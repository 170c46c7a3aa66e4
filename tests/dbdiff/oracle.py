#!/usr/bin/env python3
"""Stable models by brute force, to judge a difference between the in-memory
run and the database run by the semantics rather than by either side.

    oracle.py VELMOR PROGRAM [ANSWER-SET-FILE...]

The ground program comes from `velmor -silent -instantiate`: its facts and
its residual rules (disjunctive heads, default negation, ground aggregate
atoms `L <= #f{<terms,literals>,...} <= U`, constraints).  Only the
instantiation is taken from the engine; which interpretations are answer
sets is decided here, by the definition:

  M is an answer set iff M satisfies every rule and no proper subset of M
  satisfies the reduct P^M, the rules whose body is true in M (the reduct
  that also covers aggregates; on programs without aggregates it has the
  same answer sets as the Gelfond-Lifschitz reduct).  A pair p(t), -p(t)
  is never in an answer set.

`check(models)` tells for each given set of atoms whether it is an answer
set; `enumerate()` lists all answer sets when the residual program has few
atoms.  Both give up (None) when the program holds something this checker
does not know (an unknown literal, a #min/#max over a set with no true
element, whose value the language leaves to convention) or when the search
exceeds its budget: no verdict is better than a wrong one.
"""
import itertools
import subprocess
import sys

ENUMERATE_ATOMS = 14     # residual atoms up to which all 2^n sets are tried
SEARCH_BUDGET = 200000   # nodes of one minimality search


class Unknown(Exception):
    """The checker cannot decide: it gives no verdict."""


def split_top(text, sep=",", elements=False):
    """Splits at sep outside quotes, (), {} and the <> of set elements
    (inside {}, or everywhere when the text is a list of elements)."""
    parts, depth, braces, quoted, cur, i = [], 0, int(elements), False, [], 0
    while i < len(text):
        ch = text[i]
        if quoted:
            cur.append(ch)
            quoted = ch != '"'
        elif ch == '"':
            quoted = True
            cur.append(ch)
        elif ch in "({" or (ch == "<" and braces):
            depth += 1
            braces += ch == "{"
            cur.append(ch)
        elif ch in ")}" or (ch == ">" and braces):
            depth -= 1
            braces -= ch == "}"
            cur.append(ch)
        elif depth == 0 and text.startswith(sep, i):
            parts.append("".join(cur).strip())
            cur = []
            i += len(sep)
            continue
        else:
            cur.append(ch)
        i += 1
    if "".join(cur).strip():
        parts.append("".join(cur).strip())
    return parts


def hidden(atom):
    return atom.startswith("\"") or "#" in atom.split("(")[0]


def is_atom(text):
    """An atom, as opposed to a constant: a name, or a quoted name (of an
    auxiliary predicate) with arguments."""
    if not text or text[0].isdigit():
        return False
    if text[0] == '"':
        j = text.find('"', 1)
        return j > 0 and text[j + 1:j + 2] == "("
    return True


class Aggregate:
    """L <= #f{elements} <= U; each element is (terms, literals)."""

    def __init__(self, text):
        lo, rest = text.split("<=", 1)
        k = rest.rindex("<=")
        inner, hi = rest[:k].strip(), rest[k + 2:]
        self.lo, self.hi = int(lo), int(hi)
        b = inner.index("{")
        self.fn = inner[:b].strip()
        if self.fn not in ("#count", "#sum", "#min", "#max", "#times"):
            raise Unknown("aggregate " + self.fn)
        self.elements = []
        body = inner[b + 1:inner.rindex("}")].strip()
        for el in split_top(body, elements=True):
            if not (el.startswith("<") and el.endswith(">")):
                raise Unknown("element " + el)
            items = split_top(el[1:-1])
            n = len(items)
            while n > 0 and (items[n - 1].startswith("not ") or "(" in items[n - 1] and is_atom(items[n - 1])
                             or hidden(items[n - 1]) and n > 1 and '"' not in items[n - 2]):
                n -= 1
            if n == len(items) or n == 0:
                raise Unknown("element " + el)
            self.elements.append((tuple(items[:n]), [literal(x) for x in items[n:]]))

    def atoms(self):
        return {a for _, lits in self.elements for _, a in lits}

    def holds(self, m):
        tuples = {t for t, lits in self.elements if all(lit_true(l, m) for l in lits)}
        if self.fn == "#count":
            v = len(tuples)
        else:
            try:
                vals = [int(t[0]) for t in tuples]
            except ValueError:
                raise Unknown("symbol in " + self.fn)
            if self.fn == "#sum":
                v = sum(vals)
            elif self.fn == "#times":
                v = 1
                for x in vals:
                    v *= x
            elif not vals:
                raise Unknown(self.fn + " over no true element")
            else:
                v = min(vals) if self.fn == "#min" else max(vals)
        return self.lo <= v <= self.hi


def literal(text):
    text = text.strip()
    if text.startswith("not "):
        # a negated literal is an atom or an aggregate, read as such
        positive, x = literal(text[4:])
        if not positive:
            raise Unknown("literal " + text)
        return (False, x)
    if "<=" in text and "#" in text:
        try:
            return (True, Aggregate(text))
        except ValueError:
            raise Unknown("aggregate " + text)
    name = text[:text.find('"', 1) + 1] if text.startswith('"') else text.split("(")[0]
    if not (is_atom(text) or text.startswith('"')) or (not text.startswith('"') and not hidden(text)
                                                            and any(op in name for op in "<>=!")):
        raise Unknown("literal " + text)
    return (True, text)


def lit_true(lit, m):
    pos, x = lit
    v = x.holds(m) if isinstance(x, Aggregate) else x in m
    return v if pos else not v


class Program:
    def __init__(self, text):
        self.facts, self.rules = set(), []
        section = None
        for line in text.splitlines():
            s = line.strip()
            if s.startswith("%"):
                section = "rules" if "Residual" in s else "facts"
                continue
            if not s:
                continue
            if not s.endswith("."):
                raise Unknown("line " + s)
            s = s[:-1]
            if ":~" in s:
                raise Unknown("weak constraint")
            if ":-" in s:
                h, b = s.split(":-", 1)
                body = [literal(x) for x in split_top(b)]
            else:
                h, body = s, []
            head = [x.strip() for x in split_top(h, " v ")] if h.strip() else []
            if not body and (section == "facts" or len(head) == 1):
                self.facts.update(head)
            else:
                self.rules.append((head, body))
        self.atoms = set()
        for head, body in self.rules:
            self.atoms.update(head)
            for _, x in body:
                self.atoms.update(x.atoms() if isinstance(x, Aggregate) else {x})
        self.atoms -= self.facts

    def model(self, m, rules):
        for head, body in rules:
            if all(lit_true(l, m) for l in body) and not any(a in m for a in head):
                return False
        return True

    def consistent(self, m):
        return not any(a.startswith("-") and a[1:] in m for a in m)

    def complete(self, m):
        """m with the atoms of the auxiliary predicates (names with "#", never
        printed) that their rules derive from it."""
        m = set(m) | {a for a in self.facts if hidden(a)}
        changed = True
        while changed:
            changed = False
            for head, body in self.rules:
                if len(head) == 1 and hidden(head[0]) and head[0] not in m \
                        and all(lit_true(l, m) for l in body):
                    m.add(head[0])
                    changed = True
        return frozenset(m)

    def visible_stable(self, m):
        """Is the printed set m (no auxiliary atoms) an answer set?"""
        return self.stable(self.complete(m))

    def stable(self, m):
        """True or False for the set of atoms m (facts included)."""
        m = frozenset(m)
        if not self.facts <= m or not m <= self.facts | self.atoms:
            return False
        if not self.consistent(m) or not self.model(m, self.rules):
            return False
        reduct = [r for r in self.rules if r[0] and all(lit_true(l, m) for l in r[1])]
        return not self.smaller_model(m, reduct)

    def smaller_model(self, m, reduct):
        """Is there a model of the reduct strictly inside m?  Depth-first
        over the non-fact atoms of m, dropping atoms first; a rule is
        checked as soon as all its atoms are assigned."""
        free = sorted(m - self.facts)
        index = {a: i for i, a in enumerate(free)}
        checks = [[] for _ in free]
        for head, body in reduct:
            atoms = set(head)
            for _, x in body:
                atoms |= x.atoms() if isinstance(x, Aggregate) else {x}
            last = max((index[a] for a in atoms if a in index), default=-1)
            if last < 0:
                continue  # decided by the facts, and true in m: holds in every subset too
            checks[last].append((head, body))
        budget = [SEARCH_BUDGET]

        def search(i, chosen, dropped):
            budget[0] -= 1
            if budget[0] < 0:
                raise Unknown("search budget")
            if i == len(free):
                return dropped
            for keep in (False, True):
                cur = chosen | {free[i]} if keep else chosen
                # rules whose atoms are all assigned must hold in the current set
                full = self.facts | cur
                if all(not all(lit_true(l, full) for l in b) or any(a in full for a in h) for h, b in checks[i]):
                    if search(i + 1, cur, dropped or not keep):
                        return True
            return False

        return search(0, frozenset(), False)

    def enumerate(self):
        if len(self.atoms) > ENUMERATE_ATOMS:
            raise Unknown("%d atoms" % len(self.atoms))
        atoms = sorted(self.atoms)
        found = set()
        for n in range(len(atoms) + 1):
            for c in itertools.combinations(atoms, n):
                m = frozenset(self.facts | set(c))
                if self.stable(m):
                    found.add(frozenset(a for a in m if not hidden(a)))
        return found


def ground(velmor, path, cwd=None, timeout=30):
    r = subprocess.run([velmor, "-silent", "-instantiate", path], capture_output=True, text=True,
                       timeout=timeout, cwd=cwd, stdin=subprocess.DEVNULL, errors="replace")
    if r.returncode != 0:
        raise Unknown("no instantiation (exit %d)" % r.returncode)
    return Program(r.stdout)


def verdict(velmor, path, memory, database, cwd=None, names=("memory", "database")):
    """Judges two sets of answer sets (each a set of frozensets of atom
    texts) of the program at path: a line naming the wrong side (by names),
    or why no verdict is given.  The sets only one side reports are checked first;
    only when that shows neither side wrong are all answer sets
    enumerated (a side may miss a set the other misses too)."""
    try:
        prog = ground(velmor, path, cwd)
        stable = {m: prog.visible_stable(m) for m in memory ^ database}
        wrong = {}
        for side, models, other in ((names[0], memory, database), (names[1], database, memory)):
            if any(not stable[m] for m in models - other):
                wrong.setdefault(side, []).append("reports a set that is not an answer set")
            if any(stable[m] for m in other - models):
                wrong.setdefault(side, []).append("misses an answer set")
        how = "the differing sets checked"
        if not wrong:
            truth = prog.enumerate()
            how = "all %d answer sets enumerated" % len(truth)
            for side, models in ((names[0], memory), (names[1], database)):
                if models != truth:
                    wrong[side] = ["differs from the enumeration"]
        if not wrong:
            return "no side shown wrong [%s]" % how
        return "; ".join("%s is wrong (%s)" % (side, ", ".join(why)) for side, why in wrong.items()) + \
            " [%s]" % how
    except Unknown as e:
        return "no verdict: %s" % e
    except subprocess.TimeoutExpired:
        return "no verdict: instantiation timed out"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    prog = ground(sys.argv[1], sys.argv[2])
    for m in sorted(prog.enumerate(), key=sorted):
        print("{" + ", ".join(sorted(m)) + "}")


if __name__ == "__main__":
    main()
