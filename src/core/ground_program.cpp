#include "core/ground_program.h"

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
    for (const GRULE& r : rules) {
        if (r.head)
            for (const GATOM& h : *r.head)
                if (!interned(h))
                    return false;
        if (r.body && !bodyInterned(*r.body))
            return false;
    }
    for (const GCONSTRAINT& c : constraints)
        if (!bodyInterned(c))
            return false;
    for (const GWEAKCONSTRAINT& w : weakConstraints)
        if (!bodyInterned(w))
            return false;
    return true;
}

}  // namespace velmor
