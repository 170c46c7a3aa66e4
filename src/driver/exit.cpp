// The ordinary end of a run (declared for every folder in core/exit.h).
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "core/exit.h"
#include "driver/exit_state.h"
#include "driver/globals_bridge.h"
#include "driver/query.h"

namespace velmor::driver {

namespace {
bool gVerdictSuppressed = false;
}

void SuppressVerdict() { gVerdictSuppressed = true; }

}  // namespace velmor::driver

void SafeExit(int code) {
    // Printed ahead of the wait below, so the verdict is already out when the program pauses.
    if (code == 0 && !velmor::driver::gVerdictSuppressed) velmor::driver::PrintVerdict(std::cout);
    if (OptionWait) {
        std::cout << std::endl;
        char line[1024];
        if (std::fgets(line, sizeof line, stdin) == nullptr) line[0] = '\0';
    }
    if (DatabaseSupport) {
        // Opening the file for reading only tests that it exists, so a run that left none reports
        // no deletion error.
        if (FILE* result = std::fopen("MODEL.OUTPUT.TXT", "r")) {
            std::fclose(result);
            if (std::remove("MODEL.OUTPUT.TXT") != 0)
                std::cerr << "Error deleting file MODEL.OUTPUT.TXT" << std::endl;
        }
    }
    std::cout.flush();
    std::cerr.flush();
    // std::exit destroys static objects but does not unwind the stack: destructors of the callers'
    // local objects do not run.
    std::exit(code);
}
