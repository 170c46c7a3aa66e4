// A hypothesis of the diagnosis front-end: an atom with an unsigned weight
// (0 when the entry carries none). Prints as its atom.
#pragma once

#include <ostream>

#include "core/atom.h"
#include "core/print.h"

namespace velmor {

struct WEIGHTEDATOM {
    ATOM atom;
    unsigned weight = 0;

    WEIGHTEDATOM() = default;
    WEIGHTEDATOM(const ATOM& a, unsigned w) : atom(a), weight(w) {}
};

inline std::ostream& operator<<(std::ostream& out, const WEIGHTEDATOM& w) { return out << w.atom; }

}  // namespace velmor
