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
#include <gtest/gtest.h>

#include "aggregate_search.h"

// (the header's namespace brings in velmor's own)
using namespace aggregate_search;

namespace {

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

GCONJUNCTION conjunction(const std::vector<Lit>& body) {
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
int64_t valueOf(const Aggregate& a, unsigned choice) {
    int64_t v = a.kind == AGGR_TIMES ? 1
                : a.kind == AGGR_MAX ? INT_MIN
                : a.kind == AGGR_MIN ? INT_MAX
                                     : 0;
    for (const auto& [value, i] : a.elements) {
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
                             [](const auto& l, const auto& r) { return l.first < r.first; });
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
        for (const auto& [value, i] : a.elements)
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

// The answer sets by brute force: the sorted names of their true atoms;
// with weak constraints only those of least cost, the higher level first.
std::set<std::set<std::string> > bruteForce(const RandomProgram& rp) {
    std::set<std::set<std::string> > out;
    std::vector<uint64_t> best;
    for (unsigned c = 0; c < (1u << rp.n); ++c) {
        std::vector<bool> truth(rp.p->names.size(), false);
        for (unsigned i = 0; i < rp.n; ++i)
            truth[(c >> i & 1) ? rp.x[i] : rp.y[i]] = true;
        for (const Aggregate& a : rp.aggregates) {
            int64_t v = valueOf(a, c);
            truth[a.atom] = a.lower <= v && v <= a.upper;
        }
        for (const auto& [head, body] : rp.rules)
            if (holds(truth, {body}))
                truth[head] = true;
        bool ok = true;
        for (const auto& body : rp.constraints)
            ok = ok && !holds(truth, body);
        if (!ok)
            continue;
        std::vector<uint64_t> cost(3, 0);  // by level, highest first
        for (const Weak& w : rp.weak)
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

void differential(bool withWeak, unsigned seeds) {
    std::vector<Setting> const all = settings();
    unsigned failures = 0;
    for (unsigned seed = 1; seed <= seeds && failures < 5; ++seed) {
        RandomProgram rp(seed, withWeak);
        std::set<std::set<std::string> > expected = bruteForce(rp);
        for (const Setting& s : all) {
            RunResult got = runGenerator(*rp.p, optionsOf(s));
            if (!sameModels(got.models, expected, s.name + " on " + rp.text)) {
                ++failures;
                break;
            }
        }
    }
}

// --- programs with variables -------------------------------------------------

// (Every program interns atoms of its own, and every run walks all atoms
// interned: the number of programs is what keeps the time down.)
TEST(AggregateSearch, EverySettingFindsTheAnswerSets) { differential(false, 120); }
TEST(AggregateSearch, EverySettingFindsTheOptimalAnswerSets) { differential(true, 60); }

}  // namespace
