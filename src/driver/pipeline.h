// The run pipeline: from reading the inputs to the end of the search.
//
// How it works: RunPipeline takes the run settings of the argument pass and
// calls the stages in their fixed order (option conflicts, reading,
// program checks, callbacks, strong negation and query, rewriting,
// grounding, the report of the ground program or of the single model, the
// search).  Under -DBSupport the database-backed evaluation grounds, and
// the pipeline prints the answer it decided, as it prints the single model
// of a grounding.  RunPipeline owns the run's program (core/program.h), ground
// program and state (run_state.h: the output, query and end-of-run records
// and the planning front-end's) and hands each stage what it works on: the
// readers and the front-ends' hooks fill the program, the rewritings change
// it, the grounder fills the ground program, the model generator takes the
// ground program with its settings and the callbacks bound to the state.
//
// Invariants: every end of the run, a stop thrown by a stage included, comes
// back to RunPipeline, which does the end-of-run work once (end_of_run.h)
// and returns the exit code of the run.
#pragma once

#include "driver/options.h"

namespace velmor::driver {

int RunPipeline(int argc, char** argv, const RunSettings& settings);

}  // namespace velmor::driver
