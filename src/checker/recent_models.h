// Recent unfounded sets, tried before the inner satisfiability search.
//
// How it works: the stability checks of one run look at candidates that
// differ in few atoms, so the guess program of a check is often satisfied by
// an unfounded set that the search found for an earlier check.  The cache
// keeps the atoms of the last CAPACITY models the search found, most recently
// used first.  Before a search each kept set is read as an assignment of the
// current variables (an atom numbered as a variable is TRUE when it is in the
// set, every other variable FALSE) and evaluated on the clauses; the first
// set (most recently used first) that satisfies every clause is a model of
// this guess program, so the search would have answered "satisfiable" as
// well and is skipped.  All kept sets are evaluated at once: each atom
// records which sets hold it, one bit per set, so a clause is read once for
// all of them, until no set is left or the clauses end.
//
// Invariants:
//   - a hit is a model of the very clauses given, checked clause by clause:
//     the cache changes which unfounded set is reported, never the verdict;
//   - the cache never answers "unsatisfiable"; a miss leaves the decision
//     to the search;
//   - at most CAPACITY sets are kept; a hit moves its set to the front and a
//     new set replaces the one used least recently, reusing its storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmor::checker {

class RecentModels {
public:
    static constexpr std::size_t CAPACITY = 16;

    // Clauses over variables 1..n, n = atomOf.size(), in the flat form of
    // satz::solve (clause j is lits[start[j]] up to lits[start[j + 1] - 1]);
    // variable k is atom atomOf[k - 1].  On a hit, `model` holds the
    // assignment found (model[k] for variable k, size n + 1) and true is
    // returned.
    bool find(const std::vector<unsigned>& atomOf, const std::vector<int>& lits,
              const std::vector<int>& start, std::vector<char>& model);

    // Keeps the atoms atomOf[k - 1] with model[k] set, as the most recent set.
    void remember(const std::vector<unsigned>& atomOf, const std::vector<char>& model);

    void clear();
    std::size_t size() const { return used_; }

    // Calls of find and the hits among them, since the start of the run.
    unsigned long lookups = 0, hits = 0;

private:
    static_assert(CAPACITY <= 32, "the kept sets are the bits of one word");

    // sets_[order_[0]] is the most recent set; only the first used_ entries
    // of order_ are in use, the storage of the others is kept for reuse
    std::vector<std::vector<unsigned> > sets_;
    std::vector<std::size_t> order_;
    std::size_t used_ = 0;
    // per atom: bit s set when the set sets_[s] holds it
    std::vector<uint32_t> holders_;
    // find's scratch: holders_ per variable
    std::vector<uint32_t> member_;
};

}  // namespace velmor::checker
