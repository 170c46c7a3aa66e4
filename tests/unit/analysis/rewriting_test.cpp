// Basic rewriting, projection rewriting and subsumption checking on read
// programs.  Variables print as "_" and their number (in order of first
// appearance in the statement).
#include "analysis/basic_rewriting.h"
#include "analysis/projection.h"
#include "analysis/subsumption.h"

#include "program_fixture.h"
#include "../../support/run_stop.h"

using namespace velmor::analysis;
using namespace velmor;

namespace {

// Cases are named by their position in the table.
struct CaseNumber {
    template <class P>
    std::string operator()(const testing::TestParamInfo<P>& info) const {
        return "case" + std::to_string(info.index);
    }
};

struct Flags {
    bool builtins = false;
    bool aggregates = false;
};

Flags Basic(const RewritingSettings& settings = RewritingSettings{}) {
    Program& program = ReadParts();
    program.builtinsSeen = program.aggregatesSeen = true;
    EXPECT_EQ(BasicRewriting(program, settings), RewritingStatus::kDone);
    return Flags{program.builtinsSeen, program.aggregatesSeen};
}

void Project(const RewritingSettings& settings = RewritingSettings{}) {
    Program& program = ReadParts();
    EXPECT_EQ(ProjectionRewriting(program, settings), RewritingStatus::kDone);
}

bool Subsume() {
    Program& program = ReadParts();
    return SubsumptionCheckingRewriting(program, RewritingSettings{}) == RewritingStatus::kDone;
}

// ---------------------------------------------------------------------------
// Basic rewriting.  bu and cu occur in no fact and no head; d and q are
// defined.

struct BasicCase {
    const char* program;
    const char* rules;
    const char* constraints;
};

class BasicRewritingCases : public testing::TestWithParam<BasicCase> {};

TEST_P(BasicRewritingCases, RewritesAsExpected) {
    ReadProgram(std::string("d. q(1). ") + GetParam().program);
    Basic();
    EXPECT_EQ(Rules(), GetParam().rules);
    EXPECT_EQ(ConstraintLines(), GetParam().constraints);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BasicRewritingCases,
    testing::Values(
        // An undefined positive literal deletes the rule, an undefined
        // negative literal is dropped.
        BasicCase{"a :- bu, d.", "", ""}, BasicCase{"a :- d, not cu.", "a :- d.\n", ""},
        BasicCase{"a :- not cu.", "a.\n", ""}, BasicCase{":- bu, d.", "", ""},
        BasicCase{":- d, not cu.", "", ":- d.\n"},
        // A head atom negated in its own body goes; an empty head makes a
        // constraint, appended after the existing ones.
        BasicCase{"a v e :- d, not a.", "e :- d, not a.\n", ""},
        BasicCase{":- d, q(1). pq(X) :- q(X), not pq(X).", "",
                  ":- d, q(1).\n:- q(_0), not pq(_0).\n"},
        BasicCase{"pq(X) :- q2(X,Y), not pq(Y). q2(1,2).", "pq(_0) :- q2(_0,_1), not pq(_1).\n",
                  ""},
        // Erasing keeps the order of the other rules and examines the rule
        // that moves into the erased place.
        BasicCase{"r1 :- d. r2 :- bu. r3 :- bu. r4 :- d.", "r1 :- d.\nr4 :- d.\n", ""}),
    CaseNumber());

TEST(BasicRewriting, EmptyConstraintEndsTheRunWithNoAnswerSet) {
    ReadProgram("d. :- not cu.");
    EXPECT_EXIT(ExitOnStop([&] { Basic(); }), testing::ExitedWithCode(0), "");
    ReadProgram("d. a :- d, not a.");  // becomes :- d, not a. which is fine
    Basic();
    EXPECT_EQ(ConstraintLines(), ":- d, not a.\n");
}

TEST(BasicRewriting, WithoutDeletingNothingUndefinedChanges) {
    RewritingSettings keep;
    keep.deleteRules = false;
    ReadProgram("d. a :- bu, d. a :- d, not cu. a :- not cu. :- bu, d. :- d, not cu. :- not cu.");
    Basic(keep);
    EXPECT_EQ(Rules(), "a :- bu, d.\na :- d, not cu.\na :- not cu.\n");
    EXPECT_EQ(ConstraintLines(), ":- bu, d.\n:- d, not cu.\n:- not cu.\n");
}

TEST(BasicRewriting, BuiltinAndAggregateFlags) {
    struct {
        const char* program;
        bool builtins;
        bool aggregates;
    } cases[] = {
        {"", false, false},
        {"fa(X) :- q(X), X > 0.", true, false},
        {":- q(X), X > 0.", true, false},
        {"a :- q(X), not #count{Y : q(Y)} > 1.", false, true},
        {":- #count{Y : q(Y)} > 1.", false, true},
    };
    for (const auto& c : cases) {
        ReadProgram(std::string("q(1). ") + c.program);
        const Flags f = Basic();
        EXPECT_EQ(f.builtins, c.builtins) << c.program;
        EXPECT_EQ(f.aggregates, c.aggregates) << c.program;
    }
}

// ---------------------------------------------------------------------------
// Projection rewriting.

struct ProjectionCase {
    const char* program;
    const char* rules;  // IDB after rewriting the rules and the constraints
    const char* constraints;
};

class ProjectionCases : public testing::TestWithParam<ProjectionCase> {};

TEST_P(ProjectionCases, RewritesAsExpected) {
    ReadProgram(GetParam().program);
    Project();
    EXPECT_EQ(Rules(), GetParam().rules);
    EXPECT_EQ(ConstraintLines(), GetParam().constraints);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectionCases,
    testing::Values(
        ProjectionCase{"pa(X) :- qa(X,Y), ra(X).",
                       "pa(_0) :- \"_qa,2\"(_0), ra(_0).\n\"_qa,2\"(_0) :- qa(_0,_1).\n", ""},
        ProjectionCase{
            "pb(X) :- qb(X,a,Y), rb(X).",
            "pb(_0) :- \"_qb,[2=a],3\"(_0), rb(_0).\n\"_qb,[2=a],3\"(_0) :- qb(_0,a,_1).\n", ""},
        ProjectionCase{"pc(X) :- qc(X,7,Y), rc(X).",
                       "pc(_0) :- \"_qc,[2=int[7]],3\"(_0), rc(_0).\n"
                       "\"_qc,[2=int[7]],3\"(_0) :- qc(_0,7,_1).\n",
                       ""},
        ProjectionCase{"pd(X) :- qd(X,Y,Y), rd(X).",
                       "pd(_0) :- \"_qd,2,3=2\"(_0), rd(_0).\n\"_qd,2,3=2\"(_0) :- qd(_0,_1,_1).\n",
                       ""},
        // A built-in over a projected literal's kept variables moves into
        // the definition, which keeps the written order of the two.
        ProjectionCase{"pe(X) :- qe(X,Y,Z), Z > 1, re(X).",
                       "pe(_0) :- \"_qe,2>,3,[2=int[1]]\"(_0,_2), re(_0).\n"
                       "\"_qe,2>,3,[2=int[1]]\"(_0,_2) :- qe(_0,_1,_2), >(_2,1).\n",
                       ""},
        // No local variable: the built-in still moves into the literal.
        ProjectionCase{"pf(X) :- qf(X,Y), Y > 2, rf(X).",
                       "pf(_0) :- \"_qf>,2,[2=int[2]]\"(_0,_1), rf(_0).\n"
                       "\"_qf>,2,[2=int[2]]\"(_0,_1) :- qf(_0,_1), >(_1,2).\n",
                       ""},
        ProjectionCase{"pl(X) :- Y > 2, ql(X,Y), rl(X).",
                       "pl(_0) :- \"_ql>,2,[2=int[2]]\"(_0,_1), rl(_0).\n"
                       "\"_ql>,2,[2=int[2]]\"(_0,_1) :- >(_1,2), ql(_0,_1).\n",
                       ""},
        // One ordinary positive literal: untouched.
        ProjectionCase{"pg(X) :- qg(X,Y), X > 1.", "pg(_0) :- qg(_0,_1), >(_0,1).\n", ""},
        // Negative literals keep their variables.
        ProjectionCase{"ph(X) :- qh(X,Y), rh(X), not sn(Y).",
                       "ph(_0) :- qh(_0,_1), rh(_0), not sn(_1).\n", ""},
        // Two bodies projecting the same way share one defining rule.
        ProjectionCase{"pi(X) :- qi(X,Y), ri(X). ti(X) :- qi(X,Z), ri(X), not ui(X).",
                       "pi(_0) :- \"_qi,2\"(_0), ri(_0).\n"
                       "ti(_0) :- \"_qi,2\"(_0), ri(_0), not ui(_0).\n"
                       "\"_qi,2\"(_0) :- qi(_0,_1).\n",
                       ""},
        // Constraints are projected too; their defining rules go to IDB.
        ProjectionCase{":- qj(X,Y), rj(X).", "\"_qj,2\"(_0) :- qj(_0,_1).\n",
                       ":- \"_qj,2\"(_0), rj(_0).\n"},
        // Two local variables in two literals: the new atoms come in the
        // order of the variables (numbered by first appearance), then the
        // kept literals.
        ProjectionCase{"pk(X) :- qk(X,Z), rk(X,Y), sk(X).",
                       "pk(_0) :- \"_qk,2\"(_0), \"_rk,2\"(_0), sk(_0).\n"
                       "\"_qk,2\"(_0) :- qk(_0,_1).\n"
                       "\"_rk,2\"(_0) :- rk(_0,_2).\n",
                       ""}),
    CaseNumber());

TEST(ProjectionRewriting, ListFunctionLiteralsStayInTheBody) {
    // #head(L,H) with H local would otherwise be defined by a rule whose
    // body cannot bind L.
    ReadProgram("pu(L) :- lu(L), mu(L), #head(L,H). lu(a). mu(a).");
    Project();
    EXPECT_EQ(Rules(), "pu(_0) :- lu(_0), mu(_0), #head(_0,_1).\n");
}

TEST(ProjectionRewriting, FlagIsSetOnlyForQualifyingBodies) {
    ReadProgram("pl(X) :- ql(X,Y), X > 1.");
    Project();
    EXPECT_FALSE(TestProgram().projectionsExist);
    ReadProgram("pm(X) :- qm(X), rm(X).");
    Project();
    EXPECT_TRUE(TestProgram().projectionsExist);
    EXPECT_EQ(Rules(), "pm(_0) :- qm(_0), rm(_0).\n");
}

TEST(ProjectionRewriting, DatabaseSupportOnlySetsTheFlag) {
    RewritingSettings database;
    database.databaseSupport = true;
    ReadProgram("pn(X) :- qn(X,Y), rn(X).");
    Project(database);
    EXPECT_TRUE(TestProgram().projectionsExist);
    EXPECT_EQ(Rules(), "pn(_0) :- qn(_0,_1), rn(_0).\n");
}

// ---------------------------------------------------------------------------
// Subsumption checking.

struct SubsumptionCase {
    const char* program;
    const char* kept;
};

class SubsumptionCases : public testing::TestWithParam<SubsumptionCase> {};

TEST_P(SubsumptionCases, KeepsTheRulesThatAreNotSubsumed) {
    ReadProgram(std::string("q(1). ur(1). ut(1). uq2(1,1). ") + GetParam().program);
    EXPECT_TRUE(Subsume());
    EXPECT_EQ(Rules(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubsumptionCases,
    testing::Values(
        // A shorter body removes later and earlier longer ones; a larger
        // head is subsumed too.
        SubsumptionCase{
            "sa(X) :- uq(X), ur(X). sa(X) :- uq(X). sa(X) :- uq(X), ut(X). sa(X) v sb(X) :- uq(X).",
            "sa(_0) :- uq(_0).\n"},
        SubsumptionCase{"sc(X,Y) :- uq2(X,Y). sc(A,A) :- uq2(A,A).", "sc(_0,_1) :- uq2(_0,_1).\n"},
        SubsumptionCase{"sc(A,A) :- uq2(A,A). sc(X,Y) :- uq2(X,Y).", "sc(_0,_1) :- uq2(_0,_1).\n"},
        SubsumptionCase{"sd(X) :- uq(X). sd(a) :- uq(a).", "sd(_0) :- uq(_0).\n"},
        SubsumptionCase{"sd(a) :- uq(a). sd(X) :- uq(X).", "sd(_0) :- uq(_0).\n"},
        // Symmetric built-ins match in both argument orders; of two rules
        // that subsume each other the later one stays.
        SubsumptionCase{"se(X) :- uq2(X,Y), X != Y. se(A) :- uq2(A,B), B != A.",
                        "se(_0) :- uq2(_0,_1), !=(_1,_0).\n"},
        SubsumptionCase{"sf(X) :- uq(X). sf(Y) :- uq(Y).", "sf(_0) :- uq(_0).\n"},
        // A negative literal maps only onto a negative literal.
        SubsumptionCase{"sg(X) :- uq(X), not ur(X). sg(X) :- uq(X), ur(X).",
                        "sg(_0) :- uq(_0), not ur(_0).\nsg(_0) :- uq(_0), ur(_0).\n"},
        // An aggregate literal maps onto nothing.
        SubsumptionCase{"sh :- #count{X : uq(X)} > 0. sh :- #count{X : uq(X)} > 0, ur(1).",
                        "sh :- 1 <= #count{_0 : uq(_0)} <= 2147483647.\n"
                        "sh :- 1 <= #count{_0 : uq(_0)} <= 2147483647, ur(1).\n"},
        // The greedy choice misses this one.
        SubsumptionCase{"si :- uq(X), ut(X). si :- uq(a), uq(b), ut(a), ut(c).",
                        "si :- uq(_0), ut(_0).\nsi :- uq(a), uq(b), ut(a), ut(c).\n"},
        // Only a rule without body removes a rule without body.
        SubsumptionCase{"sj(X) :- uq(X). sj(1) v sv.", "sj(_0) :- uq(_0).\nsj(1) v sv.\n"},
        SubsumptionCase{"sl v sm. sl.", "sl.\n"},
        // Erasing keeps the order of the others.
        SubsumptionCase{"so(X) :- uq(X), ur(X). sp(X) :- uq(X). so(X) :- uq(X). sq(X) :- ut(X).",
                        "sp(_0) :- uq(_0).\nso(_0) :- uq(_0).\nsq(_0) :- ut(_0).\n"}),
    CaseNumber());

TEST(Subsumption, EmptyProgramStaysEmpty) {
    ReadProgram("");
    EXPECT_TRUE(Subsume());
    EXPECT_TRUE(TestProgram().rules.empty());
}

}  // namespace
