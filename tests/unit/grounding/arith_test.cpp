// Enumeration of arithmetic built-ins and their size estimates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grounding/arith.h"

using namespace velmor::grounding;
using namespace velmor;

namespace {

using arith::ArithEnumerator;
using arith::Position;

// The value is not limited to the range a test enumerates over: Bound(7) with maxInt 3 still
// yields the solution 7.
Position Bound(int64_t v) {
    Position p;
    p.bound = true;
    p.value = v;
    return p;
}
// Positions given the same n are one variable and must take equal values, so X + X = 4 with Var(0)
// twice yields 2,2,4 but not 1,3,4.
Position Var(int n) {
    Position p;
    p.var = n;
    return p;
}

// Every solution, as "a,b,c" per solution, separated by blanks.
std::string Solutions(int pred, std::vector<Position> args, int64_t maxInt) {
    ArithEnumerator e;
    e.start(pred, int(args.size()), args.data(), maxInt);
    std::string out;
    // Ends the loop if next() keeps returning true, so a runaway enumeration shows up as a wrong
    // string instead of a hang.
    int guard = 0;
    while (e.next() && ++guard < 10000) {
        if (!out.empty())
            out += " ";
        // Bound positions are printed along with the variables, so X + 2 = Z gives "0,2,2" for X =
        // 0.
        for (size_t i = 0; i < args.size(); ++i) {
            if (i)
                out += ",";
            out += std::to_string(e.value(int(i)));
        }
    }
    return out;
}

// The expected string fixes the order of the solutions as well as their set; an empty one means
// that there are none.
struct EnumCase {
    const char* what;
    int pred;
    std::vector<Position> args;
    int64_t maxInt;
    const char* expected;
};

TEST(ArithEnumeration, SolutionsInOrder) {
    // The range limits what variables may take, not what a bound position holds. In X + Y = 5 with
    // range 3, X = 0 and X = 1 drop out because Y would be 5 or 4. With all three of X + Y = Z
    // open, Y moves slowest: range 2 gives three X for Y = 0, two for Y = 1 and one for Y = 2.
    const EnumCase cases[] = {
        {"#int(X)", arith::INT, {Var(0)}, 3, "0 1 2 3"},
        {"#int(7) beyond the range", arith::INT, {Bound(7)}, 3, "7"},
        {"X + Y = 3", arith::PLUS, {Var(0), Var(1), Bound(3)}, 3, "0,3,3 1,2,3 2,1,3 3,0,3"},
        {"X + Y = 5 with range 3 keeps (2,3) and (3,2)",
         arith::PLUS,
         {Var(0), Var(1), Bound(5)},
         3,
         "2,3,5 3,2,5"},
        {"X + 2 = Z", arith::PLUS, {Var(0), Bound(2), Var(2)}, 3, "0,2,2 1,2,3"},
        {"X + Y = Z, first fastest",
         arith::PLUS,
         {Var(0), Var(1), Var(2)},
         2,
         "0,0,0 1,0,1 2,0,2 0,1,1 1,1,2 0,2,2"},
        {"X + X = 4", arith::PLUS, {Var(0), Var(0), Bound(4)}, 4, "2,2,4"},
        {"X * 0 = 0: every X",
         arith::TIMES,
         {Var(0), Bound(0), Bound(0)},
         3,
         "0,0,0 1,0,0 2,0,0 3,0,0"},
        {"0 * Y = 0: every Y", arith::TIMES, {Bound(0), Var(1), Bound(0)}, 2, "0,0,0 0,1,0 0,2,0"},
        {"X * Y = 0 includes (0,y)",
         arith::TIMES,
         {Var(0), Var(1), Bound(0)},
         2,
         "0,0,0 0,1,0 0,2,0 1,0,0 2,0,0"},
        {"X * 2 = 7", arith::TIMES, {Var(0), Bound(2), Bound(7)}, 9, ""},
        {"X * 2 = 6", arith::TIMES, {Var(0), Bound(2), Bound(6)}, 9, "3,2,6"},
        {"X * Y = 4", arith::TIMES, {Var(0), Var(1), Bound(4)}, 4, "1,4,4 2,2,4 4,1,4"},
        {"X * 0 = 3", arith::TIMES, {Var(0), Bound(0), Bound(3)}, 3, ""},
        {"#succ(X, X)", arith::SUCC, {Var(0), Var(0)}, 5, ""},
        {"#succ(X, Y)", arith::SUCC, {Var(0), Var(1)}, 2, "0,1 1,2"},
        {"#succ(X, 0)", arith::SUCC, {Var(0), Bound(0)}, 2, ""},
        {"#succ(2, 3) holds", arith::SUCC, {Bound(2), Bound(3)}, 5, "2,3"},
        {"2 * 3 = 5 fails", arith::TIMES, {Bound(2), Bound(3), Bound(5)}, 9, ""},
    };
    for (const EnumCase& c : cases) {
        EXPECT_EQ(Solutions(c.pred, c.args, c.maxInt), c.expected) << c.what;
    }
}

TEST(ArithEnumeration, ProductWithLargeFactorsStaysInRange) {
    // X * 65536 = Z over the full range: every Z fits, none wraps around
    ArithEnumerator e;
    Position args[3] = {Var(0), Bound(65536), Var(2)};
    // The last factor that fits is 32767, with product 2147418112; 32768 would give 2147483648,
    // one above the limit and too large for a signed 32-bit integer.
    e.start(arith::TIMES, 3, args, 2147483647);
    int64_t last = -1, count = 0;
    while (e.next()) {
        ASSERT_GE(e.value(2), 0);
        ASSERT_LE(e.value(2), 2147483647);
        // Strict growth rules out repeated solutions, and being fatal it also ends the loop on a
        // repeat, which has no guard counter here.
        ASSERT_GT(e.value(0), last);
        last = e.value(0);
        ++count;
    }
    EXPECT_EQ(count, 32768);  // X = 0 .. 32767
}

// bound counts the bound arguments, last tells whether the bound one is the final position, and
// value matters only in rows where isInt is set.
struct SizeCase {
    const char* what;
    int pred;
    unsigned bound;
    bool last, isInt;
    int64_t value, maxInt;
    uint32_t expected;
};

TEST(BuiltinSize, Table) {
    // T(N) counts the pairs with a sum of at most N, (N+1)(N+2)/2: 66 for N = 10. With 4 bound as
    // a summand, the other runs over 0 to 6, hence 7. M(N) is an estimate: 51 for N = 10, where 48
    // pairs have a product of at most 10.
    const SizeCase cases[] = {
        {"comparison", 2, 0, false, false, 0, 10, 1},
        {"#int unbound", arith::INT, 0, false, false, 0, 10, 11},
        {"#succ unbound", arith::SUCC, 0, false, false, 0, 10, 10},
        {"+ unbound: T(N)", arith::PLUS, 0, false, false, 0, 10, 66},
        {"+ bound variable not last", arith::PLUS, 1, false, false, 0, 10, 11},
        {"+ bound integer not last", arith::PLUS, 1, false, true, 4, 10, 7},
        {"+ bound integer last: T(v)", arith::PLUS, 1, true, true, 3, 10, 10},
        {"* unbound: M(N)", arith::TIMES, 0, false, false, 0, 10, 2 * 10 + 1 + 10 * 3},
        {"* bound integer not last", arith::TIMES, 1, false, true, 3, 10, 4},
        {"* bound factor 0 leaves N+1", arith::TIMES, 1, false, true, 0, 10, 11},
        {"two bound", arith::PLUS, 2, false, false, 0, 10, 1},
        {"large range", arith::PLUS, 0, false, false, 0, 70000, 4294967295u},
        {"range 0: * unbound", arith::TIMES, 0, false, false, 0, 0, 1},
        {"range 0: #succ unbound", arith::SUCC, 0, false, false, 0, 0, 0},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(arith::builtinSize(c.pred, c.bound, c.last, c.isInt, c.value, c.maxInt),
                  c.expected)
            << c.what;
}

}  // namespace
