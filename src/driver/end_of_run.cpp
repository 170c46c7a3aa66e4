#include "driver/end_of_run.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "driver/globals_bridge.h"
#include "driver/query.h"
#include "driver/stats.h"

namespace velmor::driver {

namespace {

bool gVerdictSuppressed = false;
bool gStatisticsDue = false;
const MODEL_GENERATOR* gStatisticsGenerator = nullptr;

void WaitForReturn() {
    std::cout << std::endl;
    char line[1024];
    if (std::fgets(line, sizeof line, stdin) == nullptr) line[0] = '\0';
}

void FinishRun(int code, RunEnd kind) {
    if (kind == RunEnd::kOrdinary) {
        if (gStatisticsDue && OptionStatsLevel != 0) PrintFinalStatistics(gStatisticsGenerator);
        if (code == 0 && !gVerdictSuppressed) PrintVerdict(std::cout);
        if (OptionWait) WaitForReturn();
    }
    std::cout.flush();
    std::cerr.flush();
    std::exit(code);
}

}  // namespace

void InstallEndOfRun() { SetEndOfRunHook(FinishRun); }

void SuppressVerdict() { gVerdictSuppressed = true; }

void EndWithStatistics(int code, const MODEL_GENERATOR* generator) {
    gStatisticsDue = true;
    gStatisticsGenerator = generator;
    SafeExit(code);
}

}  // namespace velmor::driver
