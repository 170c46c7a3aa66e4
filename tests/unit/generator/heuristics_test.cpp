// Comparison of lookahead counters: single indexes, combination kinds and
// the validation of heuristic sequences.
#include <gtest/gtest.h>

#include <random>

#include "generator/heuristics.h"
#include "../../support/run_stop.h"

using namespace velmor::generator;
using namespace velmor;

namespace {

// Pins down how GreaterEqualHeuristic orders two counter records, where a positive result means
// the first one is better. Hand-made records fix the value of single indexes and combination
// kinds. Seeded random records then check that two routes to the same order agree: comparing
// combined costs directly or on the records CombineHeuristics builds, and comparing LinearKeys or
// walking the whole sequence. The last tests feed invalid indexes, which the validation reports on
// stderr and which end the process when a comparison meets them.
HeuristicCounters withT0(int eliminated, int introduced) {
    HeuristicCounters c(0);
    c.mbtEliminated = eliminated;
    c.mbtIntroduced = introduced;
    return c;
}

TEST(Heuristics, SingleIndexes) {
    // Both vectors can stay empty because compareByIndex gets its index as an argument and walks
    // no sequence.
    std::vector<unsigned> seq, comb;
    GreaterEqualHeuristic h(seq, comb);
    HeuristicCounters x = withT0(3, 0), y = withT0(1, 0);
    EXPECT_EQ(h.compareByIndex(0, x, y), 2);
    // Adding 1000 to an index reverses its result: index 0 gives 3 - 1 = 2 for this pair, so 1000
    // gives -2.
    EXPECT_EQ(h.compareByIndex(1000, x, y), -2);
    HeuristicCounters two = withT0(2, 0), one = withT0(1, 0), none = withT0(0, 0);
    // Two against one ties while one against none wins, so index 13 must not be read as a plain
    // difference of counts.
    EXPECT_EQ(h.compareByIndex(13, two, one), 0);
    EXPECT_EQ(h.compareByIndex(13, one, none), 1);
    EXPECT_EQ(h.compareByIndex(1, one, none), 0) << "exactly one has no -mbt";
    // Index 12 answers 1 even for a record against itself. Swapping the arguments cannot flip that
    // sign, which sets it apart from the difference-like indexes.
    EXPECT_EQ(h.compareByIndex(12, one, one), 1);
    // index 7 without cost vectors, and with them (lower cost is better)
    EXPECT_EQ(h.compareByIndex(7, x, y), 0);
    // The constructor argument is the number of cost levels, and position i of a cost vector
    // belongs to level i + 1. Below, cheap has 5 on level 1 and 0 on level 2, dear has 0 and 1.
    // Level 2 is decided first, so cheap wins although its 5 is the largest number.
    HeuristicCounters cheap(2), dear(2);
    cheap.heurCost = {5, 0};
    dear.heurCost = {0, 1};
    EXPECT_EQ(h.compareByIndex(7, cheap, dear), 1) << "level 2 dominates level 1";
    // Index 8 runs the other way from index 7: the record with the higher elimWCCost is the better
    // one.
    dear.elimWCCost = {0, 1};
    EXPECT_EQ(h.compareByIndex(8, dear, cheap), 1);
    // costs past 32 bits still tell two candidates apart
    HeuristicCounters low(1), high(1);
    // The two costs differ by 1 just above 2^32. Trying both orders makes sure the answer is a
    // real 1 and -1, not a tie in one direction.
    low.heurCost = {uint64_t(1) << 32};
    high.heurCost = {(uint64_t(1) << 32) + 1};
    EXPECT_EQ(h.compareByIndex(7, low, high), 1);
    EXPECT_EQ(h.compareByIndex(7, high, low), -1);
}

TEST(Heuristics, EqualRecordsAreAtLeastAsGoodBothWays) {
    // comb holds one combination kind for each position of seq, here nine zeros for nine indexes.
    std::vector<unsigned> seq = {0, 2, 4, 15, 7, 8, 9, 10, 11}, comb(9, 0);
    GreaterEqualHeuristic h(seq, comb);
    HeuristicCounters a = withT0(1, 2), b = withT0(1, 2);
    // With every index tied, the operator must still answer true in both directions, since it
    // means "at least as good". A strict comparison would answer false twice.
    EXPECT_TRUE(h(a, b));
    EXPECT_TRUE(h(b, a));
}

TEST(Heuristics, CombinationKindsOnIntegers) {
    // Kind 2 has three rows because its result depends on the signs of the inputs: 2 and 3 give
    // 6149 = 6 * 1024 + 5, -1 and 3 give 3074 = 3 * 1024 + 2, but -2 and -3 give just their sum,
    // -5.
    struct Case {
        unsigned kind;
        int a, b, expected;
    } cases[] = {{0, 2, 3, 5},    {1, 2, 3, 6},  {2, 2, 3, 6149}, {2, -1, 3, 3074},
                 {2, -2, -3, -5}, {3, 2, 3, 12}, {4, 2, 3, 7},    {5, 2, 3, 2},
                 {6, 2, 3, 3},    {7, 2, 3, 12}, {8, 2, 3, 17},   {9, 2, 3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GreaterEqualHeuristic::CombineHeuristics(c.kind, c.a, c.b), c.expected)
            << "kind " << c.kind;
}

TEST(Heuristics, ComplementsWithKindZeroAddTheRecords) {
    std::vector<unsigned> seq = {0}, comb = {0};
    GreaterEqualHeuristic h(seq, comb);
    HeuristicItem x, y;
    x.counters = withT0(1, 0);
    x.complement = withT0(2, 0);
    x.hasComplement = true;
    y.counters = withT0(0, 0);
    y.complement = withT0(1, 1);
    y.hasComplement = true;
    // x adds up to 3 eliminated and 0 introduced, y to 1 and 1. Comparing the items with kind 0,
    // the second argument, must give the same number as comparing those two sums.
    for (unsigned k : {0u, 6u, 9u, 15u, 21u})
        EXPECT_EQ(h.compareByIndex(k, 0, x, y),
                  h.compareByIndex(k, x.counters + x.complement, y.counters + y.complement))
            << "index " << k;
}

// The cost indexes compare the combined records without building them: the
// result must equal the comparison of the records CombineHeuristics builds,
// for every kind and for cost vectors present, absent or of other sizes.
TEST(Heuristics, CombinedCostComparisonsMatchTheBuiltRecords) {
    std::vector<unsigned> seq = {0, 2, 4, 15, 7, 8, 9, 10, 11}, comb(9, 0);
    GreaterEqualHeuristic h(seq, comb);
    std::mt19937 rng(99);
    auto record = [&]() {
        // Two levels are listed three times out of five, so vectors of equal size meet often while
        // empty and three-level ones still turn up against them.
        static const unsigned shapes[] = {0, 2, 2, 2, 3};
        HeuristicCounters c(shapes[rng() % 5]);
        c.mbtEliminated = int(rng() % 3);
        c.mbtIntroduced = int(rng() % 3);
        c.pvcEliminated = int(rng() % 2);
        // small costs, costs past 32 bits, and costs at the top of the
        // 64-bit range, where the combined arithmetic wraps
        auto weight = [&]() -> uint64_t {
            // Unsigned sums wrap modulo 2^64, so UINT64_MAX combined by addition with 2 gives 1.
            // Both routes must agree on such values too. Half of the draws are 0 to 2, which keeps
            // ties frequent.
            switch (rng() % 4) {
                case 0:
                    return UINT64_MAX - rng() % 16;
                case 1:
                    return (uint64_t(1) << 32) + rng() % 3;
                default:
                    return rng() % 3;
            }
        };
        for (uint64_t& w : c.heurCost)
            w = weight();
        for (uint64_t& w : c.elimWCCost)
            w = rng() % 3;
        return c;
    };
    for (int round = 0; round < 3000; ++round) {
        HeuristicItem x, y;
        x.counters = record();
        x.complement = record();
        y.counters = record();
        y.complement = record();
        x.hasComplement = y.hasComplement = true;
        // 7 and 8 are the cost indexes, 1007 and 1008 the same with the sign reversed. That makes
        // 3000 * 10 * 4 comparisons, and ASSERT_EQ leaves the test at the first mismatch.
        for (unsigned kind = 0; kind <= 9; ++kind)
            for (unsigned k : {7u, 8u, 1007u, 1008u})
                ASSERT_EQ(
                    h.compareByIndex(k, kind, x, y),
                    h.compareByIndex(k, h.CombineHeuristics(kind, x), h.CombineHeuristics(kind, y)))
                    << "round " << round << " kind " << kind << " index " << k;
    }
}

// Keys made once per record compare as the walk of the sequence does, for
// every linear index (negated too), plain and with complements combined by
// the kinds that keep the forms linear; other sequences have no keys.
TEST(Heuristics, LinearKeysCompareAsTheSequence) {
    struct Case {
        std::vector<unsigned> sequence;
        unsigned kind;
    } cases[] = {
        {{0, 2, 4, 15, 7, 8, 9, 10, 11}, 0},
        {{0, 2, 4, 15, 7, 8, 9, 10, 11}, 4},
        {{14, 29, 30, 31, 33, 34, 16}, 0},
        {{1014, 1029, 1033, 2, 1034}, 4},
        {{6, 1009, 21, 10, 1011, 15, 1000, 1016, 4}, 0},
        {{31, 1030, 6, 1021, 1008, 1007, 14}, 4},
    };
    std::mt19937 rng(17);
    // Records are built with zero cost levels, so the cost indexes 7 and 8 in the sequences above
    // have nothing to compare and cannot upset the linear order.
    auto record = [&]() {
        HeuristicCounters c(0);
        int* fields[] = {&c.mbtEliminated,      &c.mbt2Eliminated, &c.mbt3Eliminated,
                         &c.mbtIntroduced,      &c.mbt2Introduced, &c.mbt3Introduced,
                         &c.clausesSatisfied,   &c.pvcEliminated,  &c.pvcIntroduced,
                         &c.undefinedEliminated};
        // Values from 0 to 3 make many indexes tie, so the later positions of a sequence get to
        // decide as well.
        for (int* f : fields)
            *f = int(rng() % 4);
        return c;
    };
    for (const Case& c : cases) {
        std::vector<unsigned> kinds(c.sequence.size(), c.kind);
        GreaterEqualHeuristic h(c.sequence, kinds);
        for (bool combined : {false, true}) {
            // The last argument tells whether costs take part. False matches the records above;
            // with true, a sequence holding 7 has no keys, as the table further down checks.
            LinearKeys keys(c.sequence, kinds, combined, false);
            ASSERT_TRUE(keys.usable());
            ASSERT_EQ(keys.length(), c.sequence.size());
            for (int round = 0; round < 2000; ++round) {
                HeuristicItem x, y;
                x.counters = record();
                x.complement = record();
                y.counters = record();
                y.complement = record();
                // The complements are filled in either way but count only in the combined pass;
                // the plain pass compares the counters alone.
                x.hasComplement = y.hasComplement = combined;
                int kx[kLinearKeyLength], ky[kLinearKeyLength];
                keys.key(x, kx);
                keys.key(y, ky);
                int expected =
                    combined ? h.compareSequence(x, y) : h.compareSequence(x.counters, y.counters);
                int got = keys.compare(kx, ky);
                // Only the sign has to agree, since a key comparison need not return the same
                // magnitude as the walk: 5 and 1 both become 1.
                ASSERT_EQ((got > 0) - (got < 0), (expected > 0) - (expected < 0))
                    << "kind " << c.kind << " combined " << combined << " round " << round;
            }
        }
    }
    struct Unusable {
        std::vector<unsigned> sequence;
        unsigned kind;
        bool combined, costs;
    } unusable[] = {
        {{0, 1}, 0, false, false},                        // 1 compares only some pairs
        {{12}, 0, false, false},                          // a sequence of its own
        {{13}, 0, true, false},                           // not a linear form
        {{0, 7}, 0, false, true},                         // costs
        {{0, 2}, 1, true, false},                         // a product of the two records
        {{0, 2}, 5, true, false},                         // one record picked by the sequence
        {std::vector<unsigned>(17, 0), 0, false, false},  // longer than a key
    };
    for (const Unusable& u : unusable) {
        std::vector<unsigned> kinds(u.sequence.size(), u.kind);
        EXPECT_FALSE(LinearKeys(u.sequence, kinds, u.combined, u.costs).usable())
            << u.sequence.size() << " " << u.kind;
    }
}

TEST(Heuristics, SequencesAreValidatedWhenRead) {
    EXPECT_TRUE(validateHeuristicSequence({0, 2, 4, 15, 7, 8, 9, 10, 11, 1034, 21}));
    for (unsigned bad : {17u, 20u, 22u, 28u, 32u, 35u, 999u, 1017u}) {
        testing::internal::CaptureStderr();
        // The valid 0 in front forces the validation to look past the first position.
        EXPECT_FALSE(validateHeuristicSequence({0, bad})) << bad;
        std::string err = testing::internal::GetCapturedStderr();
        // The message shows the index with the reversal offset taken off: 1017 is reported as 17,
        // while 999 is below 1000 and shown unchanged.
        unsigned shown = bad >= 1000 ? bad - 1000 : bad;
        EXPECT_EQ(err, std::to_string(shown) + ": Invalid heuristic comparison index.\n");
    }
}

TEST(HeuristicsDeathTest, InvalidIndexInAComparisonEndsTheRun) {
    std::vector<unsigned> seq = {17}, comb;
    // Construction with index 17 must succeed; the run ends only when h(a, b) reaches that index.
    // The death test runs the call in a child process, so the test program itself goes on.
    GreaterEqualHeuristic h(seq, comb);
    HeuristicCounters a(0), b(0);
    EXPECT_EXIT(ExitOnStop([&] { h(a, b); }), ::testing::ExitedWithCode(1),
                "17: Invalid heuristic comparison index.");
}

}  // namespace
