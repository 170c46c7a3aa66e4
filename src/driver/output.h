// Model output and the model callbacks of the plain, brave and cautious
// modes.
//
// How it works: printModel writes one answer set as "{" the visible atoms
// joined by ", " "}": the program's facts (unless -nofacts; in database-support
// mode the atoms the database decided instead, in the order of its
// answer), the true atoms of I, then the true ground atoms of the model by
// index.  The facts and the true atoms of I are the same in every model of
// a run: without objects and database support, their text is rendered once
// at the second model and copied into every later one.  The callbacks get
// each answer set from the model generator (or, with no generator, the
// single model that grounding decided), print it or collect it, and tell
// the generator whether to go on.  When the database
// decided the whole program, PrintDatabaseAnswer prints its answer as the
// single model of a grounding is printed: the answer set, the verdict over
// a ground query, or the answer tuples.
//
// What printing keeps from one model to the next lives in the run's output
// record (OutputState), which the pipeline owns and hands, within the run's
// state (run_state.h), to the callbacks and the end of the run.
//
// Invariants: the first printed model that is the run's result runs the
// #export directives, later ones do not; with -wctrace that is the first
// optimal model, not an improving one printed before it.  A callback stops
// the search either by returning false or by counting the model as printed
// when -n models were printed.
#pragma once

#include <ostream>
#include <string>

#include "core/atomset.h"
#include "core/ground_program.h"
#include "core/interpret.h"
#include "core/program.h"
#include "dbeval/results/db_answer.h"
#include "driver/print_filter.h"
#include "driver/run_settings.h"

namespace velmor::generator {
class MODEL_GENERATOR;
}

namespace velmor::driver {

using dbeval::DBAnswer;
using generator::MODEL_GENERATOR;

struct RunState;

// The output state of one run.
struct OutputState {
    OutputState(const RunSettings& runSettings, const Program& read, const GroundProgram& grounded)
        : settings(runSettings),
          program(read),
          ground(grounded),
          visibility(runSettings.stages.search.filter, runSettings.stages.search.positiveFilter) {}

    // The run's settings: what a model shows and how (-facts, the
    // filters, -silent, the front-end, -DBSupport).
    const RunSettings& settings;

    // The program and the ground program of the run, which the callbacks
    // and the verdict at the end of the run print from.
    const Program& program;
    const GroundProgram& ground;
    // The answer of the database-backed evaluation, which the pipeline
    // hands to Solver::DBGround; printModel and printQueryI print its atoms.
    DBAnswer databaseAnswer;
    PredicateVisibility visibility;
    bool modelExportDue = true;  // the #export directives still have to run
    // The text every model of the run begins with (without objects and
    // database support): the facts and the atoms true in every model, which
    // do not change while the run prints; fixedModels counts the models
    // printed from fixedOf up to 2, from which on fixedText holds their
    // text (a single model keeps no copy of it).
    const INTERPRET* fixedOf = nullptr;
    unsigned fixedModels = 0;
    std::string fixedText;
};

// isResult false: a model shown on the way to the optimum (-wctrace),
// which does not run the #export directives.
void printModel(OutputState& output, std::ostream& out, const INTERPRET* facts,
                const GINTERPRET* model, bool isResult = true);
// The same, with `exported` in place of facts for the #export directives.
void printModel(OutputState& output, std::ostream& out, const INTERPRET* facts,
                const GINTERPRET* model, const INTERPRET* exported, bool isResult = true);

bool DatalogCallback(RunState& run, MODEL_GENERATOR* generator, const INTERPRET* facts,
                     const GINTERPRET* model);
// An optimisation that a signal stopped: its best model so far, whole, and
// its cost; headed "Best model: " when the optimum is proven (the signal
// came before the search that lists the optimal models printed one), else
// as -wctrace heads it ("Current model [maybe not optimal]: "); nothing
// when -wctrace or a cost bound printed it already.
void ReportBestSoFar(OutputState& output, MODEL_GENERATOR& generator);
// What an optimisation that a signal stopped has left to print: nothing
// (no model, or its models printed already: every one under a cost bound,
// -wctrace's improving ones, the optimal ones being listed), its best model
// with the optimum proven, or its best model so far.
enum class BestSoFar { kNothing, kProven, kNotProven };
BestSoFar BestSoFarOf(const MODEL_GENERATOR& generator);
bool BraveCallback(RunState& run, MODEL_GENERATOR* generator, const INTERPRET* facts,
                   const GINTERPRET* model);
bool CautiousCallback(RunState& run, MODEL_GENERATOR* generator, const INTERPRET* facts,
                      const GINTERPRET* model);

// Prints the answer the database decided alone (DBAnswer::decided), read
// from the working database as it is printed when it is a view; returns 0,
// or the exit code of a read that failed (its message printed).
int PrintDatabaseAnswer(RunState& run);
// -instantiate: prints the listing the database made (DBAnswer::listing).
void PrintDatabaseListing(const DBAnswer& answer);

// With ground rules left for the model generator, runs the output
// directives of the database-support mode (OUTPUT, DBOUTPUT, QUERY) for
// the first printed result, at the moment of the #export directives: the
// atoms the database decided with the true atoms of facts and model. A
// failure ends the run with exit code 1, the line of a model ended first
// (not that of query answers).
void WriteDatabaseOutputs(OutputState& output, const INTERPRET* facts, const GINTERPRET* model,
                          bool queryAnswers);

// Runs the #export directives for the first printed result: the true
// atoms of facts and model, and in database-support mode the atoms the
// database decided that the result shows (among them the facts, where they
// are printed). When the database decided the whole program those are all
// the atoms, read from its tables as the exports write them.
void ExportResult(OutputState& output, const INTERPRET* facts, const GINTERPRET* model);

// Writes the atoms the database decided into a model being printed.
void PrintDatabaseAtoms(ATOMSET::printFilter& filter, const DBAnswer& answer);

}  // namespace velmor::driver
