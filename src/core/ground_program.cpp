#include "core/ground_program.h"

#include <cstddef>
#include <vector>

namespace velmor {

namespace {

bool interned(const GATOM& a) { return a.getIndex() < GATOM::count(); }

template <class Body>
bool bodyInterned(const Body& body) {
    for (const auto& lit : body)
        if (!interned(lit.atom))
            return false;
    return true;
}

}  // namespace

bool GroundProgram::holds() const {
    // One flag per interned atom: the distinct heads, counted against the
    // undefined part once every head is known to be in it.
    std::vector<bool> head(GATOM::count(), false);
    std::size_t heads = 0;
    for (const GRULE& r : rules) {
        if (r.head)
            for (const GATOM& h : *r.head) {
                if (!interned(h) || !decided.isUndefined(h.getTheRealOne()))
                    return false;
                if (!head[h.getIndex()]) {
                    head[h.getIndex()] = true;
                    ++heads;
                }
            }
        if (r.body && !bodyInterned(*r.body))
            return false;
    }
    if (heads != decided.undefined.count())
        return false;
    for (const GCONSTRAINT& c : constraints)
        if (!bodyInterned(c))
            return false;
    for (const GWEAKCONSTRAINT& w : weakConstraints)
        if (!bodyInterned(w))
            return false;
    return true;
}

}  // namespace velmor
