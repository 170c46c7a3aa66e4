// What the driver calls in the planning front-end.
//
// How it works: the driver opens a ".plan" file, sets planyyin and calls
// planyyparse, which records the problem.  With a planning front-end
// selected, PlanCallbackAfterParsing translates it into rules,
// PlanCallbackAfterGrounding prepares the secure checks, PlanCallback
// prints each plan and PlanCallbackCheck filters candidate plans.
//
// Invariants: the two hooks run once each, in this order.
#ifndef VELMOR_FRONTENDS_PLANNING_PLAN_H
#define VELMOR_FRONTENDS_PLANNING_PLAN_H

#include <cstdio>

#include "core/atomset.h"
#include "core/interpret.h"
#include "frontends/planning/plan_options.h"

class MODEL_GENERATOR;

extern FILE* planyyin;

int planyyparse();
// The plan grammar's error routine: reports through yyerror.
int planyyerror(const char* message);
void PlanCallbackAfterParsing();
void PlanCallbackAfterGrounding();
bool PlanCallback(MODEL_GENERATOR* generator, INTERPRET const* facts, GINTERPRET const* model);
bool PlanCallbackCheck(MODEL_GENERATOR* generator, INTERPRET const* facts, GINTERPRET const* model);

// Prints one plan (the trajectory too outside the secure modes); false when
// its action set was printed before in a secure mode.  `model` may be null.
bool printPlan(const INTERPRET* facts, const GINTERPRET* model, bool notFirst, bool withCost);

#endif
