// The settings record of every stage, filled from the run settings.
//
// How it works: the command line fills the run settings, the stage records
// in them directly (driver/run_settings.h); each function here copies a
// stage's record from the run settings, or starts a fresh one, completes it
// with the shared options the stage obeys and returns it, and the pipeline
// hands it to the stage where it calls it. The records are declared by the stages' own
// folders, so a stage sees its settings and never an option.
//
// Invariants: these functions and the driver are the only readers of the
// run settings. A record is filled when its stage starts (the export
// settings when the #export directives run: the pipeline turns the listing
// of facts off once the database-backed evaluation has listed them).
#pragma once

#include "analysis/rewriting.h"
#include "database/database_settings.h"
#include "dbeval/dbeval_settings.h"
#include "driver/options.h"
#include "frontends/planning/plan_records.h"
#include "frontends/planning/plan_settings.h"
#include "generator/generate.h"
#include "grounding/settings.h"
#include "language/settings.h"

namespace velmor::diagnosis {
struct DiagnosisState;
}

namespace velmor::driver {

using analysis::RewritingSettings;
using database::DatabaseSettings;
using database::ExportSettings;
using language::ReaderSettings;

// Of the rule reader, handed in once before the first input is read.
ReaderSettings ReaderSettingsFromOptions(const RunSettings& settings);

// Puts the diagnosis and the planning front-ends' settings into their
// state records, their searches' checks adding to `statistics`; the SQL
// front-end takes none.
void ConfigureFrontends(const RunSettings& settings, diagnosis::DiagnosisState& diagnosis,
                        planning::PlanningState& planning, checker::CheckStatistics& statistics);

// Of the rewriting stage.
RewritingSettings RewritingSettingsFromOptions(const RunSettings& settings);

// Of the grounder; -instantiate comes from the run settings.
grounding::GrounderSettings GrounderSettingsFromOptions(const RunSettings& settings);

// Of every database connection (DBManager::configure).
DatabaseSettings DatabaseSettingsFromOptions(const RunSettings& settings);
// Of the database-backed evaluation (Solver::DBGround).
dbeval::DBEvalSettings DBEvalSettingsFromOptions(const RunSettings& settings);
// Of the #export directives (odbcExport).
ExportSettings ExportSettingsFromOptions(const RunSettings& settings);

// Of every search of the run (the front-ends' nested ones too). The
// heuristic sequences the command line leaves out get their defaults here,
// so the record can be read at any time after the command line. Its checks
// add to `statistics` (the run's record; null: to none).
generator::SearchOptions SearchOptionsFromOptions(const RunSettings& settings,
                                                  checker::CheckStatistics* statistics);

}  // namespace velmor::driver
