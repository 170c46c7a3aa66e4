// Turning the query into constraints and the "#query" rule, and the
// constraints of strongly negated predicates.
#include <gtest/gtest.h>

#include <sstream>

#include "core/core.h"
#include "driver/query.h"

using namespace velmor::driver;
using namespace velmor;

namespace {

class QueryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        registerBuiltins();
        p = ATOM::Predicates.add("p", 1, PREDICATE_NAMES::PRED_IDB).first;
        q = ATOM::Predicates.add("q", 0, PREDICATE_NAMES::PRED_IDB).first;
        program.constraints.clear();
        program.rules.clear();
        program.queryGround = true;
        program.constraintsGround = true;
    }
    void TearDown() override {
        delete program.query;
        program.query = nullptr;
    }
    static ATOM Atom(unsigned pred, std::vector<TERM> args) { return ATOM::fromIndex(pred, &args); }
    // The query "p(a), not q" or "p(X), not q".
    void setQuery(bool ground) {
        program.query = new TCONJUNCTION<TLITERAL<ATOM> >();
        program.query->add(TLITERAL<ATOM>(Atom(p, {ground ? TERM("a") : TERM::variable(0)})));
        program.query->add(TLITERAL<ATOM>(true, Atom(q, {})));
    }
    static std::string text(const TCONSTRAINT<TLITERAL<ATOM> >& c) {
        std::ostringstream out;
        out << c;
        return out.str();
    }
    Program program;
    QueryState query;
    unsigned p = 0, q = 0;
};

TEST_F(QueryFixture, GroundQueryKeepsTheModelsThatDecideIt) {
    struct Case {
        Frontend frontend;
        std::vector<std::string> constraints;
    } cases[] = {
        {Frontend::kNone, {":- not p(a).", ":- q."}},   // plain: every literal must hold
        {Frontend::kBrave, {":- not p(a).", ":- q."}},  // brave: the same
        {Frontend::kCautious, {":- p(a), not q."}},     // cautious: look for a counterexample
    };
    for (const Case& c : cases) {
        SetUp();
        setQuery(true);
        ASSERT_TRUE(HandleQuery(query, program, c.frontend));
        std::vector<std::string> texts;
        for (const auto& constraint : program.constraints)
            texts.push_back(text(constraint));
        EXPECT_EQ(texts, c.constraints) << static_cast<int>(c.frontend);
        EXPECT_TRUE(program.rules.empty());
        EXPECT_TRUE(program.queryGround);
        TearDown();
    }
}

TEST_F(QueryFixture, NonGroundQueryBecomesAnAnswerRule) {
    setQuery(false);
    ASSERT_TRUE(HandleQuery(query, program, Frontend::kBrave));
    EXPECT_FALSE(program.queryGround);
    // The ground literal restricts the answers, not the models: an answer
    // set without it gives no tuple.
    EXPECT_TRUE(program.constraints.empty());
    ASSERT_EQ(program.rules.size(), 1u);
    std::ostringstream rule;
    rule << program.rules[0];
    EXPECT_EQ(rule.str(), "#query(_0) :- p(_0), not q.");
}

TEST_F(QueryFixture, RejectedQueries) {
    setQuery(false);
    // non-ground without brave or cautious
    EXPECT_FALSE(HandleQuery(query, program, Frontend::kNone));
    TearDown();
    // cautious without a query
    EXPECT_FALSE(HandleQuery(query, program, Frontend::kCautious));
    // no query, no reasoning: nothing to do
    EXPECT_TRUE(HandleQuery(query, program, Frontend::kNone));
}

TEST_F(QueryFixture, StrongNegationConstraint) {
    const unsigned negP = ATOM::Predicates.add("-p", 1, PREDICATE_NAMES::PRED_IDB).first;
    ASSERT_TRUE(createConstraint(program, negP));
    ASSERT_EQ(program.constraints.size(), 1u);
    EXPECT_EQ(text(program.constraints[0]), ":- p(_0), -p(_0).");
    EXPECT_FALSE(program.constraintsGround);

    // A name no other test of this process registers with another arity.
    ATOM::Predicates.add("qsn", 0, PREDICATE_NAMES::PRED_IDB);
    const unsigned negQ = ATOM::Predicates.add("-qsn", 2, PREDICATE_NAMES::PRED_IDB).first;
    EXPECT_FALSE(createConstraint(program, negQ));  // qsn has arity 0
    // -r without r: nothing to forbid.
    const unsigned negR = ATOM::Predicates.add("-r", 0, PREDICATE_NAMES::PRED_IDB).first;
    EXPECT_TRUE(createConstraint(program, negR));
    EXPECT_EQ(program.constraints.size(), 1u);
}

}  // namespace
