// Atom sets, interpretations, ground interpretations and ground atom sets.
#include <gtest/gtest.h>

#include <set>

#include "core/atomset.h"
#include "core/interpret.h"
#include "core/state.h"

using namespace velmor;

namespace {
// Exercises the containers that hold atoms by truth: atom sets split by predicate, the
// interpretation with its positive and undefined parts, the ground interpretation with undo
// trails, and ground atom sets kept as flags. The ground types take their size from a static SIZE,
// which has to be set before an object is built and is put back to 0 at the end of the test.
ATOM unary(const char* pred, const char* arg) {
    std::vector<TERM> a{TERM(arg)};
    return ATOM(pred, &a);
}
}  // namespace

TEST(AtomSets, FindOnAPredicateNeverInsertedIsEmpty) {
    VATOMSET set;
    // Interns vs_far before vs_other, so its index is the lower one and falls inside the vector
    // once vs_other is added.
    ATOM far = unary("vs_far", "x");
    ATOMSET::FIND_RESULT r;
    set.find(far, r);
    EXPECT_TRUE(r.first == r.end);
    EXPECT_FALSE(set.contains(far));
    set.add(unary("vs_other", "x"));
    // The vector grew to the predicate count; the set of vs_far stays empty.
    set.find(far, r);
    EXPECT_TRUE(r.first == r.end);
    ASSERT_NE(r.pred, nullptr);
    EXPECT_STREQ(r.pred->name, "vs_far");
}

TEST(AtomSets, FindGivesTheRangeOfOnePredicate) {
    VATOMSET set;
    set.add(unary("vs_p", "b"));
    set.add(unary("vs_p", "a"));
    set.add(unary("vs_q", "a"));
    ATOMSET::FIND_RESULT r;
    // find uses the atom's predicate alone: "zzz" was not added, yet the range covers both vs_p
    // atoms. Use contains to ask for one particular atom.
    set.find(unary("vs_p", "zzz"), r);
    EXPECT_EQ(std::distance(r.first, r.end), 2);
    EXPECT_EQ(set.count(), 3u);
    EXPECT_TRUE(set.remove(unary("vs_p", "a")));
    EXPECT_FALSE(set.remove(unary("vs_p", "a")));
}

TEST(Interpretations, AddPositiveMovesAnAtomOutOfUndefined) {
    INTERPRET in;
    ATOM pa = unary("in_p", "a");
    in.addUndefined(pa);
    EXPECT_TRUE(in.isUndefined(pa));
    // not p(a) is not true while p(a) is possibly true
    EXPECT_FALSE(in.isTrue(TLITERAL<ATOM>(true, pa)));
    EXPECT_FALSE(in.isTrue(TLITERAL<ATOM>(false, pa)));
    // Moves the atom from the undefined to the positive part; the repeated call has no further
    // effect, so the count stays 1.
    in.addPositive(pa);
    in.addPositive(pa);
    EXPECT_TRUE(in.isPositive(pa));
    EXPECT_FALSE(in.isUndefined(pa));
    EXPECT_EQ(in.positive.count(), 1u);
    EXPECT_TRUE(in.isTrue(TLITERAL<ATOM>(false, pa)));
    ATOM pb = unary("in_p", "b");
    EXPECT_TRUE(in.isTrue(TLITERAL<ATOM>(true, pb)));  // in neither part: false
}

TEST(GroundInterpretations, TrailsUndoToTheLastMarker) {
    GINTERPRET::SIZE = 4;
    GINTERPRET g(2);
    EXPECT_EQ(g.values.size(), 4u);
    EXPECT_EQ(g.cost.levels, 2u);
    g.logging = true;
    // Set before the marker, so this entry survives the undo and is the one left on the atom
    // trail.
    g.setValue(0u, MUST_BE_TRUE);
    g.pushMarker();
    g.setValue(1u, FALSE);
    g.setValue(0u, TRUE_FROM_MUST_BE_TRUE);
    g.setValue(2u, MUST_BE_TRUE);
    g.addCost(1, 3000);
    // The counter follows the open MUST_BE_TRUE values: atom 0 brings it to 1, its change to true
    // takes it to 0, and atom 2 brings it back to 1.
    EXPECT_EQ(g.mbtCount, 1);
    EXPECT_TRUE(g.isTrue(GATOM::fromIndex(0)));
    // Restores everything since the marker and takes the marker off too. Atom 2 leaves the count
    // and atom 0 comes back into it, so mbtCount is 1 again, and the 3000 is gone from the cost.
    g.undo();
    EXPECT_EQ(g.values[0], MUST_BE_TRUE);
    EXPECT_EQ(g.values[1], UNDEFINED);
    EXPECT_EQ(g.values[2], UNDEFINED);
    EXPECT_EQ(g.mbtCount, 1);
    EXPECT_EQ(g.cost[1], 0u);
    EXPECT_EQ(g.atomTrail.size(), 1u);
    EXPECT_TRUE(g.costTrail.empty());
    GINTERPRET none(0, FALSE);
    EXPECT_EQ(none.cost.levels, 0u);
    EXPECT_TRUE(none.cost.weights.empty());
    EXPECT_EQ(none.values[3], FALSE);
    // SIZE is static, so a value left here would size the ground interpretations of later tests.
    GINTERPRET::SIZE = 0;
}

TEST(GroundInterpretations, TruthValueNames) {
    struct Case {
        TruthValue v;
        const char* name;
        bool isTrue;
    };
    // MUST_BE_TRUE does not count as true; only the two TRUE_FROM values do.
    const Case cases[] = {{UNDEFINED, "UNDEFINED", false},
                          {FALSE, "FALSE", false},
                          {MUST_BE_TRUE, "MUST_BE_TRUE", false},
                          {TRUE_FROM_MUST_BE_TRUE, "TRUE (FROM MUST_BE_TRUE)", true},
                          {TRUE_FROM_UNDEFINED, "TRUE (FROM UNDEFINED)", true}};
    for (const Case& c : cases) {
        EXPECT_STREQ(truthValueName(c.v), c.name);
        EXPECT_EQ(isTrueValue(c.v), c.isTrue);
    }
}

TEST(GroundAtomSets, FlagsAndLexicographicOrder) {
    GATOMSET::SIZE = 3;
    GATOMSET a, b;
    EXPECT_TRUE(a.empty());
    a.add(2u);
    b.add(0u);
    // As flags a is 001 and b is 100; they differ first at index 0, where a has false, so a sorts
    // before b.
    EXPECT_TRUE(a < b);  // index 0 decides first: false before true
    EXPECT_FALSE(b < a);
    std::set<GATOMSET> s{a, b, a};
    EXPECT_EQ(s.size(), 2u);
    GATOMSET c(a);
    c.add(1u);
    EXPECT_TRUE(a.contains(2u) && !a.contains(1u));
    EXPECT_EQ(c.count(), 2u);
    GATOMSET::SIZE = 0;
}

TEST(AtomSets, RangesStayValidWhileTheVectorGrows) {
    // Inserting atoms of predicates beyond the current size while walking
    // one predicate's range (as a grounder deriving new heads does).
    VATOMSET set;
    set.add(unary("grow_p", "a"));
    set.add(unary("grow_p", "b"));
    ATOMSET::FIND_RESULT r;
    set.find(unary("grow_p", "a"), r);
    int seen = 0;
    // New predicates make the outer vector reallocate during this walk. The iterators point into
    // the set of grow_p, so that set must be moved and not rebuilt when the vector grows.
    for (auto it = r.first; it != r.end; ++it) {
        ++seen;
        std::string fresh = "grow_new_" + std::to_string(seen);
        for (int k = 0; k < 50; ++k)
            set.add(unary((fresh + "_" + std::to_string(k)).c_str(), "x"));
    }
    EXPECT_EQ(seen, 2);
    // The 2 original atoms plus 2 rounds of 50 new ones.
    EXPECT_EQ(set.count(), 102u);
}
