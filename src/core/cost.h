// Costs of interpretations under the weak constraints.
//
// How it works: one unsigned weight sum per level, entry l-1 for level l
// (level 1 is the lowest priority). Weights are in thousandths of the written
// weight. Costs compare from the highest level down: the first differing
// level decides, as unsigned numbers. All costs of one run have the same
// number of levels.
//
// Printing: "<" then "[w:l]" per level joined by ",", then ">"; w prints as
// its thousands, plus "." and three digits when it has a fraction.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

class COST {
public:
    std::vector<uint32_t> weights;  // by level - 1
    unsigned levels = 0;

    COST() = default;
    COST(unsigned levelCount, unsigned value) : weights(levelCount, value), levels(levelCount) {}

    uint32_t &operator[](unsigned i) { return weights[i]; }
    uint32_t operator[](unsigned i) const { return weights[i]; }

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
