// Which atoms of a model are shown, and how one atom is written.
//
// How it works: visibility depends only on the predicate name.  Names of
// auxiliary predicates (beginning with "\"_", "@", "^", "_", "aux#" or "#")
// are always hidden; when -filter or -pfilter named predicates, only those
// are shown (-filter p shows p and -p, -pfilter p only p).  The answer is
// cached per predicate index (PredicateVisibility, one per run in the
// output state, output.h), so printing a model does no string work per
// atom.  ATOMSET::printFilter applies the rule to the atoms of one atom
// set, carrying the ", " separator state from one set to the next.
// With objects, an atom of a predicate that has a strongly negated
// counterpart carries its object as a hidden first argument, so the same
// atom holding in two objects would print twice: one filter (one model)
// writes each such atom once.
//
// Invariants: the cache is valid while the filters it was made with (the
// run settings' search.filter and positiveFilter) do not change (they are
// fixed after the argument pass).
#pragma once

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/atom.h"
#include "core/atomset.h"

namespace velmor::driver {

// The visibility rule on a name, given the two filter sets.
bool NameIsVisible(const char* name, const std::set<std::string>& filter,
                   const std::set<std::string>& positiveFilter);

// The rule for predicates under the command line's filters, cached per
// predicate index.
class PredicateVisibility {
public:
    // The predicates -filter= and -pfilter= name; both empty: no filter.
    PredicateVisibility(const std::set<std::string>& shownFilter,
                        const std::set<std::string>& shownPositive)
        : filter(shownFilter), positiveFilter(shownPositive) {}

    bool shown(unsigned pred);

private:
    const std::set<std::string>& filter;
    const std::set<std::string>& positiveFilter;
    std::vector<signed char> known;  // -1 not computed yet, 0 hidden, 1 shown
};

// Writes one visible atom in model form; `objects`: the program printed
// declares objects, and its atoms print without their object argument.
void WriteModelAtom(std::ostream& out, const ATOM& atom, bool objects);

}  // namespace velmor::driver

namespace velmor {

// The text of plain atoms collects in a buffer that goes to the stream in
// large writes (a model of millions of atoms would otherwise pay one stream
// call per atom); anything written to the stream directly goes after a
// flush(), so the order of the text is kept. The destructor flushes.
struct ATOMSET::printFilter {
    std::ostream& out;
    bool separatorDue = false;
    bool printedSomething = false;

    // `objects`: the program printed declares objects (WriteModelAtom).
    printFilter(std::ostream& stream, velmor::driver::PredicateVisibility& visibility, bool objects,
                bool separator = false)
        : out(stream), separatorDue(separator), visibility(visibility), objects(objects) {}
    printFilter(const printFilter&) = delete;
    printFilter& operator=(const printFilter&) = delete;
    ~printFilter() { flush(); }

    // Applied to the atoms of one set in order.
    void operator()(const ATOM& atom);
    // Applied to all atoms of a VATOMSET, predicate by predicate; flushes.
    void apply(const VATOMSET& atoms);
    // Writes the text a filter under the same rules wrote for some atoms
    // from its start, as if the atoms were applied here.
    void putWritten(const std::string& text);
    // Hands the buffered text to the stream.
    void flush();

private:
    void put(const char* text, size_t n);
    bool room(size_t n);
    bool putPlainAtom(const char* name, size_t nameLength, const ATOM& atom);
    void putThroughStream(const ATOM& atom);

    void grow();

    velmor::driver::PredicateVisibility& visibility;
    // The program printed declares objects.
    const bool objects;
    // Text of the object atoms written so far (see the note at the top).
    std::unordered_set<std::string> objectAtomsWritten;

    std::unique_ptr<char[]>
        buffer;  // storage of `capacity` bytes; [0, used) is text not written yet
    size_t capacity = 0;
    size_t used = 0;
};

}  // namespace velmor
