#include "checker/flat_rules.h"

#include "core/check.h"

namespace velmor::checker {

FlatRules::FlatRules(const GRULES& rules) {
    off_.reserve(3 * rules.size() + 1);
    selfSupport_.reserve(rules.size());
    off_.push_back(0);
    for (const GRULE& r : rules) {
        if (r.head != nullptr)
            for (const GATOM& h : *r.head)
                atoms_.push_back(h.index);
        off_.push_back((unsigned)atoms_.size());
        bool self = false;
        if (r.body != nullptr) {
            const GCONJUNCTION& b = *r.body;
            for (std::size_t k = 0; k < b.separator; ++k) {
                VELMOR_CHECK(!b[k].negative, "positive literals come before the separator");
                atoms_.push_back(b[k].atom.index);
                if (r.head != nullptr)
                    for (const GATOM& h : *r.head)
                        self = self || h == b[k].atom;
            }
            off_.push_back((unsigned)atoms_.size());
            for (std::size_t k = b.separator; k < b.size(); ++k)
                atoms_.push_back(b[k].atom.index);
        } else {
            off_.push_back((unsigned)atoms_.size());
        }
        off_.push_back((unsigned)atoms_.size());
        selfSupport_.push_back(self ? 1 : 0);
    }
    unsigned atoms = 0;
    for (unsigned a : atoms_)
        atoms = a + 1 > atoms ? a + 1 : atoms;
    occOff_.assign((std::size_t)atoms + 1, 0);
    for (std::size_t i = 0; i < size(); ++i)
        for (unsigned a : positive(i))
            ++occOff_[a + 1];
    for (unsigned a = 0; a < atoms; ++a)
        occOff_[a + 1] += occOff_[a];
    occRules_.resize(occOff_[atoms]);
    std::vector<unsigned> fill(occOff_.begin(), occOff_.end() - 1);
    for (std::size_t i = 0; i < size(); ++i)
        for (unsigned a : positive(i))
            occRules_[fill[a]++] = (unsigned)i;
}

}  // namespace velmor::checker
