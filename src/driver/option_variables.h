// The option variables of the command line.
//
// How it works: every scalar option is an inline global with a constant
// initialiser holding its default; the option table (driver/options.h)
// sets them while the command line is read. Only the driver reads them: it
// fills each stage's settings record from them once (driver/*_settings.h)
// and hands the record to the stage, so no folder below the driver sees an
// option. The option lists (filters, heuristic sequences) are here too.
//
// Invariants: set only by the argument pass and by the pipeline's own
// decisions (no facts printed after a database evaluation); read only in
// src/driver.
#ifndef VELMOR_DRIVER_OPTION_VARIABLES_H
#define VELMOR_DRIVER_OPTION_VARIABLES_H

#include <set>
#include <string>
#include <vector>

#include "core/options.h"

inline Frontend OptionFrontend = Frontend::kNone;
inline int FDiag = 0;              // 0 general, 1 subset-minimal, 2 single error, 3 minimal cost
inline int FPlan = 0;              // bits: 4 interactive, 2 optimistic batch, 1 secure batch
inline bool DatabaseSupport = false;
inline bool SemiNaiveMetod = true;
inline bool OptionSilent = false;
inline int OptionVerbosity = 0;
inline int OptionStatsLevel = 0;   // 1 -stats, 2 -stats++
inline bool OptionWait = false;
inline bool OptionPrintFacts = true;
inline bool OptionPrintSATlike = false;
inline bool OptionTraceComputationWC = false;
inline bool OptionCostBound = false;
inline bool OptionRewrite = true;
inline bool OptionRewriteDeleteRules = true;
inline bool OptionRewriteCountEDB = true;
inline bool OptionSubsumptionChecking = false;
inline bool OptionDisjunctiveMagicSets = false;
inline bool OptionOptimizedDisjunctiveMagicSets = false;
inline bool OptionGroundingProp = true;
inline int OptionGroundingReorder = 2;  // 0 none, 1 simple, 2 advanced
inline bool OptionGroundingSemiNaive = true;
inline bool OptionUseHeuristics = true;
inline bool OptionPartialChecksForwards = false;
inline unsigned OptionModelCheckMode = 0;
inline bool OptionComputeGUS = true;
inline bool OptionUseOldPTs = true;
inline int OptionPTCacheSize = 5;
inline bool OptionHeuristicsConsiderComplementaryPT = true;
inline bool OptionHeuristicsCanChooseComplementaryPT = true;
inline unsigned OptionHeuristicsCombineComplementaryPT = 0;
inline const char *const heuristicSequenceDefault = "0,2,4,15,7,8,9,10,11";
inline const char *const heuristicSequenceCheckerDefault = "6";

// Option lists and texts. Nothing reads them before main runs.
inline std::set<std::string> PredFilter;            // -filter=
inline std::set<std::string> PredPFilter;           // -pfilter=
inline std::vector<unsigned> HeuristicSequence;     // --heuristic=
inline std::vector<unsigned> HeuristicSequenceChecker;
inline std::vector<unsigned> HeuristicCombinationSequence;  // --combineheuristic=
inline std::string typ_file;                        // the directives file read (-DBSupport)

#endif
