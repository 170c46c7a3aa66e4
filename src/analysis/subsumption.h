// Subsumption checking: deleting redundant rules.
//
// How it works
//   A rule r1 subsumes a rule r2 when one substitution of r1's variables
//   maps every head atom of r1 onto a head atom of r2 and every body literal
//   of r1 onto a body literal of r2 of the same sign; r2 then adds nothing.
//   The test is greedy and never backtracks: it matches one literal of (a
//   working copy of) r1 at a time, always the one with the fewest possible
//   partners in r2 (ties: the one with more variables not bound yet), and
//   commits to its last matching partner.  It can miss a subsumption that
//   needs another choice; it never reports one that does not hold.  The
//   terms of r2, its variables included, are fixed values.  "==", "!=", "+"
//   and "*" match with their first two arguments in either order.
//
//   SubsumptionCheckingRewriting compares every rule with every
//   later one.  Deleting keeps the order of the remaining rules: the rules
//   after the deleted one shift down, and the rule that moves into its place
//   is examined next.  Of two rules that subsume each other the earlier one
//   is deleted.
#pragma once

#include <utility>
#include <vector>

#include "analysis/rewriting.h"
#include "core/rule.h"

namespace velmor::analysis {

using SUBSTITUTION = std::vector<std::pair<TERM, TERM>>;

// Deletes subsumed rules from program.rules; always kDone.
RewritingStatus SubsumptionCheckingRewriting(Program& program, const RewritingSettings& settings);
// The same over any rule vector.
void SubsumptionCheckingRewriting(std::vector<TRULE<ATOM, TLITERAL<ATOM>>>& rules);

// True when a rule of rules[first, last) subsumes `rule`; on the way deletes
// from `rules` the rules of that range that `rule` subsumes.  `rule` must
// not lie inside the range.
bool subsumption(const TRULE<ATOM, TLITERAL<ATOM>>& rule,
                 std::vector<TRULE<ATOM, TLITERAL<ATOM>>>& rules, size_t first, size_t last);

// Whether r1 subsumes r2 by the greedy test.
bool subsumes(const TRULE<ATOM, TLITERAL<ATOM>>& r1, const TRULE<ATOM, TLITERAL<ATOM>>& r2);

// The extensions of `substitution` under which l1 maps onto l2: none, the
// direct one, and for a symmetric built-in also the one with l2's first two
// arguments exchanged.
std::vector<SUBSTITUTION> Match(const TLITERAL<ATOM>& l1, const TLITERAL<ATOM>& l2,
                                const SUBSTITUTION& substitution);
bool existsMatching(const TLITERAL<ATOM>& l1, const TLITERAL<ATOM>& l2,
                    const SUBSTITUTION& substitution);
bool isPermissibleSubstitutions(const std::pair<TERM, TERM>& pair,
                                const SUBSTITUTION& substitution);
void updateSubstitution(const std::pair<TERM, TERM>& pair, SUBSTITUTION& substitution);
void updateSubstitution(SUBSTITUTION& substitution, const TLITERAL<ATOM>& l1,
                        const TLITERAL<ATOM>& l2);
TLITERAL<ATOM> swapSymmetricTerms(const TLITERAL<ATOM>& literal);
bool moreNotYetInstantiatedVars(const TLITERAL<ATOM>& l1, const TLITERAL<ATOM>& l2,
                                const SUBSTITUTION& substitution);

}  // namespace velmor::analysis
