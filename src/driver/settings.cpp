#include "driver/settings.h"

#include <iostream>

#include "driver/option_values.h"
#include "driver/option_variables.h"
#include "frontends/diagnosis/diag.h"

namespace velmor::driver {

using analysis::RewritingSettings;
using database::DatabaseSettings;
using database::ExportSettings;
using language::ReaderSettings;

ReaderSettings ReaderSettingsFromOptions(const RunSettings& settings) {
    ReaderSettings reader;
    reader.databaseSupport = DatabaseSupport;
    reader.verbose = OptionVerbosity != 0;
    reader.programName = settings.programName;
    return reader;
}

namespace {

diagnosis::Family FamilyOf(Frontend frontend) {
    if (frontend == Frontend::kAbductiveDiagnosis)
        return diagnosis::Family::kAbductive;
    if (frontend == Frontend::kReiterDiagnosis)
        return diagnosis::Family::kReiter;
    return diagnosis::Family::kNone;
}

}  // namespace

void ConfigureFrontends(diagnosis::DiagnosisState& diagnosis, planning::PlanningState& planning,
                        checker::CheckStatistics& statistics) {
    diagnosis::DiagnosisSettings diag;
    diag.family = FamilyOf(OptionFrontend);
    diag.variant = FDiag;
    diag.silent = OptionSilent;
    diag.search = SearchOptionsFromOptions(&statistics);
    diagnosis.settings = std::move(diag);

    planning::PlanningSettings plan = StageOptions.planning;
    plan.languageC = OptionFrontend == Frontend::kPlanningC;
    plan.mode = FPlan;
    plan.silent = OptionSilent;
    plan.search = SearchOptionsFromOptions(&statistics);
    planning.settings = std::move(plan);
}

RewritingSettings RewritingSettingsFromOptions() {
    RewritingSettings s = StageOptions.rewriting;
    s.databaseSupport = DatabaseSupport;
    return s;
}

grounding::GrounderSettings GrounderSettingsFromOptions(const RunSettings& settings) {
    grounding::GrounderSettings grounder = StageOptions.grounding;
    grounder.instantiateOnly = settings.instantiateOnly;
    return grounder;
}

DatabaseSettings DatabaseSettingsFromOptions() {
    DatabaseSettings settings;
    settings.reportTraffic = StageOptions.search.statsLevel != 0;
    return settings;
}

dbeval::DBEvalSettings DBEvalSettingsFromOptions() {
    dbeval::DBEvalSettings settings = StageOptions.databaseEvaluation;
    settings.frontend = OptionFrontend;
    settings.printFacts = StageOptions.search.printFacts;
    settings.filter = StageOptions.search.filter;
    settings.positiveFilter = StageOptions.search.positiveFilter;
    settings.rewriting = RewritingSettingsFromOptions();
    settings.groundingReorder = StageOptions.grounding.reorder;
    return settings;
}

ExportSettings ExportSettingsFromOptions() {
    ExportSettings settings;
    settings.printFacts = StageOptions.search.printFacts;
    settings.queryAnswers = IsQueryReasoning(OptionFrontend);
    return settings;
}

generator::SearchOptions SearchOptionsFromOptions(checker::CheckStatistics* statistics) {
    generator::SearchOptions options = StageOptions.search;
    options.checker.statistics = statistics;
    // Without --heuristic the default comparisons; without
    // --combineheuristic every comparison combines the same way.
    if (options.heuristicSequence.empty())
        ParseHeuristicSpecification(heuristicSequenceDefault, 0, options.heuristicSequence,
                                    std::cerr);
    if (options.considerComplementaryPT && options.combinationSequence.empty())
        options.combinationSequence.assign(options.heuristicSequence.size(),
                                           OptionHeuristicsCombineComplementaryPT);
    return options;
}

}  // namespace velmor::driver
