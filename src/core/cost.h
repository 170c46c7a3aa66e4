// Costs of interpretations under the weak constraints.
//
// How it works: one unsigned 64-bit weight sum per level, entry l-1 for level
// l (level 1 is the lowest priority). Weights are in thousandths of the
// written weight. Costs compare from the highest level down: the first
// differing level decides, as unsigned numbers. All costs of one run have the
// same number of levels; where two level lists of different lengths meet,
// a level that one of them lacks counts as 0 there, so a weight at a level
// only the longer one has still outweighs every lower level
// (compareCostLevels is the one comparison; everything that orders costs
// goes through it).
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

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

namespace velmor {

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
inline bool addWithinCostLimit(CostWeight& sum, CostWeight weight) {
    if (sum > kCostLevelLimit || weight > kCostLevelLimit - sum)
        return false;
    sum += weight;
    return true;
}

// Three-way comparison of two costs given as level counts and level readers
// (level(i) is the sum of level i+1): negative when the first is lower, 0
// when they are equal, positive when it is higher. Levels are compared from
// the highest level of either down; a level beyond a cost's count is 0.
template <class LevelA, class LevelB>
inline int compareCostLevels(unsigned countA, LevelA levelA, unsigned countB, LevelB levelB) {
    for (unsigned i = countA > countB ? countA : countB; i-- > 0;) {
        const CostWeight a = i < countA ? CostWeight(levelA(i)) : 0u;
        const CostWeight b = i < countB ? CostWeight(levelB(i)) : 0u;
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

// compareCostLevels of two arrays of level sums.
inline int compareCostLevels(const CostWeight* a, size_t countA, const CostWeight* b,
                             size_t countB) {
    return compareCostLevels(
        unsigned(countA), [a](unsigned i) { return a[i]; }, unsigned(countB),
        [b](unsigned i) { return b[i]; });
}

// A weak constraint's weight as it is kept, in thousandths: `whole` units
// plus `thousandths` (below 1000). False when that passes the largest
// weight one weak constraint holds (it is kept in an int); the reason to
// give then is kWeightTooLarge, whether the weight was written or bound
// to a variable.
bool weightInThousandths(long long whole, unsigned thousandths, int& out);
extern const char* const kWeightTooLarge;

// Prints, on one line, that the weights of `level` can pass kCostLevelLimit.
void printCostLimitError(std::ostream& out, unsigned level);

class COST {
public:
    std::vector<CostWeight> weights;  // by level - 1
    unsigned levels = 0;

    COST() = default;
    COST(unsigned levelCount, CostWeight value) : weights(levelCount, value), levels(levelCount) {}

    CostWeight& operator[](unsigned i) { return weights[i]; }
    CostWeight operator[](unsigned i) const { return weights[i]; }

    // Three-way: negative when this cost is lower (compareCostLevels).
    int compare(const COST& o) const {
        return compareCostLevels(weights.data(), levels, o.weights.data(), o.levels);
    }
    bool operator<(const COST& o) const { return compare(o) < 0; }
    bool operator>(const COST& o) const { return compare(o) > 0; }
    bool operator<=(const COST& o) const { return compare(o) <= 0; }
    bool operator>=(const COST& o) const { return compare(o) >= 0; }
    bool operator==(const COST& o) const { return compare(o) == 0; }
    bool operator!=(const COST& o) const { return compare(o) != 0; }
    // Some level is not 0.
    bool isNotZero() const;
};

std::ostream& operator<<(std::ostream& out, const COST& c);

}  // namespace velmor
