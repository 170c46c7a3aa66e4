// The rules' records kept between checks: after each refresh of a run of
// nearby checks (one atom's value or membership changed at a time, as the
// model generator makes them) every record is the one a fresh memo computes
// from the same interpretation; a memo handed other lists starts afresh;
// and the fixpoint and the search over the flat rules decide as the walks
// over the rule objects do.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "brute_force.h"
#include "checker/flat_rules.h"
#include "checker/rule_memo.h"
#include "checker/unfounded.h"

using namespace velmor::checker;
using namespace velmor;

namespace {

void expectSameRecords(const RuleMemo& kept, const RuleMemo& fresh, size_t rules, bool clauses) {
    for (size_t i = 0; i < rules; ++i) {
        if (!clauses) {
            EXPECT_EQ(kept.supports()[i].head, fresh.supports()[i].head) << "rule " << i;
            EXPECT_EQ(kept.supports()[i].inside, fresh.supports()[i].inside) << "rule " << i;
            continue;
        }
        ASSERT_EQ(kept.clauseLength(i), fresh.clauseLength(i)) << "rule " << i;
        for (int k = 0; k < kept.clauseLength(i); ++k)
            EXPECT_EQ(kept.clause(i)[k], fresh.clause(i)[k]) << "rule " << i;
    }
}

// One value of each kind an atom takes in a check.
const TruthValue kValues[] = {UNDEFINED, FALSE, MUST_BE_TRUE, TRUE_FROM_MUST_BE_TRUE,
                              TRUE_FROM_UNDEFINED};

TEST(RuleMemo, NearbyChecksKeepEveryRecordExact) {
    std::mt19937 rng(8400);
    RuleMemo kept;
    for (int round = 0; round < 80; ++round) {
        const PROP_PROGRAM p = randomProgram(rng, 8);
        GATOMSET::SIZE = GINTERPRET::SIZE = p.atoms;
        const GRULES rules = groundRules(p);
        const FlatRules flat(rules);
        GINTERPRET I(0, FALSE);
        GATOMSET X;
        for (int step = 0; step < 25; ++step) {
            const unsigned a = rng() % p.atoms;
            if (rng() % 2)
                I.values[a] = kValues[rng() % 5];
            else
                X.flags[a] ^= 1;
            const bool clauses = step % 2 == 1;
            RuleMemo fresh;
            if (clauses) {
                kept.refreshClauses(flat, I, X);
                fresh.refreshClauses(flat, I, X);
            } else {
                kept.refreshSupport(flat, I, X);
                fresh.refreshSupport(flat, I, X);
            }
            expectSameRecords(kept, fresh, rules.size(), clauses);
        }
    }
}

// The clause records are those of constrainsUnfoundedSets, each atom once.
TEST(RuleMemo, ClausesAreThoseOfTheConstrainingRules) {
    GATOMSET::SIZE = GINTERPRET::SIZE = 4;
    PROP_PROGRAM p;
    p.atoms = 4;
    // 0 v 1 :- 2, 2, 3.   1 :- 1.   0 v 0 :- 3.
    p.rules.push_back(PROP_RULE{{0, 1}, {2, 2, 3}, {}});
    p.rules.push_back(PROP_RULE{{1}, {1}, {}});
    p.rules.push_back(PROP_RULE{{0, 0}, {3}, {}});
    const GRULES rules = groundRules(p);
    const FlatRules flat(rules);
    GINTERPRET I(0, TRUE_FROM_UNDEFINED);
    GATOMSET X;
    X.flags = {1, 1, 1, 0};
    RuleMemo memo;
    memo.refreshClauses(flat, I, X);
    ASSERT_EQ(memo.clauseLength(0), 3);
    EXPECT_EQ(memo.clause(0)[0], 2u);
    EXPECT_EQ(memo.clause(0)[1], 0u | RuleMemo::kHeadBit);
    EXPECT_EQ(memo.clause(0)[2], 1u | RuleMemo::kHeadBit);
    EXPECT_EQ(memo.clauseLength(1), -1);  // self-supporting
    ASSERT_EQ(memo.clauseLength(2), 1);
    EXPECT_EQ(memo.clause(2)[0], 0u | RuleMemo::kHeadBit);
    for (unsigned r = 0; r < 3; ++r)
        EXPECT_EQ(memo.clauseLength(r) >= 0, constrainsUnfoundedSets(rules[r], I, X));
    // atom 1 false: rule 0's head keeps only atom 0
    I.values[1] = FALSE;
    memo.refreshClauses(flat, I, X);
    ASSERT_EQ(memo.clauseLength(0), 2);
    EXPECT_EQ(memo.clause(0)[1], 0u | RuleMemo::kHeadBit);
    // the same memo on other lists of the same size starts afresh
    PROP_PROGRAM q = p;
    q.rules[0].pos = {3};
    const GRULES other = groundRules(q);
    const FlatRules otherFlat(other);
    memo.refreshClauses(otherFlat, I, X);
    ASSERT_EQ(memo.clauseLength(0), 1);
    EXPECT_EQ(memo.clause(0)[0], 0u | RuleMemo::kHeadBit);
}

// Runs of nearby checks: the fixpoint over the flat rules (from the records)
// leaves the remainder the walk over the rule objects leaves, and the search
// over the flat rules gives the verdict of the search over the objects.
TEST(RuleMemo, FlatChecksDecideAsTheObjectWalks) {
    std::mt19937 rng(8401);
    unsigned sat = 0, unsat = 0;
    for (int round = 0; round < 60; ++round) {
        const PROP_PROGRAM p = randomProgram(rng, 8);
        GATOMSET::SIZE = GINTERPRET::SIZE = p.atoms;
        const GRULES rules = groundRules(p);
        const FlatRules flat(rules);
        GINTERPRET I(0, FALSE);
        GATOMSET S;
        for (unsigned a = 0; a < p.atoms; ++a)
            S.flags[a] = rng() % 3 != 0;
        for (int step = 0; step < 20; ++step) {
            I.values[rng() % p.atoms] = kValues[rng() % 5];
            GATOMSET X, Y;
            unsigned count = 0;
            for (unsigned a = 0; a < p.atoms; ++a)
                if (I.values[a] == MUST_BE_TRUE || isTrueValue(I.values[a])) {
                    X.flags[a] = Y.flags[a] = 1;
                    ++count;
                }
            unsigned countY = count;
            FixpointR(flat, I, X, count);
            FixpointR(rules, I, Y, countY);
            ASSERT_EQ(X.flags, Y.flags) << programText(p);
            ASSERT_EQ(count, countY);
            const bool verdict = SearchUnfoundedSet(flat, I, S, X, nullptr);
            EXPECT_EQ(verdict, SearchUnfoundedSet(rules, I, S, X, nullptr)) << programText(p);
            ++(verdict ? sat : unsat);
        }
    }
    EXPECT_GT(sat, 50u);
    EXPECT_GT(unsat, 50u);
}

}  // namespace
