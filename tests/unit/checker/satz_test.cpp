// The inner satisfiability search on clause sets: verdicts against
// exhaustive enumeration, the models it reports, and the degenerate inputs.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "checker/satz.h"

using namespace velmor::checker;
using namespace velmor;

namespace {

using CNF = std::vector<std::vector<int> >;

// A clause holds when some literal's sign matches its variable's value, so an empty clause fails
// and an empty clause set passes. The model is indexed from 1, slot 0 being unused, and must have
// a slot for the largest variable in the clauses, since nothing here checks the bound.
bool satisfies(const CNF& cnf, const std::vector<char>& model) {
    for (const std::vector<int>& c : cnf) {
        bool sat = false;
        for (int l : c)
            sat |= (l > 0) == (model[l > 0 ? l : -l] != 0);
        if (!sat)
            return false;
    }
    return true;
}

// Bit v - 1 of the counter m is the value of variable v: with three variables, m = 5 sets 1 and 3
// true and 2 false. The shift needs nbVar below 32, and the time doubles with each variable, so
// callers keep nbVar small (18 at most here).
bool bruteForceSat(int nbVar, const CNF& cnf) {
    std::vector<char> model(nbVar + 1, 0);
    for (uint32_t m = 0; m < (1u << nbVar); ++m) {
        for (int v = 1; v <= nbVar; ++v)
            model[v] = (m >> (v - 1)) & 1;
        if (satisfies(cnf, model))
            return true;
    }
    return false;
}

struct SmallCase {
    const char* name;
    int nbVar;
    CNF cnf;
    bool sat;
};

TEST(Satz, SmallInstances) {
    // In the last case the clause pairs say 1 differs from 2, 2 from 3 and 1 from 3, which two
    // truth values cannot meet.
    const SmallCase cases[] = {
        {"no clauses", 3, {}, true},
        {"opposite units", 2, {{1}, {-1}}, false},
        {"empty clause alone", 2, {{}}, false},
        {"empty clause among others", 3, {{1, 2}, {}, {-3}}, false},
        {"root propagation satisfies all", 3, {{1}, {-1, 2}, {-2, 3}}, true},
        {"root propagation conflict", 3, {{1}, {-1, 2}, {-2}}, false},
        {"pure literals only", 3, {{1, 2}, {2, 3}, {1, 3}}, true},
        {"repeated literal", 1, {{-1, -1}, {1, 1}}, false},
        {"tautology is no constraint", 1, {{1, -1}, {-1}}, true},
        {"guess with exclusion", 2, {{1, 2}, {-1, -2}}, true},
        {"xor chain unsat", 3, {{1, 2}, {-1, -2}, {2, 3}, {-2, -3}, {1, 3}, {-1, -3}}, false},
    };
    for (const SmallCase& c : cases) {
        std::vector<char> model;
        EXPECT_EQ(satz::solve(c.nbVar, c.cnf, &model), c.sat) << c.name;
        if (c.sat) {
            EXPECT_TRUE(satisfies(c.cnf, model)) << c.name;
        }
    }
}

TEST(Satz, VariablesInNoClauseAreSetTrue) {
    std::vector<char> model;
    ASSERT_TRUE(satz::solve(3, {{-2}}, &model));
    // Either value of 1 and 3 would satisfy the clauses, so checking the model against them would
    // not notice a change; the values themselves are compared.
    EXPECT_EQ(model[1], 1);
    EXPECT_EQ(model[2], 0);
    EXPECT_EQ(model[3], 1);
}

// Pigeon hole: n+1 pigeons in n holes needs a real search with backtracking.
CNF pigeonHole(int holes) {
    const int pigeons = holes + 1;
    // Numbers start at 1 because a literal's sign carries its polarity and 0 has none. With 2
    // holes, pigeon 2 in hole 1 is 2 * 2 + 1 + 1 = 6, the last of the holes * (holes + 1)
    // variables.
    auto var = [&](int p, int h) { return p * holes + h + 1; };
    CNF cnf;
    for (int p = 0; p < pigeons; ++p) {
        std::vector<int> c;
        for (int h = 0; h < holes; ++h)
            c.push_back(var(p, h));
        cnf.push_back(c);
    }
    // No two pigeons share a hole; q starts after p so that each pair is excluded once. For 2
    // holes this gives 6 clauses besides the 3 that place the pigeons.
    for (int h = 0; h < holes; ++h)
        for (int p = 0; p < pigeons; ++p)
            for (int q = p + 1; q < pigeons; ++q)
                cnf.push_back({-var(p, h), -var(q, h)});
    return cnf;
}

TEST(Satz, PigeonHoleIsUnsatisfiable) {
    for (int holes = 2; holes <= 6; ++holes)
        EXPECT_FALSE(satz::solve(holes * (holes + 1), pigeonHole(holes), nullptr)) << holes;
    EXPECT_GT(satz::lastCounters().backtracks, 0);
}

TEST(Satz, RandomThreeSatAgreesWithEnumeration) {
    std::mt19937 rng(12345);
    int satCount = 0;
    for (int round = 0; round < 600; ++round) {
        // At most 14 variables, so enumeration tries no more than 16384 assignments a round.
        const int nbVar = 3 + rng() % 12;
        const int nbClause = 1 + rng() % (5 * nbVar);
        CNF cnf;
        for (int j = 0; j < nbClause; ++j) {
            std::vector<int> c;
            const int len = 1 + rng() % 4;
            // Variables are drawn independently, so a clause may repeat a literal or hold both
            // signs of one.
            for (int k = 0; k < len; ++k) {
                const int v = 1 + rng() % nbVar;
                c.push_back(rng() % 2 ? v : -v);
            }
            cnf.push_back(c);
        }
        std::vector<char> model;
        const bool expected = bruteForceSat(nbVar, cnf);
        // An ASSERT, so that a wrong verdict ends the test before the model is indexed below.
        ASSERT_EQ(satz::solve(nbVar, cnf, &model), expected) << "round " << round;
        if (expected) {
            ++satCount;
            ASSERT_TRUE(satisfies(cnf, model)) << "round " << round;
        }
    }
    // both verdicts occur often enough for the comparison to mean something
    EXPECT_GT(satCount, 100);
    EXPECT_LT(satCount, 500);
}

TEST(Satz, BoundedLastPassStaysExact) {
    // Clauses of three to five literals only: no variable has binary
    // occurrences, so every branching step looks ahead on just the few best
    // scored of many active variables.  The verdicts must still agree with
    // enumeration on both sides of the threshold.
    std::mt19937 rng(2024);
    int satCount = 0;
    const int rounds = 60;
    for (int round = 0; round < rounds; ++round) {
        const int nbVar = 14 + rng() % 5;
        const int nbClause = 5 * nbVar + rng() % (8 * nbVar);
        CNF cnf;
        for (int j = 0; j < nbClause; ++j) {
            std::vector<int> c;
            const int len = 3 + rng() % 3;
            // Draws again until the variables are distinct; a repeat would in effect shorten a
            // clause, possibly to a binary one. The loop ends because there are at least 14
            // variables for at most 5 places.
            while ((int)c.size() < len) {
                const int v = 1 + rng() % nbVar;
                bool seen = false;
                for (int l : c)
                    seen |= l == v || l == -v;
                if (!seen)
                    c.push_back(rng() % 2 ? v : -v);
            }
            cnf.push_back(c);
        }
        std::vector<char> model;
        const bool expected = bruteForceSat(nbVar, cnf);
        ASSERT_EQ(satz::solve(nbVar, cnf, &model), expected) << "round " << round;
        if (expected) {
            ++satCount;
            ASSERT_TRUE(satisfies(cnf, model)) << "round " << round;
        }
    }
    // With 60 rounds, each verdict must come up more than 10 times.
    EXPECT_GT(satCount, rounds / 6);
    EXPECT_LT(satCount, rounds - rounds / 6);
}

TEST(Satz, HardRandomInstancesGiveModels) {
    // near the threshold ratio, larger than enumeration allows: a reported
    // model must satisfy every clause, and a planted model makes it satisfiable
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        const int nbVar = 60;
        std::vector<char> planted(nbVar + 1);
        for (int v = 1; v <= nbVar; ++v)
            planted[v] = rng() % 2;
        CNF cnf;
        while ((int)cnf.size() < 4 * nbVar) {
            std::vector<int> c;
            for (int k = 0; k < 3; ++k) {
                const int v = 1 + rng() % nbVar;
                c.push_back(rng() % 2 ? v : -v);
            }
            // Only clauses the planted assignment satisfies are kept, so the whole set is
            // satisfiable however the rest are drawn.
            if (satisfies({c}, planted))
                cnf.push_back(c);
        }
        std::vector<char> model;
        ASSERT_TRUE(satz::solve(nbVar, cnf, &model));
        EXPECT_TRUE(satisfies(cnf, model));
    }
}

TEST(Satz, TablesGrowBeyondAnyFixedSize) {
    // 150,000 variables and 450,000 clauses: an implication chain from a unit
    // clause plus a second, unconstrained binary clause per step.
    const int n = 150000;
    CNF cnf;
    // The chain takes 1 + 3 * (n - 1) clauses, which leaves room for the one added at the end.
    cnf.reserve(3 * n);
    cnf.push_back({1});
    for (int v = 1; v < n; ++v) {
        cnf.push_back({-v, v + 1});
        cnf.push_back({v, v + 1});
        cnf.push_back({-v, v + 1, 1});
    }
    std::vector<char> model;
    ASSERT_TRUE(satz::solve(n, cnf, &model));
    EXPECT_EQ(model[n], 1);
    // The unit clause 1 forces every variable in turn up to n, so denying n contradicts the whole
    // chain.
    cnf.push_back({-n});
    EXPECT_FALSE(satz::solve(n, cnf, nullptr));
}

TEST(Satz, LaterCallDoesNotDependOnEarlierOne) {
    CNF big = pigeonHole(5);
    EXPECT_FALSE(satz::solve(30, big, nullptr));
    std::vector<char> model;
    // The unit makes 1 false and the first clause then makes 2 true, so this is the only model and
    // its values can be compared exactly.
    ASSERT_TRUE(satz::solve(2, {{1, 2}, {-1, -2}, {-1}}, &model));
    EXPECT_EQ(model[1], 0);
    EXPECT_EQ(model[2], 1);
    EXPECT_FALSE(satz::solve(1, {{1}, {-1}}, nullptr));
}

TEST(Satz, LiteralOutOfRangeIsRejected) {
    // Literal 1 alone could satisfy this clause, so false here comes from the 3 being out of
    // range; the caller sees the same result as for an unsatisfiable set.
    EXPECT_FALSE(satz::solve(2, {{1, 3}}, nullptr));
    EXPECT_FALSE(satz::solve(2, {{0}}, nullptr));
}

}  // namespace
