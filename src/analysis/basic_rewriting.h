// Basic rewriting: the first simplification of the parsed program.
//
// How it works
//   A predicate whose kind is still PRED_UNDEF after reading occurs in no
//   fact and no rule head, so none of its atoms can be true.  With
//   settings.deleteRules (the default) a rule or constraint with such a
//   positive body literal is deleted (its body can never hold) and such a
//   negative literal is dropped from its body (it always holds).  A rule
//   left with an empty body becomes a fact.  A head atom that also occurs
//   negated in its own body is removed; a rule left without head becomes a
//   constraint appended to the constraints.  A constraint left with an empty
//   body is violated everywhere: the run ends with StopRun(0).
//
//   Rules are walked in vector order, then constraints (the ones made from
//   rules included).  Deleting keeps the order of the others: the elements
//   after the deleted one shift down, and the one that moves into its place
//   is examined next.
//
//   The two flags of the program record tell the driver whether a counted built-in literal (a
//   positive comparison, arithmetic or "#" function literal of a rule; only
//   a positive comparison or arithmetic literal of a constraint) and whether
//   an aggregate literal occurs.
#pragma once

#include "analysis/rewriting.h"

namespace velmor::analysis {

// Rewrites program.rules and program.constraints; sets program.builtinsSeen
// and program.aggregatesSeen.  Always kDone.
RewritingStatus BasicRewriting(Program& program, const RewritingSettings& settings);

}  // namespace velmor::analysis
