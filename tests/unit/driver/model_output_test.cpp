// Visibility of predicates in printed models, and the saturating tallies of
// the statistics.
#include <gtest/gtest.h>

#include "driver/print_filter.h"
#include "driver/stats.h"

using namespace velmor::driver;
using namespace velmor;

namespace {

// Both filters are empty here, so the name alone decides. Position matters for an underscore: "_p"
// is hidden, but "a_b" and "magic_p" are shown.
TEST(NameVisibility, AuxiliaryNamesAreAlwaysHidden) {
    const std::set<std::string> none;
    for (const char* hidden : {"\"_p", "@o", "^x", "_p", "#query", "aux#1", "#count"})
        EXPECT_FALSE(NameIsVisible(hidden, none, none)) << hidden;
    for (const char* shown : {"p", "-p", "aux___query", "magic_p", "\"p", "a_b"})
        EXPECT_TRUE(NameIsVisible(shown, none, none)) << shown;
    // A filter never shows what is hidden.
    EXPECT_FALSE(NameIsVisible("_p", {"_p"}, {"_p"}));
}

TEST(NameVisibility, FilterAndPositiveFilter) {
    struct Case {
        std::set<std::string> filter, positive;
        const char* name;
        bool shown;
    } cases[] = {
        {{"p"}, {}, "p", true},      {{"p"}, {}, "-p", true},  {{"p"}, {}, "q", false},
        {{}, {"p"}, "p", true},      {{}, {"p"}, "-p", false}, {{"p"}, {"q"}, "q", true},
        {{"p"}, {"q"}, "-q", false}, {{""}, {}, "p", false},
    };
    // An entry in the first set admits both "p" and "-p", while an entry in the second admits the
    // positive name only: with {"p"} and {"q"}, "q" is shown but "-q" is not.
    for (const Case& c : cases)
        EXPECT_EQ(NameIsVisible(c.name, c.filter, c.positive), c.shown) << c.name;
}

TEST(Tallies, PowersSaturateInsteadOfWrapping) {
    EXPECT_EQ(SaturatingPower(4, 0), 1u);
    EXPECT_EQ(SaturatingPower(4, 2), 16u);
    EXPECT_EQ(SaturatingPower(0, 3), 0u);
    // 1000^4 overflows 32 bits but is exact in 64.
    EXPECT_EQ(SaturatingPower(1000, 4), 1000000000000ull);
    // 1000^7 is 10^21, above the 64-bit limit of about 1.8 * 10^19, so the result must stick at
    // the largest Tally.
    EXPECT_EQ(SaturatingPower(1000, 7), std::numeric_limits<Tally>::max());
}

}  // namespace
