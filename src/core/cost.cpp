#include "core/cost.h"

#include <cstdio>
#include <ostream>

int COST::compare(const COST &o) const {
    unsigned n = levels > o.levels ? levels : o.levels;
    for (unsigned i = n; i-- > 0;) {
        uint32_t a = i < levels ? weights[i] : 0u, b = i < o.levels ? o.weights[i] : 0u;
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

bool COST::isNotZero() const {
    for (uint32_t w : weights)
        if (w != 0)
            return true;
    return false;
}

std::ostream &operator<<(std::ostream &out, const COST &c) {
    out << "<";
    for (unsigned l = 0; l < c.levels; ++l) {
        if (l)
            out << ",";
        uint32_t w = c.weights[l];
        out << "[" << w / 1000;
        if (w % 1000) {
            char frac[8];
            std::snprintf(frac, sizeof frac, ".%03u", static_cast<unsigned>(w % 1000));
            out << frac;
        }
        out << ":" << l + 1 << "]";
    }
    return out << ">";
}
