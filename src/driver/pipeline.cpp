#include "driver/pipeline.h"

#include <iostream>

#include "core/exit.h"
#include "driver/globals_bridge.h"

namespace velmor::driver {

void SetProgramName(const char*) {}

void RunPipeline(int, char**, const RunSettings& settings) {
    if (settings.deterministicOnly && OptionFrontend != 0) {
        std::cerr << "Option -det is not applicable for front-ends." << std::endl;
        SafeExit(1);
    }
    if (OptionTraceComputationWC && OptionCostBound) {
        std::cerr << "Options -costbound and -wctrace are not applicable together." << std::endl;
        SafeExit(1);
    }
    SafeExit(0);
}

}  // namespace velmor::driver
