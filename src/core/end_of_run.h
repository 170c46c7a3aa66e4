// The one way a stage stops the run, shared by every folder.
//
// How it works: a stage that meets a user error deep inside its own work
// (a grounding error, a failed #import, an empty constraint found by a
// rewriting) cannot hand a status back through its callers, so it throws
// RunStopped with the exit code and the kind of end. Only the driver's
// pipeline catches it: the stack unwinds up to there (the destructors of
// the grounder, the model generator and the database guards run on the
// way), and the pipeline ends the run in its one place (final statistics,
// query verdict, the -wait pause, the working database's clean-up).
//
// Two kinds of end: an ordinary stop (StopRun) goes through all of the
// end-of-run work; a direct stop (StopRunDirect: ".sql"/".plan" input
// without its front-end, --depgraph, no residual rule in database-support
// mode, user errors found while reading a name or a list term) skips the
// verdict and the pause; a stop by a signal (StopRunBySignal: SIGINT,
// SIGTERM or SIGHUP met while an #export writes, after its rows are gone,
// or one that stopped the search, after what it found was printed) does
// none of the end-of-run work: the driver ends the process by that signal,
// so the caller sees how it ended. (The database-backed evaluation ends
// by a signal through the driver's guard of the working database.)
//
// Invariants: RunStopped derives from no standard exception, so only a
// handler written for it catches it; no code throws it from a destructor,
// a noexcept function or a callback of C code (signal handlers). Running
// out of memory is not a stop: the driver's new-handler ends that run at
// once.
#pragma once

namespace velmor {

enum class RunEnd { kOrdinary, kDirect, kSignal };

// The end of the run a stage asks for.
struct RunStopped {
    int code;     // the exit code of the run; the signal's number for kSignal
    RunEnd kind;  // whether the end-of-run reports are due
};

// The ordinary stop of the run with the given exit code.
[[noreturn]] void StopRun(int code);
// The direct stop: no verdict, no -wait pause.
[[noreturn]] void StopRunDirect(int code);
// The stop by a signal the run caught: the process ends by that signal.
[[noreturn]] void StopRunBySignal(int signal);

// The stop of a reader whose input cannot be read at all (a scanner's fatal
// error, such as a folder given as a program file): the file name (or
// "standard input") and the scanner's message on one line of standard
// error, then the direct stop with code 2.
[[noreturn]] void ReaderInputFailed(const char* file, const char* message);

}  // namespace velmor
