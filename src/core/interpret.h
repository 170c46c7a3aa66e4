// Ground interpretations and ground atom sets.
//
// How it works: a GINTERPRET holds one TruthValue per ground atom in a flat
// array of GINTERPRET::SIZE entries, the number of MUST_BE_TRUE atoms, the
// cost of the violated weak constraints, and two trails. With `logging` on,
// every value change is pushed on `atomTrail` as (atom, previous value); cost
// changes go on `costTrail` as (level, previous weight). A choice point or
// lookahead step pushes the marker (-1, 0) on both; undo() pops back to the
// last marker restoring values, mbtCount and cost levels.
//
// Truth values are bit flags: UNDEFINED 0, FALSE 1, MUST_BE_TRUE 2,
// TRUE_FROM_MBT 4, TRUE_FROM_UNDEFINED 8; any value above 3 is true.
//
// A GATOMSET is one flag per ground atom (GATOMSET::SIZE of them), ordered
// lexicographically over the flags from index 0 (false before true).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <utility>
#include <vector>

#include "core/atom.h"
#include "core/check.h"
#include "core/cost.h"

namespace velmor {

enum TruthValue : uint8_t {
    UNDEFINED = 0,
    FALSE = 1,
    MUST_BE_TRUE = 2,
    TRUE_FROM_MUST_BE_TRUE = 4,
    TRUE_FROM_UNDEFINED = 8
};

// "UNDEFINED", "FALSE", "MUST_BE_TRUE", "TRUE (FROM MUST_BE_TRUE)",
// "TRUE (FROM UNDEFINED)".
const char* truthValueName(TruthValue v);
std::ostream& operator<<(std::ostream& out, TruthValue v);

inline bool isTrueValue(TruthValue v) { return v > 3; }

class GINTERPRET {
public:
    static inline unsigned SIZE = 0;

    std::vector<TruthValue> values;
    int mbtCount = 0;
    bool logging = false;
    std::vector<std::pair<int, TruthValue>> atomTrail;
    std::vector<std::pair<int, CostWeight>> costTrail;
    COST cost;

    // SIZE values set to `initial`; a cost with `levels` levels, all 0.
    explicit GINTERPRET(unsigned levels = 0, TruthValue initial = UNDEFINED)
        : values(SIZE, initial), cost(levels, 0) {}

    bool isTrue(const GATOM& a) const { return isTrueValue(values[a.index]); }
    bool isUndefined(const GATOM& a) const { return values[a.index] == UNDEFINED; }
    bool isMustBeTrue(const GATOM& a) const { return values[a.index] == MUST_BE_TRUE; }

    // Sets a value, keeping mbtCount and (when logging) the trail.
    void setValue(unsigned i, TruthValue v) {
        TruthValue old = values[i];
        if (logging)
            atomTrail.emplace_back(static_cast<int>(i), old);
        if (old == MUST_BE_TRUE)
            --mbtCount;
        if (v == MUST_BE_TRUE)
            ++mbtCount;
        values[i] = v;
    }
    void setValue(const GATOM& a, TruthValue v) { setValue(a.index, v); }

    // Adds to one cost level (0-based), recording the old weight when logging.
    void addCost(unsigned level, CostWeight weight) {
        if (logging)
            costTrail.emplace_back(static_cast<int>(level), cost.weights[level]);
        VELMOR_CHECK(level < cost.weights.size() && weight <= kCostLevelLimit - cost.weights[level],
                     "a level sum never passes kCostLevelLimit");
        cost.weights[level] += weight;
    }

    // Pushes the marker (-1, 0) on both trails.
    void pushMarker() {
        atomTrail.emplace_back(-1, UNDEFINED);
        costTrail.emplace_back(-1, 0u);
    }
    // Pops both trails back to (and including) the last marker, restoring
    // values, mbtCount and cost levels.
    void undo();
};

class GATOMSET {
public:
    static inline unsigned SIZE = 0;

    std::vector<uint8_t> flags;  // one per ground atom, 0 or 1

    GATOMSET() : flags(SIZE, 0) {}

    bool contains(const GATOM& a) const { return flags[a.index] != 0; }
    bool contains(unsigned i) const { return flags[i] != 0; }
    void add(const GATOM& a) { flags[a.index] = 1; }
    void add(unsigned i) { flags[i] = 1; }
    void remove(const GATOM& a) { flags[a.index] = 0; }
    void remove(unsigned i) { flags[i] = 0; }
    void clear() { std::fill(flags.begin(), flags.end(), uint8_t(0)); }
    bool empty() const;
    unsigned size() const { return static_cast<unsigned>(flags.size()); }
    unsigned count() const;

    bool operator<(const GATOMSET& o) const { return flags < o.flags; }
    bool operator==(const GATOMSET& o) const { return flags == o.flags; }
    bool operator!=(const GATOMSET& o) const { return flags != o.flags; }
};

}  // namespace velmor
