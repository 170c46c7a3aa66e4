// Flat sort keys of atoms, so sorting and merging compare machine words
// instead of walking atoms.
//
// How it works: the atom order (predicate, arity, then the arguments in term
// order: kind first, integers by value, other kinds by index) is the order of
// the keys. termKey gives one argument's key (kind above a 33-bit value). An
// atom of at most two arguments whose fields all fit packs with a position
// into two words: the predicate (22 bits), the arity (2), each argument's key
// (36) and the position (28); comparing two such keys is comparing the atoms
// (positions only break ties between equal atoms).
#pragma once

#include <cstdint>
#include <vector>

#include "core/atom.h"

namespace velmor::grounding {

namespace atomkey {

inline uint64_t termKey(const TERM& t) {
    uint64_t v = t.type == TERM::INTEGER ? uint64_t(int64_t(t.getInt()) + 2147483648LL)
                 : t.type == TERM::NULLTERM || t.type > TERM::XVARIABLE ? 0
                                                                        : t.index;
    return (uint64_t(t.type) << 33) | v;
}

struct Packed {
    uint64_t hi, lo;
    bool operator<(const Packed& o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }
    uint32_t position() const { return uint32_t(lo & kPositionMask); }
    static constexpr uint64_t kPositionMask = (uint64_t(1) << 28) - 1;
};

constexpr size_t kMaxPositions = size_t(1) << 28;

// False when the atom does not fit (aggregate, more than two arguments, a
// field too wide); `position` must be below kMaxPositions.
inline bool pack(const ATOM& a, size_t position, Packed& out) {
    constexpr uint64_t kArg = uint64_t(1) << 36;
    if (a.isAggregate() || a.pred >= (1u << 22))
        return false;
    const std::vector<TERM>* ps = a.getParams();
    const size_t n = ps ? ps->size() : 0;
    if (n > 2)
        return false;
    const uint64_t k1 = n > 0 ? termKey((*ps)[0]) : 0;
    const uint64_t k2 = n > 1 ? termKey((*ps)[1]) : 0;
    if (k1 >= kArg || k2 >= kArg)
        return false;
    out.hi = (uint64_t(a.pred) << 38) | (uint64_t(n) << 36) | k1;
    out.lo = (k2 << 28) | position;
    return true;
}

}  // namespace atomkey

}  // namespace velmor::grounding
