// The hash of an atom, as the grounder's hash tables (AtomIndex, and the
// lookups of the true atoms of I) place and find atoms by it.
//
// How it works: the predicate, scaled by an odd constant, is mixed with the
// (type, index) pair of each argument in turn by a multiply and xor-shift
// step; a last xor-shift folds the high half into the low bits that the
// tables' masks keep.
//
// Invariants: equal atoms (same predicate, same arguments) hash alike; the
// value depends on the atom alone (no address, no state of the run), so
// where an atom lands in a table is a function of the atoms inserted.
#pragma once

#include <cstdint>
#include <vector>

#include "core/atom.h"
#include "core/term.h"

namespace velmor::grounding {

inline uint64_t AtomHash(const ATOM& a) {
    uint64_t h = 0x9E3779B97F4A7C15ull * (a.pred + 1);
    if (const std::vector<TERM>* ps = a.getParams())
        for (const TERM& t : *ps) {
            h ^= (uint64_t(t.type) << 32) | t.index;
            h *= 0xFF51AFD7ED558CCDull;
            h ^= h >> 29;
        }
    h ^= h >> 32;
    return h;
}

}  // namespace velmor::grounding
