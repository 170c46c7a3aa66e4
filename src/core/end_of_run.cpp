#include "core/end_of_run.h"

#include <iostream>

namespace velmor {

// Out of line and cold: the throw stays out of the code that checks for the
// error.
[[gnu::cold]] void StopRun(int code) { throw RunStopped{code, RunEnd::kOrdinary}; }

[[gnu::cold]] void StopRunDirect(int code) { throw RunStopped{code, RunEnd::kDirect}; }

[[gnu::cold]] void StopRunBySignal(int signal) { throw RunStopped{signal, RunEnd::kSignal}; }

void ReaderInputFailed(const char* file, const char* message) {
    std::cout.flush();
    std::cerr << (file != nullptr && *file != '\0' ? file : "standard input") << ": " << message
              << std::endl;
    StopRunDirect(2);
}

}  // namespace velmor
