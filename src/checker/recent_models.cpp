#include "checker/recent_models.h"

#include <algorithm>

namespace velmor::checker {

// Moves order[pos] to the front, keeping the order of the entries before it.
static void toFront(std::vector<std::size_t>& order, std::size_t pos) {
    std::rotate(order.begin(), order.begin() + (std::ptrdiff_t)pos,
                order.begin() + (std::ptrdiff_t)pos + 1);
}

bool RecentModels::satisfies(const std::vector<int>& lits, const std::vector<int>& start,
                             const std::vector<char>& model) {
    const int nbVar = (int)model.size() - 1;
    const int* lit = lits.data();
    const char* value = model.data();
    // From the last clause back: the order changes only the cost, and a
    // kept set is mostly falsified by one of the last rules written (in the
    // programs measured, the rules near the end are the ones whose bodies
    // change between nearby candidates).
    if (start.empty())
        return true;
    for (std::size_t j = start.size() - 1; j-- > 0;) {
        bool satisfied = false;
        for (int k = start[j], e = start[j + 1]; k < e; ++k) {
            const int l = lit[k];
            const int v = l > 0 ? l : -l;
            if (v == 0 || v > nbVar)
                return false;  // not a clause the search would accept
            if ((l > 0) == (value[v] != 0)) {
                satisfied = true;
                break;
            }
        }
        if (!satisfied)
            return false;
    }
    return true;
}

bool RecentModels::find(const std::vector<int>& varNumber, int nbVar, const std::vector<int>& lits,
                        const std::vector<int>& start, std::vector<char>& model) {
    ++lookups;
    if (nbVar < 0)
        return false;
    const std::size_t atoms = varNumber.size();
    for (std::size_t i = 0; i < used_; ++i) {
        model.assign((std::size_t)nbVar + 1, 0);
        for (unsigned a : sets_[order_[i]]) {
            if (a >= atoms)
                continue;
            const int v = varNumber[a];
            if (v > 0 && v <= nbVar)
                model[(std::size_t)v] = 1;
        }
        if (satisfies(lits, start, model)) {
            toFront(order_, i);
            ++hits;
            return true;
        }
    }
    return false;
}

void RecentModels::remember(const std::vector<unsigned>& atomOf, const std::vector<char>& model) {
    if (sets_.empty()) {
        sets_.resize(CAPACITY);
        order_.resize(CAPACITY);
        for (std::size_t i = 0; i < CAPACITY; ++i)
            order_[i] = i;
    }
    if (used_ < CAPACITY)
        ++used_;
    const std::size_t last = used_ - 1;  // a free slot, or the least recently used one
    std::vector<unsigned>& set = sets_[order_[last]];
    set.clear();
    for (std::size_t k = 0; k < atomOf.size() && k + 1 < model.size(); ++k)
        if (model[k + 1])
            set.push_back(atomOf[k]);
    toFront(order_, last);
}

}  // namespace velmor::checker
