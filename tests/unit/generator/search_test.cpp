// Answer sets found by the search on small ground programs: their order,
// the options that change it, and agreement with a brute-force check of
// stability on random programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ground_program.h"

using namespace velmor::generator;
using namespace velmor;

namespace {

// Runs small text programs through runGenerator and checks the answer sets it reports. The fixed
// cases compare the models as printed text, so they pin down the order of the search and not only
// its result. Others vary the options, the costs and the number of models wanted. For random
// programs, the rules are kept as integers, printed as program text for the generator and solved a
// second time by trying every set of atoms; the two results are then compared as sets, without
// regard to order.
struct OrderCase {
    const char* name;
    const char* program;
    const char* expected;  // answer sets in printed order
};

class PrintedOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PrintedOrder, DefaultHeuristics) {
    TextProgram p(GetParam().program);
    EXPECT_EQ(show(runGenerator(p).models), GetParam().expected);
}

// An empty string and "{}" are different results. "a :- not a." has no answer set at all, while "a
// :- b. b :- a." has one, the empty set, because the two atoms support only each other. In the
// last row, the constraint ":- not a, d." removes {d} and leaves {a,c}.
INSTANTIATE_TEST_SUITE_P(
    Search, PrintedOrder,
    ::testing::Values(OrderCase{"disjunctive_fact", "a v b.", "{b}{a}"},
                      OrderCase{"decided_by_closure", "a. b :- a. c :- not b.", "{a,b}"},
                      OrderCase{"even_loop", "a :- not b. b :- not a.", "{a}{b}"},
                      OrderCase{"odd_loop_has_no_answer_set", "a :- not a.", ""},
                      OrderCase{"positive_loop_is_unfounded", "a :- b. b :- a.", "{}"},
                      OrderCase{"loop_founded_from_outside",
                                "a :- b. b :- a. b :- not c. c :- not b.", "{a,b}{c}"},
                      OrderCase{"constraint_removes_one", "a v b. :- a.", "{b}"},
                      OrderCase{"constraint_on_negation", "a v b. :- not a.", "{a}"},
                      OrderCase{"head_cycle_is_minimal", "a v b. a :- b. b :- a.", "{a,b}"},
                      OrderCase{"three_way_choice", "a v b v c.", "{c}{b}{a}"},
                      OrderCase{"unsupported_true_fails",
                                "a :- c. c :- not d. d :- not c. :- not a, d.", "{a,c}"}),
    [](const ::testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.name); });

TEST(Search, WithoutHeuristicsTheFirstRuleDecidesTheOrder) {
    RunOptions o;
    o.search.useHeuristics = false;
    TextProgram p("a v b.");
    EXPECT_EQ(show(runGenerator(p, o).models), "{a}{b}");
    TextProgram q("a :- not b. b :- not a.");
    // Only the length is compared, so either order of the two answer sets passes.
    EXPECT_EQ(show(runGenerator(q, o).models).size(), std::string("{a}{b}").size());
}

TEST(Search, NoCacheSizeLosesAnswerSets) {
    for (int size : {0, 1, 5}) {
        RunOptions o;
        o.search.ptCacheSize = size;
        // The three answer sets are {b}, {a,c} and {a,d}; each cache size, 0 included, has to find
        // them all.
        TextProgram p("a v b. c v d :- a.");
        EXPECT_EQ(runGenerator(p, o).models.size(), 3u) << "cache " << size;
    }
}

TEST(Search, ModelsWantedStopsTheSearch) {
    TextProgram p("a v b v c.");
    RunOptions o;
    o.modelsWanted = 2;
    EXPECT_EQ(runGenerator(p, o).models.size(), 2u);
}

TEST(Search, SecondRunFindsTheSameAnswerSets) {
    TextProgram p("a v b. c :- a, not d. d :- not c. :- b, d.");
    RunResult first = runGenerator(p);
    // Reuses the same TextProgram, so a first run that left changes in it would show up here. The
    // order must repeat as well.
    RunResult second = runGenerator(p);
    EXPECT_EQ(show(first.models), show(second.models));
    // Without this, two runs that both found nothing would pass as equal.
    EXPECT_FALSE(first.models.empty());
}

// ---------------------------------------------------------------------------
// Weak constraints
// ---------------------------------------------------------------------------

TEST(WeakConstraints, OnlyOptimalModelsAreReported) {
    // A weight is written [cost:level]. The models with a cost 2 + 1 = 3 and those with b cost 1 +
    // 1 = 2, so {b,c} and {b,d} remain and "<[2:1]>" reads as cost 2 on level 1.
    TextProgram p("a v b. c v d. :~ a. [2:1] :~ b. [1:1] :~ c. [1:1] :~ d. [1:1]");
    RunResult r = runGenerator(p);
    ASSERT_EQ(r.models.size(), 2u);
    for (const auto& m : r.models)
        EXPECT_TRUE(m.count("b"));
    EXPECT_EQ(r.costs[0], "<[2:1]>");
}

TEST(WeakConstraints, HigherLevelDominates) {
    // {a} costs 5 on level 1 and {b} costs 1 on level 2. The higher level is compared first, so
    // {a} wins although its number is larger.
    TextProgram p("a v b. :~ a. [5:1] :~ b. [1:2]");
    RunResult r = runGenerator(p);
    ASSERT_EQ(r.models.size(), 1u);
    EXPECT_EQ(show(r.models), "{a}");
}

TEST(WeakConstraints, CostBoundReportsEveryModelWithinIt) {
    TextProgram p("a v b v c. :~ a. [1:1] :~ b. [2:1] :~ c. [3:1]");
    RunOptions o;
    o.costBound = true;
    // The models cost 1, 2 and 3. The bound is inclusive, so {a} and {b} are reported, though {b}
    // is not optimal.
    o.bound = {2};
    RunResult r = runGenerator(p, o);
    EXPECT_EQ(r.models.size(), 2u);
}

TEST(WeakConstraints, FirstOptimalModelWithOneWanted) {
    TextProgram p("a v b. c v d. :~ a. [1:1] :~ c. [1:1]");
    RunOptions o;
    // The single model must be the best one, not just the first one met: {b,d} costs 0 and the
    // other three cost 1 or 2.
    o.modelsWanted = 1;
    RunResult r = runGenerator(p, o);
    ASSERT_EQ(r.models.size(), 1u);
    EXPECT_EQ(show(r.models), "{b,d}");
}

// ---------------------------------------------------------------------------
// Random programs against a brute-force stability check
// ---------------------------------------------------------------------------

struct Rule {
    // Atoms are small integers that serve as bit positions in the masks below. An empty head makes
    // the rule a constraint.
    std::vector<int> head, pos, neg;
};

// Tests whether the atom set M satisfies all rules. With reduct set, negative literals are read
// from reductOf instead of M, which has the effect of the Gelfond-Lifschitz reduct: for "a :- not
// b", M empty and reductOf = {b}, the body is false and the rule holds.
bool satisfies(const std::vector<Rule>& rules, unsigned M, unsigned reductOf, bool reduct) {
    for (const Rule& r : rules) {
        bool body = true;
        for (int a : r.pos)
            body = body && (M >> a & 1);
        for (int a : r.neg)
            body = body && !((reduct ? reductOf : M) >> a & 1);
        if (!body)
            continue;
        // Stays false for an empty head, so a constraint whose body holds makes the whole set
        // fail.
        bool head = false;
        for (int a : r.head)
            head = head || (M >> a & 1);
        if (!head)
            return false;
    }
    return true;
}

std::set<std::set<std::string> > bruteForce(const std::vector<Rule>& rules, int n) {
    std::set<std::set<std::string> > out;
    for (unsigned M = 0; M < (1u << n); ++M) {
        // With M as its own reference set, this is the plain test that M satisfies the program.
        if (!satisfies(rules, M, M, true))
            continue;
        bool minimal = true;
        // Steps through the proper subsets of M in descending order: for M = 5 they are 4, 1 and
        // 0. The empty set is tested too, and then the break ends the loop before N - 1 wraps
        // around. For M = 0 the loop never runs, so the empty set counts as minimal.
        for (unsigned N = (M - 1) & M; minimal && N != M; N = (N - 1) & M) {
            if (satisfies(rules, N, M, true))
                minimal = false;
            if (N == 0)
                break;
        }
        if (!minimal)
            continue;
        std::set<std::string> m;
        for (int a = 0; a < n; ++a)
            if (M >> a & 1)
                m.insert("r" + std::to_string(a));
        // The names are built as "r" plus the number, just as text() prints them; otherwise the
        // two results could not be compared.
        out.insert(m);
    }
    return out;
}

std::string text(const std::vector<Rule>& rules) {
    std::string s;
    for (const Rule& r : rules) {
        std::string body;
        for (int a : r.pos)
            body += (body.empty() ? "" : ", ") + ("r" + std::to_string(a));
        for (int a : r.neg)
            body += (body.empty() ? "" : ", ") + ("not r" + std::to_string(a));
        std::string head;
        for (int a : r.head)
            head += (head.empty() ? "" : " v ") + ("r" + std::to_string(a));
        // Head {0, 1} with negative body {2} becomes "r0 v r1 :- not r2. ". A rule with neither
        // head nor body has no valid text here, so the caller must leave it out.
        if (head.empty())
            s += ":- " + body + ". ";
        else if (body.empty())
            s += head + ". ";
        else
            s += head + " :- " + body + ". ";
    }
    return s;
}

void differential(unsigned seed, bool heuristics, bool disjunctive, unsigned flags = 2) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 150; ++round) {
        // Between 3 and 7 atoms and 2 to 9 rules. The brute force tries 2^n sets, at most 128, so
        // 150 rounds stay cheap.
        int n = 3 + int(rng() % 5);
        int m = 2 + int(rng() % 8);
        std::vector<Rule> rules;
        for (int k = 0; k < m; ++k) {
            Rule r;
            // About one rule in six becomes a constraint. The others get one head atom, or one or
            // two when disjunctive.
            int hs = (rng() % 6 == 0) ? 0 : 1 + (disjunctive ? int(rng() % 2) : 0);
            for (int i = 0; i < hs; ++i)
                r.head.push_back(int(rng() % n));
            int bs = int(rng() % 3);
            for (int i = 0; i < bs; ++i)
                (rng() % 2 ? r.pos : r.neg).push_back(int(rng() % n));
            // Such a rule is dropped and not drawn again, so a program may have fewer than m
            // rules.
            if (r.head.empty() && r.pos.empty() && r.neg.empty())
                continue;
            // no duplicate head atoms (a disjunction is a set)
            std::sort(r.head.begin(), r.head.end());
            r.head.erase(std::unique(r.head.begin(), r.head.end()), r.head.end());
            rules.push_back(r);
        }
        std::string program = text(rules);
        // Printed before the run, so that the program is known even if the generator crashes or
        // hangs on it.
        if (getenv("VELMOR_TRACE"))
            fprintf(stderr, "%s\n", program.c_str());
        TextProgram p(program);
        RunOptions options;
        options.flags = flags;
        options.search.useHeuristics = heuristics;
        RunResult got = runGenerator(p, options);
        std::set<std::set<std::string> > found(got.models.begin(), got.models.end());
        // The set has swallowed repeated models, so a smaller size shows that some answer set was
        // reported twice.
        EXPECT_EQ(found.size(), got.models.size()) << "duplicates for " << program;
        // n may be larger than the number of atoms the rules mention. An unmentioned atom is in no
        // minimal model, so it does not spoil the comparison.
        std::set<std::set<std::string> > expected = bruteForce(rules, n);
        EXPECT_EQ(show({found.begin(), found.end()}), show({expected.begin(), expected.end()}))
            << program;
    }
}

// Each of these tests has its own seed, so they run on different programs; a failure repeats with
// the same seed.
TEST(Differential, NormalProgramsWithHeuristics) { differential(1, true, false); }
TEST(Differential, NormalProgramsWithoutHeuristics) { differential(2, false, false); }
TEST(Differential, DisjunctiveProgramsWithHeuristics) { differential(3, true, true); }
TEST(Differential, DisjunctiveProgramsWithoutHeuristics) { differential(4, false, true); }
// With the unfounded-set check of head-cycle-free loops during the search.
TEST(Differential, NormalProgramsWithUnfoundedSetChecks) {
    // The argument replaces the default flags as a whole, so the model check has to be named again
    // next to FLAG_GUS.
    differential(5, true, false, MODEL_GENERATOR::FLAG_MODELCHECK | MODEL_GENERATOR::FLAG_GUS);
}
TEST(Differential, DisjunctiveProgramsWithUnfoundedSetChecks) {
    differential(6, true, true, MODEL_GENERATOR::FLAG_MODELCHECK | MODEL_GENERATOR::FLAG_GUS);
}

}  // namespace

namespace {

TEST(WeakConstraints, NoCostLevelsIgnoresTheWeights) {
    // A generator built without cost levels (as nested checks are) over a
    // program with weak constraints: weights have nowhere to go, every model
    // is reported.
    TextProgram p("a v b. :~ a. [1:1] :~ b, not c. [1:1] c :- not a.");
    RunOptions o;
    // With costs, {b,c} at cost 0 would beat {a} at cost 1 and be reported alone. Without levels
    // both must appear.
    o.levels = 0;
    EXPECT_EQ(runGenerator(p, o).models.size(), 2u);
}

TEST(Statistics, RecursionLevelReportsTheOutcome) {
    // "a." leaves nothing to choose and stays at level 0, while "a v b." needs one choice. The
    // last row shows the precedence: an inconsistency is reported as such even when only
    // deterministic consequences were asked for.
    struct Case {
        const char* program;
        bool detcons;
        const char* firstLine;
    } cases[] = {
        {"a v b.", false, "Maximum recursion level   : 1\n"},
        {"a.", false, "Maximum recursion level   : 0\n"},
        {"a v b. :- a. :- b.", false,
         "Maximum recursion level   : n/a (inconsistency in well-founded computation)\n"},
        {"a v b.", true,
         "Maximum recursion level   : n/a (no search: deterministic consequences only)\n"},
        {"a v b. :- a. :- b.", true,
         "Maximum recursion level   : n/a (inconsistency in well-founded computation)\n"},
    };
    for (const Case& c : cases) {
        TextProgram p(c.program);
        RunOptions o;
        o.detcons = c.detcons;
        // Whatever the run prints is caught and thrown away; the statistics are read from the
        // result instead.
        testing::internal::CaptureStdout();
        RunResult r = runGenerator(p, o);
        testing::internal::GetCapturedStdout();
        // Keeps the first line with its newline. If there were no newline, npos + 1 would wrap to
        // 0 and the empty string would fail the comparison.
        EXPECT_EQ(r.statistics.substr(0, r.statistics.find('\n') + 1), c.firstLine)
            << c.program << (c.detcons ? " -det" : "");
    }
}

}  // namespace
