// The driver's end of a run.
//
// How it works: every end of a run passes through FinishRun, called once by
// RunPipeline: with the code of the stage that ended the run (a report, the
// search) or with the code and kind of a stop (RunStopped, core/end_of_run.h)
// thrown by a stage below the driver or by the driver itself. FinishRun
// runs the clean-up that is still set; an ordinary end then prints the
// final statistics when the run reached a report (EndWithStatistics) and
// -stats is on, prints the verdict of brave or cautious reasoning for exit
// code 0 (unless the run did no search, SuppressVerdict) and waits for
// Return under -wait; a direct end does none of this. What the stages noted
// for the end lives in the run's end record (EndState, within the run's
// state the pipeline owns, run_state.h). FinishRun returns the exit code;
// the process ends by returning it from main, after standard output was
// checked for lost writes (output_check.h).
//
// Running out of memory cannot unwind (an allocation may fail where no
// exception may pass): InstallOutOfMemoryEnd sets aside a small reserve
// and installs a new-handler; when an allocation fails, the handler frees
// the reserve, writes "Error: out of memory." on standard error without
// allocating, runs the clean-up, checks the output and ends the process at
// once with kExitOutOfMemory (EndOutOfMemory).
//
// A stage that works on something outside the process (the working
// database of -DBSupport) sets a clean-up while it works and clears it when
// it cleaned up itself (SetEndOfRunCleanup): on a stop the unwinding
// normally clears it first; whatever is left runs at the end, once. The
// clean-up and the reserve are the new-handler's: it is called with no
// argument, so they are the process's, not a record of the pipeline.
//
// A signal that stopped the run (RunEnd::kSignal: the search stopped by
// it, or the database-backed evaluation; or one noted after the
// evaluation's last check and handed back by the working database's guard)
// ends the process by that signal once the clean-up ran (EndBySignal), as
// if the signal had not been caught; standard output keeps its whole lines
// and standard error says why the run ended (driver/interrupt.h).
//
// Invariants: below main, the process ends only in EndOutOfMemory and
// EndBySignal (or in InternalError).
#pragma once

#include "core/end_of_run.h"

namespace velmor::generator {
class MODEL_GENERATOR;
}

namespace velmor::driver {

using generator::MODEL_GENERATOR;

struct RunState;

// What the stages of one run noted for its end.
struct EndState {
    bool verdictSuppressed = false;  // the run did no search
    bool statisticsDue = false;      // the run reached its report
    const MODEL_GENERATOR* statisticsGenerator = nullptr;
};

// The exit code of a run that ran out of memory.
constexpr int kExitOutOfMemory = 2;

// Called first in a run: from here on an allocation that fails ends the run
// through EndOutOfMemory instead of aborting it.
void InstallOutOfMemoryEnd();

// The failed end of a run that ran out of memory.
[[noreturn]] void EndOutOfMemory();

// Ends the process by `signal`: its default action, after the clean-up,
// the whole lines of standard output and the message.
[[noreturn]] void EndBySignal(int signal);

// The clean-up the end of the run runs first, if still set (null: none).
void SetEndOfRunCleanup(void (*cleanup)());

// The run did no search: there is no verdict to print.
void SuppressVerdict(EndState& end);

// The ordinary end of a run that reached its report: the final statistics
// (under -stats) read `generator`, which must live until FinishRun, or say
// that no search ran when it is null. Returns `code`.
int EndWithStatistics(EndState& end, int code, const MODEL_GENERATOR* generator);

// The end-of-run work for an end of the given kind; returns the exit code.
int FinishRun(RunState& run, int code, RunEnd kind);

}  // namespace velmor::driver
