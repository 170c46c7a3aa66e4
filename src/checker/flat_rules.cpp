/*
 * Lays ground rules out in contiguous arrays and builds the reverse index from atoms to rules. The
 * constructor first copies heads, positive and negative bodies into one atom array, then reads
 * that through the new view to count, place and expose the occurrences.
 */
#include "checker/flat_rules.h"

#include <atomic>

#include "core/check.h"

namespace velmor::checker {

FlatRules::FlatRules(const GRULES& rules) {
    // Three parts per rule plus the leading 0, so part p of rule i starts at bound 3 * i + p.
    atomBounds_.reserve(3 * rules.size() + 1);
    atomBounds_.push_back(0);
    uint32_t atoms = 0;  // one more than the greatest atom number
    auto add = [&](unsigned a) {
        atoms_.push_back(a);
        atoms = a + 1 > atoms ? a + 1 : atoms;
    };
    for (const GRULE& r : rules) {
        if (r.head != nullptr)
            for (const GATOM& h : *r.head)
                add(h.index);
        atomBounds_.push_back((uint32_t)atoms_.size());
        const std::size_t n = r.body != nullptr ? r.body->size() : 0;
        const std::size_t separator = r.body != nullptr ? r.body->separator : 0;
        for (std::size_t k = 0; k < separator; ++k) {
            VELMOR_CHECK(!(*r.body)[k].negative, "positive literals come before the separator");
            add((*r.body)[k].atom.index);
        }
        atomBounds_.push_back((uint32_t)atoms_.size());
        for (std::size_t k = separator; k < n; ++k)
            add((*r.body)[k].atom.index);
        atomBounds_.push_back((uint32_t)atoms_.size());
    }
    // The view holds raw pointers, so it is made after the last push_back; the passes below read
    // the rules through it.
    rules_ = PartedLists{atoms_.data(), atomBounds_.data(), 3, rules.size()};

    // Per atom three parts: the rules with it in the head, in the positive
    // body, in the negative body; bound k * 3 + p starts part p of atom k.
    occBounds_.assign(3 * (std::size_t)atoms + 1, 0);
    auto each = [&](auto visit) {
        for (std::size_t i = 0; i < rules.size(); ++i) {
            for (uint32_t a : head(i))
                visit(a, 0u, i);
            for (uint32_t a : positive(i))
                visit(a, 1u, i);
            for (uint32_t a : negative(i))
                visit(a, 2u, i);
        }
    };
    // Counts go one slot ahead, so summing turns them into starts: 1 head and 2 positive
    // occurrences of atom 0 give 0,1,2,0 and then 0,1,3,3.
    each([&](uint32_t a, unsigned p, std::size_t) { ++occBounds_[3 * (std::size_t)a + p + 1]; });
    for (std::size_t k = 1; k < occBounds_.size(); ++k)
        occBounds_[k] += occBounds_[k - 1];
    occ_.resize(occBounds_.back());
    // A moving copy of the starts keeps occBounds_ intact. Rules are visited in ascending order,
    // so each occurrence list is ascending too.
    std::vector<uint32_t> fill(occBounds_.begin(), occBounds_.end() - 1);
    each([&](uint32_t a, unsigned p, std::size_t i) {
        occ_[fill[3 * (std::size_t)a + p]++] = (uint32_t)i;
    });
    occurrences_ = PartedLists{occ_.data(), occBounds_.data(), 3, atoms};
    parts_ = OccurrenceParts{};
    key_ = newKey();
}

// Relaxed order is enough, as only distinct values matter; counting starts at 1.
uint64_t FlatRules::newKey() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace velmor::checker
