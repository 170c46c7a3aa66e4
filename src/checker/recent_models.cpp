#include "checker/recent_models.h"

#include <algorithm>
#include <cstdint>

namespace velmor::checker {

// Moves order[pos] to the front, keeping the order of the entries before it.
static void toFront(std::vector<std::size_t>& order, std::size_t pos) {
    std::rotate(order.begin(), order.begin() + (std::ptrdiff_t)pos,
                order.begin() + (std::ptrdiff_t)pos + 1);
}

bool RecentModels::find(const std::vector<unsigned>& atomOf, const std::vector<int>& lits,
                        const std::vector<int>& start, std::vector<char>& model) {
    ++lookups;
    if (used_ == 0)
        return false;
    const int nbVar = (int)atomOf.size();
    // member[v]: the sets (bit s for sets_[s]) that hold variable v's atom
    member_.resize((std::size_t)nbVar + 1);
    uint32_t* member = member_.data();
    const uint32_t* holders = holders_.data();
    const std::size_t atoms = holders_.size();
    member[0] = 0;
    for (int v = 1; v <= nbVar; ++v) {
        const unsigned a = atomOf[(std::size_t)v - 1];
        member[v] = a < atoms ? holders[a] : 0;
    }
    // The sets that satisfy every clause read so far, from the last clause
    // back (the order changes only the cost: in the programs measured, the
    // rules near the end are the ones whose bodies change between nearby
    // candidates, so most sets fall there).
    uint32_t alive = 0;
    for (std::size_t i = 0; i < used_; ++i)
        alive |= 1u << order_[i];
    const int* lit = lits.data();
    for (std::size_t j = start.empty() ? 0 : start.size() - 1; alive != 0 && j-- > 0;) {
        uint32_t satisfied = 0;
        for (int k = start[j], e = start[j + 1]; k < e; ++k) {
            const int l = lit[k];
            const int sign = l < 0 ? -1 : 0;  // -1 for a negative literal
            const unsigned v = unsigned((l ^ sign) - sign);
            if (v - 1 >= unsigned(nbVar))
                break;  // not a clause the search would accept: a set still
                        // unsatisfied here is no model
            satisfied |= member[v] ^ uint32_t(sign);
        }
        alive &= satisfied;
    }
    if (alive == 0)
        return false;
    // the first of them in the order of use
    std::size_t pos = 0;
    while (!(alive >> order_[pos] & 1))
        ++pos;
    const std::size_t slot = order_[pos];
    model.resize((std::size_t)nbVar + 1);
    model[0] = 0;
    for (int v = 1; v <= nbVar; ++v)
        model[(std::size_t)v] = char(member[v] >> slot & 1);
    toFront(order_, pos);
    ++hits;
    return true;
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
    const std::size_t slot = order_[last];
    std::vector<unsigned>& set = sets_[slot];
    const uint32_t bit = 1u << slot;
    for (unsigned a : set)
        holders_[a] &= ~bit;
    set.clear();
    for (std::size_t k = 0; k < atomOf.size() && k + 1 < model.size(); ++k) {
        if (!model[k + 1])
            continue;
        const unsigned a = atomOf[k];
        set.push_back(a);
        if (a >= holders_.size())
            holders_.resize((std::size_t)a + 1, 0);
        holders_[a] |= bit;
    }
    toFront(order_, last);
}

void RecentModels::clear() {
    used_ = 0;
    for (std::vector<unsigned>& set : sets_) {
        for (unsigned a : set)
            holders_[a] = 0;
        set.clear();
    }
}

}  // namespace velmor::checker
