/*
 * Maps a front-end choice or an input file name to a row of function pointers, through which a run
 * reads files, changes its programs and prints results. The functions behind the pointers are
 * mostly thin adapters: each takes from the run's state the record of its own front-end and passes
 * the other arguments on. The table is constant, so whatever one step leaves for a later one sits
 * in the run's state. Both lookups scan the table from the top and take the first match.
 */
#include "driver/frontends.h"

#include <cstring>

#include "driver/output.h"
#include "driver/run_state.h"
#include "frontends/diagnosis/diag.h"
#include "frontends/planning/plan.h"
#include "frontends/sql/sql_frontend.h"
#include "language/parser.h"

namespace velmor::driver {

namespace {

bool ServesNone(Frontend f) { return f == Frontend::kNone; }
bool ServesBrave(Frontend f) { return f == Frontend::kBrave; }
bool ServesCautious(Frontend f) { return f == Frontend::kCautious; }
// One row serves two values here, which is why a row holds a predicate and not a single Frontend
// value.
bool ServesDiagnosis(Frontend f) {
    return f == Frontend::kAbductiveDiagnosis || f == Frontend::kReiterDiagnosis;
}
bool ServesSql(Frontend f) { return f == Frontend::kSql; }

// Each reader files into the program and counts in the status it is
// handed.
void ReadDiagnosis(RunState& run, const char* name, FILE* file, Program& program,
                   ReadStatus& status) {
    // Set anew for each file and before the read, because one reader takes both suffixes: "a.obs"
    // sets it to true, and a following "b.hyp" sets it back to false.
    run.diagnosis.readingObservations = EndsWith(name, ".obs");
    diagnosis::ReadDiagnosisFile(file, program, status, run.diagnosis);
}

// The name stays unused: this row has a single suffix, so it tells the reader nothing more.
void ReadSql(RunState& run, const char*, FILE* file, Program& program, ReadStatus& status) {
    sql::ReadSqlFile(file, program, status, run.sql);
}

void ReadPlanning(RunState& run, const char*, FILE* file, Program& program, ReadStatus& status) {
    planning::ReadPlanningFile(file, program, status, run.planning);
}

void CreateDiagnosisProgram(RunState& run, Program& program) {
    // Sits in the afterParsing slot, so run.diagnosis already holds what the readers put there.
    diagnosis::CreateDiagnosis(run.diagnosis, program);
}
void DiagnosisAfterGrounding(RunState& run, GroundProgram& ground) {
    diagnosis::AfterGrounding(run.diagnosis, ground);
}
bool DiagnosisModel(RunState& run, MODEL_GENERATOR* generator, const INTERPRET* facts,
                    const GINTERPRET* model) {
    return diagnosis::DiagCallback(run.diagnosis, generator, facts, model);
}
bool DiagnosisCheck(RunState& run, MODEL_GENERATOR* generator, const INTERPRET* facts,
                    const GINTERPRET* model) {
    return diagnosis::DiagCallbackCheck(run.diagnosis, generator, facts, model);
}

bool SqlModel(RunState& run, MODEL_GENERATOR* generator, const INTERPRET* facts,
              const GINTERPRET* model) {
    return sql::SqlModelCallback(run.sql, generator, facts, model);
}
// This slot passes the decided atoms only, so unlike SqlModel there is no generator or model to
// hand on.
void SqlDecided(RunState& run, const INTERPRET* facts) { sql::SqlCallback(run.sql, facts); }

void PlanningAfterParsing(RunState& run, Program& program) {
    planning::AfterParsing(run.planning, program);
}
void PlanningAfterGrounding(RunState& run, GroundProgram& ground) {
    planning::AfterGrounding(run.planning, ground);
}
bool PlanningModel(RunState& run, MODEL_GENERATOR* generator, const INTERPRET* facts,
                   const GINTERPRET* model) {
    return planning::PlanCallback(run.planning, generator, facts, model);
}
bool PlanningCheck(RunState& run, MODEL_GENERATOR* generator, const INTERPRET* facts,
                   const GINTERPRET* model) {
    return planning::PlanCallbackCheck(run.planning, generator, facts, model);
}

void ModelsStopped(RunState& run, MODEL_GENERATOR& generator) {
    ReportBestSoFar(run.output, generator);
}
// Needs only the run's state, so the generator that the slot's signature demands is ignored.
void QueryStopped(RunState& run, MODEL_GENERATOR&) { ReportQueryStopped(run); }
void DiagnosisStopped(RunState& run, MODEL_GENERATOR& generator) {
    // With kNothing the function stays silent. Otherwise the last argument tells the printer
    // whether the result is proven or merely the best so far.
    const BestSoFar best = BestSoFarOf(generator);
    if (best != BestSoFar::kNothing)
        diagnosis::PrintStoppedDiagnosis(run.diagnosis, generator, best == BestSoFar::kProven);
}
void PlanningStopped(RunState& run, MODEL_GENERATOR& generator) {
    // Same cases as in DiagnosisStopped: silent on kNothing, true only for kProven.
    const BestSoFar best = BestSoFarOf(generator);
    if (best != BestSoFar::kNothing)
        planning::PrintStoppedPlan(run.planning, generator, best == BestSoFar::kProven);
}
// The initialisers are positional and must follow the field order of FrontendRow. The model and
// check slots have the same type, so swapping them would still compile. The kNone row has to stay
// first, because FrontendRowOf falls back to index 0.
const FrontendRow kRows[] = {
    {ServesNone,
     {nullptr, nullptr},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     DatalogCallback,
     nullptr,
     ModelsStopped,
     nullptr},
    {ServesBrave,
     {nullptr, nullptr},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     BraveCallback,
     nullptr,
     QueryStopped,
     nullptr},
    {ServesCautious,
     {nullptr, nullptr},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     CautiousCallback,
     nullptr,
     QueryStopped,
     nullptr},
    {ServesDiagnosis,
     {".hyp", ".obs"},
     nullptr,
     ReadDiagnosis,
     CreateDiagnosisProgram,
     DiagnosisAfterGrounding,
     DiagnosisModel,
     DiagnosisCheck,
     DiagnosisStopped,
     nullptr},
    // Grounding decides SQL queries alone; with other program files ground
    // rules may remain, and every answer set's tuples print.
    {ServesSql,
     {".sql", nullptr},
     "SQL frontend not selected.",
     ReadSql,
     nullptr,
     nullptr,
     SqlModel,
     nullptr,
     nullptr,
     SqlDecided},
    {IsPlanning,
     {".plan", nullptr},
     "No planning frontend selected.",
     ReadPlanning,
     PlanningAfterParsing,
     PlanningAfterGrounding,
     PlanningModel,
     PlanningCheck,
     PlanningStopped,
     nullptr},
};

}  // namespace

bool EndsWith(const char* name, const char* suffix) {
    const std::size_t n = std::strlen(name), s = std::strlen(suffix);
    // The length test must come first, or name + n - s would point before the string. For "x.sql"
    // and ".sql", n is 5 and s is 4, so the comparison starts at index 1. Case counts: "x.SQL"
    // does not match.
    return n >= s && std::strcmp(name + n - s, suffix) == 0;
}

const FrontendRow& FrontendRowOf(Frontend frontend) {
    for (const FrontendRow& row : kRows)
        if (row.serves(frontend))
            return row;
    // Keeps the returned reference valid for a value that no predicate accepts, by treating it
    // like kNone.
    return kRows[0];
}

// Looks at the file name alone, not at the selected front-end, so the row returned may be one that
// is not selected; its notSelected text is meant for that case. Empty suffix slots are skipped
// because EndsWith calls strlen on the suffix, which must not be null.
const FrontendRow* ReaderRowOf(const char* name) {
    for (const FrontendRow& row : kRows)
        for (const char* suffix : row.suffixes)
            if (suffix != nullptr && EndsWith(name, suffix))
                return &row;
    return nullptr;
}

}  // namespace velmor::driver
