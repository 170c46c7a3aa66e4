#include "checker/flat_rules.h"

#include "core/check.h"

namespace velmor::checker {

FlatRules::FlatRules(const GRULES& rules) {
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
    rules_ = PartedLists{atoms_.data(), atomBounds_.data(), 3, rules.size()};

    occBounds_.assign((std::size_t)atoms + 1, 0);
    for (std::size_t i = 0; i < rules.size(); ++i)
        for (uint32_t a : positive(i))
            ++occBounds_[a + 1];
    for (uint32_t a = 0; a < atoms; ++a)
        occBounds_[a + 1] += occBounds_[a];
    occ_.resize(occBounds_[atoms]);
    std::vector<uint32_t> fill(occBounds_.begin(), occBounds_.end() - 1);
    for (std::size_t i = 0; i < rules.size(); ++i)
        for (uint32_t a : positive(i))
            occ_[fill[a]++] = (uint32_t)i;
    occurrences_ = PartedLists{occ_.data(), occBounds_.data(), 1, atoms};
    positivePart_ = 0;
}

}  // namespace velmor::checker
