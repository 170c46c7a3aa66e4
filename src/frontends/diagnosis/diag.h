// What the driver calls in the diagnosis front-end.
//
// How it works: the front-end's state is one DiagnosisState, a part of the
// driver's run state. The driver puts the settings into it, opens a ".hyp"
// (hypotheses) or ".obs" (observations) file, sets readingObservations,
// and calls ReadDiagnosisFile, which appends to the hypotheses or the
// observations.  After reading, with a diagnosis
// front-end selected, CreateDiagnosis rewrites the program into the one
// whose answer sets are the diagnoses, and DiagCallback prints each; under
// the subset-minimal variants DiagCallbackCheck may refuse a candidate
// first.
//
// Invariants: hypothesis k (1-based) is hypotheses[k-1]; a weight of 0 means
// "no weight"; every problem in a .hyp or .obs file is counted in
// the reading status, so the driver never rewrites a partly read problem.
#pragma once

#include <cstdio>
#include <vector>

#include "core/atomset.h"
#include "core/ground_program.h"
#include "core/interpret.h"
#include "core/literal.h"
#include "core/program.h"
#include "core/read_status.h"
#include "core/rule.h"
#include "core/weighted_atom.h"
#include "frontends/diagnosis/diag_settings.h"

namespace velmor::generator {
class MODEL_GENERATOR;
}

namespace velmor::diagnosis {

using generator::MODEL_GENERATOR;

// What the subset check of -FDmin and -FRmin keeps of the ground program
// (diag_check.cpp); empty unless `kept`.
struct SubsetCheck {
    bool kept = false;
    GroundProgram residual;
    std::vector<GATOM> sol;
};

// The front-end's state for one run.
struct DiagnosisState {
    DiagnosisSettings settings;
    // The file being read is an observations file (else hypotheses).
    bool readingObservations = false;
    std::vector<WEIGHTEDATOM> hypotheses;
    std::vector<TLITERAL<ATOM> > observations;
    // Set by the subset-minimal rewriting when copies that drop one
    // hypothesis each do not decide subset-minimality: the search then
    // checks each candidate for a smaller diagnosis (DiagCallbackCheck).
    // Cleared by CreateDiagnosis.
    bool subsetCheck = false;
    SubsetCheck check;
};

}  // namespace velmor::diagnosis

namespace velmor::diagnosis {

// Reads an open file (not closed here) to its end into the state and the
// program: 0 read whole, 1 a syntax error ended it, 2 the parser stack
// overflowed.  Every error is counted in the status.
int ReadDiagnosisFile(FILE* file, Program& program, ReadStatus& status, DiagnosisState& diag);

// Ends the run with exit code 1 (message on standard error) for a query or a
// theory the selected variant cannot handle.
void CreateDiagnosis(DiagnosisState& diag, Program& program);
bool DiagCallback(const DiagnosisState& diag, MODEL_GENERATOR* generator, const INTERPRET* facts,
                  const GINTERPRET* model);
// A search with weights stopped by a signal: its best diagnosis so far, as
// the search prints one when `proven` (the least weight is proven), else
// headed "Diagnosis [maybe not optimal]:".
void PrintStoppedDiagnosis(const DiagnosisState& diag, MODEL_GENERATOR& generator, bool proven);
// Keeps what the check callback needs of the ground program, before the
// search starts.
void AfterGrounding(DiagnosisState& diag, GroundProgram& ground);
// The check callback of the search: false refuses a candidate of -FDmin or
// -FRmin that has a smaller diagnosis.
bool DiagCallbackCheck(const DiagnosisState& diag, MODEL_GENERATOR* generator,
                       const INTERPRET* facts, const GINTERPRET* model);

}  // namespace velmor::diagnosis
