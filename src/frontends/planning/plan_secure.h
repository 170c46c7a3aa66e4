// Security check of a plan.
//
// How it works: a plan found by the search reaches the goal in the one
// trajectory the search chose.  checkPlan builds a check program from the
// residual ground program in which the plan's actions are fixed, every
// unexecuted plan action makes "$abs" true, and the final constraint keeps
// only trajectories that are normal and reach the goal out: an answer set
// of the check program is a counterexample.  A nested model generator looks
// for one; the plan is secure when there is none.  Results are cached per
// check method by action set.
//
// Invariants: the ground program is only read; each cache holds at most
// settings.cacheSize entries of the state after a check.
#pragma once

#include "core/interpret.h"
#include "core/rule.h"
#include "frontends/planning/plan_records.h"
#include "generator/generate.h"

namespace velmor::planning {

// The action atoms true in `model` (all false for a null model).
GATOMSET ActionSetOf(const PlanningState& plan, const GINTERPRET* model);

// True when the plan of `model` is secure under check method 0 or 1; the
// check is counted and its result cached in the state.
bool checkPlan(PlanningState& plan, const GINTERPRET* model, const GRULES& rules,
               const GCONSTRAINTS& constraints, int method);

// True when the ground program has no answer set under the search options.
bool executeCheck(GRULES& rules, GCONSTRAINTS& constraints,
                  const generator::SearchOptions& options);

}  // namespace velmor::planning
