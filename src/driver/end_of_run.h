// The driver's end of a run.
//
// How it works: InstallEndOfRun makes FinishRun the hook of the one end of
// run (core/end_of_run.h), so every end, from the driver or from a stage
// below it, passes here. An ordinary end prints the final statistics when
// the run reached a report (EndWithStatistics) and -stats is on, prints the
// verdict of brave or cautious reasoning for exit code 0 (unless the run
// did no search, SuppressVerdict) and waits for Return under -wait;
// a direct end and a failed end do none of this. Every end flushes the
// streams and checks that standard output took what was written
// (output_check.h) before it exits with the code.
//
// Running out of memory is a failed end: InstallOutOfMemoryEnd sets aside a
// small reserve and installs a new-handler; when an allocation fails, the
// handler frees the reserve, writes "Error: out of memory." on standard
// error without allocating, and ends the run with kExitOutOfMemory.
//
// A stage that works on something outside the process (the working
// database of -DBSupport) sets a clean-up while it works
// (SetEndOfRunCleanup): every end, the failed one included, runs it first,
// once.
//
// Invariants: the process ends only here (or in InternalError).
#ifndef VELMOR_DRIVER_END_OF_RUN_H
#define VELMOR_DRIVER_END_OF_RUN_H

#include "core/end_of_run.h"

class MODEL_GENERATOR;

namespace velmor::driver {

// The exit code of a run that ran out of memory.
constexpr int kExitOutOfMemory = 2;

void InstallEndOfRun();

// Called first in a run: from here on an allocation that fails ends the run
// through EndOutOfMemory instead of aborting it.
void InstallOutOfMemoryEnd();

// The failed end of a run that ran out of memory.
[[noreturn]] void EndOutOfMemory();

// The clean-up every end of the run runs first (null: none).
void SetEndOfRunCleanup(void (*cleanup)());

// The run did no search: there is no verdict to print.
void SuppressVerdict();

// The ordinary end of a run that reached its report: the final statistics
// (under -stats) read `generator`, or say that no search ran when it is null.
[[noreturn]] void EndWithStatistics(int code, const MODEL_GENERATOR* generator);

}  // namespace velmor::driver

#endif
