// Small propositional programs for the checker's tests, and the reference
// semantics they are compared with.
//
// A PROP_PROGRAM has atoms 0..n-1, disjunctive rules (head, positive body,
// negative body) and constraints.  bruteForceAnswerSets enumerates every
// interpretation M, keeps the models of the program, builds the reduct P^M
// (rules with a negative body atom in M dropped, negative literals removed)
// and keeps M when no proper subset of M is a model of P^M.  That is the
// definition of a stable model, with nothing borrowed from the code under
// test.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/interpret.h"
#include "core/rule.h"

using namespace velmor;

struct PROP_RULE {
    std::vector<unsigned> head, pos, neg;
};

struct PROP_PROGRAM {
    unsigned atoms = 0;
    std::vector<PROP_RULE> rules;        // non-empty heads
    std::vector<PROP_RULE> constraints;  // empty heads
};

using MODEL_BITS = uint32_t;  // bit i: atom i true
using MODEL_SETS = std::set<MODEL_BITS>;

inline bool bodyHolds(const PROP_RULE& r, MODEL_BITS m) {
    for (unsigned a : r.pos)
        if (!(m >> a & 1))
            return false;
    for (unsigned a : r.neg)
        if (m >> a & 1)
            return false;
    return true;
}

inline bool headHolds(const PROP_RULE& r, MODEL_BITS m) {
    for (unsigned a : r.head)
        if (m >> a & 1)
            return true;
    return false;
}

inline bool isModel(const PROP_PROGRAM& p, MODEL_BITS m) {
    for (const PROP_RULE& r : p.rules)
        if (bodyHolds(r, m) && !headHolds(r, m))
            return false;
    for (const PROP_RULE& c : p.constraints)
        if (bodyHolds(c, m))
            return false;
    return true;
}

// Does `sub` satisfy the reduct of the rules with respect to m?
inline bool modelOfReduct(const PROP_PROGRAM& p, MODEL_BITS m, MODEL_BITS sub) {
    for (const PROP_RULE& r : p.rules) {
        bool dropped = false;
        for (unsigned a : r.neg)
            if (m >> a & 1)
                dropped = true;
        if (dropped)
            continue;
        bool body = true;
        for (unsigned a : r.pos)
            if (!(sub >> a & 1))
                body = false;
        if (body && !headHolds(r, sub))
            return false;
    }
    return true;
}

inline MODEL_SETS bruteForceAnswerSets(const PROP_PROGRAM& p) {
    MODEL_SETS result;
    const MODEL_BITS all = p.atoms >= 32 ? ~0u : ((1u << p.atoms) - 1);
    for (MODEL_BITS m = 0;; ++m) {
        if (isModel(p, m)) {
            bool minimal = true;
            // every proper subset of m
            for (MODEL_BITS sub = (m - 1) & m; minimal; sub = (sub - 1) & m) {
                if (sub != m && modelOfReduct(p, m, sub))
                    minimal = false;
                if (sub == 0)
                    break;
            }
            if (m == 0)
                minimal = true;
            if (minimal)
                result.insert(m);
        }
        if (m == all)
            break;
    }
    return result;
}

// Random programs: up to `maxAtoms` atoms; heads of 1 to 3 atoms, bodies of
// up to two positive and two negative literals; a few constraints.
inline PROP_PROGRAM randomProgram(std::mt19937& rng, unsigned maxAtoms, bool disjunctive = true) {
    PROP_PROGRAM p;
    p.atoms = 2 + rng() % (maxAtoms - 1);
    const unsigned nRules = 1 + rng() % (2 * p.atoms);
    auto pick = [&](std::vector<unsigned>& v, unsigned k) {
        for (unsigned i = 0; i < k; ++i) {
            unsigned a = rng() % p.atoms;
            bool seen = false;
            for (unsigned b : v)
                seen |= b == a;
            if (!seen)
                v.push_back(a);
        }
    };
    for (unsigned i = 0; i < nRules; ++i) {
        PROP_RULE r;
        const unsigned h = disjunctive ? 1 + (rng() % 5 == 0 ? 2 : rng() % 2) : 1;
        pick(r.head, h);
        pick(r.pos, rng() % 3);
        pick(r.neg, rng() % 4 == 0 ? rng() % 3 : 0);
        p.rules.push_back(r);
    }
    const unsigned nConstraints = rng() % 3;
    for (unsigned i = 0; i < nConstraints; ++i) {
        PROP_RULE c;
        pick(c.pos, 1 + rng() % 2);
        pick(c.neg, rng() % 2);
        p.constraints.push_back(c);
    }
    return p;
}

// 2QBF-style two-level program for  exists x forall y . phi  with phi in
// DNF (each term a list of literals: +k / -k, variables 1..nx are x, the
// rest y).  Saturation: every y-guess is forced to the full set once w
// holds, and :- not w keeps only x-guesses for which every y makes phi true.
// Atoms: x_i, nx_i, y_j, ny_j, w.
struct QBF {
    unsigned nx = 0, ny = 0;
    std::vector<std::vector<int> > terms;
};

inline unsigned qbfAtomX(const QBF&, unsigned i, bool neg) { return 2 * i + (neg ? 1 : 0); }
inline unsigned qbfAtomY(const QBF& q, unsigned j, bool neg) {
    return 2 * q.nx + 2 * j + (neg ? 1 : 0);
}
inline unsigned qbfAtomW(const QBF& q) { return 2 * q.nx + 2 * q.ny; }

inline PROP_PROGRAM qbfProgram(const QBF& q) {
    PROP_PROGRAM p;
    p.atoms = qbfAtomW(q) + 1;
    const unsigned w = qbfAtomW(q);
    for (unsigned i = 0; i < q.nx; ++i)
        p.rules.push_back({{qbfAtomX(q, i, false), qbfAtomX(q, i, true)}, {}, {}});
    for (unsigned j = 0; j < q.ny; ++j) {
        const unsigned y = qbfAtomY(q, j, false), ny = qbfAtomY(q, j, true);
        p.rules.push_back({{y, ny}, {}, {}});
        p.rules.push_back({{y}, {w}, {}});
        p.rules.push_back({{ny}, {w}, {}});
    }
    for (const std::vector<int>& t : q.terms) {
        PROP_RULE r;
        r.head.push_back(w);
        for (int l : t) {
            const unsigned v = (unsigned)(l > 0 ? l : -l) - 1;
            const unsigned atom = v < q.nx ? qbfAtomX(q, v, l < 0) : qbfAtomY(q, v - q.nx, l < 0);
            r.pos.push_back(atom);
        }
        p.rules.push_back(r);
    }
    p.constraints.push_back({{}, {}, {w}});
    return p;
}

// The answer sets the encoding must have, computed from the formula: one per
// x-assignment under which every y-assignment satisfies a term, holding the
// x-literals, every y atom and w.
inline MODEL_SETS qbfExpected(const QBF& q) {
    MODEL_SETS result;
    for (uint32_t xa = 0; xa < (1u << q.nx); ++xa) {
        bool all = true;
        for (uint32_t ya = 0; ya < (1u << q.ny) && all; ++ya) {
            bool some = false;
            for (const std::vector<int>& t : q.terms) {
                bool holds = true;
                for (int l : t) {
                    const unsigned v = (unsigned)(l > 0 ? l : -l) - 1;
                    const bool val = v < q.nx ? (xa >> v & 1) : (ya >> (v - q.nx) & 1);
                    if (val != (l > 0))
                        holds = false;
                }
                some |= holds;
            }
            all = some;
        }
        if (!all)
            continue;
        MODEL_BITS m = 1u << qbfAtomW(q);
        for (unsigned i = 0; i < q.nx; ++i)
            m |= 1u << qbfAtomX(q, i, !(xa >> i & 1));
        for (unsigned j = 0; j < q.ny; ++j)
            m |= (1u << qbfAtomY(q, j, false)) | (1u << qbfAtomY(q, j, true));
        result.insert(m);
    }
    return result;
}

inline QBF randomQbf(std::mt19937& rng, unsigned nx, unsigned ny) {
    QBF q;
    q.nx = nx;
    q.ny = ny;
    const unsigned vars = nx + ny;
    const unsigned nTerms = 2 + rng() % 5;
    for (unsigned t = 0; t < nTerms; ++t) {
        std::vector<int> term;
        const unsigned len = 1 + rng() % 3;
        for (unsigned k = 0; k < len; ++k) {
            const int v = 1 + (int)(rng() % vars);
            bool seen = false;
            for (int l : term)
                seen |= (l > 0 ? l : -l) == v;
            if (!seen)
                term.push_back(rng() % 2 ? v : -v);
        }
        q.terms.push_back(term);
    }
    return q;
}

// The program in the rule language, atoms named a0, a1, ...
inline std::string programText(const PROP_PROGRAM& p) {
    std::ostringstream out;
    auto body = [&](const PROP_RULE& r) {
        bool first = true;
        for (unsigned a : r.pos) {
            out << (first ? "" : ", ") << "a" << a;
            first = false;
        }
        for (unsigned a : r.neg) {
            out << (first ? "" : ", ") << "not a" << a;
            first = false;
        }
    };
    for (const PROP_RULE& r : p.rules) {
        for (size_t k = 0; k < r.head.size(); ++k)
            out << (k ? " v " : "") << "a" << r.head[k];
        if (!r.pos.empty() || !r.neg.empty()) {
            out << " :- ";
            body(r);
        }
        out << ".\n";
    }
    for (const PROP_RULE& c : p.constraints) {
        out << ":- ";
        body(c);
        out << ".\n";
    }
    return out.str();
}

inline std::string modelText(MODEL_BITS m, unsigned atoms) {
    std::string s = "{";
    bool first = true;
    for (unsigned a = 0; a < atoms; ++a)
        if (m >> a & 1) {
            s += (first ? "" : ", ") + std::string("a") + std::to_string(a);
            first = false;
        }
    return s + "}";
}

// ---------------------------------------------------------------------------
// The same program as ground rules over ground atoms 0..n-1.  The ground
// atoms a0, a1, ... are interned once, first, so that index k is atom ak.

inline void internTestAtoms() {
    static bool done = false;
    if (done)
        return;
    done = true;
    for (unsigned k = 0; k < 32; ++k) {
        const std::string name = "a" + std::to_string(k);
        GATOM g{ATOM(name.c_str(), nullptr, PREDICATE_NAMES::PRED_IDB)};
        (void)g;
    }
}

inline GRULES groundRules(const PROP_PROGRAM& p) {
    internTestAtoms();
    GRULES rules;
    for (const PROP_RULE& r : p.rules) {
        TDISJUNCTION<GATOM> head;
        for (unsigned a : r.head)
            head.push_back(GATOM::fromIndex(a));
        GCONJUNCTION body;
        for (unsigned a : r.pos)
            body.add(TLITERAL<GATOM>(GATOM::fromIndex(a)));
        for (unsigned a : r.neg)
            body.add(TLITERAL<GATOM>(true, GATOM::fromIndex(a)));
        rules.emplace_back(&head, body.empty() ? nullptr : &body);
    }
    return rules;
}

inline GCONSTRAINTS groundConstraints(const PROP_PROGRAM& p) {
    GCONSTRAINTS cs;
    for (const PROP_RULE& c : p.constraints) {
        GCONJUNCTION body;
        for (unsigned a : c.pos)
            body.add(TLITERAL<GATOM>(GATOM::fromIndex(a)));
        for (unsigned a : c.neg)
            body.add(TLITERAL<GATOM>(true, GATOM::fromIndex(a)));
        cs.emplace_back(body);
    }
    return cs;
}
