// The bounded candidate cache of a choice point: offered entries in walk
// order, it keeps the best `cacheSize` of them, best first, an entry tied
// with earlier ones going before them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "generator/search.h"
#include "ground_program.h"

using namespace velmor::generator;
using namespace velmor;

namespace {

struct Offer {
    unsigned atom;
    HeuristicCounters counters, complement;
};

// Best first: by the comparison sequence, the later offer first on a tie.
std::vector<unsigned> expectedCache(const std::vector<Offer>& offers, size_t size,
                                    const GreaterEqualHeuristic& order, bool withComplement) {
    std::vector<size_t> index(offers.size());
    for (size_t i = 0; i < index.size(); ++i)
        index[i] = i;
    auto rank = [&](size_t x, size_t y) {
        int r;
        if (withComplement) {
            HeuristicItem a, b;
            a.counters = offers[x].counters;
            a.complement = offers[x].complement;
            b.counters = offers[y].counters;
            b.complement = offers[y].complement;
            a.hasComplement = b.hasComplement = true;
            r = order.compareSequence(a, b);
        } else {
            r = order.compareSequence(offers[x].counters, offers[y].counters);
        }
        return r != 0 ? r > 0 : x > y;
    };
    std::sort(index.begin(), index.end(), rank);
    std::vector<unsigned> atoms;
    for (size_t i = 0; i < index.size() && i < size; ++i)
        atoms.push_back(offers[index[i]].atom);
    return atoms;
}

TEST(CandidateCache, KeepsTheBestEntriesTiesToTheLater) {
    TextProgram p("a v b.");
    std::mt19937 rng(5);
    struct Case {
        int size;
        bool complement;
        int offers;
    } cases[] = {{1, true, 12}, {3, true, 2}, {5, true, 40}, {5, false, 40}, {8, true, 5}};
    for (const Case& c : cases) {
        GeneratorSettings settings;
        // two indexes, so that a tie on the first is decided by the second
        settings.options.heuristicSequence = {15, 9};
        settings.options.combinationSequence = {0, 0};
        settings.options.considerComplementaryPT = c.complement;
        MODEL_GENERATOR g(p.ground, settings);
        MODEL_GENERATOR::Impl& m = *g.impl;
        for (int round = 0; round < 50; ++round) {
            // few distinct values: many ties
            std::vector<Offer> offers;
            for (int i = 0; i < c.offers; ++i) {
                Offer o{unsigned(i), HeuristicCounters(0), HeuristicCounters(0)};
                o.counters.pvcEliminated = int(rng() % 4);
                o.counters.mbtEliminated = int(rng() % 2);
                o.complement.pvcEliminated = int(rng() % 3);
                offers.push_back(o);
            }
            MODEL_GENERATOR::Impl::HeuristicPT cache(m, c.size);
            for (const Offer& o : offers)
                cache.insertIntoCache(o.atom, false, &o.counters,
                                      c.complement ? &o.complement : nullptr);
            std::vector<unsigned> got;
            while (!cache.empty()) {
                got.push_back(cache.front().atom);
                EXPECT_EQ(cache.front().hasComplement, c.complement);
                cache.popFront();
            }
            EXPECT_EQ(got, expectedCache(offers, size_t(c.size), m.comparator, c.complement))
                << "size " << c.size << " complement " << c.complement << " round " << round;
        }
    }
}

}  // namespace
