// Projection rewriting: smaller joins for the grounder.
//
// How it works
//   In a rule or constraint body with at least two positive literals that
//   are not built-ins, a positive literal holding a variable that occurs
//   nowhere else in the rule (a local variable) is replaced by an atom of an
//   auxiliary predicate that keeps only the literal's other variables;
//   comparison and arithmetic built-ins whose variables all occur in such a
//   literal move into the definition of the auxiliary predicate.  Each
//   auxiliary predicate gets one defining rule, appended to the rules:
//       "_q,2"(X) :- q(X,Y).
//   "#" function literals (from list terms) are never replaced: they need
//   their inputs bound by the rest of the body.
//
//   The name (between double quotes, which belong to it) describes the
//   projection completely: the dropped positions, the constants, repeated
//   variables and moved built-ins.  Two bodies that need the same projection
//   therefore share one predicate and one defining rule.
//
//   Per body the analysis is a table of n + 2 rows of 61 entries (n the
//   number of body literals; columns 0..59 are the rule's variables, column
//   60 the row's used flag), so every count and position is an array
//   lookup.  A body whose rule uses a variable numbered 60 or more is left
//   as it is.
//
// Invariants
//   - Only the rules and constraints present when a pass starts are
//     rewritten; the defining rules appended by the pass are not.
//   - The new body holds the auxiliary atoms in the order they were made,
//     then the kept positive literals and built-ins in their old order, then
//     the negative literals in their old order.
//   - A defining rule's body holds the literal and its moved built-ins in
//     their old order, so a body that binds a comparison's variables first
//     as written still does when joined in that order (-OGo0).
#pragma once

#include <string>
#include <vector>

#include "analysis/rewriting.h"

namespace velmor::analysis {

// Rewrites every rule present on entry (unless the rules are ground), then
// every constraint present on entry (unless they are ground); the defining
// rules go to program.rules, and program.projectionsExist notes that some
// body qualified.  Always kDone.
RewritingStatus ProjectionRewriting(Program& program, const RewritingSettings& settings);

// Rewrites the body of rules[index] (isRule) or of constraints[index];
// true when the body qualifies for projection (under database support it
// is then left as it is).
bool Project(std::vector<TRULE<ATOM, TLITERAL<ATOM>>>& rules,
             std::vector<TCONSTRAINT<TLITERAL<ATOM>>>* constraints, size_t index, bool isRule,
             const RewritingSettings& settings);

// Name pieces: "," i, then "=" f when the variable was seen before at f.
void addInfoAboutPar(std::string& name, unsigned position, unsigned previous);
// Name piece of a constant argument: i "=" text ("int[" value "]" for an
// integer).
void addInfoAboutInstantiatedPar(std::string& name, unsigned position, const TERM& constant);

}  // namespace velmor::analysis
