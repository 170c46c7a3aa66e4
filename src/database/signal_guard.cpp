// The signals that wait for the database. See database/signal_guard.h.
#include "database/signal_guard.h"

#include <signal.h>

#include <csignal>
#include <iostream>

namespace velmor::database {

namespace {

volatile std::sig_atomic_t gPendingSignal = 0;
// Set while work is under way that a signal waits for.
volatile std::sig_atomic_t gDatabaseWork = 0;
const int kCaught[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[3];
bool gCatching = false;

// Nothing to undo, or a second signal while the first is acted on: the
// signal ends the process at once.
void OnSignal(int sig) {
    if (!gDatabaseWork || gPendingSignal != 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    gPendingSignal = sig;
}

}  // namespace

void CatchSignals() {
    if (gCatching)
        return;
    gCatching = true;
    gPendingSignal = 0;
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
