/*
 * Builds the search's option record by copying globals, then fills in the heuristic sequences the
 * command line left empty. The comparison sequence has to be settled first, because the default
 * combination sequence takes its length from it.
 */
#include "driver/search_settings.h"

#include <iostream>

#include "driver/globals_bridge.h"
#include "driver/option_values.h"

namespace velmor::driver {

SearchOptions SearchOptionsFromCommandLine() {
    SearchOptions options;
    options.useHeuristics = OptionUseHeuristics;
    options.partialChecksForwards = OptionPartialChecksForwards;
    options.useOldPTs = OptionUseOldPTs;
    options.ptCacheSize = OptionPTCacheSize;
    options.considerComplementaryPT = OptionHeuristicsConsiderComplementaryPT;
    options.canChooseComplementaryPT = OptionHeuristicsCanChooseComplementaryPT;
    // Without --heuristic the default comparisons; without
    // --combineheuristic every comparison combines the same way.
    if (HeuristicSequence.empty())
        ParseHeuristicSpecification(heuristicSequenceDefault, 0, options.heuristicSequence, std::cerr);
    else
        options.heuristicSequence = HeuristicSequence;
    // The default is filled in only when complementary PTs are considered; otherwise the command
    // line's sequence is copied as it stands, even if empty. With three comparisons the default
    // holds three copies of the combine value.
    if (OptionHeuristicsConsiderComplementaryPT && HeuristicCombinationSequence.empty())
        options.combinationSequence.assign(options.heuristicSequence.size(), OptionHeuristicsCombineComplementaryPT);
    else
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
