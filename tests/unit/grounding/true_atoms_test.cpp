// The flat true-atom storage against an ordered set fed the same batches:
// the same atoms in the same order after every round, whether or not the
// order was read in between, exact membership, and argument indexes over it.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "ground_fixture.h"
#include "grounding/index.h"
#include "grounding/pending.h"
#include "grounding/true_atoms.h"

using namespace velmor::grounding;
using namespace velmor;

namespace {

std::string Text(const TrueAtoms::Order& v) {
    std::ostringstream out;
    for (const ATOM* a : v)
        out << *a << " ";
    return out.str();
}

std::string Text(const std::set<ATOM>& s) {
    std::ostringstream out;
    for (const ATOM& a : s)
        out << a << " ";
    return out.str();
}

ATOM Make(unsigned pred, std::vector<TERM> args) { return ATOM::fromIndex(pred, std::move(args)); }

// Random rounds over predicates of one, two (integers, symbols) and three
// arguments: each round adds a sorted batch of atoms not held yet, one batch
// per predicate, and the order is read after some rounds only.
TEST(TrueAtoms, SameContentsAndOrderAsAnOrderedSet) {
    ResetProgram();
    const unsigned p1 = ATOM::Predicates.add("ta_one", 1, PREDICATE_NAMES::PRED_IDB).first;
    const unsigned p2 = ATOM::Predicates.add("ta_two", 2, PREDICATE_NAMES::PRED_IDB).first;
    const unsigned p3 = ATOM::Predicates.add("ta_three", 3, PREDICATE_NAMES::PRED_IDB).first;
    const unsigned preds[] = {p1, p2, p3};
    const TERM symbols[] = {TERM("a"), TERM("b"), TERM("c")};
    std::mt19937 rng(7);
    auto randomAtom = [&](unsigned pred) {
        std::vector<TERM> args;
        const unsigned arity = pred == p1 ? 1 : pred == p2 ? 2 : 3;
        for (unsigned i = 0; i < arity; ++i) {
            if (pred == p3 && i == 1) {
                args.push_back(symbols[rng() % 3]);
            } else {
                args.push_back(TERM(int(rng() % 40), 0));
            }
        }
        return Make(pred, std::move(args));
    };
    for (bool readEveryRound : {false, true}) {
        TrueAtoms flat;
        std::set<ATOM> reference[3];
        for (int round = 0; round < 40; ++round) {
            for (unsigned k = 0; k < 3; ++k) {
                std::set<ATOM> batch;
                // early rounds large, later ones small, as a closure grows
                const unsigned n = round < 5 ? 60 : rng() % 8;
                for (unsigned i = 0; i < n; ++i) {
                    ATOM a = randomAtom(preds[k]);
                    if (!reference[k].count(a))
                        batch.insert(std::move(a));
                }
                for (const ATOM& a : batch) {
                    reference[k].insert(a);
                    flat.add(ATOM(a));
                }
            }
            flat.endRound();
            if (readEveryRound || round % 13 == 12) {
                for (unsigned k = 0; k < 3; ++k)
                    ASSERT_EQ(Text(flat.sorted(preds[k])), Text(reference[k])) << round;
            }
            for (int probe = 0; probe < 30; ++probe) {
                const unsigned k = rng() % 3;
                const ATOM a = randomAtom(preds[k]);
                ASSERT_EQ(flat.contains(a, AtomHash(a)), reference[k].count(a) != 0) << a;
            }
        }
        size_t total = 0;
        for (const std::set<ATOM>& s : reference)
            total += s.size();
        EXPECT_EQ(flat.total(), total);
        std::vector<std::string> drained(3);
        flat.drain([&](unsigned pred, ATOM&& a) {
            std::ostringstream out;
            out << a << " ";
            drained[pred == p1 ? 0 : pred == p2 ? 1 : 2] += out.str();
        });
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_EQ(drained[k], Text(reference[k]));
        EXPECT_EQ(flat.total(), 0u);
        EXPECT_FALSE(flat.contains(Make(p1, {TERM(1, 0)}), AtomHash(Make(p1, {TERM(1, 0)}))));
    }
}

// Argument index lists over the flat storage stay in atom order when later
// batches interleave with the atoms indexed before.
TEST(TrueAtoms, IndexListsFollowTheOrderAcrossBatches) {
    ResetProgram();
    const unsigned p = ATOM::Predicates.add("ta_idx", 2, PREDICATE_NAMES::PRED_IDB).first;
    auto pair = [&](int x, int y) { return Make(p, {TERM(x, 0), TERM(y, 0)}); };
    TrueAtoms flat;
    IndexRegistry reg;
    for (int x : {1, 3, 5})
        flat.add(pair(x, 7));
    flat.endRound();
    const unsigned seven = TERM(7, 0).index;
    std::ostringstream first;
    for (const ATOM* a : *reg.lookup(flat, p, 1, seven))
        first << *a << " ";
    EXPECT_EQ(first.str(), "ta_idx(1,7) ta_idx(3,7) ta_idx(5,7) ");
    for (int x : {0, 4, 9})
        reg.added(flat, flat.add(pair(x, 7)));
    flat.endRound();
    std::ostringstream second;
    for (const ATOM* a : *reg.lookup(flat, p, 1, seven))
        second << *a << " ";
    EXPECT_EQ(second.str(),
              "ta_idx(0,7) ta_idx(1,7) ta_idx(3,7) ta_idx(4,7) ta_idx(5,7) ta_idx(9,7) ");
    EXPECT_EQ(Text(flat.sorted(p)), second.str());
    EXPECT_EQ(reg.countOf(flat, p, 0, TERM(4, 0).index), 1u);
}

// Derivations buffered in an iteration: probes interleaved with additions
// (the table is filled only when a probe comes, or never), each flush one
// sorted batch into the flat storage; a predicate whose batches always
// continue the order drains straight from its arena, one whose batches
// interleave through the merged order, both in atom order.
TEST(PendingAtoms, ProbesAndFlushesAgreeWithAnOrderedSet) {
    ResetProgram();
    const unsigned rising = ATOM::Predicates.add("pa_rising", 2, PREDICATE_NAMES::PRED_IDB).first;
    const unsigned mixed = ATOM::Predicates.add("pa_mixed", 2, PREDICATE_NAMES::PRED_IDB).first;
    std::mt19937 rng(11);
    TrueAtoms flat;
    PendingAtoms pending;
    std::set<ATOM> held;
    for (int round = 0; round < 30; ++round) {
        std::set<ATOM> inRound;
        // rounds without any probe leave the table unbuilt
        const bool probed = round % 3 != 0;
        // two large rounds: one predicate over integers only (sorted digit
        // by digit), then both predicates and symbols among the integers
        // (keys too wide for that: compared)
        const int n = round == 5 || round == 6 ? 6000 : 200;
        for (int i = 0; i < n; ++i) {
            // pa_rising: this round's atoms follow every earlier one
            const bool up = round != 5 && rng() % 2;
            const TERM first = round == 6 && rng() % 2
                                   ? TERM(("s" + std::to_string(rng() % 9)).c_str())
                                   : TERM(int(rng() % 300), 0);
            const ATOM a = up ? Make(rising, {TERM(round, 0), TERM(int(rng() % 50), 0)})
                              : Make(mixed, {first, TERM(int(rng() % 300), 0)});
            const uint64_t h = AtomHash(a);
            const bool known = held.count(a) || inRound.count(a);
            if (probed) {
                ASSERT_EQ(pending.contains(a, h) || flat.contains(a, h), known) << a;
            }
            if (known)
                continue;
            inRound.insert(a);
            pending.add(ATOM(a), h);
        }
        EXPECT_EQ(pending.size(), inRound.size());
        pending.flush(flat);
        EXPECT_TRUE(pending.empty());
        held.insert(inRound.begin(), inRound.end());
    }
    std::ostringstream drained;
    flat.drain([&](unsigned, ATOM&& a) { drained << a << " "; });
    EXPECT_EQ(drained.str(), Text(held));
}

}  // namespace
