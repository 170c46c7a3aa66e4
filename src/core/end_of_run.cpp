#include "core/end_of_run.h"

#include <cstdlib>
#include <iostream>

namespace {
EndOfRunHook gHook = nullptr;
}

void SetEndOfRunHook(EndOfRunHook hook) { gHook = hook; }

void EndRun(int code, RunEnd kind) {
    if (gHook != nullptr) gHook(code, kind);
    std::cout.flush();
    std::cerr.flush();
    std::exit(code);
}

void ReaderInputFailed(const char *file, const char *message) {
    std::cout.flush();
    std::cerr << (file != nullptr && *file != '\0' ? file : "standard input") << ": " << message << std::endl;
    DirectExit(2);
}
