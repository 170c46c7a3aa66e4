// The ground rules in flat arrays, as the stability check reads them.
//
// How it works: every check of a run walks all rules of the program twice
// (the fixpoint and the guess program, checker/unfounded.h) but reads only
// atom numbers from them.  FlatRules copies those numbers once, rule by rule
// into one array: the head atoms, then the positive body atoms, then the
// negative body atoms, with three offsets per rule.  A rule none of whose
// positive body atoms is a head atom of its own is marked once, since it is
// the only kind that can constrain an unfounded set.  The owner (the model
// generator) builds it once over the rules it checks and hands it to every
// check; a rule without a head is a rule with an empty head.
//
// Invariants: the rules are not changed while their FlatRules is in use;
// rule i of the flat form is rule i of the program, its atoms in the
// program's order.  Beside the rules it keeps, per atom, the rules with the
// atom in the positive body, for the fixpoint's counting.
#ifndef VELMOR_CHECKER_FLAT_RULES_H
#define VELMOR_CHECKER_FLAT_RULES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/rule.h"

namespace velmor::checker {

class FlatRules {
public:
    explicit FlatRules(const GRULES& rules);

    // A range of atom numbers.
    struct Atoms {
        const unsigned* first;
        const unsigned* last;
        const unsigned* begin() const { return first; }
        const unsigned* end() const { return last; }
        bool empty() const { return first == last; }
    };

    std::size_t size() const { return selfSupport_.size(); }
    Atoms head(std::size_t i) const { return range(3 * i); }
    Atoms positive(std::size_t i) const { return range(3 * i + 1); }
    Atoms negative(std::size_t i) const { return range(3 * i + 2); }
    // Whether a positive body atom of rule i is one of its head atoms.
    bool selfSupporting(std::size_t i) const { return selfSupport_[i] != 0; }
    // The rules with atom a in the positive body, ascending, a rule once per
    // occurrence.
    Atoms positiveOccurrences(unsigned a) const {
        if ((std::size_t)a + 1 >= occOff_.size())
            return Atoms{nullptr, nullptr};
        return Atoms{occRules_.data() + occOff_[a], occRules_.data() + occOff_[a + 1]};
    }

private:
    Atoms range(std::size_t k) const {
        return Atoms{atoms_.data() + off_[k], atoms_.data() + off_[k + 1]};
    }

    std::vector<unsigned> atoms_;
    std::vector<unsigned> off_;  // 3 per rule and one more: head, positive, negative start
    std::vector<uint8_t> selfSupport_;
    std::vector<unsigned> occOff_, occRules_;  // positive body occurrences by atom
};

}  // namespace velmor::checker

#endif
