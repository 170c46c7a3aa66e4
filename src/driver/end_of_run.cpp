#include "driver/end_of_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

#include "driver/interrupt.h"
#include "driver/output_check.h"
#include "driver/query.h"
#include "driver/run_state.h"
#include "driver/stats.h"

namespace velmor::driver {

namespace {

// Memory set aside at the start of the run and given back when memory runs
// out, so that the end of the run has room for its few allocations. Never
// freed otherwise: it is the reserve of the whole process.
constexpr std::size_t kReserveBytes = std::size_t{256} * 1024;
char* gReserve = nullptr;

void WaitForReturn() {
    std::cout << std::endl;
    char line[1024];
    if (std::fgets(line, sizeof line, stdin) == nullptr)
        line[0] = '\0';
}

// The clean-up still set. Like the reserve it is reached from the
// new-handler, which takes no argument: both stay the process's.
void (*gCleanup)() = nullptr;

void RunCleanup() {
    if (gCleanup == nullptr)
        return;
    void (*cleanup)() = gCleanup;
    gCleanup = nullptr;
    cleanup();
}

// The new-handler: operator new calls it when an allocation fails.
void OnAllocationFailure() { EndOutOfMemory(); }

}  // namespace

int FinishRun(RunState& run, int code, RunEnd kind) {
    if (kind == RunEnd::kSignal)
        EndBySignal(code);
    RunCleanup();
    if (kind == RunEnd::kOrdinary) {
        if (run.end.statisticsDue && run.settings.stages.search.statsLevel != 0)
            PrintFinalStatistics(run.settings, run.end.statisticsGenerator, run.timers,
                                 run.planning);
        // The verdict prints the answers of a non-ground query, which run
        // the #export directives: a failed export stops the run there.
        if (code == 0 && !run.end.verdictSuppressed) {
            try {
                PrintVerdict(run, std::cout);
            } catch (const RunStopped& stop) {
                code = stop.code;
            }
        }
        if (run.settings.waitForReturn)
            WaitForReturn();
    }
    code = CheckOutputAtEnd(code);
    std::cerr.flush();
    return code;
}

void EndBySignal(int signal) {
    RunCleanup();
    std::cerr.flush();
    EndProcessBySignal(signal);
}

void InstallOutOfMemoryEnd() {
    if (gReserve == nullptr)
        gReserve = new char[kReserveBytes];
    std::set_new_handler(OnAllocationFailure);
}

void EndOutOfMemory() {
    static const char kMessage[] = "Error: out of memory.\n";
    static bool ending = false;
    if (ending)
        std::_Exit(kExitOutOfMemory);  // the end itself found no memory
    ending = true;
    delete[] gReserve;
    gReserve = nullptr;
    // What was printed so far stays printed; the message is written without
    // allocating.
    std::cout.flush();
    std::cerr.flush();
    if (::write(STDERR_FILENO, kMessage, sizeof kMessage - 1) < 0) {
        // nothing more can be said
    }
    // No destructor runs: the program state may be caught in the middle of
    // a change.
    RunCleanup();
    const int code = CheckOutputAtEnd(kExitOutOfMemory);
    std::cerr.flush();
    std::_Exit(code);
}

void SetEndOfRunCleanup(void (*cleanup)()) { gCleanup = cleanup; }

void SuppressVerdict(EndState& end) { end.verdictSuppressed = true; }

int EndWithStatistics(EndState& end, int code, const MODEL_GENERATOR* generator) {
    end.statisticsDue = true;
    end.statisticsGenerator = generator;
    return code;
}

}  // namespace velmor::driver
