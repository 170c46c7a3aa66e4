// What the driver calls in the diagnosis front-end.
//
// How it works: the driver hands the settings to Configure
// (diag_settings.h), opens a ".hyp" (hypotheses) or ".obs"
// (observations) file, sets diagyyin and diagParseLiterals, and calls
// diagyyparse, which appends to diagH or diagO.  After reading, with a
// diagnosis front-end selected, CreateDiagnosis rewrites the program into
// the one whose answer sets are the diagnoses, and DiagCallback prints each;
// under the subset-minimal variants DiagCallbackCheck may refuse a
// candidate first.
//
// Invariants: hypothesis k (1-based) is diagH[k-1]; a weight of 0 means
// "no weight"; every problem in a .hyp or .obs file is counted in
// the reading status, so the driver never rewrites a partly read problem.
#ifndef VELMOR_FRONTENDS_DIAGNOSIS_DIAG_H
#define VELMOR_FRONTENDS_DIAGNOSIS_DIAG_H

#include <cstdio>
#include <vector>

#include "core/atomset.h"
#include "core/ground_program.h"
#include "core/interpret.h"
#include "core/literal.h"
#include "core/program.h"
#include "core/rule.h"
#include "core/weighted_atom.h"
#include "frontends/diagnosis/diag_settings.h"

namespace velmor::generator {
class MODEL_GENERATOR;
}

extern FILE* diagyyin;

// Reads diagyyin to its end: 0 read whole, 1 a syntax error ended it, 2 the
// parser stack overflowed.  Every error is counted in the reading status.
int diagyyparse();

namespace velmor::diagnosis {

using generator::MODEL_GENERATOR;

extern bool diagParseLiterals;
extern std::vector<WEIGHTEDATOM> diagH;
extern std::vector<TLITERAL<ATOM> > diagO;

// Ends the run with exit code 1 (message on standard error) for a query or a
// theory the selected variant cannot handle.
void CreateDiagnosis(Program& program, const std::vector<WEIGHTEDATOM>& hypotheses,
                     const std::vector<TLITERAL<ATOM> >& observations);
bool DiagCallback(MODEL_GENERATOR* generator, INTERPRET const* facts, GINTERPRET const* model);
// A search with weights stopped by a signal: its best diagnosis so far, as
// the search prints one when `proven` (the least weight is proven), else
// headed "Diagnosis [maybe not optimal]:".
void PrintStoppedDiagnosis(MODEL_GENERATOR& generator, bool proven);
// Keeps what the check callback needs of the ground program, before the
// search starts.
void AfterGrounding(GroundProgram& ground);
// The check callback of the search: false refuses a candidate of -FDmin or
// -FRmin that has a smaller diagnosis.
bool DiagCallbackCheck(MODEL_GENERATOR* generator, INTERPRET const* facts, GINTERPRET const* model);

}  // namespace velmor::diagnosis

#endif
