#include "driver/settings.h"

#include <iostream>

#include "driver/option_values.h"
#include "driver/option_variables.h"
#include "frontends/diagnosis/diag_settings.h"

namespace velmor::driver {

ReaderSettings ReaderSettingsFromOptions() {
    ReaderSettings reader;
    reader.databaseSupport = DatabaseSupport;
    reader.verbose = OptionVerbosity != 0;
    return reader;
}

namespace {

diagnosis::Family FamilyOf(Frontend frontend) {
    if (frontend == Frontend::kAbductiveDiagnosis) return diagnosis::Family::kAbductive;
    if (frontend == Frontend::kReiterDiagnosis) return diagnosis::Family::kReiter;
    return diagnosis::Family::kNone;
}

}  // namespace

planning::PlanningSettings& PlanningOptions() {
    static planning::PlanningSettings options;
    return options;
}

void ConfigureFrontends() {
    diagnosis::DiagnosisSettings diag;
    diag.family = FamilyOf(OptionFrontend);
    diag.variant = FDiag;
    diag.silent = OptionSilent;
    diagnosis::Configure(diag);

    planning::PlanningSettings plan = PlanningOptions();
    plan.languageC = OptionFrontend == Frontend::kPlanningC;
    plan.mode = FPlan;
    plan.silent = OptionSilent;
    plan.search = SearchOptionsFromOptions();
    planning::Configure(plan);
}

RewritingSettings RewritingSettingsFromOptions() {
    RewritingSettings s;
    s.deleteRules = OptionRewriteDeleteRules;
    s.countEDB = OptionRewriteCountEDB;
    s.databaseSupport = DatabaseSupport;
    s.projection = OptionRewrite;
    s.subsumption = OptionSubsumptionChecking;
    s.magicSets = OptionDisjunctiveMagicSets;
    s.optimizedMagicSets = OptionOptimizedDisjunctiveMagicSets;
    return s;
}

GrounderSettings GrounderSettingsFromOptions(const RunSettings& settings) {
    GrounderSettings grounder;
    grounder.reorder = OptionGroundingReorder;
    grounder.semiNaive = OptionGroundingSemiNaive;
    grounder.instantiateOnly = settings.instantiateOnly;
    return grounder;
}

DatabaseSettings DatabaseSettingsFromOptions() {
    DatabaseSettings settings;
    settings.reportTraffic = OptionStatsLevel != 0;
    return settings;
}

DBEvalSettings DBEvalSettingsFromOptions() {
    DBEvalSettings settings;
    settings.frontend = OptionFrontend;
    settings.semiNaive = SemiNaiveMetod;
    settings.printFacts = OptionPrintFacts;
    settings.filter = PredFilter;
    settings.positiveFilter = PredPFilter;
    return settings;
}

ExportSettings ExportSettingsFromOptions() {
    ExportSettings settings;
    settings.printFacts = OptionPrintFacts;
    settings.queryAnswers = IsQueryReasoning(OptionFrontend);
    return settings;
}

SearchOptions SearchOptionsFromOptions() {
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
