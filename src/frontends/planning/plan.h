// What the driver calls in the planning front-end.
//
// How it works: the driver owns the front-end's state (PlanningState,
// plan_records.h) and puts the settings into it, opens a ".plan" file and
// calls ReadPlanningFile with the state, which records the problem there.  With a planning front-end selected, AfterParsing translates it
// into rules, AfterGrounding prepares the secure checks on the ground
// program it is handed and keeps that program for them, PlanCallback prints
// each plan and PlanCallbackCheck filters candidate plans; every one of them
// is handed the same state.
//
// Invariants: the two hooks run once each, in this order; the ground
// program handed to AfterGrounding outlives the callbacks.
#pragma once

#include <cstdio>

#include "core/atomset.h"
#include "core/ground_program.h"
#include "core/interpret.h"
#include "core/program.h"
#include "frontends/planning/plan_records.h"
#include "frontends/planning/plan_settings.h"

namespace velmor::generator {
class MODEL_GENERATOR;
}

// The plan grammar's error routine: reports through the shared one
// (language/parser.h) for the reading's status; counts a stack overflow,
// which the grammar's recovery does not see.
int planyyerror(velmor::planning::PlanningState& plan, velmor::planning::PlanReading& reading,
                const char* message);

namespace velmor::planning {

using generator::MODEL_GENERATOR;

// Reads an open ".plan" file (not closed here) into the state; the
// program gets its largest integer. Every error is counted in the status.
// Returns the parser's result (0 read whole).
int ReadPlanningFile(FILE* file, Program& program, ReadStatus& status, PlanningState& plan);

// Translates the problem read into rules, constraints and facts of the
// program.
void AfterParsing(PlanningState& plan, Program& program);
void AfterGrounding(PlanningState& plan, GroundProgram& ground);
bool PlanCallback(PlanningState& plan, MODEL_GENERATOR* generator, const INTERPRET* facts,
                  const GINTERPRET* model);
bool PlanCallbackCheck(PlanningState& plan, MODEL_GENERATOR* generator, const INTERPRET* facts,
                       const GINTERPRET* model);

// Prints one plan (the trajectory too outside the secure modes); false when
// its action set was printed before in a secure mode.  `model` may be null.
// A plan of a search that was stopped before it proved the plan's cost
// least is marked "[maybe not optimal]" (`proven` false).
bool printPlan(PlanningState& plan, const INTERPRET* facts, const GINTERPRET* model, bool notFirst,
               bool withCost, bool proven = true);

// A search with costs stopped by a signal: its best plan so far, with its
// cost, marked when its cost is not `proven` least; no dialogue follows.
void PrintStoppedPlan(PlanningState& plan, MODEL_GENERATOR& generator, bool proven);

}  // namespace velmor::planning
