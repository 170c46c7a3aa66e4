// Model output and the model callbacks of the plain, brave and cautious
// modes.
//
// How it works: printModel writes one answer set as "{" the visible atoms
// joined by ", " "}": the EDB facts (unless -nofacts; in database-support
// mode the decided atoms of the result file instead), the true atoms of I,
// then the true ground atoms of the model by index.  The callbacks get
// each answer set from the model generator (or, with no generator, the
// single model that grounding decided), print it or collect it, and tell
// the generator whether to go on.
//
// Invariants: the first printed model that is the run's result runs the
// #export directives, later ones do not; with -wctrace that is the first
// optimal model, not an improving one printed before it.  A callback stops
// the search either by returning false or by counting the model as printed
// when -n models were printed.
#ifndef VELMOR_DRIVER_OUTPUT_H
#define VELMOR_DRIVER_OUTPUT_H

#include <ostream>

#include "core/atomset.h"
#include "core/interpret.h"

class MODEL_GENERATOR;

namespace velmor::driver {

// isResult false: a model shown on the way to the optimum (-wctrace),
// which does not run the #export directives.
void printModel(std::ostream& out, const INTERPRET* facts, const GINTERPRET* model, bool isResult = true);

bool DatalogCallback(MODEL_GENERATOR* generator, INTERPRET const* facts, GINTERPRET const* model);
bool BraveCallback(MODEL_GENERATOR* generator, INTERPRET const* facts, GINTERPRET const* model);
bool CautiousCallback(MODEL_GENERATOR* generator, INTERPRET const* facts, GINTERPRET const* model);

// Copies the database-support result file into `out`; true when it added
// text.
bool CopyResultFile(std::ostream& out);

}  // namespace velmor::driver

#endif
