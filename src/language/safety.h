// Safety of rules, constraints, weak constraints and queries.
//
// How it works: a variable is safe when some binding literal of the body
// enumerates values for it.  Binding literals are the positive ones except
// comparisons and aggregates that do not assign their guard variable: plain
// atoms, #int, #succ, + and * (all their arguments count as bound), the "#"
// function atoms, and assignment aggregates (for their guard).  A literal
// that does not bind must have every variable bound by one that does; an
// aggregate's inner non-binding literals may also be bound by the
// aggregate's own conjunction.  List placeholders are never tested: they
// are rewritten before anything is filed.
//
// These tests only answer; the callers report and count.
#pragma once

#include "language/model.h"

namespace velmor {
namespace language {

// The term is one of the atom's arguments.
bool HasArgument(const ATOM& atom, const TERM& t);
// The literal can enumerate values for its variables.
bool isBindingLiteral(const TLITERAL<ATOM>& literal);
// Some literal of the conjunction binds the variable.
bool Saves(const TCONJUNCTION<TLITERAL<ATOM> >& conjunction, const TERM& variable);
// Every non-binding literal has its variables bound.
bool isSafe(const TCONJUNCTION<TLITERAL<ATOM> >& conjunction);
// Head variables are bound by the body, and the body is safe.
bool isSafe(const TRULE<ATOM, TLITERAL<ATOM> >& rule);
// A variable weight or level is bound by the conjunction.
bool safeWeights(const TERM& weight, const TERM& level,
                 const TCONJUNCTION<TLITERAL<ATOM> >& conjunction);

}  // namespace language
}  // namespace velmor
