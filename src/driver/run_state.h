// The state one run of the driver shares between its stages, the callbacks
// of the search and the end of the run.
//
// How it works: RunPipeline creates one RunState beside the program and the
// ground program it owns, and hands it to what needs it: the readers and
// the front-ends' hooks (the planning front-end's record), the query
// handling, the model callbacks and the end of the run. The search calls
// its callbacks with no more than the generator, the facts and the model:
// the pipeline binds the run's state into the callbacks it hands the
// generator (generator::MODEL_CALLBACK carries it), so no namespace-scope
// variable holds any of it.
//
// What stays the process's and not the run's: the signal handlers' flags
// (interrupt.h), the standard output buffer they write from
// (output_check.h), and the new-handler's reserve and clean-up
// (end_of_run.h): a handler takes no argument that could carry a record.
//
// Invariants: one RunState per run, created before anything is read and
// alive until the process ends (like the program, never destroyed: the end
// of the run still reads it and the process hands its memory back at
// exit); `settings` refers to the run settings, which outlive the
// pipeline, and `output` to the run's program and ground program.
#pragma once

#include "core/ground_program.h"
#include "core/program.h"
#include "driver/end_of_run.h"
#include "driver/output.h"
#include "driver/query.h"
#include "driver/run_settings.h"
#include "driver/stats.h"
#include "frontends/diagnosis/diag.h"
#include "frontends/planning/plan_records.h"
#include "frontends/sql/sql_translate.h"
#include "generator/generate.h"

namespace velmor::driver {

struct RunState {
    RunState(const RunSettings& runSettings, const Program& program, const GroundProgram& ground)
        : settings(runSettings), output(runSettings, program, ground) {}
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // What the command line set (run_settings.h), read-only from here on.
    const RunSettings& settings;

    OutputState output;
    QueryState query;
    EndState end;
    // The diagnosis and the planning front-ends' states
    // (frontends/diagnosis/diag.h, frontends/planning/plan_records.h).
    diagnosis::DiagnosisState diagnosis;
    planning::PlanningState planning;
    // The SQL front-end's translator, for all the SQL files of the run
    // (frontends/sql/sql_translate.h).
    sql::Translator sql;
    // What the stability checks of every search of the run add up
    // (checker/check.h); the searches' settings point to it.
    checker::CheckStatistics checkStatistics;
    // The stages' timers (stats.h).
    StageTimers timers;
    // The model and check callbacks of the search, bound to this state; the
    // model callback watches the output (pipeline.cpp).
    generator::GeneratorCallbacks callbacks;
};

}  // namespace velmor::driver
