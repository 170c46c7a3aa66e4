// Propagation through #count, #sum, #min, #max and #times aggregates on random
// programs and random partial assignments.
//
// Each program is walked twice with the same random choices: once with the
// element scans starting from the last element of every set (every decided
// element looked at again), once from the index of the last undefined
// element the sets keep across levels.  Both walks must assign the same
// atoms in the same order and meet the same conflicts.  After every
// consistent step of the second walk the bounds of every #count and #sum
// equal a recount over the element values, no element above a set's kept
// index is undefined, and no false or must-be-true #count or #sum atom
// leaves an element undefined that a recomputation from scratch forces.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <string>

#include "generator/search.h"
#include "ground_program.h"

using namespace velmor::generator;
using namespace velmor;

namespace {

// One aggregate atom of a test program: its kind, guards and elements
// (value, element atom), in set order.
struct Aggregate {
    unsigned atom;
    unsigned kind;
    int lower, upper;
    std::vector<std::pair<int, unsigned> > elements;
};

// Elements x<i> chosen against y<i>; two to four aggregate atoms over random
// elements (some sharing a set and kind, so one function carries several
// atoms), each in a constraint, under negation in one, or the body of a rule.
struct RandomProgram {
    std::unique_ptr<TextProgram> p;
    std::vector<Aggregate> aggregates;

    explicit RandomProgram(unsigned seed) {
        std::mt19937 rng(seed);
        std::string tag = "s" + std::to_string(seed);
        unsigned n = 5 + rng() % 6;
        std::string text;
        for (unsigned i = 0; i < n; ++i)
            text += tag + "x" + std::to_string(i) + " v " + tag + "y" + std::to_string(i) + ". ";
        p = std::make_unique<TextProgram>(text);
        unsigned const kinds[] = {AGGR_COUNT, AGGR_SUM, AGGR_SUM, AGGR_MIN, AGGR_MAX, AGGR_TIMES};
        unsigned count = 2 + rng() % 3;
        for (unsigned j = 0; j < count; ++j) {
            Aggregate a{};
            if (!aggregates.empty() && rng() % 3 == 0) {
                a = aggregates[rng() % aggregates.size()];
            } else {
                a.kind = kinds[rng() % 6];
                std::vector<std::pair<int, unsigned> > elements;
                // #sum values may be negative; #times factors stay small
                int range = a.kind == AGGR_TIMES ? 4 : 8, shift = a.kind == AGGR_SUM ? 2 : 0;
                for (unsigned i = 0; i < n; ++i)
                    if (rng() % 3 != 0)
                        elements.push_back({int(rng() % unsigned(range)) - shift,
                                            p->atom(tag + "x" + std::to_string(i))});
                if (elements.size() < 2)
                    elements.push_back({1, p->atom(tag + "x0")});
                // set order: by value, then by position
                std::stable_sort(elements.begin(), elements.end(),
                                 [](const auto& l, const auto& r) { return l.first < r.first; });
                a.elements = elements;
            }
            // guards that the bounds with every element undefined leave
            // open, as the grounder leaves them
            int64_t lo = 0, hi = 0;
            for (const auto& e : a.elements)
                hi += a.kind == AGGR_COUNT ? 1 : e.first;
            if (a.kind == AGGR_TIMES) {
                lo = 0;
                hi = 1;
                for (const auto& e : a.elements)
                    hi *= std::max(e.first, 1);
            } else if (a.kind == AGGR_MAX) {
                lo = INT_MIN;
                hi = a.elements.back().first;
            } else if (a.kind == AGGR_MIN) {
                lo = a.elements.front().first;
                hi = INT_MAX;
            }
            int span = int(std::min<int64_t>(std::max<int64_t>(hi, 8), 40));
            bool open = false;
            for (int attempt = 0; attempt < 50 && !open; ++attempt) {
                a.lower = int(rng() % unsigned(span + 2)) - 1;
                a.upper = rng() % 4 == 0 ? INT_MAX : a.lower + int(rng() % unsigned(span + 1));
                open = a.upper >= lo && a.lower <= hi && !(a.lower <= lo && hi <= a.upper);
            }
            if (!open)
                continue;
            unsigned g = a.atom =
                p->aggregate(a.kind, a.lower, a.upper, a.elements, tag + "a" + std::to_string(j));
            GCONJUNCTION body;
            switch (rng() % 3) {
                case 0:
                    body.add(GLITERAL(false, GATOM::fromIndex(g)));
                    p->constraints.emplace_back(body);
                    break;
                case 1:
                    body.add(GLITERAL(true, GATOM::fromIndex(g)));
                    p->constraints.emplace_back(body);
                    break;
                default: {
                    body.add(GLITERAL(false, GATOM::fromIndex(g)));
                    TDISJUNCTION<GATOM> head;
                    head.push_back(GATOM::fromIndex(p->atom(tag + "r" + std::to_string(j))));
                    p->rules.emplace_back(&head, &body);
                }
            }
            aggregates.push_back(a);
        }
    }
};

bool counted(uint8_t v) { return v == V_MBT || isTrueV(v); }

struct Step {
    bool consistent;
    std::vector<std::pair<int, TruthValue> > trail;
    bool operator==(const Step& o) const { return consistent == o.consistent && trail == o.trail; }
};

// Checks of a consistent state against the element values.
void expectRecount(MODEL_GENERATOR::Impl& m, const RandomProgram& rp,
                   const std::vector<std::pair<int64_t, int64_t> >& start,
                   const std::string& where) {
    for (size_t j = 0; j < rp.aggregates.size(); ++j) {
        const Aggregate& a = rp.aggregates[j];
        const AggregateAtomInfo& info = m.aggregateInfo[a.atom];
        const AggregateSetCache& s = m.aggregateSets[info.function];
        for (int64_t k = s.topUndefined + 1; k < int64_t(s.atoms.size()); ++k)
            EXPECT_NE(m.value(s.atoms[size_t(k)]), V_UNDEF)
                << where << ": undefined element above the kept index of aggregate " << j;
        if (a.kind != AGGR_SUM && a.kind != AGGR_COUNT)
            continue;
        int64_t lo = start[j].first, hi = start[j].second;
        for (const auto& e : a.elements) {
            int64_t w = a.kind == AGGR_COUNT ? 1 : e.first;
            uint8_t v = m.value(e.second);
            if (counted(v))
                lo += w;
            else if (v == V_FALSE)
                hi -= w;
        }
        EXPECT_EQ(s.lower, lo) << where << ", aggregate " << j;
        EXPECT_EQ(s.upper, hi) << where << ", aggregate " << j;
        int64_t L = info.least, U = info.most;
        uint8_t g = m.value(a.atom);
        if (L > U || hi < L || lo > U) {
            EXPECT_EQ(g, V_FALSE) << where << ": aggregate " << j << " cannot hold";
        } else if (lo >= L && hi <= U) {
            EXPECT_TRUE(isTrueV(g)) << where << ": aggregate " << j << " must hold";
        }
        if (g != V_FALSE && g != V_MBT)
            continue;
        for (const auto& e : a.elements) {
            if (m.value(e.second) != V_UNDEF)
                continue;
            int64_t w = a.kind == AGGR_COUNT ? 1 : e.first;
            bool forced;
            if (g == V_FALSE)
                forced = (hi <= U && lo + w >= L) || (lo >= L && hi - w <= U);
            else
                forced = lo + w > U || hi - w < L;
            EXPECT_FALSE(forced) << where << ": aggregate " << j << " leaves "
                                 << rp.p->names[e.second] << " undefined";
        }
    }
}

// Random walks over levels: an assignment opens a level and is propagated;
// a conflict, or now and then a whim, undoes a random number of levels.
std::vector<Step> walk(RandomProgram& rp, unsigned seed, bool fullScans) {
    TextProgram& p = *rp.p;
    GeneratorSettings settings;
    settings.options.heuristicSequence = {0};
    settings.options.combinationSequence = {0};
    settings.hasAggregates = true;
    settings.aggregateFunctionCount = AGGREGATEATOM::aggregateFunctionsCount;
    MODEL_GENERATOR g(p.ground, settings);
    MODEL_GENERATOR::Impl& m = *g.impl;
    GINTERPRET I{0};
    m.I = &I;
    m.aggregateFullScans = fullScans;
    std::vector<Step> steps;
    bool ok = m.init(I);
    I.logging = true;
    steps.push_back({ok, I.atomTrail});
    // the bounds the propagation reads, and the function's own
    std::vector<std::pair<int64_t, int64_t> > start, own;
    auto setOf = [&](const Aggregate& a) -> const AggregateSetCache& {
        return m.aggregateSets[m.aggregateInfo[a.atom].function];
    };
    for (const Aggregate& a : rp.aggregates) {
        start.push_back({setOf(a).lower, setOf(a).upper});
        own.push_back({setOf(a).function->lower, setOf(a).function->upper});
    }
    std::mt19937 rng(seed);
    uint8_t const choices[] = {V_FALSE, V_MBT, V_TRUE_UNDEF};
    std::string where = "seed " + std::to_string(seed);
    for (int move = 0; ok && move < 120; ++move) {
        std::vector<unsigned> open;
        for (unsigned a = 0; a < p.names.size(); ++a)
            if (!p.names[a].empty() && I.values[a] == UNDEFINED)
                open.push_back(a);
        bool conflict = false;
        if (!open.empty()) {
            unsigned a = open[rng() % open.size()];
            uint8_t v = choices[rng() % 3];
            where += " " + p.names[a] + "=" + std::to_string(v);
            I.pushMarker();
            ++g.level;
            m.assign(a, v);
            conflict = !m.Propagate();
            m.propagationQueue.clear();
            steps.push_back({!conflict, I.atomTrail});
            if (!conflict && !fullScans)
                expectRecount(m, rp, start, where);
        }
        if (g.level > 0 && (conflict || open.empty() || rng() % 4 == 0)) {
            int back = 1 + int(rng() % unsigned(g.level));
            while (back-- > 0) {
                --g.level;
                m.undoLevel(g.level, 0);
            }
            where += " undo to " + std::to_string(g.level);
            steps.push_back({true, I.atomTrail});
            if (!fullScans)
                expectRecount(m, rp, start, where);
        }
    }
    m.counterUndoStack.popAll();
    m.flagUndoStack.popAll();
    m.supportUndoStack.popAll();
    m.aggregateUndoStack.popAll();
    for (size_t j = 0; j < rp.aggregates.size(); ++j) {
        const AggregateSetCache& s = setOf(rp.aggregates[j]);
        EXPECT_EQ(std::make_pair(s.lower, s.upper), start[j])
            << "seed " << seed << ": after the walk";
        EXPECT_EQ(std::make_pair(s.function->lower, s.function->upper), own[j])
            << "seed " << seed << ": function after the walk";
    }
    m.done();
    m.I = nullptr;
    return steps;
}

TEST(AggregatePropagation, KeptIndexForcesWhatAFullScanForces) {
    unsigned forcedSomewhere = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        RandomProgram rp(seed);
        std::vector<Step> full = walk(rp, seed, true);
        std::vector<Step> kept = walk(rp, seed, false);
        ASSERT_EQ(full.size(), kept.size()) << "seed " << seed;
        for (size_t i = 0; i < full.size(); ++i) {
            ASSERT_TRUE(full[i] == kept[i]) << "seed " << seed << ", step " << i;
            if (i > 0 && full[i].trail.size() > full[i - 1].trail.size() + 2)
                ++forcedSomewhere;
        }
    }
    // the walks reach states where propagation derives more than the step
    EXPECT_GT(forcedSomewhere, 100u);
}

}  // namespace
