// Option and status variables of one run.
//
// How it works: every scalar option and status variable is an inline global
// with a constant initialiser, so it holds its default before any code runs
// (no initialisation-order question). The command line (src/driver) sets
// the options; readers and the driver maintain the status variables.
// Class-type state (program lists, tables, option lists and texts) lives in
// the program state owner, core/state.h.
#pragma once

#include "core/timer.h"

class GINTERPRET;
template <class L> class TCONJUNCTION;
template <class T> class TLITERAL;
class ATOM;

// --- Option variables -------------------------------------------------------
// The front-end of a run; the numbers are those of the command line's
// front-end choice, in this order.
enum class Frontend : int {
    kNone = 0,
    kBrave = 1,
    kCautious = 2,
    kAbductiveDiagnosis = 3,
    kReiterDiagnosis = 4,
    kSql = 5,
    kPlanningC = 6,
    kPlanningK = 7,
};
inline Frontend OptionFrontend = Frontend::kNone;
// Brave or cautious reasoning over the query.
inline bool IsQueryReasoning(Frontend f) { return f == Frontend::kBrave || f == Frontend::kCautious; }
// Diagnosis, SQL and planning: front-ends that build program parts of their own.
inline bool IsProgramFrontend(Frontend f) { return f != Frontend::kNone && !IsQueryReasoning(f); }
inline bool IsPlanning(Frontend f) { return f == Frontend::kPlanningC || f == Frontend::kPlanningK; }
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
inline int MaxInteger = -1;        // -N or #maxint; -1 means not set

// --- Status variables -------------------------------------------------------
inline bool ParserStateInternal = true;
inline int parser_errors = 0;
inline int parser_line = 0;
inline const char *parser_file = nullptr;   // "" for standard input
inline const char *WhoAmI = nullptr;
inline bool IsIDBGround = true;
inline bool IsConstraintsGround = true;
inline bool IsWConstraintsGround = true;
inline bool IsQueryGround = true;
inline bool ObjectsExist = false;
inline bool StrictRulesExist = false;
inline bool ProjectionsExist = false;
inline int MaxIntegerSeen = -1;
inline unsigned MaxWeakConstraintLevel = 0;
inline unsigned CurrentOID = 0;
inline unsigned RuleID = 0;
inline GINTERPRET *QueryI = nullptr;
inline bool QueryAnswered = false;
// The query; null when the input has none.
inline TCONJUNCTION<TLITERAL<ATOM>> *Query = nullptr;

// --- Timer table -------------------------------------------------------------
enum TimerIndex : unsigned {
    TIMER_PARSING = 0,
    TIMER_REWRITING_BASIC = 1,
    TIMER_REWRITING_PROJECTION = 2,
    TIMER_SUBSUMPTION = 3,
    TIMER_INSTANTIATION = 4,
    TIMER_DEPGRAPH = 5,
    TIMER_POSTPROCESSING = 6,
    TIMER_CONSTRAINTS = 7,
    TIMER_TOTAL = 8,
    TIMER_COUNT = 9
};
inline TIMER timer[TIMER_COUNT];
