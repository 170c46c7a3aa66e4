#include "driver/search_settings.h"

#include "driver/globals_bridge.h"

namespace velmor::driver {

SearchOptions SearchOptionsFromCommandLine() {
    SearchOptions options;
    options.useHeuristics = OptionUseHeuristics;
    options.partialChecksForwards = OptionPartialChecksForwards;
    options.useOldPTs = OptionUseOldPTs;
    options.ptCacheSize = OptionPTCacheSize;
    options.considerComplementaryPT = OptionHeuristicsConsiderComplementaryPT;
    options.canChooseComplementaryPT = OptionHeuristicsCanChooseComplementaryPT;
    options.heuristicSequence = HeuristicSequence;
    options.combinationSequence = HeuristicCombinationSequence;
    options.checker.modelCheckMode = OptionModelCheckMode;
    options.statsLevel = OptionStatsLevel;
    options.printFacts = OptionPrintFacts;
    options.filter = PredFilter;
    options.positiveFilter = PredPFilter;
    options.traceWeakConstraints = OptionTraceComputationWC;
    options.costBoundGiven = OptionCostBound;
    return options;
}

}  // namespace velmor::driver
