// Costs and timers.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "core/cost.h"
#include "core/timer.h"

namespace {
template <class T> std::string text(const T &v) { std::ostringstream s; s << v; return s.str(); }
COST cost(std::initializer_list<uint32_t> w) {
    COST c(static_cast<unsigned>(w.size()), 0);
    unsigned i = 0;
    for (uint32_t x : w)
        c[i++] = x;
    return c;
}
TIMER timerOf(int sec, int usec) { TIMER t; t.sec = sec; t.usec = usec; return t; }
}  // namespace

TEST(Costs, TextForm) {
    struct Case { COST c; const char *want; };
    const Case cases[] = {
        {cost({2000, 1500}), "<[2:1],[1.500:2]>"},
        {cost({1050, 0}), "<[1.050:1],[0:2]>"},
        {cost({999}), "<[0.999:1]>"},
        {COST(0, 0), "<>"},
        {cost({4294967295u}), "<[4294967.295:1]>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(c.c), c.want);
}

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

TEST(Timers, TextForm) {
    EXPECT_EQ(text(timerOf(2, 5000)), "2.005000");
    EXPECT_EQ(text(timerOf(0, 0)), "0.000000");
    EXPECT_EQ(text(timerOf(-1, 0)), "TIMING ERROR.");
    EXPECT_EQ(text(timerOf(0, -3)), "TIMING ERROR.");
}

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
    EXPECT_GE(first, 0.015);
    EXPECT_LT(first, 5.0);
    t.stop();  // not running: unchanged
    EXPECT_EQ(t.seconds(), first);
    t.start();
    t.stop();
    EXPECT_GE(t.seconds(), first);  // accumulates
}
