// Costs of interpretations under the weak constraints.
//
// How it works: one unsigned 64-bit weight sum per level, entry l-1 for level
// l (level 1 is the lowest priority). Weights are in thousandths of the
// written weight. Costs compare from the highest level down: the first
// differing level decides, as unsigned numbers. All costs of one run have the
// same number of levels.
//
// Invariant: a level sum never passes kCostLevelLimit. Whoever builds the
// sums of a run checks, before the sums are made, that the weights of each
// level add up to no more (addWithinCostLimit), so the sums never wrap and
// any sum plus one more weight still fits; a program whose weights pass the
// limit is an error, never a wrapped cost. kCostUnbounded, above the limit,
// is the level value of a cost bound that bounds nothing.
//
// Printing: "<" then "[w:l]" per level joined by ",", then ">"; w prints as
// its thousands, plus "." and three digits when it has a fraction.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

// The highest weak-constraint level: a cost holds and prints every level up
// to the highest one in use, so levels are bounded; a higher level is an
// error of the program where it is read or instantiated.
constexpr unsigned kMaxCostLevel = 1000;

// One level sum of a cost, in thousandths.
using CostWeight = uint64_t;

// The largest level sum a cost holds (thousandths).
constexpr CostWeight kCostLevelLimit = CostWeight(INT64_MAX);
// The level value of a bound that bounds nothing.
constexpr CostWeight kCostUnbounded = UINT64_MAX;

// Adds `weight` to `sum`; false, leaving `sum` as it was, when the result
// would pass kCostLevelLimit.
inline bool addWithinCostLimit(CostWeight &sum, CostWeight weight) {
    if (sum > kCostLevelLimit || weight > kCostLevelLimit - sum)
        return false;
    sum += weight;
    return true;
}

// Prints, on one line, that the weights of `level` can pass kCostLevelLimit.
void printCostLimitError(std::ostream &out, unsigned level);

class COST {
public:
    std::vector<CostWeight> weights;  // by level - 1
    unsigned levels = 0;

    COST() = default;
    COST(unsigned levelCount, CostWeight value) : weights(levelCount, value), levels(levelCount) {}

    CostWeight &operator[](unsigned i) { return weights[i]; }
    CostWeight operator[](unsigned i) const { return weights[i]; }

    // Three-way: negative when this cost is lower.
    int compare(const COST &o) const;
    bool operator<(const COST &o) const { return compare(o) < 0; }
    bool operator>(const COST &o) const { return compare(o) > 0; }
    bool operator<=(const COST &o) const { return compare(o) <= 0; }
    bool operator>=(const COST &o) const { return compare(o) >= 0; }
    bool operator==(const COST &o) const { return compare(o) == 0; }
    bool operator!=(const COST &o) const { return compare(o) != 0; }
    // Some level is not 0.
    bool isNotZero() const;
};

std::ostream &operator<<(std::ostream &out, const COST &c);
