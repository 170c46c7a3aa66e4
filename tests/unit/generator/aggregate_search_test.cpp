// Answer sets of random programs with aggregates, found under every setting
// of the choice heuristics, against a brute-force enumeration.
//
// Ground programs: a program chooses x<i> against y<i> (a disjunction or an
// even loop) and puts #count, #sum, #times, #min and #max atoms with a
// lower and an upper guard over the x<i> into constraints, negated
// constraints, rule bodies, negated rule bodies and weak constraints; a few
// constraints and weak constraints over single choice atoms make
// must-be-true atoms and costs.  Every choice vector then gives one
// candidate, an answer set when it violates no constraint; with weak
// constraints only the cheapest remain.  Every setting must find exactly
// these, each once: the settings differ only in the order of the choices,
// never in what is found.
//
// Programs with variables: e(A,B,V) atoms are facts or chosen against
// ne(A,B,V), g(A) facts bind a global variable, and the aggregate sets
// read e with local variables, a global one, a second aggregated term or a
// second literal.  They are read, rewritten and grounded as a run does, so
// that the grounder folds the elements it finds true into the bounds, and
// the set of an aggregate holds each tuple of its aggregated terms once
// however many atoms stand behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "analysis/basic_rewriting.h"
#include "analysis/depgraph.h"
#include "core/aggregate.h"
#include "core/options.h"
#include "core/print.h"
#include "core/state.h"
#include "grounding/grounding.h"
#include "ground_program.h"
#include "language/parser.h"
#include "../../support/program_reset.h"

using namespace velmor::analysis;
using namespace velmor::generator;
using namespace velmor;

using namespace velmor::grounding;

namespace {

// The built-in predicates come first in the predicate table, before the
// ground programs intern theirs.
struct BuiltinsFirst : testing::Environment {
    void SetUp() override { ResetProgram(); }
};
testing::Environment* const builtinsFirst = testing::AddGlobalTestEnvironment(new BuiltinsFirst);

// A literal of the oracle: an atom and whether it is negated.
struct Lit {
    unsigned atom;
    bool negative;
};

struct Weak {
    std::vector<Lit> body;
    unsigned weight, level;
};

struct Aggregate {
    unsigned atom, kind;
    int lower, upper;
    std::vector<std::pair<int, unsigned> > elements; // (value, choice i) in set order
};

struct RandomProgram {
    std::unique_ptr<TextProgram> p;
    unsigned n = 0;
    std::vector<unsigned> x, y;
    std::vector<Aggregate> aggregates;
    std::vector<std::pair<unsigned, Lit> > rules; // head :- literal
    std::vector<std::vector<Lit> > constraints;
    std::vector<Weak> weak;
    std::string text; // for messages

    RandomProgram(unsigned seed, bool withWeak);
    void addConstraint(std::vector<Lit> body);
    void addRule(unsigned head, Lit body);
    void addWeak(std::vector<Lit> body, unsigned weight, unsigned level);
    std::string name(Lit l) const { return (l.negative ? "not " : "") + p->names[l.atom]; }
};

GCONJUNCTION conjunction(std::vector<Lit> const& body) {
    GCONJUNCTION c;
    for (Lit l : body)
        c.add(GLITERAL(l.negative, GATOM::fromIndex(l.atom)));
    return c;
}

void RandomProgram::addConstraint(std::vector<Lit> body) {
    p->constraints.emplace_back(conjunction(body));
    text += ":-";
    for (Lit l : body)
        text += " " + name(l);
    text += ". ";
    constraints.push_back(std::move(body));
}

void RandomProgram::addRule(unsigned head, Lit body) {
    TDISJUNCTION<GATOM> h;
    h.push_back(GATOM::fromIndex(head));
    GCONJUNCTION b = conjunction({body});
    p->rules.emplace_back(&h, &b);
    text += p->names[head] + " :- " + name(body) + ". ";
    rules.push_back({head, body});
}

void RandomProgram::addWeak(std::vector<Lit> body, unsigned weight, unsigned level) {
    p->weakConstraints.emplace_back(conjunction(body), TERM(int(weight) * 1000, 0), TERM(int(level), 0));
    p->levels = std::max(p->levels, level);
    text += ":~";
    for (Lit l : body)
        text += " " + name(l);
    text += ". [" + std::to_string(weight) + ":" + std::to_string(level) + "] ";
    weak.push_back({std::move(body), weight, level});
}

// The value of an aggregate over the true elements; an empty #max is
// INT_MIN, an empty #min INT_MAX, an empty #times 1.
int64_t valueOf(Aggregate const& a, unsigned choice) {
    int64_t v = a.kind == AGGR_TIMES ? 1 : a.kind == AGGR_MAX ? INT_MIN : a.kind == AGGR_MIN ? INT_MAX : 0;
    for (auto const& [value, i] : a.elements) {
        if (!(choice >> i & 1))
            continue;
        switch (a.kind) {
        case AGGR_COUNT: ++v; break;
        case AGGR_SUM: v += value; break;
        case AGGR_TIMES: v *= value; break;
        case AGGR_MAX: v = std::max<int64_t>(v, value); break;
        case AGGR_MIN: v = std::min<int64_t>(v, value); break;
        }
    }
    return v;
}

RandomProgram::RandomProgram(unsigned seed, bool withWeak) {
    std::mt19937 rng(seed);
    // the choice atoms of every program are the same: the atoms interned,
    // and with them the work of every run, do not grow from one to the next
    std::string tag = withWeak ? "w" : "s";
    n = 3 + rng() % 3;
    std::string choices;
    for (unsigned i = 0; i < n; ++i) {
        std::string xi = tag + "x" + std::to_string(i), yi = tag + "y" + std::to_string(i);
        choices += rng() % 2 ? xi + " v " + yi + ". "
                             : xi + " :- not " + yi + ". " + yi + " :- not " + xi + ". ";
    }
    p = std::make_unique<TextProgram>(choices);
    text = choices;
    for (unsigned i = 0; i < n; ++i) {
        x.push_back(p->atom(tag + "x" + std::to_string(i)));
        y.push_back(p->atom(tag + "y" + std::to_string(i)));
    }
    // #max and #min, whose bounds follow extremes, twice as often
    unsigned const kinds[] = {AGGR_COUNT, AGGR_SUM, AGGR_TIMES, AGGR_MIN, AGGR_MAX, AGGR_MIN, AGGR_MAX};
    unsigned count = 1 + rng() % 3;
    for (unsigned j = 0; j < count; ++j) {
        Aggregate a{};
        if (!aggregates.empty() && rng() % 4 == 0) {
            // the same function under other guards
            a = aggregates[rng() % aggregates.size()];
        } else {
            a.kind = kinds[rng() % 7];
            // integers of the language are not negative; #times factors
            // stay small
            unsigned range = a.kind == AGGR_TIMES ? 4 : 9;
            for (unsigned i = 0; i < n; ++i)
                if (rng() % 4 != 0)
                    a.elements.push_back({int(rng() % range), i});
            if (a.elements.empty())
                a.elements.push_back({1, 0});
            std::stable_sort(a.elements.begin(), a.elements.end(),
                             [](auto const& l, auto const& r) { return l.first < r.first; });
        }
        // guards the bounds leave open with every element undefined, as the
        // grounder leaves them: the values of the subsets lie in [lo, hi]
        int64_t lo = INT64_MAX, hi = INT64_MIN;
        for (unsigned c = 0; c < (1u << n); ++c) {
            lo = std::min(lo, valueOf(a, c));
            hi = std::max(hi, valueOf(a, c));
        }
        int64_t top = std::min<int64_t>(std::max<int64_t>(a.kind == AGGR_MIN ? 8 : hi, 8), 40);
        bool open = false;
        for (int attempt = 0; attempt < 50 && !open; ++attempt) {
            a.lower = rng() % 5 == 0 ? 0 : int(rng() % unsigned(top + 2));
            a.upper = rng() % 5 == 0 ? INT_MAX : a.lower + int(rng() % unsigned(top + 1));
            open = a.upper >= lo && a.lower <= hi && !(a.lower <= lo && hi <= a.upper);
        }
        if (!open)
            continue;
        std::vector<std::pair<int, unsigned> > elements;
        for (auto const& [value, i] : a.elements)
            elements.push_back({value, x[i]});
        a.atom = p->aggregate(a.kind, a.lower, a.upper, elements,
                              tag + std::to_string(seed) + "a" + std::to_string(j));
        aggregates.push_back(a);
        text += p->names[a.atom] + " = " + std::to_string(a.lower) + " <= " + aggregateKindName(a.kind) + "{";
        for (size_t k = 0; k < a.elements.size(); ++k)
            text += (k ? ", " : "") + std::to_string(a.elements[k].first) + ":" + p->names[x[a.elements[k].second]];
        text += "} <= " + std::to_string(a.upper) + ". ";
        Lit g{a.atom, false}, notG{a.atom, true};
        unsigned r = p->atom(tag + "r" + std::to_string(j));
        switch (rng() % (withWeak ? 6 : 4)) {
        case 0: addConstraint({g}); break;
        case 1: addConstraint({notG}); break;
        case 2: addRule(r, g); break;
        case 3: addRule(r, notG); break;
        case 4: addWeak({g}, 1 + rng() % 3, 1 + rng() % 2); break;
        default: addWeak({notG}, 1 + rng() % 3, 1 + rng() % 2); break;
        }
    }
    // must-be-true atoms, and costs that pull against the aggregates
    if (rng() % 3 == 0)
        addConstraint({Lit{x[rng() % n], rng() % 2 == 0}});
    if (withWeak)
        for (unsigned k = 1 + rng() % 3; k-- > 0;)
            addWeak({Lit{rng() % 2 ? x[rng() % n] : y[rng() % n], false}}, 1 + rng() % 3,
                    1 + rng() % 2);
}

bool holds(std::vector<bool> const& truth, std::vector<Lit> const& body) {
    for (Lit l : body)
        if (truth[l.atom] == l.negative)
            return false;
    return true;
}

// The answer sets by brute force: the sorted names of their true atoms;
// with weak constraints only those of least cost, the higher level first.
std::set<std::set<std::string> > bruteForce(RandomProgram const& rp) {
    std::set<std::set<std::string> > out;
    std::vector<uint64_t> best;
    for (unsigned c = 0; c < (1u << rp.n); ++c) {
        std::vector<bool> truth(rp.p->names.size(), false);
        for (unsigned i = 0; i < rp.n; ++i)
            truth[(c >> i & 1) ? rp.x[i] : rp.y[i]] = true;
        for (Aggregate const& a : rp.aggregates) {
            int64_t v = valueOf(a, c);
            truth[a.atom] = a.lower <= v && v <= a.upper;
        }
        for (auto const& [head, body] : rp.rules)
            if (holds(truth, {body}))
                truth[head] = true;
        bool ok = true;
        for (auto const& body : rp.constraints)
            ok = ok && !holds(truth, body);
        if (!ok)
            continue;
        std::vector<uint64_t> cost(3, 0); // by level, highest first
        for (Weak const& w : rp.weak)
            if (holds(truth, w.body))
                cost[2 - w.level] += w.weight;
        if (!out.empty() && cost > best)
            continue;
        if (out.empty() || cost < best)
            out.clear();
        best = cost;
        std::set<std::string> m;
        for (unsigned a = 0; a < truth.size(); ++a)
            if (truth[a] && !rp.p->names[a].empty())
                m.insert(rp.p->names[a]);
        out.insert(m);
    }
    return out;
}

// One setting of the choice heuristics, as the options set it.
struct Setting {
    std::string name;
    bool heuristics = true, oldPTs = true, complement = true, canChooseComplement = true;
    int cache = 5;
    std::vector<unsigned> sequence; // empty: the default
    unsigned combination = 0;
};

std::vector<Setting> settings() {
    std::vector<Setting> all;
    auto add = [&all](std::string name, auto change) {
        Setting s;
        s.name = std::move(name);
        change(s);
        all.push_back(s);
    };
    add("default", [](Setting&) {});
    add("-OH-", [](Setting& s) { s.heuristics = false; });
    add("-OH- --pospts", [](Setting& s) { s.heuristics = false, s.oldPTs = false; });
    add("--pospts", [](Setting& s) { s.oldPTs = false; });
    add("--nocomplpt", [](Setting& s) { s.complement = false; });
    add("--pospts --nocomplpt", [](Setting& s) { s.oldPTs = false, s.complement = false; });
    add("--cannotchoosecomplpt", [](Setting& s) { s.canChooseComplement = false; });
    add("--ptcache=1", [](Setting& s) { s.cache = 1; });
    add("--ptcache=50", [](Setting& s) { s.cache = 50; });
    for (unsigned k = 1; k <= 8; ++k)
        add("--combinecomplpt=" + std::to_string(k), [k](Setting& s) { s.combination = k; });
    for (unsigned k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21, 29, 30, 31, 33, 34,
                       1000, 1006, 1009, 1015, 1021})
        add("--heuristic=" + std::to_string(k), [k](Setting& s) { s.sequence = {k}; });
    for (unsigned k : {1, 6, 14})
        add("--heuristic=" + std::to_string(k) + " --nocomplpt", [k](Setting& s) {
            s.sequence = {k};
            s.complement = false;
        });
    return all;
}

RunOptions optionsOf(Setting const& s) {
    RunOptions o;
    o.search.useHeuristics = s.heuristics;
    o.search.useOldPTs = s.oldPTs;
    o.search.considerComplementaryPT = s.complement;
    o.search.canChooseComplementaryPT = s.canChooseComplement;
    o.search.ptCacheSize = s.cache;
    o.heuristicSequence = s.sequence;
    o.combination = s.combination;
    return o;
}

// The models found are the expected ones, each once.
bool sameModels(std::vector<std::set<std::string> > const& models,
                std::set<std::set<std::string> > const& expected, std::string const& what) {
    std::set<std::set<std::string> > found(models.begin(), models.end());
    bool same = found.size() == models.size() && found == expected;
    std::vector<std::set<std::string> > missing, extra;
    std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(),
                        std::back_inserter(missing));
    std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    EXPECT_TRUE(same) << what << "\n  missing " << show(missing) << "\n  extra   " << show(extra) << "\n  "
                      << models.size() << " found, " << expected.size() << " expected";
    return same;
}

void differential(bool withWeak, unsigned seeds) {
    std::vector<Setting> const all = settings();
    unsigned failures = 0;
    for (unsigned seed = 1; seed <= seeds && failures < 5; ++seed) {
        RandomProgram rp(seed, withWeak);
        std::set<std::set<std::string> > expected = bruteForce(rp);
        for (Setting const& s : all) {
            RunResult got = runGenerator(*rp.p, optionsOf(s));
            if (!sameModels(got.models, expected, s.name + " on " + rp.text)) {
                ++failures;
                break;
            }
        }
    }
}

// --- programs with variables -------------------------------------------------

// An atom e(a,b,v).  Every program has predicates of its own, e<seed>,
// ne<seed> and g<seed>: an interned aggregate function is identified by
// its ground set, and keeps the bounds of the program that made it first.
struct Edge {
    int a, b, v;
    std::string args() const {
        return "(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(v) + ")";
    }
};

// The sets an aggregate reads e through; G is the global variable, bound by
// g(G) in the enclosing body.
struct Shape {
    char const* set;
    bool global;
};
Shape const shapes[] = {
    {"V : e(A,B,V)", false},       // two local variables
    {"V : e(G,B,V)", true},        // a global and a local one
    {"B : e(A,B,V)", false},       // the middle term, two locals
    {"V,B : e(G,B,V)", true},      // two aggregated terms
    {"V : e(A,B,V), g(A)", false}, // two literals
    {"V,A : e(A,B,V)", false},     // two aggregated terms and a local
    {"V : e(G,B,V), g(B)", true},  // a global in two literals
};

// The tuple that a true e(a,b,v) gives the set of shape k for the global
// value G (g: the values of g), if any.
std::optional<std::vector<int> > tupleOf(unsigned k, Edge const& e, int G, std::set<int> const& g) {
    switch (k) {
    case 0: return std::vector<int>{e.v};
    case 1: return e.a == G ? std::optional(std::vector<int>{e.v}) : std::nullopt;
    case 2: return std::vector<int>{e.b};
    case 3: return e.a == G ? std::optional(std::vector<int>{e.v, e.b}) : std::nullopt;
    case 4: return g.count(e.a) ? std::optional(std::vector<int>{e.v}) : std::nullopt;
    case 5: return std::vector<int>{e.v, e.a};
    default: return e.a == G && g.count(e.b) ? std::optional(std::vector<int>{e.v}) : std::nullopt;
    }
}

// The value of an aggregate over distinct tuples, by their first terms.
int64_t valueOver(unsigned kind, std::set<std::vector<int> > const& tuples) {
    int64_t v = kind == AGGR_TIMES ? 1 : kind == AGGR_MAX ? INT_MIN : kind == AGGR_MIN ? INT_MAX : 0;
    for (std::vector<int> const& t : tuples) {
        switch (kind) {
        case AGGR_COUNT: ++v; break;
        case AGGR_SUM: v += t[0]; break;
        case AGGR_TIMES: v *= t[0]; break;
        case AGGR_MAX: v = std::max<int64_t>(v, t[0]); break;
        case AGGR_MIN: v = std::min<int64_t>(v, t[0]); break;
        }
    }
    return v;
}

enum Use { kConstraint, kNotConstraint, kRule, kNotRule, kWeak, kNotWeak };

// One aggregate literal and the statement it stands in; upper INT_MAX: no
// upper guard.
struct Occurrence {
    unsigned kind, shape;
    int lower, upper;
    Use use;
    unsigned weight, level;
    std::string head;
};

struct VarProgram {
    std::vector<Edge> edges;
    std::vector<bool> chosen; // per edge: chosen against ne, else a fact
    std::set<int> g;
    std::vector<Occurrence> occurrences;
    std::vector<std::pair<unsigned, bool> > atomConstraints; // :- [not] e(...) over chosen edges
    std::vector<std::pair<unsigned, Weak> > atomWeak;        // :~ e(...) or ne(...)
    std::set<std::string> facts;
    std::string text;
    std::string e, ne, g_; // the predicate names of this program
    VarProgram(unsigned seed, bool withWeak);
};

// The set of an aggregate of shape k, over the predicates of vp.
std::string setText(unsigned k, VarProgram const& vp) {
    std::string out;
    for (char const* c = shapes[k].set; *c; ++c)
        out += *c == 'e' ? vp.e : *c == 'g' ? vp.g_ : std::string(1, *c);
    return out;
}

VarProgram::VarProgram(unsigned seed, bool withWeak) {
    std::mt19937 rng(seed);
    e = "e" + std::to_string(seed), ne = "ne" + std::to_string(seed), g_ = "g" + std::to_string(seed);
    unsigned n = 3 + rng() % 5, choices = 0;
    while (edges.size() < n) {
        Edge e{1 + int(rng() % 2), 1 + int(rng() % 2), int(rng() % 5)};
        bool known = false;
        for (Edge const& f : edges)
            known = known || (f.a == e.a && f.b == e.b && f.v == e.v);
        if (known)
            continue;
        bool choose = choices < 5 && rng() % 3 != 0;
        choices += choose;
        edges.push_back(e);
        chosen.push_back(choose);
        std::string atom = this->e + e.args(), other = ne + e.args();
        if (!choose) {
            text += atom + ". ";
            facts.insert(atom);
        } else if (rng() % 2) {
            text += atom + " v " + other + ". ";
        } else {
            text += atom + " :- not " + other + ". " + other + " :- not " + atom + ". ";
        }
    }
    for (int a = 1; a <= 3; ++a)
        if (rng() % 2 || (a == 3 && g.empty())) {
            g.insert(a);
            text += g_ + "(" + std::to_string(a) + "). ";
            facts.insert(g_ + "(" + std::to_string(a) + ")");
        }
    // #max and #min, whose bounds follow extremes, twice as often
    unsigned const kinds[] = {AGGR_COUNT, AGGR_SUM, AGGR_TIMES, AGGR_MIN, AGGR_MAX, AGGR_MIN, AGGR_MAX};
    for (unsigned j = 0, count = 1 + rng() % 3; j < count; ++j) {
        Occurrence o{};
        o.kind = kinds[rng() % 7];
        o.shape = rng() % (sizeof shapes / sizeof shapes[0]);
        int top = o.kind == AGGR_COUNT ? 5 : o.kind == AGGR_SUM ? 12 : o.kind == AGGR_TIMES ? 24 : 5;
        o.lower = rng() % 4 == 0 ? 0 : int(rng() % unsigned(top + 1));
        o.upper = rng() % 4 == 0 ? INT_MAX : o.lower + int(rng() % unsigned(top / 2 + 1));
        o.use = Use(rng() % (withWeak ? 6 : 4));
        o.weight = 1 + rng() % 3;
        o.level = 1 + rng() % 2;
        Shape const& sh = shapes[o.shape];
        std::string aggregate =
            std::to_string(o.lower) + " <= " + aggregateKindName(o.kind) + "{" + setText(o.shape, *this) + "}";
        if (o.upper != INT_MAX)
            aggregate += " <= " + std::to_string(o.upper);
        std::string global = sh.global ? g_ + "(G), " : "";
        std::string neg = o.use == kNotConstraint || o.use == kNotRule || o.use == kNotWeak ? "not " : "";
        std::string weak = ". [" + std::to_string(o.weight) + ":" + std::to_string(o.level) + "] ";
        o.head = (sh.global ? "rg" : "r") + std::to_string(seed) + "_" + std::to_string(j);
        switch (o.use) {
        case kConstraint:
        case kNotConstraint: text += ":- " + global + neg + aggregate + ". "; break;
        case kRule:
        case kNotRule: text += o.head + (sh.global ? "(G)" : "") + " :- " + global + neg + aggregate + ". "; break;
        default: text += ":~ " + global + neg + aggregate + weak; break;
        }
        occurrences.push_back(o);
    }
    std::vector<unsigned> open;
    for (unsigned i = 0; i < edges.size(); ++i)
        if (chosen[i])
            open.push_back(i);
    if (!open.empty() && rng() % 3 == 0) {
        unsigned i = open[rng() % open.size()];
        bool negative = rng() % 2;
        atomConstraints.push_back({i, negative});
        text += std::string(":- ") + (negative ? "not " : "") + e + edges[i].args() + ". ";
    }
    if (withWeak && !open.empty())
        for (unsigned k = 1 + rng() % 2; k-- > 0;) {
            unsigned i = open[rng() % open.size()];
            Weak w{{Lit{0, rng() % 2 == 0}}, 1 + unsigned(rng() % 3), 1 + unsigned(rng() % 2)};
            atomWeak.push_back({i, w});
            text += std::string(":~ ") + (w.body[0].negative ? ne : e) + edges[i].args() + ". [" +
                    std::to_string(w.weight) + ":" + std::to_string(w.level) + "] ";
        }
}

// The answer sets by brute force over the chosen edges, without the facts.
std::set<std::set<std::string> > bruteForce(VarProgram const& vp) {
    std::vector<unsigned> open;
    for (unsigned i = 0; i < vp.edges.size(); ++i)
        if (vp.chosen[i])
            open.push_back(i);
    std::set<std::set<std::string> > out;
    std::vector<uint64_t> best;
    for (unsigned c = 0; c < (1u << open.size()); ++c) {
        std::vector<bool> truth(vp.edges.size(), true);
        std::set<std::string> m;
        for (unsigned k = 0; k < open.size(); ++k) {
            truth[open[k]] = c >> k & 1;
            m.insert((truth[open[k]] ? vp.e : vp.ne) + vp.edges[open[k]].args());
        }
        bool ok = true;
        std::vector<uint64_t> cost(3, 0); // by level, highest first
        for (Occurrence const& o : vp.occurrences) {
            bool global = shapes[o.shape].global;
            std::vector<int> values = global ? std::vector<int>(vp.g.begin(), vp.g.end()) : std::vector<int>{0};
            for (int G : values) {
                std::set<std::vector<int> > tuples;
                for (unsigned i = 0; i < vp.edges.size(); ++i)
                    if (truth[i])
                        if (auto t = tupleOf(o.shape, vp.edges[i], G, vp.g))
                            tuples.insert(*t);
                int64_t v = valueOver(o.kind, tuples);
                bool holds = o.lower <= v && v <= o.upper;
                if (o.use == kNotConstraint || o.use == kNotRule || o.use == kNotWeak)
                    holds = !holds;
                if (!holds)
                    continue;
                if (o.use == kConstraint || o.use == kNotConstraint)
                    ok = false;
                else if (o.use == kRule || o.use == kNotRule)
                    m.insert(o.head + (global ? "(" + std::to_string(G) + ")" : ""));
                else
                    cost[2 - o.level] += o.weight;
            }
        }
        for (auto const& [i, negative] : vp.atomConstraints)
            ok = ok && truth[i] == negative;
        if (!ok)
            continue;
        for (auto const& [i, w] : vp.atomWeak)
            if (truth[i] != w.body[0].negative)
                cost[2 - w.level] += w.weight;
        if (!out.empty() && cost > best)
            continue;
        if (out.empty() || cost < best)
            out.clear();
        best = cost;
        out.insert(m);
    }
    return out;
}

// The program read, rewritten and grounded as a run does, ready for the
// search; null when grounding found that there is no answer set.
std::unique_ptr<TextProgram> ground(VarProgram const& vp) {
    ResetProgram();
    ReadText(vp.text);
    EXPECT_EQ(TestStatus().errors, 0) << vp.text;
    Program& program = TestProgram();
    BasicRewriting(program, RewritingSettings());
    NONGROUND_DEPGRAPH graph(program.rules, std::vector<TCONSTRAINT<TLITERAL<ATOM> > >(), 65537);
    GROUNDING grounder(&graph,
                       GroundingInput{program.rules, program.constraints, program.weakConstraints, program.facts,
                                      program.maxInteger},
                       TestGround(), GrounderSettings());
    grounder.init();
    bool grounded = grounder.Ground();
    EXPECT_FALSE(grounder.userError()) << vp.text;
    grounder.cleanMemory();
    if (!grounded)
        return nullptr;
    auto p = std::make_unique<TextProgram>("");
    p->ground = std::move(TestGround());
    p->levels = p->ground.maxWeakConstraintLevel;
    p->hasAggregates = program.aggregatesSeen;
    GATOMSET::SIZE = GINTERPRET::SIZE = unsigned(GATOM::h2iTable.size());
    // the names the oracle knows: no facts, no auxiliary or aggregate atoms
    auto visible = [&vp](std::string const& name) { return name.rfind("aux#", 0) != 0 && !vp.facts.count(name); };
    p->names.assign(GINTERPRET::SIZE, "");
    for (unsigned a = 0; a < GINTERPRET::SIZE; ++a) {
        GATOM atom = GATOM::fromIndex(a);
        if (atom.getTheRealOne().isAggregate())
            continue;
        std::ostringstream name;
        name << atom;
        if (visible(name.str()))
            p->names[a] = name.str();
    }
    return p;
}

// The atoms the grounder decided true, as the oracle names them.
std::set<std::string> decidedTrue(TextProgram const& p, VarProgram const& vp) {
    std::set<std::string> out;
    for (ATOMSET const& set : p.ground.decided.positive)
        for (ATOM const& a : set) {
            std::ostringstream name;
            name << a;
            if (name.str().rfind("aux#", 0) != 0 && !vp.facts.count(name.str()))
                out.insert(name.str());
        }
    return out;
}

// The first `seeds` programs from `first` on, under every third setting
// (every run walks all atoms interned, and every program interns its own).
void differentialWithVariables(bool withWeak, unsigned first, unsigned seeds) {
    std::vector<Setting> all;
    for (size_t k = 0; k < settings().size(); k += 3)
        all.push_back(settings()[k]);
    unsigned failures = 0;
    for (unsigned seed = first; seed < first + seeds && failures < 5; ++seed) {
        VarProgram vp(seed, withWeak);
        std::set<std::set<std::string> > expected = bruteForce(vp);
        std::unique_ptr<TextProgram> p = ground(vp);
        if (!p) {
            EXPECT_TRUE(expected.empty()) << "grounding found no answer set of " << vp.text;
            failures += !expected.empty();
            continue;
        }
        std::set<std::string> decided = decidedTrue(*p, vp);
        for (Setting const& s : all) {
            RunResult got = runGenerator(*p, optionsOf(s));
            for (std::set<std::string>& m : got.models)
                m.insert(decided.begin(), decided.end());
            if (!sameModels(got.models, expected, s.name + " on " + vp.text + " (seed " + std::to_string(seed) + ")")) {
                ++failures;
                break;
            }
        }
    }
}

// The number of programs and the first seed may be given, for longer runs:
// VELMOR_AGGREGATE_PROGRAMS and VELMOR_AGGREGATE_SEED.
unsigned fromEnvironment(char const* name, unsigned otherwise) {
    char const* v = std::getenv(name);
    return v && *v ? unsigned(std::strtoul(v, nullptr, 10)) : otherwise;
}

TEST(AggregateSearch, ProgramsWithVariablesHaveTheAnswerSetsOfTheirTuples) {
    differentialWithVariables(false, fromEnvironment("VELMOR_AGGREGATE_SEED", 1),
                              fromEnvironment("VELMOR_AGGREGATE_PROGRAMS", 500));
}
TEST(AggregateSearch, ProgramsWithVariablesHaveTheirOptimalAnswerSets) {
    differentialWithVariables(true, fromEnvironment("VELMOR_AGGREGATE_SEED", 1),
                              fromEnvironment("VELMOR_AGGREGATE_PROGRAMS", 500));
}

// (Every program interns atoms of its own, and every run walks all atoms
// interned: the number of programs is what keeps the time down.)
TEST(AggregateSearch, EverySettingFindsTheAnswerSets) { differential(false, 120); }
TEST(AggregateSearch, EverySettingFindsTheOptimalAnswerSets) { differential(true, 60); }

} // namespace
