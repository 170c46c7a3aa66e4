/*
 * Rolls an interpretation back to its last marker, turns truth values into text, and answers
 * emptiness and size of an atom set by a linear scan of its flags.
 */
#include "core/interpret.h"

#include <algorithm>
#include <ostream>

namespace velmor {

const char* truthValueName(TruthValue v) {
    switch (v) {
        case UNDEFINED:
            return "UNDEFINED";
        case FALSE:
            return "FALSE";
        case MUST_BE_TRUE:
            return "MUST_BE_TRUE";
        case TRUE_FROM_MUST_BE_TRUE:
            return "TRUE (FROM MUST_BE_TRUE)";
        case TRUE_FROM_UNDEFINED:
            return "TRUE (FROM UNDEFINED)";
    }
    return "";
}

std::ostream& operator<<(std::ostream& out, TruthValue v) { return out << truthValueName(v); }

void GINTERPRET::undo() {
    bool atomMarker = false, costMarker = false;
    // Newest entries come off first, so an atom changed twice ends at its oldest value: for 0 to 2
    // to 4 the trail holds 0, then 2, and undo writes 2, then 0, with mbtCount going up and back
    // down.
    while (!atomTrail.empty()) {
        auto e = atomTrail.back();
        atomTrail.pop_back();
        if (e.first < 0) {
            atomMarker = true;
            break;
        }
        TruthValue current = values[e.first];
        if (current == MUST_BE_TRUE)
            --mbtCount;
        if (e.second == MUST_BE_TRUE)
            ++mbtCount;
        values[e.first] = e.second;
    }
    while (!costTrail.empty()) {
        auto e = costTrail.back();
        costTrail.pop_back();
        if (e.first < 0) {
            costMarker = true;
            break;
        }
        cost.weights[e.first] = e.second;
    }
    // With no marker on either trail both are emptied, and the check still passes because both
    // flags are false.
    VELMOR_CHECK(atomMarker == costMarker, "a marker goes on both trails at once");
    VELMOR_CHECK(mbtCount >= 0, "mbtCount counts the MUST_BE_TRUE atoms");
}

bool GATOMSET::empty() const {
    return std::find(flags.begin(), flags.end(), uint8_t(1)) == flags.end();
}

unsigned GATOMSET::count() const {
    return static_cast<unsigned>(std::count(flags.begin(), flags.end(), uint8_t(1)));
}

}  // namespace velmor
