// The run pipeline: from reading the inputs to the end of the search.
//
// How it works: RunPipeline takes the run settings of the argument pass and
// calls the stages in their fixed order (option conflicts, reading,
// program checks, callbacks, strong negation and query, rewriting,
// grounding, the report of the ground program or of the single model, the
// search).  Each stage works on the global program state.
//
// Invariants: RunPipeline never returns; the process ends through SafeExit
// or one of the direct exits.
#ifndef VELMOR_DRIVER_PIPELINE_H
#define VELMOR_DRIVER_PIPELINE_H

#include "driver/options.h"

namespace velmor::driver {

// Records the program name as invoked (for messages and usage).
void SetProgramName(const char* name);

[[noreturn]] void RunPipeline(int argc, char** argv, const RunSettings& settings);

}  // namespace velmor::driver

#endif
