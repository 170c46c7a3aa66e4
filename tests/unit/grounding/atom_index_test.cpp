// The true-atom index: exact answers in both slot forms, across growth and
// the switch from packed atoms to pointers.
#include <gtest/gtest.h>

#include <vector>

#include "ground_fixture.h"
#include "grounding/atom_index.h"

namespace {

// Inserts into the set first, then into the index, as the grounder does.
void Add(VATOMSET &set, AtomIndex &index, ATOM a) {
    auto r = set.setFor(a.pred).insert(std::move(a));
    if (r.second) index.add(*r.first, AtomFilter::hashOf(*r.first), set);
}

bool Has(const AtomIndex &index, const ATOM &a) { return index.contains(a, AtomFilter::hashOf(a)); }

ATOM Make(unsigned pred, std::vector<TERM> args) { return ATOM::fromIndex(pred, std::move(args)); }

TEST(AtomIndex, KeysOfDifferentShapesNeverMeet) {
    ResetProgram();
    const unsigned p = ATOM::Predicates.add("ai_p", 2, PREDICATE_NAMES::PRED_IDB).first;
    const TERM c("a"), i7(7, 0);
    // the same index as a constant and as an integer must stay apart, and
    // an atom of one argument must not match one of two
    const TERM asConstant = TERM::make(TERM::CONSTANT, i7.index);
    VATOMSET set;
    AtomIndex index;
    Add(set, index, Make(p, {c, i7}));
    Add(set, index, Make(p, {i7}));
    Add(set, index, Make(p, {}));
    struct Case {
        std::vector<TERM> args;
        bool present;
    } cases[] = {
        {{c, i7}, true},          {{i7}, true},           {{}, true},
        {{i7, c}, false},         {{c}, false},           {{asConstant}, false},
        {{c, asConstant}, false}, {{i7, TERM(0, 0)}, false},
    };
    for (const Case &k : cases) EXPECT_EQ(Has(index, Make(p, k.args)), k.present) << Make(p, k.args);
}

TEST(AtomIndex, ExactAcrossGrowthAndTheSwitchToPointers) {
    ResetProgram();
    const unsigned p = ATOM::Predicates.add("ai_q", 2, PREDICATE_NAMES::PRED_IDB).first;
    VATOMSET set;
    AtomIndex index;
    index.reserve(p, 10);
    for (int x = 0; x < 3000; x += 2) Add(set, index, Make(p, {TERM(x, 0), TERM(x + 1, 0)}));
    // a variable argument cannot be packed: the table rebuilds from the set
    Add(set, index, Make(p, {TERM::variable(3)}));
    for (int x = 3000; x < 5000; x += 2) Add(set, index, Make(p, {TERM(x, 0), TERM(x + 1, 0)}));
    Add(set, index, Make(p, {TERM(1, 0), TERM(2, 0), TERM(3, 0)}));
    for (int x = 0; x < 5000; ++x) {
        ASSERT_EQ(Has(index, Make(p, {TERM(x, 0), TERM(x + 1, 0)})), x % 2 == 0) << x;
        ASSERT_FALSE(Has(index, Make(p, {TERM(x + 1, 0), TERM(x, 0)}))) << x;
    }
    EXPECT_TRUE(Has(index, Make(p, {TERM::variable(3)})));
    EXPECT_FALSE(Has(index, Make(p, {TERM::variable(4)})));
    EXPECT_TRUE(Has(index, Make(p, {TERM(1, 0), TERM(2, 0), TERM(3, 0)})));
    // another predicate's table is untouched, and unknown predicates are empty
    EXPECT_FALSE(Has(index, Make(p + 1, {TERM(0, 0), TERM(1, 0)})));
}

}  // namespace
