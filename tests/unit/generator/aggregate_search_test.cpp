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
#include "analysis/projection.h"
#include "core/aggregate.h"
#include "core/end_of_run.h"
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
    std::vector<std::pair<int, unsigned> > elements;  // (value, choice i) in set order
};

struct RandomProgram {
    std::unique_ptr<TextProgram> p;
    unsigned n = 0;
    std::vector<unsigned> x, y;
    std::vector<Aggregate> aggregates;
    std::vector<std::pair<unsigned, Lit> > rules;  // head :- literal
    std::vector<std::vector<Lit> > constraints;
    std::vector<Weak> weak;
    std::string text;  // for messages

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
    p->weakConstraints.emplace_back(conjunction(body), TERM(int(weight) * 1000, 0),
                                    TERM(int(level), 0));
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
    int64_t v = a.kind == AGGR_TIMES ? 1
                : a.kind == AGGR_MAX ? INT_MIN
                : a.kind == AGGR_MIN ? INT_MAX
                                     : 0;
    for (auto const& [value, i] : a.elements) {
        if (!(choice >> i & 1))
            continue;
        switch (a.kind) {
            case AGGR_COUNT:
                ++v;
                break;
            case AGGR_SUM:
                v += value;
                break;
            case AGGR_TIMES:
                v *= value;
                break;
            case AGGR_MAX:
                v = std::max<int64_t>(v, value);
                break;
            case AGGR_MIN:
                v = std::min<int64_t>(v, value);
                break;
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
    unsigned const kinds[] = {AGGR_COUNT, AGGR_SUM, AGGR_TIMES, AGGR_MIN,
                              AGGR_MAX,   AGGR_MIN, AGGR_MAX};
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
        text += p->names[a.atom] + " = " + std::to_string(a.lower) +
                " <= " + aggregateKindName(a.kind) + "{";
        for (size_t k = 0; k < a.elements.size(); ++k)
            text += (k ? ", " : "") + std::to_string(a.elements[k].first) + ":" +
                    p->names[x[a.elements[k].second]];
        text += "} <= " + std::to_string(a.upper) + ". ";
        Lit g{a.atom, false}, notG{a.atom, true};
        unsigned r = p->atom(tag + "r" + std::to_string(j));
        switch (rng() % (withWeak ? 6 : 4)) {
            case 0:
                addConstraint({g});
                break;
            case 1:
                addConstraint({notG});
                break;
            case 2:
                addRule(r, g);
                break;
            case 3:
                addRule(r, notG);
                break;
            case 4:
                addWeak({g}, 1 + rng() % 3, 1 + rng() % 2);
                break;
            default:
                addWeak({notG}, 1 + rng() % 3, 1 + rng() % 2);
                break;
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

// Keeps m among the answer sets of least cost found so far (costs by
// level, the highest first).
void keepCheapest(std::set<std::set<std::string> >& out, std::vector<uint64_t>& best,
                  std::vector<uint64_t> const& cost, std::set<std::string> m) {
    if (!out.empty() && cost > best)
        return;
    if (out.empty() || cost < best)
        out.clear();
    best = cost;
    out.insert(std::move(m));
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
        std::vector<uint64_t> cost(3, 0);  // by level, highest first
        for (Weak const& w : rp.weak)
            if (holds(truth, w.body))
                cost[2 - w.level] += w.weight;
        std::set<std::string> m;
        for (unsigned a = 0; a < truth.size(); ++a)
            if (truth[a] && !rp.p->names[a].empty())
                m.insert(rp.p->names[a]);
        keepCheapest(out, best, cost, std::move(m));
    }
    return out;
}

// One setting of the choice heuristics, as the options set it.
struct Setting {
    std::string name;
    bool heuristics = true, oldPTs = true, complement = true, canChooseComplement = true;
    int cache = 5;
    std::vector<unsigned> sequence;  // empty: the default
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
    for (unsigned k : {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,    10,   11,   12,   13,
                       14, 15, 16, 21, 29, 30, 31, 33, 34, 1000, 1006, 1009, 1015, 1021})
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
    EXPECT_TRUE(same) << what << "\n  missing " << show(missing) << "\n  extra   " << show(extra)
                      << "\n  " << models.size() << " found, " << expected.size() << " expected";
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
    {"V : e(A,B,V)", false},        // two local variables
    {"V : e(G,B,V)", true},         // a global and a local one
    {"B : e(A,B,V)", false},        // the middle term, two locals
    {"V,B : e(G,B,V)", true},       // two aggregated terms
    {"V : e(A,B,V), g(A)", false},  // two literals
    {"V,A : e(A,B,V)", false},      // two aggregated terms and a local
    {"V : e(G,B,V), g(B)", true},   // a global in two literals
};

// The tuple that a true e(a,b,v) gives the set of shape k for the global
// value G (g: the values of g), if any.
std::optional<std::vector<int> > tupleOf(unsigned k, Edge const& e, int G, std::set<int> const& g) {
    switch (k) {
        case 0:
            return std::vector<int>{e.v};
        case 1:
            return e.a == G ? std::optional(std::vector<int>{e.v}) : std::nullopt;
        case 2:
            return std::vector<int>{e.b};
        case 3:
            return e.a == G ? std::optional(std::vector<int>{e.v, e.b}) : std::nullopt;
        case 4:
            return g.count(e.a) ? std::optional(std::vector<int>{e.v}) : std::nullopt;
        case 5:
            return std::vector<int>{e.v, e.a};
        default:
            return e.a == G && g.count(e.b) ? std::optional(std::vector<int>{e.v}) : std::nullopt;
    }
}

// The value of an aggregate over distinct tuples, by their first terms.
int64_t valueOver(unsigned kind, std::set<std::vector<int> > const& tuples) {
    int64_t v = kind == AGGR_TIMES ? 1
                : kind == AGGR_MAX ? INT_MIN
                : kind == AGGR_MIN ? INT_MAX
                                   : 0;
    for (std::vector<int> const& t : tuples) {
        switch (kind) {
            case AGGR_COUNT:
                ++v;
                break;
            case AGGR_SUM:
                v += t[0];
                break;
            case AGGR_TIMES:
                v *= t[0];
                break;
            case AGGR_MAX:
                v = std::max<int64_t>(v, t[0]);
                break;
            case AGGR_MIN:
                v = std::min<int64_t>(v, t[0]);
                break;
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
    std::vector<bool> chosen;  // per edge: chosen against ne, else a fact
    std::set<int> g;
    std::vector<Occurrence> occurrences;
    std::vector<std::pair<unsigned, bool> > atomConstraints;  // :- [not] e(...) over chosen edges
    std::vector<std::pair<unsigned, Weak> > atomWeak;         // :~ e(...) or ne(...)
    std::set<std::string> facts;
    std::string text;
    std::string e, ne, g_;  // the predicate names of this program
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
    e = "e" + std::to_string(seed), ne = "ne" + std::to_string(seed),
    g_ = "g" + std::to_string(seed);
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
    unsigned const kinds[] = {AGGR_COUNT, AGGR_SUM, AGGR_TIMES, AGGR_MIN,
                              AGGR_MAX,   AGGR_MIN, AGGR_MAX};
    for (unsigned j = 0, count = 1 + rng() % 3; j < count; ++j) {
        Occurrence o{};
        o.kind = kinds[rng() % 7];
        o.shape = rng() % (sizeof shapes / sizeof shapes[0]);
        int top = o.kind == AGGR_COUNT   ? 5
                  : o.kind == AGGR_SUM   ? 12
                  : o.kind == AGGR_TIMES ? 24
                                         : 5;
        o.lower = rng() % 4 == 0 ? 0 : int(rng() % unsigned(top + 1));
        o.upper = rng() % 4 == 0 ? INT_MAX : o.lower + int(rng() % unsigned(top / 2 + 1));
        o.use = Use(rng() % (withWeak ? 6 : 4));
        o.weight = 1 + rng() % 3;
        o.level = 1 + rng() % 2;
        Shape const& sh = shapes[o.shape];
        std::string aggregate = std::to_string(o.lower) + " <= " + aggregateKindName(o.kind) + "{" +
                                setText(o.shape, *this) + "}";
        if (o.upper != INT_MAX)
            aggregate += " <= " + std::to_string(o.upper);
        std::string global = sh.global ? g_ + "(G), " : "";
        std::string neg =
            o.use == kNotConstraint || o.use == kNotRule || o.use == kNotWeak ? "not " : "";
        std::string weak = ". [" + std::to_string(o.weight) + ":" + std::to_string(o.level) + "] ";
        o.head = (sh.global ? "rg" : "r") + std::to_string(seed) + "_" + std::to_string(j);
        switch (o.use) {
            case kConstraint:
            case kNotConstraint:
                text += ":- " + global + neg + aggregate + ". ";
                break;
            case kRule:
            case kNotRule:
                text +=
                    o.head + (sh.global ? "(G)" : "") + " :- " + global + neg + aggregate + ". ";
                break;
            default:
                text += ":~ " + global + neg + aggregate + weak;
                break;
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
        std::vector<uint64_t> cost(3, 0);  // by level, highest first
        for (Occurrence const& o : vp.occurrences) {
            bool global = shapes[o.shape].global;
            std::vector<int> values =
                global ? std::vector<int>(vp.g.begin(), vp.g.end()) : std::vector<int>{0};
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
        keepCheapest(out, best, cost, std::move(m));
    }
    return out;
}

// The program read, rewritten and grounded as a run does, ready for the
// search; null when grounding found that there is no answer set. `facts`
// are the facts of the text, which the oracle does not name. A stop of the
// run is handed back in `stop` with the messages of standard error. The
// projection rewriting (`project`) reuses a projection predicate it made
// before without its definition: a text read with it names predicates of
// its own.
struct Stop {
    bool stopped = false;
    std::string messages;
};
std::unique_ptr<TextProgram> groundText(std::string const& text, std::set<std::string> const& facts,
                                        GrounderSettings const& settings, bool project = false,
                                        Stop* stop = nullptr) {
    ResetProgram();
    if (stop)
        testing::internal::CaptureStderr();
    ReadText(text);
    Program& program = TestProgram();
    bool grounded = false;
    try {
        EXPECT_EQ(TestStatus().errors, 0)
            << text << (stop ? testing::internal::GetCapturedStderr() : "");
        if (stop && TestStatus().errors)
            testing::internal::CaptureStderr();
        BasicRewriting(program, RewritingSettings());
        if (project)
            ProjectionRewriting(program, RewritingSettings());
        NONGROUND_DEPGRAPH graph(program.rules, std::vector<TCONSTRAINT<TLITERAL<ATOM> > >(),
                                 65537);
        GROUNDING grounder(
            &graph,
            GroundingInput{program.rules, program.constraints, program.weakConstraints,
                           program.facts, program.maxInteger},
            TestGround(), settings);
        grounder.init();
        grounded = grounder.Ground();
        EXPECT_FALSE(grounder.userError()) << text;
        grounder.cleanMemory();
    } catch (RunStopped const&) {
        if (!stop)
            throw;
        stop->stopped = true;
    }
    if (stop)
        stop->messages = testing::internal::GetCapturedStderr();
    if (!grounded)
        return nullptr;
    auto p = std::make_unique<TextProgram>("");
    p->ground = std::move(TestGround());
    p->levels = p->ground.maxWeakConstraintLevel;
    p->hasAggregates = program.aggregatesSeen;
    GATOMSET::SIZE = GINTERPRET::SIZE = unsigned(GATOM::h2iTable.size());
    // the names the oracle knows: no facts, no auxiliary or aggregate atoms
    auto visible = [&facts](std::string const& name) {
        return name.rfind("aux#", 0) != 0 && name.rfind("\"_", 0) != 0 && !facts.count(name);
    };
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

std::unique_ptr<TextProgram> ground(VarProgram const& vp) {
    return groundText(vp.text, vp.facts, GrounderSettings());
}

// The atoms the grounder decided true, as the oracle names them.
std::set<std::string> decidedTrue(TextProgram const& p, std::set<std::string> const& facts) {
    std::set<std::string> out;
    for (ATOMSET const& set : p.ground.decided.positive)
        for (ATOM const& a : set) {
            std::ostringstream name;
            name << a;
            if (name.str().rfind("aux#", 0) != 0 && name.str().rfind("\"_", 0) != 0 &&
                !facts.count(name.str()))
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
        std::set<std::string> decided = decidedTrue(*p, vp.facts);
        for (Setting const& s : all) {
            RunResult got = runGenerator(*p, optionsOf(s));
            for (std::set<std::string>& m : got.models)
                m.insert(decided.begin(), decided.end());
            if (!sameModels(got.models, expected,
                            s.name + " on " + vp.text + " (seed " + std::to_string(seed) + ")")) {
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

// --- assignments whose variable feeds later literals ------------------------
//
// Facts f(V), g(A,V), d(D), q(V) and choices c(I) against nc(I), I in 0..3;
// each statement (a rule, a constraint or a weak constraint) assigns
// N = #kind{X : set} over the facts - a set of f, of g with a local or a
// global variable, or one that reads a variable assigned before (g(X,N),
// or f(X) compared with it) - and reads N in negated literals, comparisons,
// arithmetic, the sets and guards of other aggregates (over the choices
// too), its head and its weight. Each body and each set is written in an
// order of its own; every program is grounded under the default body
// order, -OGo1 and -OGo0, and each grounding must give the answer sets the
// statements give by brute force. -OGo0 may give up ("Could not compensate
// due to -OGo0") only where a comparison is written before every literal
// that binds one of its variables, which is its definition.

constexpr int kAssignMaxint = 30;

struct ATerm {
    int var = -1;  // a variable, or -1: the integer value
    int value = 0;
};

struct AItem {
    enum Kind { kAtom, kNot, kCompare, kPlus, kAggregate } kind = kAtom;
    char pred = 'f';          // atom, not: f, g, d, q or c
    std::vector<ATerm> args;  // atom and not: arguments; compare: the two sides; plus: a, b, a + b
    std::string op;           // compare; a non-assignment aggregate: value op guard
    unsigned kind2 = 0;       // the aggregate's kind
    int assigned = -1;        // the variable an assignment binds
    ATerm guard;
    int aggregated = -1;
    std::vector<AItem> set;          // atoms, then a comparison (evaluation order)
    std::vector<unsigned> setOrder;  // the written order of the set
    bool guardFirst = false;         // written guard op aggregate
};

struct AStatement {
    enum Use { kRule, kConstraint, kWeak } use = kRule;
    std::vector<AItem> body;      // evaluation order: every variable bound before it is read
    std::vector<unsigned> order;  // the written order
    std::string head;
    std::vector<int> headVars;
    ATerm weight;
    unsigned level = 1;
};

struct AssignProgram {
    std::string tag;
    std::set<int> f, d, q;
    std::set<std::pair<int, int> > g;
    std::vector<AStatement> statements;
    std::string text;
    std::set<std::string> facts;
    bool mayGiveUp = false;  // a comparison written before its binders (-OGo0)
    // `run` only renames the predicates: a program is read once per body
    // order, and a rewriting reuses an auxiliary predicate it made before.
    AssignProgram(unsigned seed, int run);
    std::string name(char pred) const { return std::string(1, pred) + tag; }
};

bool compares(std::string const& op, int64_t a, int64_t b) {
    if (op == "<")
        return a < b;
    if (op == "<=")
        return a <= b;
    if (op == ">")
        return a > b;
    if (op == ">=")
        return a >= b;
    return a != b;
}

std::string flipped(std::string const& op) {
    if (op == "<")
        return ">";
    if (op == "<=")
        return ">=";
    if (op == ">")
        return "<";
    if (op == ">=")
        return "<=";
    return op;
}

std::string termText(ATerm t) {
    return t.var >= 0 ? "V" + std::to_string(t.var) : std::to_string(t.value);
}

std::string itemText(AItem const& it, AssignProgram const& ap) {
    auto atom = [&](AItem const& a) {
        std::string out = ap.name(a.pred) + "(";
        for (size_t k = 0; k < a.args.size(); ++k)
            out += (k ? "," : "") + termText(a.args[k]);
        return out + ")";
    };
    switch (it.kind) {
        case AItem::kAtom:
            return atom(it);
        case AItem::kNot:
            return "not " + atom(it);
        case AItem::kCompare:
            return termText(it.args[0]) + " " + it.op + " " + termText(it.args[1]);
        case AItem::kPlus:
            return termText(it.args[2]) + " = " + termText(it.args[0]) + " + " +
                   termText(it.args[1]);
        default:
            break;
    }
    std::string agg =
        std::string(aggregateKindName(it.kind2)) + "{V" + std::to_string(it.aggregated) + " : ";
    for (size_t k = 0; k < it.setOrder.size(); ++k)
        agg += (k ? ", " : "") + itemText(it.set[it.setOrder[k]], ap);
    agg += "}";
    if (it.assigned >= 0)
        return it.guardFirst ? "V" + std::to_string(it.assigned) + " = " + agg
                             : agg + " = V" + std::to_string(it.assigned);
    return it.guardFirst ? termText(it.guard) + " " + flipped(it.op) + " " + agg
                         : agg + " " + it.op + " " + termText(it.guard);
}

// The variables a literal binds where -OGo0 meets it (positive atoms,
// arithmetic and assignments), and whether a comparison written at its
// place reads one nothing before it binds.
void bindsOf(AItem const& it, std::set<int>& bound) {
    if (it.kind == AItem::kAtom || it.kind == AItem::kPlus)
        for (ATerm t : it.args)
            if (t.var >= 0)
                bound.insert(t.var);
    if (it.kind == AItem::kAggregate && it.assigned >= 0)
        bound.insert(it.assigned);
}

bool readsUnbound(AItem const& cmp, std::set<int> const& bound) {
    for (ATerm t : cmp.args)
        if (t.var >= 0 && !bound.count(t.var))
            return true;
    return false;
}

// -OGo0 may give up on the statement written in its order: a comparison of
// the body before the binders of its variables, or a comparison of a set
// before the set's own binders of a variable that neither a binding literal
// of the body nor (when the set binds it nowhere) an assignment, written
// before the aggregate, gives it.
bool mayGiveUp(AStatement const& st) {
    std::set<int> before, atomsBefore;
    for (unsigned w : st.order) {
        AItem const& it = st.body[w];
        if (it.kind == AItem::kCompare && readsUnbound(it, before))
            return true;
        if (it.kind == AItem::kAggregate) {
            std::set<int> inSet;
            for (AItem const& m : it.set)
                if (m.kind == AItem::kAtom)
                    bindsOf(m, inSet);
            std::set<int> setBound;
            for (unsigned k : it.setOrder) {
                AItem const& m = it.set[k];
                if (m.kind == AItem::kCompare)
                    for (ATerm t : m.args) {
                        if (t.var < 0 || setBound.count(t.var) || atomsBefore.count(t.var))
                            continue;
                        if (!inSet.count(t.var) && before.count(t.var))
                            continue;
                        return true;
                    }
                bindsOf(m, setBound);
            }
        }
        bindsOf(it, before);
        if (it.kind != AItem::kAggregate)
            bindsOf(it, atomsBefore);
    }
    return false;
}

AssignProgram::AssignProgram(unsigned seed, int run) {
    std::mt19937 rng(seed);
    tag = "x" + std::to_string(seed) + "o" + std::to_string(run);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int v = 0; v < 4; ++v) {
        if (pick(3) != 0 || (v == 3 && f.empty()))
            f.insert(v);
        if (pick(2) == 0 || (v == 3 && d.empty()))
            d.insert(v);
        if (pick(3) == 0)
            q.insert(v);
    }
    for (int k = 0, n = 2 + pick(5); k < n; ++k)
        g.insert({pick(4), pick(4)});
    text = "#maxint = " + std::to_string(kAssignMaxint) + ". ";
    auto fact = [&](std::string const& atom) {
        text += atom + ". ";
        facts.insert(atom);
    };
    for (int v : f)
        fact(name('f') + "(" + std::to_string(v) + ")");
    for (int v : d)
        fact(name('d') + "(" + std::to_string(v) + ")");
    for (int v : q)
        fact(name('q') + "(" + std::to_string(v) + ")");
    for (auto [a, v] : g)
        fact(name('g') + "(" + std::to_string(a) + "," + std::to_string(v) + ")");
    for (int i = 0; i < 4; ++i) {
        std::string c = name('c') + "(" + std::to_string(i) + ")", nc = "n" + c;
        text += pick(2) ? c + " v " + nc + ". "
                        : c + " :- not " + nc + ". " + nc + " :- not " + c + ". ";
    }
    unsigned const kinds[] = {AGGR_COUNT, AGGR_SUM, AGGR_TIMES, AGGR_MIN, AGGR_MAX};
    std::string const ops[] = {"<", "<=", ">", ">=", "!="};
    for (unsigned j = 0, count = 1 + rng() % 3; j < count; ++j) {
        AStatement st;
        int vars = 0;
        std::vector<int> assigned, readable;  // assigned variables; every bound one
        int dvar = -1;
        auto atomItem = [](AItem::Kind kind, char pred, std::vector<ATerm> args) {
            AItem it;
            it.kind = kind;
            it.pred = pred;
            it.args = std::move(args);
            return it;
        };
        auto var = [](int v) { return ATerm{v, 0}; };
        auto number = [](int n) { return ATerm{-1, n}; };
        auto compare = [](ATerm a, std::string op, ATerm b) {
            AItem it;
            it.kind = AItem::kCompare;
            it.op = std::move(op);
            it.args = {a, b};
            return it;
        };
        auto finishSet = [&](AItem& agg) {
            for (unsigned k = 0; k < agg.set.size(); ++k)
                agg.setOrder.push_back(k);
            std::shuffle(agg.setOrder.begin(), agg.setOrder.end(), rng);
            agg.guardFirst = pick(2);
        };
        if (pick(3) == 0) {
            dvar = vars++;
            st.body.push_back(atomItem(AItem::kAtom, 'd', {var(dvar)}));
            readable.push_back(dvar);
        }
        // the assignments, each over the facts
        for (int a = 0, n = 1 + pick(2); a < n; ++a) {
            AItem agg;
            agg.kind = AItem::kAggregate;
            agg.kind2 = kinds[pick(5)];
            agg.assigned = vars++;
            int x = agg.aggregated = vars++;
            bool const additive =
                agg.kind2 == AGGR_COUNT || agg.kind2 == AGGR_SUM || agg.kind2 == AGGR_TIMES;
            // #min and #max only over sets that are never empty
            int shape = additive ? pick(5) : pick(2);
            if (shape == 2 && dvar < 0)
                shape = 0;
            if (shape >= 3 && readable.empty())
                shape = 1;
            if (shape == 4 && assigned.empty())
                shape = 3;
            switch (shape) {
                case 0:
                    agg.set.push_back(atomItem(AItem::kAtom, 'f', {var(x)}));
                    break;
                case 1:
                    agg.set.push_back(atomItem(AItem::kAtom, 'g', {var(x), var(vars++)}));
                    break;
                case 2:
                    agg.set.push_back(atomItem(AItem::kAtom, 'g', {var(dvar), var(x)}));
                    break;
                case 3:
                    agg.set.push_back(atomItem(AItem::kAtom, 'f', {var(x)}));
                    agg.set.push_back(
                        compare(var(x), ops[pick(5)], var(readable[pick(int(readable.size()))])));
                    break;
                default:
                    agg.set.push_back(atomItem(
                        AItem::kAtom, 'g', {var(x), var(assigned[pick(int(assigned.size()))])}));
            }
            finishSet(agg);
            assigned.push_back(agg.assigned);
            readable.push_back(agg.assigned);
            st.body.push_back(agg);
        }
        // what reads them
        for (int u = 0, n = 1 + pick(3); u < n; ++u) {
            int r = readable[pick(int(readable.size()))];
            switch (pick(8)) {
                case 0:
                    st.body.push_back(atomItem(AItem::kNot, 'c', {var(r)}));
                    break;
                case 1:
                    st.body.push_back(atomItem(AItem::kNot, 'q', {var(r)}));
                    break;
                case 2: {
                    ATerm other =
                        pick(2) ? number(pick(5)) : var(readable[pick(int(readable.size()))]);
                    st.body.push_back(compare(var(r), ops[pick(5)], other));
                    break;
                }
                case 3: {
                    AItem plus;
                    plus.kind = AItem::kPlus;
                    plus.args = {var(r), number(pick(3)), var(vars++)};
                    readable.push_back(plus.args[2].var);
                    st.body.push_back(plus);
                    break;
                }
                default: {
                    // another aggregate reading it in its set or in its guard
                    AItem agg;
                    agg.kind = AItem::kAggregate;
                    agg.kind2 = kinds[pick(5)];
                    agg.op = ops[pick(4)];
                    int y = agg.aggregated = vars++;
                    switch (pick(4)) {
                        case 0:
                            agg.set.push_back(atomItem(AItem::kAtom, 'g', {var(y), var(r)}));
                            agg.guard = number(pick(4));
                            break;
                        case 1:
                            agg.set.push_back(atomItem(AItem::kAtom, 'c', {var(y)}));
                            agg.set.push_back(compare(var(y), ops[pick(5)], var(r)));
                            agg.guard = number(pick(4));
                            break;
                        case 2:
                            agg.set.push_back(atomItem(AItem::kAtom, 'c', {var(y)}));
                            agg.guard = var(r);
                            break;
                        default:
                            agg.set.push_back(atomItem(AItem::kAtom, 'f', {var(y)}));
                            agg.guard = var(r);
                    }
                    // an integer upper guard below 1 is refused when read
                    if (agg.guard.var < 0 && agg.op == "<" && agg.guard.value == 0)
                        agg.guard.value = 1;
                    finishSet(agg);
                    st.body.push_back(agg);
                }
            }
        }
        st.use = AStatement::Use(pick(3));
        st.head = "r" + tag + "_" + std::to_string(j);
        for (int k = 0, n = pick(3); k < n; ++k)
            st.headVars.push_back(readable[pick(int(readable.size()))]);
        st.weight = pick(2) ? var(readable[pick(int(readable.size()))]) : number(1 + pick(3));
        st.level = 1 + unsigned(pick(2));
        for (unsigned k = 0; k < st.body.size(); ++k)
            st.order.push_back(k);
        std::shuffle(st.order.begin(), st.order.end(), rng);
        std::string body;
        for (size_t k = 0; k < st.order.size(); ++k)
            body += (k ? ", " : "") + itemText(st.body[st.order[k]], *this);
        switch (st.use) {
            case AStatement::kRule: {
                text += st.head;
                if (!st.headVars.empty()) {
                    text += "(";
                    for (size_t k = 0; k < st.headVars.size(); ++k)
                        text += (k ? "," : "") + termText(var(st.headVars[k]));
                    text += ")";
                }
                text += " :- " + body + ". ";
                break;
            }
            case AStatement::kConstraint:
                text += ":- " + body + ". ";
                break;
            default:
                text += ":~ " + body + ". [" + termText(st.weight) + ":" +
                        std::to_string(st.level) + "] ";
        }
        mayGiveUp = mayGiveUp || ::mayGiveUp(st);
        statements.push_back(std::move(st));
    }
}

// The brute force. A substitution maps variables to values (unbound:
// nullopt); the items of a body are evaluated in their evaluation order.
using Subst = std::vector<std::optional<int64_t> >;

struct AssignWorld {
    AssignProgram const& ap;
    unsigned choice;  // bit i: c(i) true
    bool holds(char pred, std::vector<int64_t> const& args) const {
        switch (pred) {
            case 'f':
                return ap.f.count(int(args[0])) != 0;
            case 'd':
                return ap.d.count(int(args[0])) != 0;
            case 'q':
                return ap.q.count(int(args[0])) != 0;
            case 'g':
                return ap.g.count({int(args[0]), int(args[1])}) != 0;
            default:
                return args[0] >= 0 && args[0] < 4 && (choice >> args[0] & 1);
        }
    }
    // The atoms of a predicate, for matching.
    std::vector<std::vector<int64_t> > atoms(char pred) const {
        std::vector<std::vector<int64_t> > out;
        auto ones = [&](std::set<int> const& s) {
            for (int v : s)
                out.push_back({v});
        };
        switch (pred) {
            case 'f':
                ones(ap.f);
                break;
            case 'd':
                ones(ap.d);
                break;
            case 'q':
                ones(ap.q);
                break;
            case 'g':
                for (auto [a, v] : ap.g)
                    out.push_back({a, v});
                break;
            default:
                for (int i = 0; i < 4; ++i)
                    if (choice >> i & 1)
                        out.push_back({i});
        }
        return out;
    }
};

int64_t valueOf(ATerm t, Subst const& s) { return t.var >= 0 ? *s[size_t(t.var)] : t.value; }

// Calls `each` with every extension of s that makes the atom item hold.
template <class F>
void matchAtom(AItem const& it, AssignWorld const& w, Subst& s, F&& each) {
    for (std::vector<int64_t> const& a : w.atoms(it.pred)) {
        Subst t = s;
        bool ok = true;
        for (size_t k = 0; k < it.args.size() && ok; ++k) {
            ATerm x = it.args[k];
            if (x.var < 0)
                ok = x.value == a[k];
            else if (t[size_t(x.var)])
                ok = *t[size_t(x.var)] == a[k];
            else
                t[size_t(x.var)] = a[k];
        }
        if (ok)
            each(t);
    }
}

// The value of an aggregate under s: its distinct aggregated values.
int64_t aggregateValue(AItem const& agg, AssignWorld const& w, Subst const& s) {
    std::set<int64_t> values;
    Subst t = s;
    matchAtom(agg.set[0], w, t, [&](Subst& u) {
        for (size_t k = 1; k < agg.set.size(); ++k)
            if (!compares(agg.set[k].op, valueOf(agg.set[k].args[0], u),
                          valueOf(agg.set[k].args[1], u)))
                return;
        values.insert(*u[size_t(agg.aggregated)]);
    });
    int64_t v = agg.kind2 == AGGR_TIMES ? 1
                : agg.kind2 == AGGR_MAX ? INT_MIN
                : agg.kind2 == AGGR_MIN ? INT_MAX
                                        : 0;
    for (int64_t x : values) {
        switch (agg.kind2) {
            case AGGR_COUNT:
                ++v;
                break;
            case AGGR_SUM:
                v += x;
                break;
            case AGGR_TIMES:
                v *= x;
                break;
            case AGGR_MAX:
                v = std::max(v, x);
                break;
            default:
                v = std::min(v, x);
        }
    }
    return v;
}

template <class F>
void instances(AStatement const& st, AssignWorld const& w, size_t k, Subst& s, F&& each) {
    if (k == st.body.size()) {
        each(s);
        return;
    }
    AItem const& it = st.body[k];
    auto next = [&](Subst& t) { instances(st, w, k + 1, t, each); };
    switch (it.kind) {
        case AItem::kAtom:
            matchAtom(it, w, s, next);
            return;
        case AItem::kNot: {
            std::vector<int64_t> args;
            for (ATerm t : it.args)
                args.push_back(valueOf(t, s));
            if (!w.holds(it.pred, args))
                next(s);
            return;
        }
        case AItem::kCompare:
            if (compares(it.op, valueOf(it.args[0], s), valueOf(it.args[1], s)))
                next(s);
            return;
        case AItem::kPlus: {
            int64_t v = valueOf(it.args[0], s) + valueOf(it.args[1], s);
            if (v < 0 || v > kAssignMaxint)
                return;
            Subst t = s;
            t[size_t(it.args[2].var)] = v;
            next(t);
            return;
        }
        default:
            break;
    }
    int64_t v = aggregateValue(it, w, s);
    if (it.assigned >= 0) {
        Subst t = s;
        t[size_t(it.assigned)] = v;
        next(t);
    } else if (v >= 0 && compares(it.op, v, valueOf(it.guard, s))) {
        // a guard written on one side only leaves the other at its
        // default: a lower guard 0 (an empty #max is below it)
        next(s);
    }
}

std::set<std::set<std::string> > bruteForce(AssignProgram const& ap) {
    std::set<std::set<std::string> > out;
    std::vector<uint64_t> best;
    for (unsigned c = 0; c < 16; ++c) {
        AssignWorld w{ap, c};
        std::set<std::string> m;
        for (int i = 0; i < 4; ++i)
            m.insert(std::string(c >> i & 1 ? "" : "n") + ap.name('c') + "(" + std::to_string(i) +
                     ")");
        bool ok = true;
        std::vector<uint64_t> cost(3, 0);
        for (AStatement const& st : ap.statements) {
            Subst s(64);
            instances(st, w, 0, s, [&](Subst& t) {
                switch (st.use) {
                    case AStatement::kRule: {
                        std::string h = st.head;
                        if (!st.headVars.empty()) {
                            h += "(";
                            for (size_t k = 0; k < st.headVars.size(); ++k)
                                h += (k ? "," : "") + std::to_string(*t[size_t(st.headVars[k])]);
                            h += ")";
                        }
                        m.insert(h);
                        break;
                    }
                    case AStatement::kConstraint:
                        ok = false;
                        break;
                    default:
                        cost[2 - st.level] += uint64_t(valueOf(st.weight, t));
                }
            });
        }
        if (ok)
            keepCheapest(out, best, cost, std::move(m));
    }
    return out;
}

char const* const kGiveUp = "Could not compensate due to -OGo0 - giving up.";

// The programs of `seeds` seeds from `first` on under the three body
// orders; false when one differed from the brute force (at most five
// reported).
void differentialAssignments(unsigned first, unsigned seeds) {
    unsigned failures = 0;
    for (unsigned seed = first; seed < first + seeds && failures < 5; ++seed) {
        for (int reorder : {2, 1, 0}) {
            AssignProgram ap(seed, reorder);
            std::set<std::set<std::string> > const expected = bruteForce(ap);
            GrounderSettings order;
            order.reorder = reorder;
            Stop stop;
            std::unique_ptr<TextProgram> p = groundText(ap.text, ap.facts, order, true, &stop);
            std::string const what = "-OGo" + std::to_string(reorder) + " on " + ap.text +
                                     " (seed " + std::to_string(seed) + ")";
            if (stop.stopped) {
                bool const allowed = reorder == 0 && ap.mayGiveUp &&
                                     stop.messages.find(kGiveUp) != std::string::npos;
                EXPECT_TRUE(allowed) << what << " stopped:\n" << stop.messages;
                failures += !allowed;
                if (!allowed)
                    break;
                continue;
            }
            if (!p) {
                EXPECT_TRUE(expected.empty()) << "grounding found no answer set of " << what;
                failures += !expected.empty();
                continue;
            }
            std::set<std::string> decided = decidedTrue(*p, ap.facts);
            RunResult got = runGenerator(*p, optionsOf(settings()[0]));
            for (std::set<std::string>& m : got.models)
                m.insert(decided.begin(), decided.end());
            if (!sameModels(got.models, expected, what)) {
                ++failures;
                break;
            }
        }
    }
}

TEST(AggregateSearch, AssignedVariablesReadLaterHaveTheirAnswerSetsUnderEveryOrder) {
    differentialAssignments(fromEnvironment("VELMOR_ASSIGNMENT_SEED", 1),
                            fromEnvironment("VELMOR_ASSIGNMENT_PROGRAMS", 100));
}

// (Every program interns atoms of its own, and every run walks all atoms
// interned: the number of programs is what keeps the time down.)
TEST(AggregateSearch, EverySettingFindsTheAnswerSets) { differential(false, 120); }
TEST(AggregateSearch, EverySettingFindsTheOptimalAnswerSets) { differential(true, 60); }

}  // namespace
