// The driver's end of a run.
//
// How it works: InstallEndOfRun makes FinishRun the hook of the one end of
// run (core/end_of_run.h), so every end, from the driver or from a stage
// below it, passes here. An ordinary end prints the final statistics when
// the run reached a report (EndWithStatistics) and -stats is on, prints the
// verdict of brave or cautious reasoning for exit code 0 (unless the run
// did no search, SuppressVerdict) and waits for Return under -wait; a
// direct end does none of this. Both flush the streams and exit with the code.
//
// Invariants: the process ends only here (or in InternalError).
#ifndef VELMOR_DRIVER_END_OF_RUN_H
#define VELMOR_DRIVER_END_OF_RUN_H

#include "core/end_of_run.h"

class MODEL_GENERATOR;

namespace velmor::driver {

void InstallEndOfRun();

// The run did no search: there is no verdict to print.
void SuppressVerdict();

// The ordinary end of a run that reached its report: the final statistics
// (under -stats) read `generator`, or say that no search ran when it is null.
[[noreturn]] void EndWithStatistics(int code, const MODEL_GENERATOR* generator);

}  // namespace velmor::driver

#endif
