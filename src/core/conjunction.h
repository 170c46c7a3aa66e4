// Conjunctions (rule bodies) and disjunctions (rule heads).
//
// How it works: a TCONJUNCTION is a vector of literals with every positive
// literal before every negative one; `separator` is the position of the
// first negative literal (size() when there is none). add() inserts a
// positive literal at the separator and appends a negative one, so both
// parts keep the order in which literals were added. Code that changes the
// vector directly (erase, replace) calls compute_separator() afterwards.
// A TDISJUNCTION is a plain vector of atoms.
#pragma once

#include <cstddef>
#include <vector>

#include "core/literal.h"

namespace velmor {

template <class L>
class TCONJUNCTION : public std::vector<L> {
public:
    using base = std::vector<L>;
    using iterator = typename base::iterator;
    using const_iterator = typename base::const_iterator;

    size_t separator = 0;  // index of the first negative literal

    TCONJUNCTION() = default;
    TCONJUNCTION(const TCONJUNCTION& o) : base(o) { compute_separator(); }
    // The moves take the vector part of o (a cast to it, not std::move of
    // the whole: o's separator is read after it) and then its separator.
    TCONJUNCTION(TCONJUNCTION&& o) noexcept : base(static_cast<base&&>(o)), separator(o.separator) {
        o.separator = 0;
    }
    TCONJUNCTION& operator=(const TCONJUNCTION& o) {
        if (this != &o) {
            base::operator=(o);
            compute_separator();
        }
        return *this;
    }
    TCONJUNCTION& operator=(TCONJUNCTION&& o) noexcept {
        base::operator=(static_cast<base&&>(o));
        separator = o.separator;
        o.separator = 0;
        return *this;
    }

    // A positive literal goes in at the separator, a negative one at the end.
    void add(const L& lit) {
        if (lit.negative) {
            this->push_back(lit);
        } else {
            this->insert(this->begin() + separator, lit);
            ++separator;
        }
    }
    void add(L&& lit) {
        if (lit.negative) {
            this->push_back(std::move(lit));
        } else {
            this->insert(this->begin() + separator, std::move(lit));
            ++separator;
        }
    }

    // Like add() unless an equal literal is already in its part.
    void addUnique(const L& lit) {
        auto from = lit.negative ? neg_begin() : this->begin();
        auto to = lit.negative ? this->end() : pos_end();
        for (auto it = from; it != to; ++it)
            if (*it == lit)
                return;
        add(lit);
    }

    void compute_separator() {
        size_t i = 0, n = this->size();
        while (i < n && !(*this)[i].negative)
            ++i;
        separator = i;
    }

    size_t positiveCount() const { return separator; }
    size_t negativeCount() const { return this->size() - separator; }
    iterator pos_begin() { return this->begin(); }
    iterator pos_end() { return this->begin() + separator; }
    iterator neg_begin() { return this->begin() + separator; }
    iterator neg_end() { return this->end(); }
    const_iterator pos_begin() const { return this->begin(); }
    const_iterator pos_end() const { return this->begin() + separator; }
    const_iterator neg_begin() const { return this->begin() + separator; }
    const_iterator neg_end() const { return this->end(); }
};

template <class T>
class TDISJUNCTION : public std::vector<T> {
public:
    using std::vector<T>::vector;
    TDISJUNCTION() = default;
};

using CONJUNCTION = TCONJUNCTION<TLITERAL<ATOM>>;
using GCONJUNCTION = TCONJUNCTION<TLITERAL<GATOM>>;
using DISJUNCTION = TDISJUNCTION<ATOM>;
using GDISJUNCTION = TDISJUNCTION<GATOM>;

}  // namespace velmor
