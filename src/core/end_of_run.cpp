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
