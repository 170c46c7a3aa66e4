// Literals: an atom (ATOM or GATOM) with a default-negation flag.
//
// How it works: strong negation is part of the predicate name, never of the
// literal. Equality needs the same flag and equal atoms; ordered containers
// order literals by their atoms alone, so p and not p are one key.
#pragma once

#include "core/atom.h"

namespace velmor {

template <class T>
class TLITERAL {
public:
    T atom;
    bool negative;

    TLITERAL() : atom(), negative(false) {}
    TLITERAL(const T& a) : atom(a), negative(false) {}
    TLITERAL(bool neg, const T& a) : atom(a), negative(neg) {}
    TLITERAL(T&& a) : atom(std::move(a)), negative(false) {}
    TLITERAL(bool neg, T&& a) : atom(std::move(a)), negative(neg) {}

    const T& getAtom() const { return atom; }
    T& getAtom() { return atom; }
    bool isNegative() const { return negative; }
    bool isPositive() const { return !negative; }

    bool operator==(const TLITERAL& o) const { return negative == o.negative && atom == o.atom; }
    bool operator!=(const TLITERAL& o) const { return !(*this == o); }
    // Order by atom alone (the flag takes no part).
    bool operator<(const TLITERAL& o) const { return atom < o.atom; }
};

using LITERAL = TLITERAL<ATOM>;
using GLITERAL = TLITERAL<GATOM>;

}  // namespace velmor
