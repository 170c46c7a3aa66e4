// Costs and timers.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "core/cost.h"
#include "core/timer.h"

using namespace velmor;

namespace {
// Checks the text, order and limits of costs, and the arithmetic and measuring of timers. A cost
// holds one unsigned 64-bit weight per level, counted in thousandths, with level 1 at index 0;
// comparison starts at the highest level. The tests build both types from literal numbers through
// small helpers and compare the printed text, the order or the fields. Only the last test depends
// on real time.
template <class T>
std::string text(const T& v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
// The list runs from level 1 upwards, so cost({2000, 1500}) is 2 at level 1 and 1.500 at level 2.
COST cost(std::initializer_list<CostWeight> w) {
    COST c(static_cast<unsigned>(w.size()), 0);
    unsigned i = 0;
    for (CostWeight x : w)
        c[i++] = x;
    return c;
}
// Writes the fields directly, which allows values that are not normalised, such as the negative
// ones used below.
TIMER timerOf(int sec, int usec) {
    TIMER t;
    t.sec = sec;
    t.usec = usec;
    return t;
}
}  // namespace

// A weight that is a multiple of 1000 is printed without decimals and any other with three digits:
// 2000 gives 2, 1050 gives 1.050 and 999 gives 0.999. Weights above 32 bits print in full.
TEST(Costs, TextForm) {
    struct Case {
        COST c;
        const char* want;
    };
    const Case cases[] = {
        {cost({2000, 1500}), "<[2:1],[1.500:2]>"},
        {cost({1050, 0}), "<[1.050:1],[0:2]>"},
        {cost({999}), "<[0.999:1]>"},
        {COST(0, 0), "<>"},
        {cost({4294967295u}), "<[4294967.295:1]>"},
        {cost({6442449000u, 4294967296u}), "<[6442449:1],[4294967.296:2]>"},
        {cost({kCostLevelLimit}), "<[9223372036854775.807:1]>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.c), c.want);
}

// Level 2 settles the first pair, 0 against 1000, whatever level 1 holds. Level 1 counts only on a
// tie above it, as in {1, 7} < {2, 7}.
TEST(Costs, HigherLevelsDecideFirst) {
    EXPECT_TRUE(cost({5000, 0}) < cost({0, 1000}));
    EXPECT_TRUE(cost({0, 1000}) > cost({5000, 0}));
    EXPECT_TRUE(cost({1, 7}) == cost({1, 7}));
    EXPECT_TRUE(cost({1, 7}) < cost({2, 7}));
    // Unsigned comparison: a large weight is not negative.
    EXPECT_TRUE(cost({1}) < cost({4294967295u}));
    EXPECT_FALSE(cost({0, 0}).isNotZero());
    EXPECT_TRUE(cost({0, 3}).isNotZero());
    COST a = cost({1, 2});
    COST b(a);
    b[0] = 9;
    EXPECT_EQ(a[0], 1u);
}

// Where two level lists of different lengths meet, the missing levels are 0:
// a weight at a level only one of them has outweighs all lower levels, so
// comparing over the shorter list alone would get these wrong.
TEST(Costs, MissingLevelsCountAsZero) {
    struct Case {
        COST a, b;
        int want;
    };
    const Case cases[] = {
        {cost({5000}), cost({0, 1000}), -1}, {cost({0, 1000}), cost({5000}), 1},
        {cost({7}), cost({7, 0}), 0},        {cost({7, 0, 0}), cost({7}), 0},
        {COST(0, 0), cost({0, 0, 1}), -1},   {COST(0, 0), cost({0, 0}), 0},
        {cost({1, 0}), cost({2}), -1},
    };
    for (const Case& c : cases) {
        const int got = c.a.compare(c.b);
        // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1 before comparing.
        EXPECT_EQ((got > 0) - (got < 0), c.want) << text(c.a) << " vs " << text(c.b);
        // The raw form takes pointers and level counts. For an empty cost data() may be null, so
        // the count 0 has to keep it from being read.
        const CostWeight *a = c.a.weights.data(), *b = c.b.weights.data();
        const int raw = compareCostLevels(a, c.a.levels, b, c.b.levels);
        EXPECT_EQ((raw > 0) - (raw < 0), c.want) << text(c.a) << " vs " << text(c.b);
    }
}

TEST(Costs, LevelSumsAre64BitUpToTheLimit) {
    // sums that pass 32 bits neither wrap nor compare as small
    EXPECT_TRUE(cost({4294967295u}) < cost({4294967296u}));
    EXPECT_TRUE(cost({0, 1}) > cost({8589934592u, 0}));
    struct Case {
        CostWeight sum, weight;
        bool fits;
        CostWeight after;
    };
    // A sum may reach the limit exactly: limit - 5 plus 5 fits, plus 6 does not. On failure the
    // sum keeps its old value, so a caller must look at the result and not at the sum.
    const Case cases[] = {
        {4294967295u, 1, true, 4294967296u},
        {kCostLevelLimit - 5, 5, true, kCostLevelLimit},
        {kCostLevelLimit - 5, 6, false, kCostLevelLimit - 5},
        {kCostLevelLimit, 1, false, kCostLevelLimit},
        {0, kCostUnbounded, false, 0},
    };
    for (const Case& c : cases) {
        CostWeight sum = c.sum;
        EXPECT_EQ(addWithinCostLimit(sum, c.weight), c.fits) << c.sum << " + " << c.weight;
        EXPECT_EQ(sum, c.after);
    }
    std::ostringstream err;
    printCostLimitError(err, 3);
    EXPECT_EQ(err.str(),
              "The weights of the weak constraints of level 3 can add up to more than "
              "9223372036854775.807, the largest cost of a level.\n");
}

// Microseconds are padded to six digits, so 5000 prints as .005000. A negative value in either
// field gives the error text.
TEST(Timers, TextForm) {
    EXPECT_EQ(text(timerOf(2, 5000)), "2.005000");
    EXPECT_EQ(text(timerOf(0, 0)), "0.000000");
    EXPECT_EQ(text(timerOf(-1, 0)), "TIMING ERROR.");
    EXPECT_EQ(text(timerOf(0, -3)), "TIMING ERROR.");
}

// 600000 + 400001 = 1000001 microseconds carries one second and leaves 1. 100 - 200 = -100 borrows
// one, giving 2 seconds and 999900. The running flag of the left operand is kept.
TEST(Timers, SumCarriesAndBorrows) {
    TIMER s = timerOf(1, 600000) + timerOf(2, 400001);
    EXPECT_EQ(s.sec, 4);
    EXPECT_EQ(s.usec, 1);
    TIMER b = timerOf(3, 100) + timerOf(0, -200);
    EXPECT_EQ(b.sec, 2);
    EXPECT_EQ(b.usec, 999900);
    TIMER r = timerOf(0, 0);
    r.running = true;
    EXPECT_TRUE((r + timerOf(1, 0)).running);
}

TEST(Timers, MeasureElapsedTime) {
    TIMER t;
    t.start();
    EXPECT_TRUE(t.running);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t.stop();
    EXPECT_FALSE(t.running);
    double first = t.seconds();
    // The lower bound leaves 5 ms below the sleep of 20 ms, and the upper one is wide so that a
    // busy machine does not fail the test.
    EXPECT_GE(first, 0.015);
    EXPECT_LT(first, 5.0);
    t.stop();  // not running: unchanged
    EXPECT_EQ(t.seconds(), first);
    t.start();
    t.stop();
    EXPECT_GE(t.seconds(), first);  // accumulates
}
