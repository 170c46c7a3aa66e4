// Non-ground atom sets and the non-ground interpretation.
//
// How it works: an ATOMSET is an ordered set of atoms (atom order of
// ATOM::order, aggregate atoms totally ordered too). A VATOMSET is a vector
// of ATOMSETs indexed by predicate, so every lookup stays within the atoms of
// one predicate; it grows only when something is inserted, up to the number
// of predicates, and a lookup beyond its size sees one shared empty set.
// Growing never moves the existing sets (a deque of sets), so iterators and
// ranges into one predicate's atoms stay valid while atoms of a predicate
// beyond the current size are inserted.
// INTERPRET holds the true atoms (`positive`) and the possibly-true atoms
// (`undefined`); an atom in neither is false.
#pragma once

#include <deque>
#include <set>
#include <vector>

#include "core/atom.h"
#include "core/literal.h"

namespace velmor {

class ATOMSET : public std::set<ATOM> {
public:
    using std::set<ATOM>::set;

    // The range [first, end) of the atoms of one predicate in a set.
    struct FIND_RESULT {
        const NAMES_ITEM* pred = nullptr;
        const_iterator first;
        const_iterator end;
    };

    // Prints the visible atoms of a model (defined with the model output).
    struct printFilter;

    bool contains(const ATOM& a) const { return find(a) != this->end(); }
};

class VATOMSET : public std::deque<ATOMSET> {
public:
    VATOMSET() = default;

    // The set of one predicate, or the shared empty set beyond the vector.
    const ATOMSET& getSet(unsigned pred) const {
        return pred < size() ? (*this)[pred] : emptySet();
    }
    // The set of one predicate, extending the vector up to the number of
    // predicates (and at least to pred) first.
    ATOMSET& setFor(unsigned pred) { return pred < size() ? (*this)[pred] : grow(pred); }

    // Fills `result` with the range of the atom's predicate.
    void find(const ATOM& atom, ATOMSET::FIND_RESULT& result) const;
    bool contains(const ATOM& atom) const;
    // Inserts a copy; true when it was new.
    bool add(const ATOM& atom);
    bool add(ATOM&& atom);
    // Removes the atom when present; true when it was there.
    bool remove(const ATOM& atom);
    // Total number of atoms over all predicates.
    size_t count() const;

    static const ATOMSET& emptySet();

private:
    ATOMSET& grow(unsigned pred);
};

class INTERPRET {
public:
    VATOMSET positive;
    VATOMSET undefined;

    INTERPRET() = default;

    // Inserts the atom into `positive` and removes it from `undefined`. The
    // flag has no effect.
    void addPositive(const ATOM& atom, bool flag = false);
    // Inserts the atom into `undefined` (unless it is already true).
    void addUndefined(const ATOM& atom);

    // A positive literal is true when its atom is in `positive`; a negative
    // one when its atom is in neither part.
    bool isTrue(const TLITERAL<ATOM>& lit) const;
    bool isPositive(const ATOM& atom) const { return positive.contains(atom); }
    bool isUndefined(const ATOM& atom) const { return undefined.contains(atom); }
};

}  // namespace velmor
