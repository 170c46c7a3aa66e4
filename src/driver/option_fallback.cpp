// Defaults of the option variables not yet owned by the global program
// state (see globals_bridge.h).
#include "driver/globals_bridge.h"

int OptionFrontend = 0;
int FDiag = 0;
int FPlan = 0;
// While this is false, SafeExit leaves MODEL.OUTPUT.TXT alone.
bool DatabaseSupport = false;
bool SemiNaiveMetod = true;
bool OptionSilent = false;
int OptionVerbosity = 0;
int OptionStatsLevel = 0;
bool OptionWait = false;
bool OptionPrintFacts = true;
bool OptionPrintSATlike = false;
bool OptionTraceComputationWC = false;
bool OptionCostBound = false;
bool OptionRewrite = true;
bool OptionRewriteDeleteRules = true;
bool OptionSubsumptionChecking = false;
bool OptionDisjunctiveMagicSets = false;
bool OptionOptimizedDisjunctiveMagicSets = false;
bool OptionGroundingProp = true;
// GrounderSettingsOf copies this value and OptionGroundingSemiNaive, so a change made after that
// call does not reach the record it returned.
int OptionGroundingReorder = 2;
bool OptionGroundingSemiNaive = true;
bool OptionUseHeuristics = true;
bool OptionPartialChecksForwards = false;
// 0 is one of the four values that readModelCheckMode accepts.
unsigned OptionModelCheckMode = 0;
bool OptionComputeGUS = true;
bool OptionUseOldPTs = true;
int OptionPTCacheSize = 5;
bool OptionHeuristicsConsiderComplementaryPT = true;
bool OptionHeuristicsCanChooseComplementaryPT = true;
unsigned OptionHeuristicsCombineComplementaryPT = 0;
std::vector<unsigned> HeuristicSequence;
std::vector<unsigned> HeuristicSequenceChecker;
std::vector<unsigned> HeuristicCombinationSequence;
// Sets may be constructed at program start, in no fixed order relative to the globals of other
// source files, so the initialiser of such a global must not use them.
std::set<std::string> PredFilter;
std::set<std::string> PredPFilter;
int MaxInteger = -1;
