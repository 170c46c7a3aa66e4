// The component-wise grounder on read programs: what ends up in I, in the
// residual program and in the ground constraints, and in which order.
#include <gtest/gtest.h>

#include "ground_fixture.h"
#include "../../support/run_stop.h"

using namespace velmor::grounding;
using namespace velmor;

namespace {

struct Outcome {
    std::string truePart, undefinedPart, rules, constraints;
};

Outcome GroundText(const std::string& text, bool expectOk = true) {
    ReadProgram(text);
    const bool ok = GroundTestProgram(true);
    EXPECT_EQ(ok, expectOk) << text;
    return {Atoms(TestGround().decided.positive), Atoms(TestGround().decided.undefined),
            Lines(TestGround().rules), Lines(TestGround().constraints)};
}

TEST(Grounder, StratifiedProgramsAreEvaluatedCompletely) {
    struct Case {
        const char *program, *truePart;
    } cases[] = {
        {"e(1,2). e(2,3). p(X,Y) :- e(X,Y). p(X,Z) :- p(X,Y), e(Y,Z).", "p(1,2) p(1,3) p(2,3)"},
        {"e(1,2). e(2,1). p(X,Y) :- e(X,Y). p(X,Z) :- p(X,Y), p(Y,Z).",
         "p(1,1) p(1,2) p(2,1) p(2,2)"},
        {"n(1). n(2). m(1). q(X) :- n(X), not m(X).", "q(2)"},
        {"a(1). b(X) :- a(X). c(X) :- b(X), not d(X). d(2).", "b(1) c(1)"},
        {"pp(X,X) :- qq(X,X). qq(1,1). qq(1,2). qq(2,2).", "pp(1,1) pp(2,2)"},
        {"f. g :- f, not h.", "g"}  // EDB facts stay in EDB,
    };
    for (const Case& c : cases) {
        Outcome o = GroundText(c.program);
        EXPECT_EQ(o.truePart, c.truePart) << c.program;
        EXPECT_EQ(o.rules, "") << c.program;
        EXPECT_EQ(o.undefinedPart, "") << c.program;
    }
}

TEST(Grounder, SemiNaiveAndNaiveDeriveTheSameAtoms) {
    const char* program =
        "e(1,2). e(2,3). e(3,1). e(3,4). e(4,5)."
        "p(X,Y) :- e(X,Y). p(X,Z) :- p(X,Y), p(Y,Z).";
    const std::string semi = GroundText(program).truePart;
    ReadProgram(program);
    TestGrounderSettings.semiNaive = false;
    ASSERT_TRUE(GroundTestProgram(true));
    EXPECT_EQ(Atoms(TestGround().decided.positive), semi);
    EXPECT_NE(semi.find("p(1,5)"), std::string::npos);
}

TEST(Grounder, ResidualRulesKeepEmissionOrderAndUndecidedLiterals) {
    Outcome o = GroundText(
        "item(1). item(2).\n"
        "in(X) v out(X) :- item(X).\n"
        "chosen(X) :- in(X), item(X).\n"
        "none :- not in(1), not in(2).\n");
    EXPECT_EQ(o.rules,
              "in(1) v out(1).\n"
              "in(2) v out(2).\n"
              "chosen(1) :- in(1).\n"
              "chosen(2) :- in(2).\n"
              "none :- not in(1), not in(2).\n");
    EXPECT_EQ(o.undefinedPart, "in(1) in(2) out(1) out(2) chosen(1) chosen(2) none");
    // ground atoms are numbered in the order emission first meets them
    ASSERT_GE(GATOM::count(), 6u);
    const unsigned in1 =
        GATOM::find(ATOM::fromIndex(TestGround().rules[0].head->at(0).getTheRealOne().pred,
                                    TestGround().rules[0].head->at(0).getTheRealOne().getParams()))
            .first.index;
    EXPECT_LT(in1, TestGround().rules[0].head->at(1).index);
    EXPECT_LT(TestGround().rules[0].head->at(1).index, TestGround().rules[1].head->at(0).index);
}

TEST(Grounder, DecidedInstancesBecomeFactsOrNothing) {
    struct Case {
        const char *program, *truePart, *rules;
    } cases[] = {
        // a disjunctive head whose atoms coincide is a fact
        {"q(1). pd(X) v pd(Y) :- q(X), q(Y).", "pd(1)", ""},
        // a disjunctive instance with a decided body stays a rule without body
        {"q(1). a(X) v b(X) :- q(X).", "", "a(1) v b(1).\n"},
        // a head that is already true emits nothing
        {"pe(1). q(1). pe(X) v r(X) :- q(X).", "pe(1)", ""},
    };
    for (const Case& c : cases) {
        Outcome o = GroundText(c.program);
        EXPECT_EQ(o.truePart, c.truePart) << c.program;
        EXPECT_EQ(o.rules, c.rules) << c.program;
    }
}

TEST(Grounder, SimplificationAgainstTrueAtoms) {
    // b(1) is undefined when the rule for c is emitted and true afterwards
    Outcome o = GroundText(
        "a(1). x v y.\n"
        "b(X) v z :- a(X), x.\n"
        "b(1) :- a(1).\n"
        "cc :- b(1), not y.\n");
    EXPECT_NE(o.truePart.find("b(1)"), std::string::npos);
    EXPECT_EQ(o.undefinedPart.find("b(1)"), std::string::npos);
    // the rule whose head is true is gone; the positive body literal that
    // became true left the other body
    EXPECT_EQ(o.rules.find("b(1) v z"), std::string::npos);
    EXPECT_NE(o.rules.find("cc :- not y."), std::string::npos);
}

TEST(Grounder, ConstraintsAreInstantiatedAfterAllComponents) {
    Outcome o = GroundText("a(1). a(2). pc(X) v qc(X) :- a(X). :- pc(X), not qc(X), a(X).");
    EXPECT_EQ(o.constraints, ":- pc(1), not qc(1).\n:- pc(2), not qc(2).\n");
    // a constraint whose body is decided true stops grounding
    ReadProgram("a(1). b(X) :- a(X). :- b(1).");
    NONGROUND_DEPGRAPH graph(TestProgram().rules, std::vector<TCONSTRAINT<TLITERAL<ATOM>>>(),
                             65537);
    GROUNDING g(&graph, TestGroundingInput(), TestGround(), GrounderSettings());
    g.init();
    EXPECT_FALSE(g.Ground());
    EXPECT_EQ(g.status, 1);
    EXPECT_FALSE(g.userError());
}

TEST(Grounder, ConstraintSatisfiedByItsOnlyDefinitionIsSkipped) {
    Outcome o = GroundText("c(1). a(X) v b(X) :- c(X). :- a(X), b(X).");
    EXPECT_EQ(o.constraints, "");
    o = GroundText("c(1). a(X) v b(X) :- c(X). :- a(X), b(Y), c(Y).");
    EXPECT_EQ(o.constraints, ":- a(1), b(1).\n");
}

TEST(Grounder, DisjunctionOverTwoComponentsIsInstantiatedOnce) {
    Outcome o = GroundText("r(1). a(X) v b(X) :- r(X). c(X) :- a(X). b(X) :- c(X).");
    size_t count = 0;
    for (size_t at = o.rules.find("a(1) v b(1)"); at != std::string::npos;
         at = o.rules.find("a(1) v b(1)", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << o.rules;
}

TEST(Grounder, AggregatesOverEarlierComponents) {
    Outcome o = GroundText(
        "w(a,3). w(b,5). s(X) :- w(X,_).\n"
        "na(N) :- N = #count{X : s(X)}.\n"
        "ta(S) :- S = #sum{V : w(X,V)}.\n"
        "big(X) :- s(X), #count{Y : s(Y)} > 1.\n");
    // (the sum reads w through an auxiliary atom that projects its local X
    // away; the auxiliary atoms are left out here)
    std::istringstream atoms(o.truePart);
    std::string visible;
    for (std::string a; atoms >> a;)
        if (a.rfind("aux#", 0) != 0)
            visible += (visible.empty() ? "" : " ") + a;
    EXPECT_EQ(visible, "s(a) s(b) na(2) ta(8) big(a) big(b)");
    // over undefined atoms a comparison stays in the residual rule
    o = GroundText("pa(1) v qa(1). pa(2) v qa(2). two :- #count{X : pa(X)} >= 2.");
    EXPECT_NE(o.rules.find("two :- 2 <= #count{<1,pa(1)>,<2,pa(2)>} <= 2147483647."),
              std::string::npos)
        << o.rules;
}

TEST(Grounder, ProgramErrorsStopGroundingAsUserErrors) {
    const char* programs[] = {
        "pz(1). pz(2). qz(X) :- pz(X), #count{Y : qz(Y)} < 2.",
        "py(1) v py(2). n(N) :- N = #count{X : py(X)}.",
    };
    for (const char* text : programs) {
        ReadProgram(text);
        NONGROUND_DEPGRAPH graph(TestProgram().rules, std::vector<TCONSTRAINT<TLITERAL<ATOM>>>(),
                                 65537);
        GrounderSettings instantiate;
        instantiate.instantiateOnly = true;  // -instantiate: the driver ends the run
        GROUNDING g(&graph, TestGroundingInput(), TestGround(), instantiate);
        g.init();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(g.Ground()) << text;
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(g.userError()) << text;
    }
}

TEST(GrounderDeathTest, ProgramErrorsEndTheRunWithCodeOne) {
    EXPECT_EXIT(ExitOnStop([&] {
                    ReadProgram("py(1) v py(2). n(N) :- N = #count{X : py(X)}.");
                    GroundTestProgram(false);
                }),
                testing::ExitedWithCode(1), "Aggregate function cannot be applied");
    EXPECT_EXIT(ExitOnStop([&] {
                    ReadProgram("v(x). :~ v(W). [W:1]");
                    GroundTestProgram(false);
                }),
                testing::ExitedWithCode(1), "Weight must be a non-negative integer in");
    // a bound weight whose thousandths pass 32 bits: the reason a written
    // one gets
    EXPECT_EXIT(ExitOnStop([&] {
                    ReadProgram("w(2147484). a v b. :~ a, w(W). [W:1]");
                    GroundTestProgram(false);
                }),
                testing::ExitedWithCode(1),
                "Weight is too large: the weight times 1000 must fit in 32 bits");
}

TEST(Grounder, LargestBoundWeight) {
    ReadProgram("w(2147483). :~ w(W). [W:1]");
    ASSERT_TRUE(GroundTestProgram(true));
    ASSERT_EQ(TestGround().violatedWeakConstraints.size(), 1u);
    EXPECT_EQ(TestGround().violatedWeakConstraints[0].weight.getInt(), 2147483000);
}

TEST(Grounder, WeakConstraintsWeightsAndLevels) {
    ReadProgram(
        "#maxint=3. cw(a,2,1). cw(b,0,3). pw(a). :~ pw(X), cw(X,W,L). [W:L] :~ cw(b,W,L). [W:L] :~ qw. [1:2] qw v rw.");
    ASSERT_TRUE(GroundTestProgram(true));
    ASSERT_EQ(TestGround().violatedWeakConstraints.size(), 1u);
    EXPECT_EQ(TestGround().violatedWeakConstraints[0].weight.getInt(), 2000);
    EXPECT_EQ(TestGround().violatedWeakConstraints[0].level.getInt(), 1);
    ASSERT_EQ(TestGround().weakConstraints.size(), 1u);
    EXPECT_EQ(TestGround().weakConstraints[0].weight.getInt(), 1000);
    EXPECT_EQ(TestGround().maxWeakConstraintLevel, 3u);  // the weight-0 instance still counts
}

TEST(Grounder, JoinWithBoundLaterArgumentFollowsSetOrder) {
    // b(X,Y) is reached with Y bound: its index must give the atoms in the
    // order of the set, so the residual rules come out as with a scan.
    Outcome o = GroundText(
        "aj(2). aj(1).\n"
        "bj(3,1). bj(1,1). bj(2,2). bj(5,1). bj(4,2).\n"
        "rj(X,Y) v sj(X,Y) :- aj(Y), bj(X,Y).\n");
    EXPECT_EQ(o.rules,
              "rj(1,1) v sj(1,1).\n"
              "rj(3,1) v sj(3,1).\n"
              "rj(5,1) v sj(5,1).\n"
              "rj(2,2) v sj(2,2).\n"
              "rj(4,2) v sj(4,2).\n");
}

TEST(Grounder, ListBuiltinsAreReportedNotIgnored) {
    EXPECT_EXIT(ExitOnStop([&] {
                    ReadProgram("l([a,b]). first(X) :- l([X|T]).");
                    GroundTestProgram(false);
                }),
                testing::ExitedWithCode(1), "can only be evaluated in database-support mode");
}

TEST(Grounder, AggregateFirstInRecursiveRuleRunsEveryPass) {
    const char* program =
        "b(1). b(2). e(1,2). e(2,3). e(3,4). r(1).\n"
        "r(X) :- 1 < #count{Z : b(Z)}, r(Y), e(Y,X).\n"
        "s(X) :- r(X), s2(X). s2(X) :- r(X).\n";
    for (int reorder : {0, 1, 2}) {
        ReadProgram(program);
        TestGrounderSettings.reorder = reorder;
        ASSERT_TRUE(GroundTestProgram(true));
        const std::string t = Atoms(TestGround().decided.positive);
        EXPECT_NE(t.find("r(4)"), std::string::npos) << "reorder " << reorder << ": " << t;
    }
}

}  // namespace
