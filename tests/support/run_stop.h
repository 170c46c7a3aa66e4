// Test support: death tests of a stopped run.
//
// A stage stops the run by throwing RunStopped, which only the driver's
// pipeline catches and turns into the exit code of the process. A test of
// one stage runs the statement under ExitOnStop instead, so that
// EXPECT_EXIT sees the code and the messages the stage wrote:
//   EXPECT_EXIT(ExitOnStop([&] { Ground(); }), testing::ExitedWithCode(1), "message");
#pragma once

#include <cstdlib>
#include <iostream>

#include "core/end_of_run.h"

using namespace velmor;

template <class Work>
void ExitOnStop(Work&& work) {
    try {
        work();
    } catch (const RunStopped& stop) {
        std::cout.flush();
        std::cerr.flush();
        std::_Exit(stop.code);
    }
}
