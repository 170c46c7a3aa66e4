// The diagnosis rewriting: the rules each variant adds, the copies of the
// subset-minimal variants, and the theories each family refuses.
#include <string>

#include "diag_support.h"
#include "frontends/diagnosis/diag_rewrite.h"
#include "../../support/run_stop.h"

using namespace velmor;

namespace {

// Reads a theory, hypotheses and observations, rewrites for the variant and
// returns what was added.
std::string Rewrite(int frontend, int variant, const std::string& theory,
                    const std::string& hypotheses, const std::string& observations) {
    // The reset has to come first, as it empties the program and the predicate table. The theory
    // precedes the hypotheses and observations because reading those makes their predicates
    // rule-defined and moves facts stored so far into the rules.
    ResetDiagnosis(frontend, variant);
    ReadTheory(theory);
    ReadDiagFile(hypotheses, false);
    ReadDiagFile(observations, true, "t.obs");
    EXPECT_EQ(TestStatus().errors, 0);
    // Sizes are taken after reading, so facts that reading turned into rules do not show up as
    // added. ProgramFrom prints rules before constraints, whatever order they were added in.
    const std::size_t rules = TestProgram().rules.size(),
                      constraints = TestProgram().constraints.size(),
                      weak = TestProgram().weakConstraints.size();
    CreateDiagnosis(TestDiagnosis(), TestProgram());
    return ProgramFrom(rules, constraints, weak);
}

// Hypothesis n, numbered from 1 in file order, holds through _sol(n). Variant 0 guesses _sol or
// _notsol for each one. Variant 2 has a single disjunction instead, from which a minimal model
// takes just one hypothesis. Observations become constraints against their opposite: o gives :-
// not o, and not p gives :- p.
TEST(DiagRewrite, AbductiveVariants) {
    EXPECT_EQ(
        Rewrite(3, 0, "o :- a.", "a. b.", "o. not p."),
        "a :- _sol(1).\nb :- _sol(2).\n_sol(1) v _notsol(1).\n_sol(2) v _notsol(2).\n:- not o.\n:- p.\n");
    EXPECT_EQ(Rewrite(3, 2, "o :- a.", "a. b.", "o."),
              "a :- _sol(1).\nb :- _sol(2).\n_sol(1) v _sol(2).\n:- not o.\n");
    EXPECT_EQ(
        Rewrite(3, 3, "o :- a.", "a. [3]\nb. [0]", "o."),
        "a :- _sol(1).\nb :- _sol(2).\n_sol(1) v _notsol(1).\n_sol(2) v _notsol(2).\n:- not o.\n"
        ":~ a. [3:1]\n:~ b. [0:1]\n");
    ASSERT_EQ(TestProgram().weakConstraints.size(), 2u);
    // The weight is stored times 1000, so 3 becomes 3000, although the printed form still shows 3.
    EXPECT_EQ(TestProgram().weakConstraints[0].getWeight(), 3000);
    EXPECT_EQ(TestProgram().weakConstraints[0].getLevel(), 1);
}

// The scaled weight has to fit a signed 32-bit integer: 2147483 * 1000 = 2147483000 is below
// 2147483647, while 2147484, which the reader refuses, would give 2147484000.
TEST(DiagRewrite, LargestWeightFitsTheWeakConstraintArithmetic) {
    Rewrite(3, 3, "o :- a.", "a. [2147483]", "o.");
    ASSERT_EQ(TestProgram().weakConstraints.size(), 1u);
    EXPECT_EQ(TestProgram().weakConstraints[0].getWeight(), 2147483000);
}

// A positive observation is added as a fact here, not as a constraint, hence the leading o. The
// constraint :- ab(c), not _sol(1) rejects models in which the theory derives an ab hypothesis
// that was not guessed.
TEST(DiagRewrite, ReiterVariants) {
    EXPECT_EQ(Rewrite(4, 0, "o :- i, not ab(c).", "ab(c).", "o. not p."),
              "o.\nab(c) :- _sol(1).\n_sol(1) v _notsol(1).\n:- p.\n:- ab(c), not _sol(1).\n");
    EXPECT_EQ(Rewrite(4, 2, "o :- i, not ab(c).", "ab(c). ab(d).", ""),
              "ab(c) :- _sol(1).\nab(d) :- _sol(2).\n_sol(1) v _sol(2).\n:- ab(c), not _sol(1).\n"
              ":- ab(d), not _sol(2).\n");
}

// Copy n is the diagnosis without hypothesis n; its atoms start with = and end with the index n.
// The _isntsol chain starts at 0 and passes n only if copy n fails or hypothesis n was not chosen,
// and the last constraint demands that it reaches 2. For {a, b}, copy 1 loses a and with it o, and
// copy 2 breaks the theory constraint, so the chain completes and the diagnosis stands.
TEST(DiagRewrite, AbductiveMinimalCopiesRulesAndConstraints) {
    // The theory constraint is copied too: without it, copy 2 (the
    // diagnosis without b) would pass as a diagnosis and a b be refused.
    const std::string added = Rewrite(3, 1, "o :- a. :- a, not b.", "a. b.", "o.");
    EXPECT_EQ(added,
              "a :- _sol(1).\nb :- _sol(2).\n_sol(1) v _notsol(1).\n_sol(2) v _notsol(2).\n"
              "=o(_0) :- =a(_0), _hyp(_0).\n"
              "_sol1(_28,_27) :- _sol(_28), _hyp(_27), not _eq(_28,_27).\n"
              "_eq(_29,_29) :- _hyp(_29).\n"
              "_fact(0).\n"
              "_isntsol(_26) :- _fact(_26).\n"
              "_isntsol(_27) :- _isntsol(_28), _succ(_28,_27), _notobs(_27).\n"
              "_isntsol(_27) :- _isntsol(_28), _succ(_28,_27), not _sol(_27).\n"
              "_notobs(_27) :- _hyp(_27), not =o(_27).\n"
              "_notobs(_0) :- =a(_0), _hyp(_0), not =b(_0).\n"
              "_hyp(1).\n_succ(0,1).\n_hyp(2).\n_succ(1,2).\n"
              "=a(_27) :- _sol1(1,_27).\n=b(_27) :- _sol1(2,_27).\n"
              ":- not o.\n:- not _isntsol(2).\n");
}

// The index takes the first number after the rule's variables: X0 to X29 are _0 to _29, so it
// becomes _30. A fixed number such as the _27 of the helper rules would coincide with X27.
TEST(DiagRewrite, CopyIndexIsAboveTheRulesOwnVariables) {
    std::string wide = "o :- w(";
    for (int i = 0; i < 30; ++i)
        wide += (i ? ",X" : "X") + std::to_string(i);
    wide += "), a.";
    const std::string added = Rewrite(3, 1, wide, "a.", "o.");
    EXPECT_NE(added.find("=o(_30) :- =w(_0,"), std::string::npos) << added;
    EXPECT_NE(added.find("_29,_30), =a(_30), _hyp(_30).\n"), std::string::npos) << added;
}

// q depends on hypothesis a, so its copy carries the index inside the aggregate too. X is _0,
// which makes the index _1. In the rule over e only _hyp(_1) binds the index that the head uses.
TEST(DiagRewrite, AggregatesAreCopiedThroughTheirLiteral) {
    const std::string added =
        Rewrite(3, 1, "q(1) :- a. o :- #count{X : q(X)} >= 1. e(1). o :- #count{X : e(X)} >= 1.",
                "a.", "o.");
    EXPECT_NE(added.find("=o(_1) :- 1 <= #count{_0 : =q(_0,_1)} <= 2147483647, _hyp(_1).\n"),
              std::string::npos)
        << added;
    // An aggregate over facts is shared by all copies.
    EXPECT_NE(added.find("=o(_1) :- 1 <= #count{_0 : e(_0)} <= 2147483647, _hyp(_1).\n"),
              std::string::npos)
        << added;
}

TEST(DiagRewrite, ReiterMinimal) {
    const std::string added =
        Rewrite(4, 1, "o :- i, not ab(c). :- i, not ab(d).", "ab(c). ab(d).", "o. not p.");
    EXPECT_NE(added.find("=o(_0) :- =i(_0), _hyp(_0), not =ab(c,_0).\n"), std::string::npos)
        << added;
    EXPECT_NE(added.find("=o(_27) :- _hyp(_27).\n_notobs(_27) :- _hyp(_27), =p(_27).\n"
                         "_notobs(_0) :- =i(_0), _hyp(_0), not =ab(d,_0).\n"
                         "_notobs(_27) :- =ab(c,_27), _hyp(_27), not _sol1(1,_27).\n"),
              std::string::npos)
        << added;
}

// Whether the search must look for smaller diagnoses than a candidate: only
// where copies that drop one hypothesis each may miss one.
struct SubsetCheckCase {
    int frontend;
    const char* theory;
    const char* hypotheses;
    const char* observations;
    bool needed;
};

// Why one-way constraints are enough: let T be a diagnosis inside a larger one, S. Constraints
// that only get harder to meet as hypotheses are added hold in all subsets of S, and those that
// only get easier hold in all supersets of T. So S minus one hypothesis outside T is a diagnosis
// too, and a copy finds it. A mixed one such as :- a, not b breaks this: {} and {a, b} meet it,
// {a} does not.
const SubsetCheckCase kSubsetChecks[] = {
    {3, "o :- a. o :- b, c. p(1) :- b. e(1). o :- p(X), e(X), X > 0.", "a. b. c.", "o.", false},
    // constraints whose literals all move one way as hypotheses are added
    {3, "o :- a. :- a, b. :- not o, not b. -o :- c.", "a. b. c.", "o.", false},
    {3, "o :- a. :- a, not b.", "a. b.", "o.", true},
    {3, "q(1) :- a. o :- #count{X : q(X)} >= 1.", "a.", "o.", true},
    {3, "q(1) :- a. o :- a. :- #count{X : q(X)} >= 2.", "a.", "o.", true},
    {4, "o :- i, not ab(c). :- i, not ab(d). :- ab(c), ab(d). :- o, p.", "ab(c). ab(d).",
     "o. not p.", false},
    {4, "p :- not ab(d). :- ab(c), p.", "ab(c). ab(d).", "not o.", true},
    // an "ab" atom and its strong negation move apart
    {4, "-ab(c) :- i, not ab(d).", "ab(c). ab(d).", "o.", true},
};

TEST(DiagRewrite, SubsetCheckOnlyWhereSingleRemovalsMayMissASmallerDiagnosis) {
    for (const SubsetCheckCase& c : kSubsetChecks) {
        Rewrite(c.frontend, 1, c.theory, c.hypotheses, c.observations);
        EXPECT_EQ(TestDiagnosis().subsetCheck, c.needed) << c.theory;
    }
    // A flag an earlier rewriting left is cleared.
    ResetDiagnosis(3, 0);
    // The steps of Rewrite are written out because its reset would wipe the flag set below. This
    // theory needs the check under variant 1, so the cleared flag is due to variant 0.
    ReadTheory("o :- a. :- a, not b.");
    ReadDiagFile("a. b.", false);
    ReadDiagFile("o.", true, "t.obs");
    TestDiagnosis().subsetCheck = true;
    CreateDiagnosis(TestDiagnosis(), TestProgram());
    EXPECT_FALSE(TestDiagnosis().subsetCheck) << "-FD keeps no flag of an earlier rewriting";
}

struct RefusedCase {
    int frontend, variant;
    const char* theory;
    const char* hypotheses;
    const char* observations;
    const char* message;  // a part of the message without regex specials
};

// A theory may be refused for its input files alone: in the last case it has no negation, and the
// negated observation causes the refusal.
const RefusedCase kRefused[] = {
    {3, 0, "o :- a. o?", "a.", "o.",
     "Cannot perform diagnostic reasoning in the presence of a query"},
    {3, 2, "o :- a.", "", "o.",
     "Cannot perform single error diagnostic reasoning without hypotheses"},
    {4, 2, "o :- a.", "", "o.",
     "Cannot perform single error diagnostic reasoning without hypotheses"},
    {4, 0, "o :- a.", "ab(c). a.", "o.", "for hypotheses with predicate different from .ab"},
    {4, 1, "o v p :- i.", "ab(c).", "o.",
     "Cannot perform Reiter subset minimal diagnostic reasoning on disjunctive"},
    {4, 1, "ab(c) :- i.", "ab(c).", "o.", "may not be used as a head literal"},
    {4, 1, "o :- ab(c).", "ab(c).", "o.", "may not be used in the positive body"},
    {4, 0, "o :- i, not r.", "ab(c).", "o.", "for theories with negative body literals different"},
    {4, 0, "o :- i. :- o, not r.", "ab(c).", "o.",
     "for theories with constraints with negative body literals"},
    {3, 1, "o v p :- a, not b.", "a.", "o.", "for disjunctive theories -- that task is"},
    {3, 1, "o :- a, not b.", "a.", "o.",
     "Minimal diagnostic reasoning not yet implemented for theories with negation"},
    {3, 1, "o :- a.", "a.", "not o.",
     "Minimal diagnostic reasoning not yet implemented for theories with negation"},
};

TEST(DiagRewriteDeathTest, RefusedTheories) {
    gCaptureDiagMessages = false;
    for (const RefusedCase& c : kRefused)
        EXPECT_EXIT(ExitOnStop([&] {
                        Rewrite(c.frontend, c.variant, c.theory, c.hypotheses, c.observations);
                    }),
                    testing::ExitedWithCode(1), c.message)
            << c.theory;
    gCaptureDiagMessages = true;
}

TEST(DiagRewriteDeathTest, CopyWithoutRoomForItsIndexIsRefused) {
    std::string wide = "o :- w60(";
    for (int i = 0; i < 60; ++i)
        wide += (i ? ",X" : "X") + std::to_string(i);
    wide += "), a.";
    gCaptureDiagMessages = false;
    EXPECT_EXIT(ExitOnStop([&] { Rewrite(3, 1, wide, "a.", "o."); }), testing::ExitedWithCode(1),
                "may use at most 59 variables, one is needed for its copies");
    gCaptureDiagMessages = true;
}

TEST(DiagRewrite, AcceptedReiterTheories) {
    // Negation over "ab" is fine everywhere; -FR takes disjunction and "ab"
    // in heads and positive bodies.
    Rewrite(4, 0, "o v p :- i, not ab(c). ab(d) :- ab(c). :- ab(c), not ab(d).", "ab(c).", "o.");
    // Under variant 1 a positive ab literal is accepted in a constraint, though not in the body of
    // a rule.
    Rewrite(4, 1, "o :- i, not ab(c). :- ab(c), not ab(d).", "ab(c).", "o.");
}

}  // namespace
