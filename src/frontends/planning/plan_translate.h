// Translation of the planning records into rules of the rule language.
//
// How it works: KRULE::save and KRULE::translate (plan_records.h) turn one
// statement into one rule; the two functions below write the constraints
// that bound the number of actions per time step.  All generated text is
// read by the main grammar as generated text (parseStringStream), so the
// reserved "$" names and the time variables "T$", "T$1" are accepted there.
//
// Invariants: every generated name begins with "$" or is a variable built
// from a declaration's variable, so it cannot meet a name of the input.
#pragma once

#include <string>

#include "frontends/planning/plan_records.h"

namespace velmor::planning {

// The variable that types `variable` (local to a declaration) for the atom
// it types: a valid variable name, different for different atoms.
std::string TypingVariableName(const std::string& variable, const KATOM& atom);

// At most one action per time step (pairwise constraints).
void processNoConc(const PlanningState& plan, Program& program);
// Between the minimum and maximum number of actions per time step (a count).
void constrainNumberOfActions(const PlanningState& plan, Program& program);

// A declared action name that the main grammar would read as a variable
// (it begins with an upper-case letter), or null.
const char* UnreadableActionName(const PlanningState& plan);

}  // namespace velmor::planning
