#include "core/term.h"

#include <algorithm>
#include <charconv>
#include <cstring>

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
    index = Constants.add(prefixed.c_str()).first;
}

TERM::TERM(int value, int) : type(INTEGER), index(0) {
    static ProgramState& state = programState();
    ProgramState::IntegerSlot& slot =
        state.integerConstants[static_cast<unsigned>(value) & (ProgramState::kIntegerSlots - 1)];
    if (slot.value == value && slot.epoch == state.integerEpoch) {
        index = slot.index;
        return;
    }
    char buf[16];
    buf[0] = 'i';
    *std::to_chars(buf + 1, buf + sizeof buf - 1, value).ptr = '\0';
    index = Constants.add(buf).first;
    slot.value = value;
    slot.index = index;
    slot.epoch = state.integerEpoch;
}

int TERM::getIntSlow() const {
    std::vector<int>& values = constantIntValues();
    // Fill the cache up to the current size of the table (amortised: every
    // constant's text is read once).
    CONSTANT_NAMES& table = constantsTable();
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
    ProgramState& state = programState();
    if (++state.integerEpoch == 0) {
        // after 2^32 forgets: the slots of the epoch about to come again go
        state.integerConstants.assign(ProgramState::kIntegerSlots, ProgramState::IntegerSlot());
        state.integerEpoch = 1;
    }
    if (TERM::IntValues.size() > mark)
        TERM::IntValues.resize(mark);
    TERM::Constants.forgetFrom(mark);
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
