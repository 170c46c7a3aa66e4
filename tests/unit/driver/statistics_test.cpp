// The size figures of the statistics: what the tallies count.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/core.h"
#include "driver/stats.h"

using namespace velmor::driver;
using namespace velmor;

namespace {

// Three constants of the program plus the identifier of the default
// object; one EDB predicate of arity 2 after the built-ins. The predicate
// names are this file's own: unit_driver runs every test in one process.
class TallyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerBuiltins();
        TERM("#defaultobject");
        for (const char* c : {"a", "b", "c"})
            TERM{c};
        edb = ATOM::Predicates.add("tp", 2, PREDICATE_NAMES::PRED_EDB).first;
    }
    static ATOM Atom(unsigned pred, std::vector<TERM> args) { return ATOM::fromIndex(pred, &args); }
    unsigned edb = 0;
};

TEST_F(TallyFixture, HerbrandBaseSkipsBuiltinsAndCountsEveryConstant) {
    // Other tests of this process may have interned constants and EDB
    // predicates of their own, so the figures are taken relative to the
    // tables as they stand: at least the fixture's four constants, and a
    // new EDB predicate of arity 3 adds c^3 atoms over all of them.
    const Tally c = TERM::Constants.size();
    ASSERT_GE(c, 4u);
    const Tally before = tallyGroundAtoms(PREDICATE_NAMES::PRED_EDB, c);
    static int fresh = 0;  // a new name each time the test runs in this process
    ATOM::Predicates.add(("tally_r" + std::to_string(fresh++)).c_str(), 3,
                         PREDICATE_NAMES::PRED_EDB);
    EXPECT_EQ(tallyGroundAtoms(PREDICATE_NAMES::PRED_EDB, c) - before, c * c * c);
    // The comparison built-ins have arity 2 too, but are not counted.
    EXPECT_EQ(tallyGroundAtoms(PREDICATE_NAMES::PRED_BUILTIN, c), 0u);
}

TEST_F(TallyFixture, RulesCountDistinctVariables) {
    const unsigned q = ATOM::Predicates.add("tq", 2, PREDICATE_NAMES::PRED_IDB).first;
    const TERM X = TERM::variable(0), Y = TERM::variable(1);
    std::vector<TRULE<ATOM, TLITERAL<ATOM> > > rules;
    TDISJUNCTION<ATOM> head{Atom(q, {X, Y})};
    TCONJUNCTION<TLITERAL<ATOM> > body;
    body.add(TLITERAL<ATOM>(Atom(edb, {X, Y})));
    body.add(TLITERAL<ATOM>(Atom(edb, {Y, X})));
    rules.emplace_back(&head, &body);  // two distinct variables: 4^2
    TDISJUNCTION<ATOM> groundHead{Atom(q, {TERM("a"), TERM("b")})};
    rules.emplace_back(&groundHead, nullptr);  // ground: 1
    EXPECT_EQ(tallyGroundRules(rules, 4), 17u);

    std::vector<TCONSTRAINT<TLITERAL<ATOM> > > constraints;
    constraints.emplace_back(body);
    EXPECT_EQ(tallyGroundConstraints(constraints, 4), 16u);
}

TEST_F(TallyFixture, LargeFiguresDoNotWrap) {
    // 1000 constants and a rule over four variables: 10^12, beyond 32 bits.
    const unsigned q = ATOM::Predicates.add("tq4", 4, PREDICATE_NAMES::PRED_IDB).first;
    std::vector<TERM> vars;
    for (unsigned v = 0; v < 4; ++v)
        vars.push_back(TERM::variable(v));
    std::vector<TRULE<ATOM, TLITERAL<ATOM> > > rules;
    TDISJUNCTION<ATOM> head{Atom(q, vars)};
    rules.emplace_back(&head, nullptr);
    EXPECT_EQ(tallyGroundRules(rules, 1000), 1000000000000ull);
}

}  // namespace
