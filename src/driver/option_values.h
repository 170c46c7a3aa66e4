// Parsers of option values given on the command line.
//
// How it works: each parser reads the text after the option's name and
// either stores what it read or prints the option-value warning on
// standard error and leaves its target as it was.  List-valued parsers
// append; a fault ends the list and keeps the entries read before it.
//
// Invariants:
//  - warnings go to the stream passed in (standard error in the program);
//    nothing here exits.
//  - the unbounded cost-bound entry is kUnboundedCostEntry (all 32 bits set).
#pragma once

#include <cstdint>

#include "core/cost.h"
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace velmor::driver {

constexpr unsigned kUnboundedCostEntry = 0xFFFFFFFFu;

// True when `argument` begins with `name`; then the rest is read as a
// signed decimal integer and stored in `target` when it was consumed whole
// and lies in [min, max]; otherwise the "Argument to ..." warning.
bool readNumberOption(const char* name, const char* argument, int& target, int min, int max,
                      std::ostream& warnings);

// A count option's value: `value` (the text after `name`) must be decimal
// digits, at least one, of a number in [0, max]; then it is stored in
// `target`, otherwise the "Argument to ..." warning and `target` is kept.
void readCountOption(const char* name, const char* value, unsigned& target, unsigned max,
                     std::ostream& warnings);

// Leading decimal digits of `text` as an unsigned number (0 when there are
// none); values beyond 32 bits saturate.
unsigned readLeadingUnsigned(const char* text);

// Accepts a model-check strategy when `text` is exactly one of the
// strategies that exist (0, 1, 5, 9); otherwise warns and keeps `target`.
void readModelCheckMode(const char* text, unsigned& target, std::ostream& warnings);

// Splits `text` at commas into predicate names (see the .cpp for the
// treatment of empty pieces).
void ParseFilteredPredicates(const char* text, std::set<std::string>& names);

// Appends the cost-bound entries of text + offset ("_" = unbounded).
void ParseCostBoundSpecification(const char* text, unsigned offset, std::vector<unsigned>& entries,
                                 std::ostream& warnings);

// Appends the comparison indexes of text + offset.
void ParseHeuristicSpecification(const char* text, unsigned offset, std::vector<unsigned>& sequence,
                                 std::ostream& warnings);

// The bound of one weak-constraint level for a cost-bound entry: the entry
// in thousandths, or kCostUnbounded for the unbounded entry.
CostWeight CostBoundLevelValue(unsigned entry);

}  // namespace velmor::driver
