/*
 * Derives the stage records by value from const run settings, so what a stage changes in its
 * record reaches neither the run settings nor another stage's record. Two builders are also used
 * by others here: the search record goes into both front-ends' settings and the rewriting record
 * into the database evaluation's, so a change to either builder shows up there too. The check
 * statistics are passed on by pointer and must outlive the records that hold it.
 */
#include "driver/settings.h"

#include <iostream>

#include "driver/option_values.h"
#include "driver/run_settings.h"
#include "frontends/diagnosis/diag.h"

namespace velmor::driver {

using analysis::RewritingSettings;
using database::DatabaseSettings;
using database::ExportSettings;
using language::ReaderSettings;

ReaderSettings ReaderSettingsFromOptions(const RunSettings& settings) {
    ReaderSettings reader;
    reader.databaseSupport = settings.databaseSupport;
    reader.verbose = settings.verbosity != 0;
    reader.programName = settings.programName;
    return reader;
}

namespace {

// Every front-end other than the two diagnosis ones maps to kNone, so a new diagnosis front-end
// needs a case here.
diagnosis::Family FamilyOf(Frontend frontend) {
    if (frontend == Frontend::kAbductiveDiagnosis)
        return diagnosis::Family::kAbductive;
    if (frontend == Frontend::kReiterDiagnosis)
        return diagnosis::Family::kReiter;
    return diagnosis::Family::kNone;
}

}  // namespace

void ConfigureFrontends(const RunSettings& settings, diagnosis::DiagnosisState& diagnosis,
                        planning::PlanningState& planning, checker::CheckStatistics& statistics) {
    diagnosis::DiagnosisSettings diag;
    diag.family = FamilyOf(settings.frontend);
    diag.variant = settings.diagnosisVariant;
    diag.silent = settings.silent;
    diag.search = SearchOptionsFromOptions(settings, &statistics);
    // The record is built aside and replaces the old settings whole: a field not set above gets
    // its default, not the value it had before the call.
    diagnosis.settings = std::move(diag);

    // Starts from the record the argument pass filled, since planning has command-line options of
    // its own; the diagnosis record above starts fresh.
    planning::PlanningSettings plan = settings.stages.planning;
    plan.languageC = settings.frontend == Frontend::kPlanningC;
    plan.mode = settings.planningMode;
    plan.silent = settings.silent;
    plan.search = SearchOptionsFromOptions(settings, &statistics);
    planning.settings = std::move(plan);
}

RewritingSettings RewritingSettingsFromOptions(const RunSettings& settings) {
    RewritingSettings s = settings.stages.rewriting;
    s.databaseSupport = settings.databaseSupport;
    return s;
}

grounding::GrounderSettings GrounderSettingsFromOptions(const RunSettings& settings) {
    grounding::GrounderSettings grounder = settings.stages.grounding;
    grounder.instantiateOnly = settings.instantiateOnly;
    return grounder;
}

DatabaseSettings DatabaseSettingsFromOptions(const RunSettings& settings) {
    DatabaseSettings database;
    database.reportTraffic = settings.stages.search.statsLevel != 0;
    return database;
}

dbeval::DBEvalSettings DBEvalSettingsFromOptions(const RunSettings& settings) {
    dbeval::DBEvalSettings evaluation = settings.stages.databaseEvaluation;
    evaluation.frontend = settings.frontend;
    evaluation.printFacts = settings.stages.search.printFacts;
    evaluation.filter = settings.stages.search.filter;
    evaluation.positiveFilter = settings.stages.search.positiveFilter;
    // Taken from the builder rather than from stages.rewriting, because only the builder adds the
    // run's databaseSupport.
    evaluation.rewriting = RewritingSettingsFromOptions(settings);
    evaluation.groundingReorder = settings.stages.grounding.reorder;
    return evaluation;
}

ExportSettings ExportSettingsFromOptions(const RunSettings& settings) {
    ExportSettings exports;
    exports.printFacts = settings.stages.search.printFacts;
    exports.queryAnswers = IsQueryReasoning(settings.frontend);
    return exports;
}

generator::SearchOptions SearchOptionsFromOptions(const RunSettings& settings,
                                                  checker::CheckStatistics* statistics) {
    // Works on a copy: the run settings keep their empty sequences, and each call fills in the
    // defaults anew.
    generator::SearchOptions options = settings.stages.search;
    options.checker.statistics = statistics;
    // Without --heuristic the default comparisons; without
    // --combineheuristic every comparison combines the same way.
    if (options.heuristicSequence.empty())
        ParseHeuristicSpecification(kHeuristicSequenceDefault, 0, options.heuristicSequence,
                                    std::cerr);
    // Has to follow the comparison default, whose length it uses: nine comparisons give nine
    // copies of combineComplementaryPT. When complementary PTs are not considered, an empty
    // sequence stays empty.
    if (options.considerComplementaryPT && options.combinationSequence.empty())
        options.combinationSequence.assign(options.heuristicSequence.size(),
                                           settings.combineComplementaryPT);
    return options;
}

}  // namespace velmor::driver
