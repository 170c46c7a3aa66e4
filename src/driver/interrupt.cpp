#include "driver/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "driver/output_check.h"

namespace velmor::driver {

namespace {

const int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

// The handler's state stays at namespace scope, not in the run's records
// (driver/run_state.h): a signal handler is called with the signal's number
// only, so what it reads and writes must be reachable without an argument,
// and lock-free atomics are all it may touch.
std::atomic<int> gSignal{0};  // the first signal noted
std::atomic<SignalMode> gMode{SignalMode::kEndsAtOnce};
// The first signal waits for the output buffer to end its busy stretch.
std::atomic<bool> gWaitsForOutput{false};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<SignalMode>::is_always_lock_free,
              "the signal handler needs lock-free flags");

const char* NameOf(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

void WriteMessage(int signal) {
    const char* parts[] = {"The run was interrupted by ", NameOf(signal), ".\n"};
    for (const char* part : parts)
        if (::write(STDERR_FILENO, part, std::strlen(part)) < 0)
            return;
}

// When the first signal came (steady clock, nanoseconds).
std::atomic<long long> gFirstAt{0};
static_assert(std::atomic<long long>::is_always_lock_free,
              "the signal handler needs a lock-free time");

// A later signal within this time of the first is the same request: timeout
// signals the process and then its process group, which holds the process
// too.
constexpr long long kRepeatNanoseconds = 1000000000;

long long Now() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void OnSignal(int signal) {
    int none = 0;
    const bool first = gSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
    if (first)
        gFirstAt.store(Now(), std::memory_order_relaxed);
    else if (Now() - gFirstAt.load(std::memory_order_relaxed) < kRepeatNanoseconds)
        return;
    if (first) {
        if (gMode.load(std::memory_order_relaxed) == SignalMode::kSearchStops)
            return;
        if (OutputBusy()) {
            gWaitsForOutput.store(true, std::memory_order_relaxed);
            return;
        }
    }
    EndProcessBySignal(signal);
}

}  // namespace

void InstallSignalEnd() {
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The handler of one of them keeps the others waiting.
    for (int signal : kCaught)
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (int signal : kCaught) {
        struct sigaction inherited = {};
        if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

const std::atomic<int>& StopSignal() { return gSignal; }

SignalModeScope::SignalModeScope(SignalMode mode)
    : previous(gMode.exchange(mode, std::memory_order_relaxed)) {}

SignalModeScope::~SignalModeScope() { gMode.store(previous, std::memory_order_relaxed); }

void ActOnWaitingSignal() {
    if (gWaitsForOutput.load(std::memory_order_relaxed))
        EndProcessBySignal(gSignal.load(std::memory_order_relaxed));
}

void EndProcessBySignal(int signal) {
    // A second signal while the output buffer is busy cannot wait for it.
    if (!OutputBusy())
        WriteWholeLinesAtSignal();
    WriteMessage(signal);
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);  // the default action did not end the process
}

}  // namespace velmor::driver
