// A run stopped by SIGINT, SIGTERM or SIGHUP keeps what it found.
//
// How it works: InstallSignalEnd catches the three signals (a signal the
// process inherited as ignored stays ignored). What the handler does
// depends on what the run is doing:
//  - while the search runs (SignalMode::kSearchStops), the first signal
//    is only noted in an atomic flag, which the search reads at each
//    decision (StopSignal(), handed to the generator as its stop flag):
//    the search ends after the step it is in, the printing in progress
//    finishes its line, and the driver reports the best model found so far
//    of an optimisation, then ends the run by the signal (EndBySignal,
//    driver/end_of_run.h);
//  - at any other time, and during a write to a database from within the
//    search (SignalMode::kEndsAtOnce: the write must not complete), the
//    handler ends the run itself: it writes the whole lines standard
//    output buffers (WriteWholeLinesAtSignal, driver/output_check.h), the
//    message on standard error, and ends the process by the signal. When
//    the output buffer is busy at that moment, the handler only notes the
//    signal and the buffer ends the run at the end of its busy stretch
//    (ActOnWaitingSignal);
//  - a second signal ends the run at once, as above, also while the
//    search runs; one that comes within a second of the first is taken for
//    the same request and ignored (timeout, for one, sends its signal to
//    the process and then to its process group).
// The working database of -DBSupport catches the same signals with its
// own guard while it holds tables of the run (dbeval/workdb/working_database.h)
// and hands them back to these handlers afterwards.
//
// The end by a signal: the process ends by the signal's default action
// (so its caller sees an exit code of 128 plus the signal's number), after
// "The run was interrupted by SIGINT." (or SIGTERM, SIGHUP) on standard
// error.
//
// Invariants: the handler calls only async-signal-safe functions (atomic
// loads and stores, clock_gettime, write(2), sigaction, sigprocmask,
// raise, _exit); the search reads the flag with a relaxed load and nothing
// else.
#pragma once

#include <atomic>

namespace velmor::driver {

// Called once at the start of the run.
void InstallSignalEnd();

// The signal noted (0: none); the run's search stops when it is not 0.
const std::atomic<int>& StopSignal();

// What a signal does: end the run at once (see above), or, the first one,
// stop the search at its next decision.
enum class SignalMode { kEndsAtOnce, kSearchStops };

// While one lives, signals act as `mode` says.
class SignalModeScope {
public:
    explicit SignalModeScope(SignalMode mode);
    ~SignalModeScope();
    SignalModeScope(const SignalModeScope&) = delete;
    SignalModeScope& operator=(const SignalModeScope&) = delete;

private:
    SignalMode previous;
};

// Ends the run by a signal that waited for standard output's buffer to
// end its busy stretch, if one did.
void ActOnWaitingSignal();

// Writes the whole lines of standard output and the message, and ends the
// process by `signal` (async-signal-safe).
[[noreturn]] void EndProcessBySignal(int signal);

}  // namespace velmor::driver
