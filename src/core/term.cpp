#include "core/term.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/atom.h"
#include "core/state.h"

namespace velmor {

const char* const builtin_name[BUILTIN_COUNT] = {
    "==", "!=", "<", ">", "<=", ">=", "#int", "#succ", "+", "*"};
const unsigned builtin_arity[BUILTIN_COUNT] = {2, 2, 2, 2, 2, 2, 1, 2, 3, 3};

void registerBuiltins() {
    for (unsigned i = 0; i < BUILTIN_COUNT; ++i)
        predicateTable().add(builtin_name[i], builtin_arity[i], PREDICATE_NAMES::PRED_BUILTIN,
                             false);
}

TERM::TERM(const char* text) : type(CONSTANT), index(0) {
    std::string prefixed;
    prefixed.reserve(std::strlen(text) + 1);
    prefixed += 's';
    prefixed += text;
    auto known = Constants.lookup(prefixed.c_str());
    index = known.second ? known.first : Constants.add(NAMES_ITEM(prefixed.c_str(), false)).first;
}

TERM::TERM(int value, int) : type(INTEGER), index(0) {
    static auto& cache = programState().integerConstants;
    auto found = cache.find(value);
    if (found != cache.end()) {
        index = found->second;
        return;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "i%d", value);
    auto known = Constants.lookup(buf);
    index = known.second ? known.first : Constants.add(NAMES_ITEM(buf, false)).first;
    cache.emplace(value, index);
}

int TERM::getIntSlow() const {
    std::vector<int>& values = constantIntValues();
    // Fill the cache up to the current size of the table (amortised: every
    // constant's text is read once).
    NAMESTABLE<NAMES_ITEM>& table = constantsTable();
    unsigned n = table.size();
    if (index >= n)
        return 0;
    // Grow geometrically: reserving exactly n on every new constant would
    // copy the whole cache each time, quadratic over many distinct integers.
    if (values.capacity() < n)
        values.reserve(std::max<size_t>(n, 2 * values.capacity()));
    for (unsigned k = static_cast<unsigned>(values.size()); k < n; ++k)
        values.push_back(std::atoi(table.getName(k) + 1));
    return values[index];
}

void TransientConstants::forget() {
    NAMESTABLE<NAMES_ITEM>& table = TERM::Constants;
    auto& integers = programState().integerConstants;
    for (unsigned k = mark; k < table.next; ++k) {
        const char* name = table.getName(k);
        if (name[0] != 'i')
            continue;
        auto found = integers.find(std::atoi(name + 1));
        if (found != integers.end() && found->second == k)
            integers.erase(found);
    }
    if (TERM::IntValues.size() > mark)
        TERM::IntValues.resize(mark);
    table.forgetFrom(mark);
}

const char* TERM::getText() const { return Constants.getName(index) + 1; }

int compareTerms(const std::vector<TERM>& a, const std::vector<TERM>& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
        if (int c = TERM::compare(a[i], b[i]))
            return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace velmor
