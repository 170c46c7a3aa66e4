// The atoms the grounder holds true: of I, and of each delta.
//
// How it works: per predicate the atoms live in an append-only arena (a
// deque, so their addresses never change) and a vector of pointers gives
// them in atom order. Atoms arrive in batches, one per round, each in atom
// order. A batch whose first atom follows the last one held simply extends
// the order; any other batch starts a new sorted run, and the runs are merged
// (pairwise, O(n log runs)) the first time the order is read again. A
// predicate whose order is never read before the end (the true atoms of I
// while a recursive predicate grows, or a predicate derived by an exit rule)
// is never merged at all until then, and one merge per round is the most
// that reading it every round costs. Membership is one probe of an exact
// table (AtomIndex: a bitmap or a hash table), brought up to date with the
// atoms added since the last probe of that predicate, as one batch, so a
// predicate nobody asks about is never indexed.
//
// Invariants: no atom is held twice; within one round the atoms of a
// predicate are added in atom order; `order` lists every atom of the arena
// exactly once and order[0, runs[0]) (or all of it, without runs) is in atom
// order, as is every run; while no run ever started, order[i] is &atoms[i];
// atoms[0, indexed) are in the table. Pointers to atoms stay valid until
// clear() or drain().
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/atom.h"
#include "core/atomset.h"
#include "core/check.h"
#include "grounding/atom_hash.h"
#include "grounding/atom_index.h"
#include "grounding/atom_key.h"

namespace velmor::grounding {

class TrueAtoms {
public:
    using Order = std::vector<const ATOM*>;

    size_t size(unsigned pred) const { return pred < preds.size() ? preds[pred].order.size() : 0; }
    size_t total() const {
        size_t n = 0;
        for (const Pred& p : preds)
            n += p.order.size();
        return n;
    }
    unsigned predicates() const { return unsigned(preds.size()); }

    // Adds an atom not held yet; see the order invariant above.
    const ATOM& add(ATOM&& a) {
        Pred& p = predFor(a.pred);
        p.atoms.push_back(std::move(a));
        const ATOM* x = &p.atoms.back();
        if (p.lastRound != round) {
            p.lastRound = round;
            if (!p.order.empty() && !(*p.order.back() < *x)) {
                p.runs.push_back(p.order.size());
                p.arenaInOrder = false;
            }
        } else {
            VELMOR_CHECK(*p.order.back() < *x, "a round adds a predicate's atoms in atom order");
        }
        p.order.push_back(x);
        return *x;
    }
    // Ends a batch: the next atoms of each predicate form a new one.
    void endRound() { ++round; }

    // The atoms of one predicate in atom order.
    const Order& sorted(unsigned pred) {
        if (pred >= preds.size())
            return empty();
        Pred& p = preds[pred];
        if (!p.runs.empty())
            merge(p);
        return p.order;
    }

    bool contains(const ATOM& a, uint64_t hash) {
        if (a.pred >= preds.size())
            return false;
        // the order vector's size is the arena's, and cheaper to read
        Pred& p = preds[a.pred];
        if (p.order.empty())
            return false;
        if (p.indexed < p.order.size())
            catchUp(p);
        return index.contains(a, hash);
    }

    // Hands every atom over in atom order, predicate by predicate, as
    // f(pred, ATOM &&), then holds nothing. The hash table goes first, and
    // a predicate's atoms are first moved into a second arena in atom order
    // (unless the arena is in that order already) and handed over from its
    // front, so the storage shrinks while the receiver grows.
    template <class F>
    void drain(F&& f) {
        index.clear();
        for (unsigned q = 0; q < preds.size(); ++q) {
            Pred& p = preds[q];
            if (p.order.empty())
                continue;
            if (p.arenaInOrder) {
                // every batch continued the order: the arena is in atom order
                Order().swap(p.order);
                while (!p.atoms.empty()) {
                    f(q, std::move(p.atoms.front()));
                    p.atoms.pop_front();
                }
                p = Pred();
                continue;
            }
            std::deque<ATOM> inOrder;
            for (const ATOM* x : sorted(q))
                inOrder.push_back(std::move(*const_cast<ATOM*>(x)));
            p = Pred();
            while (!inOrder.empty()) {
                f(q, std::move(inOrder.front()));
                inOrder.pop_front();
            }
        }
        clear();
    }

    void clear() {
        for (Pred& p : preds)
            if (!p.atoms.empty())
                p = Pred();
        index.clear();
        round = 0;
    }

private:
    struct Pred {
        std::deque<ATOM> atoms;
        Order order;
        std::vector<size_t> runs;  // starts of the runs after the first
        size_t indexed = 0;
        unsigned lastRound = ~0u;
        bool arenaInOrder = true;  // order[i] is &atoms[i] (no run ever started)
    };
    // atoms[0, n) of one predicate: what the hash table holds of it
    struct Prefix {
        const std::deque<ATOM>& atoms;
        size_t n;
        std::deque<ATOM>::const_iterator begin() const { return atoms.begin(); }
        std::deque<ATOM>::const_iterator end() const { return atoms.begin() + long(n); }
    };

    Pred& predFor(unsigned pred) {
        if (pred >= preds.size())
            preds.resize(std::max<size_t>(pred + 1, ATOM::Predicates.size()));
        return preds[pred];
    }
    static const Order& empty() {
        static const Order none;
        return none;
    }
    static bool less(const ATOM* x, const ATOM* y) { return *x < *y; }

    // Merges the sorted runs [bounds[i], bounds[i+1]) of `v` pairwise until
    // one is left.
    template <class T, class LESS>
    static void mergeRuns(std::vector<T>& v, std::vector<size_t> bounds, LESS lt) {
        auto at = [&](size_t i) { return v.begin() + long(i); };
        while (bounds.size() > 2) {
            std::vector<size_t> next{0};
            size_t i = 0;
            for (; i + 2 < bounds.size(); i += 2) {
                std::inplace_merge(at(bounds[i]), at(bounds[i + 1]), at(bounds[i + 2]), lt);
                next.push_back(bounds[i + 2]);
            }
            if (i + 1 < bounds.size())
                next.push_back(bounds[i + 1]);
            bounds.swap(next);
        }
    }

    // Short atoms merge as packed keys (no atom is read while merging);
    // others through their pointers.
    void merge(Pred& p) {
        std::vector<size_t> bounds{0};
        for (size_t s : p.runs)
            bounds.push_back(s);
        bounds.push_back(p.order.size());
        p.runs.clear();
        std::vector<atomkey::Packed> keys;
        if (p.order.size() < atomkey::kMaxPositions) {
            keys.resize(p.order.size());
            for (size_t i = 0; i < keys.size(); ++i)
                if (!atomkey::pack(*p.order[i], i, keys[i])) {
                    keys.clear();
                    break;
                }
        }
        if (keys.empty()) {
            mergeRuns(p.order, bounds, less);
            return;
        }
        mergeRuns(keys, bounds,
                  [](const atomkey::Packed& x, const atomkey::Packed& y) { return x < y; });
        Order merged(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            merged[i] = p.order[keys[i].position()];
        p.order.swap(merged);
    }

    void catchUp(Pred& p) {
        if (index.addPacked(p.atoms.front().pred, p.atoms, p.indexed)) {
            p.indexed = p.atoms.size();
            return;
        }
        index.reserve(p.atoms.front().pred, p.atoms.size() - p.indexed);
        while (p.indexed < p.atoms.size()) {
            const ATOM& a = p.atoms[p.indexed++];
            index.add(a, AtomHash(a), Prefix{p.atoms, p.indexed});
        }
    }

    std::vector<Pred> preds;
    AtomIndex index;
    unsigned round = 0;
};

}  // namespace velmor::grounding
