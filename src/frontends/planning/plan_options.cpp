/*
 * Defines the planning option globals and counters with their starting values.
 */
#include "frontends/planning/plan_options.h"

int FPcheck = 0;
int FPsoundcheck = -1;
int FPcompletecheck = -1;
int maxPlanLength = -1;
int minActions = 0;
int maxActions = 0;
int planCacheSize = 10000;
int planCheckCounter = 0;
int planCacheHit = 0;
