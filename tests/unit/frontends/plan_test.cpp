// Planning front-end: the reader of .plan files and its records, the names
// of typing variables, and the plan caches of the secure check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "core/end_of_run.h"
#include "core/internal_error.h"
#include "core/options.h"
#include "core/state.h"
#include "frontends/planning/plan.h"
#include "frontends/planning/plan_records.h"
#include "frontends/planning/plan_secure.h"
#include "frontends/planning/plan_translate.h"
#include "../../support/test_program.h"

using namespace velmor::planning;
using namespace velmor;

namespace {

// Reads .plan texts into one planning state. Successive reads add to that state and to the error
// count until SetUp runs again, so tests with several independent cases call it themselves.
struct PlanReader : ::testing::Test {
    PlanningState plan;

    void SetUp() override {
        ResetProgram("t.plan");
        plan = PlanningState();
        plan.settings.mode = 2;
    }

    // Reads `text` as one .plan file; returns what went to standard error.
    std::string read(const std::string& text) {
        // fmemopen takes a writable buffer and works on it directly, so this copy has to live
        // until fclose.
        std::string copy = text;
        FILE* file = fmemopen(&copy[0], copy.size(), "r");
        TestStatus().line = 1;
        testing::internal::CaptureStderr();
        { ReadPlanningFile(file, TestProgram(), TestStatus(), plan); }
        std::string err = testing::internal::GetCapturedStderr();
        std::fclose(file);
        return err;
    }

    // The plan is needed because its costLevelsUsed decides whether a cost is printed with its
    // level.
    std::string ruleText(const KRULE& r) const {
        std::ostringstream out;
        PrintRule(out, r, plan);
        return out.str();
    }
};

// Five statements give six records, in file order: inertial a, b makes two and the others one
// each.
TEST_F(PlanReader, StatementsAreRecordedAsThePlainStatementsTheyStandFor) {
    const std::string err = read(
        "fluents: a. b. f.\n"
        "actions: m.\n"
        "always: inertial a, b.\n"
        "        nonexecutable m if f.\n"
        "        default -f.\n"
        "        executable m if f.\n"
        "initially: total f.\n"
        "goal: a? (2)\n");
    EXPECT_EQ(err, "");
    EXPECT_EQ(TestStatus().errors, 0);
    ASSERT_EQ(plan.krules.size(), 6u);
    const char* expected[] = {
        "caused a if not -a after a.", "caused b if not -a,not -b after a,b.",
        "caused false after f,m.",     "caused -f if not f.",
        "executable m if f.",          "total f.",
    };
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(ruleText(plan.krules[i]), expected[i]) << i;
    EXPECT_FALSE(plan.krules[4].initial);  // executable is never initial
    EXPECT_TRUE(plan.krules[5].initial);
    EXPECT_EQ(plan.maxPlanLengthParsed, 2);
    ASSERT_TRUE(plan.goal);
    EXPECT_EQ(plan.goal->size(), 1u);
}

// Infix built-ins are stored in prefix form with the result last, so Z = X + Y becomes +(X,Y,Z).
// The keyword time turns into the variable T$1.
TEST_F(PlanReader, BuiltinsAndCostsTakeTheirTextForms) {
    read(
        "actions: a(X,Y) requires p(X), Y <> X, Z = X + Y costs 3 where q(X), time > 1.\n"
        "fluents: f.\n"
        "goal: f?\n");
    EXPECT_EQ(TestStatus().errors, 0);
    ASSERT_EQ(plan.declarations.size(), 2u);
    EXPECT_EQ(ruleText(plan.declarations[0]),
              "actions: a(X,Y) requires p(X),!=(Y,X),+(X,Y,Z) costs 3 where q(X),>(T$1,1).");
    // This changes the printing only; the record already holds level 1.
    plan.costLevelsUsed = true;
    EXPECT_EQ(ruleText(plan.declarations[0]),
              "actions: a(X,Y) requires p(X),!=(Y,X),+(X,Y,Z) costs 3:1 where q(X),>(T$1,1).");
    EXPECT_EQ(plan.maxActionArity, 2);
    // The table holds the arity plus one: 3 for a(X,Y), and PlanCacheTest enters 2 for its
    // one-argument a.
    EXPECT_EQ(plan.actions.at("a"), 3u);
    EXPECT_EQ(plan.maxPlanLengthParsed, -1);
}

TEST_F(PlanReader, ErrorsAreCountedAndNameTheirLine) {
    struct Case {
        const char* text;
        int errors;
        const char* message;
    } cases[] = {
        {"fluents: f.\ngoal: f? (1234567890)\n", 2,
         "t.plan: line 2: numeric constant 1234567890 is too long.\nt.plan: line 2: syntax error.\n"},
        // A quoted identifier spanning lines advances the line count.
        {"fluents: g(\"a\nb\nc\").\nalways: caused h.\n", 2,
         "t.plan: line 3: Only variables allowed in action/fluent declaration.\n"
         "t.plan: line 4: Only fluents can be caused.\n"},
        {"fluents: f.\nalways: caused f if time.\n", 2,
         "t.plan: line 2: Keyword 'time' not allowed here.\nt.plan: line 2: syntax error.\n"},
        {"fluents: f.\nactions: f.\n", 1, "t.plan: line 2: Action/Fluent name already in use.\n"},
        {"fluents: f costs 2.\n", 1, "t.plan: line 1: Costs not allowed for fluents.\n"},
        {"fluents: f.\nalways: f $ g.\n", 2,
         "t.plan: line 2: syntax error ($).\nt.plan: line 2: syntax error.\n"},
        {"actions: fluents: f.\n", 1, "t.plan: line 1: syntax error.\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        EXPECT_EQ(read(c.text), c.message) << c.text;
        EXPECT_EQ(TestStatus().errors, c.errors) << c.text;
    }
}

// Only the overflow is counted by planyyerror itself. Counting an ordinary syntax error there too
// would add it twice, once more in the recovery rule.
TEST_F(PlanReader, AStackOverflowIsCountedAsAnError) {
    PlanReading reading(TestProgram(), TestStatus());
    testing::internal::CaptureStderr();
    planyyerror(plan, reading, "parser stack overflow");
    EXPECT_EQ(TestStatus().errors, 1);
    planyyerror(plan, reading, "syntax error");  // counted by the recovery rule instead
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(TestStatus().errors, 1);
}

TEST_F(PlanReader, StatementsThatOnlySetOptions) {
    // The minimum of 2 plays the command-line bound, so noConcurrency leaves maxActions alone. In
    // the second half SetUp has cleared it, and the same statement sets maxActions to 1.
    plan.settings.minActions = 2;
    read("fluents: f.\nalways: noConcurrency. securePlan.\ngoal: f?\n");
    EXPECT_EQ(TestStatus().errors, 0);
    EXPECT_EQ(plan.settings.maxActions, 0);  // a bound given on the command line wins
    EXPECT_EQ(plan.settings.mode, 2);        // optimistic plans stay optimistic
    SetUp();
    plan.settings.mode = 4;
    read("fluents: f.\nalways: noConcurrency. securePlan.\ngoal: f?\n");
    EXPECT_EQ(plan.settings.maxActions, 1);
    EXPECT_EQ(plan.settings.mode, 5);
}

// SetUp is not called between the reads: f has to survive while the second text is parsed from a
// fresh start.
TEST_F(PlanReader, EveryFileIsReadFromItsBeginning) {
    read("fluents: f.\n");
    read("fluents: g.\n");
    EXPECT_EQ(TestStatus().errors, 0);
    EXPECT_TRUE(plan.isFluent("f"));
    EXPECT_TRUE(plan.isFluent("g"));
}

// Plain joining would mix atoms up: ab, c and a, bc both give abc, and f_a without arguments looks
// like f joined to a by an underscore. Quotes and blanks may not reach the name either.
TEST(PlanTyping, VariableNamesAreValidAndTellAtomsApart) {
    const std::string ab_c = TypingVariableName("Z", KATOM(false, "f", {"ab", "c"}));
    const std::string a_bc = TypingVariableName("Z", KATOM(false, "f", {"a", "bc"}));
    const std::string quoted = TypingVariableName("Z", KATOM(false, "f", {"\"x y\"", "_"}));
    EXPECT_NE(ab_c, a_bc);
    EXPECT_NE(TypingVariableName("Z", KATOM(false, "f_a", {})),
              TypingVariableName("Z", KATOM(false, "f", {"a"})));
    for (const std::string& name : {ab_c, a_bc, quoted}) {
        EXPECT_EQ(name[0], 'Z');
        for (char c : name)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << name;
    }
}

// The caches of the secure check, over actions a(0) .. a(6) and an empty
// residual program.
struct PlanCacheTest : ::testing::Test {
    std::vector<GATOM> acts;
    PlanningState plan;

    void SetUp() override {
        ResetProgram("t.plan");
        plan.actions["a"] = 2;
        for (int i = 0; i < 7; ++i) {
            std::vector<TERM> t{TERM(i, 0)};
            acts.push_back(GATOM(ATOM("a", &t, PREDICATE_NAMES::PRED_IDB)));
        }
        // These calls come before the count so that the atoms they make are included. The sizes in
        // turn are set before the first set is built; an atom made later would not be covered by
        // them.
        AbnormalityAtom();
        GoalAtom();
        GATOMSET::SIZE = GINTERPRET::SIZE = GATOM::count();
        plan.actionGatoms = std::make_unique<GATOMSET>();
        plan.fluentGatoms = std::make_unique<GATOMSET>();
        for (const GATOM& a : acts)
            plan.actionGatoms->add(a);
    }

    // The model, rules and constraints are new objects in every call, so a cache hit has to come
    // from equal content, not from a reused object.
    bool Check(int action, int method = 0) {
        GINTERPRET model(0, FALSE);
        model.setValue(acts[action], TRUE_FROM_UNDEFINED);
        GRULES rules;
        GCONSTRAINTS constraints;
        return checkPlan(plan, &model, rules, constraints, method);
    }
};

// The answer is false with or without the cache, so only the counters tell the paths apart:
// checkCounter rises on both of the first two calls, cacheHits on the second alone.
TEST_F(PlanCacheTest, RepeatedActionSetsAreAnsweredFromTheCacheOfTheirMethod) {
    // The plan's action is never executable: "$abs" holds, so the plan is
    // not secure.
    EXPECT_FALSE(Check(0));
    EXPECT_FALSE(Check(0));
    EXPECT_EQ(plan.checkCounter, 2);
    EXPECT_EQ(plan.cacheHits, 1);
    EXPECT_FALSE(Check(0, 1));  // the other method has a cache of its own
    EXPECT_EQ(plan.cacheHits, 1);
}

// Actions 0 to 5 form six different sets, so none of them hits. The + 1 in the drop count makes
// room even where a tenth of the size rounds down to 0, as it does for 5.
TEST_F(PlanCacheTest, AFullCacheDropsItsOldestEntries) {
    plan.settings.cacheSize = 5;
    for (int i = 0; i < 6; ++i)
        Check(i);  // the sixth drops 5 / 10 + 1 = 1 entry
    EXPECT_EQ(plan.cacheHits, 0);
    Check(5);
    EXPECT_EQ(plan.cacheHits, 1);
    Check(0);  // the oldest entry is gone
    EXPECT_EQ(plan.cacheHits, 1);
}

}  // namespace
