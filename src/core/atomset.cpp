/*
 * Lookups never create a set: a predicate index past the end counts as having no atoms, and only
 * insertion through setFor reaches grow. INTERPRET builds on this, and its two add methods keep an
 * atom out of both parts at once.
 */
#include "core/atomset.h"

namespace velmor {

const ATOMSET& VATOMSET::emptySet() {
    static const ATOMSET empty;
    return empty;
}

ATOMSET& VATOMSET::grow(unsigned pred) {
    // Callers arrive with pred at or beyond size(), so the resize never shrinks. With 5 known
    // predicates, pred 2 gives 5 sets and pred 7 gives 8.
    size_t want = ATOM::Predicates.size();
    if (want <= pred)
        want = pred + 1;
    resize(want);
    return (*this)[pred];
}

void VATOMSET::find(const ATOM& atom, ATOMSET::FIND_RESULT& result) const {
    const ATOMSET& s = getSet(atom.pred);
    result.pred =
        atom.pred < ATOM::Predicates.size() ? &ATOM::Predicates.getItem(atom.pred) : nullptr;
    result.first = s.begin();
    result.end = s.end();
}

bool VATOMSET::contains(const ATOM& atom) const {
    return atom.pred < size() && (*this)[atom.pred].contains(atom);
}

bool VATOMSET::add(const ATOM& atom) { return setFor(atom.pred).insert(atom).second; }

bool VATOMSET::add(ATOM&& atom) {
    unsigned p = atom.pred;
    return setFor(p).insert(std::move(atom)).second;
}

bool VATOMSET::remove(const ATOM& atom) {
    return atom.pred < size() && (*this)[atom.pred].erase(atom) > 0;
}

size_t VATOMSET::count() const {
    size_t n = 0;
    for (const ATOMSET& s : *this)
        n += s.size();
    return n;
}

void INTERPRET::addPositive(const ATOM& atom, bool) {
    // The copy comes before the removal because atom may refer to the very element in `undefined`
    // that remove destroys.
    positive.add(atom);
    undefined.remove(atom);
}

void INTERPRET::addUndefined(const ATOM& atom) {
    if (!positive.contains(atom))
        undefined.add(atom);
}

bool INTERPRET::isTrue(const TLITERAL<ATOM>& lit) const {
    if (!lit.negative)
        return positive.contains(lit.atom);
    return !positive.contains(lit.atom) && !undefined.contains(lit.atom);
}

}  // namespace velmor
