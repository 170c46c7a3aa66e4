// The true-atom index: exact answers in both slot forms, across growth and
// the switch from packed atoms to pointers.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ground_fixture.h"
#include "grounding/atom_index.h"

using namespace velmor::grounding;
using namespace velmor;

namespace {

// Inserts into the set first, then into the index, as the grounder does.
void Add(VATOMSET& set, AtomIndex& index, ATOM a) {
    auto r = set.setFor(a.pred).insert(std::move(a));
    if (r.second)
        index.add(*r.first, AtomHash(*r.first), set);
}

bool Has(const AtomIndex& index, const ATOM& a) { return index.contains(a, AtomHash(a)); }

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
        {{c, i7}, true},
        {{i7}, true},
        {{}, true},
        {{i7, c}, false},
        {{c}, false},
        {{asConstant}, false},
        {{c, asConstant}, false},
        {{i7, TERM(0, 0)}, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Has(index, Make(p, k.args)), k.present) << Make(p, k.args);
}

TEST(AtomIndex, ExactAcrossGrowthAndTheSwitchToPointers) {
    ResetProgram();
    const unsigned p = ATOM::Predicates.add("ai_q", 2, PREDICATE_NAMES::PRED_IDB).first;
    VATOMSET set;
    AtomIndex index;
    index.reserve(p, 10);
    for (int x = 0; x < 3000; x += 2)
        Add(set, index, Make(p, {TERM(x, 0), TERM(x + 1, 0)}));
    // a variable argument cannot be packed: the table rebuilds from the set
    Add(set, index, Make(p, {TERM::variable(3)}));
    for (int x = 3000; x < 5000; x += 2)
        Add(set, index, Make(p, {TERM(x, 0), TERM(x + 1, 0)}));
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

// The packed forms against an ordered set: keys from windows that stay
// small (the bitmap), that widen as new constants come (the bitmap laid out
// again), that are sparse (the hash form), a hash form whose keys later
// fill their window (back to a bitmap), and a column mixing symbols and
// integers (hashed for good), over predicates of none, one and two arguments.
TEST(AtomIndex, DenseAndHashedFormsAgreeWithAnOrderedSet) {
    ResetProgram();
    std::mt19937 rng(7);
    std::vector<TERM> ints, symbols;
    for (int i = 0; i < 10000; ++i)
        ints.push_back(TERM(i, 0));
    for (int i = 0; i < 50; ++i)
        symbols.push_back(TERM(("d" + std::to_string(i)).c_str()));
    using Pick = std::function<TERM(size_t n)>;  // an argument of the n-th atom
    auto upTo = [&](size_t k) { return ints[rng() % k]; };
    struct Shape {
        const char* name;
        unsigned arity;
        size_t atoms;
        Pick pick;
        bool denseAtEnd;
        size_t hashedAfter = 0;  // the keys are hashed once this many atoms are in
    } shapes[] = {
        {"dn_zero", 0, 1, [&](size_t) { return ints[0]; }, true},
        {"dn_one", 1, 300, [&](size_t) { return upTo(400); }, true},
        {"dn_grow", 2, 6000, [&](size_t n) { return upTo(40 + n / 20); }, true},
        {"dn_sparse", 2, 500, [&](size_t) { return ints[(rng() % 200) * 50]; }, false},
        {"dn_fill", 2, 20000,
         [&](size_t n) { return n < 300 ? ints[(rng() % 75) * 8] : upTo(600); }, true, 299},
        {"dn_mixed", 2, 400, [&](size_t) { return rng() % 2 ? upTo(20) : symbols[rng() % 50]; },
         false},
    };
    // one atom at a time, or in batches of random sizes (as the flat storage
    // records them)
    for (bool batched : {false, true})
        for (const Shape& sh : shapes) {
            const std::string name = std::string(sh.name) + (batched ? "_b" : "");
            const unsigned p =
                ATOM::Predicates.add(name.c_str(), sh.arity, PREDICATE_NAMES::PRED_IDB).first;
            VATOMSET set;
            AtomIndex index;
            std::set<ATOM> expected;
            std::deque<ATOM> all;  // batched: every atom, [0, from) recorded
            size_t from = 0, nextBatch = 1;
            auto sync = [&] {
                if (from == all.size())
                    return;
                ASSERT_TRUE(index.addPacked(p, all, from)) << name;
                from = all.size();
            };
            auto make = [&](const Pick& pick, size_t n) {
                std::vector<TERM> args;
                for (unsigned k = 0; k < sh.arity; ++k)
                    args.push_back(pick(n));
                return Make(p, args);
            };
            const Pick anything = [&](size_t) {
                return rng() % 4 ? upTo(1000) : symbols[rng() % 50];
            };
            for (size_t n = 0; n < sh.atoms; ++n) {
                ATOM a = make(sh.pick, n);
                if (!batched) {
                    expected.insert(a);
                    Add(set, index, std::move(a));
                    if (n % 97 == 0)
                        index.reserve(p, 50);
                } else if (expected.insert(a).second) {
                    all.push_back(std::move(a));
                    if (all.size() >= nextBatch) {
                        sync();
                        nextBatch = all.size() + 1 + rng() % 300;
                    }
                }
                if (sh.hashedAfter && n + 1 == sh.hashedAfter) {
                    sync();
                    EXPECT_FALSE(index.dense(p)) << name;
                }
                if (n % 500 == 0 || n + 1 == sh.atoms) {
                    sync();
                    for (int probe = 0; probe < 300; ++probe) {
                        const ATOM q = make(anything, 0);
                        ASSERT_EQ(Has(index, q), expected.count(q) != 0)
                            << name << " " << q << " after " << n;
                    }
                }
            }
            for (const ATOM& a : expected)
                ASSERT_TRUE(Has(index, a)) << name << " " << a;
            EXPECT_EQ(index.dense(p), sh.denseAtEnd) << name;
        }
}

}  // namespace
