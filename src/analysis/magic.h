// The disjunctive magic-set rewriting.
//
// How it works
//   Starting from the query, MagicRewriting adorns the rules that define the
//   queried predicates (adornment.h), derives for every rule-defined body
//   literal a magic rule that collects the arguments it is called with,
//   restricts every adorned rule by the magic atoms of its head atoms (the
//   modified rules), follows the adorned predicates so produced (a
//   last-in-first-out worklist) until no new one arises, and finally removes
//   the adornments from every predicate except the magic ones.  A
//   disjunctive rule is adorned for one head atom at a time, with the other
//   head atoms moved into the body as negative literals; the modified rule
//   moves them back into the head.
//
//   The program becomes: the magic rules in order of generation, the seeds
//   (magic facts of the query), the modified rules, and for a non-ground
//   query the "#query" rule.  Rules that no adorned predicate reaches are
//   dropped; EDB, the constraints, the weak constraints and the query stay.
//
//   Constraints are kept sound: the body of every constraint that is not
//   made of query atoms alone is adorned like a query body of its own, so
//   the rewritten program still derives every atom a constraint can see
//   (its first literals with free arguments, the others with the bindings
//   passed sideways).
//
//   With settings.optimizedMagicSets (-ODMS) the rules go through
//   subsumption checking first, every generated rule is filtered by
//   subsumption against the list it joins, modified rules that another head
//   atom with the same arguments and adornment already produced are
//   skipped, and the result goes through subsumption checking.
//
// Invariants
//   - The rules are not changed until the worklist is empty, so the rules that the
//     sources point to stay in place.
//   - A predicate is processed once, and again only through TARGET 2 (a
//     disjunctive rule that skipped it and another place that produced it).
#pragma once

#include <vector>

#include "analysis/rewriting.h"
#include "core/rule.h"

namespace velmor::analysis {

// Whether the predicates of the rules depend on themselves through an odd
// number of negative body literals (an odd cycle through negation). Such a
// cycle can leave a program without an answer set in instances the query
// does not reach, which the rewriting would drop: the driver does not
// rewrite such programs. Without one (and without constraints) every part
// the query does not reach keeps an answer set for each answer set of the
// part it reaches, so dropping it changes no answer.
bool HasOddCycleThroughNegation(const std::vector<RULE>& rules);

// The whole rewriting of program.rules for program.query; always kDone.
RewritingStatus MagicRewriting(Program& program, const RewritingSettings& settings);

}  // namespace velmor::analysis
