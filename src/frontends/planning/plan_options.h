// Option variables and counters of the planning front-end.
//
// How it works: the command line sets the secure-check methods (stored as
// the method number minus 1) and the limits of plan search; the final
// statistics print the two counters of secure checks.
//
// Invariants: -1 means "not chosen" for the sound and complete checks and
// "no limit" for the plan length.
#ifndef VELMOR_FRONTENDS_PLANNING_PLAN_OPTIONS_H
#define VELMOR_FRONTENDS_PLANNING_PLAN_OPTIONS_H

extern int FPcheck;
extern int FPsoundcheck;
extern int FPcompletecheck;
extern int maxPlanLength;
extern int minActions;
extern int maxActions;
extern int planCacheSize;
extern int planCheckCounter;
extern int planCacheHit;

#endif
