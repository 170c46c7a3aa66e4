// The signals that wait for the database. See database/signal_guard.h.
#include "database/signal_guard.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sql.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <mutex>

namespace velmor::database {

namespace {

// The state below is the process's: the signal handler and the guard's
// thread reach it, and neither takes an argument that could carry a record.
volatile std::sig_atomic_t gPendingSignal = 0;
// Set while work is under way that a signal waits for.
volatile std::sig_atomic_t gDatabaseWork = 0;
const int kCaught[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[3];
bool gCatching = false;

// The pipe on which the handler tells the guard's thread of a signal.
int gWake[2] = {-1, -1};
// The running statement, and whether a signal came while it ran.
std::mutex gRunningLock;
void* gRunning = nullptr;
// The running statement began before any signal was noted: it is no
// statement of the clean-up a signal starts.
bool gRunningBeforeSignal = false;
void* gCancelled = nullptr;  // the statement a signal had cancelled

const char kCutMessage[] =
    "A second signal ended the run while it was undoing its work in the database: tables of "
    "this run may be left there (those of the working database are named in its registry "
    "t_velmor_run_tables, and the next run on it removes them).\n";

// Nothing to undo, or a second signal while the first is acted on: the
// signal ends the process at once.
void OnSignal(int sig) {
    if (!gDatabaseWork || gPendingSignal != 0) {
        if (gDatabaseWork) {
            const ssize_t written = write(STDERR_FILENO, kCutMessage, sizeof kCutMessage - 1);
            (void)written;
        }
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    gPendingSignal = sig;
    if (gWake[1] >= 0) {
        const int saved = errno;
        const char byte = 1;
        const ssize_t written = write(gWake[1], &byte, 1);
        (void)written;
        errno = saved;
    }
}

// The guard's thread: at each signal, cancels the statement that runs.
void* CancelOnSignals(void*) {
    for (;;) {
        char byte = 0;
        const ssize_t got = read(gWake[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return nullptr;
        std::lock_guard<std::mutex> hold(gRunningLock);
        if (gRunning != nullptr && gRunningBeforeSignal) {
            gCancelled = gRunning;
            SQLCancel(static_cast<SQLHSTMT>(gRunning));
        }
    }
}

// The pipe and the thread, once a process.
void StartCanceller() {
    if (gWake[0] >= 0)
        return;
    if (pipe2(gWake, O_CLOEXEC) != 0) {
        gWake[0] = gWake[1] = -1;
        return;
    }
    fcntl(gWake[1], F_SETFL, O_NONBLOCK);
    // A small stack: the thread only waits and cancels. Without the thread
    // (no memory for it) signals wait for the statement, as they would.
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init(&attributes) != 0)
        return;
    pthread_attr_setstacksize(&attributes, std::size_t{256} * 1024);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (pthread_create(&thread, &attributes, CancelOnSignals, nullptr) != 0) {
        close(gWake[0]);
        close(gWake[1]);
        gWake[0] = gWake[1] = -1;
    }
    pthread_attr_destroy(&attributes);
}

}  // namespace

void CatchSignals() {
    if (gCatching)
        return;
    gCatching = true;
    gPendingSignal = 0;
    StartCanceller();
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int k = 0; k < 3; ++k)
        sigaction(kCaught[k], &action, &gPrevious[k]);
}

int ReleaseSignals() {
    if (!gCatching)
        return 0;
    gCatching = false;
    for (int k = 0; k < 3; ++k)
        sigaction(kCaught[k], &gPrevious[k], nullptr);
    const int sig = gPendingSignal;
    gPendingSignal = 0;
    return sig;
}

int PendingSignal() { return gPendingSignal; }

void ClearPendingSignal() { gPendingSignal = 0; }

RunningStatement::RunningStatement(void* handle) : statement(handle) {
    std::lock_guard<std::mutex> hold(gRunningLock);
    previous = gRunning;
    previousBeforeSignal = gRunningBeforeSignal;
    gRunning = statement;
    gRunningBeforeSignal = gPendingSignal == 0;
}

RunningStatement::~RunningStatement() {
    std::lock_guard<std::mutex> hold(gRunningLock);
    gRunning = previous;
    gRunningBeforeSignal = previousBeforeSignal;
    if (gCancelled == statement)
        gCancelled = nullptr;
}

bool RunningStatement::cancelled() const {
    std::lock_guard<std::mutex> hold(gRunningLock);
    return gCancelled == statement;
}

void BeginDatabaseWork() { gDatabaseWork = 1; }

void EndDatabaseWork() { gDatabaseWork = 0; }

SignalGuard::SignalGuard() : caught(!gCatching), workBefore(gDatabaseWork != 0) {
    CatchSignals();
    BeginDatabaseWork();
}

SignalGuard::~SignalGuard() {
    gDatabaseWork = workBefore ? 1 : 0;
    if (!caught)
        return;
    if (const int sig = ReleaseSignals()) {
        std::cout.flush();
        std::cerr.flush();
        std::raise(sig);
    }
}

}  // namespace velmor::database
