// What memory's grounder makes of a rule, for the database-backed
// evaluation to follow: the rule's form after the projection rewriting,
// which the database mode skips, and the join order of its body.
//
// How it works: both ask the grounder's own code (the projection rewriting
// of analysis, grounding's OrderedBody) on the rule alone, with no atoms:
// the statement generator orders an aggregate's body as memory's grounder
// would, the -OGo0 give-up asks where memory's grounder gives up, and the
// -instantiate listing shows the stored ground rules in the grounder's
// form.
//
// Invariants: nothing here reads or writes the working database, and the
// rule handed in is not changed.
#pragma once

#include <vector>

#include "analysis/rewriting.h"
#include "core/atom.h"
#include "core/rule.h"

namespace velmor::dbeval::memory_grounder {

// The rule (or, isConstraint, the constraint in a rule without head) as
// memory's grounder holds it: the projection rewriting replaces the
// literals with variables of their own by the atoms of its auxiliary
// predicates, whose defining rules go to definitions when given.
TRULE<ATOM, TLITERAL<ATOM>> groundersForm(
    const TRULE<ATOM, TLITERAL<ATOM>>& rule, bool isConstraint,
    analysis::RewritingSettings settings,
    std::vector<TRULE<ATOM, TLITERAL<ATOM>>>* definitions = nullptr);

// The body indices of a rule's literals in the join order of memory's
// grounder under the ordering reorder (-OGo), asked of its OrderedBody
// with the atoms per predicate index in sizes (null: one each) and no
// atoms to take selectivities from: the places those decide are not read.
// Under -OGo0 it ends the run as the grounder does on an unbound
// comparison (not when a positive literal has no atoms: the grounder
// skips such a body).
std::vector<unsigned> groundingOrder(const TCONJUNCTION<TLITERAL<ATOM>>& body, int reorder,
                                     int maxInteger, const std::vector<unsigned>* sizes = nullptr);

}  // namespace velmor::dbeval::memory_grounder
