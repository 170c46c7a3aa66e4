// The ground rules in flat arrays, as the stability check reads them.
//
// How it works: every check of a run walks all rules of the program (the
// fixpoint and the guess program, checker/unfounded.h) but reads only atom
// numbers from them.  FlatRules reads them from lists of numbers cut into a
// fixed number of parts per owner (the layout the model generator keeps for
// its propagation): per rule three parts, its head atoms, its positive body
// atoms and its negative body atoms; per atom, among its parts, three with
// the rules that hold the atom in their head, in their positive body and in
// their negative body, once per occurrence.  A FlatRules either looks at
// such lists kept by its caller (the model generator's, nothing copied) or
// makes its own from the rules.  A rule without a head is a rule with an
// empty head.  Its key names the lists: the checks keep records per rule
// between calls (checker/rule_memo.h) and trust them only for the same key.
//
// Invariants: rule i of the flat form is rule i of the program, its atoms in
// the program's order; the lists looked at are not changed while the
// FlatRules is in use, nor while any FlatRules with their key is; a key is
// never given to other lists (newKey hands out each number once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/rule.h"

namespace velmor::checker {

class FlatRules {
public:
    // Numbers cut into `parts` parts per owner: part p of owner i is
    // items[bounds[i * parts + p]] up to items[bounds[i * parts + p + 1]].
    struct PartedLists {
        const uint32_t* items = nullptr;
        const uint32_t* bounds = nullptr;
        unsigned parts = 1;
        std::size_t owners = 0;
    };

    // Which part of an atom's occurrences holds the rules with the atom in
    // the head, in the positive body, in the negative body.
    struct OccurrenceParts {
        unsigned head = 0, positive = 1, negative = 2;
    };

    // A view of the rules (three parts per rule) and of their occurrences,
    // named by `key` (from newKey, taken anew whenever the lists change).
    FlatRules(PartedLists rules, PartedLists occurrences, OccurrenceParts parts, uint64_t key)
        : rules_(rules), occurrences_(occurrences), parts_(parts), key_(key) {}
    // Its own lists, made from the rules, with a key of their own.
    explicit FlatRules(const GRULES& rules);
    FlatRules(const FlatRules&) = delete;
    FlatRules& operator=(const FlatRules&) = delete;
    // A view of the same lists (valid while this FlatRules lives).
    FlatRules view() const { return FlatRules(rules_, occurrences_, parts_, key_); }

    // A number no lists were named by before.
    static uint64_t newKey();
    uint64_t key() const { return key_; }
    // One more than the greatest atom number the occurrences cover.
    std::size_t atoms() const { return occurrences_.owners; }

    // A range of atom or rule numbers.
    struct Atoms {
        const uint32_t* first;
        const uint32_t* last;
        const uint32_t* begin() const { return first; }
        const uint32_t* end() const { return last; }
        bool empty() const { return first == last; }
    };

    std::size_t size() const { return rules_.owners; }
    Atoms head(std::size_t i) const { return part(rules_, i, 0); }
    Atoms positive(std::size_t i) const { return part(rules_, i, 1); }
    Atoms negative(std::size_t i) const { return part(rules_, i, 2); }
    // Whether a positive body atom of rule i is one of its head atoms.
    bool selfSupporting(std::size_t i) const {
        const Atoms h = head(i);
        for (uint32_t b : positive(i))
            for (uint32_t a : h)
                if (a == b)
                    return true;
        return false;
    }
    // The rules with atom a in the positive body, a rule once per
    // occurrence; the same of the head and of the negative body.
    Atoms positiveOccurrences(unsigned a) const { return occurrences(a, parts_.positive); }
    Atoms headOccurrences(unsigned a) const { return occurrences(a, parts_.head); }
    Atoms negativeOccurrences(unsigned a) const { return occurrences(a, parts_.negative); }

private:
    static Atoms part(const PartedLists& l, std::size_t owner, unsigned p) {
        const uint32_t* b = l.bounds + owner * l.parts + p;
        return Atoms{l.items + b[0], l.items + b[1]};
    }

    Atoms occurrences(unsigned a, unsigned p) const {
        if (a >= occurrences_.owners)
            return Atoms{nullptr, nullptr};
        return part(occurrences_, a, p);
    }

    PartedLists rules_, occurrences_;
    OccurrenceParts parts_;
    uint64_t key_ = 0;
    // the lists of a FlatRules made from the rules
    std::vector<uint32_t> atoms_, atomBounds_, occ_, occBounds_;
};

}  // namespace velmor::checker
