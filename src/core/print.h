// Text forms of the program model, in the rule language's syntax.
//
// How it works: every model type has an output operator; print_list prints
// the elements of a container or of a range with the caller's separator
// between consecutive elements (nothing before the first, after the last,
// or for an empty range). Inside the types: arguments are joined by ",",
// conjunctions by ", ", disjunctions by " v "; a rule prints as
// "head :- body.", a constraint as ":- body.", a weak constraint as
// ":~ body. [weight:level]" with the weight in whole units. A ground atom
// prints as its interned atom, or as its index on a stream whose format
// says so, as std::hex is a stream's format for integers (-satlike: the
// driver sets it on standard output and standard error with
// PrintGroundAtomsAsIndexes; never inside an aggregate element).
#pragma once

#include <ostream>

#include "core/aggregate.h"
#include "core/atom.h"
#include "core/conjunction.h"
#include "core/cost.h"
#include "core/literal.h"
#include "core/rule.h"
#include "core/term.h"
#include "core/timer.h"

namespace velmor {

std::ostream& operator<<(std::ostream& out, const TERM& t);
std::ostream& operator<<(std::ostream& out, const ATOM& a);
std::ostream& operator<<(std::ostream& out, const GATOM& a);
// Ground atoms print on `out` as their indexes from now on (true) or as
// atoms (false, every stream's default).
void PrintGroundAtomsAsIndexes(std::ostream& out, bool asIndexes);

template <class It>
void print_list(std::ostream& out, It first, It end, const char* separator) {
    bool firstDone = false;
    for (; first != end; ++first) {
        if (firstDone)
            out << separator;
        out << *first;
        firstDone = true;
    }
}

template <class C>
void print_list(std::ostream& out, const C& container, const char* separator) {
    print_list(out, container.begin(), container.end(), separator);
}

template <class T>
std::ostream& operator<<(std::ostream& out, const TLITERAL<T>& l) {
    if (l.negative)
        out << "not ";
    return out << l.atom;
}

template <class L>
std::ostream& operator<<(std::ostream& out, const TCONJUNCTION<L>& c) {
    print_list(out, c, ", ");
    return out;
}

template <class T>
std::ostream& operator<<(std::ostream& out, const TDISJUNCTION<T>& d) {
    print_list(out, d, " v ");
    return out;
}

template <class T, class L>
std::ostream& operator<<(std::ostream& out, const TRULE<T, L>& r) {
    if (r.head)
        print_list(out, *r.head, " v ");
    if (r.body && !r.body->empty()) {
        out << " :- ";
        print_list(out, *r.body, ", ");
    }
    return out << ".";
}

template <class L>
std::ostream& operator<<(std::ostream& out, const TCONSTRAINT<L>& c) {
    out << ":- ";
    print_list(out, c, ", ");
    return out << ".";
}

// Weight as whole units (the thousandths are not printed), level as is.
void printWeakConstraintTerms(std::ostream& out, const TERM& weight, const TERM& level);

template <class L>
std::ostream& operator<<(std::ostream& out, const TWEAKCONSTRAINT<L>& c) {
    out << ":~ ";
    print_list(out, c, ", ");
    out << ". ";
    printWeakConstraintTerms(out, c.weight, c.level);
    return out;
}

}  // namespace velmor
