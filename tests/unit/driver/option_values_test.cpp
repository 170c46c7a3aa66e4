// Option-value parsers: what they store and which warning they print.
#include "driver/option_values.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace velmor::driver;
using namespace velmor;

namespace {

// The starting value -1 lies outside the accepted range, so finding it afterwards proves that
// nothing was stored.
struct NumberCase {
    const char* argument;
    int expected;  // value of the target afterwards (starts at -1)
    bool warns;
};

// The return value says that the option name matched, not that the number was good: rejected
// values also return true, with a warning and an untouched target. The upper limit is inclusive,
// so 999999999 is stored and 1000000000 is not. A missing number counts as 0 without a warning.
TEST(ReadNumberOption, StoresOnlyWholeValuesInRange) {
    const NumberCase cases[] = {
        {"-N=12", 12, false},
        {"-N=", 0, false},
        {"-N=0", 0, false},
        {"-N=999999999", 999999999, false},
        {"-N=1000000000", -1, true},
        {"-N=-1", -1, true},
        {"-N=3x", -1, true},
        {"-N= 3", -1, true},
        {"-N=99999999999999999999", -1, true},
    };
    for (const NumberCase& c : cases) {
        int target = -1;
        std::ostringstream warnings;
        EXPECT_TRUE(readNumberOption("-N=", c.argument, target, 0, 999999999, warnings))
            << c.argument;
        EXPECT_EQ(target, c.expected) << c.argument;
        EXPECT_EQ(!warnings.str().empty(), c.warns) << c.argument;
    }
}

TEST(ReadNumberOption, WarningTextAndNonMatchingName) {
    int target = 7;
    std::ostringstream warnings;
    // A different option name must return false and stay silent. The exact comparison below proves
    // the silence, since the stream may hold only the warning of the second call.
    EXPECT_FALSE(readNumberOption("-planlength=", "-N=3", target, 0, 999999999, warnings));
    EXPECT_TRUE(readNumberOption("-planlength=", "-planlength=x", target, 0, 999999999, warnings));
    EXPECT_EQ(target, 7);
    EXPECT_EQ(
        warnings.str(),
        "Argument to -planlength=<n> must be an integer between 0 and 999999999 (inclusive) - ignored.\n");
}

// A text that does not start with a digit gives 0, which includes "-1" because the sign is no
// digit. Values beyond 32 bits stop at the maximum instead of wrapping.
TEST(ReadLeadingUnsigned, DigitsUntilTheFirstOther) {
    EXPECT_EQ(readLeadingUnsigned("3x"), 3u);
    EXPECT_EQ(readLeadingUnsigned(""), 0u);
    EXPECT_EQ(readLeadingUnsigned("-1"), 0u);
    EXPECT_EQ(readLeadingUnsigned("99999999999"), 0xFFFFFFFFu);
}

TEST(ModelCheckMode, OnlyExistingStrategiesAreTaken) {
    for (const char* good : {"0", "1", "5", "9"}) {
        // 42 is not a valid mode, so a value that was accepted but never stored would show up.
        unsigned mode = 42;
        std::ostringstream warnings;
        readModelCheckMode(good, mode, warnings);
        EXPECT_EQ(mode, static_cast<unsigned>(good[0] - '0'));
        EXPECT_TRUE(warnings.str().empty());
    }
    for (const char* bad : {"2", "", "1x", "10", "-1"}) {
        // Starts from a valid mode other than the default-like 0, so a reset to zero on bad input
        // would be noticed.
        unsigned mode = 5;
        std::ostringstream warnings;
        readModelCheckMode(bad, mode, warnings);
        EXPECT_EQ(mode, 5u) << bad;
        EXPECT_EQ(warnings.str(), "Argument to -OMm=<n> must be one of 0, 1, 5 and 9 - ignored.\n")
            << bad;
    }
}

// An empty piece counts only when a comma follows it: "p,,q" yields an empty name between the two,
// while the end of "p," adds nothing. Repeats vanish in the set.
TEST(FilteredPredicates, EmptyPiecesAndRepeats) {
    struct Case {
        const char* text;
        std::set<std::string> expected;
    } cases[] = {
        {"p,q", {"p", "q"}},      {"", {}}, {",", {""}}, {"p,", {"p"}}, {"q,p,q", {"p", "q"}},
        {"p,,q", {"p", "", "q"}},
    };
    for (const Case& c : cases) {
        std::set<std::string> names;
        ParseFilteredPredicates(c.text, names);
        EXPECT_EQ(names, c.expected) << c.text;
    }
}

// Parsing stops at the first unexpected character but keeps the entries read so far, so "2;3"
// gives {2}. "_" stands for an unbounded entry and must be followed by a comma or the end. When
// nothing could be read, a second warning announces the default.
TEST(CostBound, EntriesAndWarnings) {
    const unsigned U = kUnboundedCostEntry;
    struct Case {
        const char* text;
        std::vector<unsigned> expected;
        const char* warning;
    } cases[] = {
        {"3,_,1", {3, U, 1}, ""},
        {"1,", {1}, "Warning: costbound specification terminated by comma.\n"},
        {"_5", {U}, "Warning: costbound specification contains a bad delimiter: '5'\n"},
        {"2;3", {2}, "Warning: costbound specification contains a bad delimiter: ';'\n"},
        {"x,1",
         {},
         "Warning: costbound specification is bad: 'x,1'\n"
         "Warning: Empty costbound specification. Using default costbound.\n"},
        {"", {}, "Warning: Empty costbound specification. Using default costbound.\n"},
    };
    for (const Case& c : cases) {
        std::vector<unsigned> entries;
        std::ostringstream warnings;
        ParseCostBoundSpecification(c.text, 0, entries, warnings);
        EXPECT_EQ(entries, c.expected) << c.text;
        EXPECT_EQ(warnings.str(), c.warning) << c.text;
    }
}

// The offset 11 is the length of "-costbound=", so parsing begins at the number. Entries are
// appended, never replaced, which makes repeated options add further levels.
TEST(CostBound, AccumulatesOverOptionsAndHonoursOffset) {
    std::vector<unsigned> entries;
    std::ostringstream warnings;
    ParseCostBoundSpecification("-costbound=1", 11, entries, warnings);
    ParseCostBoundSpecification("-costbound=2", 11, entries, warnings);
    EXPECT_EQ(entries, (std::vector<unsigned>{1, 2}));
    EXPECT_TRUE(warnings.str().empty());
}

// 4294967 * 1000 still fits in 32 bits, whose limit is 4294967295, but 4294968 * 1000 does not.
// The unbounded entry maps to its own constant instead of being multiplied.
TEST(CostBound, LevelValueInThousandthsBeyond32Bits) {
    EXPECT_EQ(CostBoundLevelValue(0), 0u);
    EXPECT_EQ(CostBoundLevelValue(3), 3000u);
    EXPECT_EQ(CostBoundLevelValue(4294967), 4294967000u);
    EXPECT_EQ(CostBoundLevelValue(4294968), 4294968000u);
    EXPECT_EQ(CostBoundLevelValue(kUnboundedCostEntry), kCostUnbounded);
}

TEST(HeuristicSpecification, EntriesAndWarnings) {
    struct Case {
        const char* text;
        std::vector<unsigned> expected;
        const char* warning;
    } cases[] = {
        {"0,2,4", {0, 2, 4}, ""},
        {"1,", {1}, "Warning: Heuristic specification terminated by comma.\n"},
        {"1;2", {1}, "Warning: Heuristic specification contains a bad delimiter: ';'\n"},
        {"x",
         {},
         "Warning: Heuristic specification is bad: 'x'\n"
         "Warning: Empty heuristic specification. Using default heuristic.\n"},
    };
    for (const Case& c : cases) {
        // A new vector for each row, because the parser appends to what it is given.
        std::vector<unsigned> sequence;
        std::ostringstream warnings;
        ParseHeuristicSpecification(c.text, 0, sequence, warnings);
        EXPECT_EQ(sequence, c.expected) << c.text;
        EXPECT_EQ(warnings.str(), c.warning) << c.text;
    }
    // The second call must keep 1 and 2 and add 3 behind them, so the order of the options is the
    // order of the sequence.
    std::vector<unsigned> sequence;
    std::ostringstream warnings;
    ParseHeuristicSpecification("1,2", 0, sequence, warnings);
    ParseHeuristicSpecification("3", 0, sequence, warnings);
    EXPECT_EQ(sequence, (std::vector<unsigned>{1, 2, 3}));
}

}  // namespace
