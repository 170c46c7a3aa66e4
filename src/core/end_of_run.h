// The one end of a run, shared by every folder.
//
// How it works: a stage that meets a user error deep inside its own work
// (a grounding error, a failed #import, an empty constraint found by a
// rewriting) cannot hand a status back through its callers, so it ends the
// run here. EndRun hands the exit code and the kind of end to the hook the
// driver installed; the hook does the end-of-run work (final statistics,
// query verdict, the -wait pause) and exits.
// Without a hook (unit tests, benchmarks of one stage) the streams are
// flushed and the process exits with the code.
//
// Three kinds of end: an ordinary end (SafeExit) goes through all of the
// end-of-run work; a direct end (DirectExit: ".sql"/".plan" input without
// its front-end, --depgraph, no residual rule in database-support mode,
// user errors found while reading a name or a list term) skips the verdict
// and the pause; a failed end (the run cannot go on: memory ran out) only
// flushes the streams, and runs no destructor, as the program state may be caught
// in the middle of a change.
//
// Invariants: EndRun never returns. Only the driver installs a hook.
#pragma once

enum class RunEnd { kOrdinary, kDirect, kFailure };

// The driver's end-of-run work; it must end the process.
using EndOfRunHook = void (*)(int code, RunEnd kind);
void SetEndOfRunHook(EndOfRunHook hook);

[[noreturn]] void EndRun(int code, RunEnd kind);

// The ordinary end of a run with the given exit code.
[[noreturn]] inline void SafeExit(int code) { EndRun(code, RunEnd::kOrdinary); }
// The direct end: no verdict, no -wait pause.
[[noreturn]] inline void DirectExit(int code) { EndRun(code, RunEnd::kDirect); }

// The end of a reader whose input cannot be read at all (a scanner's fatal
// error, such as a folder given as a program file): the file name (or
// "standard input") and the scanner's message on one line of standard
// error, then the direct end with code 2.
[[noreturn]] void ReaderInputFailed(const char *file, const char *message);
