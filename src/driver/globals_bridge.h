// The option variables the driver sets, as the rest of the system sees
// them.
//
// How it works: the global program state owns the option variables; this
// header makes them visible to the driver's files in one place.  Until the
// global state declares an option, the declaration below stands in for it
// and option_fallback.cpp defines it with its default.
//
// Invariants: one declaration per variable, with the type and default the
// rest of the system expects.
#ifndef VELMOR_DRIVER_GLOBALS_BRIDGE_H
#define VELMOR_DRIVER_GLOBALS_BRIDGE_H

#include <set>
#include <string>
#include <vector>

#include "frontends/planning/plan_options.h"

extern int OptionFrontend;
extern int FDiag;
extern int FPlan;
extern bool DatabaseSupport;
extern bool SemiNaiveMetod;
extern bool OptionSilent;
extern int OptionVerbosity;
extern int OptionStatsLevel;
extern bool OptionWait;
extern bool OptionPrintFacts;
extern bool OptionPrintSATlike;
extern bool OptionTraceComputationWC;
extern bool OptionCostBound;
extern bool OptionRewrite;
extern bool OptionRewriteDeleteRules;
extern bool OptionSubsumptionChecking;
extern bool OptionDisjunctiveMagicSets;
extern bool OptionOptimizedDisjunctiveMagicSets;
extern bool OptionGroundingProp;
extern int OptionGroundingReorder;
extern bool OptionGroundingSemiNaive;
extern bool OptionUseHeuristics;
extern bool OptionPartialChecksForwards;
extern unsigned OptionModelCheckMode;
extern bool OptionComputeGUS;
extern bool OptionUseOldPTs;
extern int OptionPTCacheSize;
extern bool OptionHeuristicsConsiderComplementaryPT;
extern bool OptionHeuristicsCanChooseComplementaryPT;
extern unsigned OptionHeuristicsCombineComplementaryPT;
extern std::vector<unsigned> HeuristicSequence;
extern std::vector<unsigned> HeuristicSequenceChecker;
extern std::vector<unsigned> HeuristicCombinationSequence;
extern std::set<std::string> PredFilter;
extern std::set<std::string> PredPFilter;
extern int MaxInteger;

#endif
