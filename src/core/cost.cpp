/*
 * Weights stay integers in thousandths from conversion to printing, so no rounding occurs; the
 * decimal point appears only in the text output.
 */
#include "core/cost.h"

#include <climits>
#include <cstdio>
#include <ostream>

namespace velmor {

bool COST::isNotZero() const {
    for (CostWeight w : weights)
        if (w != 0)
            return true;
    return false;
}

const char* const kWeightTooLarge =
    "Weight is too large: the weight times 1000 must fit in 32 bits (at most 2147483.647)";

bool weightInThousandths(long long whole, unsigned thousandths, int& out) {
    // Dividing the limit avoids overflow in the product. For 647 thousandths the bound is 2147483,
    // but for 648 it drops to 2147482, so 2147483.648 is refused and `out` stays unchanged.
    if (whole < 0 || whole > (INT_MAX - static_cast<long long>(thousandths)) / 1000)
        return false;
    out = static_cast<int>(whole * 1000 + thousandths);
    return true;
}

void printCostLimitError(std::ostream& out, unsigned level) {
    char limit[32];
    std::snprintf(limit, sizeof limit, "%llu.%03u",
                  static_cast<unsigned long long>(kCostLevelLimit / 1000),
                  static_cast<unsigned>(kCostLevelLimit % 1000));
    out << "The weights of the weak constraints of level " << level << " can add up to more than "
        << limit << ", the largest cost of a level." << std::endl;
}

std::ostream& operator<<(std::ostream& out, const COST& c) {
    out << "<";
    for (unsigned l = 0; l < c.levels; ++l) {
        if (l)
            out << ",";
        CostWeight w = c.weights[l];
        out << "[" << w / 1000;
        // The padding keeps leading zeros: 2050 at level 1 prints as [2.050:1], while 2000 prints
        // as [2:1].
        if (w % 1000) {
            char frac[8];
            std::snprintf(frac, sizeof frac, ".%03u", static_cast<unsigned>(w % 1000));
            out << frac;
        }
        out << ":" << l + 1 << "]";
    }
    return out << ">";
}

}  // namespace velmor
