// Atoms, the atom order and hash, and ground atoms.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "core/aggregate.h"
#include "core/atom.h"
#include "core/atomset.h"
#include "core/print.h"
#include "core/state.h"
#include "../../support/run_stop.h"

using namespace velmor;

namespace {
// Covers how atoms are registered, instantiated, compared, hashed, copied and printed, and how
// ground atoms are interned. Building an ATOM records its predicate name, arity and kind in the
// static table ATOM::Predicates, so an earlier construction can change what a later one does, and
// several tests depend on that order. Interned constants and ground atoms outlive a test as well,
// which is why the tests use their own names and compare counts with a value taken beforehand.
// Cases that end the run are executed in a child process by EXPECT_EXIT.
std::vector<TERM> terms(std::initializer_list<TERM> t) { return std::vector<TERM>(t); }
// Reduces a comparison result to -1, 0 or 1, so that a test depends on the sign and not on the
// size of the number.
int sign(int x) { return (x > 0) - (x < 0); }
std::string text(const ATOM& a) {
    std::ostringstream s;
    s << a;
    return s.str();
}
}  // namespace

TEST(Atoms, ArityConflictEndsTheRunWithExitOne) {
    auto a = terms({TERM("a")}), ab = terms({TERM("a"), TERM("b")});
    // This construction records arity 1 for arity_p; the conflict below exists only because it ran
    // first.
    ATOM first("arity_p", &a);
    EXPECT_EXIT(ExitOnStop([&] { ATOM("arity_p", &ab); }), ::testing::ExitedWithCode(1),
                "^arity_p, first used with arity 1, now seen with arity 2\\.\n$");
    // Functions and the query ignore the conflict and record nothing.
    ATOM fn("arity_p", &ab, PREDICATE_NAMES::PRED_FUNCTION);
    // The atom has its own two arguments while the table still says 1, so for such atoms the arity
    // has to come from getArity and not from the table.
    EXPECT_EQ(fn.getArity(), 2u);
    EXPECT_EQ(ATOM::Predicates.arities[fn.pred], 1u);
}

// With the last argument true the predicate is stored as magic_mg_q, and its arity is recorded
// there. The message drops the prefix, so the user sees the name mg_q.
TEST(Atoms, MagicArityConflictNamesThePlainName) {
    auto a = terms({TERM("a")}), ab = terms({TERM("a"), TERM("b")});
    ATOM first("mg_q", &a, PREDICATE_NAMES::PRED_IDB, true);
    EXPECT_STREQ(first.getPredName(), "magic_mg_q");
    EXPECT_EXIT(ExitOnStop([&] { ATOM("mg_q", &ab, PREDICATE_NAMES::PRED_IDB, true); }),
                ::testing::ExitedWithCode(1),
                "^mg_q, first used with arity 1, now seen with arity 2\\.\n$");
}

// A kind conflict ends with code 99, the code for internal errors, where a conflict of arity ends
// with code 1.
TEST(Atoms, KindConflictIsAnInternalError) {
    auto a = terms({TERM("a")});
    ATOM edb("kind_p", &a, PREDICATE_NAMES::PRED_EDB);
    EXPECT_EXIT(ATOM("kind_p", &a, PREDICATE_NAMES::PRED_IDB), ::testing::ExitedWithCode(99),
                "An internal error occurred \\(ATOM constructor\\)\\.");
    // PRED_UNDEF fits a kind that is already recorded and leaves it alone: the table still says
    // PRED_EDB afterwards.
    ATOM undef("kind_p", &a, PREDICATE_NAMES::PRED_UNDEF);
    EXPECT_EQ(ATOM::Predicates.kinds[undef.pred], PREDICATE_NAMES::PRED_EDB);
}

TEST(Atoms, InstantiationKeepsUnboundVariables) {
    auto xy = terms({TERM::variable(0), TERM::variable(1)});
    ATOM p("inst_p", &xy);
    // Default terms in the array mean "no binding", so _1 survives in q until entry 1 is set. A
    // partly bound atom is legal but not ground.
    TERM subst[60];
    subst[0] = TERM("inst_a");
    ATOM q(p, subst);
    EXPECT_EQ(text(q), "inst_p(inst_a,_1)");
    EXPECT_FALSE(q.isGround());
    subst[1] = TERM(4, 0);
    EXPECT_TRUE(ATOM(p, subst).isGround());
    // the original is untouched
    EXPECT_EQ(text(p), "inst_p(_0,_1)");
}

// operator!= on atoms returns a three-way int, not a bool: negative, zero or positive, like
// strcmp. The predicate index decides first, then the number of arguments, then the arguments
// themselves.
TEST(Atoms, Order) {
    TERM b("ord_b"), c("ord_c");  // b interned before c
    auto ab = terms({TERM("ord_a"), b}), ac = terms({TERM("ord_a"), c});
    // Integers are ordered by value, so 7 comes before 10; as text, "10" would come first.
    auto seven = terms({TERM(7, 0)}), ten = terms({TERM(10, 0)});
    ATOM pab("ord_p", &ab), pac("ord_p", &ac);
    ATOM p7("ord_n", &seven), p10("ord_n", &ten);
    ATOM zero("ord_z", nullptr);  // later predicate, fewer arguments
    EXPECT_LT(pab != pac, 0);
    EXPECT_GT(pac != pab, 0);
    EXPECT_LT(p7 != p10, 0);
    EXPECT_LT(pab != zero, 0);  // predicate index decides before arguments
    EXPECT_EQ(pab != ATOM(pab), 0);
    EXPECT_TRUE(pab == ATOM(pab));
    EXPECT_TRUE(pab < pac);
    // Argument count decides before arguments (same predicate, kind 5 lets
    // the counts differ).
    auto one = terms({TERM(9, 0)}), two = terms({TERM(1, 0), TERM(1, 0)});
    ATOM f1("ord_f", &one, PREDICATE_NAMES::PRED_FUNCTION),
        f2("ord_f", &two, PREDICATE_NAMES::PRED_FUNCTION);
    EXPECT_LT(f1 != f2, 0);
    // Null and empty argument vectors are the same atom.
    std::vector<TERM> none;
    // A null pointer and an empty vector both mean "no arguments", so code that reads params must
    // cope with either form while the two still compare equal.
    ATOM e1("ord_e", nullptr), e2("ord_e", &none);
    EXPECT_EQ(e1 != e2, 0);
    EXPECT_TRUE(e1.isPropositional() && e2.isPropositional());
}

TEST(Atoms, HashIgnoresTermKindButEqualityDoesNot) {
    // A symbol adds its constant index, an integer its value: the symbol of
    // index k and the integer k hash alike.
    TERM sym("hash_sym");
    // Builds the integer whose value is the symbol's constant index. The two hash alike, but their
    // term indexes differ, and equality goes by those; a hash match alone therefore does not prove
    // that atoms are equal.
    TERM same(static_cast<int>(sym.index), 0);
    ASSERT_NE(same.index, sym.index);
    auto ai = terms({same}), as = terms({sym});
    ATOM pi("hash_p", &ai), ps("hash_p", &as);
    EXPECT_EQ(atomHash(pi), atomHash(ps));
    EXPECT_NE(pi != ps, 0);
    // h = 5*h + c over the name, then 5*h + value.
    EXPECT_EQ(atomHash(pi), 5u * nameHashOf("hash_p") + sym.index);
    // The value enters the hash as an unsigned 32-bit number: -2 adds 4294967294, and the sum
    // wraps without undefined behaviour.
    auto neg = terms({TERM(-2, 0)});
    EXPECT_EQ(atomHash(ATOM("hash_p", &neg)),
              5u * nameHashOf("hash_p") + static_cast<uint32_t>(-2));
}

// Each atom has its own argument vector, so changing an argument of b leaves a as it was.
TEST(Atoms, CopiesAreDeep) {
    auto args = terms({TERM("deep_a")});
    ATOM a("deep_p", &args);
    ATOM b(a);
    ASSERT_NE(a.params, b.params);
    (*b.params)[0] = TERM("deep_b");
    EXPECT_EQ(text(a), "deep_p(deep_a)");
    // An assignment that dropped the old arguments before copying would lose them here, as source
    // and target are one object.
    ATOM& self = a;  // self-assignment, through a reference
    a = self;
    EXPECT_EQ(text(a), "deep_p(deep_a)");
    a = b;
    EXPECT_EQ(text(a), "deep_p(deep_b)");
    ATOM moved(std::move(b));
    EXPECT_EQ(text(moved), "deep_p(deep_b)");
}

// A failed lookup must leave the predicate table as it was. A successful one fills result with the
// known predicate and the arguments passed in, here 3.
TEST(Atoms, LookupByNameNeverAdds) {
    ATOM result;
    unsigned before = ATOM::Predicates.size();
    EXPECT_FALSE(ATOM::getAtomByPredName("lookup_absent", nullptr, result));
    EXPECT_EQ(ATOM::Predicates.size(), before);
    ATOM known("lookup_known", nullptr);
    auto args = terms({TERM(3, 0)});
    ASSERT_TRUE(ATOM::getAtomByPredName("lookup_known", &args, result));
    EXPECT_EQ(text(result), "lookup_known(3)");
}

TEST(Atoms, ComplementAndObjectIdPrinting) {
    auto oa = terms({TERM("obj1"), TERM("cv_a")});
    ATOM pos("cpl_p", &oa);
    // This has to run before "-cpl_p" is constructed. Registering that name changes the answer for
    // the predicate, and so for the atom pos that already exists.
    EXPECT_FALSE(pos.occursComplementary());
    std::ostringstream plain;
    pos.printWithoutObjectID(plain);
    EXPECT_EQ(plain.str(), "cpl_p(obj1,cv_a)");
    ATOM neg("-cpl_p", &oa);
    EXPECT_TRUE(pos.occursComplementary());
    EXPECT_TRUE(neg.occursComplementary());
    std::ostringstream s1, s2;
    pos.printWithoutObjectID(s1);
    auto onlyId = terms({TERM("obj1")});
    ATOM idOnly("cpl_p1", &onlyId), idOnlyNeg("-cpl_p1", &onlyId);
    // Once the complement is known, the first argument is left out: cpl_p(obj1,cv_a) becomes
    // cpl_p(cv_a). If it was the only argument, the parentheses go too.
    idOnly.printWithoutObjectID(s2);
    EXPECT_EQ(s1.str(), "cpl_p(cv_a)");
    EXPECT_EQ(s2.str(), "cpl_p1");
}

namespace {
// The aggregate is allocated with new and handed to ATOM::makeAggregate as a raw pointer; nothing
// here deletes it, so the caller must not use it as its own afterwards.
ATOM countAtom(int lowerValue, int upperValue, bool upperInclusive) {
    auto x = terms({TERM::variable(0)});
    TCONJUNCTION<TLITERAL<ATOM>> conj;
    conj.add(TLITERAL<ATOM>(ATOM("aggr_ord_p", &x)));
    AGGREGATEPRED pred(AGGR_COUNT, x, conj);
    auto* agg =
        new AGGREGATEATOM({TERM(lowerValue, 0), true}, {TERM(upperValue, 0), upperInclusive}, pred);
    return ATOM::makeAggregate("#count", agg);
}
}  // namespace

// For aggregate atoms operator!= gives 1 in both directions, so its sign cannot be used for
// sorting. ATOM::order gives opposite signs when its arguments are swapped.
TEST(Atoms, AggregateAtomsTellOnlyEqualFromDifferentButAreOrderedInContainers) {
    ATOM a = countAtom(1, 3, true), b = countAtom(1, 4, true), c = countAtom(1, 3, false);
    EXPECT_EQ(a != b, 1);
    EXPECT_EQ(b != a, 1);
    EXPECT_EQ(a != c, 1);
    EXPECT_EQ(a != ATOM(a), 0);
    // A real total order: antisymmetric, and a set keeps them apart.
    EXPECT_EQ(sign(ATOM::order(a, b)), -sign(ATOM::order(b, a)));
    EXPECT_NE(ATOM::order(a, b), 0);
    std::set<ATOM> set{a, b, c, ATOM(a)};
    // Four atoms go in and three remain, since the copy of a is equivalent to a.
    EXPECT_EQ(set.size(), 3u);
    ATOMSET as;
    as.insert(a);
    as.insert(b);
    EXPECT_EQ(as.size(), 2u);
    EXPECT_TRUE(as.contains(a) && as.contains(b));
}

TEST(GroundAtoms, InterningAndLookup) {
    auto args = terms({TERM("g_a")});
    ATOM a("g_p", &args);
    unsigned before = GATOM::count();
    GATOM g1(a), g2(a);
    EXPECT_EQ(g1, g2);
    EXPECT_EQ(GATOM::count(), before + 1);
    // Indexes are handed out without gaps: a new atom gets the count as it was before the
    // insertion.
    EXPECT_EQ(g1.index, before);
    EXPECT_TRUE(GATOM::i2hTable[g1.index]->first == a);
    EXPECT_TRUE(g1.getTheRealOne() == a);
    auto found = GATOM::find(a);
    EXPECT_TRUE(found.second);
    EXPECT_EQ(found.first, g1);
    auto missing = terms({TERM("g_missing")});
    // find reports a missing atom through its second member, and that has to be checked before the
    // first is used.
    EXPECT_FALSE(GATOM::find(ATOM("g_p", &missing)).second);
    ATOM moved(a);
    EXPECT_EQ(GATOM(std::move(moved)), g1);
}

TEST(GroundAtoms, NewAtomAfterFreezeIsAnInternalError) {
    auto args = terms({TERM("fz_a")});
    ATOM known("fz_p", &args);
    GATOM g(known);
    // The freeze happens in the child process and so does not reach the other tests, which still
    // intern atoms. Code 3 would tell a changed index apart from the expected code 99.
    EXPECT_EXIT(
        {
            freezeGroundAtoms();
            GATOM again(known);  // existing atoms stay reachable
            if (again.index != g.index)
                std::exit(3);
            auto other = terms({TERM("fz_new")});
            GATOM fresh(ATOM("fz_p", &other));
        },
        ::testing::ExitedWithCode(99),
        "^\nAn internal error occurred \\(freeze violation\\)\\.\nPlease contact <[^>]+>!\n$");
}
