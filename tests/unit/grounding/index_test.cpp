// Argument indexes: lists in the set's own order, also after atoms are added.
#include <gtest/gtest.h>

#include <sstream>

#include "ground_fixture.h"
#include "grounding/index.h"

using namespace velmor::grounding;
using namespace velmor;

namespace {

// A null list prints as the empty string, just as an empty list does, so the cases without a match
// compare the lookup with nullptr instead.
std::string Text(const IndexRegistry::List* l) {
    std::ostringstream out;
    if (l)
        for (const ATOM* a : *l)
            out << *a << " ";
    return out.str();
}

ATOM Pair(unsigned pred, int x, int y) {
    return ATOM::fromIndex(pred, std::vector<TERM>{TERM(x, 0), TERM(y, 0)});
}

TEST(IndexRegistry, ListsFollowSetOrderAcrossAdditions) {
    ResetProgram();
    const unsigned p = ATOM::Predicates.add("idx_p", 2, PREDICATE_NAMES::PRED_IDB).first;
    VATOMSET set;
    IndexRegistry reg;
    for (int x : {5, 1, 3})
        set.setFor(p).insert(Pair(p, x, 7));
    set.setFor(p).insert(Pair(p, 2, 8));
    // Lookups take the index of the term, not the integer it was made from.
    const unsigned seven = TERM(7, 0).index;
    EXPECT_EQ(Text(reg.lookup(set, p, 1, seven)), "idx_p(1,7) idx_p(3,7) idx_p(5,7) ");
    EXPECT_EQ(reg.countOf(set, p, 1, TERM(8, 0).index), 1u);
    EXPECT_EQ(reg.lookup(set, p, 1, TERM(9, 0).index), nullptr);
    // additions land in their place, earlier and later ones alike
    for (int x : {4, 0, 9}) {
        auto r = set.setFor(p).insert(Pair(p, x, 7));
        // The insertion comes first and the registry gets the atom as the set holds it, since the
        // lists hold pointers to atoms.
        reg.added(set, *r.first);
    }
    EXPECT_EQ(Text(reg.lookup(set, p, 1, seven)),
              "idx_p(0,7) idx_p(1,7) idx_p(3,7) idx_p(4,7) idx_p(5,7) idx_p(9,7) ");
    // The lists are dropped while the atoms they point to still exist; clear destroys those atoms.
    reg.dropSet(set);
    set.setFor(p).clear();
    EXPECT_EQ(reg.lookup(set, p, 1, seven), nullptr);
}

}  // namespace
