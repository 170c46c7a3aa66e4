// Answer sets of random programs with aggregates and variables, found
// under every third setting of the choice heuristics, against a brute-force
// enumeration.
//
// A program's e(A,B,V) atoms are facts or chosen against
// ne(A,B,V), g(A) facts bind a global variable, and the aggregate sets
// read e with local variables, a global one, a second aggregated term or a
// second literal.  They are read, rewritten and grounded as a run does, so
// that the grounder folds the elements it finds true into the bounds, and
// the set of an aggregate holds each tuple of its aggregated terms once
// however many atoms stand behind it.
#include <gtest/gtest.h>

#include "aggregate_search.h"

// (the header's namespace brings in velmor's own)
using namespace aggregate_search;

namespace {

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
    const char* set;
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
std::optional<std::vector<int> > tupleOf(unsigned k, const Edge& e, int G, const std::set<int>& g) {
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
int64_t valueOver(unsigned kind, const std::set<std::vector<int> >& tuples) {
    int64_t v = kind == AGGR_TIMES ? 1
                : kind == AGGR_MAX ? INT_MIN
                : kind == AGGR_MIN ? INT_MAX
                                   : 0;
    for (const std::vector<int>& t : tuples) {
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
std::string setText(unsigned k, const VarProgram& vp) {
    std::string out;
    for (const char* c = shapes[k].set; *c; ++c)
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
        for (const Edge& f : edges)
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
        const Shape& sh = shapes[o.shape];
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
std::set<std::set<std::string> > bruteForce(const VarProgram& vp) {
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
        for (const Occurrence& o : vp.occurrences) {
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
        for (const auto& [i, negative] : vp.atomConstraints)
            ok = ok && truth[i] == negative;
        if (!ok)
            continue;
        for (const auto& [i, w] : vp.atomWeak)
            if (truth[i] != w.body[0].negative)
                cost[2 - w.level] += w.weight;
        keepCheapest(out, best, cost, std::move(m));
    }
    return out;
}

std::unique_ptr<TextProgram> ground(const VarProgram& vp) {
    return groundText(vp.text, vp.facts, GrounderSettings());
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
        for (const Setting& s : all) {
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

// The programs (500 from seed 1, or as the environment says) run in
// consecutive parts, each a test of its own and so, under ctest, a process
// of its own: as every run walks all atoms interned, one process over all
// the programs would take time quadratic in their number (in ten parts the
// sanitizer build takes 16 processor seconds over them instead of 71).
constexpr unsigned kParts = 10;

void part(bool withWeak, unsigned k) {
    const unsigned first = fromEnvironment("VELMOR_AGGREGATE_SEED", 1),
                   programs = fromEnvironment("VELMOR_AGGREGATE_PROGRAMS", 500),
                   size = (programs + kParts - 1) / kParts, begin = std::min(programs, k * size),
                   end = std::min(programs, begin + size);
    differentialWithVariables(withWeak, first + begin, end - begin);
}

class ProgramsWithVariables : public testing::TestWithParam<unsigned> {};

TEST_P(ProgramsWithVariables, HaveTheAnswerSetsOfTheirTuples) { part(false, GetParam()); }
TEST_P(ProgramsWithVariables, HaveTheirOptimalAnswerSets) { part(true, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Parts, ProgramsWithVariables, testing::Range(0u, kParts));

}  // namespace
