// Signals that wait until the database is left as it was.
//
// How it works: while signals are caught (CatchSignals to ReleaseSignals),
// SIGINT, SIGTERM and SIGHUP are noted instead of ending the process, as
// long as work is under way in a database that a signal must not cut in
// the middle (BeginDatabaseWork to EndDatabaseWork: the working database of
// the database-support mode holds tables of the run, an #export writes its
// rows). The code doing that work looks at PendingSignal() between
// statements and rows, undoes what it must and ends its work: the
// database-support engine leaves the signal noted, and the guard of the
// pipeline ends the process by it when it lets go (ReleaseSignals); the
// exports clear it and hand it to the driver (odbc.h), which stops the run
// by it. With no such work under way, or at a second signal while the
// first is being acted on, the signal ends the process at once, by its
// default action.
//
// Invariants:
//  - The handler only notes the signal (or ends the process) and writes to
//    the guard's pipe; nothing of the database is touched from it. Only the
//    guard's thread cancels, and only the statement that runs when the
//    signal comes: the clean-up's statements run after it and are never
//    cancelled.
//  - ReleaseSignals restores the handlers that were there before
//    CatchSignals, and hands back a signal noted after the last look (0
//    when none), for the caller to end the process by it.
//  - A SignalGuard catches only when nobody catches yet, so it nests
//    inside the guard of the database-support mode.
#pragma once

namespace velmor::database {

void CatchSignals();
int ReleaseSignals();
// The noted signal, 0 when none.
int PendingSignal();
void ClearPendingSignal();
// Work that a signal waits for (see the note above).
void BeginDatabaseWork();
void EndDatabaseWork();
// The statement of the handle given is the running statement for the life
// of the object: a signal noted meanwhile has it cancelled (see above).
class RunningStatement {
public:
    explicit RunningStatement(void* statement);
    ~RunningStatement();
    RunningStatement(const RunningStatement&) = delete;
    RunningStatement& operator=(const RunningStatement&) = delete;
    // Whether a signal had the statement cancelled.
    bool cancelled() const;

private:
    void* statement;
    void* previous;
    bool previousBeforeSignal;
};

// Work in a database for the life of the guard: signals are caught (when
// nobody catches them yet) and wait for it. Its end hands a signal noted
// after the last look to the handler that was there before.
class SignalGuard {
public:
    SignalGuard();
    ~SignalGuard();
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

private:
    bool caught;
    bool workBefore;
};

}  // namespace velmor::database
