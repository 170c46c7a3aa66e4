// Objects and inheritance: rewriting objects into one plain program.
//
// How it works
//   A predicate is complemented when the predicate table holds its
//   complementary name ("-p" for p, p for "-p").  Only atoms of complemented
//   predicates carry an object: they get the object's identifier as a new
//   first argument (the predicate's recorded arity grows by one).  The
//   ancestor relation becomes "__prec"(object, ancestor) facts.  In a body a
//   positive atom of a complemented predicate gets a fresh variable as its
//   object (it may hold in any object); a negated one becomes a literal of
//   "@p", defined by the projection rule @p(X..) :- p(O, X..) (it holds in no
//   object).  A rule whose head atoms are all overridable in its object (a
//   descendant states their complements) gets a blocking literal:
//       h(o, t) :- B, not __ovrN(o, t).
//       __ovrN(o, t) :- ^h(o, t).
//       ^h(o, X..) :- -h(D, X..), __prec(D, o).
//   so it is blocked exactly when every head atom is defeated in o.
//
//   Overridable facts are rewritten the same way, as rules without body;
//   their predicate becomes rule-defined, and its other facts move into the
//   rules.  Constraints, weak constraints and the query get the body
//   treatment (a positive query atom of a complemented predicate gets an
//   object variable: it may hold in any object).
//
// Invariants
//   - Runs once, before every other rewriting.
//   - Rules appended while the default object's rules (the program's rules) are
//     walked are not rewritten again.
#pragma once

#include <vector>

#include "analysis/rewriting.h"
#include "core/object.h"
#include "core/rule.h"

namespace velmor::analysis {

// Rewrites program.objects into the program; always kDone.
RewritingStatus InheritanceRewriting(Program& program, const RewritingSettings& settings);

}  // namespace velmor::analysis
